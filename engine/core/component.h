/** @file
 * `Component`: behaviour attached to a scene object, with the engine's lifecycle hooks,
 * routines and delayed calls by method name.
 *
 * Lifecycle: `Awake` once, when the object is first active (synchronously, so "activate,
 * then call" finds it done); `OnEnable`/`OnDisable` as it becomes active and enabled or not;
 * `Start` once before its first `Update`; `FixedUpdate` per physics step, `Update` and
 * `LateUpdate` per frame while active and enabled; `OnDestroy` at destruction (after `Awake`
 * ran). Routines stop when the object is deactivated or destroyed; delayed calls stop when
 * the component is destroyed. Every hook does nothing by default.
 */
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/sched/routine.h"
#include "engine/sched/routine_scheduler.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine
{

class SceneObject;
class Transform;
class ReferenceMap;

class Component : public Object
{
public:
    using RoutineId = RoutineScheduler::RoutineId;

    Component() = default;
    /// Copies what a clone keeps (the enabled flag, registered methods); never the owner,
    /// the lifecycle state, routines or delayed calls.
    Component(const Component& other);
    ~Component() override;

    /// The object this component is on; valid as long as the component lives.
    SceneObject& GetObject() const { return *_object; }
    Handle<SceneObject> ObjectHandle() const;
    Transform& GetTransform() const;

    bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T, class... Args>
    T& AddComponent(Args&&... args);

    // Routines, owned by this component.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    int RunningRoutineCount() const;

    // Delayed calls of methods registered by name.
    void Invoke(std::string_view method, double delay);
    void InvokeRepeating(std::string_view method, double delay, double repeatRate);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;
    /// Calls a registered method now; false when there is none of that name.
    bool CallMethod(std::string_view method);
    /// Calls a registered message handler now; false when there is none of that name.
    bool CallMessage(std::string_view method, const std::string& argument);
    bool HasMethod(std::string_view method) const;
    bool HasMessage(std::string_view method) const;

    /// Points handles that name objects of a cloned tree at their copies.
    virtual void RemapReferences(ReferenceMap& /*map*/) {}

    /// Type name for messages (demangled class name).
    std::string TypeName() const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate(float /*dt*/) {}
    virtual void Update(float /*dt*/) {}
    virtual void LateUpdate(float /*dt*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    /// Makes `method` callable by name (delayed calls, `CallMethod`).
    template <class T>
    void RegisterMethod(std::string name, void (T::*method)())
    {
        _methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    }
    /// Makes `method` receive messages sent by name (`SceneObject::SendMessage`, the host).
    template <class T>
    void RegisterMessage(std::string name, void (T::*method)(const std::string&))
    {
        _messages[std::move(name)] = [method](Component& c, const std::string& arg)
        { (static_cast<T&>(c).*method)(arg); };
    }

    /// Components that need no per-frame calls (transforms, pure data) turn this off.
    bool m_frameCalls = true;

private:
    friend class SceneObject;
    friend class World;

    using CloneFn = std::unique_ptr<Component> (*)(const Component&);

    SceneObject* _object = nullptr;
    CloneFn _cloner = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enableCalled = false; ///< OnEnable ran and OnDisable has not
    bool _started = false;
    bool _destroyPending = false;
    std::unordered_map<std::string, std::function<void(Component&)>> _methods;
    std::unordered_map<std::string, std::function<void(Component&, const std::string&)>> _messages;
};

} // namespace engine
