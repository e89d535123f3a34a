/** @file
 * The live page of the development statistics server: a page for a browser on the server's
 * own address that shows the reports as they arrive (newest first, with their bodies), the
 * refused posts with their reasons, the A/B plans served and the posts per minute.
 *
 *   GET /live                the page (its script and style sheet under /live/)
 *   GET /live/api/feed?reports=ID&refused=ID&ab=ID
 *                            what arrived after those ids (the first `FEED_LIMIT` of each,
 *                            newest first, and "more" when any kind has more: the page asks
 *                            again at once, so a burst reaches it whole), the posts per
 *                            minute of the last half hour and the totals, as one JSON object
 *   GET /live/api/older?before=ID
 *                            the `PAGE_LIMIT` reports just older than that id, newest first,
 *                            and "more" when there are older ones still (the page's pager)
 *
 * The page's files are built into the program. No key, token or other setting of the server
 * is shown.
 */
#pragma once

#include <cstdint>
#include <string>

namespace httplib
{
class Server;
}

namespace statsd
{
class ReportStore;

class LivePage
{
public:
    /// Rows of each kind in one feed answer.
    static constexpr int FEED_LIMIT = 1000;
    /// Reports in one page of older ones.
    static constexpr int PAGE_LIMIT = 200;
    /// Minutes of posts per minute in one feed answer.
    static constexpr int CHART_MINUTES = 30;

    /// `listenHost` is the server's address: on a loopback address the page answers only
    /// requests that name a loopback host, so a web site that makes its name point at this
    /// machine cannot read the reports through a visitor's browser.
    LivePage(const ReportStore& store, std::string listenHost);

    /// Adds the page's routes (GET /, /live, /live/..., /live/api/feed).
    void AddRoutes(httplib::Server& server);

    /// The feed answer (JSON text) for the ids last seen; `nowMs` is the server clock.
    std::string Feed(std::int64_t afterReport, std::int64_t afterRefused, std::int64_t afterAb,
                     std::int64_t nowMs) const;

    /// The page of reports older than `beforeId` (JSON text).
    std::string Older(std::int64_t beforeId) const;

    /// True when a request with this Host header may read the page.
    bool AllowsHost(const std::string& hostHeader) const;

private:
    const ReportStore& _store;
    std::string _listenHost;
};

} // namespace statsd
