/** @file
 * Tweens: one value moves from a start to an end over `durationSeconds` along an easing
 * curve, or, without a duration, along a critically damped spring. Plays may repeat (a
 * negative count for ever, optionally reversing each time), wait a start delay, and chain a
 * next tween. The four concrete tweens move alpha, rotation, scale and position.
 *
 * A tween is a shared object (`std::make_shared`); `Start` hands it to the manager.
 */
#pragma once

#include "anim/ui_animation.h"
#include "engine/core/math_types.h"

#include <memory>
#include <string>
#include <vector>

namespace anim
{

class Damping;
class Interpolator;

class TweenAnimation : public UIAnimation
{
public:
    /// The framework's usual tween length (seconds).
    static constexpr float DURATION_DEFAULT = 0.35f;

    TweenAnimation();
    ~TweenAnimation() override;

    /// Starts on `target` (the tween stops when it is destroyed), or without one.
    void Start(engine::SceneObject* target);
    void Start() { Start(nullptr); }
    /// Each tween's next animation := the following one.
    static void Sequence(const std::vector<std::shared_ptr<TweenAnimation>>& anims);

    /// Spring mode: friction 30 × `speedScale` (floored at 0) with `overshoot`.
    void SetDampingSpeed(float overshoot, float speedScale);
    /// Spring mode: the span the spring travels (largest of |d1|, |d2| and 0.5).
    void SetDampingValueDelta(float valueDelta1, float valueDelta2);

    bool Animate(float dt) override;
    bool IsTargetEnabled() const override;
    void Reset() override;
    /// Takes what the tween needs from its target (once, at the first start).
    virtual void OnInit(engine::SceneObject* /*target*/, bool /*damping*/) {}
    /// Applies progress `t` (eased; a spring may carry it past 0..1).
    virtual void DoAnimation(float /*t*/) {}

    /// Easing curve text for `InterpolatorFactory::Get`.
    std::string interpolator;
    /// Seconds of one play; not above 0 selects the spring.
    float durationSeconds = 0.0f;
    /// Seconds before the first play.
    float startDelaySeconds = 0.0f;
    /// Total plays: 0 and 1 mean one, negative for ever.
    int repeatCount = 0;
    bool reverseRepeat = false;
    std::shared_ptr<TweenAnimation> nextAnimation;

    bool IsSpring() const { return _damping != nullptr; }
    const Damping* GetDamping() const { return _damping.get(); }

protected:
    void EnsureInterpolator();

    /// Seconds since the current play began (negative during the start delay).
    float time = 0.0f;
    int curRepeatCount = 0;
    bool inited = false;
    bool reverse = false;
    bool startWithTarget = false;

private:
    std::shared_ptr<Interpolator> _interpolator;
    std::unique_ptr<Damping> _damping;
    float _dampingDelta = 500.0f;
};

class AlphaAnimation : public TweenAnimation
{
public:
    AlphaAnimation(float startAlpha, float endAlpha) : mStartAlpha(startAlpha), mEndAlpha(endAlpha) {}
    void OnInit(engine::SceneObject* target, bool damping) override;
    void DoAnimation(float t) override;

    float mStartAlpha, mEndAlpha;

private:
    engine::Handle<engine::Graphic> graphic;
    engine::Handle<engine::CanvasGroup> canvasGroup;
};

class RotateAnimation : public TweenAnimation
{
public:
    RotateAnimation(float startAngle, float endAngle) : mStartAngle(startAngle), mEndAngle(endAngle) {}
    void SetAxis(engine::Vec3 axis) { mAxis = axis; }
    void OnInit(engine::SceneObject* target, bool damping) override;
    void DoAnimation(float t) override;

    float mStartAngle, mEndAngle;
    engine::Vec3 mAxis{0, 0, 1};

private:
    engine::Handle<engine::Transform> tr;
};

class ScaleAnimation : public TweenAnimation
{
public:
    ScaleAnimation(float startX, float startY, float endX, float endY)
        : mStartX(startX), mStartY(startY), mEndX(endX), mEndY(endY)
    {
    }
    void OnInit(engine::SceneObject* target, bool damping) override;
    void DoAnimation(float t) override;

    float mStartX, mStartY, mEndX, mEndY;

private:
    engine::Handle<engine::Transform> tr;
};

class TranslateAnimation : public TweenAnimation
{
public:
    TranslateAnimation(float startX, float startY, float endX, float endY)
        : mStartX(startX), mStartY(startY), mEndX(endX), mEndY(endY)
    {
    }
    void OnInit(engine::SceneObject* target, bool damping) override;
    void DoAnimation(float t) override;

    float mStartX, mStartY, mEndX, mEndY;

private:
    engine::Handle<engine::Transform> tr;
};

} // namespace anim
