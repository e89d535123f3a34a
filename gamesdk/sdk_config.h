/** @file
 * `SdkConfig`: where the SDK's configuration comes from. It is the text resource "config" of
 * the SDK's resources folder (the file "GameSDK/Resources/config.json"), or, for staging
 * servers and tests, a file given at run time (`--config FILE`) that replaces it.
 *
 * The configuration holds the build's keys, tokens and server addresses: its values are never
 * written to a log. A DES key that cannot serve ("key" when reports are encrypted,
 * "abtestDesKey" at the first A/B request) is reported once per run as a configuration error
 * that names the key, never its value.
 */
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace GameSdk
{

class SdkConfig
{
public:
    /// Resource path of the configuration (without its ".json").
    static constexpr const char* RESOURCE_PATH = "GameSDK/Resources/config";

    /// From now on the configuration is read from `file` instead of the resource; an empty
    /// path goes back to the resource. The app calls this for `--config FILE`.
    static void UseConfigFile(std::filesystem::path file);
    /// The replacing file, when one is set.
    static const std::optional<std::filesystem::path>& ConfigFile();
    /// Why `file` cannot serve as the configuration (cannot be read, not a JSON object);
    /// none when it can. For the command line, which refuses a bad file at once.
    static std::optional<std::string> CheckConfigFile(const std::filesystem::path& file);

    /// The configuration text: the replacing file's, else the resource's; none when it
    /// cannot be read.
    static std::optional<std::string> LoadText();

    /// Reports, once per run and name, that the DES key `name` cannot serve (wrong length or
    /// a weak key). Returns true when the key can serve.
    static bool CheckDesKey(std::string_view name, std::string_view key);
    /// Forgets which problems were reported (tests, a new configuration).
    static void ResetReports();
};

} // namespace GameSdk
