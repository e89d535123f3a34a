/** @file
 * `AssetBundle`: a data file of named assets, our own format (the engine has none).
 *
 * A bundle file starts with a block of filler bytes whose length is the bundle's read offset
 * (derived from its name, `BundleManager::CalBundleOffset`); at that offset:
 *
 *     "KVBNDL01"                 8 bytes
 *     asset count                u32 little-endian (at most 65536)
 *     per asset: name length     u16 (1..1024), then the name (UTF-8, no NUL, unique)
 *                offset, size    u64 each, relative to the start of the data area
 *     the data area              the assets' bytes
 *
 * Every asset must lie inside the data area, and no two assets share bytes. A bundle carries data only:
 * nothing in one is ever run. Reading checks all of the above and refuses the whole file on any fault.
 *
 * A bundle loaded from a file reads only its table at load and keeps the file open; each
 * asset is read from it when asked for (so a bundle costs the memory of its names, whatever
 * its size, and a file replaced on disk meanwhile does not change a loaded bundle). An asset
 * larger than `MAX_ASSET_BYTES` is not handed out.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net
{
class AssetBundleSource;

class AssetBundle
{
public:
    static constexpr char MAGIC[9] = "KVBNDL01";
    static constexpr std::uint32_t MAX_ASSETS = 65536;
    static constexpr std::uint16_t MAX_NAME_BYTES = 1024;
    /// Bytes of one asset handed out: pictures, sounds and level data of a few megabytes.
    static constexpr std::uint64_t MAX_ASSET_BYTES = 64ull * 1024 * 1024;

    using Bytes = std::vector<std::uint8_t>;

    /// Reads a bundle from the file's bytes past `offset`; nullptr (with `error` set) when it
    /// is not a well-formed bundle.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path, std::uint64_t offset,
                                                     std::string* error = nullptr);
    static std::shared_ptr<AssetBundle> LoadFromMemory(Bytes bytes, std::uint64_t offset,
                                                       std::string* error = nullptr);
    /// The bytes of a bundle file: `offset` filler bytes, then the bundle of `assets`.
    static Bytes Encode(const std::map<std::string, Bytes>& assets, std::uint64_t offset);

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    /// Asset names in the order of the table.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view assetName) const;
    /// The asset's bytes; none when there is no such asset or the bundle was unloaded.
    std::optional<Bytes> LoadAsset(std::string_view assetName) const;
    std::optional<std::string> LoadText(std::string_view assetName) const;

    /// Drops the bundle's data; `unloadAllLoadedObjects` is for symmetry with loaders that hand
    /// out live objects (ours hands out copies, which stay valid).
    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const { return _unloaded; }

private:
    class File;

    /// The table at `offset` of `source`, checked; the bundle holds no data yet.
    static std::shared_ptr<AssetBundle> ReadTable(const AssetBundleSource& source, std::uint64_t offset,
                                                  std::string* error);

    struct Entry
    {
        std::string name;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

    std::string _name;
    Bytes _bytes;                ///< the whole bundle, when loaded from memory
    std::shared_ptr<File> _file; ///< the open file, when loaded from a file
    std::uint64_t _dataStart = 0;
    std::vector<Entry> _entries;
    bool _unloaded = false;
};

} // namespace net
