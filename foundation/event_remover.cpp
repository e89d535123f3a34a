#include "foundation/event_remover.h"

#include "engine/core/scene_object.h"

namespace foundation
{

void EventRemover::Add(engine::SceneObject* go, std::string eventName, Func func)
{
    if (!go || !func)
        return;
    auto& remover = go->AddComponent<EventRemover>();
    remover.m_EventName = std::move(eventName);
    remover._func = std::move(func);
}

EventRemover::EventRemover(const EventRemover& other)
    : engine::Component(other), m_EventName(other.m_EventName)
{
    m_frameCalls = false;
}

// An object destroyed before it was ever active gets no destroy step; its remover still
// takes the subscription away when it is freed.
EventRemover::~EventRemover()
{
    RunOnce();
}

void EventRemover::OnDestroy()
{
    RunOnce();
}

void EventRemover::RunOnce()
{
    Func func = std::move(_func);
    _func = nullptr;
    if (func)
        func();
}

} // namespace foundation
