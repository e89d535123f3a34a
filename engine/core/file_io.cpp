#include "engine/core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace engine
{

namespace
{
/// Reads `in` to its end and closes it.
std::optional<std::string> ReadStreamWithLimit(std::FILE* in, std::size_t limit, std::string& error)
{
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
        if (n < sizeof buffer)
            break;
    }
    const bool failed = std::ferror(in) != 0;
    const int readErrno = errno;
    std::fclose(in);
    if (failed)
    {
        error = std::strerror(readErrno);
        return std::nullopt;
    }
    return text;
}
} // namespace

std::optional<std::string> ReadFileWithLimit(const std::filesystem::path& file, std::size_t limit,
                                             std::string& error)
{
    // Opened without blocking, so a FIFO or socket named by the user is refused at once instead
    // of waiting for a writer that may never come; a device is read within the limit like a
    // file (/dev/zero ends as "larger than"); links are followed, as a user expects.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
    {
        error = S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* in = ::fdopen(fd, "rb");
    if (!in)
    {
        error = std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    return ReadStreamWithLimit(in, limit, error);
}

std::optional<std::string> ReadDataFileWithLimit(const std::filesystem::path& file, std::size_t limit,
                                                 std::string& error)
{
    std::FILE* in = OpenDataStream(file, "rb", error);
    if (!in)
        return std::nullopt;
    return ReadStreamWithLimit(in, limit, error);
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

int OpenDataFile(const std::filesystem::path& file, int flags, std::string& error)
{
    const bool truncate = (flags & O_TRUNC) != 0;
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer
    // (for writing it fails with ENXIO); the file type is then checked before any use.
    const int fd = ::open(file.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        const int failure = errno;
        struct stat st
        {
        };
        if (failure == ELOOP && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            error = "is a symbolic link";
        else if (failure == ENXIO || failure == EWOULDBLOCK)
            error = "is not a regular file";
        else
            error = std::strerror(failure);
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        error = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1 ||
        (truncate && ::ftruncate(fd, 0) != 0))
    {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& path)
{
    struct statvfs st
    {
    };
    std::filesystem::path at = path;
    // A file that does not exist yet is judged by its folder.
    while (::statvfs(at.c_str(), &st) != 0)
    {
        if (errno != ENOENT || !at.has_parent_path() || at.parent_path() == at)
            return std::nullopt;
        at = at.parent_path();
    }
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

bool IsNearlyFull(const std::filesystem::path& path)
{
    const auto free = FreeBytes(path);
    return free && *free < NEARLY_FULL_BYTES;
}

void RemoveIfSpecial(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(file, ec).type();
    if (!ec && type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::directory && type != std::filesystem::file_type::regular)
        std::filesystem::remove(file, ec);
}

std::FILE* OpenDataStream(const std::filesystem::path& file, const char* mode, std::string& error)
{
    const std::string_view m(mode);
    int flags = 0;
    if (m == "rb")
        flags = O_RDONLY;
    else if (m == "wb")
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (m == "ab")
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else if (m == "r+b")
        flags = O_RDWR;
    else if (m == "a+b")
        flags = O_RDWR | O_CREAT | O_APPEND;
    else
    {
        error = "unknown file mode " + std::string(m);
        return nullptr;
    }
    const int fd = OpenDataFile(file, flags, error);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream)
    {
        error = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

} // namespace engine
