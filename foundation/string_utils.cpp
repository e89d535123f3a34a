/*
 * Builds and checks short texts: joined pairs, filled-in placeholders, one-member JSON objects,
 * e-mail addresses and grouped amounts. The public methods rest on a few file-local helpers: both
 * `ToJson` forms meet in `JsonObjectText`, and both amount formats share `Grouped`. `FormatMoney`
 * works on decimal digits from `Hundredths` instead of doing arithmetic on the double, which keeps
 * binary rounding errors out of the result.
 */
#include "foundation/string_utils.h"

#include "foundation/utf8_text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>

namespace foundation
{

namespace
{
// Independent of the locale; bytes of multi-byte UTF-8 characters fall outside the range and come
// back unchanged.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string JsonString(std::string_view text)
{
    // With the default handler `dump` throws on invalid UTF-8; `replace` puts U+FFFD in its place.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

/// `{"key":value}` for a value that is already JSON text.
std::string JsonObjectText(std::string_view key, std::string_view valueJson)
{
    std::string out = "{";
    out += JsonString(key);
    out += ':';
    out += valueJson;
    out += '}';
    return out;
}

/// Digits with "," between groups of three, from the right.
std::string Grouped(std::string_view digits)
{
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        // Counts the digits still to come: in "1234567" commas go in before the 2 (six left) and
        // the 5 (three left). The test `i > 0` prevents a leading comma in "123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

/// Hundredths of |x| as decimal digits, rounded half away from zero after the value has been
/// taken to 15 significant digits (so 1.005 counts as 1.005, not as 1.00499999...).
std::string Hundredths(double x)
{
    char buffer[64];
    // One digit before the point and 14 after it make the 15 significant digits. For 1.005 this
    // prints "1.00500000000000e+00", so three digits "100" are kept and the next one, 5, rounds
    // them up to "101".
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(x));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
    {
        if (*p != '.')
            digits += *p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    const int keep = exponent + 1 + 2; // integer digits plus two decimals
    std::string kept;
    bool roundUp = false;
    if (keep <= 0)
    {
        // The first significant digit is the thousandths place when `keep` is 0, so 0.005 rounds
        // up to 0.01 and 0.004 to zero. A negative `keep` means a value below 0.001, which never
        // rounds up.
        roundUp = keep == 0 && digits[0] >= '5';
    }
    else
    {
        kept = digits.substr(0, std::min<std::size_t>(static_cast<std::size_t>(keep), digits.size()));
        // Large values need more digits than the 15 available; the missing places are filled with
        // zeros.
        kept.resize(static_cast<std::size_t>(keep), '0');
        roundUp =
            static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5';
    }
    if (roundUp)
    {
        // Carries through trailing nines: 9.999 keeps "999", which turns into "000" and then
        // "1000", that is 10.00. An empty `kept` also gets its "1" here.
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    const std::size_t firstDigit = kept.find_first_not_of('0');
    kept = firstDigit == std::string::npos ? std::string() : kept.substr(firstDigit);
    // Ensures one integer digit and two decimals, so 0.05 goes from "5" to "005". `FormatMoney`
    // relies on this when it splits off the last two characters.
    if (kept.size() < 3)
        kept.insert(0, 3 - kept.size(), '0');
    return kept;
}
} // namespace

std::string StringUtils::Combine(bool quotation, std::string_view separator, std::string_view connector,
                                 std::span<const std::string_view> p)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < p.size(); i += 2)
    {
        if (i > 0)
            out += connector;
        if (quotation)
            out += '"';
        // Key and value are copied as they are; unlike `ToJson`, nothing is escaped.
        out += p[i];
        if (quotation)
            out += '"';
        out += separator;
        if (quotation)
            out += '"';
        out += p[i + 1];
        if (quotation)
            out += '"';
    }
    return out;
}

bool StringUtils::EqualIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string StringUtils::ReplaceByDict(std::string_view s, std::span<const std::string_view> args)
{
    std::string out(s);
    // Pairs are applied in turn to the whole text, so a placeholder brought in by one value can
    // still be filled by a later pair.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2)
    {
        std::string placeholder = "{";
        placeholder += args[i];
        placeholder += '}';
        std::size_t pos = 0;
        while ((pos = out.find(placeholder, pos)) != std::string::npos)
        {
            out.replace(pos, placeholder.size(), args[i + 1]);
            // Continues after the inserted value; otherwise a value containing its own
            // placeholder, such as "{a}!" for "a", would be replaced endlessly.
            pos += args[i + 1].size();
        }
    }
    return out;
}

std::string StringUtils::ToJson(std::string_view key, std::string_view value)
{
    return JsonObjectText(key, JsonString(value));
}

std::string StringUtils::ToJson(std::string_view key, std::int64_t value)
{
    return JsonObjectText(key, std::to_string(value));
}

bool StringUtils::IsEmail(std::string_view email)
{
    // The longest address a mail path carries; also bounds the regular expression's work.
    constexpr std::size_t MAX_LENGTH = 254;
    // Whitespace around the address is accepted, and the length limit counts the bytes left after
    // trimming.
    const std::string_view trimmed = Utf8Text::Trim(email);
    if (trimmed.empty() || trimmed.size() > MAX_LENGTH)
        return false;
    // A name of letters, digits, "-", "." and "_" that starts and ends with a letter or digit,
    // "@", labels of two or more characters each followed by ".", and a 2-9 letter top level.
    static const std::regex pattern(
        R"(^([0-9a-zA-Z]([-.\w]*[0-9a-zA-Z])?@([0-9a-zA-Z][-\w]*[0-9a-zA-Z]\.)+[a-zA-Z]{2,9})$)");
    return std::regex_match(trimmed.begin(), trimmed.end(), pattern);
}

std::string StringUtils::FormatMoney(double x)
{
    // NaN and infinities must leave before `Hundredths`, as they print without digits or an
    // exponent.
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x < 0 ? "-Infinity" : "Infinity";
    const std::string hundredths = Hundredths(x);
    // Drops the sign of amounts that round to zero: -0.001 gives "0", not "-0".
    const bool zero = hundredths.find_first_not_of('0') == std::string::npos;
    std::string out = (x < 0 && !zero) ? "-" : "";
    out += Grouped(std::string_view(hundredths).substr(0, hundredths.size() - 2));
    const std::string_view decimals = std::string_view(hundredths).substr(hundredths.size() - 2);
    if (decimals != "00")
    {
        out += '.';
        out += decimals;
    }
    return out;
}

std::string StringUtils::FormatToken(double x)
{
    std::int64_t value = 0;
    // Converting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and
    // the rest is clamped. The bound is 2^63, which a double holds exactly, unlike the largest
    // int64, hence `>=`.
    if (std::isnan(x))
        value = 0;
    else if (x >= 9.2233720368547758e18)
        value = std::numeric_limits<std::int64_t>::max();
    else if (x <= -9.2233720368547758e18)
        value = std::numeric_limits<std::int64_t>::min();
    else
        value = static_cast<std::int64_t>(x);
    const std::string digits = std::to_string(value);
    if (value >= 0)
        return Grouped(digits);
    std::string out = "-";
    // The sign is kept out of the grouping, or "-123" would become "-,123". Working on text also
    // avoids negating the smallest int64, which would overflow.
    out += Grouped(std::string_view(digits).substr(1));
    return out;
}

} // namespace foundation
