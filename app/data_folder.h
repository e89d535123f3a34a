/** @file
 * The app's persistent data folder: chosen on the command line or the user's default, created
 * when missing and checked for writing before anything is stored in it, and owned by one
 * process at a time (the lock file "kelvaro.lock", held for the owner's life).
 */
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>

namespace app
{

/// Creates and checks the folder (empty: the default). Writes a clear error to `err` and
/// answers none when it cannot be used.
std::optional<std::filesystem::path> PrepareDataFolder(const std::filesystem::path& requested,
                                                       std::ostream& err);

/// The folder (empty: the default) for reading only: neither created nor checked for
/// writing. None, with the error in `err`, when the path cannot be made absolute.
std::optional<std::filesystem::path> DataFolderToRead(const std::filesystem::path& requested,
                                                      std::ostream& err);

/// Ownership of a data folder: an exclusive lock on its lock file, which names the owner's
/// pid. The system drops the lock when the process ends, however it ends (a kill included).
/// Two copies of the game on one folder would each rewrite the report queue file and lose
/// the other's reports.
class DataFolderLock
{
public:
    static constexpr const char* FILE_NAME = "kelvaro.lock";

    /// Takes the folder, or writes "the data folder is in use by another Kelvaro (pid N)"
    /// to `err` and answers none.
    static std::unique_ptr<DataFolderLock> Acquire(const std::filesystem::path& dir, std::ostream& err);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : _fd(fd) {}
    int _fd;
};

} // namespace app
