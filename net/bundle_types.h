/** @file
 * Records shared by the bundle loader and the level-resource downloader.
 */
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net
{

class AssetBundle;

enum class BundleResourceLocation
{
    None = 0,
    Remote = 1, ///< downloaded into the persistent data folder
    Local = 2,  ///< packed with the app
};

struct BundleResourceBase
{
    std::string name;
    std::string url;
    std::string md5; ///< 32 lower-case hex digits, or empty for no check
    /// Bytes of the bundle file when the configuration tells them (its "size"); 0: not told.
    /// A download is cut past it (past `FileDownloadTask::DefaultMaxBytes` when not told),
    /// and a file of another size fails as a wrong digest does.
    std::uint64_t size = 0;
    BundleResourceLocation location = BundleResourceLocation::None;
    int version = 0;
};

struct BundleManifestItem
{
    std::string name;
    std::vector<std::string> files;
    std::vector<std::string> filteredFiles;
    std::vector<std::string> filteredFileNames;
    std::shared_ptr<AssetBundle> assetBundle;
    int extra1 = 0;
    int extra2 = 0;
    std::any extraObj;
};

} // namespace net
