/*
 * Runs one web request or one loader per task, polling it until it is done and then passing the
 * result to the subclass. Progress and outcome come from the working task, which also updates the
 * tasks joined to it. Cancelling drops the transfer and sets a flag that DoTask checks after its
 * wait.
 */
#include "net/web_async_task.h"

#include "engine/net/web_request.h"
#include "engine/sched/time.h"

#include <cmath>
#include <stdexcept>

namespace net
{

// From 0.421 to 0.429 both floors are 42, so nothing is reported; 0.431 gives 43. A step backwards
// counts as well.
bool IsNewWholePercent(float last, float progress)
{
    return std::floor(progress * 100.0f) != std::floor(last * 100.0f);
}

void WebAsyncTask::OnTaskUpdate(bool /*isDuplicatedTask*/)
{
    // Only the working task has a request; it passes the progress down its chain.
    if (!mRequest)
        return;
    // With form data the upload is what gets measured, not the answer.
    const float progress = postData.empty() ? mRequest->DownloadProgress() : mRequest->UploadProgress();
    if (!IsNewWholePercent(mProgress, progress))
        return;
    mProgress = progress;
    OnProgressChange(progress, false);
    for (auto t = duplicatedTask(); t; t = t->duplicatedTask())
        if (auto* joined = dynamic_cast<WebAsyncTask*>(t.get()))
        {
            // Joined tasks have no request of their own, so their progress is copied from here.
            joined->mProgress = progress;
            joined->OnProgressChange(progress, true);
        }
}

std::shared_ptr<engine::WebRequest> WebAsyncTask::CreateRequest(const std::string& url,
                                                                const std::string& data)
{
    return data.empty() ? engine::WebRequest::Get(url) : engine::WebRequest::Post(url, data);
}

engine::Routine WebAsyncTask::DoTask()
{
    if (mRequest)
        throw std::logic_error("This task is already started, url=" + url());
    auto self = shared_from_this(); // alive to the end, whoever drops it meanwhile
    mRequest = CreateRequest(url(), postData);
    // The limits have to be in place before Send().
    mRequest->SetTimeout(timeout);
    mRequest->SetMaxResponseBytes(maxBytes);
    mStartTime = engine::Time::RealTime();
    mRequest->Send();
    // OnCancel and OnClear drop `mRequest`; this second reference keeps the request valid for the
    // wait and the checks after it.
    auto request = mRequest;
    auto done = engine::WaitUntil([request] { return request->IsDone(); });
    co_await done;

    std::optional<std::string> error;
    if (request->IsHttpError() || request->IsNetworkError())
    {
        error = request->Error();
        // Gives a failure without a text one of its own, such as "[WebAsyncTask]HttpError=True
        // NetworkError=False".
        if (error->empty())
            error = std::string("[WebAsyncTask]HttpError=") + (request->IsHttpError() ? "True" : "False") +
                    " NetworkError=" + (request->IsNetworkError() ? "True" : "False");
    }
    if (mCanceled)
        co_return;
    co_await OnWebDone(*request, std::move(error));
}

void WebAsyncTask::OnCancel(bool /*isDuplicatedTask*/)
{
    // Abort comes before the reset, because DoTask still holds the request and waits for it to be
    // done.
    if (mRequest)
        mRequest->Abort();
    mRequest.reset();
    mCanceled = true;
}

// `mCanceled` is not set, so a DoTask still waiting on its own reference delivers the result all
// the same.
void WebAsyncTask::OnClear(bool /*isDuplicatedTask*/)
{
    mRequest.reset();
}

void WWWAsyncTask::OnTaskUpdate(bool /*isDuplicatedTask*/)
{
    if (!mLoader)
        return;
    const float progress = mLoader->Progress();
    if (!IsNewWholePercent(mProgress, progress))
        return;
    mProgress = progress;
    OnProgressChange(progress, false);
    for (auto t = duplicatedTask(); t; t = t->duplicatedTask())
        if (auto* joined = dynamic_cast<WWWAsyncTask*>(t.get()))
        {
            joined->mProgress = progress;
            joined->OnProgressChange(progress, true);
        }
}

engine::Routine WWWAsyncTask::DoTask()
{
    if (mLoader)
        throw std::logic_error("This task is already started, url=" + url());
    auto self = shared_from_this();
    mLoader = std::make_unique<WebLoader>(url(), maxBytes);
    mLoader->Start();
    WebLoader* loader = mLoader.get();
    // The loader has a single owner, so the wait looks it up anew each time and also ends when it
    // has been dropped.
    auto done = engine::WaitUntil([this] { return !mLoader || mLoader->IsDone(); });
    co_await done;
    // The pointer is compared before it is used: after a drop, `loader` would dangle.
    if (mCanceled || !mLoader || mLoader.get() != loader || !loader->IsDone())
        co_return;
    // The loader can be dropped while the handler is suspended, so a handler should read it before
    // its first wait, as TextureLoadTask does.
    co_await OnWWWDone(*loader, loader->Error());
}

void WWWAsyncTask::OnCancel(bool /*isDuplicatedTask*/)
{
    mLoader.reset();
    mCanceled = true;
}

// Even without the flag this ends a waiting DoTask, which finds `mLoader` empty and delivers
// nothing.
void WWWAsyncTask::OnClear(bool /*isDuplicatedTask*/)
{
    mLoader.reset();
}

} // namespace net
