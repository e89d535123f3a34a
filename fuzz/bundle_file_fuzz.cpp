/** @file
 * Bundle files (downloaded from a bundle host, or packed with the app). Input: one byte of read
 * offset (0..255), then the file's bytes.
 *
 * Rules: an accepted bundle has unique, non-empty asset names, each asset's bytes lie inside
 * the file (their sum is at most its size), and the assets written out again read back the
 * same; a refused bundle says why.
 */
#include "fuzz/fuzz_support.h"
#include "net/asset_bundle.h"

#include <set>

using namespace net;

namespace
{
void Setup()
{
}

std::string Str(const AssetBundle::Bytes& b)
{
    return std::string(b.begin(), b.end());
}

fuzz::Seeds MakeSeeds()
{
    auto bytes = [](const std::string& s) { return AssetBundle::Bytes(s.begin(), s.end()); };
    fuzz::Seeds seeds;
    seeds.emplace_back("two",
                       std::string(1, '\x07') +
                           Str(AssetBundle::Encode({{"a.json", bytes("{}")}, {"b/c.png", bytes("PNG")}}, 7)));
    seeds.emplace_back("empty", std::string(1, '\0') + Str(AssetBundle::Encode({}, 0)));
    seeds.emplace_back("empty asset", std::string(1, '\x03') + Str(AssetBundle::Encode({{"z", {}}}, 3)));
    return seeds;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint64_t offset = data[0];
    AssetBundle::Bytes file(data + 1, data + size);
    std::string error;
    auto bundle = AssetBundle::LoadFromMemory(file, offset, &error);
    if (!bundle)
    {
        fuzz::Check(!error.empty(), "a refused bundle gave no reason");
        return 0;
    }
    std::set<std::string> names;
    std::map<std::string, AssetBundle::Bytes> assets;
    std::uint64_t total = 0;
    for (const auto& name : bundle->GetAllAssetNames())
    {
        fuzz::Check(!name.empty() && names.insert(name).second, "an asset name is empty or repeated");
        auto bytes = bundle->LoadAsset(name);
        fuzz::Check(bytes.has_value(), "a listed asset cannot be read");
        total += bytes->size();
        assets[name] = std::move(*bytes);
    }
    fuzz::Check(total <= file.size(), "the assets hold more bytes than the file");

    auto again = AssetBundle::LoadFromMemory(AssetBundle::Encode(assets, 5), 5, &error);
    fuzz::Check(again != nullptr, "a written bundle was refused");
    for (const auto& [name, bytes] : assets)
        fuzz::Check(again->LoadAsset(name) == bytes, "a written bundle read back other bytes");
    fuzz::Check(again->GetAllAssetNames().size() == assets.size(), "a written bundle has other assets");
    return 0;
}
