/** @file
 * Reading JSON that the SDK did not write itself (its configuration, install conversion data,
 * the A/B answer) with a bound on nesting. The JSON library writes values out again, and
 * copies the members of its ordered objects as they grow, by recursion, one level per
 * nesting: a text nested deep enough would run out of stack. Such a text is refused as one
 * that is not JSON is.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace GameSdk
{

/// The deepest nesting accepted; the SDK's own data needs a handful of levels.
constexpr int MaxJsonDepth = 64;

/// The parsed text, or a discarded value when it is not JSON or is nested deeper than
/// `MaxJsonDepth`.
template <class J = nlohmann::ordered_json>
J ParseReceivedJson(std::string_view text)
{
    bool tooDeep = false;
    J parsed = J::parse(
        text,
        [&tooDeep](int depth, typename J::parse_event_t, J&)
        {
            tooDeep = tooDeep || depth > MaxJsonDepth;
            return !tooDeep; // nothing below the bound is kept
        },
        false);
    return tooDeep ? J(J::value_t::discarded) : parsed;
}

} // namespace GameSdk
