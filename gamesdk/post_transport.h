/** @file
 * `PostTransport`: what the report queue needs from its owner, and nothing more: a way to post
 * one request text, and the DES key that tells a whole encrypted queue line from a cut one.
 * The SDK manager is the transport of the game; queue tests step a fake one by frames.
 *
 * A failed post says whether the server refused the report itself: an answer of 400, 413,
 * 415 or 422 says that this text will be refused again, however often it is posted. Every
 * other failure (no network, a server in trouble, 408 and 429, a refused address or token,
 * an answer that is not a confirmed "SUCCESS") says nothing against the report.
 *
 * `StartOfRunProtocols`: the reports the queue sends once per run (the first retention 104
 * and protocol 19) and a waiting protocol 45, supplied by the owner that builds them. The
 * queue keeps when and in which order they go.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace GameSdk
{

class PostTransport
{
public:
    /// Receives the posted text on success, none on failure; `refused` when the server
    /// refused this report.
    using PostCallback = std::function<void(const std::optional<std::string>& posted, bool refused)>;

    /// Whether an HTTP status refuses the report it answers (see above).
    static bool IsReportRefusal(int status)
    {
        return status == 400 || status == 413 || status == 415 || status == 422;
    }

    virtual ~PostTransport() = default;
    /// Posts a request text; `callback` hears the outcome on a later frame, never inside the call.
    virtual void PostData(std::string data, PostCallback callback) = 0;
    /// The configuration's DES key ("" when there is none).
    virtual const std::string& DesKey() const = 0;
};

struct StartOfRunProtocols
{
    /// Sends the first retention 104 (when its data is stored), records its time and starts
    /// the 104 polling.
    std::function<void()> retention104;
    /// Sends protocol 19, records its time and starts the 19 polling.
    std::function<void()> protocol19;
    /// Sends protocol 45 with the stored conversion data.
    std::function<void(const std::string& conversionData)> protocol45;
};

} // namespace GameSdk
