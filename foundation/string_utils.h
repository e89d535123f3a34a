/** @file
 * Text helpers: key-value joining, placeholder replacement, one-member JSON objects, e-mail
 * checks, and the money and token formats (invariant culture: "," groups, "." decimals).
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foundation
{

class StringUtils
{
public:
    /// Joins the pairs (p[0], p[1]), (p[2], p[3]), ... as key `separator` value, with
    /// `connector` between pairs; with `quotation`, key and value stand in double quotes
    /// (`"a":"1","b":"2"`). An odd last element is ignored.
    static std::string Combine(bool quotation, std::string_view separator, std::string_view connector,
                               std::span<const std::string_view> p);
    static std::string Combine(bool quotation, std::string_view separator, std::string_view connector,
                               std::initializer_list<std::string_view> p)
    {
        return Combine(quotation, separator, connector, std::span(p.begin(), p.size()));
    }
    static std::string Combine(bool quotation, std::string_view separator, std::string_view connector,
                               const std::vector<std::string>& p)
    {
        const std::vector<std::string_view> views(p.begin(), p.end());
        return Combine(quotation, separator, connector, std::span(views));
    }

    /// Equality ignoring the case of ASCII letters (other characters must match exactly).
    static bool EqualIgnoreCase(std::string_view a, std::string_view b);

    /// Replaces every "{" + args[i] + "}" by args[i + 1], for i = 0, 2, 4, ...
    static std::string ReplaceByDict(std::string_view s, std::span<const std::string_view> args);
    static std::string ReplaceByDict(std::string_view s, std::initializer_list<std::string_view> args)
    {
        return ReplaceByDict(s, std::span(args.begin(), args.size()));
    }

    /// `{"key":"value"}`, both escaped as JSON strings.
    static std::string ToJson(std::string_view key, std::string_view value);
    /// `{"key":123}`.
    static std::string ToJson(std::string_view key, std::int64_t value);
    static std::string ToJson(std::string_view key, int value) { return ToJson(key, std::int64_t{value}); }

    /// A plausible e-mail address (the trimmed text; at most 254 characters).
    static bool IsEmail(std::string_view email);

    /// "###,##0.00" with a trailing ".00" cut off: 1234.5 gives "1,234.50", 12 gives "12".
    static std::string FormatMoney(double x);
    /// `x` truncated to an integer, formatted "###,##0".
    static std::string FormatToken(double x);
};

} // namespace foundation
