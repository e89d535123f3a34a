/** @file
 * `BundleManifestLoader`: the small text manifests listing each bundle's assets:
 *
 *     MD5: <hex digest of the bundle file>     (optional)
 *     Assets:
 *     - <asset path>                           (one per line; only lines after "Assets:")
 */
#pragma once

#include "net/bundle_types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net
{

class BundleManifestLoader
{
public:
    static constexpr const char* MD5Mark = "MD5: ";
    static constexpr const char* AssetsStart = "Assets:";
    static constexpr const char* AssetsMark = "- ";

    /// Manifests packed as text resources, (resource name, text): the name up to ".bundle".
    static std::vector<BundleManifestItem>
    LoadBundleManifests(const std::vector<std::pair<std::string, std::string>>& assetArray);
    /// None for an empty name or a missing file; a digest that disagrees with `fileMD5` deletes
    /// the manifest file and gives none.
    static std::optional<BundleManifestItem>
    LoadBundleManifestFormFile(const std::string& name, const std::string& path, const std::string& fileMD5);
    /// The asset paths; on a digest mismatch (both digests given) a warning, `unmatchedMD5`
    /// set and an empty list.
    static std::vector<std::string> ParseManifest(const std::string& name, const std::string& text,
                                                  const std::string& fileMD5, bool& unmatchedMD5);
    /// The manifest text of a bundle: "MD5: " + md5 (when given), "Assets:", "- " + each name.
    static std::string FormatManifest(const std::string& md5, const std::vector<std::string>& assetNames);

    static void FilterFiles(std::vector<BundleManifestItem>& items, const std::string& matchRegex,
                            const std::string& unmatchRegex);
    static std::vector<std::string> FilterFiles(const std::vector<std::string>& files,
                                                const std::string& matchRegex,
                                                const std::string& unmatchRegex);
    /// File names without folder and extension.
    static std::vector<std::string> GetFileNames(const std::vector<std::string>& files);
};

} // namespace net
