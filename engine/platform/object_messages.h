/** @file
 * `ObjectMessages`: messages for a scene object named by the platform, delivered on a later
 * frame. The phone's host application and its SDKs answer the game this way: they know the
 * receiving object only by its name and call one of its message handlers with a text
 * (`Component::RegisterMessage`, `SceneObject::SendMessage`).
 *
 * `Post` may be called from any thread. `Deliver` runs on the main thread once per frame (the
 * platform's poll) and hands over every message that is due and was posted in an earlier
 * frame, so an answer never arrives inside the call that asked for it.
 */
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine
{

class ObjectMessages
{
public:
    /// Queues `method(argument)` for the active object found by `objectName` (a name or a
    /// path, as `SceneObject::FindByPath` reads it), due `delaySeconds` of real time from now.
    void Post(std::string objectName, std::string method, std::string argument, double delaySeconds = 0.0);
    /// Delivers what is due (main thread). A message whose object does not exist, or whose
    /// object has no handler of that name, is dropped with a warning, as the phone does.
    /// Returns the number of handlers called.
    int Deliver();
    /// Messages waiting.
    std::size_t PendingCount() const;
    /// Drops every waiting message (the engine went away).
    void Clear();

private:
    struct Message
    {
        std::string objectName;
        std::string method;
        std::string argument;
        double dueRealTime;
        std::int64_t postedFrame;
    };

    mutable std::mutex _mutex;
    std::vector<Message> _queue;
};

} // namespace engine
