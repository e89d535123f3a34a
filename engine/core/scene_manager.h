/** @file
 * Scenes built by registered C++ builders, loaded by name at the end of a frame: objects not
 * kept across loads are destroyed, the builder runs, then every creation step of the new
 * objects; their start steps come before their first per-frame step.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine
{

class SceneManager
{
public:
    /// Builds a scene's objects (from data: sheets and tuning values in the resources folder).
    using Builder = std::function<void()>;
    using LoadedListener = std::function<void(const std::string& sceneName)>;

    static void Register(std::string name, Builder builder);
    static void Unregister(std::string_view name);
    static bool IsRegistered(std::string_view name);

    /// Loads `name` at the end of this frame; an unknown name is logged and ignored.
    static void LoadScene(std::string_view name);
    /// Loads now (start-up, tests); not from inside a component hook.
    static bool LoadSceneNow(std::string_view name);
    static bool HasPendingLoad();
    static const std::string& ActiveSceneName();

    /// Called after each load, once the creation steps ran. Returns an id for removal.
    static int AddLoadedListener(LoadedListener listener);
    static void RemoveLoadedListener(int id);

    /// The engine loop's end-of-frame step.
    static void ProcessPendingLoad();
    /// Forgets the active and pending scene (a new engine instance).
    static void ResetState();
};

} // namespace engine
