/*
 * Tweens the alpha, rotation, scale or position of an object between a start and an end value.
 * Start binds the target, and on its first call picks the driver and lets the subclass prepare in
 * OnInit; then it registers the tween with UIAnimationManager. Animate turns elapsed time into a
 * progress value, from an eased curve when the duration is positive and from a Damping otherwise,
 * and passes it to DoAnimation. At the end it repeats or starts nextAnimation.
 */
#include "anim/tween_animation.h"

#include "anim/damping.h"
#include "anim/interpolator.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/graphic.h"

#include <algorithm>
#include <cmath>

namespace anim
{

using namespace engine;

namespace
{
// Progress outside 0..1 runs past the ends, which lets a curve or damping overshoot: 0 to 100 at
// 1.1 gives 110.
float LerpUnclamped(float a, float b, float t)
{
    return a + (b - a) * t;
}
} // namespace

TweenAnimation::TweenAnimation() = default;
TweenAnimation::~TweenAnimation() = default;

// Listener lookup, start callbacks, OnInit and Reset happen on the first call only.
// EnsureInterpolator must precede OnInit, which is told whether damping is used.
void TweenAnimation::Start(SceneObject* target)
{
    startWithTarget = target != nullptr;
    go = Handle<SceneObject>(target);
    if (target)
        name = target->Name();
    if (!inited)
    {
        inited = true;
        EnsureInterpolator();
        if (target)
        {
            uiAnimationListener = Handle<UIAnimationListener>(target->GetComponent<UIAnimationListener>());
            if (UIAnimationListener* listener = uiAnimationListener.Get())
                listener->OnAnimationStart(*this);
            if (!target->ActiveSelf())
                target->SetActive(true);
        }
        if (startListener)
            startListener(*this);
        OnInit(target, _damping != nullptr);
        // Must follow OnInit, which sets the _dampingDelta that Reset gives to the damping.
        Reset();
    }
    // shared_from_this requires the tween to be owned by a std::shared_ptr already.
    UIAnimationManager::StartAnimation(shared_from_this());
}

// Only the first tween needs starting. A null element breaks the chain: in A, null, B nothing
// leads to B.
void TweenAnimation::Sequence(const std::vector<std::shared_ptr<TweenAnimation>>& anims)
{
    for (std::size_t i = 0; i + 1 < anims.size(); ++i)
        if (anims[i])
            anims[i]->nextAnimation = anims[i + 1];
}

// An existing damping is kept, so friction set through SetDampingSpeed before Start survives; a
// positive duration discards it.
void TweenAnimation::EnsureInterpolator()
{
    if (durationSeconds > 0.0f)
    {
        _interpolator = InterpolatorFactory::Get(interpolator);
        _damping.reset();
    }
    else if (!_damping)
    {
        _damping = std::make_unique<Damping>();
        _damping->Tolerance = 1.0f;
        _damping->SetFriction(0.0f, Damping::AnimationFriction);
    }
}

void TweenAnimation::SetDampingSpeed(float overshoot, float speedScale)
{
    EnsureInterpolator();
    if (_damping)
        _damping->SetFriction(overshoot, std::max(0.0f, Damping::AnimationFriction * speedScale));
}

void TweenAnimation::SetDampingValueDelta(float valueDelta1, float valueDelta2)
{
    EnsureInterpolator();
    // The larger change sets the damping's range: 30 and -80 give 80. The floor of 0.5 keeps
    // Animate from dividing by zero.
    if (_damping)
        _dampingDelta = std::max({std::fabs(valueDelta1), std::fabs(valueDelta2), 0.5f});
}

void TweenAnimation::Reset()
{
    curRepeatCount = 0;
    reverse = false;
    time = -startDelaySeconds;
    if (_damping)
        _damping->Reset(0.0f, 0.0f, _dampingDelta);
}

bool TweenAnimation::IsTargetEnabled() const
{
    return !startWithTarget || go.IsAlive();
}

bool TweenAnimation::Animate(float dt)
{
    time += dt;
    if (time < 0.0f)
        return false;
    float v;
    bool finished;
    if (_damping)
    {
        v = _damping->Next(dt) / _dampingDelta;
        finished = _damping->Finished();
    }
    else
    {
        // Reversal comes before easing, so the way back retraces the same curve: 0.125 s of 0.5 s
        // is 0.25, or 0.75 reversed.
        float p = durationSeconds > 0.0f ? std::clamp(time / durationSeconds, 0.0f, 1.0f) : 1.0f;
        if (reverse)
            p = 1.0f - p;
        v = _interpolator ? _interpolator->Interpolate(p) : p;
        finished = durationSeconds <= time;
    }
    DoAnimation(v);
    if (UIAnimationListener* listener = uiAnimationListener.Get())
        listener->OnAnimation(*this);
    if (animationListener)
        animationListener(*this);
    if (!finished)
        return false;
    // A negative count repeats forever; 0 and 1 both play once, 3 plays three times. With
    // reverseRepeat, there and back counts as two.
    if (repeatCount < 0 || ++curRepeatCount < repeatCount)
    {
        time = 0.0f;
        if (reverseRepeat)
            reverse = !reverse;
        if (_damping)
        {
            if (reverse)
                _damping->Reset(_dampingDelta, 0.0f, 0.0f);
            else
                _damping->Reset(0.0f, 0.0f, _dampingDelta);
        }
        return false;
    }
    if (UIAnimationListener* listener = uiAnimationListener.Get())
        listener->OnAnimationEnd(*this);
    if (endListener)
        endListener(*this);
    if (nextAnimation)
    {
        SceneObject* target = go.Get();
        if (!nextAnimation->go && target)
            nextAnimation->go = Handle<SceneObject>(target);
        nextAnimation->Start(target);
    }
    return true;
}

// The four tweens --------------------------------------------------------------------------

void AlphaAnimation::OnInit(SceneObject* target, bool damping)
{
    if (target)
        GetAlphaComponent(target->GetTransform(), graphic, canvasGroup);
    // Scaled up because a fade spans at most 1: a full fade gives the damping a range of 255.
    if (damping)
        SetDampingValueDelta((mEndAlpha - mStartAlpha) * 255.0f, 0.0f);
}

void AlphaAnimation::DoAnimation(float t)
{
    if (startWithTarget && !go.IsAlive())
        return;
    const float a = std::clamp(LerpUnclamped(mStartAlpha, mEndAlpha, t), 0.0f, 1.0f);
    ApplyAlphaToComponent(graphic.Get(), canvasGroup.Get(), a);
}

void RotateAnimation::OnInit(SceneObject* target, bool damping)
{
    if (target)
        tr = Handle<Transform>(&target->GetTransform());
    if (damping)
        SetDampingValueDelta(mEndAngle - mStartAngle, 0.0f);
}

void RotateAnimation::DoAnimation(float t)
{
    Transform* transform = tr.Get();
    if (!transform)
        return;
    const float degrees = LerpUnclamped(mStartAngle, mEndAngle, t);
    // The quaternion needs a unit axis, so mAxis may have any length but zero, which leaves the
    // rotation unchanged.
    const float length = mAxis.Length();
    if (length <= 0.0f)
        return;
    const Vec3 axis = mAxis / length;
    const float half = degrees * 0.017453292f * 0.5f;
    // A quaternion holds half the angle: 90 degrees about z gives z = w = 0.707.
    const float s = std::sin(half);
    transform->SetLocalRotation(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(half)});
}

void ScaleAnimation::OnInit(SceneObject* target, bool damping)
{
    if (target)
        tr = Handle<Transform>(&target->GetTransform());
    if (damping)
        SetDampingValueDelta(mEndX - mStartX, mEndY - mStartY);
}

void ScaleAnimation::DoAnimation(float t)
{
    Transform* transform = tr.Get();
    if (!transform)
        return;
    const Vec3 current = transform->LocalScale();
    transform->SetLocalScale({LerpUnclamped(mStartX, mEndX, t), LerpUnclamped(mStartY, mEndY, t), current.z});
}

void TranslateAnimation::OnInit(SceneObject* target, bool damping)
{
    if (target)
        tr = Handle<Transform>(&target->GetTransform());
    if (damping)
        SetDampingValueDelta(mEndX - mStartX, mEndY - mStartY);
}

void TranslateAnimation::DoAnimation(float t)
{
    Transform* transform = tr.Get();
    if (!transform)
        return;
    const Vec3 current = transform->LocalPosition();
    transform->SetLocalPosition(
        {LerpUnclamped(mStartX, mEndX, t), LerpUnclamped(mStartY, mEndY, t), current.z});
}

} // namespace anim
