/** @file
 * Helpers shared by the tests: a fresh temporary folder, and the source tree's path.
 */
#pragma once

#include <filesystem>
#include <string>

namespace testing_support
{

/// A new empty folder under the system's temporary folder, removed when the object dies.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

/// The repository root (set by CTest through KELVARO_SOURCE_DIR).
std::filesystem::path SourceDir();

} // namespace testing_support
