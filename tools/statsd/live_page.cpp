/*
 * Serves a browser page and the two JSON endpoints it polls, reading from a ReportStore it neither
 * owns nor changes. AddRoutes wraps each handler in one guard that sets the security headers and
 * checks the Host header before the handler runs. Feed gathers what is newer than the ids the page
 * last saw, and Older pages backwards through the reports. The routes capture this object, so it
 * must outlive the server's use of them.
 */
#include "tools/statsd/live_page.h"

#include "tools/statsd/report_store.h"
#include "tools/statsd/web_files.h"

#include <charconv>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string_view>

namespace statsd
{
namespace
{
using Json = nlohmann::ordered_json;

/// The page may load only its own files and talk only to this server.
constexpr const char* CONTENT_POLICY = "default-src 'none'; script-src 'self'; style-src 'self'; "
                                       "img-src 'self' data:; connect-src 'self'; base-uri 'none'; "
                                       "form-action 'none'; frame-ancestors 'none'";

/// The feed's type. Not plain "application/json": the HTTP library compresses that for a
/// browser, with brotli at its slowest setting (a tenth of a second per answer of a burst),
/// and the page reads its feed from this machine.
constexpr const char* FEED_TYPE = "application/json; charset=utf-8";

const embedded::File* FindFile(std::string_view name)
{
    for (const embedded::File& file : embedded::FILES)
        if (name == file.name)
            return &file;
    return nullptr;
}

const char* ContentType(std::string_view name)
{
    if (name.ends_with(".html"))
        return "text/html; charset=utf-8";
    if (name.ends_with(".js"))
        return "text/javascript; charset=utf-8";
    if (name.ends_with(".css"))
        return "text/css; charset=utf-8";
    return "application/octet-stream";
}

// Reads a row id from the query. Missing, malformed, overflowing, zero and negative values all
// give 0, which as an "after" id means from the start; "12x" gives 0 because the whole text must
// be consumed.
std::int64_t IdParam(const httplib::Request& req, const char* name)
{
    const std::string text = req.get_param_value(name);
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    return ec == std::errc() && end == text.data() + text.size() && id > 0 ? id : 0;
}

Json ReportJson(const StoredReport& r)
{
    // The JSON library turns a list of pairs that each begin with a string into an object, and
    // ordered_json keeps the keys in this order.
    return {{"id", r.id},
            {"received_ms", r.receivedMs},
            {"url_ms", r.urlMs},
            {"protocol", r.protocol},
            {"pn", r.pn},
            {"event", r.event},
            {"encrypted", r.encrypted},
            {"body", r.body}};
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

/// The host part of a Host header ("127.0.0.1:8765", "[::1]:8765", "localhost").
std::string HostName(const std::string& header)
{
    if (header.starts_with("["))
    {
        // For "[::1]:8765" the bracket closes at index 4, so three characters from index 1 give
        // "::1". Without a closing bracket the header is returned whole and matches no loopback
        // name.
        const std::size_t close = header.find(']');
        return close == std::string::npos ? header : header.substr(1, close - 1);
    }
    return header.substr(0, header.find(':'));
}

bool IsLoopbackName(const std::string& host)
{
    // IPv6 is compared without brackets, as HostName strips them and a listen address is written
    // without them.
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}
} // namespace

LivePage::LivePage(const ReportStore& store, std::string listenHost)
    : _store(store), _listenHost(std::move(listenHost))
{
}

bool LivePage::AllowsHost(const std::string& hostHeader) const
{
    // A server someone opened to the network answers every name it is reached by.
    return !IsLoopbackName(_listenHost) || IsLoopbackName(HostName(hostHeader));
}

void LivePage::AddRoutes(httplib::Server& server)
{
    // Wraps a handler so that no route can skip the checks. The headers are set before the Host
    // test, so the 403 carries them too.
    const auto guarded = [this](auto handler)
    {
        return [this, handler](const httplib::Request& req, httplib::Response& res)
        {
            res.set_header("Cache-Control", "no-store");
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("Content-Security-Policy", CONTENT_POLICY);
            if (!AllowsHost(req.get_header_value("Host")))
            {
                res.status = 403;
                res.set_content("this page answers on 127.0.0.1, localhost or [::1] only\n", "text/plain");
                return;
            }
            handler(req, res);
        };
    };
    // Captures the guard by value because the handler it builds runs long after AddRoutes has
    // returned.
    const auto file = [guarded](const char* name)
    {
        return guarded(
            [name](const httplib::Request&, httplib::Response& res)
            {
                const embedded::File* f = FindFile(name);
                res.set_content(reinterpret_cast<const char*>(f->data), f->size, ContentType(name));
            });
    };
    server.Get("/",
               guarded([](const httplib::Request&, httplib::Response& res) { res.set_redirect("/live"); }));
    server.Get("/live", file("index.html"));
    server.Get("/live/", file("index.html"));
    server.Get("/live/app.js", file("app.js"));
    server.Get("/live/style.css", file("style.css"));
    server.Get("/live/api/feed",
               guarded(
                   [this](const httplib::Request& req, httplib::Response& res)
                   {
                       res.set_content(Feed(IdParam(req, "reports"), IdParam(req, "refused"),
                                            IdParam(req, "ab"), NowMs()),
                                       FEED_TYPE);
                   }));
    server.Get("/live/api/older", guarded([this](const httplib::Request& req, httplib::Response& res)
                                          { res.set_content(Older(IdParam(req, "before")), FEED_TYPE); }));
}

// Each kind of row has its own "after" id, because the three tables number their rows
// independently. The caller passes the clock in, so the chart window depends only on the argument.
std::string LivePage::Feed(std::int64_t afterReport, std::int64_t afterRefused, std::int64_t afterAb,
                           std::int64_t nowMs) const
{
    Json feed;
    feed["now"] = nowMs;

    ReportFilter filter;
    filter.afterId = afterReport;
    filter.limit = FEED_LIMIT;
    // This reverses the order within the answer only: the store still picks the oldest rows above
    // the id, so asking again with the highest id received skips nothing.
    filter.newestFirst = true;
    Json reports = Json::array();
    for (const StoredReport& r : _store.List(filter))
        reports.push_back(ReportJson(r));
    // A full batch counts as "more", even when it held exactly the last rows; the cost is one
    // further request that comes back empty. The other two kinds can only turn the flag on.
    bool more = reports.size() >= static_cast<std::size_t>(FEED_LIMIT);
    feed["reports"] = std::move(reports);

    Json refused = Json::array();
    for (const RefusedPost& p : _store.Refused(afterRefused, FEED_LIMIT))
        refused.push_back({{"id", p.id},
                           {"received_ms", p.receivedMs},
                           {"path", p.path},
                           {"status", p.status},
                           {"reason", p.reason},
                           {"encrypted", p.encrypted},
                           {"body", p.body}});
    more = more || refused.size() >= static_cast<std::size_t>(FEED_LIMIT);
    feed["refused"] = std::move(refused);

    Json ab = Json::array();
    for (const StoredAbRequest& a : _store.AbRequests(afterAb, FEED_LIMIT))
        ab.push_back({{"id", a.id},
                      {"received_ms", a.receivedMs},
                      {"query", a.query},
                      {"signature_valid", a.signatureValid},
                      {"status", a.status},
                      {"plan", a.plan}});
    more = more || ab.size() >= static_cast<std::size_t>(FEED_LIMIT);
    feed["ab"] = std::move(ab);
    feed["more"] = more;

    Json minutes = Json::array();
    // Rounds down to a whole minute and includes the current one. With nowMs 1830000 the minute is
    // 30, 30 - 29 is 1, and the window starts at 60000, covering minutes 1 to 30.
    const std::int64_t since = (nowMs / 60000 - (CHART_MINUTES - 1)) * 60000;
    for (const MinuteCount& m : _store.CountPerMinute(since))
        minutes.push_back({{"minute_ms", m.minuteMs}, {"reports", m.reports}, {"refused", m.refused}});
    feed["minutes"] = std::move(minutes);
    // The totals come from separate queries after the lists, so a post stored in between can be
    // counted here before its row appears in a feed.
    feed["totals"] = {{"reports", _store.ReportTotal()}, {"refused", _store.RefusedTotal()}};
    // A refused post may hold any bytes; the page gets valid UTF-8 all the same.
    return feed.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string LivePage::Older(std::int64_t beforeId) const
{
    ReportFilter filter;
    // List treats 0 as "no upper bound", which would return the oldest reports. An id of 1 matches
    // nothing instead, as ids start at 1, so a bad parameter gives an empty page.
    filter.beforeId = beforeId > 0 ? beforeId : 1;
    filter.limit = PAGE_LIMIT + 1; // one more tells whether there are older ones still
    std::vector<StoredReport> rows = _store.List(filter);
    const bool more = rows.size() > static_cast<std::size_t>(PAGE_LIMIT);
    // Rows come newest first, so the last one is the oldest and is the extra row fetched as a
    // probe. With a limit of 200, a 201st row sets "more" and is dropped, and the next page begins
    // with it.
    if (more)
        rows.pop_back();
    Json reports = Json::array();
    for (const StoredReport& r : rows)
        reports.push_back(ReportJson(r));
    Json page;
    page["reports"] = std::move(reports);
    page["more"] = more;
    return page.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace statsd
