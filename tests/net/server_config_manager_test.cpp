/** @file
 * Server configuration against a loopback configuration server: the request's query, the
 * day-long cache (23 hours fresh, 25 hours fetched again), the copy on failure, `forceExpired`
 * offline, and names that would leave the cache folder.
 */
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "gamesdk/cipher.h"
#include "net/server_config_manager.h"
#include "tests/net/net_test_world.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace net;

namespace
{
using net_test::LoopbackServer;
using net_test::NetWorld;
using Json = ServerConfigManager::Json;

constexpr const char* PATH = "/api/v1/configurations";

// Plays the configuration service. The answer and status are read when a request arrives, so a
// test can change what the next fetch receives without registering the path again.
struct ConfigServer
{
    std::string answer = R"({"code":0,"value":{"bundles":[]}})";
    int status = 200;
    // A copy of the query, because the request object is gone once the handler has returned.
    std::multimap<std::string, std::string> lastQuery;
    // Last, so it stops (and its serving thread with it) before the answers it serves go.
    LoopbackServer server;

    ConfigServer()
    {
        server.Get(PATH,
                   [this](const httplib::Request& req, httplib::Response& res)
                   {
                       lastQuery = {req.params.begin(), req.params.end()};
                       res.status = status;
                       res.set_content(answer, "application/json");
                   });
        ServerConfigManager::API = server.BaseUrl() + PATH + "?";
        ServerConfigManager::PRODUCT_ID = "77";
    }
};

// `called` is kept apart from `text` because a callback without any text is a valid outcome and
// differs from no callback at all.
struct Delivery
{
    bool called = false;
    std::optional<std::string> text;
    Json value;
};

struct ServerConfigTest : ::testing::Test
{
    // `config` stands before `world`, so the world and its requests are gone before the server
    // stops. Each test has its own data folder, so no cached copy passes from one test to the
    // next.
    ConfigServer config;
    NetWorld world;

    void TearDown() override { engine::Clock::SetOffsetSeconds(0); }

    // Makes the callback-based fetch look synchronous by stepping frames until the callback has
    // run. If it does not run within the frame limit, the result has `called` false, which is why
    // tests assert on it first.
    Delivery Fetch(const std::string& name, bool forceExpired = false)
    {
        Delivery d;
        ServerConfigManager::Instance().FetchConfig(
            name,
            [&d](const std::string&, const std::optional<std::string>& text, const Json& value)
            {
                d.called = true;
                d.text = text;
                d.value = value;
            },
            forceExpired);
        world.FramesUntil([&] { return d.called; });
        return d;
    }
};

TEST_F(ServerConfigTest, CopyIsFreshForADayAndTheRequestCarriesTheClient)
{
    Delivery first = Fetch("levels");
    ASSERT_TRUE(first.called);
    EXPECT_EQ(first.value, Json::parse(R"({"bundles":[]})"));
    EXPECT_EQ(config.server.Hits(PATH), 1);
    EXPECT_EQ(config.lastQuery.find("product_id")->second, "77");
    EXPECT_EQ(config.lastQuery.find("config_name")->second, "levels");
    // The client data is compared as exact text after decoding, so the order of its fields and the
    // spaces between them count too.
    EXPECT_EQ(GameSdk::Cipher::FromBase64String(config.lastQuery.find("client")->second),
              R"({"lang":"en", "country":"US", "channel":"200", "cversion_number":"1"})");
    // The saved file holds the service's whole answer, while callers receive just what stands
    // under "value".
    EXPECT_EQ(net_test::ReadFile(world.DataDir() / "ServerConfigs" / "levels"), config.answer);
    EXPECT_TRUE(engine::Prefs::HasKey("server_config_save_time_levels"));

    // The service now answers differently, so getting the old value back shows that the copy was
    // used, in addition to the unchanged hit count.
    config.answer = R"({"value":{"bundles":[{"name":"new"}]}})";
    engine::Clock::SetOffsetSeconds(23 * 3600);
    Delivery cached = Fetch("levels");
    EXPECT_EQ(config.server.Hits(PATH), 1);
    EXPECT_EQ(cached.value, Json::parse(R"({"bundles":[]})"));

    engine::Clock::SetOffsetSeconds(25 * 3600);
    Delivery fresh = Fetch("levels");
    EXPECT_EQ(config.server.Hits(PATH), 2);
    EXPECT_EQ(fresh.value["bundles"][0]["name"], "new");

    // A device clock moved back keeps the copy fresh.
    engine::Clock::SetOffsetSeconds(-3 * 86400);
    // The copy was saved at an offset of +25 hours and the clock now stands at -72, so its age is
    // -97 hours. A negative age must not count as expired.
    Fetch("levels");
    EXPECT_EQ(config.server.Hits(PATH), 2);
}

TEST_F(ServerConfigTest, FailedOrBadAnswersServeTheCopyUnlessForcedExpired)
{
    ASSERT_TRUE(Fetch("levels").called);
    const std::string savedTime = engine::Prefs::GetString("server_config_save_time_levels");
    // Two days later the copy is past its day, so each case below really asks the service before
    // falling back.
    engine::Clock::SetOffsetSeconds(2 * 86400);

    struct Case
    {
        const char* what;
        int status;
        std::string answer;
    };
    for (const Case& c :
         {Case{"server error", 500, "oops"},
          {"no value", 200, R"({"code":3})"},
          {"not JSON", 200, "<html>"},
          // A good document past the answer's size limit: the transfer stops, nothing is kept.
          {"past the size limit", 200,
           R"({"code":0,"value":{"bundles":[]},"pad":")" +
               std::string(ServerConfigManager::MAX_ANSWER_BYTES, 'x') + R"("})"}})
    {
        SCOPED_TRACE(c.what);
        config.status = c.status;
        config.answer = c.answer;
        Delivery d = Fetch("levels");
        ASSERT_TRUE(d.text);
        EXPECT_EQ(d.value, Json::parse(R"({"bundles":[]})"));
        // A failure must not renew the saved time. If it did, the old copy would count as fresh
        // for another day and the next case would not reach the service.
        EXPECT_EQ(engine::Prefs::GetString("server_config_save_time_levels"), savedTime);
    }

    std::string down;
    {
        LoopbackServer gone;
        down = gone.BaseUrl();
    }
    ServerConfigManager::API = down + PATH + "?";
    // Forcing rules out the saved copy as a fallback. The callback still comes, with no text and a
    // null value, and the file on disk is left as it was.
    Delivery offline = Fetch("levels", true);
    ASSERT_TRUE(offline.called);
    EXPECT_FALSE(offline.text);
    EXPECT_TRUE(offline.value.is_null());
    EXPECT_EQ(net_test::ReadFile(world.DataDir() / "ServerConfigs" / "levels"),
              R"({"code":0,"value":{"bundles":[]}})");

    Delivery none;
    // No frame is stepped afterwards: for a name without a copy the callback runs inside the call
    // itself.
    ServerConfigManager::Instance().FetchCachedConfig("never-fetched",
                                                      [&](auto&, auto& text, auto& value)
                                                      {
                                                          none.called = true;
                                                          none.text = text;
                                                          none.value = value;
                                                      });
    EXPECT_TRUE(none.called);
    EXPECT_FALSE(none.text);
}

TEST_F(ServerConfigTest, UnreadableSavedTimeCountsAsExpiredAndNamesMustBePlain)
{
    ASSERT_TRUE(Fetch("levels").called);
    engine::Prefs::SetString("server_config_save_time_levels", "not a time");
    // No time has passed since the first fetch, so the second hit can only come from the
    // unreadable saved time.
    Fetch("levels");
    EXPECT_EQ(config.server.Hits(PATH), 2);

    for (const char* name : {"", "../escape", "a/b", "c:\\d", ".."})
    {
        SCOPED_TRACE(name);
        // The name becomes a file name in the cache folder, so an empty name, a parent folder and
        // both kinds of separator are refused by an exception. The null callback is therefore not
        // reached.
        EXPECT_THROW(ServerConfigManager::Instance().FetchConfig(name, nullptr), std::invalid_argument);
    }
    EXPECT_TRUE(ServerConfigManager::ParseText(std::nullopt).is_null());
    EXPECT_TRUE(ServerConfigManager::ParseText("").is_null());
    EXPECT_EQ(ServerConfigManager::ParseText(R"({"value": 3})"), 3);
}

TEST_F(ServerConfigTest, ADocumentNestedTooDeepIsRefusedAndTheGoodCopyServes)
{
    ASSERT_EQ(Fetch("levels").value, Json::parse(R"({"bundles":[]})"));
    // 200 KB nested 100,000 deep: copying or writing it out by recursion would end the game.
    config.answer = R"({"code":0,"value":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // A forced fetch delivers no configuration; an expired copy is still served over it.
    const Delivery forced = Fetch("levels", true);
    ASSERT_TRUE(forced.called);
    // The callback did run, so the null value means the document was refused and not that the
    // fetch is still waiting.
    EXPECT_TRUE(forced.value.is_null());
    engine::Clock::SetOffsetSeconds(26 * 3600);
    const Delivery expired = Fetch("levels");
    // The refused document did not overwrite the file: the copy from the first fetch is still
    // there to be served.
    EXPECT_EQ(expired.value, Json::parse(R"({"bundles":[]})"));
    // As deep as a real document ever is, it is read.
    const std::string nested64 = std::string(63, '[') + "7" + std::string(63, ']');
    // The 63 arrays inside the outer object make 64 levels in total.
    config.answer = R"({"code":0,"value":)" + nested64 + "}";
    // `dump` writes without spaces, as the source text was written, so the two strings can be
    // compared directly.
    EXPECT_EQ(Fetch("levels", true).value.dump(), nested64);
}
} // namespace
