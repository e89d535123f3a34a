/** @file
 * Record files on real files in a temporary data folder: the header of a new file, records
 * that round-trip in place, string ids at and over 16 characters, a cut tail, damaged and
 * older headers, backups, and the asynchronous saver's thread.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "foundation/async_file_saver.h"
#include "foundation/bitwise_util.h"
#include "foundation/record_file.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace foundation;

namespace
{
// A record takes 12 bytes: the 4-byte id that the base class converts, then best and ratio with 4
// bytes each. Both conversions move the shared cursor i, so they must visit the fields in the same
// order, and GetItemSize must equal the bytes they pass over.
struct Score : IntIdRecordItem
{
    std::int32_t best = 0;
    float ratio = 0.0f;
    int GetItemSize() const override { return 12; }
    void FromData(const ByteUtil::Bytes& b, int& i, int count) override
    {
        IntIdRecordItem::FromData(b, i, count);
        best = ByteUtil::GetInt(b, i);
        ratio = ByteUtil::GetFloat(b, i);
    }
    void ToData(ByteUtil::Bytes& b, int& i, int count) const override
    {
        IntIdRecordItem::ToData(b, i, count);
        ByteUtil::PutInt(b, i, best);
        ByteUtil::PutFloat(b, i, ratio);
    }
};

// The head size of 40 is 4 more than the 36 bytes filled by the three labelled header fields, so
// the first record starts at 40. Version 2 leaves room for an older and a newer file in the header
// tests. A record is a 16-byte id and an 8-byte title.
struct Named : StringIdRecordItem
{
    std::string title;
    int GetVersion() const override { return 2; }
    int GetHeadSize() const override { return 40; }
    int GetItemSize() const override { return 16 + 8; }
    void FromData(const ByteUtil::Bytes& b, int& i, int count) override
    {
        StringIdRecordItem::FromData(b, i, count);
        title = ByteUtil::GetString(b, i, 8);
    }
    void ToData(ByteUtil::Bytes& b, int& i, int count) const override
    {
        StringIdRecordItem::ToData(b, i, count);
        ByteUtil::PutString(b, i, title, 8, false);
    }
};

// The id alone uses up the 4-byte slot, so the extra step leaves the cursor 4 bytes too far.
// Loading such a record has to fail.
struct Greedy : IntIdRecordItem
{
    int GetItemSize() const override { return 4; }
    void FromData(const ByteUtil::Bytes& b, int& i, int count) override
    {
        IntIdRecordItem::FromData(b, i, count);
        i += 4; // reads past its slot
    }
};

// Adds no fields: the base class converts the id, and the rest of the 70000 bytes only makes the
// slot large.
struct Huge : IntIdRecordItem
{
    int GetItemSize() const override { return 70000; }
};

// Reads the file through a stream of its own, in binary so that line ends stay as stored. A
// missing file gives an empty string rather than an exception.
std::string Bytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a new fixture and so an empty folder. The data path has to be set before the
// first GetFile, because File() looks for the results in "Records" below that folder.
class RecordFileTest : public testing::Test
{
protected:
    void SetUp() override { engine::AppPaths::SetPersistentDataPath(dir.Path()); }
    std::filesystem::path File(const std::string& name) const { return dir.Path() / "Records" / name; }

    testing_support::TempDir dir;
};

TEST_F(RecordFileTest, MissingFileBecomesTheHeaderAloneAndRecordsRoundTripInPlace)
{
    auto file = RecordFile<Score>::GetFile("scores.rec");
    EXPECT_EQ(RecordFile<Score>::GetFile("scores.rec"), file);
    const std::string header = Bytes(File("scores.rec"));
    ASSERT_EQ(header.size(), 36u);
    EXPECT_EQ(header.substr(0, 8), "version:");
    EXPECT_EQ(header.substr(12, 8), "head_sz:");
    EXPECT_EQ(header.substr(24, 8), "item_sz:");
    EXPECT_EQ(header.substr(8, 4), std::string("\0\0\0\0", 4));
    EXPECT_EQ(header.substr(20, 4), std::string("\x24\0\0\0", 4));
    EXPECT_EQ(header.substr(32, 4), std::string("\x0c\0\0\0", 4));

    Score& a = file->GetRecord(7);
    a.best = 1000;
    a.ratio = 0.5f;
    file->SaveRecord(a, true);
    EXPECT_EQ(a.position, 36);
    a.best = 1001;
    file->SaveRecord(a, true); // in place, not appended again
    Score& b = file->GetRecord(-3);
    b.best = 5;
    file->SaveRecord(b, true);
    EXPECT_EQ(Bytes(File("scores.rec")).size(), 36u + 24u);
    Score stranger;
    stranger.intId = 7;
    EXPECT_THROW(file->SaveRecord(stranger, true), std::logic_error);
    EXPECT_THROW(file->GetRecord("seven"), std::logic_error);
    file->CloseFile(false);
    EXPECT_THROW(file->SaveRecord(a, true), std::logic_error);

    auto reopened = RecordFile<Score>::GetFile("scores.rec");
    EXPECT_NE(reopened, file);
    ASSERT_EQ(reopened->Count(), 2u);
    EXPECT_EQ(reopened->GetRecord(7).best, 1001);
    EXPECT_EQ(reopened->GetRecord(7).ratio, 0.5f);
    EXPECT_EQ(reopened->GetRecord(-3).position, 48);

    // The live collection shows a record made after it was taken, in id order.
    const auto all = reopened->GetAllRecords();
    EXPECT_EQ(all.size(), 2u);
    Score& c = reopened->GetRecord(9);
    c.best = 9;
    std::vector<std::int32_t> ids;
    for (const Score& r : all)
        ids.push_back(r.intId);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-3, 7, 9}));
    // An array of records saves in one go; the last record, written without a flush of its
    // own, still reaches the backup.
    reopened->GetRecord(7).best = 2000;
    Score* some[] = {&reopened->GetRecord(7), &c};
    reopened->SaveRecord(some);
    Score& d = reopened->GetRecord(11);
    d.best = 11;
    reopened->SaveRecord(d, false);
    reopened->BackupFile("scores.bak");
    EXPECT_EQ(Bytes(File("scores.bak")).size(), 36u + 4u * 12u);
    EXPECT_EQ(Bytes(File("scores.bak")), Bytes(File("scores.rec")));
    {
        auto backup = RecordFile<Score>::GetFile("scores.bak");
        ASSERT_EQ(backup->Count(), 4u);
        EXPECT_EQ(backup->GetRecord(7).best, 2000);
        EXPECT_EQ(backup->GetRecord(9).best, 9);
        EXPECT_EQ(backup->GetRecord(11).best, 11);
        backup->CloseFile(false);
    }
    EXPECT_THROW(reopened->BackupFile("scores.rec"), std::invalid_argument);
    RecordFile<Score>::DeleteFile("scores.rec");
    EXPECT_FALSE(std::filesystem::exists(File("scores.rec")));
    EXPECT_TRUE(reopened->IsClosed());
}

TEST_F(RecordFileTest, SixteenCharacterIdsRoundTripAndLongerOrNonAsciiIdsThrow)
{
    auto file = RecordFile<Named>::GetFile("named.rec");
    EXPECT_EQ(Bytes(File("named.rec")).size(), 40u);
    Named& full = file->GetRecord("abcdefghijklmnop");
    // The accented letter takes two bytes, so the title has 6 bytes and fits its 8-byte field.
    full.title = "héllo"; // UTF-8 fields are fine
    file->SaveRecord(full, true);
    // All 16 bytes belong to the id, with no room for a terminator, so reading has to stop at the
    // field's width.
    EXPECT_EQ(Bytes(File("named.rec")).substr(40, 16), "abcdefghijklmnop");
    EXPECT_THROW(file->GetRecord("abcdefghijklmnopq"), std::length_error);
    // The id has only 5 bytes and would fit; it is refused for its non-ASCII bytes, with a
    // different exception from the one for length.
    EXPECT_THROW(file->GetRecord("caf\xc3\xa9"), std::invalid_argument);
    EXPECT_THROW(file->GetRecord(3), std::logic_error);
    file->CloseFile(false);

    auto again = RecordFile<Named>::GetFile("named.rec");
    ASSERT_EQ(again->Count(), 1u);
    EXPECT_EQ(again->GetAllRecordsList()[0]->stringId, "abcdefghijklmnop");
    EXPECT_EQ(again->GetAllRecordsList()[0]->title, "héllo");
    again->CloseFile(false);
}

TEST_F(RecordFileTest, CutTailIsDroppedWithAWarningAndTheNextRecordGoesAfterTheLastWholeOne)
{
    {
        auto file = RecordFile<Score>::GetFile("tail.rec");
        for (int id : {1, 2})
            file->SaveRecord(file->GetRecord(id), true);
        file->CloseFile(false);
    }
    {
        // Six bytes are half a 12-byte slot: the file grows from 36 + 2 * 12 = 60 to 66 bytes, and
        // the whole records end at 60.
        std::ofstream(File("tail.rec"), std::ios::binary | std::ios::app) << std::string(6, '\x7f');
    }
    std::vector<std::string> warnings;
    auto previous = engine::DebugLog::SetSink(
        [&](engine::LogChannel channel, std::string_view text)
        {
            if (channel == engine::LogChannel::Warning)
                warnings.emplace_back(text);
        });
    auto file = RecordFile<Score>::GetFile("tail.rec");
    // The sink refers to the local list of warnings, so the previous one is put back as soon as
    // the file is loaded.
    engine::DebugLog::SetSink(previous);
    EXPECT_EQ(file->Count(), 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("is incorrect! total=66 curIndex=60"), std::string::npos);

    Score& third = file->GetRecord(3);
    third.best = 33;
    file->SaveRecord(third, true);
    // The new record starts on the stray bytes and covers them, so the next load finds three whole
    // slots.
    EXPECT_EQ(third.position, 60);
    file->CloseFile(false);
    auto reread = RecordFile<Score>::GetFile("tail.rec");
    EXPECT_EQ(reread->Count(), 3u);
    EXPECT_EQ(reread->GetRecord(3).best, 33);
    reread->CloseFile(false);
}

TEST_F(RecordFileTest, DamagedHeadersOlderVersionsAndBadRecordsThrowAndLeaveTheFile)
{
    // One way to damage a good file, with the part of the error message that shows which check
    // caught it.
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    std::string good;
    {
        auto file = RecordFile<Named>::GetFile("base.rec");
        file->SaveRecord(file->GetRecord("one"), true);
        file->SaveRecord(file->GetRecord("two"), true);
        file->CloseFile(false);
        good = Bytes(File("base.rec"));
    }
    // Offsets in the 88 good bytes: 8 is the version value, 13 lies in the "head_sz:" label, 32 is
    // the item size, and 64 is the second record, 40 + 24. A cut to 20 bytes ends just before the
    // head size value.
    const Case cases[] = {
        {"label", [](std::string& s) { s[13] = 'X'; }, "damaged header"},
        {"older version", [](std::string& s) { s[8] = 1; }, "Update version is not implemented"},
        {"item size", [](std::string& s) { s[32] = 30; }, "item_sz=30"},
        {"cut header", [](std::string& s) { s.resize(20); }, "cut header"},
        {"duplicate", [](std::string& s) { s.replace(64, 3, "one"); }, "contains duplicate items: id=one"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        std::ofstream(File("damaged.rec"), std::ios::binary | std::ios::trunc) << bytes;
        try
        {
            // Every round uses the same name, so a failed load must not stay registered: GetFile
            // would then hand back that object instead of throwing.
            RecordFile<Named>::GetFile("damaged.rec");
            ADD_FAILURE() << "opened";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(Bytes(File("damaged.rec")), bytes);
    }
    // A newer version is accepted.
    std::string newer = good;
    newer[8] = 3;
    std::ofstream(File("newer.rec"), std::ios::binary | std::ios::trunc) << newer;
    auto newerFile = RecordFile<Named>::GetFile("newer.rec");
    EXPECT_EQ(newerFile->Count(), 2u);
    newerFile->CloseFile(false);

    // The header is valid for Greedy, with item size 4, and one record with id 1 follows. The
    // error can therefore only come from reading that record. The length 36 keeps the zero bytes
    // inside the literal.
    std::ofstream(File("greedy.rec"), std::ios::binary | std::ios::trunc)
        << std::string("version:\0\0\0\0head_sz:\x24\0\0\0item_sz:\x04\0\0\0", 36)
        << std::string("\x01\0\0\0", 4);
    EXPECT_THROW(RecordFile<Greedy>::GetFile("greedy.rec"), std::runtime_error);
}

TEST_F(RecordFileTest, RecordsLargerThanTheReadBufferAreRead)
{
    auto file = RecordFile<Huge>::GetFile("huge.rec");
    // Two records show that the second one is found 70000 bytes after the first.
    for (int id : {4, 5})
        file->SaveRecord(file->GetRecord(id), true);
    file->CloseFile(false);
    auto reread = RecordFile<Huge>::GetFile("huge.rec");
    EXPECT_EQ(reread->Count(), 2u);
    reread->CloseFile(false);
}

TEST_F(RecordFileTest, AsyncSaverWritesOnItsThreadAndCallsBackOnTheMainThread)
{
    engine::Engine engine;
    const auto path = dir.Path() / "shots" / "a.bin";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "old";
    std::vector<std::uint8_t> data(200000, 0xab);
    std::string calledWith;
    // The target already holds "old", so the save has to replace an existing file.
    AsyncFileSaver::SaveFile(path.string(), data, [&](const std::string& p) { calledWith = p; });
    EXPECT_TRUE(calledWith.empty()); // never inside the call
    // The saver's thread is real: frames go on until it is done (bounded by 10 s).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The callback is delivered by stepping frames on this thread, so calledWith needs no lock. On
    // a timeout the loop ends and the comparison below reports the failure.
    while (calledWith.empty() && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::yield();
        engine.StepFrames(1);
    }
    EXPECT_EQ(calledWith, path.string());
    EXPECT_EQ(Bytes(path), std::string(data.begin(), data.end()));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".saving"));
}

TEST(BitwiseUtilTest, CountsShiftsPowersAndFlags)
{
    EXPECT_EQ(BitwiseUtil::BitCount(0xFFFFFFFFu), 32);
    EXPECT_EQ(BitwiseUtil::BitCount(std::int32_t{-1}), 32);
    // One bit is set in each of the three low bytes.
    EXPECT_EQ(BitwiseUtil::BitCount(0x10101u), 3);
    EXPECT_TRUE(BitwiseUtil::IsPowerOf2(64));
    EXPECT_FALSE(BitwiseUtil::IsPowerOf2(0));
    EXPECT_FALSE(BitwiseUtil::IsPowerOf2(96));
    // The shift counts the zeros below the lowest set bit: 96 is 3 * 32, which gives 5, while its
    // highest bit is bit 6.
    EXPECT_EQ(BitwiseUtil::GetShift(96), 5);
    EXPECT_EQ(BitwiseUtil::GetShift(0), 0);
    EXPECT_EQ(BitwiseUtil::UpperPowerOf2(0), 1);
    EXPECT_EQ(BitwiseUtil::UpperPowerOf2(65), 128);
    // SetFlag returns whether the value changed: 0101 becomes 0111, the repeated call changes
    // nothing, and clearing the lowest bit leaves 0110.
    std::int32_t flags = 0b0101;
    EXPECT_TRUE(BitwiseUtil::SetFlag(flags, 0b0010, true));
    EXPECT_FALSE(BitwiseUtil::SetFlag(flags, 0b0010, true));
    EXPECT_TRUE(BitwiseUtil::SetFlag(flags, 0b0001, false));
    EXPECT_EQ(flags, 0b0110);
    // One common bit is enough: 0110 and 1100 share only 0100.
    EXPECT_TRUE(BitwiseUtil::GetFlag(flags, 0b1100));
}
} // namespace
