/*
 * Reads, checks and writes asset bundles. Both loaders wrap their bytes in a source for ReadTable,
 * which builds the entry list or refuses the bundle; only after that does the loader attach the
 * storage, either the moved bytes or the open file. LoadAsset looks a name up in the entries and
 * copies its bytes from whichever storage is attached. Unload drops the storage but keeps the
 * entries, so names can still be listed while assets are no longer handed out.
 */
#include "net/asset_bundle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace net
{

/// Where a bundle's bytes are read from: the whole file in memory, or the open file itself
/// (only the table is read at load; each asset when it is asked for).
class AssetBundleSource
{
public:
    virtual ~AssetBundleSource() = default;
    virtual std::uint64_t Size() const = 0;
    /// Copies `n` bytes at `at`; false when they are not all there.
    virtual bool Read(std::uint64_t at, std::size_t n, std::uint8_t* out) const = 0;
};

namespace
{
using Source = AssetBundleSource;

class MemorySource final : public Source
{
public:
    // Keeps a reference, so the bytes must outlive the source; LoadFromMemory uses one only while
    // the table is read.
    explicit MemorySource(const AssetBundle::Bytes& bytes) : _bytes(bytes) {}
    std::uint64_t Size() const override { return _bytes.size(); }
    bool Read(std::uint64_t at, std::size_t n, std::uint8_t* out) const override
    {
        // Comparing `n` with what is left avoids a sum that could wrap. At 10 of 16 bytes 6 are
        // left, so 7 are refused; the first test keeps the subtraction from going below zero.
        if (at > _bytes.size() || n > _bytes.size() - at)
            return false;
        std::memcpy(out, _bytes.data() + at, n);
        return true;
    }

private:
    const AssetBundle::Bytes& _bytes;
};

// A cursor over a source: `Uint` moves `at` forward, while `Has` only looks ahead.
struct Reader
{
    const Source& source;
    std::uint64_t at;

    bool Has(std::uint64_t n) const { return at <= source.Size() && n <= source.Size() - at; }
    /// A little-endian number of `width` bytes; the caller checked `Has(width)`.
    std::uint64_t Uint(int width)
    {
        std::uint8_t b[8] = {};
        source.Read(at, static_cast<std::size_t>(width), b);
        std::uint64_t v = 0;
        // The lowest byte comes first whatever the machine's own order: bytes 2, 1 give 2 + 256 =
        // 258.
        for (int i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        at += static_cast<std::uint64_t>(width);
        return v;
    }
};

void PutUint(AssetBundle::Bytes& out, std::uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Lets each check refuse in a single return; the caller may pass no `error`.
std::shared_ptr<AssetBundle> Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return nullptr;
}
} // namespace

/// An open bundle file, read with positioned reads (several threads may read assets at once).
class AssetBundle::File final : public AssetBundleSource
{
public:
    File(int fd, std::uint64_t size) : _fd(fd), _size(size) {}
    ~File() override { ::close(_fd); }
    // The object owns the descriptor, and a copy would close it a second time.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t Size() const override { return _size; }
    bool Read(std::uint64_t at, std::size_t n, std::uint8_t* out) const override
    {
        if (at > _size || n > _size - at)
            return false;
        while (n > 0)
        {
            // One call may deliver fewer bytes than asked, so the loop moves on by what came. A
            // call interrupted by a signal is repeated.
            const ssize_t got = ::pread(_fd, out, n, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file now ends earlier than the size taken at opening.
            if (got <= 0)
                return false;
            out += got;
            at += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int _fd;
    std::uint64_t _size;
};

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path,
                                                       std::uint64_t offset, std::string* error)
{
    // Only the table is read now: a bundle of any size costs the memory of its names.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Fail(error, "cannot open " + path.string());
    struct stat info
    {
    };
    // Asks the open descriptor, not the path, so the file checked is the one read later. No `File`
    // owns the descriptor yet, hence the close by hand.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return Fail(error, "not a regular file: " + path.string());
    }
    // From here the descriptor closes with `file`, also when ReadTable refuses the table.
    auto file = std::make_shared<File>(fd, static_cast<std::uint64_t>(info.st_size));
    auto bundle = ReadTable(*file, offset, error);
    if (bundle)
        bundle->_file = std::move(file);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(Bytes bytes, std::uint64_t offset,
                                                         std::string* error)
{
    // The table is read before the bytes are moved, since the source refers to `bytes`.
    auto bundle = ReadTable(MemorySource(bytes), offset, error);
    if (bundle)
        bundle->_bytes = std::move(bytes);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::ReadTable(const Source& source, std::uint64_t offset,
                                                    std::string* error)
{
    Reader r{source, offset};
    char magic[8] = {};
    // 12 bytes are the magic and the count, so the `Uint(4)` below has its bytes.
    if (!r.Has(12) || !source.Read(offset, 8, reinterpret_cast<std::uint8_t*>(magic)) ||
        std::memcmp(magic, MAGIC, 8) != 0)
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
        // The 16 bytes are the offset and size after the name; testing them here covers both
        // `Uint(8)` reads.
        if (length == 0 || length > MAX_NAME_BYTES || !r.Has(length + 16))
            return Fail(error, "bad asset name length " + std::to_string(length));
        Entry e;
        e.name.resize(length);
        if (!source.Read(r.at, length, reinterpret_cast<std::uint8_t*>(e.name.data())))
            return Fail(error, "cut asset table");
        r.at += length;
        // NUL cuts a name short; CR and LF would start a new line in the saved manifest.
        if (e.name.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos ||
            !names.insert(e.name).second)
            return Fail(error, "bad or repeated asset name");
        e.offset = r.Uint(8);
        e.size = r.Uint(8);
        bundle->_entries.push_back(std::move(e));
    }
    // Cannot go below zero: each step of the cursor was checked against the source's size.
    const std::uint64_t dataSize = source.Size() - r.at;
    for (const Entry& e : bundle->_entries)
        if (e.offset > dataSize || e.size > dataSize - e.offset)
            return Fail(error, "asset " + e.name + " lies outside the data");
    // Assets do not share bytes: a table of many entries over one large asset would otherwise
    // hand out far more bytes than the file holds.
    std::vector<const Entry*> byOffset;
    // Empty assets cover no bytes, so they may share an offset with another asset.
    for (const Entry& e : bundle->_entries)
        if (e.size > 0)
            byOffset.push_back(&e);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    // Once sorted, comparing neighbours is enough: if each starts at or after the end of the one
    // before, no distant pair can overlap. After offset 0 with size 10, offset 10 passes and 9
    // fails. The sum cannot wrap, as both were checked against the data size.
    for (std::size_t i = 1; i < byOffset.size(); ++i)
        if (byOffset[i]->offset < byOffset[i - 1]->offset + byOffset[i - 1]->size)
            return Fail(error, "assets " + byOffset[i - 1]->name + " and " + byOffset[i]->name + " overlap");
    bundle->_dataStart = r.at;
    return bundle;
}

AssetBundle::Bytes AssetBundle::Encode(const std::map<std::string, Bytes>& assets, std::uint64_t offset)
{
    Bytes out(offset, 0);
    out.insert(out.end(), MAGIC, MAGIC + 8);
    PutUint(out, assets.size(), 4);
    // Offsets count from the start of the data area: assets of 3 and 5 bytes get 0 and 3. The
    // second loop walks the map in the same order, which keeps the offsets true.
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
    // The entries outlive Unload, so without this test the memory branch would read from an
    // emptied vector.
    if (_unloaded)
        return std::nullopt;
    for (const Entry& e : _entries)
        if (e.name == assetName)
        {
            // Tested before any memory is reserved for the copy; the bundle's other assets stay
            // available.
            if (e.size > MAX_ASSET_BYTES)
                return std::nullopt;
            if (!_file)
            {
                // Needs no range test, because ReadTable proved that each entry lies within these
                // bytes.
                const auto begin = _bytes.begin() + static_cast<std::ptrdiff_t>(_dataStart + e.offset);
                return Bytes(begin, begin + static_cast<std::ptrdiff_t>(e.size));
            }
            Bytes bytes(static_cast<std::size_t>(e.size));
            if (!_file->Read(_dataStart + e.offset, bytes.size(), bytes.data()))
                return std::nullopt; // the file was cut since it was opened
            return bytes;
        }
    return std::nullopt;
}

// Hands the bytes over unchanged, with no check or conversion of their encoding; an empty asset
// gives an empty text, not none.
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
    // Swapping with an empty vector gives the memory back, whereas clearing would keep the
    // capacity.
    Bytes().swap(_bytes);
    _file.reset();
}

} // namespace net
