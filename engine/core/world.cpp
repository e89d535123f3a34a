/*
 * Owns the three sets of root objects and runs the component lifecycle over them. A component
 * awakes once its object is active, is enabled after that, is queued for its start step and only
 * then receives per-frame calls. Destruction has three stages: marking releases the ids, the
 * destroy steps run the hooks and detach the object, and the graveyard holds the memory until it
 * is freed. Hooks can re-enter nearly all of this, so flags are set before a hook runs, queues are
 * swapped out before they are walked, and destroyed entries are nulled instead of erased. The
 * engine loop must call `FreeGraveyard` outside any walk over the components, since it compacts
 * the list they use.
 */
#include "engine/core/world.h"

#include "engine/core/debug_log.h"
#include "engine/core/transform.h"
#include "engine/sched/delayed_calls.h"
#include "engine/sched/routine_scheduler.h"
#include "engine/sched/time.h"

#include <algorithm>
#include <cassert>

namespace engine
{
namespace
{
World* g_current = nullptr;

/// Runs a component hook; an exception is logged and the frame goes on.
template <class Fn>
void Guarded(const Component& c, const char* hook, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (...)
    {
        // Must be called from inside the catch block, because the report rethrows the active
        // exception to read its text.
        World::ReportHookError(c, hook);
    }
}

} // namespace

World::World()
{
    assert(!g_current && "one world at a time");
    g_current = this;
}

World::~World()
{
    // Destroy steps run while `g_current` is still set, so hooks can reach the world during
    // teardown. The flush then handles whatever those hooks scheduled, and the memory goes last.
    DestroyRoots(SceneObject::RootKind::Scene);
    DestroyRoots(SceneObject::RootKind::Kept);
    DestroyRoots(SceneObject::RootKind::Template);
    FlushDestroys();
    FreeGraveyard();
    g_current = nullptr;
}

World& World::Current()
{
    assert(g_current && "no engine is running");
    return *g_current;
}

World* World::TryCurrent()
{
    return g_current;
}

std::vector<std::unique_ptr<SceneObject>>& World::Roots(SceneObject::RootKind kind)
{
    switch (kind)
    {
    case SceneObject::RootKind::Scene:
        return _sceneRoots;
    case SceneObject::RootKind::Kept:
        return _keptRoots;
    case SceneObject::RootKind::Template:
        return _templateRoots;
    }
    // Reached only by a value outside the enum; it falls back to the scene roots.
    return _sceneRoots;
}

void World::ReportHookError(const Component& component, const char* hook)
{
    std::string what = "unknown exception";
    try
    {
        // A bare `throw` rethrows the exception being handled, which lets one function sort out
        // the types for every hook. With no active exception it would end the program. Anything
        // not derived from `std::exception` keeps the "unknown exception" text.
        throw;
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
    }
    DebugLog::LogError(component.TypeName() + "." + hook + " on \"" + component.GetObject().Name() +
                       "\" threw: " + what);
}

// Lifecycle ---------------------------------------------------------------------------------

void World::OnAttached(Component& c)
{
    // Nothing is lost by returning: the component stays unawoken, and `UpdateActivity` awakes it
    // when its object becomes active.
    if (!c._object->_activeInHierarchy)
        return;
    // A handle is queued, not a pointer, so a component destroyed before `EndDefer` simply
    // resolves to null there.
    if (_deferDepth > 0)
        _deferred.emplace_back(&c);
    else
        AwakeComponent(c);
}

void World::AwakeComponent(Component& c)
{
    if (c._awoken || c._destroyPending)
        return;
    // Set before the hook, so that an activity change made inside `Awake` cannot awake the
    // component a second time.
    c._awoken = true;
    // Registration comes before `Awake`, so if the hook awakes other components they land behind
    // this one in the per-frame order. Types that clear `m_frameCalls`, such as `Transform`, are
    // never listed.
    if (c.m_frameCalls)
        _behaviours.push_back(&c);
    Guarded(c, "Awake", [&] { c.Awake(); });
    // Checked after the hook because `Awake` may have destroyed or disabled the component, or
    // deactivated its object.
    if (!c._destroyPending && c._enabled && c._object->_activeInHierarchy)
        EnableComponent(c);
}

void World::EnableComponent(Component& c)
{
    if (c._enableCalled || c._destroyPending)
        return;
    c._enableCalled = true;
    // Enabling, disabling and enabling again before the next start step queues the component
    // twice; `RunStarts` drops the second entry through `_started`.
    if (!c._started && c.m_frameCalls)
        _pendingStart.emplace_back(&c);
    Guarded(c, "OnEnable", [&] { c.OnEnable(); });
}

void World::DisableComponent(Component& c)
{
    // Keeps the hooks paired: `OnDisable` runs only after an `OnEnable` that has not been answered
    // yet.
    if (!c._enableCalled)
        return;
    c._enableCalled = false;
    Guarded(c, "OnDisable", [&] { c.OnDisable(); });
}

// Used when the object goes inactive. Unlike switching off the component alone, which leaves its
// routines running, this also stops every routine it owns.
void World::DeactivateComponent(Component& c)
{
    DisableComponent(c);
    RoutineScheduler::Main().StopOwner(c.Id().Key());
}

void World::SetComponentEnabled(Component& c, bool enabled)
{
    if (c._enabled == enabled)
        return;
    c._enabled = enabled;
    // The flag is stored even when no hook can run yet; `AwakeComponent` or `UpdateActivity` reads
    // it once the object is active.
    if (!c._awoken || !c._object->_activeInHierarchy)
        return;
    if (enabled)
        EnableComponent(c);
    else
        DisableComponent(c);
}

void World::UpdateActivity(SceneObject& object)
{
    bool parentActive;
    // A template root counts as being under an inactive parent, which keeps its whole tree
    // inactive whatever the objects' own flags say.
    if (object._parent)
        parentActive = object._parent->_activeInHierarchy;
    else
        parentActive = object._rootKind != SceneObject::RootKind::Template;

    // Collect the objects whose state flips, parents before children.
    std::vector<SceneObject*> changed;
    std::function<void(SceneObject&, bool)> visit = [&](SceneObject& o, bool above)
    {
        // An object is active only if everything above it is. Switching off a root with two
        // children, one of them already off by its own flag, records two flips: the root and the
        // active child.
        const bool now = above && o._activeSelf && !o._destroyPending;
        if (now != o._activeInHierarchy)
        {
            o._activeInHierarchy = now;
            changed.push_back(&o);
        }
        for (auto& child : o._children)
            visit(*child, now);
    };
    // All flags are settled before the first hook runs, so a hook never sees a half-updated tree.
    visit(object, parentActive);

    for (SceneObject* o : changed)
    {
        // Hooks may add components: index loop.
        for (std::size_t i = 0; i < o->_components.size(); ++i)
        {
            // The reference survives growth of the vector, because each component sits in its own
            // allocation.
            Component& c = *o->_components[i];
            if (c._destroyPending)
                continue;
            // Reads the current flag, not the one recorded during the visit. If an earlier hook
            // flipped the object back, the later state wins, and the checks in the enable and
            // disable steps absorb the repeats.
            if (o->_activeInHierarchy)
            {
                // Only the first awakening is deferred; a component that is already awake is
                // enabled at once even inside a deferred block.
                if (_deferDepth > 0 && !c._awoken)
                    _deferred.emplace_back(&c);
                else if (!c._awoken)
                    AwakeComponent(c);
                else if (c._enabled)
                    EnableComponent(c);
            }
            else
            {
                DeactivateComponent(c);
            }
        }
    }
}

void World::BeginDefer()
{
    ++_deferDepth;
}

void World::EndDefer()
{
    assert(_deferDepth > 0);
    // Only the outermost call releases the queue. With two nested blocks the first end takes the
    // depth from 2 to 1 and returns, and the second reaches 0 and goes on.
    if (--_deferDepth > 0)
        return;
    // Creation steps may create objects, which are awoken directly (no longer deferred).
    std::vector<Handle<Component>> pending;
    pending.swap(_deferred);
    // Components of inactive objects are dropped from the queue here and awake later through
    // `UpdateActivity`.
    for (const Handle<Component>& h : pending)
        if (Component* c = h.Get(); c && c->_object->_activeInHierarchy)
            AwakeComponent(*c);
}

// Frame steps -------------------------------------------------------------------------------

void World::RunStarts()
{
    // Start steps may enable more components; those start next frame.
    std::vector<Handle<Component>> pending;
    pending.swap(_pendingStart);
    for (const Handle<Component>& h : pending)
    {
        Component* c = h.Get();
        if (!c || c->_started)
            continue;
        if (!c->IsActiveAndEnabled())
            continue; // queued again when it is enabled
        c->_started = true;
        Guarded(*c, "Start", [&] { c->Start(); });
    }
}

void World::ForEachBehaviour(const std::function<void(Component&)>& fn)
{
    // The count is fixed up front, so components awoken during the pass wait for the next one.
    // Indexing is needed because an append may reallocate the list, and null slots belong to
    // components destroyed since the last compaction.
    const std::size_t count = _behaviours.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        Component* c = _behaviours[i];
        if (c && c->_started && c->_enabled && !c->_destroyPending && c->_object->_activeInHierarchy)
            fn(*c);
    }
}

void World::RunFixedUpdate(float dt)
{
    ForEachBehaviour([dt](Component& c) { Guarded(c, "FixedUpdate", [&] { c.FixedUpdate(dt); }); });
}

void World::RunUpdate(float dt)
{
    // The hot loop: no std::function per call.
    const std::size_t count = _behaviours.size();
    // Applies the same filter as `ForEachBehaviour`; a change to one condition belongs in both.
    for (std::size_t i = 0; i < count; ++i)
    {
        Component* c = _behaviours[i];
        if (c && c->_started && c->_enabled && !c->_destroyPending && c->_object->_activeInHierarchy)
            Guarded(*c, "Update", [&] { c->Update(dt); });
    }
}

void World::RunLateUpdate(float dt)
{
    ForEachBehaviour([dt](Component& c) { Guarded(c, "LateUpdate", [&] { c.LateUpdate(dt); }); });
}

void World::BroadcastPause(bool paused)
{
    // Broadcasts reach disabled, inactive and not yet started components too. The size is read
    // again on each turn, so a component awoken by a handler is also notified.
    for (std::size_t i = 0; i < _behaviours.size(); ++i)
        if (Component* c = _behaviours[i]; c && !c->_destroyPending)
            Guarded(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void World::BroadcastFocus(bool focused)
{
    for (std::size_t i = 0; i < _behaviours.size(); ++i)
        if (Component* c = _behaviours[i]; c && !c->_destroyPending)
            Guarded(*c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
}

void World::BroadcastQuit()
{
    for (std::size_t i = 0; i < _behaviours.size(); ++i)
        if (Component* c = _behaviours[i]; c && !c->_destroyPending)
            Guarded(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
}

// Destruction -------------------------------------------------------------------------------

void World::MarkDestroyed(SceneObject& object)
{
    object._destroyPending = true;
    // From here on handles to the object resolve to nothing, although the object still exists and
    // its hooks are still to run.
    object.ReleaseId();
    for (auto& c : object._components)
    {
        c->_destroyPending = true;
        c->ReleaseId();
    }
    for (auto& child : object._children)
        MarkDestroyed(*child);
}

void World::ScheduleDestroy(SceneObject& object)
{
    // An object marked along with an ancestor needs no entry of its own, since the ancestor's
    // destroy steps walk the whole subtree.
    if (object._destroyPending)
        return;
    MarkDestroyed(object);
    _destroyObjects.push_back(&object);
}

void World::ScheduleDestroy(Component& c)
{
    if (c._destroyPending)
        return;
    // The object keeps a raw pointer to its transform and hands it out as a reference, so the
    // transform has to live as long as its owner.
    if (&c == c._object->_transform)
    {
        DebugLog::LogError("a transform cannot be destroyed alone; destroy its object");
        return;
    }
    c._destroyPending = true;
    c.ReleaseId();
    _destroyComponents.push_back(&c);
}

void World::RunDestroySteps(Component& c)
{
    const std::uint64_t key = c.Id().Key();
    // `OnDisable` comes before `OnDestroy`, and each runs only if its counterpart did. A component
    // whose object was never active gets neither.
    if (c._enableCalled)
    {
        c._enableCalled = false;
        Guarded(c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c._awoken)
        Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
    RoutineScheduler::Main().StopOwner(key);
    DelayedCalls::Main().CancelOwner(key);
    // The slot is nulled, not erased, so a per-frame pass that is under way keeps its indexes.
    auto it = std::find(_behaviours.begin(), _behaviours.end(), &c);
    if (it != _behaviours.end())
    {
        *it = nullptr;
        _behavioursDirty = true;
    }
}

void World::RunDestroySteps(SceneObject& object)
{
    for (std::size_t i = 0; i < object._components.size(); ++i)
        RunDestroySteps(*object._components[i]);
    for (std::size_t i = 0; i < object._children.size(); ++i)
        RunDestroySteps(*object._children[i]);
    // Cleared last, so the object's activity flag still has its former value while the hooks of
    // its subtree run.
    object._activeInHierarchy = false;
}

std::unique_ptr<SceneObject> World::Detach(SceneObject& object)
{
    auto& list = object._parent ? object._parent->_children : Roots(object._rootKind);
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
    assert(it != list.end());
    // Ownership is taken out before the erase; erasing first would free the object.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    object._parent = nullptr;
    return owned;
}

void World::DestroyNow(SceneObject& object)
{
    if (!object._destroyPending)
        MarkDestroyed(object);
    // Removing the queue entry is what lets `FlushDestroys` make progress, and it covers an object
    // that was scheduled first and then destroyed immediately.
    std::erase(_destroyObjects, &object);
    RunDestroySteps(object);
    // Destroy steps can destroy the parent meanwhile: then the object already went with it.
    auto& list = object._parent ? object._parent->_children : Roots(object._rootKind);
    if (std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; }))
        _graveyard.push_back(Detach(object));
}

void World::DestroyNow(Component& c)
{
    if (!c._destroyPending)
    {
        c._destroyPending = true;
        c.ReleaseId();
    }
    std::erase(_destroyComponents, &c);
    RunDestroySteps(c);
    auto& list = c._object->_components;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end())
    {
        // The memory outlives this call, so a component that destroys itself from its own hook can
        // still return through its methods.
        _componentGraveyard.push_back(std::move(*it));
        list.erase(it);
    }
}

void World::DestroyAfter(ObjectId id, bool isComponent, double delay)
{
    // The due time is fixed at the call: 2.5 seconds requested at game time 10 gives 12.5. Keeping
    // the id instead of a pointer lets the target disappear earlier without harm.
    _delayedDestroys.push_back({id, isComponent, Time::GameTime() + delay});
}

void World::RunDelayedDestroys()
{
    if (_delayedDestroys.empty())
        return;
    // The small slack absorbs rounding in the sum. A delay of 0.2 set at 0.1 is due at
    // 0.30000000000000004 and still counts as reached when the clock reads 0.3.
    const double now = Time::GameTime() + 1e-9;
    std::vector<DelayedDestroy> due;
    std::erase_if(_delayedDestroys,
                  [&](const DelayedDestroy& d)
                  {
                      if (d.due > now)
                          return false;
                      due.push_back(d);
                      return true;
                  });
    for (const DelayedDestroy& d : due)
    {
        Object* o = ObjectRegistry::Resolve(d.id);
        if (!o)
            continue;
        // The id resolves only to the common base, so the flag stored with it decides the cast and
        // must match the kind of the target.
        if (d.isComponent)
            ScheduleDestroy(static_cast<Component&>(*o));
        else
            ScheduleDestroy(static_cast<SceneObject&>(*o));
    }
}

void World::FlushDestroys()
{
    // Destroy steps can destroy more: loop until nothing is left.
    while (!_destroyObjects.empty() || !_destroyComponents.empty())
    {
        // Components go first, while the objects that own them are still in place; the `continue`
        // checks both queues again after each one.
        if (!_destroyComponents.empty())
        {
            Component* c = _destroyComponents.front();
            DestroyNow(*c);
            continue;
        }
        SceneObject* o = _destroyObjects.front();
        DestroyNow(*o);
    }
}

void World::FreeGraveyard()
{
    // Freeing runs destructors only (no hooks); they may not destroy further objects.
    while (!_graveyard.empty() || !_componentGraveyard.empty())
    {
        // The locals release their contents at the end of each turn, components before objects.
        // Clearing the members afterwards gives the moved-from vectors a definite empty state.
        auto objects = std::move(_graveyard);
        auto components = std::move(_componentGraveyard);
        _graveyard.clear();
        _componentGraveyard.clear();
    }
    if (_behavioursDirty)
    {
        // The only place where the list shrinks, so indexes held by a running pass stay valid
        // until then.
        std::erase(_behaviours, nullptr);
        _behavioursDirty = false;
    }
}

void World::DestroyRoots(SceneObject::RootKind kind)
{
    auto& roots = Roots(kind);
    // The last root is looked up afresh on each turn, because destroy steps can add or remove
    // roots.
    while (!roots.empty())
        DestroyNow(*roots.back());
}

void World::Keep(SceneObject& root)
{
    // Only a root can move; a child stays with its parent, and a root that is already kept is left
    // alone.
    if (root._parent || root._rootKind == SceneObject::RootKind::Kept)
        return;
    Reattach(root, nullptr, SceneObject::RootKind::Kept);
}

void World::Reattach(SceneObject& object, SceneObject* newParent, SceneObject::RootKind kind)
{
    // Detaching comes first because it finds the owning list through the old parent and root kind.
    // Activity flags and transforms are not touched here.
    std::unique_ptr<SceneObject> owned = Detach(object);
    object._parent = newParent;
    if (newParent)
    {
        newParent->_children.push_back(std::move(owned));
    }
    else
    {
        object._rootKind = kind;
        Roots(kind).push_back(std::move(owned));
    }
}

// Builds the whole copy outside the world and attaches it only at the end, so a failed copy leaves
// the root and child lists unchanged. No hooks run here; the copies stay unawoken until an
// activity update or another lifecycle step reaches them.
SceneObject& World::CloneTree(const SceneObject& original, SceneObject* parent)
{
    ReferenceMap map;
    std::vector<SceneObject*> copies;

    std::function<std::unique_ptr<SceneObject>(const SceneObject&)> copyNode = [&](const SceneObject& from)
    {
        // Plain `new` is needed because the constructor is private and `std::make_unique` is not a
        // friend.
        std::unique_ptr<SceneObject> node(new SceneObject(from._name, SceneObject::RootKind::Scene));
        node->_tag = from._tag;
        node->_layer = from._layer;
        node->_activeSelf = from._activeSelf;
        map.Add(from.Id(), node->Id());
        for (const auto& c : from._components)
        {
            if (c->_destroyPending)
                continue;
            // Types that cannot be copied are attached without a cloner, and a single one anywhere
            // in the tree stops the whole clone.
            if (!c->_cloner)
                throw std::logic_error("component " + c->TypeName() + " cannot be cloned");
            std::unique_ptr<Component> copy = c->_cloner(*c);
            // The cloner only copy-constructs the component, so its owner and cloner are set here;
            // the cloner lets the copy be cloned in turn.
            copy->_object = node.get();
            copy->_cloner = c->_cloner;
            map.Add(c->Id(), copy->Id());
            if (c.get() == from._transform)
                node->_transform = static_cast<Transform*>(copy.get());
            node->_components.push_back(std::move(copy));
        }
        copies.push_back(node.get());
        for (const auto& child : from._children)
        {
            if (child->_destroyPending)
                continue;
            auto childCopy = copyNode(*child);
            childCopy->_parent = node.get();
            node->_children.push_back(std::move(childCopy));
        }
        return node;
    };

    std::unique_ptr<SceneObject> root = copyNode(original);
    // Remapping waits until every node is copied, since a component may refer to an object that
    // comes later in the tree. A child's handle to its sibling would otherwise find no pair in the
    // map.
    for (SceneObject* node : copies)
        for (auto& c : node->_components)
            c->RemapReferences(map);
    root->_name += "(Clone)";

    SceneObject& ref = *root;
    if (parent)
    {
        root->_parent = parent;
        root->_rootKind = SceneObject::RootKind::Scene;
        parent->_children.push_back(std::move(root));
    }
    else
    {
        root->_rootKind = SceneObject::RootKind::Scene;
        _sceneRoots.push_back(std::move(root));
    }
    return ref;
}

} // namespace engine
