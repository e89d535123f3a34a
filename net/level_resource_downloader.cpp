/*
 * Brings the bundles named by a configuration document onto the disk and hands their manifests to
 * the subclass. FetchServerConfig asks for the cached document and then for the server's; the
 * first starts ILoadExistingManifests, which loads what is already on disk, the second
 * IDownloadBundles, which fetches what is missing or outdated. The download walk waits while
 * mLoadingExisting is set, so the two do not work on the same files at once. Both end in
 * LoadLevelsFromManifest, whose two name sets keep a manifest from being loaded twice.
 */
#include "net/level_resource_downloader.h"

#include "engine/core/debug_log.h"
#include "engine/resources/resources.h"
#include "foundation/file_utils.h"
#include "net/asset_bundle.h"
#include "net/atomic_file.h"
#include "net/background_work.h"
#include "net/bundle_manager.h"
#include "net/bundle_manifest_loader.h"
#include "net/server_config_manager.h"

#include <filesystem>
#include <memory>

using namespace foundation;

namespace net
{

namespace
{
bool Exists(const std::string& path)
{
    std::error_code ec;
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string Text(const nlohmann::ordered_json& entry, const char* key)
{
    auto it = entry.find(key);
    // A missing key and a value of another type both give "", so a malformed entry does not make
    // get throw.
    return it != entry.end() && it->is_string() ? it->get<std::string>() : "";
}

/// The entry's "size" in bytes (a positive whole number), 0 when it tells none.
std::uint64_t Size(const nlohmann::ordered_json& entry)
{
    auto it = entry.find("size");
    // The parser stores whole numbers from 0 up as unsigned, so 1048576 passes while -5, 2.5 and
    // "100" in quotes give 0.
    return it != entry.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

std::vector<nlohmann::ordered_json> BundleList(const nlohmann::ordered_json& value)
{
    std::vector<nlohmann::ordered_json> list;
    if (!value.is_object())
        return list;
    auto it = value.find("bundles");
    if (it == value.end() || !it->is_array())
        return list;
    // Elements that are not objects are dropped here, so the walks can look up keys in each entry
    // they get.
    for (const auto& entry : *it)
        if (entry.is_object())
            list.push_back(entry);
    return list;
}

bool HasBundleArray(const nlohmann::ordered_json& value)
{
    // The contains test must come first: operator[] on a const document requires that the key
    // exists.
    return value.is_object() && value.contains("bundles") && value["bundles"].is_array();
}
} // namespace

// The fetch callbacks hold their own reference to this flag, so they can still read it after the
// component is gone and then leave `this` alone.
void LevelResourceDownloader::OnDestroy()
{
    *mAlive = false;
}

std::string LevelResourceDownloader::GetManifestPath(const std::string& name) const
{
    const std::string folder =
        FileUtils::CombinePath(engine::AppPaths::PersistentDataPath().string(), DefaultManifestDir);
    return FileUtils::CombinePath(folder, name + ".manifest");
}

std::string LevelResourceDownloader::EntryName(const Json& entry)
{
    // The bundle type is removed before the check, so the name that is tested is the one later
    // used to build paths.
    const std::string name = BundleManager::RemoveBundleType(Text(entry, "name"));
    if (!BundleManager::IsSafeBundleName(name))
    {
        engine::DebugLog::LogWarning("LevelResourceDownloader: refused bundle name \"" + Text(entry, "name") +
                                     "\"");
        return "";
    }
    return name;
}

void LevelResourceDownloader::FetchServerConfig(const std::string& serverConfigName)
{
    auto alive = mAlive;
    auto& configs = ServerConfigManager::Instance();
    // This callback runs inside the call, so the levels on disk need not wait for the network.
    configs.FetchCachedConfig(serverConfigName,
                              [this, alive](const std::string&, const auto&, const Json& value)
                              {
                                  if (*alive)
                                      OnCachedConfigFetched(value);
                              });
    // With a fresh copy this also delivers at once, so both walks may be started by a single
    // FetchServerConfig.
    configs.FetchConfig(serverConfigName,
                        [this, alive](const std::string&, const auto&, const Json& value)
                        {
                            if (*alive)
                                OnServerConfigFetched(value);
                        });
    StartRoutine(IRetryFetch(serverConfigName));
}

engine::Routine LevelResourceDownloader::IRetryFetch(std::string configName)
{
    // Each turn waits before it fetches: with 60 s and six turns the last retry goes out about 360
    // s after the start.
    while (mFetchConfigRetryCount < FETCH_CONFIG_RETRIES)
    {
        co_await engine::WaitSeconds(FETCH_CONFIG_RETRY_SECONDS);
        // A cached document sets this flag too, so the retries also end when only the copy was
        // found.
        if (mHasConfig)
            co_return;
        ++mFetchConfigRetryCount;
        auto alive = mAlive;
        ServerConfigManager::Instance().FetchConfig(
            configName,
            [this, alive](const std::string&, const auto&, const Json& value)
            {
                if (*alive)
                    OnServerConfigFetched(value);
            });
    }
}

void LevelResourceDownloader::OnCachedConfigFetched(const Json& value)
{
    // An empty "bundles" array passes: it counts as a document taken and ends the retries, though
    // there is nothing to walk.
    if (!HasBundleArray(value))
        return;
    mHasConfig = true;
    // The subclass's order applies to this walk only; the download walk keeps the order of the
    // document.
    StartRoutine(ILoadExistingManifests(ReorderLevelConfigs(BundleList(value))));
}

void LevelResourceDownloader::OnServerConfigFetched(const Json& value)
{
    if (!HasBundleArray(value))
    {
        if (Dbg)
            engine::DebugLog::LogWarning("Invalid config, DownloadBundle has not started.");
        return;
    }
    mHasConfig = true;
    StartRoutine(IDownloadBundles(BundleList(value)));
}

engine::Routine LevelResourceDownloader::ILoadExistingManifests(std::vector<Json> list)
{
    mLoadingExisting = true;
    for (const Json& entry : list)
    {
        const std::string name = EntryName(entry);
        if (name.empty())
            continue;
        const std::string md5 = Text(entry, "md5");
        const std::string bundlePath = BundleManager::GetRemoteBundlePath(name);
        const std::string manifestPath = GetManifestPath(name);
        const std::string tmpBundle = BundleManager::GetRemoteBundlePath(NewBundlePrefix + name);
        const std::string tmpManifest = GetManifestPath(NewBundlePrefix + name);
        bool movedIn = false;
        // Digests of whole bundles are computed on a worker, not in a frame.
        auto tmpDigest = std::make_shared<std::string>();
        // Without an MD5 in the entry there is nothing to compare with, so the digest is not
        // computed.
        if (Exists(tmpBundle) && Exists(tmpManifest) && !md5.empty())
            co_await BackgroundWork::IFileMD5(tmpBundle, tmpDigest);
        // The files are looked up again because the routine may have been suspended during the
        // digest and the disk may have changed.
        if (Exists(tmpBundle) && Exists(tmpManifest) && (md5.empty() || md5 == *tmpDigest))
        {
            // Each rename replaces its target at once; the bundle goes first, and its manifest
            // is checked against the digest below, so a stop between the two loads nothing bad.
            std::error_code ec;
            std::filesystem::rename(tmpBundle, bundlePath, ec);
            if (!ec)
                std::filesystem::rename(tmpManifest, manifestPath, ec);
            // Stays false when only the bundle was moved, so the digest below is taken from the
            // file that is now in place.
            movedIn = !ec;
            if (ec)
                engine::DebugLog::LogWarning("LevelResourceDownloader: cannot move " + tmpBundle +
                                             " into place");
        }
        if (Exists(bundlePath) && Exists(manifestPath))
        {
            // For a pair just moved in, the entry's MD5 already describes the file. Otherwise the
            // file's own digest replaces it: if the document says B and the file on disk is still
            // A, the manifest is checked against A and the old levels load while B is yet to be
            // downloaded.
            auto digest = std::make_shared<std::string>(md5);
            if (!movedIn)
                co_await BackgroundWork::IFileMD5(bundlePath, digest);
            LoadLevelsFromManifest(name, *digest);
            // Loads at most one manifest per frame, so a long list does not stall a single one.
            co_await engine::NextFrame();
        }
    }
    mLoadingExisting = false;
}

engine::Routine LevelResourceDownloader::IDownloadBundles(std::vector<Json> list)
{
    // The first walk may be renaming "[tmp]" files over the real ones; looking at the disk before
    // it ends could take a bundle for outdated and download it again.
    auto existing = engine::WaitWhile([this] { return mLoadingExisting; });
    co_await existing;
    // Walks by index because failed entries are appended to the list while it runs.
    for (std::size_t index = 0; index < list.size(); ++index)
    {
        // A copy, since the push_back below may reallocate the list and would leave a reference
        // dangling.
        const Json entry = list[index];
        const std::string name = EntryName(entry);
        if (name.empty())
            continue;
        BundleResourceBase res;
        res.location = BundleResourceLocation::Remote;
        res.name = name;
        res.md5 = Text(entry, "md5");
        res.url = Text(entry, "url");
        res.size = Size(entry);

        const std::string path = BundleManager::GetRemoteBundlePath(name);
        const bool exists = Exists(path);
        auto digest = std::make_shared<std::string>();
        if (exists && !res.md5.empty())
            co_await BackgroundWork::IFileMD5(path, digest);
        // A missing file is neither current nor expired. A file with the entry's MD5, or with no
        // MD5 to compare, is current; one with another MD5 is expired.
        const bool current = exists && (res.md5.empty() || *digest == res.md5);
        const bool expired = exists && !current;
        // A current bundle without a manifest is not skipped: it goes on under its plain name so
        // that its manifest is written anew.
        if (current && Exists(GetManifestPath(name)))
        {
            co_await engine::NextFrame();
            continue;
        }
        // An outdated "forest" is fetched as "[tmp]forest", which leaves the file in use
        // untouched; a missing one is fetched as "forest".
        const std::string useName = expired ? NewBundlePrefix + name : name;
        res.name = useName;

        // Flag and result are shared with the callback, so it owns what it writes to, whenever it
        // is called.
        auto arrived = std::make_shared<bool>(false);
        auto bundle = std::make_shared<BundleManager::BundlePtr>();
        BundleManager::LoadBundleAsync(
            useName, &res,
            [arrived, bundle](const BundleManager::BundlePtr& b)
            {
                *bundle = b;
                *arrived = true;
            },
            BundleDownloadTimeoutSeconds);
        auto wait = engine::WaitUntil([arrived] { return *arrived; });
        co_await wait;

        if (*bundle)
        {
            // Must come before LoadLevelsFromManifest, which reads the manifest back from this
            // file.
            SaveManifest(**bundle, useName, res.md5);
            // A bundle that was missing is in use at once; a replacement only once the old
            // levels are gone.
            bool inUse = !expired;
            // RemoveLevels returns false unless a subclass overrides it; the new pair then stays
            // under its "[tmp]" name for ILoadExistingManifests to move in.
            if (expired && RemoveLevels(name))
            {
                // Blocks the plain name from being loaded again; the new manifest goes in under
                // the "[tmp]" name, which is a different key.
                mExpiredManifests.insert(name);
                inUse = true;
            }
            if (inUse)
                LoadLevelsFromManifest(useName, res.md5);
            co_await engine::NextFrame();
        }
        else
        {
            const std::string url = res.url;
            // Walked entries stay in the list, so the number of entries with this URL is the
            // number of tries so far. Counts of 1, 2 and 3 append another, and a count of 4 does
            // not.
            const auto attempts = std::count_if(list.begin(), list.end(),
                                                [&url](const Json& e) { return Text(e, "url") == url; });
            if (attempts <= BundleDownloadRetryCount)
                list.push_back(entry);
            co_await engine::WaitSeconds(RETRY_FAILED_SECONDS);
        }
    }
}

bool LevelResourceDownloader::SaveManifest(const AssetBundle& bundle, const std::string& bundleName,
                                           const std::string& md5)
{
    // The MD5 is stored with the asset names, which ties the manifest to one version of the
    // bundle.
    const std::string text = BundleManifestLoader::FormatManifest(md5, bundle.GetAllAssetNames());
    if (!WriteFileReplacing(GetManifestPath(bundleName), text))
    {
        engine::DebugLog::LogWarning("LevelResourceDownloader: cannot write the manifest of " + bundleName);
        return false;
    }
    return true;
}

void LevelResourceDownloader::LoadLevelsFromManifest(const std::string& name, const std::string& digest)
{
    // Names are compared as given, so "forest" and "[tmp]forest" are separate entries.
    if (mDownloadedManifests.contains(name) || mExpiredManifests.contains(name))
        return;
    // A failed load leaves both sets unchanged, so the same name can be tried again later.
    auto item = BundleManifestLoader::LoadBundleManifestFormFile(name, GetManifestPath(name), digest);
    if (!item)
    {
        if (Dbg)
            engine::DebugLog::LogWarning("LoadLevelsFromManifest " + name + " failed.");
        return;
    }
    std::vector<BundleManifestItem> items;
    items.push_back(std::move(*item));
    AddLevelItems(std::move(items));
    mDownloadedManifests.insert(name);
}

} // namespace net
