/*
 * Builds key-framed clips and the controllers that name them, from code or from JSON, and samples
 * the clips. Both ways of building a clip go through AddTrack and AddEvent, which keep keys and
 * events in time order; Sample depends on that order. A controller's JSON holds its clips inline,
 * parsed by ParseClip, or as resource paths, read by AnimationClip::Load. The FromJson functions
 * throw on bad input, while the Load functions catch, log and return null, so a caller of Load
 * must test the result.
 */
#include "engine/render/animation_clip.h"

#include "engine/core/debug_log.h"
#include "engine/resources/resources.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace engine
{
namespace
{
AnimatedProperty ParseProperty(const std::string& name)
{
    if (name == "position")
        return AnimatedProperty::LocalPosition;
    if (name == "scale")
        return AnimatedProperty::LocalScale;
    if (name == "rotation")
        return AnimatedProperty::RotationZ;
    if (name == "color")
        return AnimatedProperty::Color;
    if (name == "active")
        return AnimatedProperty::Active;
    throw std::runtime_error("unknown animated property \"" + name + "\"");
}

void SortKeys(AnimationTrack& track)
{
    // A stable sort leaves keys with equal times in the order given, so two keys at one time
    // inside a track make a jump from the first value to the second.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
}

std::shared_ptr<AnimationClip> ParseClip(const nlohmann::json& json)
{
    if (!json.is_object())
        throw std::runtime_error("a clip must be a JSON object");
    auto clip = std::make_shared<AnimationClip>(json.value("name", std::string{}));
    clip->SetLoop(json.value("loop", false));
    for (const auto& t : json.value("tracks", nlohmann::json::array()))
    {
        AnimationTrack track;
        track.path = t.value("path", std::string{});
        track.property = ParseProperty(t.at("property").get<std::string>());
        const int n = ComponentCount(track.property);
        for (const auto& k : t.at("keys"))
        {
            // A key is its time followed by the components: a position key has 4 numbers, a color
            // key 5, a rotation or active key 2.
            if (!k.is_array() || static_cast<int>(k.size()) != n + 1)
                throw std::runtime_error("a \"" + t.at("property").get<std::string>() + "\" key needs " +
                                         std::to_string(n + 1) + " numbers");
            AnimationKey key;
            key.time = k[0].get<float>();
            for (int i = 0; i < n; ++i)
                key.value[static_cast<std::size_t>(i)] = k[static_cast<std::size_t>(i + 1)].get<float>();
            track.keys.push_back(key);
        }
        clip->AddTrack(std::move(track));
    }
    for (const auto& e : json.value("events", nlohmann::json::array()))
        clip->AddEvent(e.at("time").get<float>(), e.at("function").get<std::string>());
    // A length in the file replaces the computed one, so it can add a pause after the last key or
    // end the clip before it.
    if (json.contains("length"))
        clip->SetLength(json.at("length").get<float>());
    return clip;
}
} // namespace

int ComponentCount(AnimatedProperty property)
{
    switch (property)
    {
    case AnimatedProperty::LocalPosition:
    case AnimatedProperty::LocalScale:
        return 3;
    case AnimatedProperty::Color:
        return 4;
    case AnimatedProperty::RotationZ:
    case AnimatedProperty::Active:
        return 1;
    }
    return 1;
}

std::array<float, 4> AnimationTrack::Sample(float time) const
{
    // Animator::ApplyClip skips tracks without keys, so these zeros are not written to an object.
    if (keys.empty())
        return {};
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    // First key after `time`.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const AnimationKey& k) { return t < k.time; });
    // The two checks above put `time` strictly between the first and last key, so `next` is not
    // the end and has a key before it.
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    // Active keeps the earlier key's value: with 1 at 0 s and 0 at 0.9 s, time 0.5 gives 1. The
    // time comparison keeps a zero span out of the division below.
    if (property == AnimatedProperty::Active || b.time <= a.time)
        return a.value;
    // With x = 0 at 0 s and x = 0.2 at 0.5 s, time 0.25 gives f = 0.5 and x = 0.1. All four slots
    // are blended, whatever number the property uses.
    const float f = (time - a.time) / (b.time - a.time);
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = a.value[i] + (b.value[i] - a.value[i]) * f;
    return out;
}

float AnimationClip::Length() const
{
    // A length that was set wins, even 0. Otherwise the latest key or event decides, so an event
    // after the last key still falls inside the clip: last key 0.9 and event 1.0 give 1.0. A clip
    // with neither has length 0, which Animator::Step ends at once unless it loops.
    if (_length)
        return *_length;
    float length = 0.0f;
    for (const auto& track : _tracks)
        if (!track.keys.empty())
            length = std::max(length, track.keys.back().time);
    for (const auto& event : _events)
        length = std::max(length, event.time);
    return length;
}

AnimationClip& AnimationClip::AddTrack(AnimationTrack track)
{
    // Keys may come in any order and are sorted before the track is stored; Tracks() gives const
    // access, so the order holds afterwards.
    SortKeys(track);
    _tracks.push_back(std::move(track));
    return *this;
}

AnimationClip& AnimationClip::Position(std::string path, std::vector<std::pair<float, Vec3>> keys)
{
    AnimationTrack track{std::move(path), AnimatedProperty::LocalPosition, {}};
    for (const auto& [t, v] : keys)
        track.keys.push_back({t, {v.x, v.y, v.z, 0.0f}});
    return AddTrack(std::move(track));
}

AnimationClip& AnimationClip::Scale(std::string path, std::vector<std::pair<float, Vec3>> keys)
{
    AnimationTrack track{std::move(path), AnimatedProperty::LocalScale, {}};
    for (const auto& [t, v] : keys)
        track.keys.push_back({t, {v.x, v.y, v.z, 0.0f}});
    return AddTrack(std::move(track));
}

AnimationClip& AnimationClip::RotationZ(std::string path, std::vector<std::pair<float, float>> keys)
{
    AnimationTrack track{std::move(path), AnimatedProperty::RotationZ, {}};
    for (const auto& [t, v] : keys)
        track.keys.push_back({t, {v, 0.0f, 0.0f, 0.0f}});
    return AddTrack(std::move(track));
}

AnimationClip& AnimationClip::ColorTrack(std::string path, std::vector<std::pair<float, engine::Color>> keys)
{
    AnimationTrack track{std::move(path), AnimatedProperty::Color, {}};
    for (const auto& [t, c] : keys)
        track.keys.push_back({t, {c.r, c.g, c.b, c.a}});
    return AddTrack(std::move(track));
}

AnimationClip& AnimationClip::Active(std::string path, std::vector<std::pair<float, bool>> keys)
{
    AnimationTrack track{std::move(path), AnimatedProperty::Active, {}};
    for (const auto& [t, on] : keys)
        track.keys.push_back({t, {on ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f}});
    return AddTrack(std::move(track));
}

AnimationClip& AnimationClip::AddEvent(float time, std::string function)
{
    AnimationEvent event{time, std::move(function)};
    // upper_bound places the event after those with the same time, so events at one moment are
    // called in the order they were added.
    auto at =
        std::upper_bound(_events.begin(), _events.end(), event,
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    _events.insert(at, std::move(event));
    return *this;
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string_view json)
{
    try
    {
        return ParseClip(nlohmann::json::parse(json));
    }
    catch (const nlohmann::json::exception& e)
    {
        // This prefix goes on the JSON library's exceptions; a runtime_error from ParseClip or
        // ParseProperty passes through unchanged.
        throw std::runtime_error(std::string("bad animation clip: ") + e.what());
    }
}

std::shared_ptr<AnimationClip> AnimationClip::Load(std::string_view resourcePath)
{
    const auto text = Resources::LoadText(resourcePath);
    if (!text)
    {
        DebugLog::LogError("animation clip not found: " + std::string(resourcePath));
        return nullptr;
    }
    try
    {
        auto clip = FromJson(*text);
        if (clip->Name().empty())
        {
            // A clip without a name is called after the last part of its path: "Anim/deadline"
            // gives "deadline".
            const auto slash = resourcePath.find_last_of('/');
            clip->SetName(
                std::string(slash == std::string_view::npos ? resourcePath : resourcePath.substr(slash + 1)));
        }
        return clip;
    }
    catch (const std::exception& e)
    {
        DebugLog::LogError(std::string(resourcePath) + ": " + e.what());
        return nullptr;
    }
}

const AnimatorController::State* AnimatorController::Find(std::string_view name) const
{
    // The pointer leads into `states`, so adding a state can invalidate it. With duplicate names
    // the first one wins.
    for (const State& s : states)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text)
{
    try
    {
        const auto json = nlohmann::json::parse(text);
        if (!json.is_object())
            throw std::runtime_error("an animator controller must be a JSON object");
        auto controller = std::make_shared<AnimatorController>();
        for (const auto& s : json.at("states"))
        {
            State state;
            state.name = s.at("name").get<std::string>();
            state.next = s.value("next", std::string{});
            const auto& clip = s.at("clip");
            if (clip.is_string())
            {
                state.clip = AnimationClip::Load(clip.get<std::string>());
                // Load has already logged the cause; one clip that cannot be loaded rejects the
                // whole controller.
                if (!state.clip)
                    throw std::runtime_error("state \"" + state.name + "\": clip \"" +
                                             clip.get<std::string>() + "\" cannot be loaded");
            }
            else
                state.clip = ParseClip(clip);
            if (state.clip->Name().empty())
                state.clip->SetName(state.name);
            controller->states.push_back(std::move(state));
        }
        // Without a "default" the first state is taken. With no states either, the name stays
        // empty, which passes the check below and means that nothing starts by itself.
        controller->defaultState = json.value(
            "default", controller->states.empty() ? std::string{} : controller->states.front().name);
        if (!controller->defaultState.empty() && !controller->Find(controller->defaultState))
            throw std::runtime_error("default state \"" + controller->defaultState + "\" is not a state");
        return controller;
    }
    catch (const nlohmann::json::exception& e)
    {
        throw std::runtime_error(std::string("bad animator controller: ") + e.what());
    }
}

std::shared_ptr<AnimatorController> AnimatorController::Load(std::string_view resourcePath)
{
    const auto text = Resources::LoadText(resourcePath);
    if (!text)
    {
        DebugLog::LogError("animator controller not found: " + std::string(resourcePath));
        return nullptr;
    }
    try
    {
        return FromJson(*text);
    }
    catch (const std::exception& e)
    {
        DebugLog::LogError(std::string(resourcePath) + ": " + e.what());
        return nullptr;
    }
}

} // namespace engine
