/** @file
 * `TextDownloader`: a GET of a URL as text on the task scheduler (not a task, so two downloads
 * of one URL are two requests). The callback gets no text on an HTTP or network error, nor
 * when the answer is longer than the caller's size limit (the transfer stops there).
 */
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace net
{

class TextDownloader
{
public:
    static constexpr int DefaultTimeout = 15; ///< seconds
    /// Bytes of a text when the caller names no limit: a configuration document of a few
    /// hundred kilobytes fits many times over.
    static constexpr std::uint64_t DefaultMaxBytes = 4 * 1024 * 1024;
    static inline bool sDbg = false;
    /// Loads through the older loader instead, without a time limit.
    static inline bool sUseOldWWW = false;

    using Callback = std::function<void(std::optional<std::string> text)>;

    static void DownloadText(const std::string& url, Callback callback, int timeout = DefaultTimeout,
                             std::uint64_t maxBytes = DefaultMaxBytes);
};

} // namespace net
