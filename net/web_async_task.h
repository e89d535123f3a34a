/** @file
 * Tasks over one load: `WebAsyncTask` (a web request: GET, or a form POST when `postData` is
 * set, with a time limit) and `WWWAsyncTask` (the older loader, which also reads "file://").
 * Each reports progress at most once per whole percent while it listens for updates, and
 * hands its result to the subclass (`OnWebDone`, `OnWWWDone`) unless it was cancelled.
 */
#pragma once

#include "net/async_task.h"
#include "net/web_loader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine
{
class WebRequest;
}

namespace net
{

class WebAsyncTask : public AsyncTaskAdapter
{
public:
    using AsyncTaskAdapter::AsyncTaskAdapter;

    int timeout = 0;      ///< seconds; 0 means no limit
    std::string postData; ///< empty: GET
    /// Bytes of the answer taken; 0: the web requests' default. Past it the task fails.
    std::uint64_t maxBytes = 0;

    bool canceled() const { return mCanceled; }

    void OnTaskUpdate(bool isDuplicatedTask) override;
    engine::Routine DoTask() override;
    void OnCancel(bool isDuplicatedTask) override;
    void OnClear(bool isDuplicatedTask) override;

protected:
    virtual void OnProgressChange(float /*progress*/, bool /*isDuplicatedTask*/) {}
    virtual std::shared_ptr<engine::WebRequest> CreateRequest(const std::string& url,
                                                              const std::string& postData);
    /// `error`: none on success, else the request's error text.
    virtual engine::Routine OnWebDone(engine::WebRequest& request, std::optional<std::string> error) = 0;

    std::shared_ptr<engine::WebRequest> mRequest;
    double mStartTime = 0.0; ///< real seconds since start-up when the request was sent
    float mProgress = 0.0f;
    bool mCanceled = false;
};

class WWWAsyncTask : public AsyncTaskAdapter
{
public:
    using AsyncTaskAdapter::AsyncTaskAdapter;

    bool Canceled() const { return mCanceled; }

    /// Bytes of the answer or file taken; past it the load fails.
    std::uint64_t maxBytes = WebLoader::DefaultMaxBytes;

    void OnTaskUpdate(bool isDuplicatedTask) override;
    engine::Routine DoTask() override;
    void OnCancel(bool isDuplicatedTask) override;
    void OnClear(bool isDuplicatedTask) override;

protected:
    virtual void OnProgressChange(float /*progress*/, bool /*isDuplicatedTask*/) {}
    /// `error`: empty on success.
    virtual engine::Routine OnWWWDone(WebLoader& loader, std::string error) = 0;

    std::unique_ptr<WebLoader> mLoader;
    float mProgress = 0.0f;
    bool mCanceled = false;
};

/// Whether `progress` reaches another whole percent than `last` (progress is reported at most
/// once per whole percent).
bool IsNewWholePercent(float last, float progress);

} // namespace net
