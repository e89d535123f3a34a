/** @file
 * File-system helpers: path pieces, regular-expression file searches, checked copies and
 * moves that do nothing when their source is missing, and file checksums.
 *
 * Regular expressions are ECMAScript (std::regex) and match anywhere in the path.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation
{

class FileUtils
{
public:
    /// "b.txt" of "a/b.txt"; "" when the path ends in a separator.
    static std::string GetFileName(std::string_view path);
    /// "b" of "a/b.txt" (only the last extension goes: "b.tar" of "b.tar.gz").
    static std::string GetFileNameWithoutExtension(std::string_view path);
    /// "a" of "a/b.txt", "/" of "/b.txt", "" of "b.txt" or "/".
    static std::string GetDirectoryName(std::string_view path);
    /// `b` when it is absolute or `a` is empty; else `a` and `b` joined by one separator.
    static std::string CombinePath(std::string_view a, std::string_view b);

    /// False when the path is non-empty and does not match `matchRegex`; else true when
    /// `excludeRegex` is empty, or else exactly when the path does not match it.
    static bool IsMatch(const std::string& path, const std::string& matchRegex,
                        const std::string& excludeRegex);
    /// "\.png$" of "png" or ".png".
    static std::string RegexOfFileType(std::string_view fileType);
    /// Appends the matching paths to `resFiles` and returns it. A file path is tested; a
    /// directory path is tested itself and, when `maxDepth` is not 0, so is every file below it
    /// (the whole tree when `maxDepth` is negative, its top level otherwise). With `dirOnly`,
    /// files are not tested. Entries are visited in name order.
    static std::vector<std::string>& FindFiles(const std::string& path, bool dirOnly,
                                               std::vector<std::string>& resFiles,
                                               const std::string& matchRegex, const std::string& excludeRegex,
                                               int maxDepth);
    static std::vector<std::string> FindFiles(const std::string& path, bool dirOnly,
                                              const std::string& matchRegex, const std::string& excludeRegex,
                                              int maxDepth);

    /// Creates the directory and its missing parents; true when it exists afterwards (an empty
    /// path counts as existing).
    static bool MakePath(const std::string& path);
    /// Copies `src` to `dst` (into it, under its own name, when `dst` is a directory); nothing
    /// when `src` is missing, when both are the same file, or when the target exists and
    /// `overwrite` is false. Throws std::filesystem::filesystem_error when the copy fails.
    static void CopyFileChecked(const std::string& src, const std::string& dst, bool overwrite);
    /// Moves `src` to `dst` (into it when a directory), replacing an existing target; nothing
    /// when `src` is missing or is the target. Throws when the move fails.
    static void MoveFileChecked(const std::string& src, const std::string& dst);

    /// MD5 of the file's bytes as 32 lower-case hex digits; "" when it cannot be read.
    static std::string GetFileMD5(const std::string& filePath);
};

} // namespace foundation
