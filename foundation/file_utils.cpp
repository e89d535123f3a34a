/*
 * Splits and joins '/'-separated paths as plain text, searches directories with regular
 * expressions, copies and moves single files, and hashes file contents. Searches take their
 * candidates from SortedFiles and filter them with IsMatch. Copy and move share Target, which
 * settles the destination, and SamePath, which stops them before a file is replaced by itself.
 * Probing uses error codes, so a missing source means there is nothing to do, while a failed copy
 * or move throws.
 */
#include "foundation/file_utils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nettle/md5.h>
#include <regex>
#include <system_error>

namespace foundation
{

namespace fs = std::filesystem;

namespace
{
bool IsSeparator(char c)
{
    return c == '/';
}

bool Search(const std::string& text, const std::string& regex)
{
    // The pattern is compiled on each call, and a malformed one throws std::regex_error.
    return std::regex_search(text, std::regex(regex));
}

bool SamePath(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // This compares the files themselves, so two links to one file count as the same. A target
    // that does not exist yet cannot match here and falls to the comparison of normalised paths.
    if (fs::equivalent(a, b, ec))
        return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

/// The target path: inside `dst` under the source's name when `dst` is a directory.
fs::path Target(const fs::path& src, const fs::path& dst)
{
    std::error_code ec;
    return fs::is_directory(dst, ec) ? dst / src.filename() : dst;
}

std::vector<fs::path> SortedFiles(const fs::path& dir, bool recursive)
{
    std::vector<fs::path> files;
    std::error_code ec;
    if (recursive)
    {
        // A failure to open or advance ends the walk without throwing, and the files gathered so
        // far are still returned.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        {
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        }
    }
    else
    {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        {
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        }
    }
    // Directory iteration has no specified order, so sorting is what makes search results
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

std::string FileUtils::GetFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FileUtils::GetFileNameWithoutExtension(std::string_view path)
{
    std::string name = GetFileName(path);
    const std::size_t dot = name.find_last_of('.');
    // A name whose only dot comes first, such as ".cfg", becomes empty.
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string FileUtils::GetDirectoryName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos)
        return "";
    std::string_view dir = path.substr(0, slash);
    // Repeated separators go together: "a//b.txt" leaves "a/" after the cut and "a" after the
    // loop.
    while (!dir.empty() && IsSeparator(dir.back()))
        dir.remove_suffix(1);
    // Nothing is left when only separators came before the name: "/b.txt" gives "/", while "/"
    // alone has size 1 and gives "".
    if (dir.empty())
        return path.size() > 1 && IsSeparator(path.front()) ? "/" : "";
    return std::string(dir);
}

std::string FileUtils::CombinePath(std::string_view a, std::string_view b)
{
    if (a.empty() || (!b.empty() && IsSeparator(b.front())))
        return std::string(b);
    if (b.empty())
        return std::string(a);
    if (IsSeparator(a.back()))
        return std::string(a) + std::string(b);
    return std::string(a) + "/" + std::string(b);
}

bool FileUtils::IsMatch(const std::string& path, const std::string& matchRegex,
                        const std::string& excludeRegex)
{
    if (!path.empty() && !Search(path, matchRegex))
        return false;
    if (excludeRegex.empty())
        return true;
    return !Search(path, excludeRegex);
}

std::string FileUtils::RegexOfFileType(std::string_view fileType)
{
    if (!fileType.empty() && fileType.front() == '.')
        return "\\" + std::string(fileType) + "$";
    return "\\." + std::string(fileType) + "$";
}

std::vector<std::string>& FileUtils::FindFiles(const std::string& path, bool dirOnly,
                                               std::vector<std::string>& resFiles,
                                               const std::string& matchRegex, const std::string& excludeRegex,
                                               int maxDepth)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
    {
        if (!dirOnly && IsMatch(path, matchRegex, excludeRegex))
            resFiles.push_back(path);
    }
    else if (fs::is_directory(path, ec))
    {
        if (IsMatch(path, matchRegex, excludeRegex))
            resFiles.push_back(path);
        if (maxDepth != 0)
        {
            // A negative depth makes SortedFiles list the whole tree in one go. It yields files
            // only, so the nested calls test single files and do not descend further.
            for (const fs::path& file : SortedFiles(path, maxDepth < 0))
                FindFiles(file.string(), dirOnly, resFiles, matchRegex, excludeRegex, maxDepth - 1);
        }
    }
    return resFiles;
}

std::vector<std::string> FileUtils::FindFiles(const std::string& path, bool dirOnly,
                                              const std::string& matchRegex, const std::string& excludeRegex,
                                              int maxDepth)
{
    std::vector<std::string> files;
    FindFiles(path, dirOnly, files, matchRegex, excludeRegex, maxDepth);
    return files;
}

bool FileUtils::MakePath(const std::string& path)
{
    if (path.empty())
        return true;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The outcome is tested instead of the error code, so a directory that was already there
    // counts as success and a plain file at the path as failure.
    return fs::is_directory(path, ec);
}

void FileUtils::CopyFileChecked(const std::string& src, const std::string& dst, bool overwrite)
{
    std::error_code ec;
    if (!fs::is_regular_file(src, ec))
        return;
    const fs::path target = Target(src, dst);
    if (SamePath(src, target))
        return;
    if (fs::exists(target, ec) && !overwrite)
        return;
    fs::copy_file(src, target, fs::copy_options::overwrite_existing);
}

void FileUtils::MoveFileChecked(const std::string& src, const std::string& dst)
{
    std::error_code ec;
    if (!fs::is_regular_file(src, ec))
        return;
    const fs::path target = Target(src, dst);
    // This test must come before the removal below: if both paths name one file, removing the
    // target would destroy the source.
    if (SamePath(src, target))
        return;
    if (fs::exists(target, ec))
        fs::remove(target);
    fs::rename(src, target, ec);
    // A rename cannot cross file systems, so the file is copied and the source removed afterwards.
    // A failing copy throws first, which leaves the source in place.
    if (ec == std::errc::cross_device_link)
    {
        fs::copy_file(src, target);
        fs::remove(src);
    }
    else if (ec)
    {
        throw fs::filesystem_error("cannot move", src, target, ec);
    }
}

std::string FileUtils::GetFileMD5(const std::string& filePath)
{
    std::ifstream in(filePath, std::ios::binary);
    if (!in)
        return "";
    md5_ctx context;
    md5_init(&context);
    char buffer[8192];
    while (in)
    {
        // The last read usually comes up short and sets the fail flag, yet gcount still tells how
        // many bytes arrived, so they are hashed before the loop ends. A file of 10000 bytes gives
        // 8192 and then 1808.
        in.read(buffer, sizeof buffer);
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count > 0)
            md5_update(&context, count, reinterpret_cast<const std::uint8_t*>(buffer));
    }
    // Reaching the end sets the eof and fail flags but not bad, so an ordinary end still goes on
    // to the digest.
    if (in.bad())
        return "";
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
    std::string hex;
    for (std::uint8_t byte : digest)
    {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

} // namespace foundation
