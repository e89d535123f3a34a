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

/// Whether `name` is a path of plain names joined by "/" that the bundle format and the
/// manifest can hold and the downloader takes (no "..", "\\", ":", NUL or line break).
bool IsPlainAssetName(const std::string& name);

/// Asset names are the files' paths relative to `folder`, with "/" separators. Throws
/// std::runtime_error for an unreadable folder, an empty one, a symbolic link or anything else
/// that is neither a folder nor a regular file, or a name the format cannot hold.
std::map<std::string, std::vector<std::uint8_t>> CollectAssets(const std::filesystem::path& folder);

/// Writes `bundleName` + ".bundleaz" (unless the name holds ".bundle") and
/// `bundleName` + ".manifest" into `outDir` through temporary files and renames. Throws
/// std::runtime_error for a bundle name the downloader refuses (also ".bundle", which leaves
/// no name) and for an asset name that is not plain.
PackResult Pack(const std::filesystem::path& folder, const std::string& bundleName,
                const std::filesystem::path& outDir);

/// The same from assets in memory (tests).
PackResult PackAssets(const std::map<std::string, std::vector<std::uint8_t>>& assets,
                      const std::string& bundleName, const std::filesystem::path& outDir);

} // namespace bundlepack
