/** @file
 * The UI animation engine's core: `UIAnimation` (anything the manager can step),
 * `UIAnimationListener` (a component on a target that hears its animations),
 * `UIAnimationInitState` (the state a key-frame animation works relative to) and
 * `UIAnimationManager` (the per-frame driver on the scene's root object "Main").
 *
 * Animations are shared objects: the manager keeps each one alive while it runs. The first
 * step of an animation happens inside `StartAnimation`; one started from a callback during
 * the manager's step is first stepped in the next frame.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math_types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
class CanvasGroup;
class Graphic;
class SceneObject;
class Transform;
struct TextAsset;
} // namespace engine

namespace anim
{

class KeyFrameAnimation;
class UIAnimationListener;

class UIAnimation : public std::enable_shared_from_this<UIAnimation>
{
public:
    /// Key frames per second when a file gives none.
    static constexpr float DEFAULT_FPS = 24.0f;

    using OnAnimationStartDelegate = std::function<void(UIAnimation&)>;
    using OnAnimationEndDelegate = std::function<void(UIAnimation&)>;
    using OnAnimationDelegate = std::function<void(UIAnimation&)>;

    virtual ~UIAnimation() = default;

    /// One step of `dt` seconds; true when finished.
    virtual bool Animate(float /*dt*/) { return true; }
    /// The manager drops an animation whose target is gone (no end callback).
    virtual bool IsTargetEnabled() const;
    virtual void Reset() {}
    void Stop() { stopped = true; }

    OnAnimationStartDelegate startListener;
    OnAnimationEndDelegate endListener;
    OnAnimationDelegate animationListener;
    bool isClickAnimation = false;
    bool stopped = false;
    /// Name of the target (tweens) or path of the child to animate (key-frame files).
    std::string name;
    engine::Handle<engine::SceneObject> go;
    engine::Handle<UIAnimationListener> uiAnimationListener;

    // Alpha access: a childless object's image (or raw image), else its canvas group; an
    // object with neither gets a canvas group.
    static void GetAlphaComponent(engine::Transform& tr, engine::Handle<engine::Graphic>& graphic,
                                  engine::Handle<engine::CanvasGroup>& canvasGroup);
    static float GetAlphaFromComponent(const engine::Transform& tr);
    static void ApplyAlphaToComponent(engine::Graphic* graphic, engine::CanvasGroup* canvasGroup, float a);

    /// Rotates (x, y) by `degrees`; with `center`, answers the shift that keeps the point
    /// (x, y) in place when rotating about the pivot instead.
    static void Rotate(float degrees, float& x, float& y, bool center = false);
    /// Scales (x, y); with `center`, the shift that keeps the point in place.
    static void Scale(float sx, float sy, float& x, float& y, bool center = false);

private:
    friend class UIAnimationManager;
    /// Counts starts, so the manager keeps an animation restarted during its own step.
    unsigned _startSerial = 0;
};

/// Hears the animations of the object it sits on; every hook does nothing by default.
class UIAnimationListener : public engine::Component
{
public:
    virtual void OnAnimationStart(UIAnimation& /*anim*/) {}
    virtual void OnAnimation(UIAnimation& /*anim*/) {}
    virtual void OnAnimationEnd(UIAnimation& /*anim*/) {}
};

/// The state an object had before its first key-frame animation; every later one works
/// relative to it.
class UIAnimationInitState : public engine::Component
{
public:
    UIAnimationInitState() { m_frameCalls = false; }

    /// Takes the state (position always; scale, rotation and alpha unless `layoutDirty`)
    /// and the pivot offsets of the arguments that are numbers (fractions of the rectangle).
    void Init(float rotate_px, float rotate_py, float scale_px, float scale_py, bool layoutDirty);
    /// The rectangle's size changed since `Init`: the pivot offsets must be taken again.
    bool SizeChanged() const;
    /// Takes the pivot offsets again (the rectangle's size changed), keeping the base position.
    void RefreshCenters(float rotate_px, float rotate_py, float scale_px, float scale_py);
    /// The position a key-frame animation wrote last; a layout that moved the object since
    /// (a banner, a resized parent) moves the base position by as much.
    void Written(engine::Vec2 position);
    void FollowLayout();

    float x0 = 0, y0 = 0;
    float sx0 = 1, sy0 = 1;
    float r0 = 0;
    float a0 = 1;
    bool offsetRotate = false;
    engine::Vec2 rotateCenter{};
    bool offsetScale = false;
    engine::Vec2 scaleCenter{};
    bool animating = false;
    bool isClickAnimation = false;
    bool dirty = false;

private:
    engine::Vec2 _size{};
    engine::Vec2 _written{};
    bool _hasWritten = false;
};

class UIAnimationManager : public engine::Component
{
public:
    /// Registers `anim` (once, even when it already runs), resets it and makes its first step.
    static void StartAnimation(const std::shared_ptr<UIAnimation>& anim);
    /// Loads "Animation/" + `resPath` for `root`, starts it and answers it.
    static std::shared_ptr<KeyFrameAnimation> StartAnimation(const std::string& resPath,
                                                             engine::Transform& root);
    static std::shared_ptr<KeyFrameAnimation> StartAnimation(const engine::TextAsset& text,
                                                             engine::Transform& root);
    static bool IsAnimating(const engine::Transform& root);
    static bool IsAnimatingClick(const engine::Transform& root);
    /// The manager of the scene's root object "Main", or none while it has none.
    static UIAnimationManager* Find();

    /// Running animations, in start order (slots of dropped ones are empty during a step).
    const std::vector<std::shared_ptr<UIAnimation>>& Animations() const { return mAnimations; }

protected:
    void Update(float dt) override;

private:
    std::vector<std::shared_ptr<UIAnimation>> mAnimations;
};

} // namespace anim
