/** @file
 * The network time against a loopback server playing both time services: the first good
 * answer wins and "time_fetched" fires once, the answer forms that count as failures, both
 * services down giving the guarded device time, and a clock that only runs forward.
 */
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "net/date_time_manager.h"
#include "tests/net/net_test_world.h"

#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace foundation;
using namespace net;

namespace
{
using net_test::LoopbackServer;
using net_test::NetWorld;

// The world clock's default answer below is 10:00 on the same day, 1798192800, which is 7200
// seconds earlier than this value. The two-hour gap shows which service a result came from.
constexpr std::int64_t FETCHED = 1798200000; // 2026-12-25 ...

// Plays both time services from one loopback server. The handlers read these fields through `this`
// at the moment a request arrives, so a test may change them after construction, but it does so
// before the manager's first `Instance()` call sends anything.
struct TimeServices
{
    std::string timeAnswer = "{\"unixtime\": " + std::to_string(FETCHED) + "}";
    std::string clockAnswer = R"({"currentDateTime": "2026-12-25T10:00Z"})";
    bool holdClock = false;
    bool holdTime = false;
    bool timeDown = false;
    // Last, so it stops (and its serving thread with it) before the answers it serves go.
    LoopbackServer server;

    // Building this object also redirects the manager's static addresses to the loopback server,
    // so it has to come before the manager is created. The addresses cannot be constants, because
    // the port is known only once the server has bound it.
    TimeServices()
    {
        server.Get(DateTimeManager::WORLD_TIME_PATH,
                   [this](const httplib::Request&, httplib::Response& res)
                   {
                       // A held request is delayed, not dropped: after the release the handler
                       // goes on and sends its normal answer. That is how a test gets a late
                       // reply.
                       if (holdTime)
                           server.HoldUntilReleased();
                       // An HTTP error with no body. The test for both services down pairs it with
                       // a refused connection, so two different kinds of failure are covered.
                       if (timeDown)
                           res.status = 503;
                       else
                           res.set_content(timeAnswer, "application/json");
                   });
        server.Get(DateTimeManager::WORLD_CLOCK_PATH,
                   [this](const httplib::Request&, httplib::Response& res)
                   {
                       if (holdClock)
                           server.HoldUntilReleased();
                       res.set_content(clockAnswer, "application/json");
                   });
        DateTimeManager::WORLD_TIME_API = server.BaseUrl() + DateTimeManager::WORLD_TIME_PATH;
        DateTimeManager::WORLD_CLOCK_API = server.BaseUrl() + DateTimeManager::WORLD_CLOCK_PATH;
    }
};

struct DateTimeManagerTest : ::testing::Test
{
    // The manager, its event and the clock offset are static and outlive a test. Without this
    // reset the next test would find a time already fetched, or a device clock still shifted by a
    // day.
    void TearDown() override
    {
        DateTimeManager::ResetForNewRun();
        DateTimeManager::TimeFetchedEvent::Reset();
        engine::Clock::SetOffsetSeconds(0);
    }
};

TEST_F(DateTimeManagerTest, FirstGoodAnswerWinsAndTheEventFiresOnce)
{
    TimeServices services;
    services.holdClock = true; // the world clock answers late, with another time
    NetWorld world;
    std::vector<std::int64_t> heard;
    DateTimeManager& dtm = DateTimeManager::Instance();
    dtm.AddOnTimeFetchedListener(nullptr, [&](std::int64_t t) { heard.push_back(t); });
    // No frame has been stepped yet, and web requests are polled inside a frame, so no answer can
    // have been delivered. Until then the getters give zero values instead of the device's time.
    EXPECT_EQ(dtm.GetUtcSeconds(), 0);
    EXPECT_EQ(dtm.GetUniversalTime(), DateTimeManager::ZERO_TIME);
    ASSERT_TRUE(world.FramesUntil([&] { return dtm.IsTimeFetched(); }));
    EXPECT_EQ(dtm.GetUtcSeconds(), FETCHED);
    EXPECT_TRUE(dtm.IsServerTime());
    // The time goes on running after the answer, so the comparison allows one second, expressed in
    // ticks.
    EXPECT_NEAR(static_cast<double>(dtm.GetServerUniversalTime()),
                static_cast<double>(DateTimeManager::UTC_START + FETCHED * engine::Clock::TICKS_PER_SECOND),
                static_cast<double>(engine::Clock::TICKS_PER_SECOND));
    // Lets the world clock's late answer go out. The 30 frames give it time to arrive, and the
    // list must still hold the single entry from the first answer.
    services.server.Release();
    world.Frames(30);
    EXPECT_EQ(heard, std::vector<std::int64_t>{DateTimeManager::UTC_START +
                                               FETCHED * engine::Clock::TICKS_PER_SECOND});
    EXPECT_EQ(engine::Prefs::GetString(DateTimeManager::KEY_LAST_UTC_TIME), std::to_string(FETCHED));

    // It counts on with real time, whatever the device clock does.
    const std::int64_t before = dtm.GetUtcSeconds();
    // The device clock drops by a day, then 120 frames of 1/60 s pass, which makes 2 seconds. The
    // engine is stepped directly because no network wait is needed here.
    engine::Clock::SetOffsetSeconds(-86400);
    world.Engine().StepFrames(120);
    EXPECT_EQ(dtm.GetUtcSeconds(), before + 2);
}

// Each case pairs one answer per service. A usable world-time answer decides, a bad one leaves the
// decision to the world clock, and two bad ones lead to the device's time.
TEST_F(DateTimeManagerTest, AnswerFormsThatCountAsFailures)
{
    struct Case
    {
        const char* what;
        std::string timeAnswer;
        std::string clockAnswer;
        std::int64_t expected; ///< 0: the device's time
    };
    // `FromCivil` gives ticks, so the epoch's ticks are taken off and the rest is divided down to
    // seconds: 2026-12-25 10:00 becomes 1798192800.
    const std::int64_t clockTime =
        (engine::Clock::FromCivil(2026, 12, 25, 10, 0) - DateTimeManager::UTC_START) /
        engine::Clock::TICKS_PER_SECOND;
    // A number in quotes is still accepted as a time, while a fraction is not. The clock's text
    // must match its form to the minute, so one with seconds is refused, and so is 30 February.
    const Case cases[] = {
        {"unixtime as a string", "{\"unixtime\": \"" + std::to_string(FETCHED) + "\"}", "{}", FETCHED},
        {"malformed time, good clock", R"({"unixtime": "soon"})",
         R"({"currentDateTime": "2026-12-25T10:00Z"})", clockTime},
        {"not JSON, clock with seconds", "<html>", R"({"currentDateTime": "2026-12-25T10:00:30Z"})", 0},
        {"fractional, clock not a date", R"({"unixtime": 1.5})",
         R"({"currentDateTime": "2026-02-30T10:00Z"})", 0},
        // 200 KB nested 100,000 deep: refused as not JSON, not read (and printed) by recursion.
        {"time nested 100,000 deep, good clock",
         "{\"unixtime\": " + std::string(100000, '[') + "1" + std::string(100000, ']') + "}",
         R"({"currentDateTime": "2026-12-25T10:00Z"})", clockTime},
        {"clock nested 100,000 deep", R"({"unixtime": "soon"})",
         "{\"currentDateTime\": " + std::string(100000, '[') + std::string(100000, ']') + "}", 0},
        {"beyond the year 9999", R"({"unixtime": 2000000000000})", "{}", 0},
        // Good answers, each past the answer's size limit: the transfers stop there.
        {"answers past the size limit",
         "{\"unixtime\": " + std::to_string(FETCHED) +
             std::string(DateTimeManager::TIME_ANSWER_MAX_BYTES, ' ') + "}",
         R"({"currentDateTime": "2026-12-25T10:00Z")" +
             std::string(DateTimeManager::TIME_ANSWER_MAX_BYTES, ' ') + "}",
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared before the world, so it is destroyed after it: the world shuts down its web
        // requests while the server still exists.
        TimeServices services;
        services.timeAnswer = c.timeAnswer;
        services.clockAnswer = c.clockAnswer;
        NetWorld world;
        DateTimeManager& dtm = DateTimeManager::Instance();
        ASSERT_TRUE(world.FramesUntil([&] { return dtm.IsTimeFetched(); }));
        if (c.expected)
        {
            EXPECT_EQ(dtm.GetUtcSeconds(), c.expected);
        }
        else
        {
            // The two clock readings are taken at different moments, hence the margin of 5
            // seconds.
            EXPECT_NEAR(static_cast<double>(dtm.GetUtcSeconds()),
                        static_cast<double>(engine::Clock::UnixSeconds()), 5);
            // The device's time is used once both services have failed, so no request may still be
            // open at this point.
            EXPECT_EQ(dtm.OutstandingRequests(), 0);
        }
        // Without this the next case's `Instance()` would still hold this case's time, and its
        // wait would end at once.
        DateTimeManager::ResetForNewRun();
    }
}

TEST_F(DateTimeManagerTest, BothServicesDownGiveTheStoredTimeWhenTheDeviceClockWentBack)
{
    std::string downUrl;
    {
        // The server lives just long enough to reserve a port. After this block nothing listens
        // there, so a connection to the saved address fails.
        LoopbackServer gone;
        downUrl = gone.BaseUrl();
    }
    TimeServices services;
    services.timeDown = true;
    // Must follow the construction of `services`, which sets this address to its own server.
    DateTimeManager::WORLD_CLOCK_API = downUrl + DateTimeManager::WORLD_CLOCK_PATH;
    NetWorld world;
    // Taken before the clock is moved. The device then reads 86400 seconds less than now while the
    // stored time is 3600 more, so the stored value is ahead by 90000 and has to win exactly.
    const std::int64_t stored = engine::Clock::UnixSeconds() + 3600;
    // The settings are opened by `NetWorld`, and the manager reads the stored time when it starts,
    // so this line belongs between the two.
    engine::Prefs::SetString(DateTimeManager::KEY_LAST_UTC_TIME, std::to_string(stored));
    engine::Clock::SetOffsetSeconds(-86400);
    DateTimeManager& dtm = DateTimeManager::Instance();
    ASSERT_TRUE(world.FramesUntil([&] { return dtm.IsTimeFetched(); }));
    EXPECT_EQ(dtm.GetUtcSeconds(), stored);
    EXPECT_EQ(dtm.GetLocalUtcTime(), stored);
    EXPECT_FALSE(dtm.IsServerTime()) << "the device's time is no service's answer";
    EXPECT_EQ(dtm.GetServerUniversalTime(), DateTimeManager::ZERO_TIME);
}

TEST_F(DateTimeManagerTest, TheServiceAnswerStaysReadableBelowAStoredTimeThatRanAhead)
{
    // A device clock once set a year ahead raised the stored time; the guard keeps it, but
    // the service's own answer is still there for the clock that must find its way back.
    TimeServices services;
    services.holdClock = true; // the world-time answer decides
    NetWorld world;
    // The stored time becomes 1829736000, one year past the answer. `GetUtcSeconds` must keep that
    // larger value while `GetServerUniversalTime` reports the answer itself.
    engine::Prefs::SetString(DateTimeManager::KEY_LAST_UTC_TIME, std::to_string(FETCHED + 365 * 86400));
    DateTimeManager& dtm = DateTimeManager::Instance();
    ASSERT_TRUE(world.FramesUntil([&] { return dtm.IsTimeFetched(); }));
    services.server.Release();
    EXPECT_EQ(dtm.GetUtcSeconds(), FETCHED + 365 * 86400);
    EXPECT_NEAR(static_cast<double>(dtm.GetServerUniversalTime()),
                static_cast<double>(DateTimeManager::UTC_START + FETCHED * engine::Clock::TICKS_PER_SECOND),
                static_cast<double>(engine::Clock::TICKS_PER_SECOND));
}

TEST_F(DateTimeManagerTest, ServicesThatNeverAnswerAreGivenUpAfterTheirTimeLimit)
{
    // Both services hold their answers (for 30 s at most); after the 5 s limit the device's
    // time is used, long before any answer could arrive.
    TimeServices services;
    services.holdClock = services.holdTime = true;
    NetWorld world;
    DateTimeManager& dtm = DateTimeManager::Instance();
    const auto start = std::chrono::steady_clock::now();
    // By default up to 1500 frames are stepped, each waiting at most 20 ms for the network. That
    // is about 30 seconds, enough for the 5-second limit to run out.
    const bool fetched = world.FramesUntil([&] { return dtm.IsTimeFetched(); });
    const auto waited = std::chrono::steady_clock::now() - start;
    services.server.Release();
    ASSERT_TRUE(fetched);
    EXPECT_FALSE(dtm.IsServerTime());
    EXPECT_EQ(dtm.OutstandingRequests(), 0);
    // The bound lies between the manager's 5-second limit and the server's 30-second hold, so
    // passing shows that the limit ended the wait and not an answer let go at last.
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_NEAR(static_cast<double>(dtm.GetUtcSeconds()), static_cast<double>(engine::Clock::UnixSeconds()),
                5);
}

TEST_F(DateTimeManagerTest, UnreadableStoredTimeCountsAsZeroAndIsOverwritten)
{
    // Not a number, or a time no date can hold (stored by a bad answer): both count as 0.
    for (const char* stored : {"yesterday", "2000000000000"})
    {
        SCOPED_TRACE(stored);
        NetWorld world;
        // With the services switched off the manager takes the device's time while it is being
        // created, so the checks need no frame. The flag is static and is set back straight
        // afterwards for later tests.
        DateTimeManager::SERVER_ENABLE = false;
        engine::Prefs::SetString(DateTimeManager::KEY_LAST_UTC_TIME, stored);
        DateTimeManager& dtm = DateTimeManager::Instance();
        DateTimeManager::SERVER_ENABLE = true;
        EXPECT_TRUE(dtm.IsTimeFetched());
        EXPECT_EQ(engine::Prefs::GetString(DateTimeManager::KEY_LAST_UTC_TIME),
                  std::to_string(dtm.GetUtcSeconds()));
        // If the guard had accepted 2000000000000 as a stored time, it would have been the larger
        // value and the result would be far from the device's clock.
        EXPECT_NEAR(static_cast<double>(dtm.GetUtcSeconds()),
                    static_cast<double>(engine::Clock::UnixSeconds()), 5);
        DateTimeManager::ResetForNewRun();
    }
}

TEST_F(DateTimeManagerTest, ClearingTheDispatcherRefreshesTheStoredTime)
{
    NetWorld world;
    DateTimeManager::SERVER_ENABLE = false;
    // Creating the manager is enough to store a first time, close to the unshifted clock.
    DateTimeManager::Instance();
    DateTimeManager::SERVER_ENABLE = true;
    engine::Clock::SetOffsetSeconds(3600);
    // The clock now stands an hour later than when the first time was stored. A stored value near
    // the shifted clock can therefore only come from a write made during this call.
    EventDispatcher<>::Clear();
    EXPECT_NEAR(std::stod(engine::Prefs::GetString(DateTimeManager::KEY_LAST_UTC_TIME)),
                static_cast<double>(engine::Clock::UnixSeconds()), 5);
}

TEST_F(DateTimeManagerTest, ExpiryAndTickText)
{
    const std::int64_t ten = engine::Clock::FromCivil(2026, 3, 1, 10, 0);
    // A start of 0 means there is no start time, and that counts as expired.
    EXPECT_TRUE(DateTimeManager::IsExpired(0, ten, 1.0));
    // The last argument is a length in days. 23 h 59 min is inside one day, 24 h 1 min is past it,
    // and 11 h 59 min is inside half a day.
    EXPECT_FALSE(DateTimeManager::IsExpired(ten, engine::Clock::FromCivil(2026, 3, 2, 9, 59), 1.0));
    EXPECT_TRUE(DateTimeManager::IsExpired(ten, engine::Clock::FromCivil(2026, 3, 2, 10, 1), 1.0));
    EXPECT_FALSE(DateTimeManager::IsExpired(ten, engine::Clock::FromCivil(2026, 3, 1, 21, 59), 0.5));
    EXPECT_EQ(DateTimeManager::FromTickString(std::to_string(ten)), ten);
    // Trailing letters make the whole text invalid: the result is 0, not 12.
    EXPECT_EQ(DateTimeManager::FromTickString("12abc"), 0);
}
} // namespace
