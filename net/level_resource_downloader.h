/** @file
 * `LevelResourceDownloader`: takes the list of bundles from a server configuration document
 * ({"bundles": [{"name", "url", "md5", "size"}, ...]}; "size", in bytes, may be left out), makes each bundle
 * present and current in the persistent data folder, writes its manifest
 * ("Manifests_Android/<name>.manifest"), and hands the manifests to its subclass, which turns them into
 * levels.
 *
 * A bundle whose file has another MD5 than the document's is downloaded under "[tmp]" + name;
 * the old one stays in use until the next start moves the pair into place. A failed download
 * or MD5 check is retried by appending the entry to the walk, 4 attempts at most, 5 s apart.
 * A download stops past the entry's size (or past `FileDownloadTask::DefaultMaxBytes` when it
 * tells none); digests of whole bundles are computed on a worker, never in a frame.
 * Names from the server that are not plain file names are refused with a warning and skipped.
 */
#pragma once

#include "engine/core/component.h"
#include "net/bundle_types.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace net
{

class LevelResourceDownloader : public engine::Component
{
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* NewBundlePrefix = "[tmp]";
    static constexpr int BundleDownloadTimeoutSeconds = 100;
    static constexpr int BundleDownloadRetryCount = 3;
    static constexpr const char* DefaultManifestDir = "Manifests_Android";
    static constexpr float RETRY_FAILED_SECONDS = 5.0f;
    static constexpr float FETCH_CONFIG_RETRY_SECONDS = 60.0f;
    static constexpr int FETCH_CONFIG_RETRIES = 6;
    static inline bool Dbg = false;

    /// Asks for the cached document, then the server's, and retries the fetch every 60 s while
    /// no document has been taken (six times).
    void FetchServerConfig(const std::string& serverConfigName);
    std::string GetManifestPath(const std::string& name) const;
    /// Writes the manifest of a loaded bundle under `bundleName`.
    bool SaveManifest(const AssetBundle& bundle, const std::string& bundleName, const std::string& md5);

    bool HasConfig() const { return mHasConfig; }
    int FetchConfigRetryCount() const { return mFetchConfigRetryCount; }
    const std::set<std::string>& DownloadedManifests() const { return mDownloadedManifests; }
    const std::set<std::string>& ExpiredManifests() const { return mExpiredManifests; }

protected:
    virtual std::vector<Json> ReorderLevelConfigs(std::vector<Json> bundleConfigs) { return bundleConfigs; }
    virtual void AddLevelItems(std::vector<BundleManifestItem> manifestItems) = 0;
    virtual bool RemoveLevels(const std::string& /*manifestName*/) { return false; }

    void OnDestroy() override;

private:
    void OnCachedConfigFetched(const Json& value);
    void OnServerConfigFetched(const Json& value);
    engine::Routine IRetryFetch(std::string configName);
    engine::Routine ILoadExistingManifests(std::vector<Json> list);
    engine::Routine IDownloadBundles(std::vector<Json> list);
    void LoadLevelsFromManifest(const std::string& name, const std::string& digest);
    /// The entry's name without bundle type, or "" (with a warning) when it is not safe.
    static std::string EntryName(const Json& entry);

    std::set<std::string> mDownloadedManifests;
    std::set<std::string> mExpiredManifests;
    /// The walk over the cached document runs: replacements are moved into place and their
    /// digests computed (on workers) before the download walk looks at what is current.
    bool mLoadingExisting = false;
    bool mHasConfig = false;
    int mFetchConfigRetryCount = 0;
    /// Bumped on destruction: callbacks of fetches still in flight then do nothing.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace net
