#include "engine/core/debug_log.h"
#include "foundation/recycler_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using namespace foundation;

namespace fs = std::filesystem;

namespace
{
// Held as std::string so that expected contents can be joined with +.
const std::string END(RecyclerFile::ITEM_END);
const std::string LOG_END(RecyclerFile::LOG_END);

/// A 17-character item text: with its terminator every item takes 20 bytes.
std::string Item(int n)
{
    // The added zero keeps the length at 4 + 2 + 11 = 17 for numbers from 0 to 99; a third digit
    // would shift the offsets the tests count on.
    std::string text = "item" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "...........";
    return text;
}

// Both ends are included: Items(5, 9) is five items, 100 bytes.
std::string Items(int from, int to)
{
    std::string bytes;
    for (int n = from; n <= to; ++n)
        bytes += Item(n) + END;
    return bytes;
}

std::vector<std::string> ItemList(std::initializer_list<int> numbers)
{
    std::vector<std::string> list;
    for (int n : numbers)
        list.push_back(Item(n));
    return list;
}

// The files lie in the recycler's own save directory and not in a temporary folder, so each test
// uses its own name as the file name. Deleting before and after also closes an object still
// registered under that name.
class RecyclerFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        name = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt";
        RecyclerFile::DeleteFile(name);
    }
    void TearDown() override { RecyclerFile::DeleteFile(name); }

    std::string Bytes() const
    {
        std::ifstream in(RecyclerFile::SaveDirectory() / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Replaces the whole content behind the recycler's back, so it is used while the recycler has
    // no stream open on the file.
    void SetBytes(const std::string& bytes) const
    {
        fs::create_directories(RecyclerFile::SaveDirectory());
        std::ofstream(RecyclerFile::SaveDirectory() / name, std::ios::binary) << bytes;
    }

    std::string name;
};

TEST_F(RecyclerFileTest, ConstantsHaveTheirByteLengths)
{
    EXPECT_EQ(RecyclerFile::ITEM_END, " \t\n");
    EXPECT_EQ(RecyclerFile::LOG_END.size(), 73u);
    EXPECT_EQ(RecyclerFile::LOG_END_PATTERN.size(), 58u);
    EXPECT_EQ(LOG_END,
              std::string(8, '\n') + std::string(RecyclerFile::LOG_END_PATTERN) + std::string(7, '\n'));
    EXPECT_NE(RecyclerFile::LOG_END_PATTERN.find(RecyclerFile::LOG_END_SHORT), std::string_view::npos);
}

TEST_F(RecyclerFileTest, NewFileGrowsByWholeItemsAndWrapsAtCapacity)
{
    auto file = RecyclerFile::GetFile(name, 60);
    file->Write(Item(0));
    file->Write(Item(1));
    EXPECT_EQ(Bytes(), Items(0, 1)); // no marker while the file grows
    EXPECT_EQ(file->Position(), 40);
    file->Write(Item(2)); // its end reaches the capacity: the last item before the wrap
    EXPECT_EQ(Bytes(), Items(0, 2));
    EXPECT_EQ(file->FileSize(), 60);
    EXPECT_EQ(file->Position(), 0);
}

TEST_F(RecyclerFileTest, AnItemMayPassTheCapacityByLessThanItsLength)
{
    auto file = RecyclerFile::GetFile(name, 50);
    // After two items the position is 40, still below 50, so the third is written whole up to 60
    // and only then does the position return to 0.
    for (int n = 0; n < 3; ++n)
        file->Write(Item(n));
    EXPECT_EQ(Bytes(), Items(0, 2));
    EXPECT_EQ(file->Position(), 0);
}

TEST_F(RecyclerFileTest, WrappedFileKeepsLogEndBlockAfterNewestItem)
{
    auto file = RecyclerFile::GetFile(name, 200);
    for (int n = 0; n <= 9; ++n)
        file->Write(Item(n));
    ASSERT_EQ(file->Position(), 0);

    // Item 10 covers item 0; the block covers items 1 to 3 and the head of item 4, whose
    // rest turns into spaces up to its terminator.
    file->Write(Item(10));
    // Item 10 ends at 20 and the 73-byte block at 93. Item 4 lies in [80, 100), so bytes 93 to 96
    // become spaces and its terminator at 97 stays. Without the blanks, the remains of item 4
    // would be read as an item.
    EXPECT_EQ(Bytes(), Item(10) + END + LOG_END + std::string(4, ' ') + END + Items(5, 9));
    EXPECT_EQ(file->Position(), 20); // the block is not passed over: the next item covers it

    file->Write(Item(11));
    // The same step 20 bytes on: the block now ends at 113, inside item 5.
    EXPECT_EQ(Bytes(), Item(10) + END + Item(11) + END + LOG_END + std::string(4, ' ') + END + Items(6, 9));
    // Items after the marker are older than those before it; nothing of items 0 to 5 is left.
    EXPECT_EQ(file->ReadAllItems(), ItemList({6, 7, 8, 9, 10, 11}));
}

TEST_F(RecyclerFileTest, NearTheEndNoBlockIsWrittenAndTheTailIsBlanked)
{
    auto file = RecyclerFile::GetFile(name, 200);
    for (int n = 0; n <= 15; ++n)
        file->Write(Item(n));
    // Items 10 to 15 fill [0, 120); item 16 ends at 140 and 140 + 73 passes the data size.
    file->Write(Item(16));
    // The tail [140, 200) is 57 spaces and one terminator, so nothing of the old items 7 to 9 is
    // left.
    const std::string expected = Items(10, 16) + std::string(57, ' ') + END;
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(file->Position(), 140);

    // Items 17 and 18 are blanked into the tail; item 19 ends at the end of the data and wraps.
    file->Write(Item(17));
    file->Write(Item(18));
    EXPECT_EQ(Bytes(), Items(10, 18) + std::string(17, ' ') + END);
    file->Write(Item(19));
    EXPECT_EQ(file->Position(), 0);
    EXPECT_EQ(file->FileSize(), 200);
    EXPECT_EQ(Bytes(), Items(10, 19));
    // The file holds no marker now, and the items come back in plain file order.
    EXPECT_EQ(file->ReadAllItems(), ItemList({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST_F(RecyclerFileTest, ReopenContinuesAtTheMarkerLine)
{
    {
        auto file = RecyclerFile::GetFile(name, 200);
        for (int n = 0; n <= 10; ++n)
            file->Write(Item(n));
        file->Close();
    }
    auto file = RecyclerFile::GetFile(name, 200);
    // Item 10 ends at 20 and 8 line feeds follow, so item 20 takes [28, 48) and the new block ends
    // at 121. That is one byte into item 6, whose other 16 text bytes are blanked.
    file->Write(Item(20));
    // The line feeds in front of the marker stay; the new item starts at the marker text.
    EXPECT_EQ(Bytes(), Item(10) + END + std::string(8, '\n') + Item(20) + END + LOG_END +
                           std::string(16, ' ') + END + Items(7, 9));
    EXPECT_EQ(file->ReadAllItems(), ItemList({7, 8, 9, 10, 20}));
}

TEST_F(RecyclerFileTest, ReadAllItemsClosesTheStreamAndTheNextWriteFindsTheMarker)
{
    auto file = RecyclerFile::GetFile(name, 200);
    for (int n = 0; n <= 10; ++n)
        file->Write(Item(n));
    ASSERT_EQ(file->ReadAllItems(), ItemList({5, 6, 7, 8, 9, 10}));
    // Reading closed the stream, so the object looks for its place in the file again, as after a
    // reopen. Without the read, this item would have started at 20 and covered the line feeds too.
    file->Write(Item(11)); // at the marker text, 8 line feeds after item 10
    EXPECT_EQ(Bytes(), Item(10) + END + std::string(8, '\n') + Item(11) + END + LOG_END +
                           std::string(16, ' ') + END + Items(7, 9));
    EXPECT_EQ(file->ReadAllItems(), ItemList({7, 8, 9, 10, 11}));
}

TEST_F(RecyclerFileTest, ReopenWithoutMarkerContinuesAtTheEnd)
{
    // Two whole items and no marker: the end of the data, 40, is taken as the place to go on.
    SetBytes(Items(0, 1));
    auto file = RecyclerFile::GetFile(name, 1000);
    file->Write(Item(2));
    EXPECT_EQ(Bytes(), Items(0, 2));
}

TEST_F(RecyclerFileTest, ShortItemBlanksTheRestOfTheOldItem)
{
    auto file = RecyclerFile::GetFile(name, 20);
    file->Write("0123456789");
    file->Write("abcdefgh"); // ends at 24, past the capacity: wraps
    file->Write("X");
    // "X" with its terminator covers 4 of the first item's 13 bytes; the next 6 become spaces and
    // the old terminator stays. A block would not fit, as 4 + 73 is more than 24. Without a marker
    // "X" is read first, although it is the newest.
    EXPECT_EQ(Bytes(), "X" + END + std::string(6, ' ') + END + "abcdefgh" + END);
    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{"X", "abcdefgh"}));
}

TEST_F(RecyclerFileTest, WhiteSpaceItemsAreDroppedAndEmbeddedTerminatorsSplit)
{
    auto file = RecyclerFile::GetFile(name, 1000);
    file->Write("   ");
    file->Write("");
    file->Write("left" + END + "right");
    file->Write("  padded\t");
    // Items are stored just as given; trimming, dropping blanks and splitting happen when they are
    // read.
    EXPECT_EQ(Bytes(), "   " + END + END + "left" + END + "right" + END + "  padded\t" + END);
    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{"left", "right", "padded"}));
}

TEST_F(RecyclerFileTest, MarkerAsFirstPieceKeepsTheOrder)
{
    // Nothing stands before the marker, so the items after it are the whole list.
    SetBytes(LOG_END + END + "a" + END + "b" + END);
    EXPECT_EQ(RecyclerFile::GetFile(name, 1000)->ReadAllItems(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RecyclerFileTest, ReadBackOfMissingOrEmptyFileIsEmpty)
{
    auto file = RecyclerFile::GetFile(name, 1000);
    EXPECT_TRUE(file->ReadAllItems().empty());
    SetBytes("");
    EXPECT_TRUE(file->ReadAllItems().empty());
}

TEST_F(RecyclerFileTest, ValuesAreJoinedBySpaces)
{
    auto file = RecyclerFile::GetFile(name, 1000);
    const char* none = nullptr;
    // A null string counts as an empty value but keeps its separators, hence the two spaces after
    // 12.
    file->Write("score", 12, none, 2.5f, true);
    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{"score 12  2.5 True"}));
}

TEST_F(RecyclerFileTest, LongMultiByteItemsSurviveChunking)
{
    // 2-, 3- and 4-byte characters in items longer than the 1024-byte buffer.
    std::string text;
    for (int n = 0; n < 700; ++n)
        text += n % 3 == 0 ? "\xC3\xA9" : n % 3 == 1 ? "\xE0\xB8\x81" : "\xF0\x9F\x98\x80";
    // The text is now 2100 bytes long. A cut at byte 1024 falls inside a 4-byte character and one
    // at 2048 inside a 3-byte character.
    text = "x" + text; // shifts every boundary by one byte
    auto file = RecyclerFile::GetFile(name, 100000);
    file->Write(text);
    EXPECT_EQ(Bytes(), text + END);
    EXPECT_EQ(file->ReadAllItems(), std::vector<std::string>{text});
}

TEST_F(RecyclerFileTest, ReadBackReplacesInvalidUtf8)
{
    // The stray byte and the cut sequence of two bytes each become a single replacement character,
    // EF BF BD.
    SetBytes("ok\xFF" + END + "cut\xE0\xB8" + END);
    EXPECT_EQ(RecyclerFile::GetFile(name, 1000)->ReadAllItems(),
              (std::vector<std::string>{"ok\xEF\xBF\xBD", "cut\xEF\xBF\xBD"}));
}

TEST_F(RecyclerFileTest, CapacityBelowOneIsRaisedToOne)
{
    auto file = RecyclerFile::GetFile(name, 0);
    EXPECT_EQ(file->Capacity(), 1);
    file->Write("abc");
    EXPECT_EQ(file->Position(), 0);
    file->Write("de");
    // The first item took 6 bytes and the second takes 5. The one byte left over is too short for
    // a terminator, so it is just a space.
    EXPECT_EQ(Bytes(), "de" + END + " ");
    EXPECT_EQ(file->ReadAllItems(), std::vector<std::string>{"de"});
}

TEST_F(RecyclerFileTest, RegistryHoldsOneObjectPerNameUntilClose)
{
    auto first = RecyclerFile::GetFile(name, 100);
    // The capacity counts only for the call that makes the object; as long as that one is open,
    // the 5000 is ignored.
    EXPECT_EQ(RecyclerFile::GetFile(name, 5000), first);
    EXPECT_EQ(first->Capacity(), 100);
    first->Close();
    first->Close(); // a second close does nothing
    auto second = RecyclerFile::GetFile(name, 5000);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Capacity(), 5000);
}

TEST_F(RecyclerFileTest, DeleteFileClosesAndRemoves)
{
    auto file = RecyclerFile::GetFile(name, 100);
    file->Write("a");
    RecyclerFile::DeleteFile(name);
    EXPECT_FALSE(fs::exists(RecyclerFile::SaveDirectory() / name));
    // The deleted object is still held here, so a different address proves that a new one was
    // made.
    EXPECT_NE(RecyclerFile::GetFile(name, 100), file);
}

TEST_F(RecyclerFileTest, NamesThatLeaveTheLogFolderAreRejected)
{
    for (const char* bad : {"", ".", "..", "../x.txt", "a/b.txt", "a\\b"})
    {
        SCOPED_TRACE(bad);
        EXPECT_THROW(RecyclerFile::GetFile(bad, 100), std::invalid_argument);
    }
}

TEST_F(RecyclerFileTest, OpenFailureDropsTheItemWithAWarningAndRetries)
{
    fs::create_directories(RecyclerFile::SaveDirectory() / name); // a folder where the file should be
    auto file = RecyclerFile::GetFile(name, 100);
    {
        engine::LogCapture capture;
        file->Write("lost");
        EXPECT_EQ(capture.Count(engine::LogChannel::Warning), 1);
        EXPECT_TRUE(capture.Contains("cannot open"));
    }
    fs::remove(RecyclerFile::SaveDirectory() / name);
    // The same object opens the file again on this write. The lost item was not kept for later, so
    // the file holds "kept" alone.
    file->Write("kept");
    EXPECT_EQ(Bytes(), "kept" + END);
}
} // namespace
