/** @file
 * Cross-origin answers of the statistics server over real HTTP on 127.0.0.1: a preflight
 * and a report post from a page on this machine are allowed, any other origin is not.
 */
#include "tests/support/test_support.h"
#include "tools/statsd/cors.h"
#include "tools/statsd/stats_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace statsd;

namespace
{
// Checks the origin rule at two levels: the bare predicate against a table, then the headers a
// running server sends to an HTTP client. Both posts carry this same report, so the origin decides
// how their answers differ.
const std::string REPORT = R"([{"pn":4,"ct":"2026-01-02 03:04:05","op":"merge_move","oj":"1"}])";

TEST(Cors, LoopbackOriginsAreTheMachinesOwnPagesOnly)
{
    struct Case
    {
        const char* origin;
        bool loopback;
    };
    // The whole host has to match, not its beginning: 127.0.0.1.example.com starts like a loopback
    // address but is another machine's name. A port must be a number in range, so 80a and 123456
    // fail, and ftp fails on its scheme although the host is loopback. Browsers send "null" for
    // pages without a usable origin.
    for (const Case& c : {Case{"http://127.0.0.1:8080", true}, Case{"http://localhost:3000", true},
                          Case{"http://[::1]:8080", true}, Case{"https://127.0.0.1", true},
                          Case{"http://127.0.0.1.example.com", false},
                          Case{"http://localhost.evil:80", false}, Case{"http://127.0.0.1:80a", false},
                          Case{"http://127.0.0.1:123456", false}, Case{"file://", false}, Case{"null", false},
                          Case{"", false}, Case{"http://example.com", false}, Case{"ftp://127.0.0.1", false}})
        EXPECT_EQ(IsLoopbackOrigin(c.origin), c.loopback) << c.origin;
}

TEST(Cors, APageOnThisMachinePassesThePreflightAndReadsTheAnswer)
{
    testing_support::TempDir dir;
    StatsServerOptions options;
    options.port = 0;
    options.database = dir / "reports.sqlite";
    options.project = "proj";
    options.token = "tok";
    StatsServer server(options);
    server.Start();
    httplib::Client client(server.BaseUrl());

    // What a browser asks before a cross-origin JSON post with an extra header; both header names
    // must come back in the answer.
    httplib::Headers ask = {{"Origin", "http://127.0.0.1:8080"},
                            {"Access-Control-Request-Method", "POST"},
                            {"Access-Control-Request-Headers", "content-type, x-signature"}};
    auto preflight = client.Options("/proj/tok/1700000000000", ask);
    // The result is empty when no answer arrived, so this stops the test before it is
    // dereferenced.
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"), "content-type, x-signature");

    auto post = client.Post("/proj/tok/1700000000000", {{"Origin", "http://127.0.0.1:8080"}}, REPORT,
                            "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200) << post->body;
    EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
    // One row after two requests: the preflight itself stores nothing.
    EXPECT_EQ(server.Store().List().size(), 1u);

    // Another origin: no permission, in the preflight or on the answer.
    ask.erase("Origin");
    // `Headers` is a multimap, so without the erase above this would add a second Origin beside
    // the loopback one.
    ask.emplace("Origin", "http://example.com");
    auto refused = client.Options("/proj/tok/1700000000001", ask);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin"));
    auto foreign = client.Post("/proj/tok/1700000000001", {{"Origin", "http://example.com"}}, REPORT,
                               "application/json");
    ASSERT_TRUE(foreign);
    // Without this header a browser withholds the answer from the page's script.
    EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
    server.Stop();
}
} // namespace
