/*
 * Keeps the registered scene builders and swaps one scene for another. LoadScene just records a
 * name; ProcessPendingLoad later hands it to LoadSceneNow, which destroys the old scene's roots,
 * runs the builder with the world deferring, and then tells the listeners. All of it shares one
 * static state.
 */
#include "engine/core/scene_manager.h"

#include "engine/core/debug_log.h"
#include "engine/core/world.h"

#include <map>
#include <vector>

namespace engine
{
namespace
{
struct SceneState
{
    // The transparent comparator lets a string_view be looked up without building a string.
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::vector<std::pair<int, SceneManager::LoadedListener>> listeners;
    int nextListener = 1;
    std::string active;
    std::string pending;
    bool hasPending = false;
};

SceneState& State()
{
    // Built on first use, so it is ready even for a registration made during static
    // initialisation.
    static SceneState state;
    return state;
}
} // namespace

void SceneManager::Register(std::string name, Builder builder)
{
    State().builders[std::move(name)] = std::move(builder);
}

void SceneManager::Unregister(std::string_view name)
{
    auto& builders = State().builders;
    if (auto it = builders.find(name); it != builders.end())
        builders.erase(it);
}

bool SceneManager::IsRegistered(std::string_view name)
{
    return State().builders.contains(name);
}

void SceneManager::LoadScene(std::string_view name)
{
    if (!IsRegistered(name))
    {
        DebugLog::LogError("Scene '" + std::string(name) + "' couldn't be loaded: it is not registered");
        return;
    }
    // A later request in the same frame replaces this one.
    State().pending = std::string(name);
    State().hasPending = true;
}

bool SceneManager::LoadSceneNow(std::string_view name)
{
    SceneState& state = State();
    auto it = state.builders.find(name);
    if (it == state.builders.end())
    {
        DebugLog::LogError("Scene '" + std::string(name) + "' couldn't be loaded: it is not registered");
        return false;
    }
    // A copy, so the builder can re-register or unregister its own name while it runs.
    Builder builder = it->second;
    World& world = World::Current();
    world.DestroyRoots(SceneObject::RootKind::Scene);
    world.FlushDestroys();
    state.active = std::string(name);
    world.BeginDefer();
    try
    {
        builder();
    }
    catch (...)
    {
        // Each BeginDefer needs its EndDefer, also when the builder throws; the listeners are then
        // not called.
        world.EndDefer();
        throw;
    }
    world.EndDefer();
    // Iterating over a copy lets a listener add or remove listeners; one removed during the round
    // is still called in it.
    auto listeners = state.listeners;
    for (auto& [id, listener] : listeners)
        listener(state.active);
    return true;
}

bool SceneManager::HasPendingLoad()
{
    return State().hasPending;
}

const std::string& SceneManager::ActiveSceneName()
{
    return State().active;
}

int SceneManager::AddLoadedListener(LoadedListener listener)
{
    const int id = State().nextListener++;
    State().listeners.emplace_back(id, std::move(listener));
    return id;
}

void SceneManager::RemoveLoadedListener(int id)
{
    std::erase_if(State().listeners, [id](const auto& entry) { return entry.first == id; });
}

void SceneManager::ProcessPendingLoad()
{
    SceneState& state = State();
    if (!state.hasPending)
        return;
    // Cleared before loading, so a LoadScene made by the builder or a listener survives for the
    // next call.
    state.hasPending = false;
    const std::string name = std::move(state.pending);
    LoadSceneNow(name);
}

// Drops the listeners too, but keeps the builders and the id counter, so an old listener id can't
// match a new listener.
void SceneManager::ResetState()
{
    State().active.clear();
    State().pending.clear();
    State().hasPending = false;
    State().listeners.clear();
}

} // namespace engine
