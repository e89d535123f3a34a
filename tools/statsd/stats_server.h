/** @file
 * `StatsServer`: the development statistics server (`kelvaro-statsd`), also the peer of the
 * SDK's own tests. It binds 127.0.0.1 by default and serves:
 *
 *   POST <prefix>/<project>/<token>/<milliseconds>   a report post. A prefix ending in "/e"
 *        means the body is Base64 of DES-ECB (PKCS#7) under the report key. The envelope is
 *        checked (Content-Type "application/json", a JSON array of report objects, each with
 *        a known "pn" and a "ct"), each report is stored, and the answer is {"sc":"SUCCESS"};
 *        a bad post gets status 400 and {"sc":"FAIL","error":...}, and no report of it is
 *        stored (the refusal is, with its reason).
 *   GET  <prefix>/cfg?<query>   the A/B test: the "X-Signature" header must be the url-safe
 *        Base64 (no padding) HMAC-SHA256 of "GET\n/cfg\n" + query + "\n" under the access key;
 *        the answer is the plan (a JSON object from the plan file, or a built-in one),
 *        DES-encrypted under the A/B key, in url-safe Base64.
 *
 *   GET  /live   the live page (see live_page.h).
 *
 * Refused posts are stored too, with their reason, for the live page (the newest of them as
 * rows, all of them counted). For tests of failure handling the server can answer the next
 * posts with an error status, answer every post with another body, or wait before answering.
 *
 * Bounds, none of which a real client comes near: a request body of at most `MAX_BODY_BYTES`
 * (413 past it, counted as refused), a report JSON nested at most `MAX_JSON_DEPTH` levels,
 * a read time limit of `READ_TIMEOUT_SECONDS` per read of a request, a worker per open
 * connection (up to `MAX_CONNECTIONS`, so slow clients cannot hold the workers that real
 * posts need), a listen backlog of `LISTEN_BACKLOG`, and a memory of the last
 * `RECENT_ATTEMPTS` posts only (the database holds the rest). On a loopback address every
 * route answers only requests whose Host names a loopback host (see live_page.h).
 *
 * Keys come from a settings file in the SDK's configuration format ("key",
 * "abtestAccessKey", "abtestDesKey", and "project" and "token", which then must match), never
 * from the command line, and are never logged.
 */
#pragma once

#include "tools/statsd/report_store.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

namespace statsd
{
class LivePage;
class ListeningServer;

struct StatsServerOptions
{
    std::string host = "127.0.0.1";
    /// 0: any free port (tests).
    int port = 8765;
    /// The SQLite file of the reports.
    std::filesystem::path database = "statsd.sqlite";
    /// DES key of encrypted report posts; empty: encrypted posts are refused.
    std::string desKey;
    /// When set, the report URL's project and token segments must be these.
    std::string project;
    std::string token;
    /// Key of the A/B request signature; empty: A/B requests are refused.
    std::string abAccessKey;
    /// DES key of the A/B answer.
    std::string abDesKey;
    /// The A/B answer (a JSON object); none: the built-in plan.
    std::optional<std::filesystem::path> planFile;
    /// The first this many posts are answered with `failStatus` (and not stored).
    int failFirst = 0;
    int failStatus = 500;
    /// Answered to every accepted post instead of {"sc":"SUCCESS"} (the reports are stored).
    std::optional<std::string> answer;
    /// Milliseconds each answer waits.
    int delayMs = 0;

    /// Reads the keys, project and token from a settings file in the SDK's configuration
    /// format. Throws std::runtime_error when it cannot be read or is not a JSON object.
    void LoadKeys(const std::filesystem::path& settingsFile);
};

struct Reply
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

/// One post as the server saw it (for tests of ordering and pacing).
struct PostAttempt
{
    std::chrono::steady_clock::time_point at;
    std::string path;
    int status = 0;
    bool stored = false;
    std::string error;
    /// The request text as decrypted (the JSON array), when it could be.
    std::string text;
};

class StatsServer
{
public:
    /// Bytes of a request body: a post carries one report of a few hundred bytes (or a few
    /// joined ones).
    static constexpr std::size_t MAX_BODY_BYTES = 1024 * 1024;
    /// Nesting of a posted report: the SDK writes three levels.
    static constexpr int MAX_JSON_DEPTH = 64;
    static constexpr int READ_TIMEOUT_SECONDS = 2;
    static constexpr int KEEP_ALIVE_SECONDS = 5;
    static constexpr std::size_t MAX_KEEP_ALIVE_REQUESTS = 1000000;
    static constexpr std::size_t MAX_CONNECTIONS = 1024;
    static constexpr int LISTEN_BACKLOG = 1024;
    /// Posts kept in memory for tests (`Attempts`); older ones are only counted.
    static constexpr std::size_t RECENT_ATTEMPTS = 256;

    /// The plan answered without a plan file.
    static constexpr const char* DefaultPlan =
        R"({"success":true,"status":200,"datas":{"infos":{"filter_id":"dev-filter","abtest_id":"dev-abtest",)"
        R"("cfgs":[{"difficulty_number":"001a"}]}}})";

    /// Opens the store. Throws std::runtime_error when it cannot.
    explicit StatsServer(StatsServerOptions options);
    ~StatsServer();
    StatsServer(const StatsServer&) = delete;
    StatsServer& operator=(const StatsServer&) = delete;

    /// Binds and serves on a thread of its own. Throws std::runtime_error when the address
    /// cannot be bound.
    void Start();
    /// The server accepts connections.
    bool IsRunning() const;
    void Stop();
    int Port() const { return _port; }
    /// "http://127.0.0.1:PORT".
    std::string BaseUrl() const;

    ReportStore& Store() { return *_store; }

    // --- The handlers, also callable without HTTP ---
    Reply HandleReport(const std::string& path, const std::string& contentType, const std::string& body);
    Reply HandleAbTest(const std::string& target, const std::string& signature);

    // --- Test controls (any thread) ---
    void FailNext(int count, int status = 500);
    void SetAnswer(std::optional<std::string> answer);
    void SetDelay(std::chrono::milliseconds delay);
    /// The last `RECENT_ATTEMPTS` posts, oldest first (each text cut to 16 KiB).
    std::vector<PostAttempt> Attempts() const;
    /// Every post seen.
    std::size_t AttemptCount() const;

private:
    /// The envelope checks and the storing of one post; `attempt` says what became of it.
    Reply CheckAndStore(const std::string& path, const std::string& contentType, const std::string& body,
                        PostAttempt& attempt);
    /// The A/B answer; fills in what `request` records of it.
    Reply AnswerAbTest(const std::string& query, const std::string& signature, StoredAbRequest& request);
    Reply Refuse(int status, const std::string& error, PostAttempt& attempt);
    void Record(PostAttempt attempt);
    void Delay() const;

    StatsServerOptions _options;
    std::unique_ptr<ReportStore> _store;
    std::unique_ptr<LivePage> _page;
    std::unique_ptr<ListeningServer> _server;
    std::thread _thread;
    int _port = 0;

    mutable std::mutex _mutex;
    int _failRemaining = 0;
    int _failStatus = 500;
    std::optional<std::string> _answer;
    std::atomic<int> _delayMs{0};
    std::deque<PostAttempt> _attempts;
    std::size_t _attemptCount = 0;
};

} // namespace statsd
