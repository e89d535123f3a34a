/** @file
 * Cross-origin answers for the browser build of the game: a page served from this machine
 * (http://127.0.0.1:8080, http://localhost:…, http://[::1]:…) may post its reports and ask
 * for the A/B test here. Preflights (OPTIONS) from such an origin are answered with the
 * methods and the headers it asks for; every answer to such an origin names it. Any other
 * origin gets no permission (its preflight is refused with 403), so a page on the internet
 * cannot read this server's data through a visitor's browser.
 */
#pragma once

#include <string_view>

namespace httplib
{
class Server;
}

namespace statsd
{

/// An http(s) origin whose host is a loopback name or address, with an optional port.
bool IsLoopbackOrigin(std::string_view origin);
/// Adds the preflight route and the origin header of every answer to `server`.
void AddCorsRoutes(httplib::Server& server);

} // namespace statsd
