#include "tools/statsd/report_store.h"

#include <sqlite3.h>
#include <stdexcept>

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
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("statsd: cannot prepare a statement: ") +
                                     sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return _stmt; }
    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }
    void Bind(int index, const std::string& value)
    {
        sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int index) { sqlite3_bind_null(_stmt, index); }
    int Step() { return sqlite3_step(_stmt); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    std::string Text(int column) const
    {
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
CREATE TABLE IF NOT EXISTS ab_requests(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_ms INTEGER NOT NULL,
    query TEXT NOT NULL,
    signature_valid INTEGER NOT NULL);
)sql";
} // namespace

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

ReportStore::ReportStore(const std::filesystem::path& file)
{
    if (sqlite3_open_v2(file.c_str(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
    {
        const std::string error = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw std::runtime_error("statsd: cannot open " + file.string() + ": " + error);
    }
    sqlite3_busy_timeout(_db, 2000);
    try
    {
        Exec(_db, "PRAGMA journal_mode=WAL;");
        Exec(_db, SCHEMA);
    }
    catch (const std::runtime_error& e)
    {
        sqlite3_close(_db);
        _db = nullptr;
        throw std::runtime_error(std::string(e.what()) + " (" + file.string() + ")");
    }
}

ReportStore::~ReportStore()
{
    sqlite3_close(_db);
}

bool ReportStore::Add(const std::vector<StoredReport>& reports)
{
    std::lock_guard lock(_mutex);
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    {
        Statement insert(_db,
                         "INSERT INTO reports(received_ms, url_ms, encrypted, protocol, pn, event, body) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (const StoredReport& r : reports)
        {
            sqlite3_reset(insert.get());
            insert.Bind(1, r.receivedMs);
            insert.Bind(2, r.urlMs);
            insert.Bind(3, r.encrypted ? 1 : 0);
            insert.Bind(4, r.protocol);
            insert.Bind(5, r.pn);
            insert.Bind(6, r.event);
            insert.Bind(7, r.body);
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
    Statement insert(_db, "INSERT INTO ab_requests(received_ms, query, signature_valid) VALUES(?1, ?2, ?3)");
    insert.Bind(1, request.receivedMs);
    insert.Bind(2, request.query);
    insert.Bind(3, request.signatureValid ? 1 : 0);
    return insert.Step() == SQLITE_DONE;
}

std::vector<StoredReport> ReportStore::List(const ReportFilter& filter) const
{
    std::lock_guard lock(_mutex);
    Statement select(
        _db, "SELECT id, received_ms, url_ms, encrypted, protocol, pn, event, body FROM reports "
             "WHERE (?1 IS NULL OR protocol = ?1) AND (?2 IS NULL OR event = ?2) ORDER BY id LIMIT ?3");
    if (filter.protocol)
        select.Bind(1, *filter.protocol);
    else
        select.BindNull(1);
    if (filter.event)
        select.Bind(2, *filter.event);
    else
        select.BindNull(2);
    select.Bind(3, filter.limit);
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

std::vector<StoredAbRequest> ReportStore::AbRequests() const
{
    std::lock_guard lock(_mutex);
    Statement select(_db, "SELECT id, received_ms, query, signature_valid FROM ab_requests ORDER BY id");
    std::vector<StoredAbRequest> out;
    while (select.Step() == SQLITE_ROW)
        out.push_back({select.Int(0), select.Int(1), select.Text(2), select.Int(3) != 0});
    return out;
}

std::int64_t ReportStore::ReportTotal() const
{
    std::lock_guard lock(_mutex);
    Statement select(_db, "SELECT COUNT(*) FROM reports");
    return select.Step() == SQLITE_ROW ? select.Int(0) : 0;
}

} // namespace statsd
