/** @file
 * Typed loading of built-in resources from the engine's resources folder, with one cache per
 * resource type (a map from path to the loaded object; a miss is cached too).
 *
 * A missing resource is a programming error when `checkIfNull` is set: it throws with a plain
 * message. The loaders of engine-owned types (`LoadSprite`, `LoadTexture`, `LoadPrefab`,
 * `LoadFont`, `LoadAudioClip`) take the type as a template argument until those types exist
 * below this layer.
 */
#pragma once

#include "engine/core/debug_log.h"
#include "engine/resources/resources.h"
#include "foundation/resource_def.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace foundation
{

/// A resource that is not in the resources folder ("path=... expectedType=... res=...").
class ResourceNotFoundError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

class ResourceManager
{
public:
    /// The editor-side folder prefix, named in the not-found message.
    static constexpr const char* RES_DIR = "Assets/Resources/";
    static constexpr const char* DEFAULT_SPRITE = "UIRes/default";

    /// The resource of type T at `path` (no extension), from T's cache when `caching`.
    /// With `checkIfNull`, a miss throws: std::logic_error when the path looks like it carries
    /// a file extension, ResourceNotFoundError otherwise.
    template <class T>
    static std::shared_ptr<T> LoadResource(std::string_view path, bool caching, bool checkIfNull)
    {
        auto& cache = Cache<T>();
        if (caching)
        {
            if (auto it = cache.find(path); it != cache.end())
                return it->second;
        }
        std::shared_ptr<T> result = engine::Resources::Load<T>(path);
        if (!result && checkIfNull)
            ThrowMissing(path, TypeName(typeid(T).name()));
        if (caching)
            cache.insert_or_assign(std::string(path), result);
        return result;
    }

    /// The sprite at `path`, or the default sprite (with a warning) when there is none.
    template <class TSprite>
    static std::shared_ptr<TSprite> LoadSprite(std::string_view path, bool caching = true)
    {
        if (auto sprite = LoadResource<TSprite>(path, caching, false))
            return sprite;
        engine::DebugLog::LogWarning("Cannot load sprite in \"" + std::string(path) +
                                     "\", use default sprite instead.");
        return LoadResource<TSprite>(DEFAULT_SPRITE, true, false);
    }
    template <class TTemplate>
    static std::shared_ptr<TTemplate> LoadPrefab(std::string_view path, bool caching = true)
    {
        return LoadResource<TTemplate>(path, caching, true);
    }
    template <class TTexture>
    static std::shared_ptr<TTexture> LoadTexture(std::string_view path, bool caching = true)
    {
        return LoadResource<TTexture>(path, caching, true);
    }
    template <class TFont>
    static std::shared_ptr<TFont> LoadFont(std::string_view name)
    {
        return LoadResource<TFont>(std::string(ResourceDef::FONT_DIR) + std::string(name), true, true);
    }
    template <class TAudioClip>
    static std::shared_ptr<TAudioClip> LoadAudioClip(std::string_view name, bool checkIfNull = true)
    {
        return LoadResource<TAudioClip>(std::string(ResourceDef::AUDIO_DIR) + std::string(name), true,
                                        checkIfNull);
    }

    /// The rows (member "excel") of the data sheet "Excel2Json/" + name. Throws
    /// std::logic_error when the sheet is missing or not such an object.
    static nlohmann::ordered_json LoadSheet(std::string_view name);
    /// The key-frame animation file "Animation/" + name, parsed. Throws std::logic_error when
    /// it is missing or not JSON.
    static nlohmann::ordered_json LoadAnim(std::string_view name);

    /// Empties every type's cache, in the order the types were first loaded.
    static void Clear();

    /// A type's name without its namespaces ("TextAsset"), from `typeid(T).name()`.
    static std::string TypeName(const char* mangled);

private:
    template <class T>
    using CacheMap = std::map<std::string, std::shared_ptr<T>, std::less<>>;

    /// T's cache, created (and its clear action added) the first time T is loaded.
    template <class T>
    static CacheMap<T>& Cache()
    {
        static CacheMap<T>* cache = []
        {
            auto* created = new CacheMap<T>(); // lives as long as the process, like the cleaners
            sCleaner().push_back([created] { created->clear(); });
            return created;
        }();
        return *cache;
    }

    static std::vector<std::function<void()>>& sCleaner();
    [[noreturn]] static void ThrowMissing(std::string_view path, const std::string& typeName);
};

} // namespace foundation
