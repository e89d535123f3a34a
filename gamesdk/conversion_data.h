/** @file
 * `ConversionData`: reading the install conversion data that the attribution SDK delivers (a
 * JSON object text): the campaign source text, whether the install is organic, and whether a
 * new delivery should replace the stored one ("appsflyer_data").
 *
 * A text that is not a JSON object, or one nested deeper than 64 levels, is read as an empty
 * object (an organic install), with a warning.
 */
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace GameSdk
{

class ConversionData
{
public:
    using Json = nlohmann::ordered_json;

    /// Bytes of conversion data taken when it arrives: real attribution data is a few hundred
    /// bytes; a larger text is refused so it can never become a report that no server takes.
    static constexpr std::size_t MaxConversionDataBytes = 256 * 1024;

    /// The text parsed as an object; an empty object (and a warning) when it is not one.
    static Json Parse(std::string_view text);

    /// data[key] as text (numbers and flags in their JSON form); when that is empty and
    /// `alterKey` is given, data[alterKey]; none when absent.
    static std::optional<std::string> getConversionField(const Json& data, std::string_view key,
                                                         std::string_view alterKey = {});
    /// The campaign source text ("utm_source=...&..."). May set data["agency"] to "null".
    static std::string getUtmSource(Json& data);

    /// Whether a conversion data text is organic (an empty text is).
    static bool IsOrganicUser(std::string_view appsFlyerData);
    /// The same for the stored data; `returnValueIfDidNotReceiveAppsFlyerData` when none.
    static bool IsStoredDataOrganic(bool returnValueIfDidNotReceiveAppsFlyerData);
    static bool DidReceiveAppsFlyerData();
    /// The first delivery is kept; later, only a campaign attribution replaces an organic one.
    static bool ShouldUseThisConversionData(std::string_view conversionData);
};

} // namespace GameSdk
