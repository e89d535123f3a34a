/*
 * Turns a JSON text into checked simulation settings. `FromJson` starts from a default object,
 * refuses unknown members, then overwrites one setting at a time through small helpers that check
 * type and range. The first problem ends the reading: helpers report through `Fail`, which throws,
 * so a caller never receives half-read settings. `FromFile` wraps this with reading the file and
 * puts the file's name in front of the message.
 */
#include "engine/platform/ad_simulation_settings.h"

#include "engine/core/file_io.h"
#include "engine/core/received_json.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace engine
{
namespace
{
using nlohmann::json;

// Being `[[noreturn]]`, it lets callers check, fail and carry on without an else branch: the code
// after a check may rely on it having passed.
[[noreturn]] void Fail(const std::string& member, const std::string& what)
{
    throw std::invalid_argument("\"" + member + "\" " + what);
}

// Both bounds are allowed values. The finite test is separate because NaN compares false with
// everything and would pass the two range tests.
double Number(const json& value, const std::string& member, double lo, double hi)
{
    if (!value.is_number())
        Fail(member, "must be a number");
    const double d = value.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi)
    {
        // A stream prints 600 as "600", where `std::to_string` would give "600.000000".
        std::ostringstream range;
        range << "must be from " << lo << " to " << hi;
        Fail(member, range.str());
    }
    return d;
}

int Integer(const json& value, const std::string& member)
{
    // Goes by how the JSON library stored the number, so 3.0 is refused although its value is
    // whole.
    if (!value.is_number_integer())
        Fail(member, "must be a whole number");
    // Read into 64 bits before narrowing, so 3000000000 is reported as out of range and not cut to
    // some other int.
    const auto i = value.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        Fail(member, "is out of range");
    return static_cast<int>(i);
}

// Catches misspelt names, which would otherwise silently leave a default in place. `where` is the
// path of the enclosing object, so an unknown "x" inside "reward" is reported as "reward.x", and
// at the top level as "x".
void CheckMembers(const json& object, const std::string& where, std::initializer_list<const char*> known)
{
    for (const auto& [key, value] : object.items())
    {
        bool ok = false;
        for (const char* k : known)
            ok = ok || key == k;
        if (!ok)
            Fail(where.empty() ? key : where + "." + key, "is not a setting");
    }
}

/// A number, or an object of the given two members.
void Pair(const json& value, const std::string& member, const char* a, const char* b, double& outA,
          double& outB)
{
    // The outputs must already hold their defaults: an object that names one member leaves the
    // other as it was, and an empty object changes neither. A plain number sets both, so
    // "countdownSeconds": 10 gives both ad formats 10 seconds.
    const double max = AdSimulationSettings::MAX_SECONDS;
    if (value.is_number())
    {
        outA = outB = Number(value, member, 0.0, max);
        return;
    }
    if (!value.is_object())
        Fail(member, std::string("must be a number or an object with \"") + a + "\" and \"" + b + "\"");
    CheckMembers(value, member, {a, b});
    // `contains` has to come first, since reading a missing key of a const JSON object with `[]`
    // is undefined.
    if (value.contains(a))
        outA = Number(value[a], member + "." + a, 0.0, max);
    if (value.contains(b))
        outB = Number(value[b], member + "." + b, 0.0, max);
}
} // namespace

AdSimulationSettings AdSimulationSettings::FromJson(std::string_view text)
{
    std::string why;
    const json root = engine::ParseReceivedJson<json>(text, &why);
    if (root.is_discarded())
        throw std::invalid_argument("not valid JSON: " + why);
    if (!root.is_object())
        throw std::invalid_argument("must be a JSON object");
    CheckMembers(root, "",
                 {"seed", "initSeconds", "fillRate", "latencySeconds", "failureCodes", "displayFailureRate",
                  "displayFailureCode", "reward", "countdownSeconds", "bannerRefreshSeconds"});

    AdSimulationSettings s;
    if (root.contains("seed"))
    {
        const json& v = root["seed"];
        // The library stores whole numbers from 0 up as unsigned, so -1 and 1.0 both fail the
        // first test, and the value is read only once the type is known.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
            Fail("seed", "must be a whole number from 0 to 4294967295");
        s.seed = static_cast<std::uint32_t>(v.get<std::uint64_t>());
    }
    if (root.contains("initSeconds"))
        s.initSeconds = Number(root["initSeconds"], "initSeconds", 0.0, MAX_SECONDS);
    if (root.contains("fillRate"))
        s.fillRate = Number(root["fillRate"], "fillRate", 0.0, 1.0);
    if (root.contains("latencySeconds"))
    {
        Pair(root["latencySeconds"], "latencySeconds", "min", "max", s.latencyMinSeconds,
             s.latencyMaxSeconds);
        // Checked after the merge with the defaults, so {"min": 2} alone fails: 2 is above the
        // default max of 1.5.
        if (s.latencyMinSeconds > s.latencyMaxSeconds)
            Fail("latencySeconds", "has a min above its max");
    }
    if (root.contains("failureCodes"))
    {
        const json& v = root["failureCodes"];
        if (!v.is_array() || v.empty())
            Fail("failureCodes", "must be a list of at least one code");
        // The given codes replace the default one instead of joining it. The array was found not
        // empty above, so the finished list has at least one code; repeated codes are kept.
        s.failureCodes.clear();
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            const int code = Integer(v[i], "failureCodes[" + std::to_string(i) + "]");
            if (code == 0)
                Fail("failureCodes[" + std::to_string(i) + "]", "must not be 0 (0 means no error)");
            s.failureCodes.push_back(code);
        }
    }
    if (root.contains("displayFailureRate"))
        s.displayFailureRate = Number(root["displayFailureRate"], "displayFailureRate", 0.0, 1.0);
    if (root.contains("displayFailureCode"))
    {
        s.displayFailureCode = Integer(root["displayFailureCode"], "displayFailureCode");
        if (s.displayFailureCode == 0)
            Fail("displayFailureCode", "must not be 0 (0 means no error)");
    }
    if (root.contains("reward"))
    {
        const json& v = root["reward"];
        if (!v.is_object())
            Fail("reward", "must be an object with \"label\" and \"amount\"");
        CheckMembers(v, "reward", {"label", "amount"});
        if (v.contains("label"))
        {
            if (!v["label"].is_string())
                Fail("reward.label", "must be a text");
            s.reward.label = v["label"].get<std::string>();
        }
        if (v.contains("amount"))
        {
            s.reward.amount = Integer(v["amount"], "reward.amount");
            // Zero is accepted: a reward may be worth nothing.
            if (s.reward.amount < 0)
                Fail("reward.amount", "must not be negative");
        }
    }
    if (root.contains("countdownSeconds"))
        Pair(root["countdownSeconds"], "countdownSeconds", "interstitial", "rewarded", s.interstitialSeconds,
             s.rewardedSeconds);
    if (root.contains("bannerRefreshSeconds"))
        s.bannerRefreshSeconds =
            Number(root["bannerRefreshSeconds"], "bannerRefreshSeconds", 0.0, MAX_SECONDS);
    return s;
}

AdSimulationSettings AdSimulationSettings::FromFile(const std::filesystem::path& file)
{
    std::string error;
    const auto text = ReadFileWithLimit(file, SETTINGS_FILE_LIMIT, error);
    if (!text)
        throw std::runtime_error("ads settings " + file.string() + ": cannot be read: " + error);
    try
    {
        return FromJson(*text);
    }
    catch (const std::invalid_argument& e)
    {
        // Only complaints about the content are translated here. A bad fill rate in ads.json
        // reads: ads settings ads.json: "fillRate" must be from 0 to 1. Other exceptions pass
        // through unchanged.
        throw std::runtime_error("ads settings " + file.string() + ": " + e.what());
    }
}

} // namespace engine
