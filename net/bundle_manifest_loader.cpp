/*
 * Turns manifest text into lists of asset paths and back again. Text comes from packed resources
 * or from a file on disk, and both ways go through ParseManifest, which can also compare the
 * recorded digest with one the caller supplies. The resulting items can then be narrowed by a pair
 * of regexes, which fills their filtered lists and leaves the full list alone.
 */
#include "net/bundle_manifest_loader.h"

#include "engine/core/debug_log.h"
#include "foundation/file_utils.h"
#include "net/atomic_file.h"

#include <filesystem>
#include <regex>

using namespace foundation;

namespace net
{

namespace
{
// Text of blanks alone gives an empty string, which ParseManifest treats as no digest recorded.
std::string Trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return "";
    const auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}
} // namespace

std::vector<std::string> BundleManifestLoader::ParseManifest(const std::string& name, const std::string& text,
                                                             const std::string& fileMD5, bool& unmatchedMD5)
{
    unmatchedMD5 = false;
    std::vector<std::string> files;
    bool assets = false;
    std::size_t start = 0;
    // Less-or-equal lets empty text, or the empty piece after a final newline, pass once as an
    // empty line; the break at the bottom then ends the loop.
    while (start <= text.size())
    {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (assets && line.rfind(AssetsMark, 0) == 0)
            files.push_back(line.substr(2));
        if (line.rfind(MD5Mark, 0) == 0)
        {
            const std::string digest = Trim(line.substr(5));
            // Needs a digest on both sides, and letter case counts. A mismatch also discards paths
            // already gathered.
            if (!digest.empty() && !fileMD5.empty() && digest != fileMD5)
            {
                engine::DebugLog::LogWarning("Unmatched md5: name=" + name + " md5=" + digest +
                                             " fileMD5=" + fileMD5);
                unmatchedMD5 = true;
                return {};
            }
        }
        if (line == AssetsStart)
            assets = true;
        if (end == text.size())
            break;
    }
    return files;
}

// Writes what ParseManifest reads: md5 "ab" with the asset "x/y.png" gives the lines "MD5: ab",
// "Assets:" and "- x/y.png", each ended by a newline.
std::string BundleManifestLoader::FormatManifest(const std::string& md5,
                                                 const std::vector<std::string>& assetNames)
{
    std::string text;
    if (!md5.empty())
        text += MD5Mark + md5 + "\n";
    text += std::string(AssetsStart) + "\n";
    for (const auto& asset : assetNames)
        text += AssetsMark + asset + "\n";
    return text;
}

std::optional<BundleManifestItem> BundleManifestLoader::LoadBundleManifestFormFile(const std::string& name,
                                                                                   const std::string& path,
                                                                                   const std::string& fileMD5)
{
    std::string text;
    if (name.empty() || !ReadWholeFile(path, text))
        return std::nullopt;
    bool unmatched = false;
    auto files = ParseManifest(name, text, fileMD5, unmatched);
    if (unmatched)
    {
        // With an error code passed, a failed delete does not throw and the caller still gets
        // none.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return std::nullopt;
    }
    BundleManifestItem item;
    item.name = name;
    item.files = std::move(files);
    return item;
}

std::vector<BundleManifestItem>
BundleManifestLoader::LoadBundleManifests(const std::vector<std::pair<std::string, std::string>>& assetArray)
{
    // The group is greedy, so a name is cut at its last ".bundle": "a.bundle.bundleaz" becomes
    // "a.bundle". A name without it stays whole.
    static const std::regex bundleName("^(.*)\\.bundle.*$");
    std::vector<BundleManifestItem> items;
    for (const auto& [resourceName, text] : assetArray)
    {
        BundleManifestItem item;
        item.name = std::regex_replace(resourceName, bundleName, "$1");
        bool unmatched = false;
        // No file digest is passed, so an MD5 line cannot empty the list here.
        item.files = ParseManifest(item.name, text, "", unmatched);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::string> BundleManifestLoader::FilterFiles(const std::vector<std::string>& files,
                                                           const std::string& matchRegex,
                                                           const std::string& unmatchRegex)
{
    std::vector<std::string> kept;
    for (const auto& f : files)
        if (FileUtils::IsMatch(f, matchRegex, unmatchRegex))
            kept.push_back(f);
    return kept;
}

void BundleManifestLoader::FilterFiles(std::vector<BundleManifestItem>& items, const std::string& matchRegex,
                                       const std::string& unmatchRegex)
{
    for (auto& item : items)
    {
        // Starts from the full list each time, so a later call replaces earlier results instead of
        // narrowing them. The names keep the order of the filtered paths, one for each.
        item.filteredFiles = FilterFiles(item.files, matchRegex, unmatchRegex);
        item.filteredFileNames = GetFileNames(item.filteredFiles);
    }
}

std::vector<std::string> BundleManifestLoader::GetFileNames(const std::vector<std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(FileUtils::GetFileNameWithoutExtension(f));
    return names;
}

} // namespace net
