/** @file
 * Request texts, the report URL and header, the success test and the pause after a failed
 * post, with the development statistics server as the peer.
 */
#include "engine/sched/clock.h"
#include "gamesdk/cipher.h"
#include "gamesdk/post_scheduler.h"
#include "tests/gamesdk/sdk_test_world.h"

#include <gtest/gtest.h>
#include <regex>

using namespace sdk_test;
using GameSdk::Cipher;
using GameSdk::GameSdkManagerBase;
using GameSdk::Json;
using GameSdk::Protocol103Params;

namespace
{
/// Start-up finished and its protocol 19 delivered: the queue is idle.
void StartSdk(SdkWorld& world)
{
    world.Sdk();
    ASSERT_TRUE(world.FramesUntil([&] { return world.Sdk().initFinished(); }, 60));
    // The single report is start-up's protocol 19. Tests that post one more therefore wait for a
    // total of 2.
    ASSERT_TRUE(world.UntilStored(1));
    // The server stores a report before the SDK has dealt with the answer, so the post can still
    // be pending at this point. Without this wait a test's own report could meet a queue that is
    // still busy.
    ASSERT_TRUE(world.FramesUntil([&] { return world.Queue().PendingPostCount() == 0; }, 60));
}

TEST(SdkTransport, PostsToTheReportUrlWithTheJsonHeader)
{
    for (bool encrypt : {false, true})
    {
        SCOPED_TRACE(encrypt ? "encrypted" : "plain");
        SdkWorld world(Encrypted(encrypt));
        // The two readings enclose the post, so the time stamp in its URL has to lie between them.
        const std::int64_t before = engine::Clock::UnixMilliseconds();
        StartSdk(world);
        const std::int64_t after = engine::Clock::UnixMilliseconds();

        const auto attempts = world.Server().Attempts();
        ASSERT_EQ(attempts.size(), 1u);
        // server + "/" + project + "/" + token + "/" + milliseconds since 1970
        std::smatch match;
        // An encrypted post goes to a path of its own, with "e/" before the project. regex_match
        // covers the whole path, so nothing may follow the digits.
        const std::regex form(std::string(encrypt ? "/stats/e/" : "/stats/") + SdkWorld::PROJECT + "/" +
                              SdkWorld::TOKEN + "/([0-9]+)");
        ASSERT_TRUE(std::regex_match(attempts[0].path, match, form)) << attempts[0].path;
        const std::int64_t ms = std::stoll(match[1]);
        EXPECT_GE(ms, before);
        EXPECT_LE(ms, after);
        // The server refuses any other content type; the report was stored.
        EXPECT_TRUE(attempts[0].stored) << attempts[0].error;
        EXPECT_EQ(world.Stored().at(0).encrypted, encrypt);
        EXPECT_EQ(world.Stored().at(0).protocol, 19);
    }
}

TEST(SdkTransport, RequestTextIsTheCompactArrayPlainOrEncrypted)
{
    for (bool encrypt : {false, true})
    {
        SCOPED_TRACE(encrypt ? "encrypted" : "plain");
        SdkWorld world(Encrypted(encrypt));
        StartSdk(world);
        GameSdk::GameSdkManager& sdk = world.Sdk();

        Json report = Json::object();
        // Members keep the order in which they are added here, and the expected text below relies
        // on it.
        report["pn"] = 4;
        report["ct"] = "2026-01-02 03:04:05";
        report["op"] = "merge_move";
        report["oj"] = "quote \" and ünï";
        // Even a single report is wrapped in an array. The quote is escaped, while the letters
        // outside ASCII stay as they are.
        const std::string plain =
            R"([{"pn":4,"ct":"2026-01-02 03:04:05","op":"merge_move","oj":"quote \" and ünï"}])";
        const std::string text = sdk.JsonToData(report);
        if (encrypt)
        {
            // Decrypts with the default desKey of WorldSettings, which the world gives to both the
            // SDK and the server.
            EXPECT_EQ(Cipher::GetString(Cipher::DecryptDES(Cipher::BytesFromBase64String(text), "k3lv4r0!")),
                      plain);
            EXPECT_TRUE(Cipher::IsBase64OfDesBlocks(text));
        }
        else
            EXPECT_EQ(text, plain);

        sdk.SchedulePostData(report);
        ASSERT_TRUE(world.UntilStored(2));
        const auto attempts = world.Server().Attempts();
        EXPECT_EQ(attempts.back().text, plain) << "the server decrypts exactly the array text";
        // The server stores each report without the array around it, so the first and last
        // characters are cut off: "[{...}]" becomes "{...}".
        EXPECT_EQ(world.Stored().back().body, plain.substr(1, plain.size() - 2));
        // The queue file holds the request text as posted.
        EXPECT_EQ(world.QueueLines().back(), std::to_string(world.Queue().ScheduledCount()) + ">" + text);
    }
}

TEST(SdkTransport, SeveralReportsJoinUpToTheLimit)
{
    WorldSettings settings;
    settings.multipleDataLimit = 2;
    SdkWorld world(settings);
    StartSdk(world);
    const Json a = {{"pn", 4}}, b = {{"pn", 6}};
    // Reports are joined by a comma and a line feed, with no spaces inside the objects.
    EXPECT_EQ(world.Sdk().JsonToData(std::vector<Json>{a, b}), "[{\"pn\":4},\n{\"pn\":6}]");
    try
    {
        // With a limit of 2, two reports pass and a third throws; the list is neither cut short
        // nor split.
        world.Sdk().JsonToData(std::vector<Json>{a, b, a});
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ(e.what(), "Too much data: count=3, the limit is 2");
    }
}

// Success takes status 200 exactly and a JSON object whose "sc" is the string SUCCESS in capitals;
// other members are ignored. The 201 and 500 cases show that a good body does not make up for the
// status. A body that is empty or not JSON has to give false and not throw, since a server or
// proxy can answer with anything.
TEST(SdkTransport, OnlyAConfirmedSuccessCounts)
{
    struct Case
    {
        int status;
        const char* body;
        bool success;
    };
    for (const Case& c : {Case{200, R"({"sc":"SUCCESS"})", true},
                          {200, R"({"other":1,"sc":"SUCCESS"})", true},
                          {200, R"({"sc":"success"})", false},
                          {200, R"({"sc":"FAIL"})", false},
                          {200, R"({"sc":1})", false},
                          {200, R"(["SUCCESS"])", false},
                          {200, "SUCCESS", false},
                          {200, "", false},
                          {201, R"({"sc":"SUCCESS"})", false},
                          {500, R"({"sc":"SUCCESS"})", false}})
    {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(GameSdkManagerBase::IsSuccessResponse(c.status, c.body), c.success);
    }
}
} // namespace
