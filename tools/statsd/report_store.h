/** @file
 * `ReportStore`: the development statistics server's SQLite file. Each accepted report is one
 * row (its protocol, its event code, the URL's time, whether it came encrypted, its JSON
 * text); each A/B request is one row too. Every statement is prepared with bound values.
 * Safe to use from several threads (one connection behind a lock); the file is in WAL mode,
 * so `list` and `count` can read it while a server writes.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace statsd
{

struct StoredReport
{
    std::int64_t id = 0;
    std::int64_t receivedMs = 0; ///< server clock, Unix milliseconds
    std::int64_t urlMs = 0;      ///< the time in the report URL
    bool encrypted = false;
    int protocol = 0;  ///< 19, 45, 105, 103, 59 or 104
    int pn = 0;        ///< the report's serial ("pn")
    std::string event; ///< "op" of 103, 104 and 59, "se" of 105, else ""
    std::string body;  ///< the report object as JSON text
};

struct ReportFilter
{
    std::optional<int> protocol;
    std::optional<std::string> event;
    int limit = -1; ///< negative: all
};

struct ReportCount
{
    int protocol = 0;
    std::string event;
    std::int64_t count = 0;
};

struct StoredAbRequest
{
    std::int64_t id = 0;
    std::int64_t receivedMs = 0;
    std::string query;
    bool signatureValid = false;
};

class ReportStore
{
public:
    /// Opens or creates the file. Throws std::runtime_error naming the file when it cannot.
    explicit ReportStore(const std::filesystem::path& file);
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    /// Stores the reports of one post in one transaction; false (nothing stored) on failure.
    bool Add(const std::vector<StoredReport>& reports);
    bool AddAbRequest(const StoredAbRequest& request);

    /// Reports in arrival order.
    std::vector<StoredReport> List(const ReportFilter& filter = {}) const;
    /// Reports per protocol and event, ordered by protocol and event.
    std::vector<ReportCount> Count() const;
    std::vector<StoredAbRequest> AbRequests() const;
    std::int64_t ReportTotal() const;

private:
    sqlite3* _db = nullptr;
    mutable std::mutex _mutex;
};

/// The protocol of a report serial: 1 → 19, 2 → 45, 3 → 105, 4 → 103, 5 → 59, 6 → 104;
/// 0 for any other.
int ProtocolOfSerial(int pn);

} // namespace statsd
