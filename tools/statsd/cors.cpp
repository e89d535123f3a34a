/*
 * Decides which browser origins may read this server's answers and writes the CORS headers that
 * say so. The OPTIONS route checks the origin and the requested headers before it grants a
 * preflight, while a post-routing handler names the origin on the other answers. Both go through
 * NameOrigin and so share the one origin test in IsLoopbackOrigin.
 */
#include "tools/statsd/cors.h"

#include <httplib.h>
#include <string>

namespace statsd
{
namespace
{
/// Seconds a browser may keep a preflight's answer.
constexpr const char* PREFLIGHT_MAX_AGE = "600";

bool IsDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 5 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// A comma-separated list of header names (what a preflight asks for), or false.
bool IsHeaderList(std::string_view text)
{
    // Bounds the length, since an accepted list is echoed into the answer. An empty list passes: a
    // preflight may ask for no headers.
    if (text.size() > 512)
        return false;
    for (char c : text)
    {
        const bool token = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           c == '-' || c == '_' || c == ',' || c == ' ';
        if (!token)
            return false;
    }
    return true;
}

void NameOrigin(const httplib::Request& req, httplib::Response& res)
{
    const std::string origin = req.get_header_value("Origin");
    if (!IsLoopbackOrigin(origin))
        return;
    // The origin itself is echoed, not "*", so Vary tells caches that the answer depends on who
    // asked.
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
}
} // namespace

bool IsLoopbackOrigin(std::string_view origin)
{
    std::string_view rest;
    if (origin.substr(0, 7) == "http://")
        rest = origin.substr(7);
    else if (origin.substr(0, 8) == "https://")
        rest = origin.substr(8);
    else
        return false;
    for (std::string_view host :
         {std::string_view("127.0.0.1"), std::string_view("localhost"), std::string_view("[::1]")})
    {
        if (rest.substr(0, host.size()) != host)
            continue;
        const std::string_view after = rest.substr(host.size());
        // The host must end here or be followed by a port: "localhost:8080" leaves ":8080" and
        // passes, "localhost.example" leaves ".example" and fails.
        return after.empty() || (after[0] == ':' && IsDigits(after.substr(1)));
    }
    return false;
}

void AddCorsRoutes(httplib::Server& server)
{
    server.Options(R"(/.*)",
                   [](const httplib::Request& req, httplib::Response& res)
                   {
                       const std::string headers = req.get_header_value("Access-Control-Request-Headers");
                       if (!IsLoopbackOrigin(req.get_header_value("Origin")) || !IsHeaderList(headers))
                       {
                           res.status = 403;
                           return;
                       }
                       NameOrigin(req, res);
                       res.set_header("Access-Control-Allow-Methods", "GET, POST");
                       if (!headers.empty())
                           res.set_header("Access-Control-Allow-Headers", headers);
                       res.set_header("Access-Control-Max-Age", PREFLIGHT_MAX_AGE);
                       res.status = 204;
                   });
    server.set_post_routing_handler(
        [](const httplib::Request& req, httplib::Response& res)
        {
            // The route above has already named the origin for OPTIONS; set_header appends, so a
            // second call would send the header twice.
            if (req.method != "OPTIONS")
                NameOrigin(req, res);
        });
}

} // namespace statsd
