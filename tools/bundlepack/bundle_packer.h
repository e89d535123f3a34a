/** @file
 * The bundle packer: writes a bundle file (our format, `AssetBundle`) from the files of a
 * folder, and its manifest text, for the level-resource downloader and the packed bundles.
 */
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bundlepack
{

struct PackResult
{
    std::filesystem::path bundleFile;
    std::filesystem::path manifestFile;
    std::string md5;                     ///< of the bundle file
    std::vector<std::string> assetNames; ///< as stored in the bundle
};

/// Asset names are the files' paths relative to `folder`, with "/" separators. Throws
/// std::runtime_error for an unreadable folder, an empty one, or a name the format cannot hold.
std::map<std::string, std::vector<std::uint8_t>> CollectAssets(const std::filesystem::path& folder);

/// Writes `bundleName` + ".bundleaz" (unless the name holds ".bundle") and
/// `bundleName` + ".manifest" into `outDir` through temporary files and renames.
PackResult Pack(const std::filesystem::path& folder, const std::string& bundleName,
                const std::filesystem::path& outDir);

/// The same from assets in memory (tests).
PackResult PackAssets(const std::map<std::string, std::vector<std::uint8_t>>& assets,
                      const std::string& bundleName, const std::filesystem::path& outDir);

} // namespace bundlepack
