/*
 * Turns the program's arguments into options, an error message or a request for help. One loop
 * reads them from left to right; a leading "prefs" switches it to a smaller grammar of an action
 * and its arguments. Checks that depend on several arguments wait until the loop is done, and the
 * options reach the result only when those have passed. The number and size parsers at the top
 * accept a text only if the whole of it is valid.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace app
{
namespace
{
// Comparing ptr with end refuses trailing text such as "1.5s". The finite check is needed because
// from_chars also reads "inf" and "nan". On failure out may already have changed, so callers must
// not use it.
bool ParseFloat(const std::string& text, float& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && std::isfinite(out);
}

bool ParseDouble(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && std::isfinite(out);
}

// Splits at the first lower-case x. In "1080x1920" the first number must stop exactly at the x and
// the second at the end, so "1080x" and "10x20x30" both fail. Each side must lie between 16 and
// 8192, which also rules out negative numbers.
bool ParseSize(const std::string& text, int& w, int& h)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    const char* begin = text.data();
    auto [p1, e1] = std::from_chars(begin, begin + x, w);
    auto [p2, e2] = std::from_chars(begin + x + 1, begin + text.size(), h);
    return e1 == std::errc{} && e2 == std::errc{} && p1 == begin + x && p2 == begin + text.size() &&
           w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}
} // namespace

// This text is written by hand, so an option added to ParseCommandLine must be added here too.
std::string Usage()
{
    return "usage: kelvaro [--data-dir DIR] [--headless] [--size WxH] [--seed N] [--fixed-dt DT] [--seconds "
           "S]\n"
           "               [--autoplay] [--input FILE] [--record FILE] [--screenshot PATH] [--summary FILE]\n"
           "               [--no-render] [--config FILE] [--ads FILE] [--attribution FILE] [--lang CODE]\n"
           "               [--clock-offset-hours H] [--scene game|demo] [--stop-at-game-over] [--verbose] "
           "[--log]\n"
           "       kelvaro prefs dump|get KEY|set KEY VALUE [--type int|float|string]|delete KEY [--data-dir "
           "DIR]\n"
           "       kelvaro lab --games N [--jobs J] [--seconds S] [--sheets DIR] [--compare DIR2] [--out "
           "DIR]\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args)
{
    ParseResult result;
    Options o;
    std::size_t i = 0;
    // The word counts only as the first argument; anywhere else it is treated like any other text.
    if (!args.empty() && args[0] == "prefs")
    {
        o.prefsCommand = true;
        i = 1;
    }

    // Answers a copy of the result that carries the message. Its options are still the defaults,
    // as o is moved in only at the very end.
    auto fail = [&](std::string message)
    {
        result.error = std::move(message);
        return result;
    };

    for (; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Advancing i makes the loop skip the value it consumed. The value is taken as it stands,
        // even with leading dashes, so "--clock-offset-hours -5" works. The reference a still
        // names the option afterwards, which the error messages rely on.
        auto value = [&](std::string& out)
        {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h")
        {
            // Returns at once, so later arguments go unchecked, while a mistake before this one
            // has already been reported.
            result.helpRequested = true;
            return result;
        }
        // Handled ahead of the prefs branch because both grammars accept it.
        if (a == "--data-dir")
        {
            if (!value(v) || v.empty())
                return fail("--data-dir needs a folder");
            o.dataDir = v;
            continue;
        }
        // The first bare word is the action and the others are its arguments. For "prefs set
        // volume -5 --type int" the action is set and the arguments are volume and -5, since only
        // a double dash marks an option here.
        if (o.prefsCommand)
        {
            if (a == "--type")
            {
                if (!value(v) || (v != "int" && v != "float" && v != "string"))
                    return fail("--type takes int, float or string");
                o.prefsType = v;
            }
            else if (a.starts_with("--"))
                return fail("unknown option " + a);
            else if (o.prefsAction.empty())
                o.prefsAction = a;
            else
                o.prefsArgs.push_back(a);
            continue;
        }

        if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--no-render")
            o.noRender = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--log")
            o.log = true;
        else if (a == "--stop-at-game-over")
            o.stopAtGameOver = true;
        else if (a == "--size")
        {
            if (!value(v) || !ParseSize(v, o.width, o.height))
                return fail("--size takes WIDTHxHEIGHT, e.g. 1080x1920");
        }
        else if (a == "--seed")
        {
            unsigned seed = 0;
            if (!value(v))
                return fail("--seed needs a number");
            // Reading into an unsigned value takes no minus sign and reports overflow, so "-1" or
            // a number too large is refused instead of wrapping round.
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc{} || p != v.data() + v.size())
                return fail("--seed takes a whole number");
            o.seed = seed;
        }
        else if (a == "--fixed-dt")
        {
            // The message spells out the lower bound that MIN_FIXED_DT holds, so the two must be
            // changed together.
            if (!value(v) || !ParseFloat(v, o.fixedDt) || o.fixedDt < MIN_FIXED_DT || o.fixedDt > 1.0f)
                return fail("--fixed-dt takes seconds per frame, from 0.0001 to 1");
        }
        else if (a == "--seconds")
        {
            if (!value(v) || !ParseFloat(v, o.seconds) || o.seconds < 0.0f)
                return fail("--seconds takes a number of seconds");
        }
        else if (a == "--clock-offset-hours")
        {
            // The limit is 24 * 3650 = 87600 hours, or ten years of 365 days, in either direction.
            if (!value(v) || !ParseDouble(v, o.clockOffsetHours) ||
                std::abs(o.clockOffsetHours) > 24.0 * 3650)
                return fail("--clock-offset-hours takes a number of hours");
        }
        else
        {
            // These options share one rule, a value that is not empty, so each row only pairs a
            // name with the member that receives it. The map is built once, on first use.
            static const std::map<std::string, std::filesystem::path Options::*> paths = {
                {"--input", &Options::inputFile},         {"--record", &Options::recordFile},
                {"--screenshot", &Options::screenshot},   {"--summary", &Options::summary},
                {"--config", &Options::config},           {"--ads", &Options::ads},
                {"--attribution", &Options::attribution},
            };
            if (auto it = paths.find(a); it != paths.end())
            {
                if (!value(v) || v.empty())
                    return fail(a + " needs a file");
                o.*(it->second) = v;
            }
            else if (a == "--scene")
            {
                if (!value(v) || (v != "game" && v != "demo"))
                    return fail("--scene takes game or demo");
                o.scene = v;
            }
            else if (a == "--lang")
            {
                if (!value(v) || v.empty())
                    return fail("--lang needs a language code");
                o.lang = v;
            }
            else
                return fail("unknown option " + a);
        }
    }

    // Nothing is drawn without rendering: a screenshot would fail only after the whole run.
    if (!o.prefsCommand && o.noRender && !o.screenshot.empty())
        return fail("--screenshot needs rendering: it cannot be taken with --no-render");

    // Checked after the loop because --type and --data-dir may stand before, between or after the
    // action and its arguments.
    if (o.prefsCommand)
    {
        static const std::map<std::string, std::size_t> arity = {
            {"dump", 0}, {"get", 1}, {"set", 2}, {"delete", 1}};
        auto it = arity.find(o.prefsAction);
        if (it == arity.end())
            return fail(o.prefsAction.empty() ? "prefs needs an action"
                                              : "unknown prefs action " + o.prefsAction);
        // The count must match exactly: "prefs get" without a key has 0 arguments instead of 1 and
        // fails, and so does one with two keys.
        if (o.prefsArgs.size() != it->second)
            return fail("prefs " + o.prefsAction + " takes " + std::to_string(it->second) + " argument(s)");
    }
    result.options = std::move(o);
    return result;
}

} // namespace app
