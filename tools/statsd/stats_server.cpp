#include "tools/statsd/stats_server.h"

#include "gamesdk/cipher.h"
#include "tools/statsd/connection_workers.h"
#include "tools/statsd/live_page.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>

namespace statsd
{
namespace
{
using GameSdk::Cipher;
using Json = nlohmann::ordered_json;

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string ReadText(const std::filesystem::path& file)
{
    // Binary mode keeps the bytes as they are on disk. An empty file gives an empty string, which
    // the callers then reject as not being a JSON object.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("statsd: cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FailBody(const std::string& error)
{
    // Built through the JSON library because some messages contain quotes, such as the one naming
    // "pn", and these must be escaped.
    return Json{{"sc", "FAIL"}, {"error", error}}.dump();
}

/// Compares without stopping at the first difference, so the time taken says nothing
/// about how much of a signature was right.
bool SameText(const std::string& a, const std::string& b)
{
    // A length difference is noted up front because the loop covers only the shorter text: "ab"
    // against "abc" finds no differing byte, yet diff starts at 1 and the result is false.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

/// The segments of "<prefix>/<project>/<token>/<milliseconds>". Read by hand: a path of a
/// few kilobytes must cost no more than its length.
struct ReportPath
{
    std::string prefix, project, token, ms;
};

std::optional<ReportPath> SplitReportPath(const std::string& path)
{
    std::string_view rest = path;
    std::string_view parts[3]; // project, token, milliseconds
    for (int i = 2; i >= 0; --i)
    {
        const std::size_t slash = rest.rfind('/');
        if (slash == std::string_view::npos || slash + 1 == rest.size())
            return std::nullopt;
        parts[i] = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    const std::string_view ms = parts[2];
    if (ms.size() > 19 || ms.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return ReportPath{std::string(rest), std::string(parts[0]), std::string(parts[1]), std::string(ms)};
}

bool IsEncryptedPrefix(const std::string& prefix)
{
    return prefix == "/e" || prefix.ends_with("/e");
}

/// "yyyy-MM-dd HH:mm:ss", digits where the form has letters.
bool IsReportTime(const std::string& text)
{
    constexpr std::string_view FORM = "0000-00-00 00:00:00";
    if (text.size() != FORM.size())
        return false;
    for (std::size_t i = 0; i < FORM.size(); ++i)
        if (FORM[i] == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != FORM[i])
            return false;
    return true;
}

/// The parsed body, or a discarded value when it is not JSON; `tooDeep` when it nests deeper
/// than the bound (its values are not kept: writing them out again would recurse as deep).
Json ParseBody(const std::string& text, bool& tooDeep)
{
    tooDeep = false;
    Json parsed = Json::parse(
        text,
        [&tooDeep](int depth, Json::parse_event_t, Json&)
        {
            tooDeep = tooDeep || depth > StatsServer::MAX_JSON_DEPTH;
            return !tooDeep;
        },
        false);
    return tooDeep ? Json(Json::value_t::discarded) : parsed;
}
} // namespace

/// The HTTP server with the listen backlog this server needs (the library's is 5, built in).
class ListeningServer : public httplib::Server
{
public:
    bool SetBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
};

void StatsServerOptions::LoadKeys(const std::filesystem::path& settingsFile)
{
    // With exceptions off, malformed JSON gives a discarded value, which is not an object, so one
    // test covers both cases.
    const Json settings = Json::parse(ReadText(settingsFile), nullptr, false);
    if (!settings.is_object())
        throw std::runtime_error("statsd: " + settingsFile.string() + " is not a JSON object");
    // A missing key or a value that is not a string becomes "". All five fields are overwritten,
    // so anything set in them before this call is lost.
    const auto text = [&settings](const char* key)
    {
        const auto it = settings.find(key);
        return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    desKey = text("key");
    project = text("project");
    token = text("token");
    abAccessKey = text("abtestAccessKey");
    abDesKey = text("abtestDesKey");
}

// The parameter is moved into _options first, so the later initializers must read _options. This
// relies on _options being declared before the other members in the class.
StatsServer::StatsServer(StatsServerOptions options)
    : _options(std::move(options)), _store(std::make_unique<ReportStore>(_options.database)),
      _failRemaining(_options.failFirst), _failStatus(_options.failStatus), _answer(_options.answer),
      _delayMs(_options.delayMs)
{
    _page = std::make_unique<LivePage>(*_store, _options.host);
}

StatsServer::~StatsServer()
{
    // The thread uses this object's members, so it must be joined before they are destroyed;
    // destroying a joinable std::thread would also end the process.
    Stop();
}

void StatsServer::Start()
{
    _server = std::make_unique<ListeningServer>();
    httplib::Server& s = *_server;
    s.new_task_queue = [] { return new ConnectionWorkers(MAX_CONNECTIONS); };
    s.set_tcp_nodelay(true);
    s.set_read_timeout(READ_TIMEOUT_SECONDS, 0);
    s.set_write_timeout(READ_TIMEOUT_SECONDS, 0);
    s.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    s.set_keep_alive_max_count(MAX_KEEP_ALIVE_REQUESTS);
    s.set_payload_max_length(MAX_BODY_BYTES);
    // Every route, not only the page's: a web site that makes its name point at this machine
    // must neither read the reports nor store any through a visitor's browser.
    s.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res)
        {
            if (_page->AllowsHost(req.get_header_value("Host")))
                return httplib::Server::HandlerResponse::Unhandled;
            res.status = 403;
            res.set_content("this server answers on 127.0.0.1, localhost or [::1] only\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });
    s.set_error_handler(
        [this](const httplib::Request& req, httplib::Response& res)
        {
            if (res.status != 413)
                return;
            // Cut off before any handler ran: still a refused post, counted and shown.
            PostAttempt attempt{std::chrono::steady_clock::now(), req.path, 0, false, {}, {}};
            const std::string reason = "the body is larger than " + std::to_string(MAX_BODY_BYTES) + " bytes";
            Refuse(413, reason, attempt);
            _store->AddRefused({0, NowMs(), req.path, 413, reason, false, {}});
            res.set_content(FailBody(reason), "application/json");
        });
    s.Post(R"(/.*)",
           [this](const httplib::Request& req, httplib::Response& res)
           {
               const Reply reply = HandleReport(req.path, req.get_header_value("Content-Type"), req.body);
               res.status = reply.status;
               res.set_content(reply.body, reply.contentType);
           });
    s.Get(R"((.*)/cfg)",
          [this](const httplib::Request& req, httplib::Response& res)
          {
              const Reply reply = HandleAbTest(req.target, req.get_header_value("X-Signature"));
              res.status = reply.status;
              res.set_content(reply.body, reply.contentType);
          });
    _page->AddRoutes(s);

    if (_options.port == 0)
        _port = s.bind_to_any_port(_options.host);
    else
        _port = s.bind_to_port(_options.host, _options.port) ? _options.port : -1;
    if (_port <= 0)
        throw std::runtime_error("statsd: cannot listen on " + _options.host + ":" +
                                 std::to_string(_options.port));
    // Many clients connecting at once wait in the backlog instead of being retried by
    // their systems a second later.
    if (!_server->SetBacklog(LISTEN_BACKLOG))
        throw std::runtime_error("statsd: cannot set the listen backlog");

    auto ended = std::make_shared<std::atomic<bool>>(false);
    _thread = std::thread(
        [this, ended]
        {
            _server->listen_after_bind();
            *ended = true;
        });
    // `stop` only ends a loop that runs: wait for it before anyone can ask.
    while (!_server->is_running() && !*ended)
        std::this_thread::yield();
}

bool StatsServer::IsRunning() const
{
    return _server && _server->is_running();
}

void StatsServer::Stop()
{
    // Can be called before Start or repeatedly: without a server or a joinable thread the steps
    // are skipped.
    if (_server)
        _server->stop();
    if (_thread.joinable())
        _thread.join();
}

std::string StatsServer::BaseUrl() const
{
    return "http://" + _options.host + ":" + std::to_string(_port);
}

void StatsServer::Delay() const
{
    if (const int ms = _delayMs.load(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Reply StatsServer::Refuse(int status, const std::string& error, PostAttempt& attempt)
{
    // Fills in the caller's attempt as well as the log, since HandleReport later reads the status
    // and error for the refused row.
    attempt.status = status;
    attempt.error = error;
    Record(attempt);
    return {status, FailBody(error)};
}

void StatsServer::Record(PostAttempt attempt)
{
    attempt.text.resize(std::min(attempt.text.size(), RefusedPost::BODY_LIMIT));
    std::lock_guard lock(_mutex);
    ++_attemptCount;
    _attempts.push_back(std::move(attempt));
    while (_attempts.size() > RECENT_ATTEMPTS)
        _attempts.pop_front();
}

Reply StatsServer::HandleReport(const std::string& path, const std::string& contentType,
                                const std::string& body)
{
    Delay();
    PostAttempt attempt{std::chrono::steady_clock::now(), path, 0, false, {}, {}};
    Reply reply;
    {
        std::lock_guard lock(_mutex);
        if (_failRemaining > 0)
        {
            --_failRemaining;
            attempt.status = _failStatus;
            attempt.error = "failure on request";
            reply = {_failStatus, FailBody(attempt.error)};
        }
    }
    if (attempt.status != 0)
        Record(attempt);
    if (attempt.status == 0)
        reply = CheckAndStore(path, contentType, body, attempt);
    if (!attempt.stored)
    {
        const auto segments = SplitReportPath(path);
        const bool encrypted = segments && IsEncryptedPrefix(segments->prefix);
        _store->AddRefused({0, NowMs(), path, attempt.status, attempt.error, encrypted,
                            attempt.text.empty() ? body : attempt.text});
    }
    return reply;
}

Reply StatsServer::CheckAndStore(const std::string& path, const std::string& contentType,
                                 const std::string& body, PostAttempt& attempt)
{
    const auto segments = SplitReportPath(path);
    if (!segments)
        return Refuse(404, "not a report URL: <prefix>/<project>/<token>/<milliseconds>", attempt);
    const std::string& prefix = segments->prefix;
    if (!_options.project.empty() && segments->project != _options.project)
        return Refuse(403, "unknown project", attempt);
    if (!_options.token.empty() && !SameText(segments->token, _options.token))
        return Refuse(403, "wrong token", attempt);
    std::int64_t urlMs = 0;
    const std::string& ms = segments->ms;
    if (std::from_chars(ms.data(), ms.data() + ms.size(), urlMs).ec != std::errc())
        return Refuse(400, "the URL's time is not a number", attempt);
    if (contentType != "application/json")
        return Refuse(400, "Content-Type must be application/json", attempt);

    if (body.size() > MAX_BODY_BYTES)
        return Refuse(413, "the body is larger than " + std::to_string(MAX_BODY_BYTES) + " bytes", attempt);
    const bool encrypted = IsEncryptedPrefix(prefix);
    std::string text = body;
    if (encrypted)
    {
        if (_options.desKey.empty())
            return Refuse(400, "an encrypted post, and this server has no report key", attempt);
        const auto bytes = Cipher::TryBytesFromBase64String(body);
        if (!bytes || bytes->empty())
            return Refuse(400, "the encrypted body is not Base64", attempt);
        const GameSdk::Bytes plain = Cipher::DecryptDES(*bytes, _options.desKey);
        if (plain.empty())
            return Refuse(400, "the body does not decrypt under the report key", attempt);
        text.assign(plain.begin(), plain.end());
    }
    attempt.text = text;

    bool tooDeep = false;
    const Json reports = ParseBody(text, tooDeep);
    if (tooDeep)
        return Refuse(400, "the body is nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels",
                      attempt);
    if (!reports.is_array() || reports.empty())
        return Refuse(400, "the body is not a JSON array of reports", attempt);
    std::vector<StoredReport> rows;
    const std::int64_t now = NowMs();
    for (const Json& report : reports)
    {
        if (!report.is_object())
            return Refuse(400, "a report is not a JSON object", attempt);
        const auto pn = report.find("pn");
        if (pn == report.end() || !pn->is_number_integer() || ProtocolOfSerial(pn->get<int>()) == 0)
            return Refuse(400, "a report has no known \"pn\"", attempt);
        const auto ct = report.find("ct");
        if (ct == report.end() || !ct->is_string() || !IsReportTime(ct->get<std::string>()))
            return Refuse(400, "a report has no \"ct\" of the form yyyy-MM-dd HH:mm:ss", attempt);
        const int protocol = ProtocolOfSerial(pn->get<int>());
        const char* eventKey = protocol == 105 ? "se" : "op";
        const auto event = report.find(eventKey);
        rows.push_back(
            {0, now, urlMs, encrypted, protocol, pn->get<int>(),
             event != report.end() && event->is_string() ? event->get<std::string>() : std::string(),
             report.dump()});
    }
    if (!_store->Add(rows))
        return Refuse(500, "the reports cannot be stored", attempt);

    attempt.stored = true;
    attempt.status = 200;
    std::optional<std::string> answer;
    {
        std::lock_guard lock(_mutex);
        answer = _answer;
    }
    Record(attempt);
    return {200, answer ? *answer : std::string(R"({"sc":"SUCCESS"})")};
}

Reply StatsServer::HandleAbTest(const std::string& target, const std::string& signature)
{
    Delay();
    const std::size_t mark = target.find('?');
    const std::string query = mark == std::string::npos ? std::string() : target.substr(mark + 1);
    // Starts as unsigned with no plan, so a request refused early is stored that way.
    StoredAbRequest request{0, NowMs(), query, false, 0, {}};
    const Reply reply = AnswerAbTest(query, signature, request);
    request.status = reply.status;
    _store->AddAbRequest(request);
    return reply;
}

Reply StatsServer::AnswerAbTest(const std::string& query, const std::string& signature,
                                StoredAbRequest& request)
{
    if (_options.abAccessKey.empty())
        return {403, FailBody("this server has no A/B access key")};
    // The signed path is the fixed "/cfg", whatever prefix the request used: "/x/cfg?a=1" is
    // signed as "GET\n/cfg\na=1\n".
    const std::string expected = Cipher::BytesToBase64String(
        Cipher::EncryptHmacSHA256("GET\n/cfg\n" + query + "\n", _options.abAccessKey), true);
    request.signatureValid = SameText(signature, expected);
    if (!request.signatureValid)
        return {403, FailBody("bad signature")};
    if (!Cipher::DesKeyProblem(_options.abDesKey).empty())
        return {500, FailBody("this server has no usable A/B key")};

    std::string plan = DefaultPlan;
    if (_options.planFile)
    {
        try
        {
            // Read anew for each request, so an edited plan applies without a restart.
            plan = ReadText(*_options.planFile);
        }
        catch (const std::runtime_error& e)
        {
            return {500, FailBody(e.what())};
        }
        if (!Json::parse(plan, nullptr, false).is_object())
            return {500, FailBody("the plan file is not a JSON object")};
    }
    // Recorded in plain form and only once every check has passed.
    request.plan = plan;
    return {200, Cipher::BytesToBase64String(Cipher::EncryptDES(plan, _options.abDesKey), true),
            "text/plain"};
}

void StatsServer::FailNext(int count, int status)
{
    std::lock_guard lock(_mutex);
    // Replaces any failures still pending instead of adding to them; 0 cancels them.
    _failRemaining = count;
    _failStatus = status;
}

void StatsServer::SetAnswer(std::optional<std::string> answer)
{
    std::lock_guard lock(_mutex);
    _answer = std::move(answer);
}

void StatsServer::SetDelay(std::chrono::milliseconds delay)
{
    // Atomic, so no lock is needed; a request already waiting keeps its old delay.
    _delayMs = static_cast<int>(delay.count());
}

std::vector<PostAttempt> StatsServer::Attempts() const
{
    std::lock_guard lock(_mutex);
    return {_attempts.begin(), _attempts.end()};
}

std::size_t StatsServer::AttemptCount() const
{
    std::lock_guard lock(_mutex);
    return _attemptCount;
}

} // namespace statsd
