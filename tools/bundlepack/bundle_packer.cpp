#include "tools/bundlepack/bundle_packer.h"

#include "foundation/file_utils.h"
#include "net/asset_bundle.h"
#include "net/atomic_file.h"
#include "net/bundle_manager.h"
#include "net/bundle_manifest_loader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

using namespace foundation;
using namespace net;

namespace bundlepack
{

std::map<std::string, std::vector<std::uint8_t>> CollectAssets(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("not a folder: " + folder.string());
    std::map<std::string, std::vector<std::uint8_t>> assets;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string name = std::filesystem::relative(entry.path(), folder).generic_string();
        if (name.size() > AssetBundle::MAX_NAME_BYTES || name.find_first_of("\r\n") != std::string::npos)
            throw std::runtime_error("asset name cannot be stored: " + name);
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + entry.path().string());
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
    if (!BundleManager::IsSafeBundleName(bundleName))
        throw std::runtime_error("not a plain bundle name: " + bundleName);
    const std::string fileName = bundleName.find(BundleManager::BundleFileTypeBase) == std::string::npos
                                     ? bundleName + BundleManager::BundleFileTypeAndroid
                                     : bundleName;
    const auto bytes = AssetBundle::Encode(assets, BundleManager::CalBundleOffset(bundleName));
    PackResult result;
    result.bundleFile = outDir / fileName;
    result.manifestFile = outDir / (BundleManager::RemoveBundleType(bundleName) + ".manifest");
    if (!WriteFileReplacing(result.bundleFile.string(), std::string(bytes.begin(), bytes.end())))
        throw std::runtime_error("cannot write " + result.bundleFile.string());
    result.md5 = FileUtils::GetFileMD5(result.bundleFile.string());
    for (const auto& [name, data] : assets)
        result.assetNames.push_back(name);
    if (!WriteFileReplacing(result.manifestFile.string(),
                            BundleManifestLoader::FormatManifest(result.md5, result.assetNames)))
        throw std::runtime_error("cannot write " + result.manifestFile.string());
    return result;
}

PackResult Pack(const std::filesystem::path& folder, const std::string& bundleName,
                const std::filesystem::path& outDir)
{
    return PackAssets(CollectAssets(folder), bundleName, outDir);
}

} // namespace bundlepack
