/** @file
 * The bundle manifest text (written by the level-resource downloader and the packer, read back
 * from the data folder). Input: the text, then (after a NUL) the bundle file's digest.
 *
 * Rules: without a file digest nothing is a mismatch; a mismatch gives no assets; every asset
 * comes from a "- " line that follows an "Assets:" line; the assets found, written out again
 * with a digest, read back the same under that digest.
 */
#include "fuzz/fuzz_support.h"
#include "net/bundle_manifest_loader.h"

#include <algorithm>

using namespace net;

namespace
{
void Setup()
{
}

fuzz::Seeds MakeSeeds()
{
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    return {
        {"plain",
         fuzz::JoinParts({BundleManifestLoader::FormatManifest(md5, {"levels/1.json", "art/a.png"}), md5})},
        {"mismatch",
         fuzz::JoinParts({BundleManifestLoader::FormatManifest(md5, {"x"}), std::string(32, 'f')})},
        {"early lines", fuzz::JoinParts({"- early\nAssets:\n- a\r\nMD5: \nAssets:\n- b", ""})},
        {"no list", fuzz::JoinParts({"MD5: zz\n", "zz"})},
    };
}

bool FollowsAssetsLine(const std::string& text, const std::string& asset)
{
    bool assets = false;
    std::size_t start = 0;
    while (start <= text.size())
    {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (assets && line == "- " + asset)
            return true;
        if (line == "Assets:")
            assets = true;
        start = end + 1;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = fuzz::SplitParts(data, size, 2);
    const std::string& text = parts[0];
    const std::string& fileMD5 = parts[1];

    bool unmatched = false;
    const auto withoutDigest = BundleManifestLoader::ParseManifest("fuzz", text, "", unmatched);
    fuzz::Check(!unmatched, "a manifest read without a file digest reported a mismatch");
    for (const auto& asset : withoutDigest)
    {
        fuzz::Check(asset.find('\n') == std::string::npos, "an asset path holds a line feed");
        fuzz::Check(FollowsAssetsLine(text, asset),
                    "an asset does not come from a list line after \"Assets:\"");
    }

    const auto withDigest = BundleManifestLoader::ParseManifest("fuzz", text, fileMD5, unmatched);
    if (unmatched)
        fuzz::Check(withDigest.empty(), "a mismatched manifest gave assets");
    else
        fuzz::Check(withDigest == withoutDigest, "a matching digest changed the asset list");

    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const auto again = BundleManifestLoader::ParseManifest(
        "fuzz", BundleManifestLoader::FormatManifest(md5, withoutDigest), md5, unmatched);
    fuzz::Check(!unmatched && again == withoutDigest, "a written manifest did not read back the same");
    return 0;
}
