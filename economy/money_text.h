/** @file
 * Number texts of the economy: amounts in the invariant culture ("." as the decimal point),
 * a float in its shortest round-trip form, "#0.00" with halves rounded away from zero, and
 * the readers of stored numbers, which answer the default (and log an error) for a text that
 * does not hold one.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game
{

class MoneyText
{
public:
    /// Shortest text that reads back as the same float ("0.1", "20", "1.5e-07").
    static std::string Shortest(float value);
    /// "#0.00": at least one integer digit, two decimals; the float's shortest decimal form is
    /// rounded, halves away from zero (0.005 gives "0.01", -0.125 gives "-0.13").
    static std::string Fixed2(float value);

    /// `text` as a float; `fallback` (and an error naming `what`) when it is not one.
    static float ParseFloat(std::string_view text, float fallback, std::string_view what);
    /// `text` as a 64-bit decimal integer; `fallback` (and an error naming `what`) otherwise.
    static std::int64_t ParseInt64(std::string_view text, std::int64_t fallback, std::string_view what);
};

} // namespace game
