/*
 * Turns the requested folder, or the default when none is given, into an absolute path and claims
 * it for one process. PrepareDataFolder creates and checks a folder that will be written to;
 * DataFolderToRead only resolves the path. DataFolderLock::Acquire opens the lock file inside the
 * folder, so the folder must exist by then, and the returned object holds the lock until it is
 * destroyed.
 */
#include "app/data_folder.h"

#include "engine/core/file_io.h"
#include "engine/resources/resources.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace app
{

std::optional<std::filesystem::path> PrepareDataFolder(const std::filesystem::path& requested,
                                                       std::ostream& err)
{
    std::filesystem::path dir = requested.empty() ? engine::AppPaths::DefaultDataDir() : requested;
    std::error_code ec;
    dir = std::filesystem::absolute(dir, ec);
    if (ec)
    {
        err << "kelvaro: cannot use data folder " << requested.string() << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    std::filesystem::create_directories(dir, ec);
    // The second test catches a path that exists but is no folder while ec is clear.
    if (ec || !std::filesystem::is_directory(dir))
    {
        err << "kelvaro: cannot use data folder " << dir.string() << ": "
            << (ec ? ec.message() : std::string("not a folder")) << "\n";
        return std::nullopt;
    }
    // Making a file in a folder takes both write and search permission.
    if (access(dir.c_str(), W_OK | X_OK) != 0)
    {
        err << "kelvaro: cannot use data folder " << dir.string() << ": not writable\n";
        return std::nullopt;
    }
    return dir;
}

std::optional<std::filesystem::path> DataFolderToRead(const std::filesystem::path& requested,
                                                      std::ostream& err)
{
    std::error_code ec;
    std::filesystem::path dir =
        std::filesystem::absolute(requested.empty() ? engine::AppPaths::DefaultDataDir() : requested, ec);
    if (ec)
    {
        err << "kelvaro: cannot use data folder " << requested.string() << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    return dir;
}

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::filesystem::path& dir, std::ostream& err)
{
    const std::filesystem::path file = dir / FILE_NAME;
    // A link in its place would have the pid written into the file it points to.
    std::string error;
    // Opened without O_TRUNC, since the file may still hold the pid of a running owner.
    const int fd = engine::OpenDataFile(file, O_RDWR | O_CREAT, error);
    if (fd < 0)
    {
        err << "kelvaro: cannot use data folder " << dir.string() << ": cannot open " << file.string() << ": "
            << error << "\n";
        return nullptr;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting for the other process to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        char text[32] = {};
        // An empty or unreadable file gives "?"; the text "4312\n" is cut at the line end to 4312.
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        const std::string pid = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string("?");
        err << "kelvaro: " << dir.string() << ": the data folder is in use by another Kelvaro (pid "
            << pid.substr(0, pid.find('\n')) << ")\n";
        ::close(fd);
        return nullptr;
    }
    // The pid is only for the message above; the lock itself is what holds the folder.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // On a full disk the folder is still ours; a second start's message then lacks the pid.
    const bool named = ::ftruncate(fd, 0) == 0 &&
                       ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)named;
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

// Closing the descriptor gives up the lock. The file stays with the old pid in it until the next
// owner truncates it.
DataFolderLock::~DataFolderLock()
{
    ::close(_fd);
}

} // namespace app
