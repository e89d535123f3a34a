/** @file
 * Where foundation pieces hand work to be run later on the main thread (the event dispatcher's
 * delayed triggers). The framework's task scheduler installs itself as the poster when it is
 * created; until then the engine's main routine scheduler carries the work, with the same
 * delay rules, so foundation never depends on the framework above it.
 */
#pragma once

#include <functional>

namespace foundation
{

class DelayedPost
{
public:
    using Action = std::function<void()>;
    /// Runs `action` after `delaySeconds` of game time: 0 means the next frame, below 0 at once.
    using Poster = std::function<void(Action action, float delaySeconds)>;

    /// Replaces the poster; an empty one brings back the engine's routine scheduler.
    static void SetPoster(Poster poster);
    /// Posts `action` through the installed poster; an empty action is ignored.
    static void Post(Action action, float delaySeconds);
    /// The default: a routine on the engine's main scheduler.
    static void PostOnEngine(Action action, float delaySeconds);
};

} // namespace foundation
