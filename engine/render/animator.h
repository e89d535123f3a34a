/** @file
 * `Animator`: plays named states (key-framed clips) on its object and its descendants.
 *
 * `Play(state)` starts the state from its beginning; the Late-phase step after the call shows
 * time 0, and each later one advances by the frame's game time × `Speed`. A state whose clip
 * does not loop stops at its end (or goes to its `next` state); then `IsPlaying` turns false and
 * the end callback is called once. Events of the clip fire when the time passes them (events at
 * time 0 on entering the state and at the start of every loop).
 *
 * Enabling the animator (or showing its object) starts the default state from its beginning,
 * unless `Play` was called while it was disabled: then that state starts.
 *
 * `ResetState` puts every property the controller animates back to the value it had when
 * the animator first touched it (the rest pose), and returns to the default state from its
 * beginning (or to no state when there is none). With no default state nothing plays until
 * `Play`. An animator that is disabled (or whose object is inactive) does not advance.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/animation_clip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

class SceneObject;

class Animator : public Component
{
public:
    /// Called with the state's name when a state that does not loop reaches its end. Capture
    /// handles, not pointers: the callback is copied into clones.
    using StateEndFn = std::function<void(const std::string& state)>;

    Animator() { m_frameCalls = false; }
    Animator(const Animator& other);

    void SetController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<AnimatorController>& Controller() const { return m_controller; }
    /// Adds (or replaces) a state; the first state added becomes the default unless one is set.
    void AddState(std::string name, std::shared_ptr<AnimationClip> clip, std::string next = {});
    void SetDefaultState(std::string name);
    bool HasState(std::string_view name) const;

    /// Starts `state` from its beginning; false (logged) when there is no such state.
    bool Play(std::string_view state);
    /// Back to the rest pose and the default state's beginning.
    void ResetState();
    /// Stops where it is (the pose stays).
    void Stop();

    /// A state is running (a looping state always is; a one-shot state until its end).
    bool IsPlaying() const { return _playing; }
    /// The state entered last, or "" when none.
    const std::string& CurrentStateName() const { return _state; }
    bool IsInState(std::string_view name) const { return _state == name; }
    /// Seconds into the current state.
    float StateTime() const { return _time; }
    /// Time / length (above 1 for a loop that came round; 1 at the end of a one-shot state).
    float NormalizedTime() const;
    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

    void SetOnStateEnd(StateEndFn fn) { m_onStateEnd = std::move(fn); }

    /// Advances by `dt` game seconds and applies the pose (the Late-phase system calls this).
    void Step(float dt);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct RestValue
    {
        std::string path;
        AnimatedProperty property;
        std::array<float, 4> value;
    };
    /// Cached target lookups; not copied into clones (their children are other objects).
    struct TargetCache
    {
        TargetCache() = default;
        TargetCache(const TargetCache&) {}
        TargetCache& operator=(const TargetCache&) { return *this; }
        std::vector<std::pair<std::string, Handle<SceneObject>>> entries;
    };

    const AnimatorController::State* CurrentState() const;
    SceneObject* ResolveTarget(const std::string& path);
    void ApplyClip(const AnimationClip& clip, float time);
    void Apply(SceneObject& target, AnimatedProperty property, const std::array<float, 4>& value);
    std::array<float, 4> Read(SceneObject& target, AnimatedProperty property) const;
    void FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom);
    void Enter(const std::string& state);
    void Finish(const std::string& state, const std::string& next);

    std::shared_ptr<AnimatorController> m_controller;
    float m_speed = 1.0f;
    StateEndFn m_onStateEnd;

    std::string _state;
    float _time = 0.0f;
    bool _playing = false;
    bool _justEntered = false;  ///< the next step shows time 0 without advancing
    bool _pendingPlay = false;  ///< Play was called while disabled: keep that state on enable
    std::uint64_t _entries = 0; ///< states entered so far (to notice a Play from a callback)
    std::vector<RestValue> _rest;
    TargetCache _targets;
};

} // namespace engine
