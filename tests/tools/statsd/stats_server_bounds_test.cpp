/** @file
 * The development statistics server under hostile and heavy input, each over real HTTP on
 * 127.0.0.1: a report nested far too deep, a body past the limit, a post naming another
 * host, slow clients holding connections open, many keep-alive clients at once, a flood of
 * refused posts, a burst larger than one page of the live feed, and the memory of posts.
 * Waits are bounded by client time limits of seconds, far above what a loopback answer needs.
 */
#include "tests/support/test_support.h"
#include "tools/statsd/live_page.h"
#include "tools/statsd/stats_server.h"

#include <arpa/inet.h>
#include <barrier>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace statsd;

namespace
{
const std::string REPORT = R"({"pn":4,"ct":"2026-01-02 03:04:05","op":"merge_move","oj":"1"})";
const std::string POST_PATH = "/proj/tok/1700000000000";

StatsServerOptions Options(const testing_support::TempDir& dir)
{
    StatsServerOptions options;
    options.port = 0;
    options.database = dir / "reports.sqlite";
    options.project = "proj";
    options.token = "tok";
    return options;
}

/// A client that gives up after `seconds` without an answer.
std::unique_ptr<httplib::Client> Client(const StatsServer& server, int seconds = 5)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server.Port());
    client->set_connection_timeout(seconds, 0);
    client->set_read_timeout(seconds, 0);
    client->set_write_timeout(seconds, 0);
    return client;
}

/// A raw connection to the server (for clients that do not speak HTTP properly).
class RawConnection
{
public:
    explicit RawConnection(int port)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return _connected; }
    bool Send(const std::string& text) const
    {
        return ::send(_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

private:
    int _fd = -1;
    bool _connected = false;
};

TEST(StatsServerBounds, AReportNestedFarTooDeepIsRefusedAndTheServerGoesOn)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    server.Start();
    auto client = Client(server);
    // A report with a member 100,000 arrays deep, 200 KB: storing it writes the report out
    // again, which would recurse 100,000 levels.
    const std::string deep = R"([{"pn":4,"ct":"2026-01-02 03:04:05","op":"x","deep":)" +
                             std::string(100000, '[') + std::string(100000, ']') + "}]";
    auto refused = client->Post(POST_PATH, deep, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("nested deeper than 64 levels"), std::string::npos) << refused->body;
    // Deep, but within the bound: an ordinary refusal (it is not a report object).
    const std::string nested = "[" + std::string(60, '[') + std::string(60, ']') + "]";
    EXPECT_EQ(client->Post(POST_PATH, nested, "application/json")->status, 400);

    auto ok = client->Post(POST_PATH, "[" + REPORT + "]", "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(server.Store().ReportTotal(), 1);
    EXPECT_EQ(server.Store().RefusedTotal(), 2);
}

TEST(StatsServerBounds, TheUrlAndTheReportTimeAreReadExactly)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    const auto withTime = [](const std::string& ct)
    { return R"([{"pn":4,"ct":")" + ct + R"(","op":"merge_move"}])"; };
    struct Case
    {
        const char* what;
        std::string path;
        std::string body;
        int status;
    };
    for (const Case& c : {
             Case{"a good post", "/proj/tok/1", withTime("2026-01-02 03:04:05"), 200},
             {"an empty token", "/proj//1", withTime("2026-01-02 03:04:05"), 404},
             {"an empty project", "//tok/1", withTime("2026-01-02 03:04:05"), 404},
             {"a time of 20 digits", "/proj/tok/" + std::string(20, '1'), withTime("2026-01-02 03:04:05"),
              404},
             {"19 digits past 64 bits", "/proj/tok/9999999999999999999", withTime("2026-01-02 03:04:05"),
              400},
             {"19 digits within", "/proj/tok/1000000000000000000", withTime("2026-01-02 03:04:05"), 200},
             {"a letter first in the time", "/proj/tok/1", withTime("x026-01-02 03:04:05"), 400},
             {"a letter last in the time", "/proj/tok/1", withTime("2026-01-02 03:04:0x"), 400},
             {"a time one longer", "/proj/tok/1", withTime("2026-01-02 03:04:055"), 400},
         })
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server.HandleReport(c.path, "application/json", c.body).status, c.status);
    }
    EXPECT_EQ(server.Store().ReportTotal(), 2);
}

TEST(StatsServerBounds, ABodyPastTheLimitIsCutOffAndCountedAsRefused)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    server.Start();
    auto client = Client(server);
    const std::string large(StatsServer::MAX_BODY_BYTES + 1, ' ');
    auto answer = client->Post(POST_PATH, large, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413);
    EXPECT_EQ(server.Store().ReportTotal(), 0);
    EXPECT_EQ(server.Store().RefusedTotal(), 1);
    const auto refused = server.Store().Refused();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, 413);
    EXPECT_EQ(refused[0].body, "") << "nothing of the body is kept";

    // In process (no HTTP in front), the same bound.
    EXPECT_EQ(server.HandleReport(POST_PATH, "application/json", large).status, 413);
    // A post of exactly the limit is read (and refused for what it is: not JSON).
    EXPECT_EQ(
        client->Post(POST_PATH, std::string(StatsServer::MAX_BODY_BYTES, ' '), "application/json")->status,
        400);
}

TEST(StatsServerBounds, EveryRouteChecksTheHostOnLoopback)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    server.Start();
    auto client = Client(server);
    const httplib::Headers evil = {{"Host", "evil.example"}};
    auto post = client->Post(POST_PATH, evil, "[" + REPORT + "]", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403);
    EXPECT_EQ(client->Get("/ab/cfg?a=1", evil)->status, 403);
    EXPECT_EQ(client->Get("/live/api/older?before=5", evil)->status, 403);
    EXPECT_EQ(server.Store().ReportTotal(), 0) << "a post through a rebound name is not stored";
    EXPECT_EQ(server.Store().AbRequests().size(), 0u);

    for (const char* host : {"127.0.0.1", "localhost", "[::1]:1234"})
    {
        SCOPED_TRACE(host);
        EXPECT_EQ(client->Post(POST_PATH, {{"Host", host}}, "[" + REPORT + "]", "application/json")->status,
                  200);
    }
    EXPECT_EQ(server.Store().ReportTotal(), 3);
}

TEST(StatsServerBounds, SlowClientsDoNotHoldBackARealPost)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    server.Start();
    // More half-sent requests than a fixed pool of workers has threads; each holds its
    // connection open without ever finishing its header.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 48; ++i)
    {
        slow.push_back(std::make_unique<RawConnection>(server.Port()));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send("POST " + POST_PATH + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    // Answered while the slow ones still hold theirs: well within a read time limit.
    auto client = Client(server, StatsServer::READ_TIMEOUT_SECONDS);
    auto post = client->Post(POST_PATH, "[" + REPORT + "]", "application/json");
    ASSERT_TRUE(post) << httplib::to_string(post.error());
    EXPECT_EQ(post->status, 200);
}

TEST(StatsServerBounds, ManyKeepAliveClientsAreAllAnswered)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    server.Start();
    constexpr int CLIENTS = 32, POSTS = 10;
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    // Every client keeps its connection for the whole run: each posts, then waits until all
    // have posted, POSTS times. An answer later than 3 s is a stall: a connection waiting for
    // a worker that another client's open connection keeps.
    std::barrier round(CLIENTS);
    for (int c = 0; c < CLIENTS; ++c)
        threads.emplace_back(
            [&]
            {
                auto client = Client(server, 3);
                client->set_keep_alive(true);
                for (int p = 0; p < POSTS; ++p)
                {
                    auto post = client->Post(POST_PATH, "[" + REPORT + "]", "application/json");
                    if (post && post->status == 200)
                        ++answered;
                    round.arrive_and_wait();
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), CLIENTS * POSTS);
    EXPECT_EQ(server.Store().ReportTotal(), CLIENTS * POSTS);
    // Several posts shared a commit (each is confirmed after its own, all the same).
    EXPECT_LT(server.Store().CommitCount(), CLIENTS * POSTS);
}

TEST(StatsServerBounds, RefusedPostsAreCappedAsRowsAndAllCounted)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    constexpr int THREADS = 8;
    const int perThread = ReportStore::MAX_REFUSED_ROWS / THREADS + 20;
    const std::string body(RefusedPost::BODY_LIMIT * 2, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < perThread; ++i)
                    server.HandleReport("/proj/wrong/1", "application/json", body);
            });
    for (std::thread& t : threads)
        t.join();
    const auto rows = server.Store().Refused();
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(ReportStore::MAX_REFUSED_ROWS));
    EXPECT_EQ(server.Store().RefusedTotal(), THREADS * perThread);
    EXPECT_EQ(rows.back().reason, "wrong token") << "the newest are kept";
    EXPECT_EQ(rows.back().body.size(), RefusedPost::BODY_LIMIT);

    // The count survives a restart, and the chart's minutes still see the kept rows.
    const auto total = server.Store().RefusedTotal();
    ReportStore again(dir / "reports.sqlite");
    EXPECT_EQ(again.RefusedTotal(), total);
}

TEST(StatsServerBounds, RefusalsBeyondThoseWaitingToBeWrittenAreCountedNotKept)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    // Another writer holds the file: the refusals queue up behind the first commit.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "reports.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const int posts = static_cast<int>(ReportStore::MAX_PENDING_REFUSED) + 44;
    std::vector<std::thread> threads;
    for (int i = 0; i < posts; ++i)
        threads.emplace_back([&] { server.HandleReport("/proj/wrong/1", "application/json", "x"); });
    // Those past the bound are counted at once (and only counted).
    bool counted = false;
    for (int polls = 0; polls < 100000 && !counted; ++polls)
    {
        counted = server.Store().RefusedTotal() >= 44;
        if (!counted)
            std::this_thread::yield();
    }
    EXPECT_TRUE(counted);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(server.Store().RefusedTotal(), posts);
    EXPECT_EQ(server.Store().Refused().size(), ReportStore::MAX_PENDING_REFUSED);
    // A later commit does not count them twice.
    server.HandleReport("/proj/wrong/1", "application/json", "x");
    EXPECT_EQ(server.Store().RefusedTotal(), posts + 1);
    EXPECT_EQ(server.Store().Refused().size(), ReportStore::MAX_PENDING_REFUSED + 1);
}

TEST(StatsServerBounds, ThePostsKeptInMemoryAreTheLastFew)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    const std::size_t posts = StatsServer::RECENT_ATTEMPTS + 40;
    for (std::size_t i = 0; i < posts; ++i)
        server.HandleReport("/proj/tok/" + std::to_string(i + 1), "application/json", "[" + REPORT + "]");
    EXPECT_EQ(server.AttemptCount(), posts);
    const auto attempts = server.Attempts();
    ASSERT_EQ(attempts.size(), StatsServer::RECENT_ATTEMPTS) << "the database holds the rest";
    EXPECT_EQ(attempts.back().path, "/proj/tok/" + std::to_string(posts));
    EXPECT_EQ(server.Store().ReportTotal(), static_cast<std::int64_t>(posts));
}

TEST(LivePageBounds, ABurstLargerThanAPageReachesThePageWhole)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    constexpr int BURST = LivePage::FEED_LIMIT * 2 + 200;
    std::vector<StoredReport> rows;
    for (int i = 0; i < BURST; ++i)
        rows.push_back({0, 1000 + i, i, false, 103, 4, "e" + std::to_string(i), REPORT});
    ASSERT_TRUE(server.Store().Add(rows));

    // The page's walk: ask after the newest id seen while the answer says there is more.
    LivePage page(server.Store(), "127.0.0.1");
    std::set<std::int64_t> seen;
    std::int64_t after = 0;
    for (int polls = 0; polls < 10; ++polls)
    {
        const auto feed = nlohmann::json::parse(page.Feed(after, 0, 0, 2000));
        for (const auto& r : feed["reports"])
            seen.insert(r["id"].get<std::int64_t>());
        if (!feed["reports"].empty())
            after = feed["reports"][0]["id"];
        if (!feed["more"].get<bool>())
            break;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(BURST)) << "no report of the burst is skipped";

    // Older pages, newest first, down to the first report.
    std::set<std::int64_t> older;
    std::int64_t before = after + 1;
    for (int pages = 0; pages < 20; ++pages)
    {
        const auto answer = nlohmann::json::parse(page.Older(before));
        for (const auto& r : answer["reports"])
            older.insert(r["id"].get<std::int64_t>());
        ASSERT_FALSE(answer["reports"].empty());
        before = answer["reports"].back()["id"];
        if (!answer["more"].get<bool>())
            break;
    }
    EXPECT_EQ(older, seen);
}
} // namespace
