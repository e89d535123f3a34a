/*
 * Queues messages under a lock and hands them to scene objects by name. Post stamps each one with
 * a due time and the current frame; Deliver moves the due ones out under the lock and calls the
 * handlers after releasing it. A handler may therefore call Post itself without a deadlock, and
 * its message waits for a later frame.
 */
#include "engine/platform/object_messages.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/sched/time.h"

namespace engine
{

void ObjectMessages::Post(std::string objectName, std::string method, std::string argument,
                          double delaySeconds)
{
    std::lock_guard lock(_mutex);
    // A negative delay counts as none.
    _queue.push_back({std::move(objectName), std::move(method), std::move(argument),
                      Time::RealTime() + (delaySeconds > 0.0 ? delaySeconds : 0.0), Time::FrameCount()});
}

int ObjectMessages::Deliver()
{
    if (!World::TryCurrent())
        return 0; // no objects to deliver to: everything waits
    std::vector<Message> due;
    {
        std::lock_guard lock(_mutex);
        const double now = Time::RealTime();
        const std::int64_t frame = Time::FrameCount();
        std::vector<Message> later;
        // With no delay, a message posted in frame 10 stays queued through frame 10 and goes out
        // in frame 11. Both lists keep the order of posting.
        for (Message& m : _queue)
        {
            // Posted in a later frame than the current one: the engine that was running then
            // has gone, and so have the objects it was meant for.
            if (m.postedFrame > frame)
                continue;
            (m.postedFrame < frame && m.dueRealTime <= now ? due : later).push_back(std::move(m));
        }
        _queue = std::move(later);
    }
    if (due.empty())
        return 0;

    int called = 0;
    for (const Message& m : due)
    {
        // The lookup happens just before each call, so objects made or removed by an earlier
        // handler are taken into account.
        SceneObject* target = SceneObject::FindByPath(m.objectName);
        if (!target)
        {
            DebugLog::LogWarning("platform message " + m.method + ": no object named \"" + m.objectName +
                                 "\"");
            continue;
        }
        const int handlers = target->SendMessage(m.method, m.argument);
        if (handlers == 0)
            DebugLog::LogWarning("platform message " + m.method + ": \"" + m.objectName +
                                 "\" has no handler");
        called += handlers;
    }
    return called;
}

std::size_t ObjectMessages::PendingCount() const
{
    std::lock_guard lock(_mutex);
    return _queue.size();
}

void ObjectMessages::Clear()
{
    std::lock_guard lock(_mutex);
    _queue.clear();
}

} // namespace engine
