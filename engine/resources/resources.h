/** @file
 * The resources folder (`data/` and the generated art beside it) and the app's paths.
 *
 * Resources are addressed by a path without extension, relative to a resources root
 * ("JsonFile/fruitData", "Sounds/merge"); roots are searched in the order they were added.
 * A miss answers none. Typed loading goes through `ResourceTraits<T>`, which each layer that
 * owns a resource type specialises (text here, textures in render, clips in audio, fonts in gui).
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

/// A text or binary resource (".json", ".txt", ".bytes").
struct TextAsset
{
    std::string name;
    std::string text;
    const std::string& bytes() const { return text; }
};

/// Specialise for each loadable type:
///   static std::vector<std::string> Extensions();  // with the dot, in order of preference
///   static std::shared_ptr<T> Load(const std::filesystem::path& file);
template <class T>
struct ResourceTraits;

template <>
struct ResourceTraits<TextAsset>
{
    static std::vector<std::string> Extensions();
    static std::shared_ptr<TextAsset> Load(const std::filesystem::path& file);
};

class Resources
{
public:
    /// Adds a folder to search (the source tree's `data/`, the build's generated art).
    static void AddRoot(const std::filesystem::path& root);
    static void ClearRoots();
    static const std::vector<std::filesystem::path>& Roots();
    /// Adds the default roots: $KELVARO_DATA, then `data/` and `generated/` beside or above
    /// the executable, then the source tree's folders compiled in. Returns false when none exists.
    static bool AddDefaultRoots();

    /// The first existing file for `path` with one of `extensions` (or as given, when it has
    /// one of them already). Rejects paths that climb out of the root ("..", absolute paths).
    static std::optional<std::filesystem::path> Locate(std::string_view path,
                                                       const std::vector<std::string>& extensions);

    template <class T>
    static std::shared_ptr<T> Load(std::string_view path)
    {
        // A type may find resources packed together (pictures in an atlas) before files.
        if constexpr (requires { ResourceTraits<T>::LoadPacked(path); })
            if (auto packed = ResourceTraits<T>::LoadPacked(path))
                return packed;
        auto file = Locate(path, ResourceTraits<T>::Extensions());
        if (!file)
            return nullptr;
        return ResourceTraits<T>::Load(*file);
    }

    /// Shorthand for the text of a TextAsset, or none.
    static std::optional<std::string> LoadText(std::string_view path);
};

/// The app's folders. The persistent data folder holds stored settings and the files the
/// game writes; the cache folder may be emptied by the system; streaming assets are read-only.
class AppPaths
{
public:
    static void SetPersistentDataPath(const std::filesystem::path& dir);
    static const std::filesystem::path& PersistentDataPath();
    static void SetTemporaryCachePath(const std::filesystem::path& dir);
    static const std::filesystem::path& TemporaryCachePath();
    static void SetStreamingAssetsPath(const std::filesystem::path& dir);
    static const std::filesystem::path& StreamingAssetsPath();
    /// The default data folder: $XDG_DATA_HOME/kelvaro or ~/.local/share/kelvaro.
    static std::filesystem::path DefaultDataDir();
};

} // namespace engine
