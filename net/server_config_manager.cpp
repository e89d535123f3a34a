/*
 * Fetches named configuration documents and keeps a copy of each on disk. FetchConfig serves the
 * copy while its stored time is fresh and otherwise asks the server through TextDownloader; a
 * usable answer replaces the copy, and a useless one falls back to it unless the caller forced the
 * fetch. FetchCachedConfig reads the copy alone, whatever its age. ParseText decides for both what
 * is usable: a null value means there is nothing to take.
 */
#include "net/server_config_manager.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/resources/resources.h"
#include "engine/sched/clock.h"
#include "foundation/file_utils.h"
#include "foundation/game_data.h"
#include "gamesdk/cipher.h"
#include "net/atomic_file.h"
#include "net/date_time_manager.h"
#include "net/text_downloader.h"

#include <filesystem>
#include <stdexcept>

using namespace foundation;

namespace net
{

namespace
{
void CheckName(const std::string& configName)
{
    if (configName.empty())
        throw std::invalid_argument("config name is null.");
    // The name becomes a file name, so whatever could lead out of the folder is refused. ".." is
    // refused anywhere, even in "a..b", while "levels.json" passes. The length 4 keeps the zero
    // character in the set, which a plain literal would end at.
    if (configName == "." || configName.find("..") != std::string::npos ||
        configName.find_first_of(std::string("/\\:\0", 4)) != std::string::npos)
        throw std::invalid_argument("config name is not a plain file name: " + configName);
}
} // namespace

ServerConfigManager& ServerConfigManager::Instance()
{
    static ServerConfigManager instance;
    return instance;
}

std::string ServerConfigManager::sSaveDirectory()
{
    return FileUtils::CombinePath(engine::AppPaths::PersistentDataPath().string(), SAVE_DIRECTORY);
}

std::string ServerConfigManager::CachePath(const std::string& configName)
{
    return FileUtils::CombinePath(sSaveDirectory(), configName);
}

// API was put together from SERVER once at start-up, so changing SERVER alone later does not alter
// this URL.
std::string ServerConfigManager::BuildUrl(const std::string& configName) const
{
    const std::string client = "{\"lang\":\"" + mLanguage + "\", \"country\":\"" + mCountry +
                               "\", \"channel\":\"" + mChannel + "\", \"cversion_number\":\"" +
                               mCVersionNumer + "\"}";
    // The server reads the pairs as they stand: no URL escaping.
    return API + "product_id=" + PRODUCT_ID + "&config_name=" + configName +
           "&client=" + GameSdk::Cipher::ToBase64String(client);
}

ServerConfigManager::Json ServerConfigManager::ParseText(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return nullptr;
    std::string why;
    auto json = engine::ParseReceivedJson<Json>(*text, &why);
    if (json.is_discarded())
        engine::DebugLog::LogWarning("ServerConfigManager: configuration refused, " + why);
    // An array or a bare number is valid JSON but has no members, so it is treated like refused
    // text.
    if (json.is_discarded() || !json.is_object())
        return nullptr;
    auto it = json.find(JSON_ROOT_NAME);
    // A missing member and one that is itself null look the same to the callers.
    return it == json.end() ? Json() : *it;
}

void ServerConfigManager::FetchCachedConfig(const std::string& configName, const OnFetched& onFetched)
{
    // Unlike FetchConfig, an empty name is answered with no text instead of an exception. The
    // callback is called without a test, so it must be set.
    std::string text;
    if (!configName.empty() && ReadWholeFile(CachePath(configName), text))
        onFetched(configName, text, ParseText(text));
    else
        onFetched(configName, std::nullopt, nullptr);
}

void ServerConfigManager::FetchConfig(const std::string& configName, OnFetched onFetched, bool forceExpired)
{
    CheckName(configName);
    const std::string key = KEY_SAVE_TIME_PREFIX + configName;
    const std::int64_t now = engine::Clock::NowTicks();
    const std::int64_t saved = DateTimeManager::FromTickString(GameData::Instance().GetString(key));
    const std::string path = CachePath(configName);
    std::error_code ec;
    // The stored time alone is not enough: the file may have been deleted since.
    const bool haveFile = std::filesystem::is_regular_file(path, ec);

    if (DateTimeManager::IsExpired(saved, now, EXPRIED_DAYS) || !haveFile || forceExpired)
    {
        TextDownloader::DownloadText(
            BuildUrl(configName),
            [configName, onFetched, forceExpired, key, now, path](std::optional<std::string> text)
            {
                Json value = ParseText(text);
                if (!value.is_null())
                {
                    // A value that is not null implies that text is present, so it can be
                    // dereferenced. The time is stored only after a good write; otherwise an old
                    // copy would pass as fresh for a day. It is the time of the request, not of
                    // the answer.
                    if (WriteFileReplacing(path, *text))
                        GameData::Instance().SetString(key, std::to_string(now));
                    else
                        engine::DebugLog::LogWarning("ServerConfigManager: cannot write " + path);
                }
                else if (!forceExpired)
                {
                    std::string cached;
                    if (ReadWholeFile(path, cached))
                    {
                        // Text and value are replaced together, so the callback gets a matching
                        // pair. The stored time is not touched, and the next call asks the server
                        // again.
                        text = cached;
                        value = ParseText(text);
                    }
                }
                if (onFetched)
                    onFetched(configName, text, value);
            },
            TIMEOUT, MAX_ANSWER_BYTES);
        return;
    }
    // On this path the callback runs before FetchConfig returns, so callers must be ready for both
    // an immediate and a later answer.
    std::string text;
    ReadWholeFile(path, text);
    if (onFetched)
        onFetched(configName, text, ParseText(text));
}

} // namespace net
