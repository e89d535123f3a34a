/*
 * Keeps reports, refused posts and A/B requests in one SQLite file, written through _db and
 * queried through _readDb, so that a slow commit does not hold up the readers. Posting threads put
 * a Job on a shared queue; one of them becomes the writer and commits a whole group in one
 * transaction, while the others wait for their result. _queueMutex guards the queue, its flags and
 * the refusal counts, _mutex the writing connection and _readMutex the reading one. The
 * constructor must finish the schema before the second connection opens.
 */
#include "tools/statsd/report_store.h"

#include <algorithm>
#include <cstdint>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace statsd
{
namespace
{
/// One prepared statement, finalized when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        // Throwing here skips the destructor, which is fine because SQLite leaves the statement
        // null when preparing fails.
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("statsd: cannot prepare a statement: ") +
                                     sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    // Copying is ruled out because two owners would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return _stmt; }
    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }
    void Bind(int index, const std::string& value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before
        // Step. The explicit length keeps any zero bytes inside it.
        sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int index) { sqlite3_bind_null(_stmt, index); }
    int Step() { return sqlite3_step(_stmt); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    std::string Text(int column) const
    {
        // The text is fetched before its length because this call may convert the value, and the
        // byte count has to describe the converted form. SQL NULL gives an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(_stmt, column)))
                    : std::string();
    }

private:
    sqlite3_stmt* _stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
    {
        // The message belongs to SQLite, so it is copied before being freed and the exception
        // carries its own text.
        const std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("statsd: " + text);
    }
}

constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS reports(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_ms INTEGER NOT NULL,
    url_ms INTEGER NOT NULL,
    encrypted INTEGER NOT NULL,
    protocol INTEGER NOT NULL,
    pn INTEGER NOT NULL,
    event TEXT NOT NULL,
    body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS reports_by_protocol ON reports(protocol, event);
CREATE INDEX IF NOT EXISTS reports_by_time ON reports(received_ms);
CREATE TABLE IF NOT EXISTS ab_requests(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_ms INTEGER NOT NULL,
    query TEXT NOT NULL,
    signature_valid INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS refused_posts(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_ms INTEGER NOT NULL,
    path TEXT NOT NULL,
    status INTEGER NOT NULL,
    reason TEXT NOT NULL,
    encrypted INTEGER NOT NULL,
    body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS refused_by_time ON refused_posts(received_ms);
CREATE TABLE IF NOT EXISTS counters(
    name TEXT PRIMARY KEY,
    value INTEGER NOT NULL);
)sql";

/// Files written before refusals were counted start from the rows they hold.
constexpr const char* COUNTERS = R"sql(
INSERT OR IGNORE INTO counters(name, value) SELECT 'refused_total', COUNT(*) FROM refused_posts;
)sql";

// Opens a connection the caller must close. FULLMUTEX has SQLite serialize calls on the connection
// itself, whatever locks the callers hold.
sqlite3* Open(const std::filesystem::path& file, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK)
    {
        const std::string error = db ? sqlite3_errmsg(db) : "out of memory";
        // SQLite usually hands back a handle even when opening fails, and it has to be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        throw std::runtime_error("statsd: cannot open " + file.string() + ": " + error);
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

bool HasColumn(sqlite3* db, const char* table, const std::string& column)
{
    // Column 1 of table_info is the column's name. A table name cannot be a bound parameter, so it
    // is joined into the text; callers pass only fixed names.
    Statement info(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
    while (info.Step() == SQLITE_ROW)
        if (info.Text(1) == column)
            return true;
    return false;
}

/// Files written before the A/B answer was kept get its columns; their old rows read as
/// status 0 and no plan.
void AddLaterColumns(sqlite3* db)
{
    // SQLite has no "IF NOT EXISTS" for adding a column, and repeating the ALTER would fail, so
    // each column is looked up first. NOT NULL needs the default to fill the rows already there.
    if (!HasColumn(db, "ab_requests", "status"))
        Exec(db, "ALTER TABLE ab_requests ADD COLUMN status INTEGER NOT NULL DEFAULT 0;");
    if (!HasColumn(db, "ab_requests", "plan"))
        Exec(db, "ALTER TABLE ab_requests ADD COLUMN plan TEXT NOT NULL DEFAULT '';");
}

/// A page of rows above an id: with a limit the oldest that many after it (so that a reader
/// who walks page by page sees every row), newest first; with -1 (no limit to SQLite) all of
/// them in arrival order.
std::string Page(const char* columns, const char* table, int limit)
{
    // With rows 11 to 15 above id 10 and a limit of 3, the inner query picks 11, 12, 13 and the
    // outer one returns 13, 12, 11. The reader then continues from 13.
    const std::string rows =
        std::string("SELECT ") + columns + " FROM " + table + " WHERE id > ?1 ORDER BY id LIMIT ?2";
    return limit >= 0 ? "SELECT * FROM (" + rows + ") ORDER BY id DESC" : rows;
}
} // namespace

// Maps a pn value to its protocol number; an unlisted value gives 0.
int ProtocolOfSerial(int pn)
{
    switch (pn)
    {
    case 1:
        return 19;
    case 2:
        return 45;
    case 3:
        return 105;
    case 4:
        return 103;
    case 5:
        return 59;
    case 6:
        return 104;
    default:
        return 0;
    }
}

ReportStore::ReportStore(const std::filesystem::path& file, OpenMode mode)
{
    const int create = mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0;
    // SQLite would also refuse a missing file without the create flag, but this test gives a
    // message that says what is wrong.
    if (mode == OpenMode::MustExist && !std::filesystem::exists(file))
        throw std::runtime_error("statsd: " + file.string() + " does not exist (no reports stored there)");
    _db = Open(file, SQLITE_OPEN_READWRITE | create);
    // Another writer of the file (a second server, a tool) may hold it for a while; a post
    // waits that long rather than fail.
    sqlite3_busy_timeout(_db, 10000);
    try
    {
        Exec(_db, "PRAGMA journal_mode=WAL;");
        // A post is confirmed once its commit is on disk: WAL synced at every commit.
        Exec(_db, "PRAGMA synchronous=FULL;");
        Exec(_db, SCHEMA);
        // The order matters: the tables must exist before columns are added or rows counted. An
        // existing counter is left alone, so reopening the file does not reset it to the number of
        // rows still kept.
        AddLaterColumns(_db);
        Exec(_db, COUNTERS);
        _readDb = Open(file, SQLITE_OPEN_READWRITE);
    }
    catch (const std::runtime_error& e)
    {
        // A constructor that throws never gets its destructor run, so the writing connection is
        // closed here. _readDb needs nothing, as opening it is the last step and Open cleans up
        // after itself.
        sqlite3_close(_db);
        _db = nullptr;
        throw std::runtime_error(std::string(e.what()) + " (" + file.string() + ")");
    }
}

ReportStore::~ReportStore()
{
    {
        std::unique_lock lock(_queueMutex);
        // From here on Submit turns new posts away. The wait lets a commit under way finish, since
        // it is still using _db and its statements.
        _stopping = true;
        _committed.wait(lock, [this] { return !_committing; });
        if (_droppedRefused > 0)
            WriteQueued(lock); // refusals only counted so far
    }
    // Statements go before their connection, because sqlite3_close refuses to close one that still
    // has any. Finalizing a statement that was never prepared does nothing.
    sqlite3_finalize(_insertReport);
    sqlite3_finalize(_insertRefused);
    sqlite3_close(_readDb);
    sqlite3_close(_db);
}

// Stores all the given reports or none of them, and returns only once the outcome of their commit
// is known.
bool ReportStore::Add(const std::vector<StoredReport>& reports)
{
    Job job;
    job.reports = reports;
    return Submit(job);
}

bool ReportStore::AddRefused(const RefusedPost& post)
{
    Job job;
    {
        std::lock_guard lock(_queueMutex);
        // Limits how many refused posts may wait in memory. Beyond that only a number is kept, so
        // the total stays right while the post's content is lost and the caller gets false.
        if (_pendingRefused >= MAX_PENDING_REFUSED)
        {
            ++_droppedRefused; // stored with the next commit
            return false;
        }
        // The place is reserved under the lock, then the post is copied outside it. WriteQueued
        // gives the place back, or Submit does when the store is stopping.
        ++_pendingRefused;
    }
    job.refused = post;
    // Cuts a long body to the limit; taking the smaller size keeps a short one from being padded.
    job.refused->body.resize(std::min(job.refused->body.size(), RefusedPost::BODY_LIMIT));
    return Submit(job);
}

// Queues the job and blocks until some thread, possibly this one, has dealt with it.
bool ReportStore::Submit(Job& job)
{
    std::unique_lock lock(_queueMutex);
    if (_stopping)
    {
        if (job.refused)
            --_pendingRefused;
        return false;
    }
    // The queue holds a pointer to a Job on the caller's stack, which stays valid because this
    // function does not return before the job is done.
    _queue.push_back(&job);
    // The first post to find no commit under way writes the commit itself (no hand-over to
    // another thread); the posts that arrive meanwhile wait, and the first of them to wake
    // writes them all in the next one.
    while (!job.done)
    {
        if (_committing)
        {
            _committed.wait(lock);
            continue;
        }
        // One call may not reach this job when more than MAX_GROUP are queued ahead of it, so the
        // loop tests done again and writes or waits once more.
        WriteQueued(lock);
    }
    return job.ok;
}

// Commits one group from the front of the queue. The caller holds the lock on entry and again on
// return, but it is released during the commit, so queue state read before the call may have
// changed.
void ReportStore::WriteQueued(std::unique_lock<std::mutex>& lock)
{
    _committing = true;
    std::vector<Job*> group;
    while (!_queue.empty() && group.size() < MAX_GROUP)
    {
        group.push_back(_queue.front());
        _queue.pop_front();
    }
    // The count is taken and zeroed in one locked step, so refusals dropped during the commit
    // start a new count and are neither lost nor added twice.
    const std::int64_t dropped = _droppedRefused;
    _droppedRefused = 0;
    // Disk work runs without the queue lock, so new posts can line up for the next group.
    // _committing keeps a second writer out meanwhile.
    lock.unlock();
    bool committed = false;
    try
    {
        committed = CommitGroup(group, dropped);
    }
    catch (const std::exception&)
    {
        // A statement that cannot be prepared (a damaged file): this group is not stored.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (Job* job : group)
            job->ok = false;
    }
    lock.lock();
    // Refusals of a commit that failed are still counted, with the next one.
    if (!committed)
        _droppedRefused += dropped;
    // After a failed commit each refused post in the group becomes a mere count. With 3 dropped
    // before and 2 in the group, 5 are carried to the next commit.
    for (Job* job : group)
    {
        if (job->refused)
        {
            --_pendingRefused;
            if (!committed)
                ++_droppedRefused;
        }
        // Set under the lock and last: once the lock is free, the waiting thread may return and
        // its Job is gone.
        job->done = true;
    }
    ++_commits;
    _committing = false;
    // Everyone is woken because the waiters differ: some have their result, one of the rest must
    // write the next group, and the destructor may be waiting too.
    _committed.notify_all();
}

// Writes the group in one transaction. The return value says whether the transaction committed,
// and each job's ok whether that post was stored; a post can fail while the rest of the group is
// kept.
bool ReportStore::CommitGroup(std::vector<Job*>& group, std::int64_t uncountedRefused)
{
    for (Job* job : group)
        job->ok = false;
    std::lock_guard lock(_mutex);
    // The two inserts are prepared on first use and kept for later groups. If either is missing
    // the group fails, and the next call tries to prepare it again.
    if (!_insertReport)
        sqlite3_prepare_v2(_db,
                           "INSERT INTO reports(received_ms, url_ms, encrypted, protocol, pn, event, body) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                           -1, &_insertReport, nullptr);
    if (!_insertRefused)
        sqlite3_prepare_v2(_db,
                           "INSERT INTO refused_posts(received_ms, path, status, reason, encrypted, body) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &_insertRefused, nullptr);
    if (!_insertReport || !_insertRefused)
        return false;
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through the inserts.
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // SQLITE_STATIC avoids copying the text. It is allowed because the strings live in the jobs,
    // whose owners wait until the group is done.
    const auto text = [](sqlite3_stmt* statement, int index, const std::string& value)
    { sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC); };
    // One savepoint per post when several share the transaction: a post is stored whole or
    // not at all, and alone. A post on its own has the transaction for that.
    const bool savepoints = group.size() > 1;
    std::int64_t refused = uncountedRefused;
    bool storedRefused = false;
    for (Job* job : group)
    {
        bool ok = !savepoints || sqlite3_exec(_db, "SAVEPOINT post", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const StoredReport& r : job->reports)
        {
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(_insertReport);
            sqlite3_bind_int64(_insertReport, 1, r.receivedMs);
            sqlite3_bind_int64(_insertReport, 2, r.urlMs);
            sqlite3_bind_int64(_insertReport, 3, r.encrypted ? 1 : 0);
            sqlite3_bind_int64(_insertReport, 4, r.protocol);
            sqlite3_bind_int64(_insertReport, 5, r.pn);
            text(_insertReport, 6, r.event);
            text(_insertReport, 7, r.body);
            // After the first failure the remaining rows are bound but not run, as the whole post
            // will be undone anyway.
            ok = ok && sqlite3_step(_insertReport) == SQLITE_DONE;
        }
        sqlite3_reset(_insertReport);
        if (job->refused)
        {
            const RefusedPost& post = *job->refused;
            // Counted before the insert is tried, so a refusal whose row cannot be stored still
            // raises the total.
            ++refused;
            sqlite3_reset(_insertRefused);
            sqlite3_bind_int64(_insertRefused, 1, post.receivedMs);
            text(_insertRefused, 2, post.path);
            sqlite3_bind_int64(_insertRefused, 3, post.status);
            text(_insertRefused, 4, post.reason);
            sqlite3_bind_int64(_insertRefused, 5, post.encrypted ? 1 : 0);
            text(_insertRefused, 6, post.body);
            ok = ok && sqlite3_step(_insertRefused) == SQLITE_DONE;
            sqlite3_reset(_insertRefused);
            storedRefused = storedRefused || ok;
        }
        if (savepoints)
        {
            if (!ok)
                sqlite3_exec(_db, "ROLLBACK TO post", nullptr, nullptr, nullptr);
            // RELEASE is needed in both cases: ROLLBACK TO undoes the changes but leaves the
            // savepoint open.
            sqlite3_exec(_db, "RELEASE post", nullptr, nullptr, nullptr);
        }
        job->ok = ok;
    }
    if (!savepoints && !group.empty() && !group.front()->ok)
    {
        // The one post failed: nothing of it stays, but its refusal still counts.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The rollback ended the transaction, so a new one is opened for the counter. The job's ok
        // stays false even if this second transaction commits.
        if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        storedRefused = false;
    }
    bool ok = true;
    if (refused > 0)
    {
        Statement count(_db, "UPDATE counters SET value = value + ?1 WHERE name = 'refused_total'");
        count.Bind(1, refused);
        ok = count.Step() == SQLITE_DONE;
    }
    if (ok && storedRefused)
    {
        // Keeps only the newest ids: with a limit of 100 and a newest id of 250, rows up to 150
        // go. The total is unaffected because it lives in the counters table.
        Statement trim(_db, "DELETE FROM refused_posts WHERE id <= (SELECT MAX(id) FROM refused_posts) - ?1");
        trim.Bind(1, MAX_REFUSED_ROWS);
        ok = trim.Step() == SQLITE_DONE;
    }
    if (ok && sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // A COMMIT that fails can leave the transaction open, which would make the next BEGIN fail.
    // Posts marked ok so far are set back to false, as nothing of the group was kept.
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (Job* job : group)
        job->ok = false;
    return false;
}

// Goes round the queue and commits on its own, so it waits for _mutex while a group is being
// written. The id in the request is ignored; SQLite assigns one.
bool ReportStore::AddAbRequest(const StoredAbRequest& request)
{
    std::lock_guard lock(_mutex);
    Statement insert(_db, "INSERT INTO ab_requests(received_ms, query, signature_valid, status, plan) "
                          "VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, request.receivedMs);
    insert.Bind(2, request.query);
    insert.Bind(3, request.signatureValid ? 1 : 0);
    insert.Bind(4, request.status);
    insert.Bind(5, request.plan);
    return insert.Step() == SQLITE_DONE;
}

std::vector<StoredReport> ReportStore::List(const ReportFilter& filter) const
{
    std::lock_guard lock(_readMutex);
    // A parameter bound to NULL switches its condition off, so one statement covers each
    // combination of protocol and event.
    const std::string columns =
        "SELECT id, received_ms, url_ms, encrypted, protocol, pn, event, body FROM reports "
        "WHERE (?1 IS NULL OR protocol = ?1) AND (?2 IS NULL OR event = ?2) AND id > ?4 "
        "AND id < ?5 ";
    std::string sql = columns + "ORDER BY id LIMIT ?3";
    // With ids 1 to 10 and a limit of 3, beforeId 8 gives 7, 6, 5; afterId 2 gives 3, 4, 5, or 5,
    // 4, 3 with newestFirst. Sorting downwards before the limit is what picks the rows next to
    // beforeId.
    if (filter.beforeId > 0)
        sql = columns + "ORDER BY id DESC LIMIT ?3";
    else if (filter.newestFirst)
        sql = "SELECT * FROM (" + sql + ") ORDER BY id DESC";
    Statement select(_readDb, sql.c_str());
    if (filter.protocol)
        select.Bind(1, *filter.protocol);
    else
        select.BindNull(1);
    if (filter.event)
        select.Bind(2, *filter.event);
    else
        select.BindNull(2);
    // SQLite reads a negative limit as no limit.
    select.Bind(3, filter.limit);
    select.Bind(4, filter.afterId);
    // Without an upper bound the largest id stands in, so the condition stays in the SQL and lets
    // rows through.
    select.Bind(5, filter.beforeId > 0 ? filter.beforeId : INT64_MAX);
    std::vector<StoredReport> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0), select.Int(1), select.Int(2), select.Int(3) != 0,
                       static_cast<int>(select.Int(4)), static_cast<int>(select.Int(5)), select.Text(6),
                       select.Text(7)});
    return out;
}

std::vector<ReportCount> ReportStore::Count() const
{
    std::lock_guard lock(_readMutex);
    Statement select(
        _readDb,
        "SELECT protocol, event, COUNT(*) FROM reports GROUP BY protocol, event ORDER BY protocol, event");
    std::vector<ReportCount> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({static_cast<int>(select.Int(0)), select.Text(1), select.Int(2)});
    return out;
}

std::vector<StoredAbRequest> ReportStore::AbRequests(std::int64_t afterId, int limit) const
{
    std::lock_guard lock(_readMutex);
    // The text Page returns lives until the end of this declaration, which is long enough because
    // the statement is prepared in the constructor.
    Statement select(
        _readDb, Page("id, received_ms, query, signature_valid, status, plan", "ab_requests", limit).c_str());
    select.Bind(1, afterId);
    select.Bind(2, limit);
    std::vector<StoredAbRequest> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0), select.Int(1), select.Text(2), select.Int(3) != 0,
                       static_cast<int>(select.Int(4)), select.Text(5)});
    return out;
}

// Covers only the rows that trimming has left; RefusedTotal counts beyond them.
std::vector<RefusedPost> ReportStore::Refused(std::int64_t afterId, int limit) const
{
    std::lock_guard lock(_readMutex);
    Statement select(
        _readDb,
        Page("id, received_ms, path, status, reason, encrypted, body", "refused_posts", limit).c_str());
    select.Bind(1, afterId);
    select.Bind(2, limit);
    std::vector<RefusedPost> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0), select.Int(1), select.Text(2), static_cast<int>(select.Int(3)),
                       select.Text(4), select.Int(5) != 0, select.Text(6)});
    return out;
}

std::vector<MinuteCount> ReportStore::CountPerMinute(std::int64_t sinceMs) const
{
    std::lock_guard lock(_readMutex);
    // Each report becomes a row (minute, 1, 0) and each refused post (minute, 0, 1), so two sums
    // give both counts. Minutes without posts have no row in the result.
    Statement select(_readDb,
                     "SELECT minute, SUM(accepted), SUM(refused) FROM ("
                     " SELECT received_ms / 60000 AS minute, 1 AS accepted, 0 AS refused FROM reports"
                     "  WHERE received_ms >= ?1"
                     " UNION ALL"
                     " SELECT received_ms / 60000, 0, 1 FROM refused_posts WHERE received_ms >= ?1)"
                     " GROUP BY minute ORDER BY minute");
    select.Bind(1, sinceMs);
    std::vector<MinuteCount> out;
    // Turns the minute number back into its starting time: 125000 ms falls in minute 2, which is
    // returned as 120000.
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0) * 60000, select.Int(1), select.Int(2)});
    return out;
}

std::int64_t ReportStore::ReportTotal() const
{
    std::lock_guard lock(_readMutex);
    Statement select(_readDb, "SELECT COUNT(*) FROM reports");
    return select.Step() == SQLITE_ROW ? select.Int(0) : 0;
}

std::int64_t ReportStore::RefusedTotal() const
{
    std::lock_guard lock(_readMutex);
    Statement select(_readDb, "SELECT value FROM counters WHERE name = 'refused_total'");
    const std::int64_t stored = select.Step() == SQLITE_ROW ? select.Int(0) : 0;
    // Taken while _readMutex is held. Code that needs both must keep this order, or two threads
    // could block each other.
    std::lock_guard queue(_queueMutex);
    // Adds the refusals that are so far only counted in memory, so they show up before a commit
    // stores them.
    return stored + _droppedRefused;
}

std::int64_t ReportStore::CommitCount() const
{
    std::lock_guard lock(_queueMutex);
    return _commits;
}

} // namespace statsd
