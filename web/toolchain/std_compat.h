/** @file
 * What the browser build's standard library (the libc++ of Debian's emscripten 3.1.6) lacks
 * of C++20 and the code uses: `std::bit_cast`, and `std::to_chars` / `std::from_chars` of
 * floating-point numbers (its integer ones are there). Included ahead of every file of the
 * browser build only (web/CMakeLists.txt); the desktop's library has all of it.
 *
 * The text of a number is the standard's: the shortest form that reads back to the same value
 * ({fmt}'s Dragonbox, header-only), "." as the decimal point, whatever the locale.
 */
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

namespace std
{

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif

namespace kelvaro_compat
{
inline to_chars_result Put(char* first, char* last, const std::string& text)
{
    if (static_cast<std::size_t>(last - first) < text.size())
        return {last, errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), errc()};
}

/// The shortest round-trip digits of `value` written out without an exponent.
template <class T>
std::string ShortestFixed(T value)
{
    const std::string text = fmt::format("{}", value);
    const auto e = text.find_first_of("eE");
    if (e == std::string::npos)
        return text;
    const bool negative = text[0] == '-';
    std::string digits;
    int pointAt = -1;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    {
        if (text[i] == '.')
            pointAt = static_cast<int>(digits.size());
        else
            digits += text[i];
    }
    if (pointAt < 0)
        pointAt = static_cast<int>(digits.size());
    const int exponent = std::atoi(text.c_str() + e + 1);
    const int point = pointAt + exponent;
    std::string out = negative ? "-" : "";
    if (point <= 0)
        out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (point >= static_cast<int>(digits.size()))
        out += digits + std::string(static_cast<std::size_t>(point - static_cast<int>(digits.size())), '0');
    else
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    return out;
}

template <class T>
std::string Text(T value, chars_format format)
{
    if (!std::isfinite(value))
        return fmt::format("{}", value);
    switch (format)
    {
    case chars_format::fixed:
        return ShortestFixed(value);
    case chars_format::scientific:
        return fmt::format("{:e}", value);
    default:
        return fmt::format("{}", value);
    }
}

template <class T>
std::string Text(T value, chars_format format, int precision)
{
    switch (format)
    {
    case chars_format::fixed:
        return fmt::format("{:.{}f}", value, precision);
    case chars_format::scientific:
        return fmt::format("{:.{}e}", value, precision);
    default:
        return fmt::format("{:.{}g}", value, precision);
    }
}

template <class T>
from_chars_result Parse(const char* first, const char* last, T& value, chars_format format)
{
    // strtod reads more than from_chars accepts (spaces, "+", hex): those are refused first.
    if (first == last || *first == ' ' || *first == '\t' || *first == '+' || *first == '\n')
        return {first, errc::invalid_argument};
    const char* p = first + (*first == '-' ? 1 : 0);
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        last = p + 1; // "0x1" is "0" followed by text
    std::string text(first, last);
    if (format == chars_format::fixed)
    {
        const auto e = text.find_first_of("eE");
        if (e != std::string::npos)
            text.resize(e);
    }
    char* end = nullptr;
    errno = 0;
    const long double read = std::strtold(text.c_str(), &end);
    if (end == text.c_str())
        return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE ||
        (std::isfinite(read) && std::fabs(read) > static_cast<long double>(std::numeric_limits<T>::max())))
        return {stop, errc::result_out_of_range};
    value = static_cast<T>(read);
    return {stop, errc()};
}
} // namespace kelvaro_compat

inline to_chars_result to_chars(char* first, char* last, float value)
{
    return kelvaro_compat::Put(first, last, kelvaro_compat::Text(value, chars_format::general));
}
inline to_chars_result to_chars(char* first, char* last, double value)
{
    return kelvaro_compat::Put(first, last, kelvaro_compat::Text(value, chars_format::general));
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format)
{
    return kelvaro_compat::Put(first, last, kelvaro_compat::Text(value, format));
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format)
{
    return kelvaro_compat::Put(first, last, kelvaro_compat::Text(value, format));
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision)
{
    return kelvaro_compat::Put(first, last, kelvaro_compat::Text(value, format, precision));
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision)
{
    return kelvaro_compat::Put(first, last, kelvaro_compat::Text(value, format, precision));
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general)
{
    return kelvaro_compat::Parse(first, last, value, format);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general)
{
    return kelvaro_compat::Parse(first, last, value, format);
}

} // namespace std
#endif
