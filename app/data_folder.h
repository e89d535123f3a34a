/** @file
 * The app's persistent data folder: chosen on the command line or the user's default, created
 * when missing and checked for writing before anything is stored in it.
 */
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace app
{

/// Creates and checks the folder (empty: the default). Writes a clear error to `err` and
/// answers none when it cannot be used.
std::optional<std::filesystem::path> PrepareDataFolder(const std::filesystem::path& requested, std::ostream& err);

} // namespace app
