/*
 * Gives scene components their routines, delayed calls and calls by name. Routines and delayed
 * calls are handed to shared schedulers under the component's id key, so each component can stop
 * or count just its own. Delayed calls come back through CallMethod, which looks the name up in
 * the registered methods; CallMessage does the same for messages with a text argument. Exceptions
 * from either are reported to World instead of reaching the caller.
 */
#include "engine/core/component.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/sched/delayed_calls.h"

#include <cxxabi.h>
#include <memory>

namespace engine
{

// The base is built fresh rather than copied, and the owning object is not taken over. The copied
// method tables work for the new component because each function receives its target as an
// argument.
Component::Component(const Component& other)
    : Object(), m_frameCalls(other.m_frameCalls), _enabled(other._enabled), _methods(other._methods),
      _messages(other._messages)
{
}

Component::~Component() = default;

Handle<SceneObject> Component::ObjectHandle() const
{
    return Handle<SceneObject>(_object);
}

Transform& Component::GetTransform() const
{
    return _object->GetTransform();
}

void Component::SetEnabled(bool enabled)
{
    World::Current().SetComponentEnabled(*this, enabled);
}

// The component's own flags are tested first; the owning object is asked only when they all hold.
bool Component::IsActiveAndEnabled() const
{
    return _enabled && _awoken && !_destroyPending && _object->ActiveInHierarchy();
}

// Returns 0 when the routine was refused, with an error logged.
Component::RoutineId Component::StartRoutine(Routine routine)
{
    if (!IsAlive() || !_object->ActiveInHierarchy())
    {
        DebugLog::LogError("routine not started: \"" + _object->Name() + "\" is inactive or destroyed");
        return 0;
    }
    return RoutineScheduler::Main().Start(Id().Key(), std::move(routine));
}

void Component::StopRoutine(RoutineId id)
{
    RoutineScheduler::Main().Stop(id);
}

void Component::StopAllRoutines()
{
    RoutineScheduler::Main().StopOwner(Id().Key());
}

int Component::RunningRoutineCount() const
{
    return RoutineScheduler::Main().CountOwner(Id().Key());
}

// A single call is a repeating one with a rate of 0.
void Component::Invoke(std::string_view method, double delay)
{
    InvokeRepeating(method, delay, 0.0);
}

void Component::InvokeRepeating(std::string_view method, double delay, double repeatRate)
{
    if (!IsAlive())
        return;
    // An unknown name is reported now, while the caller is still at hand, rather than when the
    // delay ends.
    if (!HasMethod(method))
    {
        DebugLog::LogError("Trying to Invoke method: " + TypeName() + "." + std::string(method) +
                           " couldn't be called.");
        return;
    }
    Handle<Component> self(this);
    // The callback holds a handle, not a raw pointer, so a component gone by then is skipped. It
    // owns a copy of the name because the caller's view may not outlive the delay.
    DelayedCalls::Main().Schedule(Id().Key(), method, delay, repeatRate,
                                  [self, name = std::string(method)]
                                  {
                                      if (Component* c = self.Get())
                                          c->CallMethod(name);
                                  });
}

void Component::CancelInvoke(std::string_view method)
{
    DelayedCalls::Main().Cancel(Id().Key(), method);
}

void Component::CancelInvoke()
{
    DelayedCalls::Main().CancelOwner(Id().Key());
}

bool Component::IsInvoking(std::string_view method) const
{
    return DelayedCalls::Main().IsPending(Id().Key(), method);
}

bool Component::IsInvoking() const
{
    return DelayedCalls::Main().IsPending(Id().Key());
}

bool Component::HasMethod(std::string_view method) const
{
    return _methods.contains(std::string(method));
}

bool Component::HasMessage(std::string_view method) const
{
    return _messages.contains(std::string(method));
}

// Returns whether the name was registered, not whether the call succeeded: a method that throws
// still gives true.
bool Component::CallMethod(std::string_view method)
{
    auto it = _methods.find(std::string(method));
    if (it == _methods.end())
        return false;
    auto fn = it->second; // the call may register or drop methods
    // Copied for the same reason as the function: the call may erase the entry that the iterator
    // points to, and the error report needs the name afterwards.
    const std::string name = it->first;
    try
    {
        fn(*this);
    }
    catch (...)
    {
        World::ReportHookError(*this, name.c_str());
    }
    return true;
}

bool Component::CallMessage(std::string_view method, const std::string& argument)
{
    auto it = _messages.find(std::string(method));
    if (it == _messages.end())
        return false;
    // Copied so that a handler which changes the message table does not destroy the function while
    // it runs.
    auto fn = it->second;
    const std::string name = it->first;
    try
    {
        fn(*this, argument);
    }
    catch (...)
    {
        World::ReportHookError(*this, name.c_str());
    }
    return true;
}

std::string Component::TypeName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the pointer must release it with free,
    // not delete. If demangling fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Drop namespaces: "engine::Transform" reads "Transform".
    if (auto pos = name.rfind("::"); pos != std::string::npos)
        name = name.substr(pos + 2);
    return name;
}

} // namespace engine
