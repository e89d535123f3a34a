/** @file
 * `KeyFrameAnimation`: plays a JSON file of key frames ("Animation/" in the resources folder)
 * on a UI object and named children: translation, rotation, uniform and two-axis scale and
 * alpha, each relative to the state the object had before it was first animated, with
 * optional rotation and scale pivots, easing per channel, a start delay, an end time (frames
 * at the file's rate), chaining to a next file and sub-animations.
 *
 * Times in a file are numbers or texts: "1-12" is one second and twelve frames (36 at any
 * rate), "50%" is 0.5, "-5" is minus five. A text that is no number throws
 * std::invalid_argument; a file that is no JSON object throws too (nlohmann's parse error or
 * std::invalid_argument). Also here: `AnimatorEventHolder` and `HideOnAnimatorEnd`, which
 * serve animations of the engine's animator instead.
 */
#pragma once

#include "anim/ui_animation.h"
#include "anim/ui_animation_frame.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace anim
{

class Interpolator;

class KeyFrameAnimation : public UIAnimation
{
public:
    static constexpr char TIME_SPLITOR = '-';
    /// The text being parsed ("file: " + path, or the text itself); for diagnostics.
    static inline std::string sParsingText;

    /// Parses "Animation/" + `path` (a missing file throws ResourceNotFoundError) for `root`.
    static std::shared_ptr<KeyFrameAnimation> Load(const std::string& path, engine::Transform& root);
    static std::shared_ptr<KeyFrameAnimation> Load(const engine::TextAsset& text, engine::Transform& root);
    /// Parses a file's text without preparing it on an object (the fuzz target's entry).
    static std::shared_ptr<KeyFrameAnimation> Parse(const std::string& text);
    /// One time value of a file: number, "seconds-frames", "percent%" or a decimal text;
    /// std::invalid_argument for anything else and for values beyond the float range.
    static float ReadTime(const nlohmann::json& value);

    bool Animate(float dt) override;
    void Reset() override;
    const std::string& GetResPath() const { return resPath; }

    /// Prepares this entry (and its children) on `parent` with a default rate and end time.
    void Init(float defaultFps, engine::Transform* parent, float timeLimit);

    /// "next_anim": the file started on the same object when this one ends.
    std::shared_ptr<engine::TextAsset> nextAnimation;
    std::string animationName;
    float frameTime = 0.0f;
    float fps = 0.0f;
    float startDelay = 0.0f;
    int endTime = 0;
    bool restore_on_end = false;
    float randomTime = 0.0f;
    float scale_px, scale_py, rotate_px, rotate_py;
    std::vector<float> translate_frames, rotate_frames, scale_frames, scale_xy_frames, alpha_frames;
    std::vector<std::shared_ptr<KeyFrameAnimation>> children;

    engine::Handle<engine::Transform> tr;
    engine::Handle<engine::Graphic> graphic;
    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<UIAnimationInitState> initState;

    std::optional<UIAnimationFrame> translateFrame, rotateFrame, scaleFrame, scaleXYFrame, alphaFrame;
    std::shared_ptr<Interpolator> translateInterpolator, rotateInterpolator, scaleInterpolator,
        scaleXYInterpolator, alphaInterpolator;

    KeyFrameAnimation();

private:
    static float ReadTimeUnchecked(const nlohmann::json& value);
    void ParseEntry(const nlohmann::json& entry, const nlohmann::json* firstSibling);

    std::string resPath;
    /// This entry's end actions ran (a child passes its end once, however long its parent runs).
    bool _ended = false;
};

/// Relays the events of an animator state by name to `m_Callback` (with its own object's name).
class AnimatorEventHolder : public engine::Component
{
public:
    engine::Handle<engine::SceneObject> m_Callback;
    std::string m_OnAnimatorStart;
    std::string m_OnAnimatorEnd;
    std::string m_OnAnimatorEvent;

    void OnAnimatorStart() { Send(m_OnAnimatorStart); }
    void OnAnimatorEnd() { Send(m_OnAnimatorEnd); }
    void OnAnimatorEvent() { Send(m_OnAnimatorEvent); }
    void RemapReferences(engine::ReferenceMap& map) override;

private:
    void Send(const std::string& method);
};

/// Hides its object at the last event of an animator state.
class HideOnAnimatorEnd : public engine::Component
{
public:
    void HideSelf();
};

} // namespace anim
