/** @file
 * The simulated ad network's settings file: every member read, defaults kept, and each kind
 * of bad input refused with a message that names the member.
 */
#include "engine/platform/ad_simulation_settings.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace
{
using engine::AdSimulationSettings;
using engine::AdError::NO_FILL;

// The pair members get two different values each (latency 0.1 and 2, countdowns 4 and 12.5), so a
// reader that swapped the two halves would fail here.
TEST(AdSimulationSettings, ReadsEveryMember)
{
    // Some members of type double are written as JSON whole numbers (max 2, interstitial 4,
    // refresh 0), so the reader has to take both number forms.
    const auto s = AdSimulationSettings::FromJson(R"({
        "seed": 42,
        "initSeconds": 0.25,
        "fillRate": 0.75,
        "latencySeconds": {"min": 0.1, "max": 2},
        "failureCodes": [204, -1009],
        "displayFailureRate": 0.1,
        "displayFailureCode": -7,
        "reward": {"label": "revive", "amount": 3},
        "countdownSeconds": {"interstitial": 4, "rewarded": 12.5},
        "bannerRefreshSeconds": 0
    })");
    EXPECT_EQ(s.seed, 42u);
    EXPECT_DOUBLE_EQ(s.initSeconds, 0.25);
    EXPECT_DOUBLE_EQ(s.fillRate, 0.75);
    EXPECT_DOUBLE_EQ(s.latencyMinSeconds, 0.1);
    EXPECT_DOUBLE_EQ(s.latencyMaxSeconds, 2.0);
    // Comparing whole vectors also checks the length and the order of the codes.
    EXPECT_EQ(s.failureCodes, (std::vector<int>{204, -1009}));
    EXPECT_DOUBLE_EQ(s.displayFailureRate, 0.1);
    EXPECT_EQ(s.displayFailureCode, -7);
    EXPECT_EQ(s.reward.label, "revive");
    EXPECT_EQ(s.reward.amount, 3);
    EXPECT_DOUBLE_EQ(s.interstitialSeconds, 4.0);
    EXPECT_DOUBLE_EQ(s.rewardedSeconds, 12.5);
    EXPECT_DOUBLE_EQ(s.bannerRefreshSeconds, 0.0);
}

TEST(AdSimulationSettings, LeftOutMembersKeepTheirDefaultsAndNumbersStandForPairs)
{
    // A default-built object is the reference, so changing the default fill rate or reward label
    // does not break this test. The failure codes are the exception and are pinned to a single
    // NO_FILL below.
    const AdSimulationSettings defaults;
    const auto empty = AdSimulationSettings::FromJson("{}");
    // A file without a seed leaves the member testing as false, so no fixed number is put in its
    // place.
    EXPECT_FALSE(empty.seed);
    EXPECT_DOUBLE_EQ(empty.fillRate, defaults.fillRate);
    EXPECT_EQ(empty.failureCodes, (std::vector<int>{NO_FILL}));
    EXPECT_EQ(empty.reward.label, defaults.reward.label);

    // A bare number fills both halves of a pair: 0 gives latency 0 to 0, and 3 gives both
    // countdowns 3. The reward has no such short form, but its object may be partial: the amount
    // becomes 5 while the label keeps its default.
    const auto s = AdSimulationSettings::FromJson(
        R"({"latencySeconds": 0, "countdownSeconds": 3, "reward": {"amount": 5}})");
    EXPECT_DOUBLE_EQ(s.latencyMinSeconds, 0.0);
    EXPECT_DOUBLE_EQ(s.latencyMaxSeconds, 0.0);
    EXPECT_DOUBLE_EQ(s.interstitialSeconds, 3.0);
    EXPECT_DOUBLE_EQ(s.rewardedSeconds, 3.0);
    EXPECT_EQ(s.reward.amount, 5);
    EXPECT_EQ(s.reward.label, defaults.reward.label);
}

// Each row pairs a document that must be refused with a piece of the expected message. A nested
// member is named by its dotted path and a list entry by its index, so 1.5 in second place is
// reported as failureCodes[1].
TEST(AdSimulationSettings, RefusesBadInputNamingTheMember)
{
    struct Bad
    {
        const char* text;
        const char* message;
    };
    for (const Bad& b : {
             // Empty text is refused as JSON, unlike the accepted empty object. Member names are
             // case-sensitive, so fillrate is unknown. The large numbers test overflow:
             // 99999999999 does not fit a 32-bit code, and 5000000000 is above the 32-bit unsigned
             // limit of 4294967295. A seed that is too large gets the same message as a negative
             // one.
             Bad{"", "not valid JSON"},
             Bad{"[1]", "must be a JSON object"},
             Bad{R"({"fillrate": 1})", "\"fillrate\" is not a setting"},
             Bad{R"({"fillRate": 1.5})", "\"fillRate\" must be from 0 to 1"},
             Bad{R"({"fillRate": "high"})", "\"fillRate\" must be a number"},
             Bad{R"({"initSeconds": -1})", "\"initSeconds\" must be from 0 to 600"},
             Bad{R"({"latencySeconds": {"min": 3, "max": 1}})", "\"latencySeconds\" has a min above its max"},
             Bad{R"({"latencySeconds": {"low": 1}})", "\"latencySeconds.low\" is not a setting"},
             Bad{R"({"latencySeconds": [1, 2]})", "\"latencySeconds\" must be a number or an object"},
             Bad{R"({"failureCodes": []})", "\"failureCodes\" must be a list of at least one code"},
             Bad{R"({"failureCodes": [204, 1.5]})", "\"failureCodes[1]\" must be a whole number"},
             Bad{R"({"failureCodes": [0]})", "\"failureCodes[0]\" must not be 0"},
             Bad{R"({"failureCodes": [99999999999]})", "\"failureCodes[0]\" is out of range"},
             Bad{R"({"displayFailureCode": 0})", "\"displayFailureCode\" must not be 0"},
             Bad{R"({"reward": {"amount": -1}})", "\"reward.amount\" must not be negative"},
             Bad{R"({"reward": {"label": 7}})", "\"reward.label\" must be a text"},
             Bad{R"({"reward": 3})", "\"reward\" must be an object"},
             Bad{R"({"countdownSeconds": {"rewarded": 601}})",
                 "\"countdownSeconds.rewarded\" must be from 0 to 600"},
             Bad{R"({"seed": -4})", "\"seed\" must be a whole number"},
             Bad{R"({"seed": 5000000000})", "\"seed\" must be a whole number"},
         })
    {
        // All rows share the same check lines, so the trace is what tells which document failed.
        SCOPED_TRACE(b.text);
        try
        {
            AdSimulationSettings::FromJson(b.text);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "accepted";
        }
        catch (const std::invalid_argument& e)
        {
            // Only a part of the text has to match, so the message may carry more around it; the
            // full text is printed on a mismatch.
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

// The brackets balance, so the text is well-formed JSON and depth is the only ground for refusing
// it as JSON. Without the limit the answer would be that the reward must be an object.
TEST(AdSimulationSettings, RefusesADocumentNestedTooDeep)
{
    // 200 KB nested 100,000 deep under a known member: refused before any member is judged.
    const std::string deep = "{\"reward\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    try
    {
        AdSimulationSettings::FromJson(deep);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::invalid_argument& e)
    {
        // The whole message is compared here, which also pins the limit of 64 and the same opening
        // words that a syntax error gets.
        EXPECT_STREQ(e.what(), "not valid JSON: nested deeper than 64 levels");
    }
}

// FromFile reports with std::runtime_error, while FromJson throws std::invalid_argument, which is
// a logic_error. A bad member therefore has to be reported anew with the path in front, or the
// catch blocks here would not see it.
TEST(AdSimulationSettings, FileErrorsNameTheFile)
{
    testing_support::TempDir dir;
    const auto missing = dir / "missing.json";
    // The inner catch checks the text and the outer macro checks that something was thrown at all.
    EXPECT_THROW(
        {
            try
            {
                AdSimulationSettings::FromFile(missing);
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_NE(std::string(e.what()).find(missing.string() + ": cannot be read"),
                          std::string::npos);
                // Passed on so that EXPECT_THROW still sees the exception; swallowing it here
                // would count as nothing thrown.
                throw;
            }
        },
        std::runtime_error);

    const auto bad = dir / "ads.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read.
    std::ofstream(bad) << R"({"fillRate": 2})";
    try
    {
        AdSimulationSettings::FromFile(bad);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::runtime_error& e)
    {
        // The path comes first, then the member's message, joined by a colon.
        EXPECT_NE(std::string(e.what()).find(bad.string() + ": \"fillRate\""), std::string::npos) << e.what();
    }

    // The same path is read again with good content, so the earlier refusal must not stick to the
    // file name.
    std::ofstream(bad, std::ios::trunc) << R"({"fillRate": 0.5})";
    EXPECT_DOUBLE_EQ(AdSimulationSettings::FromFile(bad).fillRate, 0.5);
}

} // namespace
