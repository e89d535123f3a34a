/*
 * Keeps a flat list of pending calls and runs those whose game time has come. Scheduling stamps
 * each call with an id, a due time and the current frame; the tick collects the due ids, then runs
 * them one by one. Cancelling simply removes entries, even from inside a running callback.
 */
#include "engine/sched/delayed_calls.h"

#include "engine/sched/time.h"

#include <algorithm>

namespace engine
{

DelayedCalls& DelayedCalls::Main()
{
    static DelayedCalls calls;
    return calls;
}

void DelayedCalls::Schedule(std::uint64_t owner, std::string_view name, double delay, double repeatRate,
                            Callback callback)
{
    // A negative delay counts as 0. An equal owner and name does not replace an earlier entry;
    // both stay pending.
    _calls.push_back({_nextId++, owner, std::string(name), Time::GameTime() + std::max(0.0, delay),
                      repeatRate, Time::FrameCount(), std::move(callback)});
}

void DelayedCalls::Cancel(std::uint64_t owner, std::string_view name)
{
    std::erase_if(_calls, [&](const Call& c) { return c.owner == owner && c.name == name; });
}

void DelayedCalls::CancelOwner(std::uint64_t owner)
{
    std::erase_if(_calls, [&](const Call& c) { return c.owner == owner; });
}

void DelayedCalls::Clear()
{
    _calls.clear();
}

bool DelayedCalls::IsPending(std::uint64_t owner, std::string_view name) const
{
    return std::any_of(_calls.begin(), _calls.end(),
                       [&](const Call& c) { return c.owner == owner && c.name == name; });
}

bool DelayedCalls::IsPending(std::uint64_t owner) const
{
    return std::any_of(_calls.begin(), _calls.end(), [&](const Call& c) { return c.owner == owner; });
}

void DelayedCalls::Tick()
{
    const double now = Time::GameTime() + 1e-9;
    const std::int64_t frame = Time::FrameCount();
    std::vector<std::pair<double, std::uint64_t>> due;
    for (const Call& c : _calls)
        if (c.due <= now && c.scheduledFrame < frame)
            due.emplace_back(c.due, c.id);
    // Equal due times fall back to the id, which keeps scheduling order.
    std::sort(due.begin(), due.end());

    for (const auto& [when, id] : due)
    {
        // Earlier calls may have cancelled or added calls: look the call up again.
        auto it = std::find_if(_calls.begin(), _calls.end(), [id = id](const Call& c) { return c.id == id; });
        if (it == _calls.end())
            continue;
        // Copied because the entry may be erased or moved in memory before or while the callback
        // runs.
        Callback callback = it->callback;
        if (it->repeatRate > 0.0)
        {
            // Catch up without drifting; a long frame still runs the call once.
            it->due += it->repeatRate;
            // With rate 0.5 and due 1.0, a tick at 1.2 sets 1.5; a tick at 2.7 finds 1.5 already
            // past and sets about 3.2.
            if (it->due <= now)
                it->due = now + it->repeatRate;
            it->scheduledFrame = frame;
        }
        else
        {
            _calls.erase(it);
        }
        callback();
    }
}

} // namespace engine
