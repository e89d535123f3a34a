/** @file
 * The development statistics server's handling of requests, as the HTTP front hands them
 * over: a report post (`StatsServer::HandleReport`: the URL path, the Content-Type, the body,
 * plain or DES-encrypted) and an A/B request (`HandleAbTest`: the target with its query and
 * the signature header). The input is split at NUL bytes into path, content type, body and
 * signature; the body is tried as sent and, on the encrypted path, as the text a client
 * encrypted (so that the JSON checks behind the cipher are reached by inputs that mean
 * something).
 *
 * Rules: nothing throws or crashes (a report nested 100,000 levels deep included); a post is
 * answered 200 exactly when its reports were stored, and every other answer is one of 400,
 * 403, 404 and 413 with {"sc":"FAIL","error":...}, stores no report and counts one refusal;
 * an A/B request with a wrong signature is 403.
 */
#include "fuzz/fuzz_support.h"
#include "gamesdk/cipher.h"
#include "tools/statsd/stats_server.h"

#include <memory>
#include <nlohmann/json.hpp>

using GameSdk::Cipher;
using statsd::StatsServer;

namespace
{
/// Placeholder keys of this target's own (8-byte DES keys that are not weak).
constexpr const char* REPORT_KEY = "fuzzkey1";
constexpr const char* AB_ACCESS = "fuzz-access";
constexpr const char* AB_KEY = "fuzzkey2";

std::unique_ptr<StatsServer> g_server;

void Setup()
{
    statsd::StatsServerOptions options;
    options.port = 0;
    options.database = fuzz::ScratchDir() / "statsd.sqlite";
    options.desKey = REPORT_KEY;
    options.project = "proj";
    options.token = "tok";
    options.abAccessKey = AB_ACCESS;
    options.abDesKey = AB_KEY;
    g_server = std::make_unique<StatsServer>(options);
}

fuzz::Seeds MakeSeeds()
{
    const std::string report = R"({"pn":4,"ct":"2026-01-02 03:04:05","op":"merge_move","oj":"1"})";
    fuzz::Seeds seeds;
    seeds.emplace_back(
        "plain", fuzz::JoinParts({"/proj/tok/1700000000000", "application/json", "[" + report + "]", ""}));
    seeds.emplace_back("encrypted",
                       fuzz::JoinParts({"/e/proj/tok/1", "application/json", "[" + report + "]", ""}));
    seeds.emplace_back(
        "two", fuzz::JoinParts({"/stats/proj/tok/2", "application/json",
                                "[" + report + R"(,{"pn":3,"ct":"2026-01-02 03:04:05","se":"ad"}])", ""}));
    seeds.emplace_back("deep",
                       fuzz::JoinParts({"/proj/tok/3", "application/json",
                                        "[" + std::string(200, '[') + std::string(200, ']') + "]", ""}));
    seeds.emplace_back("wrong token",
                       fuzz::JoinParts({"/proj/tik/1", "application/json", "[" + report + "]", ""}));
    seeds.emplace_back("ab", fuzz::JoinParts({"/ab/cfg?gzip=0&sid=s", "", "", "sig"}));
    return seeds;
}

void CheckAnswer(const statsd::Reply& reply, std::int64_t storedBefore, std::int64_t refusedBefore)
{
    auto& store = g_server->Store();
    if (reply.status == 200)
    {
        fuzz::Check(store.ReportTotal() > storedBefore, "an accepted post stores its reports");
        fuzz::Check(store.RefusedTotal() == refusedBefore, "an accepted post is not counted as refused");
        return;
    }
    fuzz::Check(reply.status == 400 || reply.status == 403 || reply.status == 404 || reply.status == 413,
                "a refusal is 400, 403, 404 or 413");
    fuzz::Check(store.ReportTotal() == storedBefore, "a refused post stores no report");
    fuzz::Check(store.RefusedTotal() == refusedBefore + 1, "a refused post is counted once");
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    fuzz::Check(answer.is_object() && answer.value("sc", "") == "FAIL" && answer.contains("error"),
                "a refusal answers {\"sc\":\"FAIL\",\"error\":...}");
}

void Post(const std::string& path, const std::string& contentType, const std::string& body)
{
    auto& store = g_server->Store();
    const auto stored = store.ReportTotal();
    const auto refused = store.RefusedTotal();
    CheckAnswer(g_server->HandleReport(path, contentType, body), stored, refused);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = fuzz::SplitParts(data, size, 4);
    const std::string& path = parts[0];
    const std::string& contentType = parts[1];
    const std::string& body = parts[2];

    Post(path, contentType, body);
    // The body as the text a client encrypted, on the encrypted path.
    if (!body.empty())
        Post("/e" + path, contentType, Cipher::BytesToBase64String(Cipher::EncryptDES(body, REPORT_KEY)));

    const auto ab = g_server->HandleAbTest(path, parts[3]);
    fuzz::Check(ab.status == 200 || ab.status == 403, "an A/B request is answered or refused");
    return 0;
}
