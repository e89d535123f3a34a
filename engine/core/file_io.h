/** @file
 * Whole files the game reads from a user or its data folder, and writes for one: reading has
 * a size limit suited to what the file holds (a file without an end, `/dev/zero`, or a huge
 * one is refused with a clear reason instead of filling the memory); writing checks every
 * write, the flush and the close, so a full disk is a reported failure, not an empty file.
 */
#pragma once

#include <cstddef>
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

} // namespace engine
