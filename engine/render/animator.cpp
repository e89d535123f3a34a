/*
 * Plays a controller's clips on an object and its descendants. Enter selects a state and rewinds
 * it; each Step then moves the time on, writes the sampled values through ApplyClip, fires the
 * events passed, and calls Finish when a clip that does not loop ends. Events and the end callback
 * can run code that calls back into this animator, so Step works on copies and compares `_entries`
 * to notice that a state was entered meanwhile. ApplyClip also records in `_rest` what each
 * property held before it was first animated, and ResetState puts those values back.
 */
#include "engine/render/animator.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_types.h"

#include <cmath>

namespace engine
{

// The copy shares the controller with the original; AddState and SetDefaultState duplicate a
// shared one before changing it. The current state, time and rest values are not copied.
Animator::Animator(const Animator& other)
    : Component(other), m_controller(other.m_controller), m_speed(other.m_speed),
      m_onStateEnd(other.m_onStateEnd)
{
    m_frameCalls = false;
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller)
{
    m_controller = std::move(controller);
    _state.clear();
    _playing = false;
    if (m_controller && IsActiveAndEnabled() && !m_controller->defaultState.empty())
        Enter(m_controller->defaultState);
}

void Animator::AddState(std::string name, std::shared_ptr<AnimationClip> clip, std::string next)
{
    if (!m_controller)
        m_controller = std::make_shared<AnimatorController>();
    else if (m_controller.use_count() > 1)
        m_controller = std::make_shared<AnimatorController>(*m_controller); // shared with a clone: copy first
    if (clip && clip->Name().empty())
        clip->SetName(name);
    // A known name has its clip and successor replaced in place, without rewinding. A new name is
    // appended, and becomes the default if none is set.
    for (auto& state : m_controller->states)
        if (state.name == name)
        {
            state.clip = std::move(clip);
            state.next = std::move(next);
            return;
        }
    if (m_controller->defaultState.empty())
        m_controller->defaultState = name;
    m_controller->states.push_back({std::move(name), std::move(clip), std::move(next)});
}

void Animator::SetDefaultState(std::string name)
{
    if (!m_controller)
        m_controller = std::make_shared<AnimatorController>();
    else if (m_controller.use_count() > 1)
        m_controller = std::make_shared<AnimatorController>(*m_controller);
    m_controller->defaultState = std::move(name);
}

bool Animator::HasState(std::string_view name) const
{
    return m_controller && m_controller->Find(name);
}

const AnimatorController::State* Animator::CurrentState() const
{
    return m_controller && !_state.empty() ? m_controller->Find(_state) : nullptr;
}

void Animator::Enter(const std::string& state)
{
    _state = state;
    _time = 0.0f;
    const auto* s = CurrentState();
    _playing = s && s->clip;
    // The pose is not written here: the next Step that runs shows time 0, whatever its dt.
    _justEntered = true;
    ++_entries;
}

bool Animator::Play(std::string_view state)
{
    if (!HasState(state))
    {
        DebugLog::LogWarning("Animator on " + GetObject().Path() + ": no state \"" + std::string(state) +
                             "\"");
        return false;
    }
    Enter(std::string(state));
    // Keeps OnEnable from replacing this choice with the default state.
    _pendingPlay = !IsActiveAndEnabled();
    return true;
}

void Animator::ResetState()
{
    // Copy: restoring an active flag may run code that touches this animator.
    const auto rest = _rest;
    // Rest values go back before the default state is entered, so properties its clip does not
    // drive do not keep values from an earlier clip.
    for (const RestValue& r : rest)
        if (SceneObject* target = ResolveTarget(r.path))
            Apply(*target, r.property, r.value);
    if (m_controller && !m_controller->defaultState.empty())
        Enter(m_controller->defaultState);
    else
    {
        _state.clear();
        _time = 0.0f;
        _playing = false;
        _justEntered = false;
    }
}

void Animator::Stop()
{
    _playing = false;
}

float Animator::NormalizedTime() const
{
    const auto* s = CurrentState();
    if (!s || !s->clip)
        return 0.0f;
    const float length = s->clip->Length();
    // A looping clip's time is not wrapped, so 2.5 s into a 1 s loop gives 2.5. A length of 0
    // counts as finished.
    return length > 0.0f ? _time / length : 1.0f;
}

void Animator::OnEnable()
{
    if (auto* registry = RenderRegistry::Get())
        registry->animators.Add(*this);
    if (!_pendingPlay && m_controller && !m_controller->defaultState.empty())
        Enter(m_controller->defaultState);
    _pendingPlay = false;
}

void Animator::OnDisable()
{
    if (auto* registry = RenderRegistry::Find())
        registry->animators.Remove(*this);
}

void Animator::Step(float dt)
{
    if (!_playing)
        return;
    const auto* state = CurrentState();
    if (!state || !state->clip)
    {
        _playing = false;
        return;
    }
    // Keep the clip and names alive: an event may replace the controller or enter a state.
    const std::shared_ptr<AnimationClip> clip = state->clip;
    const std::string name = state->name;
    const std::string next = state->next;
    const float length = clip->Length();
    const std::uint64_t entries = _entries;

    if (_justEntered)
    {
        // The first step after Enter ignores dt and shows the clip's start; includeFrom is true so
        // that events at time 0 fire. A clip of length 0 that does not loop must finish here,
        // unless an event entered a state or stopped playback.
        _justEntered = false;
        ApplyClip(*clip, 0.0f);
        FireEvents(*clip, 0.0f, 0.0f, true);
        if (_entries == entries && _playing && length <= 0.0f && !clip->Loop())
            Finish(name, next);
        return;
    }

    const float from = _time;
    _time += dt * m_speed;
    if (clip->Loop() && length > 0.0f)
    {
        // With length 1, `from` 0.9 and `_time` 1.1, the cycles go from 0 to 1 and localTo is 0.1:
        // events in (0.9, 1] fire first, then those in [0, 0.1].
        const float cyclesBefore = std::floor(from / length);
        const float cyclesAfter = std::floor(_time / length);
        const float localFrom = from - cyclesBefore * length;
        const float localTo = _time - cyclesAfter * length;
        ApplyClip(*clip, localTo);
        if (cyclesAfter == cyclesBefore)
            FireEvents(*clip, localFrom, localTo, false);
        else
        {
            // The end of this pass, then the start of the new one (a frame longer than the clip
            // does not replay the passes it skipped).
            FireEvents(*clip, localFrom, length, false);
            // An event at the end of the pass may have entered a state; the start events of this
            // clip must not fire on top of it.
            if (_entries == entries)
                FireEvents(*clip, 0.0f, localTo, true);
        }
        return;
    }
    if (_time >= length)
    {
        _time = length;
        ApplyClip(*clip, length);
        FireEvents(*clip, from, length, false);
        // Finish is skipped when an event already entered a state or called Stop; otherwise `next`
        // would override that choice.
        if (_entries == entries && _playing)
            Finish(name, next);
        return;
    }
    ApplyClip(*clip, _time);
    FireEvents(*clip, from, _time, false);
}

void Animator::Finish(const std::string& state, const std::string& next)
{
    // Cleared before the callback, so that a Play inside it is not undone; the changed `_entries`
    // then keeps `next` from replacing the state it chose.
    _playing = false;
    const std::uint64_t entries = _entries;
    if (m_onStateEnd)
        m_onStateEnd(state);
    if (_entries == entries && !next.empty() && HasState(next))
        Enter(next);
}

SceneObject* Animator::ResolveTarget(const std::string& path)
{
    SceneObject& self = GetObject();
    if (path.empty())
        return &self;
    for (auto& [p, handle] : _targets.entries)
        if (p == path)
        {
            // The cached object is used while it is still below this one; otherwise the path is
            // looked up again. Names are not compared, so a renamed descendant stays the target.
            if (SceneObject* target = handle.Get(); target && target->IsChildOf(self))
                return target;
            SceneObject* found = self.Find(path);
            handle = found;
            return found;
        }
    SceneObject* found = self.Find(path);
    _targets.entries.emplace_back(path, Handle<SceneObject>(found));
    return found;
}

void Animator::ApplyClip(const AnimationClip& clip, float time)
{
    for (const AnimationTrack& track : clip.Tracks())
    {
        if (track.keys.empty())
            continue;
        SceneObject* target = ResolveTarget(track.path);
        if (!target)
            continue;
        bool known = false;
        for (const RestValue& r : _rest)
            if (r.property == track.property && r.path == track.path)
            {
                known = true;
                break;
            }
        // Read must come before the first Apply, or the rest value would be an animated one. Later
        // clips that drive the same path and property keep this first record.
        if (!known)
            _rest.push_back({track.path, track.property, Read(*target, track.property)});
        Apply(*target, track.property, track.Sample(time));
    }
}

void Animator::Apply(SceneObject& target, AnimatedProperty property, const std::array<float, 4>& v)
{
    Transform& t = target.GetTransform();
    switch (property)
    {
    case AnimatedProperty::LocalPosition:
        t.SetLocalPosition({v[0], v[1], v[2]});
        break;
    case AnimatedProperty::LocalScale:
        t.SetLocalScale({v[0], v[1], v[2]});
        break;
    case AnimatedProperty::RotationZ:
    {
        const Quat q = t.LocalRotation();
        // With x and y at 0 the turn is about Z alone and can be set directly. Otherwise the X and
        // Y angles are read back and kept.
        if (q.x == 0.0f && q.y == 0.0f)
            t.SetLocalRotation(Quat::FromZDegrees(v[0]));
        else
        {
            const Vec3 e = t.LocalEulerAngles();
            t.SetLocalEulerAngles({e.x, e.y, v[0]});
        }
        break;
    }
    case AnimatedProperty::Color:
        // Every ColorTarget on the object gets the color, while Read takes it from the first one,
        // so ResetState gives them all that one's color.
        for (int i = 0; i < target.ComponentCount(); ++i)
            if (auto* c = dynamic_cast<ColorTarget*>(&target.ComponentAt(i)))
                c->SetAnimatedColor({v[0], v[1], v[2], v[3]});
        break;
    case AnimatedProperty::Active:
        if (target.ActiveSelf() != (v[0] >= 0.5f))
            target.SetActive(v[0] >= 0.5f);
        break;
    }
}

std::array<float, 4> Animator::Read(SceneObject& target, AnimatedProperty property) const
{
    const Transform& t = target.GetTransform();
    switch (property)
    {
    case AnimatedProperty::LocalPosition:
    {
        const Vec3 p = t.LocalPosition();
        return {p.x, p.y, p.z, 0.0f};
    }
    case AnimatedProperty::LocalScale:
    {
        const Vec3 s = t.LocalScale();
        return {s.x, s.y, s.z, 0.0f};
    }
    case AnimatedProperty::RotationZ:
        return {t.LocalEulerAngles().z, 0.0f, 0.0f, 0.0f};
    case AnimatedProperty::Color:
        for (int i = 0; i < target.ComponentCount(); ++i)
            if (auto* c = dynamic_cast<const ColorTarget*>(&target.ComponentAt(i)))
            {
                const Color col = c->AnimatedColor();
                return {col.r, col.g, col.b, col.a};
            }
        return {1.0f, 1.0f, 1.0f, 1.0f};
    case AnimatedProperty::Active:
        return {target.ActiveSelf() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {};
}

void Animator::FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom)
{
    for (const AnimationEvent& event : clip.Events())
    {
        // The window normally leaves out `from` and takes in `to`, so an event on a frame boundary
        // fires once: of the steps 0.4 to 0.5 and 0.5 to 0.6, the first fires an event at 0.5.
        const bool due = (includeFrom ? event.time >= from : event.time > from) && event.time <= to;
        if (!due)
            continue;
        SceneObject& self = GetObject();
        bool received = false;
        for (int i = 0; i < self.ComponentCount(); ++i)
        {
            Component& c = self.ComponentAt(i);
            if (c.HasMethod(event.function))
            {
                received = true;
                c.CallMethod(event.function);
            }
        }
        if (!received)
            DebugLog::LogWarning("Animator on " + self.Path() + ": event \"" + event.function +
                                 "\" has no receiver");
    }
}

} // namespace engine
