#include "net/asset_bundle.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace net
{

namespace
{
struct Reader
{
    const AssetBundle::Bytes& bytes;
    std::uint64_t at;

    bool Has(std::uint64_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
    std::uint64_t Uint(int width)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(bytes[at + static_cast<std::uint64_t>(i)]) << (8 * i);
        at += static_cast<std::uint64_t>(width);
        return v;
    }
};

void PutUint(AssetBundle::Bytes& out, std::uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::shared_ptr<AssetBundle> Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return nullptr;
}
} // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path,
                                                       std::uint64_t offset, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(error, "cannot open " + path.string());
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return Fail(error, "cannot read " + path.string());
    return LoadFromMemory(std::move(bytes), offset, error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(Bytes bytes, std::uint64_t offset,
                                                         std::string* error)
{
    Reader r{bytes, offset};
    if (!r.Has(12) || std::memcmp(bytes.data() + offset, MAGIC, 8) != 0)
        return Fail(error, "not a bundle at offset " + std::to_string(offset));
    r.at += 8;
    const std::uint64_t count = r.Uint(4);
    if (count > MAX_ASSETS)
        return Fail(error, "too many assets: " + std::to_string(count));
    auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle());
    std::set<std::string, std::less<>> names;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        if (!r.Has(2))
            return Fail(error, "cut asset table");
        const std::uint64_t length = r.Uint(2);
        if (length == 0 || length > MAX_NAME_BYTES || !r.Has(length + 16))
            return Fail(error, "bad asset name length " + std::to_string(length));
        Entry e;
        e.name.assign(reinterpret_cast<const char*>(bytes.data() + r.at), length);
        r.at += length;
        // NUL cuts a name short; CR and LF would start a new line in the saved manifest.
        if (e.name.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos ||
            !names.insert(e.name).second)
            return Fail(error, "bad or repeated asset name");
        e.offset = r.Uint(8);
        e.size = r.Uint(8);
        bundle->_entries.push_back(std::move(e));
    }
    const std::uint64_t dataSize = bytes.size() - r.at;
    for (const Entry& e : bundle->_entries)
        if (e.offset > dataSize || e.size > dataSize - e.offset)
            return Fail(error, "asset " + e.name + " lies outside the data");
    // Assets do not share bytes: a table of many entries over one large asset would otherwise
    // hand out far more bytes than the file holds.
    std::vector<const Entry*> byOffset;
    for (const Entry& e : bundle->_entries)
        if (e.size > 0)
            byOffset.push_back(&e);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    for (std::size_t i = 1; i < byOffset.size(); ++i)
        if (byOffset[i]->offset < byOffset[i - 1]->offset + byOffset[i - 1]->size)
            return Fail(error, "assets " + byOffset[i - 1]->name + " and " + byOffset[i]->name + " overlap");
    bundle->_dataStart = r.at;
    bundle->_bytes = std::move(bytes);
    return bundle;
}

AssetBundle::Bytes AssetBundle::Encode(const std::map<std::string, Bytes>& assets, std::uint64_t offset)
{
    Bytes out(offset, 0);
    out.insert(out.end(), MAGIC, MAGIC + 8);
    PutUint(out, assets.size(), 4);
    std::uint64_t at = 0;
    for (const auto& [name, data] : assets)
    {
        PutUint(out, name.size(), 2);
        out.insert(out.end(), name.begin(), name.end());
        PutUint(out, at, 8);
        PutUint(out, data.size(), 8);
        at += data.size();
    }
    for (const auto& [name, data] : assets)
        out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const
{
    std::vector<std::string> names;
    for (const Entry& e : _entries)
        names.push_back(e.name);
    return names;
}

bool AssetBundle::Contains(std::string_view assetName) const
{
    for (const Entry& e : _entries)
        if (e.name == assetName)
            return true;
    return false;
}

std::optional<AssetBundle::Bytes> AssetBundle::LoadAsset(std::string_view assetName) const
{
    if (_unloaded)
        return std::nullopt;
    for (const Entry& e : _entries)
        if (e.name == assetName)
        {
            const auto begin = _bytes.begin() + static_cast<std::ptrdiff_t>(_dataStart + e.offset);
            return Bytes(begin, begin + static_cast<std::ptrdiff_t>(e.size));
        }
    return std::nullopt;
}

std::optional<std::string> AssetBundle::LoadText(std::string_view assetName) const
{
    auto bytes = LoadAsset(assetName);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void AssetBundle::Unload(bool /*unloadAllLoadedObjects*/)
{
    _unloaded = true;
    Bytes().swap(_bytes);
}

} // namespace net
