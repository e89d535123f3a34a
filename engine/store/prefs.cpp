/** @file
 * Stored settings over SQLite.
 *
 * [SECTION] Store state and SQLite helpers
 * [SECTION] Opening: damage checks, moving a damaged file aside, loading
 * [SECTION] Committing pending writes
 * [SECTION] Public API
 *
 * Layout on disk: one table `prefs(key TEXT PRIMARY KEY, type INTEGER, value)`. `type` is
 * 0 for a 32-bit integer (value INTEGER), 1 for a 32-bit float (value INTEGER holding the
 * IEEE-754 bit pattern, so every float, NaN payloads included, round-trips exactly; SQLite
 * would turn a NaN REAL into NULL) and 2 for a UTF-8 string (value TEXT).
 *
 * The journal is WAL with synchronous=NORMAL: a committed frame survives a kill of the
 * process (not a power cut), and a commit costs no fsync, which keeps the end-of-frame
 * commit well under a millisecond.
 *
 * A full disk: the player's progress wins over reports and logs. Beside the store lies a
 * reserve file ("prefs.sqlite-reserve", 64 KiB) that nothing else may take; a commit that
 * the disk refuses first checkpoints and truncates the log, then gives the reserve up and
 * tries again, so the best score, the gold and the board still reach the store. While the
 * disk is nearly full the log is checkpointed and truncated once it passes 64 KiB (the queue
 * and the rotating log stop growing then too); the reserve is made again once there is room.
 */
#include "engine/store/prefs.h"

#include "engine/core/debug_log.h"
#include "engine/core/file_io.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace engine
{
namespace
{
// [SECTION] Store state and SQLite helpers

constexpr int TYPE_INT = 0;
constexpr int TYPE_FLOAT = 1;
constexpr int TYPE_STRING = 2;

/// Marks a file laid out by this code (PRAGMA user_version).
constexpr int SCHEMA_VERSION = 1;

/// milliseconds Open, Save and Close wait for another process holding the write lock; the
/// end-of-frame commit does not wait (a busy store is retried at the next frame).
constexpr int BLOCKING_BUSY_MS = 1000;

/// Bytes kept free for the store in its reserve file.
constexpr std::uint64_t RESERVE_BYTES = std::uint64_t{64} << 10;
/// Bytes of write-ahead log kept on a nearly full disk before it is checkpointed and truncated.
constexpr std::uintmax_t NEARLY_FULL_WAL_BYTES = std::uintmax_t{64} << 10;
/// Commits between two tries to make the reserve again after it was given up.
constexpr int RESERVE_RETRY_COMMITS = 256;

struct Statement
{
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

struct Store
{
    std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    std::filesystem::path file;
    std::map<std::string, Prefs::Value, std::less<>> values;
    /// Keys written since the last commit: a value to store, or none for a delete.
    std::map<std::string, std::optional<Prefs::Value>, std::less<>> pending;
    /// DeleteAll was called since the last commit (applied before `pending`).
    bool pendingClear = false;
    /// A commit failed and no commit has succeeded since (the error is logged once a streak).
    bool commitFailing = false;
    /// The reserve file is in place; when not, commits until the next try to make it.
    bool reserved = false;
    int commitsUntilReserve = 0;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* clear = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
};

Store& S()
{
    static Store store;
    return store;
}

std::string Quoted(std::string_view key)
{
    std::string out = "\"";
    out.append(key);
    out += '"';
    return out;
}

std::string SqliteError(sqlite3* db, int rc)
{
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return message + " (code " + std::to_string(rc) + ")";
}

/// True for the results that mean the file is not a usable database of ours.
bool IsDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

void FinalizeStatements(Store& s)
{
    for (sqlite3_stmt** stmt : {&s.upsert, &s.remove, &s.clear, &s.begin, &s.commit, &s.rollback})
    {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

void CloseDb(Store& s)
{
    FinalizeStatements(s);
    if (s.db)
        sqlite3_close_v2(s.db);
    s.db = nullptr;
}

/// Runs a statement that has no parameters and whose rows are not needed.
int Exec(sqlite3* db, const char* sql)
{
    Statement st;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
    {
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

/// Runs a single-row pragma and answers its first column as text (or sets `rc`).
std::string PragmaText(sqlite3* db, const char* sql, int& rc)
{
    Statement st;
    rc = sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr);
    if (rc != SQLITE_OK)
        return {};
    rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_ROW)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
    std::string out = text ? text : "";
    rc = SQLITE_OK;
    return out;
}

// [SECTION] Opening: damage checks, moving a damaged file aside, loading

enum class OpenResult
{
    Ok,
    Damaged,
    Failed,
};

struct OpenAttempt
{
    OpenResult result = OpenResult::Failed;
    std::string reason;
};

OpenAttempt Fail(OpenResult result, std::string reason)
{
    return {result, std::move(reason)};
}

/// Reads one row into a value; none when the stored type and value disagree.
std::optional<Prefs::Value> DecodeRow(sqlite3_stmt* st)
{
    const int type = sqlite3_column_int(st, 1);
    const int storage = sqlite3_column_type(st, 2);
    if (type == TYPE_INT && storage == SQLITE_INTEGER)
    {
        const sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (v >= INT32_MIN && v <= INT32_MAX)
            return Prefs::Value(static_cast<int>(v));
    }
    else if (type == TYPE_FLOAT && storage == SQLITE_INTEGER)
    {
        const sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (v >= 0 && v <= UINT32_MAX)
            return Prefs::Value(std::bit_cast<float>(static_cast<std::uint32_t>(v)));
    }
    else if (type == TYPE_STRING && storage == SQLITE_TEXT)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const int bytes = sqlite3_column_bytes(st, 2);
        return Prefs::Value(std::string(text ? text : "", static_cast<std::size_t>(bytes)));
    }
    return std::nullopt;
}

OpenAttempt LoadValues(Store& s)
{
    Statement st;
    int rc = sqlite3_prepare_v2(s.db, "SELECT key, type, value FROM prefs", -1, &st.stmt, nullptr);
    if (rc != SQLITE_OK)
        return Fail(OpenResult::Damaged, "unexpected table layout: " + SqliteError(s.db, rc));
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
    {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
        const int keyBytes = sqlite3_column_bytes(st.stmt, 0);
        std::string key(keyText ? keyText : "", static_cast<std::size_t>(keyBytes));
        if (auto value = DecodeRow(st.stmt))
        {
            s.values.insert_or_assign(std::move(key), std::move(*value));
        }
        else
        {
            // The row stays in the file until the game writes that key again; reads answer
            // the default meanwhile.
            DebugLog::LogError("stored settings: the value of " + Quoted(key) +
                               " is unreadable; the default is used until it is written again");
        }
    }
    if (rc != SQLITE_DONE)
        return Fail(IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed,
                    "reading the stored settings failed: " + SqliteError(s.db, rc));
    return {OpenResult::Ok, {}};
}

OpenAttempt PrepareStatements(Store& s)
{
    struct Sql
    {
        sqlite3_stmt** stmt;
        const char* text;
    };
    const Sql all[] = {
        {&s.upsert, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&s.remove, "DELETE FROM prefs WHERE key = ?1"},
        {&s.clear, "DELETE FROM prefs"},
        {&s.begin, "BEGIN IMMEDIATE"},
        {&s.commit, "COMMIT"},
        {&s.rollback, "ROLLBACK"},
    };
    for (const Sql& sql : all)
    {
        const int rc = sqlite3_prepare_v3(s.db, sql.text, -1, SQLITE_PREPARE_PERSISTENT, sql.stmt, nullptr);
        if (rc != SQLITE_OK)
            return Fail(IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed,
                        "preparing statements failed: " + SqliteError(s.db, rc));
    }
    return {OpenResult::Ok, {}};
}

/// Looks at the file's first bytes before SQLite touches it: a file that does not start with
/// the SQLite header is damaged, and is moved aside with its -wal/-shm intact (SQLite would
/// delete a log it cannot use when the connection closes).
std::optional<std::string> ForeignHeader(const std::filesystem::path& file)
{
    std::error_code ec;
    // A link or a FIFO is not looked into here; opening refuses it as no file of ours.
    if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::regular ||
        std::filesystem::file_size(file, ec) == 0 || ec)
        return std::nullopt;
    static constexpr char HEADER[] = "SQLite format 3"; // 16 bytes with its NUL
    char head[sizeof HEADER] = {};
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return std::nullopt; // SQLite reports why it cannot be read
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got == sizeof head && std::memcmp(head, HEADER, sizeof HEADER) == 0)
        return std::nullopt;
    return std::string("not an SQLite database");
}

/// One attempt to open `s.file`, check it and load it. Leaves `s.db` closed unless Ok.
OpenAttempt TryOpen(Store& s)
{
    s.values.clear();
    // Only a regular file of the data folder: SQLite would write through a link, and would
    // wait for ever on a FIFO. The open refuses a link again if one appears meanwhile.
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(s.file, ec).type();
    if (type == std::filesystem::file_type::symlink)
        return Fail(OpenResult::Failed, "cannot open " + s.file.string() + ": is a symbolic link");
    if (!ec && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found)
        return Fail(OpenResult::Failed, "cannot open " + s.file.string() + ": is not a regular file");
    int rc = sqlite3_open_v2(s.file.c_str(), &s.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK)
    {
        std::string reason = "cannot open " + s.file.string() + ": " + SqliteError(s.db, rc);
        CloseDb(s);
        return Fail(IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed, reason);
    }
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, BLOCKING_BUSY_MS);

    auto attempt = [&]() -> OpenAttempt
    {
        if (sqlite3_db_readonly(s.db, "main") == 1)
            return Fail(OpenResult::Failed, s.file.string() + " is read-only");
        int prc = SQLITE_OK;
        const std::string mode = PragmaText(s.db, "PRAGMA journal_mode=WAL", prc);
        if (prc != SQLITE_OK)
            return Fail(IsDamage(prc) ? OpenResult::Damaged : OpenResult::Failed,
                        "cannot read " + s.file.string() + ": " + SqliteError(s.db, prc));
        if (mode != "wal")
            return Fail(OpenResult::Failed, "cannot use a write-ahead log for " + s.file.string() +
                                                " (journal mode \"" + mode + "\")");
        if ((prc = Exec(s.db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK)
            return Fail(OpenResult::Failed, "PRAGMA synchronous failed: " + SqliteError(s.db, prc));
        const std::string check = PragmaText(s.db, "PRAGMA quick_check", prc);
        if (prc != SQLITE_OK)
            return Fail(IsDamage(prc) ? OpenResult::Damaged : OpenResult::Failed,
                        "integrity check failed to run: " + SqliteError(s.db, prc));
        if (check != "ok")
            return Fail(OpenResult::Damaged, "integrity check: " + check);
        const std::string version = PragmaText(s.db, "PRAGMA user_version", prc);
        if (prc != SQLITE_OK)
            return Fail(OpenResult::Failed, "PRAGMA user_version failed: " + SqliteError(s.db, prc));
        if (version != "0" && version != std::to_string(SCHEMA_VERSION))
            return Fail(OpenResult::Damaged, "unknown layout version " + version);
        prc = Exec(s.db, "CREATE TABLE IF NOT EXISTS prefs("
                         "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
        if (prc != SQLITE_OK)
            return Fail(IsDamage(prc) ? OpenResult::Damaged : OpenResult::Failed,
                        "cannot create the settings table: " + SqliteError(s.db, prc));
        if (version == "0" &&
            (prc = Exec(s.db, ("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION)).c_str())) !=
                SQLITE_OK)
            return Fail(OpenResult::Failed, "cannot mark the layout version: " + SqliteError(s.db, prc));
        OpenAttempt loaded = LoadValues(s);
        if (loaded.result != OpenResult::Ok)
            return loaded;
        return PrepareStatements(s);
    };
    OpenAttempt result = attempt();
    if (result.result != OpenResult::Ok)
    {
        CloseDb(s);
        s.values.clear();
    }
    return result;
}

std::string Timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
    return buffer;
}

/// Renames the store and its -wal/-shm companions aside. Answers the new name, or none.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    const std::string stamp = Timestamp();
    fs::path target;
    std::error_code ec;
    for (int n = 1;; ++n)
    {
        target = file;
        target += ".damaged-" + stamp;
        if (n > 1)
        {
            target += "-";
            target += std::to_string(n);
        }
        if (!fs::exists(target, ec))
            break;
        if (n > 1000)
            return std::nullopt;
    }
    fs::rename(file, target, ec);
    if (ec && fs::exists(file))
        return std::nullopt;
    for (const char* suffix : {"-wal", "-shm"})
    {
        fs::path companion = file;
        companion += suffix;
        if (!fs::exists(companion, ec))
            continue;
        fs::path companionTarget = target;
        companionTarget += suffix;
        fs::rename(companion, companionTarget, ec);
        if (ec)
            fs::remove(companion, ec);
    }
    return target;
}

// [SECTION] Committing pending writes

std::filesystem::path ReservePath(const Store& s)
{
    return s.file.string() + "-reserve";
}

std::filesystem::path WalPath(const Store& s)
{
    return s.file.string() + "-wal";
}

/// Makes the reserve file (allocated, not sparse) when the disk has room for it and a margin.
void MakeReserve(Store& s)
{
    s.commitsUntilReserve = RESERVE_RETRY_COMMITS;
    const std::filesystem::path file = ReservePath(s);
    RemoveIfSpecial(file);
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) >= RESERVE_BYTES && !ec)
    {
        s.reserved = true;
        return;
    }
    const auto free = FreeBytes(file);
    if (!free || *free < RESERVE_BYTES + NEARLY_FULL_BYTES)
        return;
    std::string error;
    const int fd = OpenDataFile(file, O_WRONLY | O_CREAT, error);
    if (fd < 0)
        return;
    const bool made = ::posix_fallocate(fd, 0, static_cast<off_t>(RESERVE_BYTES)) == 0;
    ::close(fd);
    if (!made)
        std::filesystem::remove(file, ec);
    s.reserved = made;
}

/// Gives the reserve up; whether there was one.
bool ReleaseReserve(Store& s)
{
    std::error_code ec;
    const bool had = std::filesystem::remove(ReservePath(s), ec);
    s.reserved = false;
    s.commitsUntilReserve = RESERVE_RETRY_COMMITS;
    return had;
}

/// Copies the write-ahead log into the store and truncates it; whether that worked.
bool CheckpointAndTruncate(Store& s)
{
    return sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
           SQLITE_OK;
}

/// After a commit: keeps the log small on a nearly full disk, and the reserve in place.
void KeepRoom(Store& s)
{
    if (!s.reserved && --s.commitsUntilReserve <= 0)
        MakeReserve(s);
    std::error_code ec;
    const std::uintmax_t wal = std::filesystem::file_size(WalPath(s), ec);
    if (!ec && wal > NEARLY_FULL_WAL_BYTES && IsNearlyFull(s.file))
        CheckpointAndTruncate(s);
}

bool IsDiskFull(int rc)
{
    return (rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR;
}

bool HasPending(const Store& s)
{
    return s.pendingClear || !s.pending.empty();
}

int StepReset(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int BindKey(sqlite3_stmt* stmt, const std::string& key)
{
    return sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

int WriteOne(Store& s, const std::string& key, const std::optional<Prefs::Value>& value)
{
    if (!value)
    {
        const int rc = BindKey(s.remove, key);
        return rc == SQLITE_OK ? StepReset(s.remove) : rc;
    }
    int rc = BindKey(s.upsert, key);
    if (rc != SQLITE_OK)
        return rc;
    if (const int* i = std::get_if<int>(&*value))
    {
        rc = sqlite3_bind_int(s.upsert, 2, TYPE_INT);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(s.upsert, 3, *i);
    }
    else if (const float* f = std::get_if<float>(&*value))
    {
        rc = sqlite3_bind_int(s.upsert, 2, TYPE_FLOAT);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(s.upsert, 3, std::bit_cast<std::uint32_t>(*f));
    }
    else
    {
        const auto& text = std::get<std::string>(*value);
        rc = sqlite3_bind_int(s.upsert, 2, TYPE_STRING);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text64(s.upsert, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
    {
        sqlite3_reset(s.upsert);
        sqlite3_clear_bindings(s.upsert);
        return rc;
    }
    return StepReset(s.upsert);
}

/// One transaction of every pending change; the SQLite result. On failure it is rolled back.
int TryCommit(Store& s)
{
    int rc = StepReset(s.begin);
    if (rc == SQLITE_OK && s.pendingClear)
        rc = StepReset(s.clear);
    for (auto it = s.pending.begin(); rc == SQLITE_OK && it != s.pending.end(); ++it)
        rc = WriteOne(s, it->first, it->second);
    if (rc == SQLITE_OK)
        rc = StepReset(s.commit);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(s.db))
        StepReset(s.rollback);
    return rc;
}

/// Writes every pending change in one transaction. On a full disk the log is truncated,
/// then the reserve given up, and the commit tried again. On failure nothing is written, the
/// changes stay pending for the next commit and the error is logged.
bool CommitPending(Store& s, int busyMs, bool logEveryFailure)
{
    if (!s.db || !HasPending(s))
        return true;
    sqlite3_busy_timeout(s.db, busyMs);
    int rc = TryCommit(s);
    if (IsDiskFull(rc) && CheckpointAndTruncate(s))
        rc = TryCommit(s);
    if (IsDiskFull(rc) && ReleaseReserve(s))
    {
        DebugLog::LogWarning("stored settings: the disk holding " + s.file.string() +
                             " is full; the store's reserve is given up for the player's progress");
        CheckpointAndTruncate(s);
        rc = TryCommit(s);
    }
    if (rc == SQLITE_OK)
        KeepRoom(s);
    if (rc != SQLITE_OK)
    {
        const std::string error = SqliteError(s.db, rc);
        if (logEveryFailure || !s.commitFailing)
        {
            DebugLog::LogError("stored settings: writing " + std::to_string(s.pending.size()) +
                               " change(s) to " + s.file.string() + " failed: " + error +
                               "; they are kept and retried at the next commit");
        }
        s.commitFailing = true;
        return false;
    }
    if (s.commitFailing)
        DebugLog::LogWarning("stored settings: writing to " + s.file.string() + " works again");
    s.commitFailing = false;
    s.pending.clear();
    s.pendingClear = false;
    return true;
}

bool CheckOpenForWrite(const Store& s, std::string_view key)
{
    if (s.db)
        return true;
    DebugLog::LogWarning("stored settings are not open; the write of " + Quoted(key) + " is dropped");
    return false;
}

void Write(std::string_view key, Prefs::Value value)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!CheckOpenForWrite(s, key))
        return;
    s.values.insert_or_assign(std::string(key), value);
    s.pending.insert_or_assign(std::string(key), std::move(value));
}

template <class T>
const T* Find(const Store& s, std::string_view key)
{
    auto it = s.values.find(key);
    if (it == s.values.end())
        return nullptr;
    return std::get_if<T>(&it->second);
}

} // namespace

// [SECTION] Public API

bool Prefs::Open(const std::filesystem::path& dataDir)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (s.db)
        Close();

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir))
    {
        DebugLog::LogError("stored settings: the data folder " + dataDir.string() +
                           " cannot be created or is not a folder" + (ec ? ": " + ec.message() : ""));
        return false;
    }
    s.file = dataDir / FILE_NAME;
    s.pending.clear();
    s.pendingClear = false;
    s.commitFailing = false;

    const std::optional<std::string> foreign = ForeignHeader(s.file);
    OpenAttempt first = foreign ? Fail(OpenResult::Damaged, *foreign) : TryOpen(s);
    if (first.result == OpenResult::Damaged)
    {
        const auto aside = MoveAside(s.file);
        if (!aside)
        {
            DebugLog::LogError("stored settings: " + s.file.string() + " is damaged (" + first.reason +
                               ") and cannot be moved aside");
            return false;
        }
        DebugLog::LogError("stored settings: " + s.file.string() + " is damaged (" + first.reason +
                           "); it was moved to " + aside->string() + " and a fresh store was started");
        first = TryOpen(s);
    }
    if (first.result != OpenResult::Ok)
    {
        DebugLog::LogError("stored settings: cannot open a store in " + dataDir.string() + ": " +
                           first.reason);
        return false;
    }
    MakeReserve(s);
    return true;
}

void Prefs::Close()
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.db)
        return;
    if (!CommitPending(s, BLOCKING_BUSY_MS, true))
        DebugLog::LogError("stored settings: " + std::to_string(s.pending.size()) +
                           " change(s) are lost at close because the store refused them");
    CloseDb(s);
    s.values.clear();
    s.pending.clear();
    s.pendingClear = false;
    s.commitFailing = false;
}

bool Prefs::IsOpen()
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return s.db != nullptr;
}

int Prefs::GetInt(std::string_view key, int defaultValue)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    const int* v = Find<int>(s, key);
    return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    const float* v = Find<float>(s, key);
    return v ? *v : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    const std::string* v = Find<std::string>(s, key);
    return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value)
{
    Write(key, Value(value));
}
void Prefs::SetFloat(std::string_view key, float value)
{
    Write(key, Value(value));
}
void Prefs::SetString(std::string_view key, std::string_view value)
{
    Write(key, Value(std::string(value)));
}

bool Prefs::HasKey(std::string_view key)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

void Prefs::DeleteKey(std::string_view key)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!CheckOpenForWrite(s, key))
        return;
    if (auto it = s.values.find(key); it != s.values.end())
        s.values.erase(it);
    // Pending even when the key is not in memory: an unreadable row in the file is removed too.
    s.pending.insert_or_assign(std::string(key), std::nullopt);
}

void Prefs::DeleteAll()
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!CheckOpenForWrite(s, "*"))
        return;
    s.values.clear();
    s.pending.clear();
    s.pendingClear = true;
}

std::optional<Prefs::Value> Prefs::Get(std::string_view key)
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end())
        return std::nullopt;
    return it->second;
}

std::vector<Prefs::Entry> Prefs::All()
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    std::vector<Entry> out;
    out.reserve(s.values.size());
    for (const auto& [key, value] : s.values)
        out.push_back({key, value});
    return out;
}

std::optional<std::vector<Prefs::Entry>> Prefs::ReadStored(const std::filesystem::path& dataDir,
                                                           std::string& error)
{
    const std::filesystem::path file = dataDir / FILE_NAME;
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(file, ec).type();
    if (type == std::filesystem::file_type::not_found)
        return std::vector<Entry>{};
    if (type != std::filesystem::file_type::regular)
    {
        error = file.string() + (type == std::filesystem::file_type::symlink ? " is a symbolic link"
                                                                             : " is not a regular file");
        return std::nullopt;
    }
    // Read-only first (it sees what a running game has committed to its log); in a folder
    // that cannot hold the log's shared-memory file, the file alone as it stands.
    std::vector<Entry> entries;
    const std::string uriPath = "file:" + file.string() + "?immutable=1";
    for (const bool immutable : {false, true})
    {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | (immutable ? SQLITE_OPEN_URI : 0);
        int rc = sqlite3_open_v2(immutable ? uriPath.c_str() : file.c_str(), &db, flags, nullptr);
        Statement st;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs ORDER BY key", -1, &st.stmt,
                                    nullptr);
        entries.clear();
        while (rc == SQLITE_OK && (rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
        {
            const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
            std::string key(keyText ? keyText : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(st.stmt, 0)));
            if (auto value = DecodeRow(st.stmt))
                entries.push_back({std::move(key), std::move(*value)});
            rc = SQLITE_OK;
        }
        if (rc == SQLITE_DONE)
        {
            sqlite3_finalize(st.stmt);
            st.stmt = nullptr;
            sqlite3_close(db);
            return entries;
        }
        error = "cannot read " + file.string() + ": " + SqliteError(db, rc);
        sqlite3_finalize(st.stmt);
        st.stmt = nullptr;
        sqlite3_close(db);
    }
    return std::nullopt;
}

void Prefs::CommitFrame()
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    CommitPending(s, 0, false);
}

bool Prefs::Save()
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return s.db && CommitPending(s, BLOCKING_BUSY_MS, true);
}

bool Prefs::HasPendingWrites()
{
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return HasPending(s);
}

} // namespace engine
