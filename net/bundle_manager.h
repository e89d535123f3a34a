/** @file
 * `BundleManager`: finds, downloads, loads and reference-counts asset bundles, either packed
 * with the app (Local: the streaming-assets folder's "Bundles_Android") or downloaded later
 * (Remote: the persistent data folder's "Bundles_Android").
 *
 * A bundle's file name is its name + ".bundleaz" unless the name already holds ".bundle".
 * Names that would leave the bundle folders (empty, rooted, with "/", "\\", "..", ":" or NUL)
 * have no path: they are neither read nor written. Loads of one bundle already under way are
 * joined (one file read, every caller hears the same bundle). Main thread only.
 */
#pragma once

#include "engine/sched/routine.h"
#include "net/bundle_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace net
{

class BundleManager
{
public:
    static constexpr const char* BundleEncryption = "z";
    static constexpr const char* BundleFileTypeBase = ".bundle";
    static constexpr const char* BundleFileTypeAndroid = ".bundleaz";
    static constexpr const char* BundleFileTypeIOS = ".bundleiz";
    static constexpr const char* BundleFileTypeMacOS = ".bundlemz";
    static constexpr const char* BundleFileTypeWin = ".bundlewz";
    static constexpr const char* TargetNameAndroid = "Android";
    static constexpr const char* TargetNameIOS = "iOS";
    static constexpr const char* TargetNameMacOS = "MacOS";
    static constexpr const char* TargetNameWin = "Win";
    static constexpr const char* TargetDirAndroid = "Bundles_Android";
    static constexpr const char* TargetDirIOS = "Bundles_iOS";
    static constexpr const char* TargetDirMacOS = "Bundles_MacOS";
    static constexpr const char* TargetDirWin = "Bundles_Win";
    static constexpr const char* EXTRA_NAME_TAG_BEGIN = "[";
    static constexpr const char* EXTRA_NAME_TAG_END = "]";
    /// The read-offset hash, shared with the bundle packer: offsets lie in [P, 2P - 1].
    static constexpr std::uint32_t OFFSET_PRIME = 251;
    static constexpr std::uint32_t OFFSET_MULTIPLIER = 31;

    using BundlePtr = std::shared_ptr<AssetBundle>;
    using LoadCallback = std::function<void(const BundlePtr& bundle)>;
    using CompleteCallback = std::function<void(bool success)>;
    using ProgressCallback = std::function<void(float progress)>;

    struct BundleItem
    {
        BundlePtr bundle;
        int retainCount = 0;
        bool loadStarted = false;
    };

    static BundleManager& Instance();
    /// Unloads everything (a new app run in the same process).
    static void ResetForNewRun();

    static std::string GetBundlePath(const std::string& name, const BundleResourceBase* res);
    static std::string GetLocalBundlePath(const std::string& name);
    static std::string GetRemoteBundlePath(const std::string& name);
    /// Loads at once when it can (Local, or a Remote file present); otherwise downloads first
    /// and the callback delivers. Returns the bundle when it was already loaded or read now.
    static BundlePtr LoadBundle(const std::string& name, const BundleResourceBase* res, LoadCallback callback,
                                int downloadTimeoutSeconds);
    static void LoadBundleAsync(const std::string& name, const BundleResourceBase* res, LoadCallback callback,
                                int downloadTimeoutSeconds);
    static void UnloadBundle(const std::string& name, bool unloadAllLoadedObject);
    static void LogBundle(const AssetBundle& bundle);
    /// The text before ".bundle" (the whole name when there is none).
    static std::string RemoveBundleType(const std::string& name);
    /// The bundle's read offset, from its name without type and leading "[...]" tag.
    static std::uint32_t CalBundleOffset(const std::string& name);
    static std::string GetCurrentPlatformTargetName() { return TargetNameAndroid; }
    /// Blocks up to `milliseconds` until no bundle file is being read or hashed on a worker.
    /// For tools and tests that step frames faster than a file is read; the frame loop never
    /// calls it.
    static void WaitForFileLoads(int milliseconds);
    /// Whether a name may become a file name in the bundle folders.
    static bool IsSafeBundleName(const std::string& name);

    /// Downloads res into its Remote path (overwriting); complete(false) for an empty URL, a
    /// failed download, a download past res.size (when told), or a file of another size than
    /// res.size or whose MD5 differs from res.md5 (the file is then deleted). The digest is
    /// computed on a worker; complete runs in a later frame.
    void DownloadBundle(const BundleResourceBase& res, ProgressCallback progress, CompleteCallback complete,
                        int downloadTimeoutSeconds);
    BundlePtr LoadFromFile(const std::string& name, const std::string& path);
    void LoadFromFileAsync(const std::string& name, const std::string& path, LoadCallback callback);
    /// Keeps the first bundle of a name (a second one is unloaded) and counts a retain.
    BundlePtr AddBundleItem(const std::string& name, const BundlePtr& bundle);
    bool CheckLoadStarted(const std::string& name) const;

    const BundleItem* Item(const std::string& name) const;
    /// File reads made (for tests and debug views).
    int LoadCount() const { return mLoadCount; }

private:
    BundleManager() = default;
    static std::string GetBundlePathInternal(const std::string& name, BundleResourceLocation location);
    BundlePtr LoadBundleInternal(bool async, const std::string& name, const BundleResourceBase* res,
                                 LoadCallback callback, int timeout);
    /// A Remote bundle: checks a file there against res.md5 (on a worker), then loads it or
    /// downloads it.
    engine::Routine ILoadRemote(std::string name, std::string path, BundleResourceBase res,
                                LoadCallback callback, int timeout);

    std::map<std::string, BundleItem> mBundleItems;
    std::string mBundleFileType = BundleFileTypeAndroid;
    int mLoadCount = 0;
};

} // namespace net
