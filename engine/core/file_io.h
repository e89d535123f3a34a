/** @file
 * Whole files the game reads from a user or its data folder, and writes for one: reading has
 * a size limit suited to what the file holds (a file without an end, `/dev/zero`, or a huge
 * one is refused with a clear reason instead of filling the memory); writing checks every
 * write, the flush and the close, so a full disk is a reported failure, not an empty file.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine
{

/// Bytes a settings file read whole may hold (SDK configuration, ad and attribution settings).
inline constexpr std::size_t SETTINGS_FILE_LIMIT = std::size_t{4} << 20;
/// Bytes a recorded input file may hold: an hour of dragging at 60 frames a second records
/// about 13 MB.
inline constexpr std::size_t INPUT_RECORD_LIMIT = std::size_t{64} << 20;

/// The bytes of `file`, or none with the reason in `error` ("is a folder", the system's
/// reason, "larger than N bytes"). Stops reading within 64 KiB past `limit`, whatever the
/// file is.
std::optional<std::string> ReadFileWithLimit(const std::filesystem::path& file, std::size_t limit,
                                             std::string& error);

/// Writes `bytes` as the whole of `file` and pushes them to the disk. On any failure (a full
/// disk, a size limit, no room for the folder entry) a partly written file is removed and
/// the reason is in `error`.
bool WriteFileChecked(const std::filesystem::path& file, std::string_view bytes, std::string& error);

/// Whether `file` can be created or written (without truncating it); the reason when not.
std::optional<std::string> WriteProblem(const std::filesystem::path& file);

// --- Files of the data folder ---------------------------------------------------------------
// What lies in the data folder may have been put there by someone else: a symbolic link to a
// file of the user's (the lock's pid, the log or a rewrite would land in it), a FIFO (an open
// or a read that never returns) or a link to a device such as /dev/zero (a read that never
// ends). Its files are therefore opened without following a link in the last part of the
// path, without blocking, and kept only when they are regular files.

/// Opens `file` with the `open(2)` flags `flags` (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT,
/// O_TRUNC or O_APPEND as needed; close-on-exec is added) as a regular file that is not a
/// symbolic link. O_TRUNC takes effect only once the file is known to be regular. Returns
/// the descriptor (blocking again), or -1 with the reason in `error` ("is a symbolic link",
/// "is not a regular file", or the system's reason).
int OpenDataFile(const std::filesystem::path& file, int flags, std::string& error);

/// Removes what stands at `file` when it is a link, a FIFO, a socket or a device (the link
/// itself, never its target); a folder or a regular file stays. For a temporary file that is
/// about to be written and renamed into place.
void RemoveIfSpecial(const std::filesystem::path& file);

/// `ReadFileWithLimit` for a file of the data folder, opened by `OpenDataFile`.
std::optional<std::string> ReadDataFileWithLimit(const std::filesystem::path& file, std::size_t limit,
                                                 std::string& error);

// --- Room on the disk -----------------------------------------------------------------------
// What the player earned (the stored settings) wins over reports and logs: the store keeps a
// reserve file it gives up when the disk is full, and the queue and the log stop growing
// once the disk holding the data folder is nearly full.

/// Free bytes under which a disk counts as nearly full: the queue then keeps only its newest
/// reports and the log no longer grows.
inline constexpr std::uint64_t NEARLY_FULL_BYTES = std::uint64_t{128} << 10;

/// Bytes free to an unprivileged writer on the file system holding `path` (a file or a
/// folder); none when that cannot be told.
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& path);

/// Whether the file system holding `path` has fewer than `NEARLY_FULL_BYTES` free; false
/// when that cannot be told.
bool IsNearlyFull(const std::filesystem::path& path);

/// `OpenDataFile` as a stdio stream; `mode` is one of "rb", "wb", "ab", "r+b", "a+b".
std::FILE* OpenDataStream(const std::filesystem::path& file, const char* mode, std::string& error);

} // namespace engine
