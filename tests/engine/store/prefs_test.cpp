/** @file
 * Stored settings against real SQLite files in a temporary folder.
 */
#include "engine/core/debug_log.h"
#include "engine/store/prefs.h"
#include "tests/support/test_support.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace
{
using engine::LogCapture;
using engine::LogChannel;
using engine::Prefs;
namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream flushes and closes when the function returns, so a store
// opened afterwards sees the bytes.
void WriteFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// The files beside the store whose name starts with "prefs.sqlite.damaged-".
std::vector<fs::path> DamagedCopies(const fs::path& dir)
{
    // The directory iterator promises no order, so callers count the copies or look through them
    // instead of relying on an index.
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (entry.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0)
            out.push_back(entry.path());
    }
    return out;
}

/// Runs SQL on the store's file through a separate connection (what another process sees).
void RawExec(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message pointer stays null on success, and streaming a null char pointer is undefined,
    // hence the empty text. SQLite allocates the message, so sqlite3_free releases it; it accepts
    // null.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Opens a store in a temporary folder for each test. Prefs is static, so TearDown has to close it
// before the next test opens another folder, and it runs before the members are destroyed, while
// the folder still exists. The log capture exists before SetUp, so it also sees messages from the
// first open.
class PrefsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Prefs::Open(dir.Path())); }
    void TearDown() override { Prefs::Close(); }

    /// Closes without committing what is pending is not possible; this commits, closes and
    /// opens again, as a restart of the app does.
    void Reopen()
    {
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir.Path()));
    }

    fs::path File() const { return dir / Prefs::FILE_NAME; }

    testing_support::TempDir dir;
    LogCapture log;
};

// ---- Values

TEST_F(PrefsTest, ValuesOfTheThreeTypesRoundTripThroughTheFileExactly)
{
    const std::vector<int> ints = {0, 1, -1, INT_MAX, INT_MIN, 123456789};
    // These values expose a detour through text or a REAL column: the sign of zero, the smallest
    // denormal and a NaN's payload are easily lost, and SQLite stores a NaN bound as REAL as NULL.
    // The last literal is 2^24 + 1, which float already rounds to 16777216 here, so the list holds
    // the rounded value.
    const std::vector<float> floats = {
        0.0f,
        -0.0f,
        0.1f,
        -3.4028235e38f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::bit_cast<float>(std::uint32_t{0x7fc01234}), // a NaN with a payload
        16777217.0f,
    };
    // The string with a NUL inside needs its length, 3 + 1 + 6 = 10; built from the literal alone
    // it would end after "nul".
    const std::vector<std::string> strings = {
        "",
        "plain",
        "Grüße, 你好, 🍉🍊",
        std::string("nul\0inside", 10),
        std::string(100000, 'x'),
        "line\nbreak\ttab \"quoted\" 'single'",
    };
    for (std::size_t i = 0; i < ints.size(); ++i)
        Prefs::SetInt("int_" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i)
        Prefs::SetFloat("float_" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < strings.size(); ++i)
        Prefs::SetString("string_" + std::to_string(i), strings[i]);

    // Runs once on the values held in memory and once on those read back from the file. The
    // defaults 42, 42.0f and "default" are not in the lists, so a missing key cannot pass.
    auto check = [&](const char* when)
    {
        SCOPED_TRACE(when);
        for (std::size_t i = 0; i < ints.size(); ++i)
            EXPECT_EQ(Prefs::GetInt("int_" + std::to_string(i), 42), ints[i]) << i;
        for (std::size_t i = 0; i < floats.size(); ++i)
        {
            // Bits are compared because == calls 0.0 and -0.0 equal and a NaN unequal to itself.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Prefs::GetFloat("float_" + std::to_string(i), 42.0f)),
                      std::bit_cast<std::uint32_t>(floats[i]))
                << i;
        }
        for (std::size_t i = 0; i < strings.size(); ++i)
            EXPECT_EQ(Prefs::GetString("string_" + std::to_string(i), "default"), strings[i]) << i;
    };
    check("before the commit");
    Prefs::CommitFrame();
    Reopen();
    check("after a reopen");
    EXPECT_EQ(log.Count(LogChannel::Error), 0);
}

TEST_F(PrefsTest, GettersAnswerTheDefaultForMissingKeysAndOtherTypes)
{
    Prefs::SetInt("an_int", 7);
    Prefs::SetFloat("a_float", 2.5f);
    // The text is a valid number, so a getter that converted would answer 12 instead of the
    // default.
    Prefs::SetString("a_string", "12");

    EXPECT_EQ(Prefs::GetInt("missing"), 0);
    EXPECT_EQ(Prefs::GetInt("missing", -5), -5);
    EXPECT_EQ(Prefs::GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(Prefs::GetString("missing", "none"), "none");
    EXPECT_FALSE(Prefs::Get("missing").has_value());
    EXPECT_FALSE(Prefs::HasKey("missing"));

    // No conversion between types: a number stored as text is still text.
    EXPECT_EQ(Prefs::GetInt("a_string", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("a_string", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetInt("a_float", -1), -1);
    EXPECT_EQ(Prefs::GetString("a_float", "d"), "d");
    EXPECT_EQ(Prefs::GetFloat("an_int", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetString("an_int", "d"), "d");
    EXPECT_TRUE(Prefs::HasKey("a_string"));

    // Keys are exact: no case folding or trimming.
    EXPECT_EQ(Prefs::GetInt("AN_INT", -1), -1);
    EXPECT_EQ(Prefs::GetInt("an_int ", -1), -1);
}

TEST_F(PrefsTest, AWriteOfAnotherTypeReplacesTheValueAndItsType)
{
    Prefs::SetInt("k", 3);
    // Committing here puts the int on disk first, so the second commit has to replace a stored row
    // and not just a pending write.
    Prefs::CommitFrame();
    Prefs::SetString("k", "three");
    Prefs::CommitFrame();
    Reopen();
    EXPECT_EQ(Prefs::GetInt("k", -1), -1);
    EXPECT_EQ(Prefs::GetString("k"), "three");
}

TEST_F(PrefsTest, AllListsEverySettingOrderedByKey)
{
    // Written as b, a, c, so that insertion order differs from the expected key order.
    Prefs::SetInt("b", 2);
    Prefs::SetString("a", "x");
    Prefs::SetFloat("c", 0.5f);
    Prefs::CommitFrame();
    Reopen();
    const auto all = Prefs::All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].key, "a");
    EXPECT_EQ(all[0].value, Prefs::Value(std::string("x")));
    EXPECT_EQ(all[1].key, "b");
    EXPECT_EQ(all[1].value, Prefs::Value(2));
    EXPECT_EQ(all[2].key, "c");
    EXPECT_EQ(all[2].value, Prefs::Value(0.5f));
}

TEST_F(PrefsTest, HostileKeysAndValuesStayPlainData)
{
    // Quotes that would end an SQL literal, pattern wildcards, text outside ASCII and the empty
    // key. Two keys share the bytes before their NUL: cut there, both would be "nul" and the store
    // would hold nine settings instead of ten.
    const std::vector<std::string> keys = {
        "'; DROP TABLE prefs; --",
        "\"); DELETE FROM prefs; --",
        "a'b\"c",
        "%",
        "_",
        "key with spaces",
        "ключ",
        std::string("nul\0key", 7),
        std::string("nul\0other", 9),
        "",
    };
    for (std::size_t i = 0; i < keys.size(); ++i)
        Prefs::SetString(keys[i], "'); DROP TABLE prefs; -- " + std::to_string(i));
    Prefs::CommitFrame();
    Reopen();
    ASSERT_EQ(Prefs::All().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(Prefs::GetString(keys[i]), "'); DROP TABLE prefs; -- " + std::to_string(i)) << i;

    // As LIKE patterns, "%" would match everything and "_" any single character. Exact matching
    // removes two of the ten keys and leaves eight.
    Prefs::DeleteKey("%");
    Prefs::DeleteKey("_");
    Prefs::CommitFrame();
    Reopen();
    EXPECT_EQ(Prefs::All().size(), keys.size() - 2);
    EXPECT_TRUE(Prefs::HasKey("a'b\"c"));
}

// ---- Deletes and the frame commit

TEST_F(PrefsTest, DeleteKeySurvivesAReopen)
{
    Prefs::SetInt("keep", 1);
    Prefs::SetInt("drop", 2);
    Prefs::CommitFrame();
    // The key is already on disk, so this delete must reach the file and not merely cancel a
    // pending write. Reads see it before the commit.
    Prefs::DeleteKey("drop");
    EXPECT_FALSE(Prefs::HasKey("drop"));
    Prefs::CommitFrame();
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("drop"));
    EXPECT_EQ(Prefs::GetInt("keep"), 1);
}

TEST_F(PrefsTest, DeleteAllSurvivesAReopenAndKeepsTheWritesMadeAfterIt)
{
    for (int i = 0; i < 20; ++i)
        Prefs::SetInt("old_" + std::to_string(i), i);
    Prefs::CommitFrame();

    // Write, delete and write fall into one frame, so the commit has to respect their order: the
    // first write goes with the twenty old rows, the later one stays.
    Prefs::SetInt("lost_in_same_frame", 1);
    Prefs::DeleteAll();
    EXPECT_TRUE(Prefs::All().empty());
    Prefs::SetInt("new", 5);
    Prefs::CommitFrame();
    Reopen();
    const auto all = Prefs::All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].key, "new");
    EXPECT_EQ(Prefs::GetInt("new"), 5);
}

TEST_F(PrefsTest, WritesArePendingUntilTheFrameCommit)
{
    EXPECT_FALSE(Prefs::HasPendingWrites());
    Prefs::SetInt("a", 1);
    // The key was never set. Its delete travels in the same commit and adds no row, so the count
    // below is 1.
    Prefs::DeleteKey("b");
    EXPECT_TRUE(Prefs::HasPendingWrites());
    EXPECT_EQ(Prefs::GetInt("a"), 1); // reads see the write at once

    // Another connection sees nothing of the frame before its commit, all of it after.
    auto countRows = [&]
    {
        // A new connection for each count holds no earlier snapshot and sees what is committed at
        // that moment. The checks are EXPECT because ASSERT returns without a value and cannot be
        // used in a lambda that returns int.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM prefs", -1, &st, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    };
    EXPECT_EQ(countRows(), 0);
    Prefs::CommitFrame();
    EXPECT_FALSE(Prefs::HasPendingWrites());
    EXPECT_EQ(countRows(), 1);
}

TEST_F(PrefsTest, CloseCommitsAndLaterReadsAndWritesSeeAClosedStore)
{
    // Left uncommitted on purpose: finding 9 after the next open shows that Close wrote it.
    Prefs::SetInt("a", 9);
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::GetInt("a", -1), -1);
    // A write to a closed store is logged and dropped. It must not wait in memory and turn up in
    // the next store opened, which the last check confirms.
    Prefs::SetInt("b", 1);
    EXPECT_TRUE(log.Contains("not open"));
    EXPECT_FALSE(Prefs::Save());

    ASSERT_TRUE(Prefs::Open(dir.Path()));
    EXPECT_EQ(Prefs::GetInt("a"), 9);
    EXPECT_FALSE(Prefs::HasKey("b"));
}

TEST_F(PrefsTest, ARefusedCommitIsLoggedAndRetriedWithNothingLost)
{
    Prefs::SetInt("before", 1);
    Prefs::CommitFrame();

    // Another process holds the write lock: commits are refused while it lasts.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN takes no lock until the first
    // statement needs one, and the commits below would go through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // A set and a delete are both refused, so the retry has to keep both kinds of change.
    Prefs::SetInt("during_1", 1);
    Prefs::DeleteKey("before");
    Prefs::CommitFrame();
    EXPECT_TRUE(Prefs::HasPendingWrites());
    EXPECT_EQ(log.Count(LogChannel::Error), 1);
    EXPECT_TRUE(log.Contains("retried"));
    // Joins the changes still waiting from the refused commit.
    Prefs::SetInt("during_2", 2);
    Prefs::CommitFrame();
    EXPECT_EQ(log.Count(LogChannel::Error), 1) << "one error for a run of refused commits";
    EXPECT_EQ(Prefs::GetInt("during_1"), 1);

    // The lock has to go before the next commit, or that one would be refused as well.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // A single commit now writes the changes of both refused frames.
    Prefs::CommitFrame();
    EXPECT_FALSE(Prefs::HasPendingWrites());
    EXPECT_TRUE(log.Contains("works again"));
    Reopen();
    EXPECT_EQ(Prefs::GetInt("during_1"), 1);
    EXPECT_EQ(Prefs::GetInt("during_2"), 2);
    EXPECT_FALSE(Prefs::HasKey("before"));
}

// ---- Damage and unusable folders

struct DamageCase
{
    const char* name;
    // A std::string and not a char pointer, because the contents may hold NUL bytes.
    std::string bytes;
    bool logKept; // false: SQLite itself drops a log it cannot use while detecting the damage
};

TEST(PrefsDamage, ADamagedFileIsMovedAsideAndAFreshStoreWorks)
{
    std::string garbage(8192, '\0');
    // Computed instead of random, so each run damages the store with the same bytes. The cast
    // keeps the low eight bits of the shifted product.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    // Length 16 includes the literal's closing NUL, which belongs to the SQLite header string.
    // With 4080 filler bytes the file is 4096 bytes long, so it passes for a database until the
    // rest of the header is read.
    std::string badHeader = std::string("SQLite format 3", 16) + std::string(4080, '\x5a');
    const DamageCase cases[] = {
        {"random bytes", garbage, true},
        {"short text", "this is not a database", true},
        {"sqlite header, garbage body", badHeader, false},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir / Prefs::FILE_NAME;
        WriteFile(file, c.bytes);
        // A log left beside the bad file must not be taken over by the fresh store.
        WriteFile(dir / "prefs.sqlite-wal", "stale log");

        // Created inside the loop, so the counts cover this case alone.
        LogCapture log;
        ASSERT_TRUE(Prefs::Open(dir.Path()));
        EXPECT_TRUE(log.Contains("damaged"));
        EXPECT_GE(log.Count(LogChannel::Error), 1);
        EXPECT_TRUE(Prefs::All().empty());

        const auto copies = DamagedCopies(dir.Path());
        EXPECT_EQ(copies.size(), c.logKept ? 2u : 1u); // the file and its -wal
        bool foundOriginal = false;
        // With two copies, either may come first, so one match among them is enough.
        for (const fs::path& copy : copies)
            foundOriginal = foundOriginal || ReadFile(copy) == c.bytes;
        EXPECT_TRUE(foundOriginal) << "the damaged bytes are kept for inspection";

        EXPECT_NE(ReadFile(dir / "prefs.sqlite-wal"), "stale log") << "the fresh store has its own log";

        Prefs::SetString("fresh", "yes");
        Prefs::Close();
        // The second open shows that the replacement is itself a valid store and kept its value.
        ASSERT_TRUE(Prefs::Open(dir.Path()));
        EXPECT_EQ(Prefs::GetString("fresh"), "yes");
        Prefs::Close();
    }
}

TEST(PrefsDamage, AForeignTableLayoutCountsAsDamage)
{
    testing_support::TempDir dir;
    // This is a valid database, so SQLite finds no corruption; the columns of prefs have to be
    // checked to notice that the table is not the store's own.
    RawExec(dir / Prefs::FILE_NAME,
            "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', 'b');");
    LogCapture log;
    ASSERT_TRUE(Prefs::Open(dir.Path()));
    EXPECT_TRUE(log.Contains("damaged"));
    EXPECT_EQ(DamagedCopies(dir.Path()).size(), 1u);
    Prefs::SetInt("a", 1);
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir.Path()));
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    Prefs::Close();
}

TEST(PrefsDamage, AnUnreadableValueAnswersTheDefaultAndStaysUntilWritten)
{
    testing_support::TempDir dir;
    ASSERT_TRUE(Prefs::Open(dir.Path()));
    Prefs::SetInt("good", 1);
    Prefs::Close();
    // The store is closed while the rows go in, so the next open has to read them from the file.
    // Each row is bad in its own way: text under an integer type, a number too large, an unknown
    // type and a blob where text belongs. 4294967296 is 2^32, whose low 32 bits are zero, so plain
    // truncation would answer 0 instead of the default.
    RawExec(dir / Prefs::FILE_NAME, "INSERT INTO prefs VALUES('text_as_int', 0, 'abc');"
                                    "INSERT INTO prefs VALUES('too_big', 0, 4294967296);"
                                    "INSERT INTO prefs VALUES('odd_type', 99, 1);"
                                    "INSERT INTO prefs VALUES('rewritten', 2, x'00');");

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(dir.Path()));
    // One error for each of the four bad rows; "good" adds none.
    EXPECT_EQ(log.Count(LogChannel::Error), 4);
    EXPECT_TRUE(DamagedCopies(dir.Path()).empty()) << "one bad row is not a damaged store";
    EXPECT_EQ(Prefs::GetInt("good"), 1);
    EXPECT_EQ(Prefs::GetInt("text_as_int", -1), -1);
    EXPECT_EQ(Prefs::GetInt("too_big", -1), -1);
    EXPECT_FALSE(Prefs::HasKey("odd_type"));

    // Writing the key replaces the bad row, so the next open reports 4 - 1 = 3 errors.
    Prefs::SetString("rewritten", "now fine");
    Prefs::Close();

    // Drops the four errors of the first open, so that the next count stands alone.
    log.Clear();
    ASSERT_TRUE(Prefs::Open(dir.Path()));
    EXPECT_EQ(log.Count(LogChannel::Error), 3) << "rows left alone until the game writes them";
    EXPECT_EQ(Prefs::GetString("rewritten"), "now fine");
    Prefs::Close();
}

TEST(PrefsDamage, AFolderThatCannotHoldAStoreFailsTheOpenClearly)
{
    testing_support::TempDir dir;
    WriteFile(dir / "plain_file", "x");
    LogCapture log;
    // A regular file cannot contain a folder, so "sub" can be neither found nor created.
    EXPECT_FALSE(Prefs::Open(dir / "plain_file" / "sub"));
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(log.Count(LogChannel::Error), 1);
    EXPECT_TRUE(log.Contains("data folder"));
    EXPECT_EQ(Prefs::GetInt("anything", 3), 3);

    // A folder where the store's name is taken by a folder.
    fs::create_directories(dir / "taken" / Prefs::FILE_NAME);
    log.Clear();
    // Here the folder itself is usable but the store's file cannot be opened. That must not be
    // treated as damage, which would move the existing folder aside.
    EXPECT_FALSE(Prefs::Open(dir / "taken"));
    EXPECT_GE(log.Count(LogChannel::Error), 1);
    EXPECT_TRUE(fs::is_directory(dir / "taken" / Prefs::FILE_NAME)) << "nothing of the user's is moved";
}

} // namespace
