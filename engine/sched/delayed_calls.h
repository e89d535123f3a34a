/** @file
 * Delayed calls: a function due after a delay of game time, once or repeating, kept by owner
 * and name so that it can be cancelled or asked about ("is it invoking?").
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

class DelayedCalls
{
public:
    using Callback = std::function<void()>;

    /// The main thread's delayed calls, ticked by the engine loop.
    static DelayedCalls& Main();

    /// Calls `callback` after `delay` game seconds, then every `repeatRate` seconds when that
    /// is above 0. A call is never run in the frame that scheduled it.
    void Schedule(std::uint64_t owner, std::string_view name, double delay, double repeatRate,
                  Callback callback);
    void Cancel(std::uint64_t owner, std::string_view name);
    void CancelOwner(std::uint64_t owner);
    void Clear();
    bool IsPending(std::uint64_t owner, std::string_view name) const;
    bool IsPending(std::uint64_t owner) const;
    std::size_t Count() const { return _calls.size(); }

    /// Runs every due call in due order (once per frame).
    void Tick();

private:
    struct Call
    {
        std::uint64_t id;
        std::uint64_t owner;
        std::string name;
        double due;
        double repeatRate;
        std::int64_t scheduledFrame;
        Callback callback;
    };

    std::vector<Call> _calls;
    std::uint64_t _nextId = 1;
};

} // namespace engine
