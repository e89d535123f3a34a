/*
 * Downloads a URL as text in a scheduled coroutine and hands the result to a callback.
 * DownloadText starts IDownloadText, which sends the request through WebLoader or WebRequest
 * depending on sUseOldWWW, waits until it is done and brings both outcomes into one form. The
 * callback receives the text, or no value on failure; the error itself appears only in the debug
 * log.
 */
#include "net/text_downloader.h"

#include "engine/core/debug_log.h"
#include "engine/net/web_request.h"
#include "engine/sched/time.h"
#include "net/async_task_scheduler.h"
#include "net/web_loader.h"

namespace net
{

namespace
{
// Takes its parameters by value: they live in the coroutine's frame, while references could dangle
// once DownloadText has returned.
engine::Routine IDownloadText(std::string url, TextDownloader::Callback callback, int timeout,
                              std::uint64_t maxBytes)
{
    const double start = engine::Time::RealTime();
    const std::string head = "TextDownloader.DoDownloadText: " + url + " time=";
    if (TextDownloader::sDbg)
        engine::DebugLog::Log(head + std::to_string(start));
    std::optional<std::string> text;
    std::string error;
    if (TextDownloader::sUseOldWWW)
    {
        auto loader = std::make_shared<WebLoader>(url, maxBytes);
        loader->Start();
        auto done = engine::WaitUntil([loader] { return loader->IsDone(); });
        co_await done;
        error = loader->Error();
        // Text is set only without an error, so an empty answer (present but "") differs from a
        // failure (no value).
        if (error.empty())
            text = std::string(loader->Bytes().begin(), loader->Bytes().end());
    }
    else
    {
        auto request = engine::WebRequest::Get(url);
        request->SetTimeout(timeout);
        request->SetMaxResponseBytes(maxBytes);
        request->Send();
        auto done = engine::WaitUntil([request] { return request->IsDone(); });
        co_await done;
        // A failure without a message gets a general one, so the log line does not look like a
        // success.
        if (request->IsHttpError() || request->IsNetworkError())
            error = request->Error().empty() ? std::string("request failed") : request->Error();
        else
            text = request->Text();
    }
    // Logged before the callback, because the text is moved away there.
    if (TextDownloader::sDbg)
        engine::DebugLog::Log(head + std::to_string(engine::Time::RealTime() - start) + " error=" + error +
                              " text=" + text.value_or("null"));
    if (callback)
        callback(std::move(text));
}
} // namespace

void TextDownloader::DownloadText(const std::string& url, Callback callback, int timeout,
                                  std::uint64_t maxBytes)
{
    AsyncTaskScheduler::StartCoroutineStatic(IDownloadText(url, std::move(callback), timeout, maxBytes));
}

} // namespace net
