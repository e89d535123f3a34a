/** @file
 * Text helpers that both back-ends of `WebRequest` (libcurl on the desktop, the browser's fetch)
 * use for header names and values, log lines and the size-limit error. Private to engine/net.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::web_request_detail
{

inline char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

/// An HTTP token: the characters a header name may hold.
inline bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
    {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && (c == '\0' || std::strchr("!#$%&'*+-.^_`|~", c) == nullptr))
            return false;
    }
    return true;
}

inline std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/// The URL without its query and fragment, for log lines (queries may carry signatures).
inline std::string_view WithoutQuery(std::string_view url)
{
    return url.substr(0, url.find_first_of("?#"));
}

inline std::string TooLarge(std::uint64_t limit)
{
    return "Response too large (more than " + std::to_string(limit) + " bytes)";
}

} // namespace engine::web_request_detail
