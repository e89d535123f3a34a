/*
 * Downloads a URL into a file and reports the outcome to one or more callbacks. StartDownload puts
 * the URL into the shared set sUrls and starts the task, CreateRequest aims the request at the
 * partial file, and OnWebDone moves that file into place before it calls this task's action and
 * then those of the tasks joined to it. A counted task takes its own entry out of sUrls once, in
 * OnWebDone or in OnClear, whichever comes first.
 */
#include "net/file_download_task.h"

#include "engine/core/debug_log.h"
#include "engine/net/web_request.h"
#include "engine/resources/resources.h"
#include "engine/sched/time.h"
#include "foundation/file_utils.h"
#include "gamesdk/cipher.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

using namespace foundation;

namespace net
{

FileDownloadTask::FileDownloadTask(std::string url, std::string savePath, ProgressAction progressAction,
                                   FileSavedAction onFileSavedAction)
    : WebAsyncTask(std::move(url)), mSavePath(std::move(savePath)),
      mProgressAction(std::move(progressAction)), mOnFileSavedAction(std::move(onFileSavedAction))
{
    // The parameters were moved from in the initializer list, so the checks must read the members.
    if (mUrl.empty())
        throw std::invalid_argument("FileDownloadTask: Invalid url: " + mUrl);
    if (mSavePath.empty())
        throw std::invalid_argument("FileDownloadTask: Invalid save path for url: " + mUrl);
    SetListenUpdate(static_cast<bool>(mProgressAction));
}

void FileDownloadTask::StartDownload(bool overwrite)
{
    std::error_code ec;
    if (!overwrite && std::filesystem::is_regular_file(mSavePath, ec))
    {
        if (mOnFileSavedAction)
            mOnFileSavedAction("", true);
        return;
    }
    // Counted before StartTask, so that a finish or clear reached from inside that call already
    // finds the entry to take out.
    sUrls.insert(url());
    mCounted = true;
    StartTask(false);
}

std::string FileDownloadTask::GetCacheFilePath(const std::string& url)
{
    if (url.empty())
        return "";
    // The same URL gives the same path each time, so a later run can find what an earlier one
    // saved.
    return FileUtils::CombinePath(engine::AppPaths::TemporaryCachePath().string(),
                                  GameSdk::Cipher::HashMD5(url));
}

std::shared_ptr<engine::WebRequest> FileDownloadTask::CreateRequest(const std::string& url,
                                                                    const std::string& data)
{
    auto request = WebAsyncTask::CreateRequest(url, data);
    // The engine writes to a partial file of its own and renames it to this name only on
    // success; an aborted request leaves neither behind.
    request->SetDownloadFile(mSavePath + DownloadingPostfix);
    // A maxBytes of 0 gives 256 * 1024 * 1024 = 268435456 bytes; 5000000 is passed on as it is.
    request->SetMaxResponseBytes(maxBytes > 0 ? maxBytes : DefaultMaxBytes);
    return request;
}

engine::Routine FileDownloadTask::OnWebDone(engine::WebRequest& /*request*/, std::optional<std::string> error)
{
    // Holds the task until this routine ends, even if an action below drops the last other
    // reference to it.
    auto self = shared_from_this();
    Uncount();
    std::string errorText = error.value_or("");
    if (!mCanceled)
    {
        const std::string downloading = mSavePath + DownloadingPostfix;
        // The error_code overloads turn file system failures into text for the action instead of
        // exceptions in the routine.
        std::error_code ec;
        if (std::filesystem::is_regular_file(downloading, ec))
        {
            // A rename replaces an existing file at once; a reader sees the old or the new one.
            std::filesystem::rename(downloading, mSavePath, ec);
            if (ec)
            {
                // The rename's error has already chosen this branch, so ec can be reused for the
                // removal.
                std::filesystem::remove(downloading, ec);
                errorText += " | [FileDownloadTask]Cannot move the download into place.";
            }
        }
        else
        {
            // The text is appended to the request's own error: "timeout" becomes "timeout |
            // [FileDownloadTask]File does not exist.", and without an error the note stands alone,
            // so the action still hears a failure.
            errorText += " | [FileDownloadTask]File does not exist.";
        }
    }
    if (sDbg)
        engine::DebugLog::Log("FileDownloadTask.OnWebDone: url=" + url() + "\nsavePath=" + mSavePath +
                              "\nerror=" + errorText +
                              "\nduration=" + std::to_string(engine::Time::RealTime() - mStartTime));
    if (mOnFileSavedAction)
        mOnFileSavedAction(errorText, false);
    // Follows the links from one joined task to the next and stops at the first that is not a
    // FileDownloadTask. Each hears the same text as the first task, but with the flag true.
    for (auto t = duplicatedTask(); t; t = t->duplicatedTask())
    {
        auto* joined = dynamic_cast<FileDownloadTask*>(t.get());
        if (!joined)
            break;
        joined->Uncount();
        if (joined->mOnFileSavedAction)
            joined->mOnFileSavedAction(errorText, true);
    }
    co_await engine::NextFrame();
}

void FileDownloadTask::OnProgressChange(float progress, bool /*isDuplicatedTask*/)
{
    if (mProgressAction)
        mProgressAction(progress);
}

void FileDownloadTask::OnClear(bool isDuplicatedTask)
{
    WebAsyncTask::OnClear(isDuplicatedTask);
    Uncount();
}

void FileDownloadTask::Uncount()
{
    if (!mCounted)
        return;
    // Erases by iterator because erasing by key would remove the entries of all tasks with this
    // URL. With two tasks counted, one Uncount leaves one entry and IsUrlDowndloading stays true.
    if (auto it = sUrls.find(url()); it != sUrls.end())
        sUrls.erase(it);
    mCounted = false;
}

} // namespace net
