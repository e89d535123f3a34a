/*
 * Reads and writes whole files through C stdio and reports I/O failures as text. Reading goes in
 * chunks, so the limit is enforced as the data arrives and doesn't depend on a file size asked
 * beforehand. Writing passes through write, flush, sync and close, and keeps the reason of the
 * first step that failed.
 */
#include "engine/core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace engine
{

std::optional<std::string> ReadFileWithLimit(const std::filesystem::path& file, std::size_t limit,
                                             std::string& error)
{
    std::error_code ec;
    // On Linux, opening a folder for reading succeeds and only the read fails, so it is caught
    // here.
    if (std::filesystem::is_directory(file, ec))
    {
        error = "is a folder";
        return std::nullopt;
    }
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
    {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[64 * 1024];
    for (;;)
    {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
        text.append(buffer, n);
        if (text.size() > limit)
        {
            error = "larger than " + std::to_string(limit) + " bytes";
            std::fclose(in);
            return std::nullopt;
        }
        // A short read means end of file or an error, which `ferror` tells apart. A file of
        // exactly 64 KiB takes a second read that returns 0.
        if (n < sizeof buffer)
            break;
    }
    const bool failed = std::ferror(in) != 0;
    // Saved here because `fclose` may overwrite `errno`.
    const int readErrno = errno;
    std::fclose(in);
    if (failed)
    {
        error = std::strerror(readErrno);
        return std::nullopt;
    }
    return text;
}

bool WriteFileChecked(const std::filesystem::path& file, std::string_view bytes, std::string& error)
{
    // `wb` empties an existing file at once, so its old content is gone even if a later step
    // fails.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
    {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    int failure = ok ? 0 : errno;
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(file, ec);
    // Only a regular file can be synced; a device (a pipe, /dev/full) has taken the bytes at
    // the flush or refused them there.
    if (ok && regular && ::fsync(::fileno(out)) != 0)
    {
        ok = false;
        failure = errno;
    }
    if (std::fclose(out) != 0 && ok)
    {
        ok = false;
        failure = errno;
    }
    if (!ok)
    {
        error = std::strerror(failure);
        if (regular)
            std::filesystem::remove(file, ec);
    }
    return ok;
}

std::optional<std::string> WriteProblem(const std::filesystem::path& file)
{
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        return "is a folder";
    // Append mode creates a missing file but keeps existing content.
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (!out)
        return std::string(std::strerror(errno));
    std::fclose(out);
    return std::nullopt;
}

} // namespace engine
