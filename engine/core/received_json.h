/** @file
 * Reading JSON that we did not write ourselves (server configuration, network-time answers,
 * data sheets, settings files, key-frame files, the SDK's configuration, the A/B answer,
 * attribution data) with a bound on nesting.
 *
 * The JSON library parses without recursion, but it writes values out, copies and compares
 * them by recursion, one stack frame per level: a text nested some 100,000 levels deep (a
 * few hundred KB) runs out of stack as soon as anything copies or prints it. Every document
 * we read is a few levels deep, so a text nested deeper than `MAX_JSON_DEPTH` is refused as
 * one that is not JSON is, with its own reason. Nothing below the bound is kept while the
 * rest of the text is read.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine
{

/// Levels of arrays and objects a received document may nest ("[[1]]" is two). The deepest
/// file we ship (a key-frame file) needs five.
inline constexpr int MAX_JSON_DEPTH = 64;

/// The reason a too-deep text is refused, for the caller's message.
inline std::string JsonTooDeepReason()
{
    return "nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
}

/// The parsed text, or a discarded value when it is not JSON or nests deeper than
/// `MAX_JSON_DEPTH`. `why`, when given, receives the reason of a refusal ("nested deeper
/// than 64 levels", or the parser's own message).
template <class J = nlohmann::json>
J ParseReceivedJson(std::string_view text, std::string* why = nullptr)
{
    bool tooDeep = false;
    // `depth` is the number of containers open around the value the event is about.
    auto bound = [&tooDeep](int depth, typename J::parse_event_t event, J&)
    {
        const bool opens = event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
        tooDeep = tooDeep || (opens && depth >= MAX_JSON_DEPTH);
        return !tooDeep;
    };
    J parsed(J::value_t::discarded);
    std::string reason;
    try
    {
        parsed = J::parse(text, bound, true);
    }
    catch (const typename J::exception& e) // a syntax error, or a number out of range
    {
        reason = e.what();
    }
    if (tooDeep)
    {
        parsed = J(J::value_t::discarded);
        reason = JsonTooDeepReason();
    }
    if (why && parsed.is_discarded())
        *why = reason;
    return parsed;
}

} // namespace engine
