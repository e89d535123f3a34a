/*
 * Keeps accepted reports, A/B requests and refused posts in one SQLite file and answers the
 * queries of the live page and the commands. The constructor opens the file, creates missing
 * tables and adds later columns, so the other methods can rely on the full schema. All of them
 * share one connection and hold the mutex for their whole run, which keeps other threads'
 * statements out of Add's transaction. Inserts report a failed write through their return value,
 * while a statement that cannot be prepared throws.
 */
#include "tools/statsd/report_store.h"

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
    // The text must hold a single statement, as SQLite compiles only the first one. If preparing
    // fails, the pointer is left null and there is nothing to finalize, so throwing here leaks
    // nothing.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("statsd: cannot prepare a statement: ") +
                                     sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return _stmt; }
    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }
    void Bind(int index, const std::string& value)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may be gone before Step.
        // AddRefused depends on this when it binds a temporary from substr. The length is passed
        // along, so a zero byte does not cut the text short.
        sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int index) { sqlite3_bind_null(_stmt, index); }
    int Step() { return sqlite3_step(_stmt); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    std::string Text(int column) const
    {
        // The text is fetched before its length, the order SQLite asks for, since fetching may
        // convert the value and change its size. SQL NULL comes back as an empty string.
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
        // The message belongs to SQLite: it is copied first, then freed, and only then is the
        // exception thrown.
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
)sql";

bool HasColumn(sqlite3* db, const char* table, const std::string& column)
{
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
    // New files pass through here too, because SCHEMA creates ab_requests without these two
    // columns. The checks make the step repeatable: ADD COLUMN fails on a column that is already
    // there, and the constructor runs this on each open.
    if (!HasColumn(db, "ab_requests", "status"))
        Exec(db, "ALTER TABLE ab_requests ADD COLUMN status INTEGER NOT NULL DEFAULT 0;");
    if (!HasColumn(db, "ab_requests", "plan"))
        Exec(db, "ALTER TABLE ab_requests ADD COLUMN plan TEXT NOT NULL DEFAULT '';");
}

/// A page of rows above an id: with a limit the newest that many, newest first; with -1 (no
/// limit to SQLite) all of them in arrival order.
std::string Page(const char* columns, const char* table, int limit)
{
    // The sort direction cannot be a bound parameter, so it is written into the text. With ids 1
    // to 10, after id 4, a limit of 3 gives 10, 9, 8 and leaves out 5 to 7. Callers bind the id as
    // ?1 and the limit as ?2.
    return std::string("SELECT ") + columns + " FROM " + table + " WHERE id > ?1 ORDER BY id " +
           (limit >= 0 ? "DESC" : "ASC") + " LIMIT ?2";
}
} // namespace

// Maps a report's `pn` to its protocol number; a value outside 1 to 6 gives 0.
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
    // Checked ahead of SQLite to give a message that says what is missing. Without
    // SQLITE_OPEN_CREATE the open below would fail as well, but less clearly.
    if (mode == OpenMode::MustExist && !std::filesystem::exists(file))
        throw std::runtime_error("statsd: " + file.string() + " does not exist (no reports stored there)");
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
    {
        // SQLite normally hands back a handle even when opening fails. It carries the error text,
        // so that is copied before the handle is closed. The handle is null only when memory ran
        // out.
        const std::string error = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw std::runtime_error("statsd: cannot open " + file.string() + ": " + error);
    }
    // Waits up to 2 seconds for a lock held by another process, such as a `list` run beside the
    // server, before a statement fails as busy.
    sqlite3_busy_timeout(_db, 2000);
    try
    {
        // With a write-ahead log, readers in another process do not block the writer, nor the
        // writer them.
        Exec(_db, "PRAGMA journal_mode=WAL;");
        Exec(_db, SCHEMA);
        AddLaterColumns(_db);
    }
    catch (const std::runtime_error& e)
    {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here. Statements used on the way are already finalized by then, which
        // sqlite3_close requires.
        sqlite3_close(_db);
        _db = nullptr;
        throw std::runtime_error(std::string(e.what()) + " (" + file.string() + ")");
    }
}

ReportStore::~ReportStore()
{
    sqlite3_close(_db);
}

// Stores all the reports or none of them, and returns false when nothing was kept because a row or
// the commit failed.
bool ReportStore::Add(const std::vector<StoredReport>& reports)
{
    std::lock_guard lock(_mutex);
    // IMMEDIATE takes the write lock at the start, so a busy database shows up here, before any
    // row has been inserted.
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    {
        // One statement serves all rows, and the inner block finalizes it before COMMIT or
        // ROLLBACK runs.
        Statement insert(_db,
                         "INSERT INTO reports(received_ms, url_ms, encrypted, protocol, pn, event, body) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (const StoredReport& r : reports)
        {
            // SQLite refuses new values on a statement that has been stepped until it is reset. On
            // the first row the reset does nothing.
            sqlite3_reset(insert.get());
            insert.Bind(1, r.receivedMs);
            insert.Bind(2, r.urlMs);
            insert.Bind(3, r.encrypted ? 1 : 0);
            insert.Bind(4, r.protocol);
            insert.Bind(5, r.pn);
            insert.Bind(6, r.event);
            insert.Bind(7, r.body);
            // After the first failure `ok` stays false and no further row is inserted; the whole
            // batch is then rolled back.
            ok = ok && insert.Step() == SQLITE_DONE;
        }
    }
    ok = ok && sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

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

bool ReportStore::AddRefused(const RefusedPost& post)
{
    std::lock_guard lock(_mutex);
    Statement insert(_db, "INSERT INTO refused_posts(received_ms, path, status, reason, encrypted, body) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    insert.Bind(1, post.receivedMs);
    insert.Bind(2, post.path);
    insert.Bind(3, post.status);
    insert.Bind(4, post.reason);
    insert.Bind(5, post.encrypted ? 1 : 0);
    // Only the first BODY_LIMIT bytes are kept, so a huge refused post cannot fill the file. The
    // cut may fall inside a UTF-8 character.
    insert.Bind(6, post.body.substr(0, RefusedPost::BODY_LIMIT));
    return insert.Step() == SQLITE_DONE;
}

// The filters are combined, and one that is unset is bound as NULL, which makes its condition true
// for each row. An event set to the empty string still filters: it matches reports with no event.
// With ids 1 to 10 and a limit of 3, newest first gives 10, 9, 8 and the other order 1, 2, 3.
std::vector<StoredReport> ReportStore::List(const ReportFilter& filter) const
{
    std::lock_guard lock(_mutex);
    Statement select(
        _db, filter.newestFirst
                 ? "SELECT id, received_ms, url_ms, encrypted, protocol, pn, event, body FROM reports "
                   "WHERE (?1 IS NULL OR protocol = ?1) AND (?2 IS NULL OR event = ?2) AND id > ?4 "
                   "ORDER BY id DESC LIMIT ?3"
                 : "SELECT id, received_ms, url_ms, encrypted, protocol, pn, event, body FROM reports "
                   "WHERE (?1 IS NULL OR protocol = ?1) AND (?2 IS NULL OR event = ?2) AND id > ?4 "
                   "ORDER BY id LIMIT ?3");
    if (filter.protocol)
        select.Bind(1, *filter.protocol);
    else
        select.BindNull(1);
    if (filter.event)
        select.Bind(2, *filter.event);
    else
        select.BindNull(2);
    select.Bind(3, filter.limit);
    select.Bind(4, filter.afterId);
    std::vector<StoredReport> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0), select.Int(1), select.Int(2), select.Int(3) != 0,
                       static_cast<int>(select.Int(4)), static_cast<int>(select.Int(5)), select.Text(6),
                       select.Text(7)});
    return out;
}

std::vector<ReportCount> ReportStore::Count() const
{
    std::lock_guard lock(_mutex);
    Statement select(
        _db,
        "SELECT protocol, event, COUNT(*) FROM reports GROUP BY protocol, event ORDER BY protocol, event");
    std::vector<ReportCount> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({static_cast<int>(select.Int(0)), select.Text(1), select.Int(2)});
    return out;
}

std::vector<StoredAbRequest> ReportStore::AbRequests(std::int64_t afterId, int limit) const
{
    std::lock_guard lock(_mutex);
    Statement select(
        _db, Page("id, received_ms, query, signature_valid, status, plan", "ab_requests", limit).c_str());
    // The index follows the numbers in the text that Page builds, not the order of the columns.
    select.Bind(1, afterId);
    select.Bind(2, limit);
    std::vector<StoredAbRequest> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0), select.Int(1), select.Text(2), select.Int(3) != 0,
                       static_cast<int>(select.Int(4)), select.Text(5)});
    return out;
}

std::vector<RefusedPost> ReportStore::Refused(std::int64_t afterId, int limit) const
{
    std::lock_guard lock(_mutex);
    Statement select(
        _db, Page("id, received_ms, path, status, reason, encrypted, body", "refused_posts", limit).c_str());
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
    std::lock_guard lock(_mutex);
    // Each post becomes a row of ones and zeros that is then summed by minute. UNION ALL is needed
    // because two reports in one minute give identical rows, and a plain UNION would merge them
    // into one. A post at 125000 ms falls in minute 2 and is returned as 120000; minutes without
    // posts are absent.
    Statement select(_db, "SELECT minute, SUM(accepted), SUM(refused) FROM ("
                          " SELECT received_ms / 60000 AS minute, 1 AS accepted, 0 AS refused FROM reports"
                          "  WHERE received_ms >= ?1"
                          " UNION ALL"
                          " SELECT received_ms / 60000, 0, 1 FROM refused_posts WHERE received_ms >= ?1)"
                          " GROUP BY minute ORDER BY minute");
    select.Bind(1, sinceMs);
    std::vector<MinuteCount> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0) * 60000, select.Int(1), select.Int(2)});
    return out;
}

std::int64_t ReportStore::ReportTotal() const
{
    std::lock_guard lock(_mutex);
    Statement select(_db, "SELECT COUNT(*) FROM reports");
    // COUNT(*) always yields one row, even for an empty table, so the 0 covers only a failed step.
    return select.Step() == SQLITE_ROW ? select.Int(0) : 0;
}

std::int64_t ReportStore::RefusedTotal() const
{
    std::lock_guard lock(_mutex);
    Statement select(_db, "SELECT COUNT(*) FROM refused_posts");
    return select.Step() == SQLITE_ROW ? select.Int(0) : 0;
}

} // namespace statsd
