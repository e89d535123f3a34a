/*
 * Finds, downloads, checks and loads bundle files and keeps the loaded bundles in a map by name
 * with a retain count. A request for a loaded bundle only adds a retain; otherwise a local file is
 * read directly or on a worker, while a remote one goes through ILoadRemote, which reuses the file
 * on disk or downloads it first. The loads that succeed end in AddBundleItem, which decides which
 * bundle object is kept, and UnloadBundle gives one retain back. The map is touched on the main
 * thread, since workers only read files and compute digests.
 */
#include "net/bundle_manager.h"

#include "engine/core/debug_log.h"
#include "engine/resources/resources.h"
#include "foundation/file_utils.h"
#include "gamesdk/cipher.h"
#include "net/asset_bundle.h"
#include "net/async_task_scheduler.h"
#include "net/background_work.h"
#include "net/coroutine_task.h"
#include "net/file_download_task.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace foundation;

namespace net
{

namespace
{
bool Exists(const std::string& path)
{
    // With an error_code a failing query gives false instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void Remove(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

/// UTF-16 code units of UTF-8 text (the hash runs over them, as the packer does).
std::vector<std::uint32_t> Utf16Units(const std::string& s)
{
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < s.size();)
    {
        // The lead byte tells how many continuation bytes follow, each adding six bits: E4 BD A0
        // starts with 4, becomes 0x13D and ends as 0x4F60. Text cut off inside a sequence yields
        // the value gathered so far.
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0)
            cp = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            cp = c & 0x1F, extra = 1;
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        // Code points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is
        // 0xF600, which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            units.push_back(0xD800 + (cp >> 10));
            units.push_back(0xDC00 + (cp & 0x3FF));
        }
        else
        {
            units.push_back(cp);
        }
    }
    return units;
}

engine::Routine ILoadBundleFile(std::string name, std::string path, std::uint32_t offset,
                                std::shared_ptr<BundleManager::BundlePtr> out)
{
    // The file's table is read and checked on a worker; the main thread only waits.
    struct Load
    {
        BundleManager::BundlePtr bundle;
        std::string error;
    };
    // The worker and this routine share the result, so it stays valid for the worker even if the
    // routine is torn down first. The routine reads it only after IRun has resumed.
    auto load = std::make_shared<Load>();
    std::function<void()> read = [load, path, offset]
    { load->bundle = AssetBundle::LoadFromFile(path, offset, &load->error); };
    co_await BackgroundWork::IRun(std::move(read));
    *out = load->bundle;
    if (*out)
        (*out)->SetName(name);
    else
        engine::DebugLog::LogWarning("BundleManager: " + path + ": " + load->error);
}

/// The checks of a downloaded bundle file, on a worker: its size when one was told, then its
/// digest when one was given. A file that fails them is deleted.
engine::Routine ICheckDownloadedBundle(std::string path, std::string md5, std::uint64_t size,
                                       std::function<void(bool)> complete)
{
    std::error_code ec;
    // A size of 0 means none was told. The cheap size check comes first and spares the digest of a
    // file that is too short or too long; a file that cannot be queried does not match either.
    bool success = !size || std::filesystem::file_size(path, ec) == size;
    if (success && !md5.empty())
    {
        auto digest = std::make_shared<std::string>();
        co_await BackgroundWork::IFileMD5(path, digest);
        // The digests are compared as text, so letter case matters.
        success = *digest == md5;
    }
    if (!success)
        Remove(path);
    if (complete)
        complete(success);
}
} // namespace

BundleManager& BundleManager::Instance()
{
    static BundleManager instance;
    return instance;
}

// Unloads the bundles whatever their retain counts, including the objects loaded from them, and
// sets the load counter back to zero.
void BundleManager::ResetForNewRun()
{
    auto& self = Instance();
    for (auto& [name, item] : self.mBundleItems)
        if (item.bundle)
            item.bundle->Unload(true);
    self.mBundleItems.clear();
    self.mLoadCount = 0;
}

// Waits for the workers alone, digests included. The routines behind them resume in a later frame,
// so a bundle may not be in the map yet when this returns.
void BundleManager::WaitForFileLoads(int milliseconds)
{
    BackgroundWork::WaitForAll(milliseconds);
}

// A bundle name becomes a single file name inside the target folder, so separators, drive colons
// and ".." are refused, the latter anywhere: "a..b" fails too.
bool BundleManager::IsSafeBundleName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    // The length 4 is needed for the NUL to count as one of the characters searched for.
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// An empty result means that the name was refused or the location has no folder; callers treat it
// as a failure. The file type is appended only when the name does not contain one yet.
std::string BundleManager::GetBundlePathInternal(const std::string& name, BundleResourceLocation location)
{
    if (!IsSafeBundleName(name))
        return "";
    const std::string file =
        name.find(BundleFileTypeBase) == std::string::npos ? name + BundleFileTypeAndroid : name;
    switch (location)
    {
    case BundleResourceLocation::Remote:
        return FileUtils::CombinePath(
            FileUtils::CombinePath(engine::AppPaths::PersistentDataPath().string(), TargetDirAndroid), file);
    case BundleResourceLocation::Local:
        return FileUtils::CombinePath(
            FileUtils::CombinePath(engine::AppPaths::StreamingAssetsPath().string(), TargetDirAndroid), file);
    default:
        return "";
    }
}

// Without a resource the bundle counts as local.
std::string BundleManager::GetBundlePath(const std::string& name, const BundleResourceBase* res)
{
    return GetBundlePathInternal(name, res ? res->location : BundleResourceLocation::Local);
}

std::string BundleManager::GetLocalBundlePath(const std::string& name)
{
    return GetBundlePathInternal(name, BundleResourceLocation::Local);
}

std::string BundleManager::GetRemoteBundlePath(const std::string& name)
{
    return GetBundlePathInternal(name, BundleResourceLocation::Remote);
}

std::string BundleManager::RemoveBundleType(const std::string& name)
{
    const auto at = name.find(BundleFileTypeBase);
    return at == std::string::npos ? name : name.substr(0, at);
}

// Computes where the bundle's data starts in its file from the name alone, so the type suffix, a
// leading tag and letter case make no difference. The hash stays below OFFSET_PRIME, so the offset
// lies from OFFSET_PRIME to twice that less one; an empty name gives OFFSET_PRIME itself.
std::uint32_t BundleManager::CalBundleOffset(const std::string& name)
{
    std::string base = RemoveBundleType(name);
    if (!base.empty() && base[0] == EXTRA_NAME_TAG_BEGIN[0])
        if (const auto end = base.find(EXTRA_NAME_TAG_END); end != std::string::npos)
            base = base.substr(end + 1);
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    std::uint32_t hash = 0;
    for (std::uint32_t unit : Utf16Units(base))
        hash = (unit * OFFSET_MULTIPLIER + hash) % OFFSET_PRIME;
    return hash + OFFSET_PRIME;
}

BundleManager::BundlePtr BundleManager::LoadBundle(const std::string& name, const BundleResourceBase* res,
                                                   LoadCallback callback, int downloadTimeoutSeconds)
{
    return Instance().LoadBundleInternal(false, name, res, std::move(callback), downloadTimeoutSeconds);
}

void BundleManager::LoadBundleAsync(const std::string& name, const BundleResourceBase* res,
                                    LoadCallback callback, int downloadTimeoutSeconds)
{
    Instance().LoadBundleInternal(true, name, res, std::move(callback), downloadTimeoutSeconds);
}

BundleManager::BundlePtr BundleManager::LoadBundleInternal(bool async, const std::string& name,
                                                           const BundleResourceBase* res,
                                                           LoadCallback callback, int timeout)
{
    // The map is searched by name alone, so a loaded bundle is returned whatever location `res`
    // names. An entry whose load is still running has no bundle yet and falls through to the load
    // below.
    if (auto it = mBundleItems.find(name); it != mBundleItems.end() && it->second.bundle)
    {
        ++it->second.retainCount;
        if (callback)
            callback(it->second.bundle);
        return it->second.bundle;
    }
    const std::string path = GetBundlePath(name, res);
    if (path.empty())
    {
        engine::DebugLog::LogWarning("BundleManager: no path for bundle name \"" + name + "\"");
        if (callback)
            callback(nullptr);
        return nullptr;
    }
    // A remote bundle is never returned directly, not even to LoadBundle: the result comes through
    // the callback. The resource is copied into the routine, which may outlive the caller's
    // object.
    if (res && res->location == BundleResourceLocation::Remote)
    {
        AsyncTaskScheduler::StartCoroutineStatic(ILoadRemote(name, path, *res, std::move(callback), timeout));
        return nullptr;
    }
    if (!res || res->location == BundleResourceLocation::Local)
    {
        if (async)
        {
            LoadFromFileAsync(name, path, std::move(callback));
            return nullptr;
        }
        BundlePtr bundle = LoadFromFile(name, path);
        if (callback)
            callback(bundle);
        return bundle;
    }
    return nullptr;
}

engine::Routine BundleManager::ILoadRemote(std::string name, std::string path, BundleResourceBase res,
                                           LoadCallback callback, int timeout)
{
    // A file of another digest is stale: it goes, and the bundle is downloaded again. The
    // digest of a whole bundle is computed on a worker, not in a frame.
    if (Exists(path) && !res.md5.empty())
    {
        auto digest = std::make_shared<std::string>();
        co_await BackgroundWork::IFileMD5(path, digest);
        if (*digest != res.md5)
            Remove(path);
    }
    // Asked again because the file may just have been removed. A file without a configured digest
    // is used as it is.
    if (Exists(path))
    {
        LoadFromFileAsync(name, path, std::move(callback));
        co_return;
    }
    DownloadBundle(
        res, nullptr,
        [this, name, path, callback](bool success)
        {
            if (success)
                LoadFromFileAsync(name, path, callback);
            else if (callback)
                callback(nullptr);
        },
        timeout);
}

void BundleManager::UnloadBundle(const std::string& name, bool unloadAllLoadedObject)
{
    auto& items = Instance().mBundleItems;
    auto it = items.find(name);
    if (it == items.end())
        return;
    // Each call gives back one retain: a count of 2 drops to 1 and the bundle stays, while a count
    // of 1 goes on to the removal.
    if (it->second.retainCount-- > 1)
        return;
    // The bundle is moved out first, so the entry is already gone from the map when Unload runs.
    BundlePtr bundle = std::move(it->second.bundle);
    items.erase(it);
    if (bundle)
        bundle->Unload(unloadAllLoadedObject);
}

void BundleManager::LogBundle(const AssetBundle& bundle)
{
    std::string text = "AssetBundle " + bundle.Name() + ":";
    for (const auto& asset : bundle.GetAllAssetNames())
        text += "\n  " + asset;
    engine::DebugLog::Log(text);
}

void BundleManager::DownloadBundle(const BundleResourceBase& res, ProgressCallback progress,
                                   CompleteCallback complete, int downloadTimeoutSeconds)
{
    const std::string path = GetRemoteBundlePath(res.name);
    // A missing URL or a refused name is reported at once, inside this call.
    if (res.url.empty() || path.empty())
    {
        if (complete)
            complete(false);
        return;
    }
    // The completion runs after this call has returned, so it holds copies instead of the
    // reference `res`.
    const std::string md5 = res.md5;
    const std::uint64_t size = res.size;
    auto task = std::make_shared<FileDownloadTask>(
        res.url, path, std::move(progress),
        [path, md5, size, complete](const std::string& error, bool /*joined*/)
        {
            // Joined downloads check too: the working one may have deleted a bad file.
            if (!error.empty())
            {
                if (complete)
                    complete(false);
                return;
            }
            AsyncTaskScheduler::StartCoroutineStatic(ICheckDownloadedBundle(path, md5, size, complete));
        });
    task->timeout = downloadTimeoutSeconds;
    // The transfer stops past the size the configuration told (or the default bound).
    task->maxBytes = size;
    task->StartDownload(true);
}

BundleManager::BundlePtr BundleManager::LoadFromFile(const std::string& name, const std::string& path)
{
    // Counts attempts, so a load that fails is included.
    ++mLoadCount;
    std::string error;
    BundlePtr bundle = AssetBundle::LoadFromFile(path, CalBundleOffset(name), &error);
    if (!bundle)
    {
        engine::DebugLog::LogWarning("BundleManager: " + path + ": " + error);
        return nullptr;
    }
    bundle->SetName(name);
    return AddBundleItem(name, bundle);
}

void BundleManager::LoadFromFileAsync(const std::string& name, const std::string& path, LoadCallback callback)
{
    auto result = std::make_shared<BundlePtr>();
    // The lambda captures nothing on purpose: a coroutine's parameters are copied into its frame,
    // whereas captures would live in this local object, which is gone once the function returns.
    auto routine = [](BundleManager* self, std::string bundleName, std::string bundlePath,
                      std::shared_ptr<BundlePtr> out) -> engine::Routine
    {
        self->mBundleItems[bundleName].loadStarted = true;
        ++self->mLoadCount;
        co_await ILoadBundleFile(bundleName, bundlePath, CalBundleOffset(bundleName), out);
        *out = self->AddBundleItem(bundleName, *out);
        // The entry is looked up again, since AddBundleItem erases it after a failed load and an
        // unload may have removed it during the wait.
        if (auto it = self->mBundleItems.find(bundleName); it != self->mBundleItems.end())
            it->second.loadStarted = false;
    };
    // Every joined request is told with the same bundle; the load counts one retain.
    auto task = std::make_shared<CoroutineTask>(
        "LoadBundleAsync://" + name, routine(this, name, path, result),
        [this, name, result, callback](bool joined)
        {
            // A joined load has no result of its own.
            BundlePtr bundle = *result;
            if (joined)
                if (auto it = mBundleItems.find(name); it != mBundleItems.end())
                    bundle = it->second.bundle;
            if (callback)
                callback(bundle);
        });
    task->StartCoroutine();
}

// Keeps the first bundle stored under a name. If two loads of one name both finish, the second
// object is unloaded and its caller gets the first, with the count raised from 1 to 2.
BundleManager::BundlePtr BundleManager::AddBundleItem(const std::string& name, const BundlePtr& bundle)
{
    BundleItem& item = mBundleItems[name];
    if (!item.bundle)
        item.bundle = bundle;
    else if (bundle && bundle != item.bundle)
        bundle->Unload(true);
    if (item.bundle)
        ++item.retainCount;
    BundlePtr kept = item.bundle;
    // After a failed load with nothing held, the entry made for it is dropped, which also ends its
    // loadStarted mark.
    if (!kept && item.retainCount <= 0)
        mBundleItems.erase(name);
    return kept;
}

// True only while an asynchronous file load is under way; the download before it does not count.
bool BundleManager::CheckLoadStarted(const std::string& name) const
{
    auto it = mBundleItems.find(name);
    return it != mBundleItems.end() && it->second.loadStarted;
}

// The entry may exist with a null bundle while its load runs. The pointer must not be used after
// the entry has been erased, as UnloadBundle may do.
const BundleManager::BundleItem* BundleManager::Item(const std::string& name) const
{
    auto it = mBundleItems.find(name);
    return it == mBundleItems.end() ? nullptr : &it->second;
}

} // namespace net
