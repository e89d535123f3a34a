/*
 * Checks the UTF-8 helpers on raw bytes: cutting text into chunks, replacing malformed sequences
 * and trimming white space beyond ASCII.
 */
#include "foundation/utf8_text.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace
{
TEST(Utf8Text, ChunksEndOnCharacterBoundaries)
{
    const std::string text = "ab\xE0\xB8\x81"
                             "c"; // a, b, a 3-byte character, c
    EXPECT_EQ(Utf8Text::ChunkLength(text, 10), text.size());
    EXPECT_EQ(Utf8Text::ChunkLength(text, 5), 5u);
    // Four bytes would end inside the character that fills bytes 2 to 4, so the chunk backs up to
    // 2. With five bytes it fits exactly.
    EXPECT_EQ(Utf8Text::ChunkLength(text, 4), 2u);
    EXPECT_EQ(Utf8Text::ChunkLength(text, 3), 2u);
    EXPECT_EQ(Utf8Text::ChunkLength(std::string(8, '\x80'), 4), 4u); // no boundary: the buffer's size
}

TEST(Utf8Text, InvalidSequencesAreReplaced)
{
    const std::string r(Utf8Text::REPLACEMENT);
    EXPECT_EQ(Utf8Text::ReplaceInvalid("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(Utf8Text::ReplaceInvalid("a\xFF"
                                       "b"),
              "a" + r + "b");
    // A malformed sequence gives one replacement as a whole, not one for each byte.
    EXPECT_EQ(Utf8Text::ReplaceInvalid("\xC0\x80"), r);         // overlong
    EXPECT_EQ(Utf8Text::ReplaceInvalid("\xED\xA0\x80"), r);     // surrogate
    EXPECT_EQ(Utf8Text::ReplaceInvalid("\xF4\x90\x80\x80"), r); // above U+10FFFF
    EXPECT_EQ(Utf8Text::ReplaceInvalid("x\xE0\xB8"), "x" + r);  // cut at the end
}

TEST(Utf8Text, TrimRemovesUnicodeWhiteSpace)
{
    EXPECT_EQ(Utf8Text::Trim(" \t\n item \r\n"), "item");
    EXPECT_EQ(Utf8Text::Trim("\xC2\xA0item\xE3\x80\x80"), "item"); // no-break and ideographic spaces
    // Text made only of white space trims to nothing.
    EXPECT_EQ(Utf8Text::Trim("  "), "");
    EXPECT_EQ(Utf8Text::Trim("a b"), "a b");
}
} // namespace
