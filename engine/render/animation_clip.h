/** @file
 * `AnimationClip` and `AnimatorController`: key-framed animations for the `Animator`.
 *
 * A clip is a set of tracks, each driving one property of the animator's object or of a
 * descendant named by a relative path ("Model", "Model/Glow"; empty = the object itself):
 *   LocalPosition (x, y, z), LocalScale (x, y, z), RotationZ (degrees, local), Color (r, g, b, a
 *   of the object's `ColorTarget`, e.g. its SpriteRenderer), Active (the object's active flag:
 *   on when the value is 0.5 or more).
 * Keys are (time in seconds, value); values between keys are linear (Active steps at each key),
 * before the first key the first value holds and after the last key the last one. A clip has a
 * length (by default its last key's time), loops or plays once, and may carry events: at their
 * time, the named method (registered with `RegisterMethod`) is called on every component of the
 * animator's object that has one.
 *
 * JSON form (a clip):
 *   {"name": "Deadline", "length": 1.0, "loop": true,
 *    "tracks": [{"path": "", "property": "position", "keys": [[0, 0, 0, 0], [0.5, 0, 0.2, 0]]},
 *               {"path": "Model", "property": "color", "keys": [[0, 1, 1, 1, 1], [1, 1, 1, 1, 0]]},
 *               {"property": "active", "keys": [[0, 1], [0.9, 0]]}],
 *    "events": [{"time": 1.0, "function": "HideSelf"}]}
 * Property names: "position", "scale", "rotation", "color", "active". A controller:
 *   {"default": "Idle", "states": [{"name": "Idle", "clip": {...}, "next": "Other"}, ...]}
 * where "clip" is a clip object or the resources path of a clip file.
 */
#pragma once

#include "engine/core/math_types.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

enum class AnimatedProperty
{
    LocalPosition,
    LocalScale,
    RotationZ,
    Color,
    Active,
};

/// Components a key carries for each property: 3, 3, 1, 4, 1.
int ComponentCount(AnimatedProperty property);

struct AnimationKey
{
    float time = 0.0f;
    std::array<float, 4> value{};
};

struct AnimationTrack
{
    std::string path; ///< relative to the animator's object; empty = the object itself
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<AnimationKey> keys; ///< ascending time

    /// The value at `time` (linear between keys; steps for Active).
    std::array<float, 4> Sample(float time) const;
};

struct AnimationEvent
{
    float time = 0.0f;
    std::string function;
};

class AnimationClip
{
public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : _name(std::move(name)) {}

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    /// Seconds; by default the time of the last key of any track.
    float Length() const;
    void SetLength(float seconds) { _length = seconds; }
    bool Loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }

    const std::vector<AnimationTrack>& Tracks() const { return _tracks; }
    const std::vector<AnimationEvent>& Events() const { return _events; }

    // Builders (return *this for chaining).
    AnimationClip& AddTrack(AnimationTrack track);
    AnimationClip& Position(std::string path, std::vector<std::pair<float, Vec3>> keys);
    AnimationClip& Scale(std::string path, std::vector<std::pair<float, Vec3>> keys);
    AnimationClip& RotationZ(std::string path, std::vector<std::pair<float, float>> keys);
    AnimationClip& ColorTrack(std::string path, std::vector<std::pair<float, engine::Color>> keys);
    AnimationClip& Active(std::string path, std::vector<std::pair<float, bool>> keys);
    AnimationClip& AddEvent(float time, std::string function);

    /// Parses the JSON form; throws std::runtime_error naming what is wrong.
    static std::shared_ptr<AnimationClip> FromJson(std::string_view json);
    /// Loads a clip file from the resources ("Anim/deadline" → "Anim/deadline.json"); none
    /// (logged) when missing or malformed.
    static std::shared_ptr<AnimationClip> Load(std::string_view resourcePath);

private:
    std::string _name;
    std::optional<float> _length;
    bool _loop = false;
    std::vector<AnimationTrack> _tracks;
    std::vector<AnimationEvent> _events; ///< ascending time
};

/// Named states of an animator and the state it starts in.
struct AnimatorController
{
    struct State
    {
        std::string name;
        std::shared_ptr<AnimationClip> clip;
        /// State entered when a clip that does not loop ends (empty: stay at the end).
        std::string next;
    };

    std::string defaultState;
    std::vector<State> states;

    const State* Find(std::string_view name) const;
    /// Parses the JSON form; throws std::runtime_error naming what is wrong.
    static std::shared_ptr<AnimatorController> FromJson(std::string_view json);
    /// Loads a controller file from the resources; none (logged) when missing or malformed.
    static std::shared_ptr<AnimatorController> Load(std::string_view resourcePath);
};

} // namespace engine
