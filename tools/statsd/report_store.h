/** @file
 * `ReportStore`: the development statistics server's SQLite file. Each accepted report is one
 * row (its protocol, its event code, the URL's time, whether it came encrypted, its JSON
 * text); each refused post is one row with its reason; each A/B request is one row with the
 * plan it was answered. Every statement is prepared with bound values.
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
    std::int64_t afterId = 0; ///< only rows with a larger id
    /// The newest `limit` rows, newest first (the live page), instead of arrival order.
    bool newestFirst = false;
};

/// A post the server refused (wrong token, bad envelope, bad JSON, a failure asked for).
struct RefusedPost
{
    std::int64_t id = 0;
    std::int64_t receivedMs = 0;
    std::string path;
    int status = 0;
    std::string reason;
    bool encrypted = false; ///< it came to an encrypted prefix
    /// The body as decrypted when it could be, else as received; at most `BODY_LIMIT` bytes.
    std::string body;

    static constexpr std::size_t BODY_LIMIT = 16 * 1024;
};

/// Posts per minute of the server's clock.
struct MinuteCount
{
    std::int64_t minuteMs = 0; ///< the minute's start, Unix milliseconds
    std::int64_t reports = 0;
    std::int64_t refused = 0;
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
    int status = 0;   ///< the HTTP status answered
    std::string plan; ///< the plan answered (before encryption); "" when refused
};

enum class OpenMode
{
    CreateIfMissing, ///< the server
    MustExist,       ///< the report commands: a missing file is an error, not a new one
};

class ReportStore
{
public:
    /// Opens (or with `CreateIfMissing` creates) the file. Throws std::runtime_error naming
    /// the file when it cannot, or when it must exist and does not.
    explicit ReportStore(const std::filesystem::path& file, OpenMode mode = OpenMode::CreateIfMissing);
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    /// Stores the reports of one post in one transaction; false (nothing stored) on failure.
    bool Add(const std::vector<StoredReport>& reports);
    bool AddAbRequest(const StoredAbRequest& request);
    bool AddRefused(const RefusedPost& post);

    /// Reports in arrival order.
    std::vector<StoredReport> List(const ReportFilter& filter = {}) const;
    /// Reports per protocol and event, ordered by protocol and event.
    std::vector<ReportCount> Count() const;
    /// A/B requests in arrival order; with `limit` ≥ 0 the newest that many with a larger id
    /// than `afterId`, newest first.
    std::vector<StoredAbRequest> AbRequests(std::int64_t afterId = 0, int limit = -1) const;
    /// Refused posts, as `AbRequests`.
    std::vector<RefusedPost> Refused(std::int64_t afterId = 0, int limit = -1) const;
    /// Reports and refused posts per minute from `sinceMs` on, oldest minute first.
    std::vector<MinuteCount> CountPerMinute(std::int64_t sinceMs) const;
    std::int64_t ReportTotal() const;
    std::int64_t RefusedTotal() const;

private:
    sqlite3* _db = nullptr;
    mutable std::mutex _mutex;
};

/// The protocol of a report serial: 1 → 19, 2 → 45, 3 → 105, 4 → 103, 5 → 59, 6 → 104;
/// 0 for any other.
int ProtocolOfSerial(int pn);

} // namespace statsd
