/*
 * Chooses between an override file and the built-in resource as the source of the configuration
 * text, and reports unusable DES keys without repeats. `UseConfigFile` sets the override that
 * `LoadText` consults at each call, and clears the set of names `CheckDesKey` has already logged.
 * `CheckConfigFile` works on the path it is given and leaves both pieces of state alone.
 */
#include "gamesdk/sdk_config.h"

#include "engine/core/debug_log.h"
#include "engine/core/file_io.h"
#include "engine/resources/resources.h"
#include "gamesdk/cipher.h"
#include "gamesdk/sdk_json.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace GameSdk
{
namespace
{
std::optional<std::filesystem::path>& ReplacingFile()
{
    static std::optional<std::filesystem::path> file;
    return file;
}

std::set<std::string>& Reported()
{
    static std::set<std::string> names;
    return names;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string& error)
{
    return engine::ReadFileWithLimit(file, engine::SETTINGS_FILE_LIMIT, error);
}
} // namespace

void SdkConfig::UseConfigFile(std::filesystem::path file)
{
    if (file.empty())
        ReplacingFile().reset();
    else
        ReplacingFile() = std::move(file);
    ResetReports();
}

const std::optional<std::filesystem::path>& SdkConfig::ConfigFile()
{
    return ReplacingFile();
}

std::optional<std::string> SdkConfig::CheckConfigFile(const std::filesystem::path& file)
{
    std::string error;
    const auto text = ReadFile(file, error);
    if (!text)
        return "cannot read the SDK configuration " + file.string() + ": " + error;
    // The parser yields a discarded value for bad JSON or nesting beyond 64 levels. Valid JSON
    // such as `[1]` parses, but is still refused because it is not an object.
    const auto parsed = ParseReceivedJson<nlohmann::json>(*text);
    if (parsed.is_discarded() || !parsed.is_object())
        return "the SDK configuration " + file.string() + " is not a JSON object";
    return std::nullopt;
}

std::optional<std::string> SdkConfig::LoadText()
{
    if (ReplacingFile())
    {
        // The reason for a failed read is dropped, and the resource is not tried instead: the
        // caller gets none.
        std::string error;
        return ReadFile(*ReplacingFile(), error);
    }
    return engine::Resources::LoadText(RESOURCE_PATH);
}

bool SdkConfig::CheckDesKey(std::string_view name, std::string_view key)
{
    const std::string problem = Cipher::DesKeyProblem(key);
    if (problem.empty())
        return true;
    // `insert(...).second` is true only for a name not yet in the set, so later failures under
    // that name stay silent.
    if (Reported().insert(std::string(name)).second)
        engine::DebugLog::LogError("GameSdk configuration error: \"" + std::string(name) +
                                   "\" cannot serve: " + problem);
    return false;
}

void SdkConfig::ResetReports()
{
    Reported().clear();
}

} // namespace GameSdk
