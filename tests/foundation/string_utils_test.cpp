/*
 * Pins down the text helpers by exact output: joining and replacing by key and value pairs,
 * comparison without case, JSON escaping, the e-mail check and the two number formats. The pair
 * helpers take a flat list in which keys and values alternate, and the tests cover what happens to
 * a key left without a value. FormatMoney rounds where FormatToken truncates, so the two aren't
 * interchangeable.
 */
#include "foundation/string_utils.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace
{
TEST(StringUtils, CombineJoinsPairs)
{
    EXPECT_EQ(StringUtils::Combine(false, "=", "&", {"a", "1", "b", "2"}), "a=1&b=2");
    // The first argument puts both keys and values in double quotes.
    EXPECT_EQ(StringUtils::Combine(true, ":", ",", {"a", "1", "b", "2"}), R"("a":"1","b":"2")");
    // A last key without a value is dropped together with its separator, so no trailing "&"
    // remains.
    EXPECT_EQ(StringUtils::Combine(false, "=", "&", {"a", "1", "odd"}), "a=1");
    EXPECT_EQ(StringUtils::Combine(false, "=", "&", {"odd"}), "");
    EXPECT_EQ(StringUtils::Combine(false, "=", "&", std::vector<std::string>{"k", "v"}), "k=v");
}

TEST(StringUtils, ReplaceByDictReplacesEveryPlaceholder)
{
    EXPECT_EQ(StringUtils::ReplaceByDict("{n} of {n}, {m}", {"n", "1", "m", "2"}), "1 of 1, 2");
    // Pairs apply in order: a value brought in by a later pair is not replaced again.
    EXPECT_EQ(StringUtils::ReplaceByDict("{n} {m}", {"n", "1", "m", "{n}"}), "1 {n}");
    // A key without a value replaces nothing, and the placeholder stays in the text.
    EXPECT_EQ(StringUtils::ReplaceByDict("{x}", {"x"}), "{x}");
    // A value that contains its own placeholder does not loop.
    EXPECT_EQ(StringUtils::ReplaceByDict("{a}", {"a", "{a}{a}"}), "{a}{a}");
}

TEST(StringUtils, EqualIgnoreCase)
{
    EXPECT_TRUE(StringUtils::EqualIgnoreCase("Merge_Enter", "merge_ENTER"));
    EXPECT_FALSE(StringUtils::EqualIgnoreCase("merge", "merged"));
    // Only letter case is ignored; different punctuation still counts as a difference.
    EXPECT_FALSE(StringUtils::EqualIgnoreCase("a-b", "a_b"));
}

TEST(StringUtils, ToJsonEscapesItsValues)
{
    EXPECT_EQ(StringUtils::ToJson("name", "value"), R"({"name":"value"})");
    // Keys are escaped as well as values: quotes, backslashes and line breaks would otherwise end
    // or break the JSON string.
    EXPECT_EQ(StringUtils::ToJson("q\"k", "a\"b\\c\n"), R"({"q\"k":"a\"b\\c\n"})");
    // This is -(2^53 + 1), which a double can't hold. Its last digit survives only if the number
    // is written as an integer throughout.
    EXPECT_EQ(StringUtils::ToJson("t", std::int64_t{-9007199254740993}), R"({"t":-9007199254740993})");
    EXPECT_EQ(StringUtils::ToJson("n", 5), R"({"n":5})");
}

TEST(StringUtils, IsEmail)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    // Blanks around an address are ignored, but not inside it. The last label has limits at both
    // ends: one letter is too short and ten are too long.
    for (const Case& c : {Case{"player.one@mail.example.com", true},
                          {"  a_1-b@sub.domain.org  ", true},
                          {"a@bb.cc", true},
                          {"a@b.com", false}, // labels have two or more characters
                          {"", false},
                          {"   ", false},
                          {"user@domain", false},
                          {"-user@mail.com", false},
                          {"user.@mail.com", false},
                          {"user@mail.c", false},
                          {"user@mail.abcdefghij", false},
                          {"us er@mail.com", false}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringUtils::IsEmail(c.text), c.valid);
    }
    EXPECT_FALSE(StringUtils::IsEmail(std::string(250, 'a') + "@mail.com")); // too long for an address
    // A long near-miss must not make the matcher backtrack for ever.
    EXPECT_FALSE(StringUtils::IsEmail(std::string(200, 'a') + "-" + "@mail.com!"));
}

TEST(StringUtils, FormatMoney)
{
    struct Case
    {
        double x;
        const char* text;
    };
    // Rounding comes first, then the choice of form: 999.999 becomes 1000.00 and, being whole,
    // prints as "1,000". 1.005 has to round by its decimal digits, since the stored double lies
    // slightly below it. An amount that rounds to zero loses its minus sign.
    for (const Case& c : {Case{1234.5, "1,234.50"},
                          {12, "12"},
                          {0, "0"},
                          {0.1, "0.10"},
                          {1234567.891, "1,234,567.89"},
                          {999.999, "1,000"},
                          {0.005, "0.01"},
                          {1.005, "1.01"},
                          {0.004, "0"},
                          {-1234.5, "-1,234.50"},
                          {-0.001, "0"},
                          {100, "100"},
                          {1000000, "1,000,000"}})
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(StringUtils::FormatMoney(c.x), c.text);
    }
    EXPECT_EQ(StringUtils::FormatMoney(0.3f), "0.30"); // a float's own digits, not its binary tail
}

TEST(StringUtils, FormatTokenTruncates)
{
    EXPECT_EQ(StringUtils::FormatToken(1234567.9), "1,234,567");
    // Truncation goes towards zero; rounding down would give -1,235.
    EXPECT_EQ(StringUtils::FormatToken(-1234.9), "-1,234");
    EXPECT_EQ(StringUtils::FormatToken(0.99), "0");
    EXPECT_EQ(StringUtils::FormatToken(999), "999");
}
} // namespace
