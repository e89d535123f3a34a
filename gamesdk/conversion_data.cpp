/*
 * Reads attribution data, a JSON text, and decides whether it describes an organic user and
 * whether it should replace the text in the preferences. The text is parsed, reduced to a
 * "utm_source=..." string by rules that depend on the media source, and judged by the first pair
 * of that string. Unreadable text becomes an empty object, which the same path then finds organic.
 */
#include "gamesdk/conversion_data.h"

#include "engine/store/prefs.h"
#include "gamesdk/key.h"
#include "gamesdk/sdk_json.h"
#include "gamesdk/sdk_log.h"

#include <cctype>

namespace GameSdk
{
namespace
{
// The casts matter: std::tolower is undefined for negative values, which a plain char can hold for
// bytes beyond ASCII.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/// Fills "{name}" placeholders in order; a missing value leaves the place empty.
std::string Fill(std::string text,
                 std::initializer_list<std::pair<const char*, std::optional<std::string>>> values)
{
    for (const auto& [name, value] : values)
    {
        const std::string placeholder = std::string("{") + name + "}";
        // The search resumes behind the inserted value, so a campaign that itself contains
        // "{campaign}" is not filled again and the loop ends.
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + (value ? value->size() : 0)))
            text.replace(at, placeholder.size(), value ? *value : std::string());
    }
    return text;
}

// Accepts the boolean true and the text "true" in any letter case; a missing key, a number such as
// 1 or any other type counts as false.
bool IsTrue(const nlohmann::ordered_json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    return it->is_string() && EqualsIgnoreCase(it->get<std::string>(), "true");
}
} // namespace

ConversionData::Json ConversionData::Parse(std::string_view text)
{
    // Bounded nesting: the values are written out again (as text of a field, in protocol 45,
    // in the log), and a deep enough text would end the process at every start while stored.
    Json data = ParseReceivedJson<Json>(text);
    // Callers can look up keys without checking the type, since arrays, bare values and failed
    // parses end as an empty object below.
    if (data.is_object())
        return data;
    SdkLog::Warning(
        [&] {
            return "GameSdk: the conversion data is not a JSON object; read as organic: " + std::string(text);
        });
    return Json::object();
}

std::optional<std::string> ConversionData::getConversionField(const Json& data, std::string_view key,
                                                              std::string_view alterKey)
{
    const auto text = [&data](std::string_view name) -> std::optional<std::string>
    {
        const auto it = data.find(name);
        if (it == data.end() || it->is_null())
            return std::nullopt;
        if (it->is_string())
            return it->get<std::string>();
        // Values that are not text are written as JSON: the number 123 gives "123", a nested
        // object its whole text.
        return it->dump();
    };
    std::optional<std::string> value = text(key);
    if ((!value || value->empty()) && !alterKey.empty())
    {
        std::optional<std::string> other = text(alterKey);
        // An empty first value survives when the second key is missing or null, so the result is
        // none only if neither key gave a value.
        if (other || !value)
            value = std::move(other);
    }
    return value;
}

// The order of the cases decides: the Facebook flag or name wins over everything, then the Google
// names or an agency without a media source, then data with neither, then all other sources. The
// object is taken by reference because one case writes to it.
std::string ConversionData::getUtmSource(Json& data)
{
    const std::string media = getConversionField(data, "media_source").value_or("");
    const std::string agency = getConversionField(data, "agency").value_or("");

    if (IsTrue(data, "is_fb") || EqualsIgnoreCase(media, Key::PublisherIdFacebook))
        return Fill("utm_source=fb&utm_medium=banner&utm_campaign={campaign}&ckey_channel={channel}&tkey_"
                    "click_id={clickId}",
                    {{"campaign", getConversionField(data, "campaign")},
                     {"channel", getConversionField(data, "adset", "adset_name")},
                     {"clickId", getConversionField(data, "adgroup", "adgroup_name")}});
    if (EqualsIgnoreCase(media, Key::PublisherIdGoogle) || EqualsIgnoreCase(media, Key::PublisherIdGoogle2) ||
        (media.empty() && !agency.empty()))
    {
        // Stores the four-letter text, not a JSON null, and the caller sees the change in its own
        // object.
        if (agency.empty())
            data["agency"] = "null";
        return Fill(
            "utm_source={utmSource}&utm_medium=banner&utm_campaign={campaign}&ckey_channel=&tkey_click_id=",
            {{"utmSource", std::string(Key::PublisherIdGoogle2)},
             {"campaign", getConversionField(data, "campaign")}});
    }
    // Neither media source nor agency is known here, so "pid" is the last resort; an empty object
    // gives just "utm_source=".
    if (media.empty())
        return Fill("utm_source={utmSource}",
                    {{"utmSource", getConversionField(data, "media_source", "pid")}});
    // Here "pid" is preferred and the media source is the fallback, the reverse of the case above.
    return Fill("utm_source={utmSource}&utm_medium=banner&utm_campaign={campaign}&tkey_click_id={clickId}&"
                "ckey_channel={channel}",
                {{"utmSource", getConversionField(data, "pid", "media_source")},
                 {"campaign", getConversionField(data, "campaign")},
                 {"clickId", getConversionField(data, "transaction_id")},
                 {"channel", getConversionField(data, "channel")}});
}

bool ConversionData::IsOrganicUser(std::string_view appsFlyerData)
{
    if (appsFlyerData.empty())
        return true;
    Json data = Parse(appsFlyerData);
    std::string source = getUtmSource(data);
    if (source.find('&') == std::string::npos)
        source += '&';
    const std::size_t start = source.find("utm_source=");
    if (start == std::string::npos)
        return false;
    // Cuts out the first pair alone, so "utm_source=google-play&utm_medium=banner" is compared as
    // "utm_source=google-play". The match is exact and case-sensitive; a longer source name that
    // merely starts the same is not organic.
    const std::string lead = source.substr(start, source.find('&', start) - start);
    return lead == "utm_source=" || lead == "utm_source=google-play";
}

bool ConversionData::IsStoredDataOrganic(bool returnValueIfDidNotReceiveAppsFlyerData)
{
    // Without this the missing text would count as organic; the caller chooses the answer for that
    // case instead.
    if (!DidReceiveAppsFlyerData())
        return returnValueIfDidNotReceiveAppsFlyerData;
    return IsOrganicUser(engine::Prefs::GetString(Key::PrefAppsFlyerData));
}

bool ConversionData::DidReceiveAppsFlyerData()
{
    return !engine::Prefs::GetString(Key::PrefAppsFlyerData).empty();
}

bool ConversionData::ShouldUseThisConversionData(std::string_view conversionData)
{
    const std::string stored = engine::Prefs::GetString(Key::PrefAppsFlyerData);
    if (stored.empty())
        return true;
    if (stored == conversionData)
        return false;
    // Only a step from organic to non-organic replaces stored data, so the first non-organic text
    // stays. New text that cannot be parsed counts as organic and never displaces a stored one.
    return IsOrganicUser(stored) && !IsOrganicUser(conversionData);
}

} // namespace GameSdk
