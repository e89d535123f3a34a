/** @file
 * The resources roots, locating and loading text assets, and the app's folders.
 */
#include "engine/resources/resources.h"

#include "engine/core/debug_log.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace engine
{
namespace fs = std::filesystem;

namespace
{

// The mutex covers adding, clearing and searching the roots. Their order matters: `Locate` takes
// the first root that has the file.
struct ResourceState
{
    std::mutex mutex;
    std::vector<fs::path> roots;
};

// Built on first use, so it is ready even when called while other statics are being initialised.
ResourceState& R()
{
    static ResourceState state;
    return state;
}

/// How many folders above the executable's own folder are searched for `data/` and `generated/`.
constexpr int EXE_SEARCH_LEVELS = 3;

/// A resource path stays inside its root: relative, no "..", no NUL byte, no empty name.
bool IsSafeResourcePath(std::string_view path)
{
    // An embedded NUL would end the path early in the system's C calls, so the file opened would
    // differ from the one checked.
    if (path.empty() || path.find('\0') != std::string_view::npos || path.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Compares whole segments: "a/../b" is refused, while "a..b/c" passes because its dots are
        // part of a name.
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first, since the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsFile(const fs::path& p)
{
    // The `error_code` form answers false for a missing or unreachable path instead of throwing;
    // `IsFolder` does the same.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool IsFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Writes a NUL as the two characters \0, so that the log shows a refused path in full.
std::string Printable(std::string_view path)
{
    std::string out;
    for (char c : path)
        out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    // `getenv` gives null for an unset variable, which must not reach `std::string`. Callers thus
    // treat unset and empty alike.
    return value ? value : "";
}

/// Adds `root` unless the same folder is already a root.
void AddUnique(std::vector<fs::path>& roots, const fs::path& root)
{
    // Compares resolved paths, so a symlink to a known folder counts as the same root. If
    // resolving fails, the path is only tidied as text.
    std::error_code ec;
    fs::path normal = fs::weakly_canonical(root, ec);
    if (ec)
        normal = root.lexically_normal();
    for (const fs::path& existing : roots)
    {
        std::error_code ec2;
        fs::path other = fs::weakly_canonical(existing, ec2);
        if (ec2)
            other = existing.lexically_normal();
        if (other == normal)
            return;
    }
    // Keeps the path as given; the resolved form serves only for comparison.
    roots.push_back(root);
}

} // namespace

// ---- TextAsset

std::vector<std::string> ResourceTraits<TextAsset>::Extensions()
{
    return {".json", ".txt", ".bytes", ".csv"};
}

std::shared_ptr<TextAsset> ResourceTraits<TextAsset>::Load(const fs::path& file)
{
    // Binary mode keeps the bytes as they are, which ".bytes" assets need.
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        DebugLog::LogError("resources: cannot read " + file.string());
        return nullptr;
    }
    auto asset = std::make_shared<TextAsset>();
    asset->name = file.stem().string();
    asset->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is the normal outcome and does not set `bad`; only a real read
    // error does, and the partial text is then discarded.
    if (in.bad())
    {
        DebugLog::LogError("resources: reading " + file.string() + " failed");
        return nullptr;
    }
    return asset;
}

// ---- Resources

void Resources::AddRoot(const fs::path& root)
{
    ResourceState& r = R();
    std::lock_guard lock(r.mutex);
    AddUnique(r.roots, root);
}

void Resources::ClearRoots()
{
    ResourceState& r = R();
    std::lock_guard lock(r.mutex);
    r.roots.clear();
}

const std::vector<fs::path>& Resources::Roots()
{
    // Roots are set up at start-up on the main thread; readers get the list itself.
    return R().roots;
}

bool Resources::AddDefaultRoots()
{
    // Collected in order of priority: the environment variable, then folders near the executable
    // from the nearest outwards, then the source data folder if the build defines one.
    std::vector<fs::path> found;
    if (const std::string env = EnvOrEmpty("KELVARO_DATA"); !env.empty())
    {
        if (IsFolder(env))
            found.emplace_back(env);
        else
            DebugLog::LogWarning("resources: KELVARO_DATA names " + env + ", which is not a folder");
    }

    std::error_code ec;
    // Linux links this path to the running program, so the search does not depend on the working
    // directory.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
    {
        fs::path dir = exe.parent_path();
        // Level 0 is the executable's own folder, so up to four are searched: for
        // /opt/game/bin/app these are /opt/game/bin, /opt/game, /opt and /.
        for (int level = 0; level <= EXE_SEARCH_LEVELS && !dir.empty(); ++level)
        {
            for (const char* name : {"data", "generated"})
            {
                if (IsFolder(dir / name))
                    found.push_back(dir / name);
            }
            // The filesystem root is its own parent; without this stop it would be searched again.
            if (dir == dir.parent_path())
                break;
            dir = dir.parent_path();
        }
    }

#ifdef KELVARO_SOURCE_DATA_DIR
    if (IsFolder(KELVARO_SOURCE_DATA_DIR))
        found.emplace_back(KELVARO_SOURCE_DATA_DIR);
#endif

    ResourceState& r = R();
    std::lock_guard lock(r.mutex);
    for (const fs::path& root : found)
        AddUnique(r.roots, root);
    if (found.empty())
        DebugLog::LogError("resources: no resources folder found (set KELVARO_DATA to the data folder)");
    // Tells whether a folder was found, even if all of them were roots already.
    return !found.empty();
}

std::optional<fs::path> Resources::Locate(std::string_view path, const std::vector<std::string>& extensions)
{
    if (!IsSafeResourcePath(path))
    {
        DebugLog::LogWarning("resources: refused the path \"" + Printable(path) +
                             "\" (it must be relative and stay inside the resources folder)");
        return std::nullopt;
    }
    // An extension in the path counts only if it is one of those asked for; "notes.v2" is treated
    // as having none.
    bool hasExtension = false;
    for (const std::string& ext : extensions)
        hasExtension = hasExtension || (!ext.empty() && EndsWith(path, ext));

    ResourceState& r = R();
    std::lock_guard lock(r.mutex);
    // Roots are the outer loop, so a file in an earlier root wins over one in a later root,
    // whatever its extension. Within a root, the order of `extensions` decides.
    for (const fs::path& root : r.roots)
    {
        const fs::path base = root / fs::path(std::string(path));
        if (hasExtension && IsFile(base))
            return base;
        for (const std::string& ext : extensions)
        {
            fs::path candidate = base;
            // `+=` appends to the name without a separator: "level1.2" becomes "level1.2.json",
            // where `replace_extension` would give "level1.json".
            candidate += ext;
            if (IsFile(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path)
{
    auto asset = Load<TextAsset>(path);
    if (!asset)
        return std::nullopt;
    return std::move(asset->text);
}

// ---- AppPaths

namespace
{
// The optionals hold folders set by the app and win over the defaults. The default fields exist
// because the getters return references, which need storage that outlives the call.
struct PathState
{
    std::mutex mutex;
    std::optional<fs::path> persistent;
    std::optional<fs::path> cache;
    std::optional<fs::path> streaming;
    /// Storage for the answers computed from the defaults (callers get a reference).
    fs::path persistentDefault;
    fs::path cacheDefault;
    fs::path streamingDefault;
};

PathState& P()
{
    static PathState state;
    return state;
}

// Prefers HOME, so that a user can redirect it, then asks the user database. An empty path means
// neither had an answer.
fs::path HomeDir()
{
    if (const std::string home = EnvOrEmpty("HOME"); !home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    return {};
}
} // namespace

void AppPaths::SetPersistentDataPath(const fs::path& dir)
{
    std::lock_guard lock(P().mutex);
    P().persistent = dir;
}

const fs::path& AppPaths::PersistentDataPath()
{
    PathState& p = P();
    std::lock_guard lock(p.mutex);
    if (p.persistent)
        return *p.persistent;
    // Worked out again on each call, so a change of the environment takes effect; the reference
    // from an earlier call then shows the new value. The folder is not created here.
    p.persistentDefault = DefaultDataDir();
    return p.persistentDefault;
}

void AppPaths::SetTemporaryCachePath(const fs::path& dir)
{
    std::lock_guard lock(P().mutex);
    P().cache = dir;
}

const fs::path& AppPaths::TemporaryCachePath()
{
    PathState& p = P();
    std::lock_guard lock(p.mutex);
    if (p.cache)
        return *p.cache;
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    // The user id keeps users of one machine apart in the shared temporary folder: id 1000 gives a
    // name ending in "-cache-1000".
    p.cacheDefault = tmp / ("kelvaro-cache-" + std::to_string(getuid()));
    return p.cacheDefault;
}

void AppPaths::SetStreamingAssetsPath(const fs::path& dir)
{
    std::lock_guard lock(P().mutex);
    P().streaming = dir;
}

const fs::path& AppPaths::StreamingAssetsPath()
{
    PathState& p = P();
    std::lock_guard lock(p.mutex);
    if (p.streaming)
        return *p.streaming;
    const auto& roots = Resources::Roots();
    // Only the first root counts, and without roots the answer is an empty path. It follows later
    // changes of the roots, being computed on each call.
    p.streamingDefault = roots.empty() ? fs::path() : roots.front() / "StreamingAssets";
    return p.streamingDefault;
}

fs::path AppPaths::DefaultDataDir()
{
    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    if (const std::string xdg = EnvOrEmpty("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "kelvaro";
    // The usual XDG default when the variable gives no usable folder. Only without a home folder
    // does the data go to the temporary folder, which the system may empty.
    if (const fs::path home = HomeDir(); !home.empty())
        return home / ".local" / "share" / "kelvaro";
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    return tmp / ("kelvaro-data-" + std::to_string(getuid()));
}

} // namespace engine
