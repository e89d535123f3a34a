/** @file
 * `ReportStore`: the development statistics server's SQLite file. Each accepted report is one
 * row (its protocol, its event code, the URL's time, whether it came encrypted, its JSON
 * text); each refused post is one row with its reason; each A/B request is one row with the
 * plan it was answered. Every statement is prepared with bound values.
 *
 * Writes of posts are group-committed: a thread that stores a post while no commit is under
 * way commits it at once; posts that come while one is under way wait, and the first of them
 * to wake puts all that waited into the next transaction. Each commit is fully synced, so a
 * post is confirmed only once its commit is on disk, and many clients share one sync instead
 * of paying one each. One post that cannot be stored (its savepoint fails) does not take the
 * others of its group with it.
 *
 * Refused posts are kept as rows up to `MAX_REFUSED_ROWS` (the newest stay) and are counted
 * without limit; while more than `MAX_PENDING_REFUSED` of them wait for the writer, further
 * ones are only counted, so a flood of bad posts can neither fill the disk nor the memory.
 *
 * Safe to use from several threads: one writing connection (the commits and the A/B rows)
 * and one reading connection, each behind its own lock; the file is in WAL mode, so
 * readers (the live page, `list`, `count`) never wait for a commit.
 */
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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
    int limit = -1;           ///< negative: all
    std::int64_t afterId = 0; ///< only rows with a larger id
    /// The first `limit` rows after `afterId`, newest first (the live page's pages), instead
    /// of arrival order.
    bool newestFirst = false;
    /// When positive: the `limit` rows just below this id, newest first (older pages).
    std::int64_t beforeId = 0;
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
    /// Refused posts kept as rows; older ones are deleted as new ones come (all are counted).
    static constexpr int MAX_REFUSED_ROWS = 1000;
    /// Refused posts waiting for the writer beyond which new ones are counted, not stored.
    static constexpr std::size_t MAX_PENDING_REFUSED = 256;
    /// Posts put into one transaction at most.
    static constexpr std::size_t MAX_GROUP = 512;

    /// Opens (or with `CreateIfMissing` creates) the file. Throws std::runtime_error naming
    /// the file when it cannot, or when it must exist and does not.
    explicit ReportStore(const std::filesystem::path& file, OpenMode mode = OpenMode::CreateIfMissing);
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    /// Stores the reports of one post, all or none; returns once their commit is on disk.
    /// False (nothing stored) on failure.
    bool Add(const std::vector<StoredReport>& reports);
    bool AddAbRequest(const StoredAbRequest& request);
    /// Counts the refused post and stores it (its body cut to `BODY_LIMIT`) unless too many
    /// wait already; returns once that is committed. False when it was only counted.
    bool AddRefused(const RefusedPost& post);

    /// Reports in arrival order.
    std::vector<StoredReport> List(const ReportFilter& filter = {}) const;
    /// Reports per protocol and event, ordered by protocol and event.
    std::vector<ReportCount> Count() const;
    /// A/B requests in arrival order; with `limit` ≥ 0 the first that many with a larger id
    /// than `afterId`, newest first.
    std::vector<StoredAbRequest> AbRequests(std::int64_t afterId = 0, int limit = -1) const;
    /// Refused posts, as `AbRequests`.
    std::vector<RefusedPost> Refused(std::int64_t afterId = 0, int limit = -1) const;
    /// Reports and refused posts per minute from `sinceMs` on, oldest minute first.
    std::vector<MinuteCount> CountPerMinute(std::int64_t sinceMs) const;
    std::int64_t ReportTotal() const;
    /// Every refused post, also those no longer (or never) kept as rows.
    std::int64_t RefusedTotal() const;
    /// Transactions committed for posts so far (for benchmarks: posts per commit).
    std::int64_t CommitCount() const;

private:
    /// One post waiting for the writer: its reports, or one refused post.
    struct Job
    {
        std::vector<StoredReport> reports;
        std::optional<RefusedPost> refused;
        bool done = false;
        bool ok = false;
    };

    /// Takes the queued jobs (at most `MAX_GROUP`) and commits them, outside the lock, which
    /// it holds again when it returns.
    void WriteQueued(std::unique_lock<std::mutex>& lock);
    /// One transaction for the group; sets each job's outcome. False when nothing of it was
    /// committed.
    bool CommitGroup(std::vector<Job*>& group, std::int64_t uncountedRefused);
    bool Submit(Job& job);

    sqlite3* _db = nullptr; ///< writes
    /// The writer's inserts, prepared once (a prepare costs as much as a row).
    sqlite3_stmt* _insertReport = nullptr;
    sqlite3_stmt* _insertRefused = nullptr;
    sqlite3* _readDb = nullptr;    ///< reads
    mutable std::mutex _mutex;     ///< `_db`
    mutable std::mutex _readMutex; ///< `_readDb`

    mutable std::mutex _queueMutex;
    std::condition_variable _committed;
    std::deque<Job*> _queue;
    std::size_t _pendingRefused = 0;
    /// Refused posts counted but not stored, waiting to be added to the stored total.
    std::int64_t _droppedRefused = 0;
    std::int64_t _commits = 0;
    bool _committing = false;
    bool _stopping = false;
};

/// The protocol of a report serial: 1 → 19, 2 → 45, 3 → 105, 4 → 103, 5 → 59, 6 → 104;
/// 0 for any other.
int ProtocolOfSerial(int pn);

} // namespace statsd
