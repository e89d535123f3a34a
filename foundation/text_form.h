/** @file
 * The text form of a value as the logger writes it: strings as they are, numbers in the
 * invariant form (shortest round-trip for floats), booleans as "True"/"False", and nothing at
 * all for a null pointer or an empty optional. Other types print through `operator<<`.
 */
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace foundation
{

class TextForm
{
public:
    static void Append(std::string& out, std::string_view text) { out += text; }
    static void Append(std::string& out, const std::string& text) { out += text; }
    static void Append(std::string& out, const char* text)
    {
        if (text)
            out += text;
    }
    static void Append(std::string& out, char* text) { Append(out, static_cast<const char*>(text)); }
    static void Append(std::string& out, char c) { out += c; }
    static void Append(std::string& out, bool value) { out += value ? "True" : "False"; }
    static void Append(std::string&, std::nullptr_t) {}

    template <class T>
    requires(std::integral<T> && !std::same_as<T, bool> &&
             !std::same_as<T, char>) static void Append(std::string& out, T value)
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }

    template <std::floating_point T>
    static void Append(std::string& out, T value)
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }

    template <class T>
    static void Append(std::string& out, const std::optional<T>& value)
    {
        if (value)
            Append(out, *value);
    }

    /// A pointer to anything else: the pointee, or nothing when null.
    template <class T>
    requires(!std::same_as<std::remove_cv_t<T>, char>) static void Append(std::string& out, T* value)
    {
        if (value)
            Append(out, *value);
    }

    template <class T>
    requires requires(std::ostream& os, const T& v)
    {
        os << v;
    } &&(!std::is_arithmetic_v<T>)&&(!std::is_pointer_v<T>)&&(
        !std::is_convertible_v<const T&, std::string_view>)static void Append(std::string& out,
                                                                              const T& value)
    {
        std::ostringstream stream;
        stream << value;
        out += stream.str();
    }

    /// Appends the values' text forms separated by single spaces (a null value adds no text,
    /// its separator stays so that positions can still be told apart).
    template <class... Args>
    static void AppendJoined(std::string& out, const Args&... args)
    {
        bool first = true;
        (
            [&]
            {
                if (!first)
                    out += ' ';
                first = false;
                Append(out, args);
            }(),
            ...);
    }

    template <class... Args>
    static std::string Join(const Args&... args)
    {
        std::string out;
        AppendJoined(out, args...);
        return out;
    }
};

} // namespace foundation
