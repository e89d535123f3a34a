/** @file
 * The development statistics server: its store (prepared statements, filters, counts), the
 * envelope checks of report posts, plain and encrypted, the A/B endpoint's signature check
 * and encrypted plan, the failure options, and both over real HTTP on 127.0.0.1.
 */
#include "gamesdk/cipher.h"
#include "tests/support/test_support.h"
#include "tools/statsd/live_page.h"
#include "tools/statsd/stats_server.h"

#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

using GameSdk::Cipher;
using namespace statsd;

namespace
{
// Both DES keys have eight characters, the key size DES takes. The access key goes into an HMAC
// instead, which accepts a key of any length.
constexpr const char* KEY = "srvkey01";
constexpr const char* AB_ACCESS = "access";
constexpr const char* AB_KEY = "abkey001";
// The exact text matters, since later tests compare the stored body with it as a string. A store
// that parsed the report and wrote it out with sorted names would put "ct" before "pn" and fail
// them. The event name sits in "op" here, while the ad_show reports below carry theirs in "se".
const std::string REPORT = R"({"pn":4,"ct":"2026-01-02 03:04:05","op":"merge_move","oj":"1"})";

// Settings for a server with its own database inside the test's folder. Port 0 lets the system
// choose a free port, so Port() has a usable value once Start() has run. No plan file is set, so
// the A/B endpoint answers with the default plan unless a test adds one.
StatsServerOptions Options(const testing_support::TempDir& dir)
{
    StatsServerOptions options;
    options.port = 0;
    options.database = dir / "reports.sqlite";
    options.desKey = KEY;
    options.project = "proj";
    options.token = "tok";
    options.abAccessKey = AB_ACCESS;
    options.abDesKey = AB_KEY;
    return options;
}

// Builds the body of an encrypted post: DES first, then Base64 in its default form. The A/B reply
// and its signature pass true for the Base64 variant instead, so the two forms must not be mixed.
std::string Encrypt(const std::string& text, const std::string& key = KEY)
{
    return Cipher::BytesToBase64String(Cipher::EncryptDES(text, key));
}

TEST(ReportStore, StoresListsAndCountsWithBoundValues)
{
    testing_support::TempDir dir;
    {
        // The inner scope destroys this store before the same file is opened again, so the checks
        // below read what reached the disk and not what one object remembers.
        ReportStore store(dir / "r.sqlite");
        // The second value of a row is the time of receipt and the third the time taken from the
        // URL. The three rows go in with one call.
        ASSERT_TRUE(store.Add({{0, 1, 10, false, 103, 4, "merge_move", "{}"},
                               {0, 2, 11, true, 103, 4, "merge_move", "{}"},
                               {0, 3, 12, true, 19, 1, "", "{\"pn\":1}"}}));
        ASSERT_TRUE(store.Add({{0, 4, 13, false, 103, 4, "it's \"quoted\"", "{}"}}));
    }
    ReportStore store(dir / "r.sqlite"); // kept in the file
    EXPECT_EQ(store.ReportTotal(), 4);
    // A filter holds protocol, event and row limit; nullopt leaves a field out and -1 sets no
    // limit. The fourth row also has protocol 103 but another event, so two rows match here.
    const auto moves = store.List({103, std::string("merge_move"), -1});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].urlMs, 10);
    EXPECT_TRUE(moves[1].encrypted);
    EXPECT_EQ(store.List({19, std::nullopt, -1}).at(0).body, "{\"pn\":1}");
    EXPECT_EQ(store.List({std::nullopt, std::string("it's \"quoted\""), -1}).size(), 1u);
    // Pasted into the statement, this text would turn the condition into one that is true for all
    // four rows. Bound as a value it is compared with the event names, and none is equal to it.
    EXPECT_EQ(store.List({std::nullopt, std::string("' OR 1=1 --"), -1}).size(), 0u) << "a value, never SQL";
    EXPECT_EQ(store.List({std::nullopt, std::nullopt, 2}).size(), 2u);

    // Rows are grouped by protocol and event, then sorted by both. Four rows give three groups: 19
    // with an empty event, 103 with "it's...", and 103 with "merge_move", which holds two rows.
    // The apostrophe name comes first within 103 because i sorts before m.
    const auto counts = store.Count();
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].protocol, 19);
    EXPECT_EQ(counts[1].event, "it's \"quoted\"");
    EXPECT_EQ(counts[2].event, "merge_move");
    EXPECT_EQ(counts[2].count, 2);
}

TEST(ReportStore, TheReportCommandsOpenOnlyAFileThatExists)
{
    testing_support::TempDir dir;
    // A plain try block is used because the message is checked as well as the type: it has to tell
    // the user which file was not found.
    try
    {
        ReportStore store(dir / "missing.sqlite", OpenMode::MustExist);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("missing.sqlite does not exist"), std::string::npos) << e.what();
    }
    // SQLite's default open creates a file that is not there. A mistyped path would then look like
    // an empty database, so the mode has to rule that out before or during the open.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.sqlite")) << "no empty file made";
    {
        // The default mode creates the file, and the scope closes it again, so the next line
        // differs from the failing case just in the file being there.
        ReportStore created(dir / "r.sqlite");
    }
    EXPECT_NO_THROW(ReportStore(dir / "r.sqlite", OpenMode::MustExist));
}

TEST(ReportStore, AFileOfAnEarlierServerKeepsItsAbRequests)
{
    testing_support::TempDir dir;
    const auto file = dir / "old.sqlite";
    // The old table is made through SQLite directly, because ReportStore would create the current
    // layout. This one has no columns for the status and the plan.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE ab_requests(id INTEGER PRIMARY KEY AUTOINCREMENT, received_ms INTEGER "
                     "NOT NULL, query TEXT NOT NULL, signature_valid INTEGER NOT NULL);"
                     "INSERT INTO ab_requests(received_ms, query, signature_valid) VALUES(5, 'a=1', 1);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closing the handle first leaves the store as the sole user of the file.
    sqlite3_close(db);

    // Opening has to bring the old table up to the current layout. Creating tables just where none
    // exist would leave this one unchanged, and the insert below would fail on the two columns it
    // lacks.
    ReportStore store(file);
    ASSERT_TRUE(store.AddAbRequest({0, 6, "b=2", true, 200, "{}"}));
    const auto requests = store.AbRequests();
    ASSERT_EQ(requests.size(), 2u);
    // Requests come back oldest first, so the row from the old table leads. It had no status,
    // which reads as 0.
    EXPECT_EQ(requests[0].query, "a=1");
    EXPECT_EQ(requests[0].status, 0);
    EXPECT_EQ(requests[1].plan, "{}");
}

TEST(ReportStore, CountsPostsPerMinute)
{
    testing_support::TempDir dir;
    ReportStore store(dir / "r.sqlite");
    const std::int64_t minute = 60000;
    // A post belongs to the minute its time of receipt falls in, rounded down. 600005 and 659999
    // both belong to 600000, while 720000 opens a minute of its own. The row at 180000 lies before
    // the start passed to CountPerMinute and must drop out.
    ASSERT_TRUE(store.Add({{0, 10 * minute + 5, 1, false, 103, 4, "a", "{}"},
                           {0, 10 * minute + 59999, 1, false, 103, 4, "a", "{}"},
                           {0, 12 * minute, 1, false, 103, 4, "a", "{}"},
                           {0, 3 * minute, 1, false, 103, 4, "a", "{}"}}));
    // At 720001 this refusal shares a minute with an accepted report, so both have to end up in
    // one entry with separate counts.
    ASSERT_TRUE(store.AddRefused({0, 12 * minute + 1, "/x", 404, "not a report URL", false, ""}));
    const auto counts = store.CountPerMinute(10 * minute);
    // Minute 11 received nothing and gets no entry, so a reader of the counts has to fill such
    // gaps itself.
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].minuteMs, 10 * minute);
    EXPECT_EQ(counts[0].reports, 2);
    EXPECT_EQ(counts[0].refused, 0);
    EXPECT_EQ(counts[1].minuteMs, 12 * minute);
    EXPECT_EQ(counts[1].reports, 1);
    EXPECT_EQ(counts[1].refused, 1);
}

TEST(ReportStore, AFileThatCannotBeOpenedIsAClearError)
{
    testing_support::TempDir dir;
    try
    {
        // SQLite cannot open a folder as a database, which makes this a failure that does not
        // depend on file permissions.
        ReportStore store(dir.Path()); // a folder
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find(dir.Path().string()), std::string::npos) << e.what();
    }
}

TEST(StatsServer, AcceptsPlainAndEncryptedReports)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    // One post may carry several reports, and each becomes a row of its own. The serial "pn"
    // selects the stored protocol: 4 gives 103 and 3 gives 105.
    const std::string two = "[" + REPORT + R"(,{"pn":3,"ct":"2026-01-02 03:04:05","se":"ad_show"}])";
    Reply reply = server.HandleReport("/proj/tok/1700000000000", "application/json", two);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"sc":"SUCCESS"})");
    // An "e" segment before the project marks the body as encrypted. The "stats" in front of it
    // shows that a leading path prefix is accepted.
    reply = server.HandleReport("/stats/e/proj/tok/1700000000001", "application/json",
                                Encrypt("[" + REPORT + "]"));
    EXPECT_EQ(reply.status, 200) << reply.body;

    const auto reports = server.Store().List();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].protocol, 103);
    EXPECT_EQ(reports[0].event, "merge_move");
    EXPECT_EQ(reports[0].urlMs, 1700000000000);
    EXPECT_FALSE(reports[0].encrypted);
    EXPECT_EQ(reports[1].protocol, 105);
    EXPECT_EQ(reports[1].event, "ad_show");
    EXPECT_TRUE(reports[2].encrypted);
    // The row holds the decrypted report taken out of its array, character for character as sent.
    EXPECT_EQ(reports[2].body, REPORT);
    // An attempt, unlike a row, keeps the whole decrypted body with its brackets.
    EXPECT_EQ(server.Attempts().back().text, "[" + REPORT + "]");
}

TEST(StatsServer, RefusesABadEnvelopeAndStoresNothing)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    // One post and the status it must get. The name shows up in the failure trace, since the loop
    // runs the same checks for each case.
    struct Case
    {
        const char* name;
        std::string path;
        std::string contentType;
        std::string body;
        int status;
    };
    const std::string plain = "[" + REPORT + "]";
    // The statuses follow what is wrong: 404 for a URL of the wrong shape, 403 for a wrong project
    // or token, 400 for the content type or body. The order of the cases matters, because the
    // checks after the loop pick refusals by index: 3 is the wrong token, 5 the broken JSON, 13
    // the plain body on the encrypted path. A case added in the middle shifts them and changes the
    // total of 16.
    for (const Case& c : {
             Case{"no time segment", "/proj/tok", "application/json", plain, 404},
             {"time not a number", "/proj/tok/12ab", "application/json", plain, 404},
             {"unknown project", "/other/tok/1", "application/json", plain, 403},
             {"wrong token", "/proj/tik/1", "application/json", plain, 403},
             {"form content type", "/proj/tok/1", "application/x-www-form-urlencoded", plain, 400},
             {"not JSON", "/proj/tok/1", "application/json", "[{", 400},
             {"an object, not an array", "/proj/tok/1", "application/json", REPORT, 400},
             {"empty array", "/proj/tok/1", "application/json", "[]", 400},
             {"not an object", "/proj/tok/1", "application/json", "[1]", 400},
             {"unknown serial", "/proj/tok/1", "application/json", R"([{"pn":9,"ct":"2026-01-02 03:04:05"}])",
              400},
             {"no time", "/proj/tok/1", "application/json", R"([{"pn":4}])", 400},
             {"bad time", "/proj/tok/1", "application/json", R"([{"pn":4,"ct":"2026/01/02"}])", 400},
             {"one bad of two", "/proj/tok/1", "application/json", "[" + REPORT + ",{\"pn\":4}]", 400},
             {"plain body on the encrypted path", "/e/proj/tok/1", "application/json", plain, 400},
             {"encrypted under another key", "/e/proj/tok/1", "application/json", Encrypt(plain, "otherkey"),
              400},
             {"encrypted body on the plain path", "/proj/tok/1", "application/json", Encrypt(plain), 400},
         })
    {
        SCOPED_TRACE(c.name);
        const Reply reply = server.HandleReport(c.path, c.contentType, c.body);
        EXPECT_EQ(reply.status, c.status);
        const auto answer = nlohmann::json::parse(reply.body);
        EXPECT_EQ(answer["sc"], "FAIL");
        EXPECT_FALSE(answer["error"].get<std::string>().empty());
    }
    // This covers the case with one bad report of two: the good one must not be stored either, so
    // a batch is checked in full before any row is written.
    EXPECT_EQ(server.Store().ReportTotal(), 0);

    // Every refusal is kept for the live page, with its reason and what could be read of it.
    const auto refused = server.Store().Refused();
    ASSERT_EQ(refused.size(), 16u);
    EXPECT_EQ(refused[3].path, "/proj/tik/1");
    EXPECT_EQ(refused[3].status, 403);
    EXPECT_EQ(refused[3].reason, "wrong token");
    EXPECT_EQ(refused[5].reason, "the body is not a JSON array of reports");
    EXPECT_EQ(refused[5].body, "[{");
    EXPECT_FALSE(refused[5].encrypted);
    EXPECT_TRUE(refused[13].encrypted);
    // The plain body starts with a bracket, which is outside the Base64 alphabet, so it fails
    // before any decryption.
    EXPECT_EQ(refused[13].reason, "the encrypted body is not Base64");
    EXPECT_EQ(refused.back().body, Encrypt(plain)) << "as received when it is not for the path's decoding";
    EXPECT_EQ(server.Store().RefusedTotal(), 16);
    // Given an id and a limit, Refused returns later rows in reverse order. After index 13 just 14
    // and 15 are left, so two come back, with 15 in front.
    const auto newest = server.Store().Refused(refused[13].id, 2);
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0].id, refused[15].id) << "newest first";

    StatsServerOptions noKey = Options(dir);
    noKey.desKey.clear();
    // The first server still has its database open, so this one gets another file.
    noKey.database = dir / "other.sqlite";
    StatsServer keyless(noKey);
    // The body is right for KEY, so the refusal comes from the server having no key to decrypt it
    // with.
    EXPECT_EQ(keyless.HandleReport("/e/proj/tok/1", "application/json", Encrypt(plain)).status, 400);
}

TEST(StatsServer, FailureOptionsForTests)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    const std::string plain = "[" + REPORT + "]";
    // The next two posts fail with 503 although they are valid, and neither is stored. The third
    // is handled normally without any reset.
    server.FailNext(2, 503);
    EXPECT_EQ(server.HandleReport("/proj/tok/1", "application/json", plain).status, 503);
    EXPECT_EQ(server.HandleReport("/proj/tok/1", "application/json", plain).status, 503);
    EXPECT_EQ(server.Store().ReportTotal(), 0);
    // This replaces the body of a successful answer and nothing else; nullopt brings the standard
    // one back.
    server.SetAnswer(R"({"sc":"BUSY"})");
    EXPECT_EQ(server.HandleReport("/proj/tok/1", "application/json", plain).body, R"({"sc":"BUSY"})");
    EXPECT_EQ(server.Store().ReportTotal(), 1) << "a changed answer still stores";
    server.SetAnswer(std::nullopt);
    EXPECT_EQ(server.HandleReport("/proj/tok/1", "application/json", plain).body, R"({"sc":"SUCCESS"})");
    // Attempts include the failed posts: two with 503, one with the changed answer and one normal.
    EXPECT_EQ(server.AttemptCount(), 4u);
    const auto refused = server.Store().Refused();
    // The forced failures are recorded as refusals with their body, so they can be told apart from
    // real ones by the reason.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].status, 503);
    EXPECT_EQ(refused[0].reason, "failure on request");
    EXPECT_EQ(refused[0].body, plain);
}

TEST(StatsServer, AnEncryptedPostThatIsNotJsonIsKeptDecrypted)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    // The text breaks off inside the array, so decoding succeeds and JSON parsing fails. The
    // record then keeps the readable text, whereas a body that could not be decoded stays as
    // received.
    EXPECT_EQ(server.HandleReport("/e/proj/tok/1", "application/json", Encrypt("[{\"pn\":")).status, 400);
    const auto refused = server.Store().Refused();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].encrypted);
    EXPECT_EQ(refused[0].body, "[{\"pn\":");
    // A body of twice the limit must be cut to exactly the limit in the record.
    const std::string large(RefusedPost::BODY_LIMIT * 2, 'x');
    server.HandleReport("/proj/tok/1", "application/json", large);
    EXPECT_EQ(server.Store().Refused().back().body.size(), RefusedPost::BODY_LIMIT);
}

// Signs a request as the A/B client does: method, path and query, each ended by a newline, under
// HMAC-SHA256. The signed path is "/cfg" although requests go to "/ab/cfg", so the prefix is not
// part of the signature.
std::string Signature(const std::string& query, const std::string& key = AB_ACCESS)
{
    return Cipher::BytesToBase64String(Cipher::EncryptHmacSHA256("GET\n/cfg\n" + query + "\n", key), true);
}

TEST(StatsServer, AnswersASignedAbRequestWithTheEncryptedPlan)
{
    testing_support::TempDir dir;
    StatsServerOptions options = Options(dir);
    options.planFile = dir / "plan.json";
    // The temporary stream closes at the end of this statement, so the plan is on disk before the
    // server starts.
    std::ofstream(*options.planFile) << R"({"success":true,"datas":{"infos":{"abtest_id":"A7"}}})";
    StatsServer server(options);
    // The signature covers the query as raw text, so the empty campaign value has to stay in it.
    // Dropping or re-encoding a parameter would give another signature.
    const std::string query = "gzip=0&sid=s&campaign=";
    const Reply reply = server.HandleAbTest("/ab/cfg?" + query, Signature(query));
    ASSERT_EQ(reply.status, 200) << reply.body;
    // The reply uses the Base64 form without padding, so decoding below needs the same flag.
    EXPECT_EQ(reply.body.find('='), std::string::npos);
    const auto plan =
        Cipher::GetString(Cipher::DecryptDES(Cipher::BytesFromBase64String(reply.body, true), AB_KEY));
    EXPECT_EQ(nlohmann::json::parse(plan)["datas"]["infos"]["abtest_id"], "A7");

    // Two ways to get a 403: the right query signed with another key, and a query extended after
    // it was signed.
    EXPECT_EQ(server.HandleAbTest("/ab/cfg?" + query, Signature(query, "other")).status, 403);
    EXPECT_EQ(server.HandleAbTest("/ab/cfg?" + query + "&x=1", Signature(query)).status, 403);
    const auto requests = server.Store().AbRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].signatureValid);
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(nlohmann::json::parse(requests[0].plan)["datas"]["infos"]["abtest_id"], "A7")
        << "the plan served";
    EXPECT_FALSE(requests[1].signatureValid);
    EXPECT_EQ(requests[1].status, 403);
    // A refused request is still logged, but with an empty plan, because none was served.
    EXPECT_EQ(requests[1].plan, "");
    EXPECT_EQ(requests[2].query, query + "&x=1");

    // The server is already running, and the change still takes effect, so the plan file is read
    // for a request and not once at construction. Invalid JSON there is the server's own fault,
    // hence 500 and not a 4xx.
    std::ofstream(*options.planFile) << "not json";
    EXPECT_EQ(server.HandleAbTest("/ab/cfg?" + query, Signature(query)).status, 500);
}

TEST(StatsServer, ServesOverHttpOnLoopback)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    server.Start();
    // The port chosen by the system is known after Start(), so the client must be created later
    // than that.
    ASSERT_GT(server.Port(), 0);
    EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.Port()));
    httplib::Client client("127.0.0.1", server.Port());
    auto post = client.Post("/e/proj/tok/5", Encrypt("[" + REPORT + "]"), "application/json");
    // A result is empty when the connection failed; the fatal check keeps the next lines from
    // reading through it.
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    EXPECT_EQ(post->body, R"({"sc":"SUCCESS"})");
    const std::string query = "a=1&b=2";
    auto get = client.Get("/ab/cfg?" + query, {{"X-Signature", Signature(query)}});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(server.Store().AbRequests().at(0).query, query) << "the query as sent, not decoded";
    server.Stop();
    // The GET adds an A/B request but no report, and the store stays readable after Stop().
    EXPECT_EQ(server.Store().ReportTotal(), 1);
}

TEST(LivePage, ServesItsFilesAndTheFeedOnLoopbackNames)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    server.Start();
    httplib::Client client("127.0.0.1", server.Port());
    auto page = client.Get("/live");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<script src=\"/live/app.js\""), std::string::npos);
    // The policy limits the page's own requests to the server it came from, which is all the feed
    // needs.
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("connect-src 'self'"),
              std::string::npos);
    for (const char* file : {"/live/app.js", "/live/style.css"})
    {
        auto got = client.Get(file);
        ASSERT_TRUE(got) << file;
        EXPECT_EQ(got->status, 200) << file;
        // The size check catches a file that is served with status 200 but is empty or a stub.
        EXPECT_GT(got->body.size(), 500u) << file;
    }
    EXPECT_EQ(client.Get("/live/missing.js")->status, 404);

    // A name that is not this machine's: a page elsewhere that made its name point here.
    auto foreign =
        client.Get("/live/api/feed", {{"Host", "reports.example:" + std::to_string(server.Port())}});
    ASSERT_TRUE(foreign);
    // The port in the Host header is correct, so the name alone causes the refusal. The next check
    // shows that localhost passes, even without a port.
    EXPECT_EQ(foreign->status, 403);
    EXPECT_EQ(client.Get("/live", {{"Host", "localhost"}})->status, 200);
    server.Stop();
}

TEST(LivePage, TheFeedGivesWhatArrivedAfterTheIdsSeen)
{
    testing_support::TempDir dir;
    StatsServer server(Options(dir));
    const std::string two = "[" + REPORT + R"(,{"pn":3,"ct":"2026-01-02 03:04:05","se":"ad_show"}])";
    ASSERT_EQ(server.HandleReport("/proj/tok/1", "application/json", two).status, 200);
    ASSERT_EQ(server.HandleReport("/proj/tik/1", "application/json", "[" + REPORT + "]").status, 403);
    const std::string query = "q=1";
    ASSERT_EQ(server.HandleAbTest("/ab/cfg?" + query, Signature(query)).status, 200);
    // These bytes are not valid UTF-8. The JSON library throws by default when it writes such a
    // string, so the feed has to replace or drop them or one odd post would break it for good.
    server.HandleReport("/proj/tok/1", "application/json", "\xff\xfe not text");

    LivePage page(server.Store(), "127.0.0.1");
    // Taking the time from a stored row, not from the clock, keeps the chart window around the
    // posts above.
    const auto now = server.Store().List().back().receivedMs;
    // The first three arguments are the last ids seen for reports, refusals and A/B requests. Zero
    // for each asks for everything.
    auto feed = nlohmann::json::parse(page.Feed(0, 0, 0, now));
    ASSERT_EQ(feed["reports"].size(), 2u);
    EXPECT_EQ(feed["reports"][0]["event"], "ad_show") << "newest first";
    EXPECT_EQ(feed["reports"][0]["protocol"], 105);
    EXPECT_EQ(feed["reports"][1]["body"], REPORT);
    EXPECT_EQ(feed["reports"][1]["encrypted"], false);
    ASSERT_EQ(feed["refused"].size(), 2u);
    EXPECT_EQ(feed["refused"][1]["reason"], "wrong token");
    EXPECT_EQ(feed["refused"][0]["reason"], "the body is not a JSON array of reports");
    ASSERT_EQ(feed["ab"].size(), 1u);
    EXPECT_EQ(feed["ab"][0]["status"], 200);
    EXPECT_EQ(nlohmann::json::parse(feed["ab"][0]["plan"].get<std::string>()),
              nlohmann::json::parse(StatsServer::DefaultPlan));
    int reports = 0, refusedPosts = 0; // in one minute, or two when a minute ended between the posts
    for (const auto& minute : feed["minutes"])
    {
        reports += minute["reports"].get<int>();
        refusedPosts += minute["refused"].get<int>();
    }
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(refusedPosts, 2);
    EXPECT_EQ(feed["totals"]["reports"], 2);

    // The lists are newest first, so element 0 carries the highest id, the one a page sends with
    // its next request.
    const std::int64_t lastReport = feed["reports"][0]["id"];
    const std::int64_t lastRefused = feed["refused"][0]["id"];
    const std::int64_t lastAb = feed["ab"][0]["id"];
    feed = nlohmann::json::parse(page.Feed(lastReport, lastRefused, lastAb, now));
    EXPECT_TRUE(feed["reports"].empty() && feed["refused"].empty() && feed["ab"].empty());
    ASSERT_EQ(server.HandleReport("/proj/tok/2", "application/json", "[" + REPORT + "]").status, 200);
    // The same ids as before now give one report, the one just posted. Its url_ms of 2 comes from
    // the last path segment.
    feed = nlohmann::json::parse(page.Feed(lastReport, lastRefused, lastAb, now));
    ASSERT_EQ(feed["reports"].size(), 1u);
    EXPECT_EQ(feed["reports"][0]["url_ms"], 2);
    // An hour later the chart's half hour holds none of them.
    EXPECT_TRUE(nlohmann::json::parse(page.Feed(0, 0, 0, now + 3600 * 1000))["minutes"].empty());
}

TEST(StatsServer, KeysComeFromASettingsFile)
{
    testing_support::TempDir dir;
    std::ofstream(dir / "keys.json")
        << R"({"key":"k1","project":"p","token":"t","abtestAccessKey":"a","abtestDesKey":"d"})";
    StatsServerOptions options;
    options.LoadKeys(dir / "keys.json");
    EXPECT_EQ(options.desKey, "k1");
    EXPECT_EQ(options.project, "p");
    EXPECT_EQ(options.token, "t");
    EXPECT_EQ(options.abAccessKey, "a");
    EXPECT_EQ(options.abDesKey, "d");
    // Valid JSON of the wrong kind must fail too. The JSON library's own exceptions do not derive
    // from runtime_error, so LoadKeys has to report its problems itself, not let those through.
    std::ofstream(dir / "bad.json") << "[]";
    EXPECT_THROW(options.LoadKeys(dir / "bad.json"), std::runtime_error);
    EXPECT_THROW(options.LoadKeys(dir / "missing.json"), std::runtime_error);
}
} // namespace
