/*
 * Turns a folder tree into one bundle file and the manifest that describes it. Pack first reads
 * the files into a map from asset name to bytes, then PackAssets checks the names, encodes the
 * map, writes the bundle, hashes it and writes the manifest. The map is sorted by name, so the
 * order in which the file system lists the files does not affect the result. Contents are held in
 * memory throughout, and failures are reported by throwing.
 */
#include "tools/bundlepack/bundle_packer.h"

#include "foundation/file_utils.h"
#include "net/asset_bundle.h"
#include "net/atomic_file.h"
#include "net/bundle_manager.h"
#include "net/bundle_manifest_loader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

using namespace foundation;
using namespace net;

namespace bundlepack
{

// Checks the length of the whole name, then each part between slashes: "ui/a.png" is tested as
// "ui" and "a.png".
bool IsPlainAssetName(const std::string& name)
{
    if (name.empty() || name.size() > AssetBundle::MAX_NAME_BYTES || name.front() == '/' ||
        name.back() == '/')
        return false;
    std::size_t start = 0;
    while (start <= name.size())
    {
        // Without a further slash, find gives npos and min cuts it to the size, so the last part
        // is tested too. For "a/b" start goes 0, 2, 4, and 4 is past the size of 3, which ends the
        // loop.
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        // One folder or file name as the downloader takes bundle names: no "..", "\\", ":" or
        // NUL; and no line break, which would end the manifest's line.
        if (!BundleManager::IsSafeBundleName(part) || part.find_first_of("\r\n") != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

std::map<std::string, std::vector<std::uint8_t>> CollectAssets(const std::filesystem::path& folder)
{
    // With an error code a missing folder gives false instead of an exception, so the message
    // below is the one reported.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("not a folder: " + folder.string());
    std::map<std::string, std::vector<std::uint8_t>> assets;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        // A link would pack whatever it points to (a link to /etc/shadow packed that file,
        // and the name came out as the target's path, "../../../../etc/hostname"); a FIFO
        // would never end. Only folders and regular files are packed.
        const auto type = entry.symlink_status().type();
        // Folders are not stored themselves, so an empty one leaves no trace in the bundle.
        if (type == std::filesystem::file_type::directory)
            continue;
        if (type != std::filesystem::file_type::regular)
            throw std::runtime_error(
                (type == std::filesystem::file_type::symlink ? "a symbolic link: " : "not a regular file: ") +
                entry.path().string());
        // For the folder "art", the file "art/ui/a.png" is stored as "ui/a.png".
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        if (!IsPlainAssetName(name))
            throw std::runtime_error("asset name cannot be stored: " + name);
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + entry.path().string());
        // Indexing creates the entry first, so an empty file is kept as an asset of zero bytes.
        assets[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (assets.empty())
        throw std::runtime_error("no files in " + folder.string());
    if (assets.size() > AssetBundle::MAX_ASSETS)
        throw std::runtime_error("too many files in " + folder.string());
    return assets;
}

PackResult PackAssets(const std::map<std::string, std::vector<std::uint8_t>>& assets,
                      const std::string& bundleName, const std::filesystem::path& outDir)
{
    // The downloader takes the name without its ".bundle..." type, so ".bundle" (no name
    // left) is refused as "../x" is.
    if (!BundleManager::IsSafeBundleName(bundleName) ||
        !BundleManager::IsSafeBundleName(BundleManager::RemoveBundleType(bundleName)))
        throw std::runtime_error("not a plain bundle name: " + bundleName);
    // Checked again because callers may pass a map that did not come from CollectAssets.
    for (const auto& [name, data] : assets)
        if (!IsPlainAssetName(name))
            throw std::runtime_error("asset name cannot be stored: " + name);
    // "level1" gets the Android type added, while a name that already holds a bundle type is used
    // as it is.
    const std::string fileName = bundleName.find(BundleManager::BundleFileTypeBase) == std::string::npos
                                     ? bundleName + BundleManager::BundleFileTypeAndroid
                                     : bundleName;
    const auto bytes = AssetBundle::Encode(assets, BundleManager::CalBundleOffset(bundleName));
    PackResult result;
    result.bundleFile = outDir / fileName;
    result.manifestFile = outDir / (BundleManager::RemoveBundleType(bundleName) + ".manifest");
    if (!WriteFileReplacing(result.bundleFile.string(), std::string(bytes.begin(), bytes.end())))
        throw std::runtime_error("cannot write " + result.bundleFile.string());
    // The hash is taken from the file on disk, so the bundle has to be written before the manifest
    // that carries it.
    result.md5 = FileUtils::GetFileMD5(result.bundleFile.string());
    for (const auto& [name, data] : assets)
        result.assetNames.push_back(name);
    if (!WriteFileReplacing(result.manifestFile.string(),
                            BundleManifestLoader::FormatManifest(result.md5, result.assetNames)))
        throw std::runtime_error("cannot write " + result.manifestFile.string());
    return result;
}

// Reading finishes before anything is written, so a folder that is refused leaves outDir
// untouched.
PackResult Pack(const std::filesystem::path& folder, const std::string& bundleName,
                const std::filesystem::path& outDir)
{
    return PackAssets(CollectAssets(folder), bundleName, outDir);
}

} // namespace bundlepack
