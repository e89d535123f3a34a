/** @file
 * `ServerConfigManager`: named configuration documents from the remote-configuration server,
 * each kept in a file ("ServerConfigs/<name>" in the persistent data folder) so that a
 * document is fetched at most once a day and the last good copy serves when the server cannot
 * be reached. The useful part of a document is its member "value".
 *
 * The copy's time is the local time of its last good fetch, stored as a tick count under
 * "server_config_save_time_" + name; the file is replaced through a temporary file and the
 * time is stored only after that. Main thread only.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace net
{

class ServerConfigManager
{
public:
    using Json = nlohmann::ordered_json;
    /// (configName, text, value): the answer or cached text (none when there is none), and its
    /// "value" member (null when there is none).
    using OnFetched = std::function<void(const std::string& configName,
                                         const std::optional<std::string>& text, const Json& value)>;

    /// Server settings (placeholders; a build or the app sets the real ones).
    static inline std::string SERVER = "https://config.invalid";
    static inline std::string API = SERVER + "/api/v1/configurations?";
    static inline std::string PRODUCT_ID = "0";
    static constexpr const char* KEY_SAVE_TIME_PREFIX = "server_config_save_time_";
    static constexpr const char* SAVE_DIRECTORY = "ServerConfigs";
    static constexpr double EXPRIED_DAYS = 1.0;
    static constexpr const char* JSON_ROOT_NAME = "value";
    static constexpr int TIMEOUT = 15; ///< seconds
    /// Bytes of a configuration answer taken: documents are kilobytes; a few megabytes is
    /// the most any could need.
    static constexpr std::uint64_t MAX_ANSWER_BYTES = 4 * 1024 * 1024;
    static inline bool Dbg = false;

    static ServerConfigManager& Instance();
    void Init() {}

    /// Delivers the document: from the copy while it is fresh, else from the server (falling
    /// back to the copy unless `forceExpired`). An empty name throws std::invalid_argument; so
    /// does a name that is not a plain file name (it names the cache file).
    void FetchConfig(const std::string& configName, OnFetched onFetched, bool forceExpired = false);
    /// Delivers the cached copy at once, or (name, none, null) when there is none.
    void FetchCachedConfig(const std::string& configName, const OnFetched& onFetched);
    /// Null for an empty text; else the parsed text's "value" member, or null.
    static Json ParseText(const std::optional<std::string>& text);

    /// The request URL of a configuration.
    std::string BuildUrl(const std::string& configName) const;
    /// The folder of the copies.
    static std::string sSaveDirectory();
    static std::string CachePath(const std::string& configName);

private:
    ServerConfigManager() = default;

    std::string mLanguage = "en";
    std::string mCountry = "US";
    std::string mChannel = "200";
    std::string mCVersionNumer = "1";
};

} // namespace net
