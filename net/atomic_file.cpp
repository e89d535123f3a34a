#include "net/atomic_file.h"

#include "engine/core/file_io.h"

#include <cstdio>
#include <filesystem>

namespace
{
/// Bytes a cached file may hold: a configuration or a manifest is at most a few MB.
constexpr std::size_t CACHED_FILE_LIMIT = std::size_t{64} << 20;
} // namespace

namespace net
{

bool WriteFileReplacing(const std::string& path, std::string_view bytes)
{
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    const std::string temporary = path + ".tmp";
    // A link or FIFO left under the temporary name is removed, never written through.
    engine::RemoveIfSpecial(temporary);
    std::string error;
    std::FILE* out = engine::OpenDataStream(temporary, "wb", error);
    if (!out)
        return false;
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    if (std::fclose(out) != 0 || !written)
    {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec)
    {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::string error;
    auto read = engine::ReadDataFileWithLimit(path, CACHED_FILE_LIMIT, error);
    if (!read)
        return false;
    bytes = std::move(*read);
    return true;
}

} // namespace net
