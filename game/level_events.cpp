/** @file
 * `LevelEvents`: the listener list of the running level's events and their delivery at the
 * end of the level's step.
 */
#include "game/level_events.h"

#include <algorithm>

namespace game
{

// Subscription ------------------------------------------------------------------------------

LevelEvents::Subscription::Subscription(LevelEvents& events, int id) : _events(&events), _id(id)
{
}

LevelEvents::Subscription& LevelEvents::Subscription::operator=(const Subscription& other)
{
    if (this != &other)
        Reset();
    return *this;
}

LevelEvents::Subscription::Subscription(Subscription&& other) noexcept
    : _events(other._events), _id(other._id)
{
    other._events.Reset();
    other._id = 0;
}

LevelEvents::Subscription& LevelEvents::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        _events = other._events;
        _id = other._id;
        other._events.Reset();
        other._id = 0;
    }
    return *this;
}

void LevelEvents::Subscription::Reset()
{
    if (LevelEvents* events = _events.Get())
        events->Unsubscribe(_id);
    _events.Reset();
    _id = 0;
}

bool LevelEvents::Subscription::IsListening() const
{
    return _id != 0 && _events.Get() != nullptr;
}

// Step --------------------------------------------------------------------------------------

LevelEvents::Step::Step(LevelEvents* events) : _events(events)
{
    if (events)
        ++events->_openSteps;
}

LevelEvents::Step::~Step()
{
    LevelEvents* events = _events.Get();
    if (!events)
        return;
    if (--events->_openSteps == 0)
        events->Deliver();
}

// LevelEvents -------------------------------------------------------------------------------

LevelEvents::Subscription LevelEvents::Subscribe(ListenerOrder order, Listener listener)
{
    const int id = _nextId++;
    // After every listener of the same or an earlier order: subscription order within an order.
    const auto at = std::find_if(_listeners.begin(), _listeners.end(),
                                 [order](const Entry& e) { return e.order > order; });
    _listeners.insert(at, Entry{id, order, std::move(listener)});
    return Subscription(*this, id);
}

void LevelEvents::Unsubscribe(int id)
{
    std::erase_if(_listeners, [id](const Entry& e) { return e.id == id; });
}

void LevelEvents::Publish(const LevelEvent& event)
{
    _waiting.push_back(event);
    if (_openSteps == 0)
        Deliver();
}

void LevelEvents::Deliver()
{
    // A listener may make the level act again (publishing more): those events wait for the
    // ones before them, and go out from this same loop.
    if (_delivering)
        return;
    _delivering = true;
    for (std::size_t next = 0; next < _waiting.size(); ++next)
    {
        const LevelEvent event = _waiting[next];
        // Copy: a listener may subscribe or leave while it hears the event.
        std::vector<int> ids;
        ids.reserve(_listeners.size());
        for (const Entry& e : _listeners)
            ids.push_back(e.id);
        for (const int id : ids)
        {
            const auto it = std::find_if(_listeners.begin(), _listeners.end(),
                                         [id](const Entry& e) { return e.id == id; });
            if (it == _listeners.end())
                continue;
            const Listener listener = it->listener;
            listener(event);
        }
    }
    _waiting.clear();
    _delivering = false;
}

} // namespace game
