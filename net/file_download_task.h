/** @file
 * `FileDownloadTask`: downloads a URL into a file. The bytes go to savePath + ".downloading"
 * and are renamed over savePath only when the request succeeded, so a failed or cancelled
 * download never leaves a cut file under the real name. A second download of a URL joins the
 * first and hears its result with the flag true.
 */
#pragma once

#include "net/web_async_task.h"

#include <functional>
#include <set>
#include <string>

namespace net
{

class FileDownloadTask : public WebAsyncTask
{
public:
    static constexpr const char* DownloadingPostfix = ".downloading";
    /// Bytes of a download whose size nobody told (`maxBytes` left at 0): a bundle of a
    /// casual game is tens of megabytes.
    static constexpr std::uint64_t DefaultMaxBytes = 256ull * 1024 * 1024;
    static inline bool sDbg = false;

    using ProgressAction = std::function<void(float progress)>;
    /// (error, isDuplicatedTask); an empty error means success.
    using FileSavedAction = std::function<void(const std::string& error, bool isDuplicatedTask)>;

    /// An empty URL or save path throws std::invalid_argument.
    FileDownloadTask(std::string url, std::string savePath, ProgressAction progressAction,
                     FileSavedAction onFileSavedAction);

    const std::string& SavePath() const { return mSavePath; }

    /// With a saved file and no `overwrite`: the file-saved action hears ("", true) at once.
    /// Otherwise starts (or joins) the download.
    void StartDownload(bool overwrite);

    /// The temporary cache folder combined with the URL's MD5; "" for an empty URL.
    static std::string GetCacheFilePath(const std::string& url);
    static bool IsUrlDowndloading(const std::string& url) { return sUrls.contains(url); }

protected:
    std::shared_ptr<engine::WebRequest> CreateRequest(const std::string& url,
                                                      const std::string& postData) override;
    engine::Routine OnWebDone(engine::WebRequest& request, std::optional<std::string> error) override;
    void OnProgressChange(float progress, bool isDuplicatedTask) override;
    void OnClear(bool isDuplicatedTask) override;

private:
    /// Takes this task's URL out of the set of URLs being downloaded.
    void Uncount();

    static inline std::multiset<std::string> sUrls;

    std::string mSavePath;
    ProgressAction mProgressAction;
    FileSavedAction mOnFileSavedAction;
    bool mCounted = false;
};

} // namespace net
