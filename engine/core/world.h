/** @file
 * The live object world behind scene objects: the roots of the loaded scene, of the kept
 * objects and of templates, and the lifecycle machinery (creation and start steps, per-frame
 * calls, deferred destruction). The engine loop drives it; game code uses `SceneObject`,
 * `Component`, `Destroy` and `Instantiate` instead.
 */
#pragma once

#include "engine/core/scene_object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class World
{
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world of the running engine.
    static World& Current();
    static World* TryCurrent();

    std::vector<std::unique_ptr<SceneObject>>& Roots(SceneObject::RootKind kind);

    // Lifecycle, called by SceneObject and Component.
    void OnAttached(Component& component);
    void UpdateActivity(SceneObject& object);
    void SetComponentEnabled(Component& component, bool enabled);
    /// While deferred (scene build, Instantiate), creation steps wait until the outermost end.
    void BeginDefer();
    void EndDefer();

    void ScheduleDestroy(SceneObject& object);
    void ScheduleDestroy(Component& component);
    void DestroyNow(SceneObject& object);
    void DestroyNow(Component& component);
    void DestroyAfter(ObjectId id, bool isComponent, double delay);
    /// Moves a root into the kept roots.
    void Keep(SceneObject& root);
    /// Moves `object` (with its subtree) from wherever it is to the end of `newParent`'s
    /// children, or to the roots of `kind`.
    void Reattach(SceneObject& object, SceneObject* newParent, SceneObject::RootKind kind);
    SceneObject& CloneTree(const SceneObject& original, SceneObject* parent);

    // Frame steps, called by the engine loop.
    void RunStarts();
    void RunFixedUpdate(float dt);
    void RunUpdate(float dt);
    void RunLateUpdate(float dt);
    void RunDelayedDestroys();
    /// Destroy steps of everything destroyed this frame.
    void FlushDestroys();
    /// Frees the memory of destroyed objects (last step of a frame).
    void FreeGraveyard();
    /// Destroys every root of `kind` now (a scene load: Scene).
    void DestroyRoots(SceneObject::RootKind kind);

    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);
    void BroadcastQuit();

    /// Reports an exception thrown by a component's hook (logged, the frame goes on).
    static void ReportHookError(const Component& component, const char* hook);

    std::size_t BehaviourCount() const { return _behaviours.size(); }

private:
    void AwakeComponent(Component& c);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void DeactivateComponent(Component& c);
    void MarkDestroyed(SceneObject& object);
    void RunDestroySteps(SceneObject& object);
    void RunDestroySteps(Component& c);
    std::unique_ptr<SceneObject> Detach(SceneObject& object);
    void ForEachBehaviour(const std::function<void(Component&)>& fn);

    std::vector<std::unique_ptr<SceneObject>> _sceneRoots;
    std::vector<std::unique_ptr<SceneObject>> _keptRoots;
    std::vector<std::unique_ptr<SceneObject>> _templateRoots;

    /// Awoken components that get per-frame calls, in creation order; null where destroyed.
    std::vector<Component*> _behaviours;
    std::vector<Handle<Component>> _pendingStart;
    std::vector<Handle<Component>> _deferred;
    int _deferDepth = 0;

    std::vector<SceneObject*> _destroyObjects;
    std::vector<Component*> _destroyComponents;
    struct DelayedDestroy
    {
        ObjectId id;
        bool isComponent;
        double due;
    };
    std::vector<DelayedDestroy> _delayedDestroys;
    std::vector<std::unique_ptr<SceneObject>> _graveyard;
    std::vector<std::unique_ptr<Component>> _componentGraveyard;
    bool _behavioursDirty = false;
};

} // namespace engine
