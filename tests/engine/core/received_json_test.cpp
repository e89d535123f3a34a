/** @file
 * The bounded reader of received JSON: a document as deep as the bound is read whole, one
 * level deeper (or 100,000 levels deep) is refused with its reason, and text that is not
 * JSON keeps the parser's reason.
 */
#include "engine/core/received_json.h"

#include <gtest/gtest.h>

namespace
{

std::string Nested(int levels, char open, char close, std::string_view inner)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open == '{' ? std::string("{\"a\":") : std::string(1, open);
    text += inner;
    text.append(static_cast<std::size_t>(levels), close);
    return text;
}

TEST(ReceivedJson, ReadsUpToTheBoundAndRefusesPastIt)
{
    struct Case
    {
        int levels;
        char open, close;
        bool accepted;
    };
    for (const Case& c : {Case{1, '[', ']', true},
                          {engine::MAX_JSON_DEPTH, '[', ']', true},
                          {engine::MAX_JSON_DEPTH, '{', '}', true},
                          {engine::MAX_JSON_DEPTH + 1, '[', ']', false},
                          {engine::MAX_JSON_DEPTH + 1, '{', '}', false},
                          {100000, '[', ']', false},
                          {200000, '{', '}', false}})
    {
        SCOPED_TRACE(std::to_string(c.levels) + c.open);
        std::string why;
        const auto parsed =
            engine::ParseReceivedJson<nlohmann::ordered_json>(Nested(c.levels, c.open, c.close, "1"), &why);
        EXPECT_EQ(!parsed.is_discarded(), c.accepted);
        if (c.accepted)
        {
            EXPECT_TRUE(why.empty());
            EXPECT_EQ(parsed.dump(), Nested(c.levels, c.open, c.close, "1"));
        }
        else
            EXPECT_EQ(why, "nested deeper than 64 levels");
    }
}

TEST(ReceivedJson, TextThatIsNotJsonKeepsTheParsersReason)
{
    std::string why;
    EXPECT_TRUE(engine::ParseReceivedJson("{\"a\":", &why).is_discarded());
    EXPECT_NE(why.find("parse error"), std::string::npos) << why;
    // Deep and cut short: the depth is the reason given.
    why.clear();
    EXPECT_TRUE(engine::ParseReceivedJson(std::string(100000, '['), &why).is_discarded());
    EXPECT_EQ(why, "nested deeper than 64 levels");
    // Scalars and empty containers are depth 0 and 1.
    EXPECT_EQ(engine::ParseReceivedJson("7"), 7);
    EXPECT_TRUE(engine::ParseReceivedJson("[]").is_array());
}

} // namespace
