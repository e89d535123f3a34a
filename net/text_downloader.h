/** @file
 * `TextDownloader`: a GET of a URL as text on the task scheduler (not a task, so two downloads
 * of one URL are two requests). The callback gets no text on an HTTP or network error.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace net
{

class TextDownloader
{
public:
    static constexpr int DefaultTimeout = 15; ///< seconds
    static inline bool sDbg = false;
    /// Loads through the older loader instead, without a time limit.
    static inline bool sUseOldWWW = false;

    using Callback = std::function<void(std::optional<std::string> text)>;

    static void DownloadText(const std::string& url, Callback callback, int timeout = DefaultTimeout);
};

} // namespace net
