/*
 * Turns amounts into text and stored text back into numbers through the locale-independent
 * to_chars and from_chars, so a device's language cannot change the decimal point. Rounding to two
 * decimals is done on the decimal digits as text, not by arithmetic on the float. Both readers
 * share one pattern: the whole text must be one number, otherwise they log an error and return the
 * caller's fallback.
 */
#include "economy/money_text.h"

#include "engine/core/debug_log.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace game
{

std::string MoneyText::Shortest(float value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("0");
}

std::string MoneyText::Fixed2(float value)
{
    if (!std::isfinite(value))
        return Shortest(value);
    // The shortest round-trip digits are what the player's amount "is"; round those, not the
    // binary value (0.005f is 0.00499999... in binary but reads as 0.005).
    char buffer[64];
    // Without a precision argument, to_chars gives the shortest digits that read back as the same
    // float, here without an exponent.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc{})
        return "0.00";
    std::string digits(buffer, end);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.erase(0, 1);
    const auto dot = digits.find('.');
    std::string whole = dot == std::string::npos ? digits : digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // The third decimal alone decides: 0.005 has frac "005", so it rounds up, and the digits "000"
    // become "001", printed as 0.01.
    const bool roundUp = frac.size() > 2 && frac[2] >= '5';
    frac.resize(2, '0');
    std::string all = whole + frac; // the amount in hundredths, as decimal digits
    if (roundUp)
    {
        // Carries through trailing nines: 9.995 gives "999", which turns to "000", gains a leading
        // 1 and prints as 10.00.
        int i = static_cast<int>(all.size()) - 1;
        for (; i >= 0 && all[static_cast<std::size_t>(i)] == '9'; --i)
            all[static_cast<std::size_t>(i)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[static_cast<std::size_t>(i)];
    }
    std::string out = all.substr(0, all.size() - 2) + "." + all.substr(all.size() - 2);
    // A small negative such as -0.001 rounds to 0.00 and must not keep its sign.
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (negative && !zero ? "-" : "") + out;
}

float MoneyText::ParseFloat(std::string_view text, float fallback, std::string_view what)
{
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so ptr != end rejects "12abc"; it
    // also accepts "inf" and "nan", which isfinite rejects.
    if (ec != std::errc{} || ptr != end || text.empty() || !std::isfinite(value))
    {
        engine::DebugLog::LogError(std::string(what) + ": stored text \"" + std::string(text) +
                                   "\" is not a number; read as " + Shortest(fallback));
        return fallback;
    }
    return value;
}

std::int64_t MoneyText::ParseInt64(std::string_view text, std::int64_t fallback, std::string_view what)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A number too large for 64 bits sets ec as well, so it also gives the fallback.
    if (ec != std::errc{} || ptr != end || text.empty())
    {
        engine::DebugLog::LogError(std::string(what) + ": stored text \"" + std::string(text) +
                                   "\" is not a whole number; read as " + std::to_string(fallback));
        return fallback;
    }
    return value;
}

} // namespace game
