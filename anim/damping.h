/** @file
 * `Damping`: a one-dimensional spring integrated with fourth-order Runge–Kutta, one step per
 * call (at most 1/30 s), that snaps to its target in the step that comes within tolerance and
 * reports finished one step later. Tweens without a duration move along it.
 */
#pragma once

#include <limits>

namespace anim
{

class Damping
{
public:
    static constexpr float FastFriction = 80.0f;
    static constexpr float TouchFriction = 50.0f;
    static constexpr float AnimationFriction = 30.0f;
    static constexpr float SlowFriction = 15.0f;
    static constexpr float DefaultTolerance = 0.001f;
    /// No gravity: the spring force acts.
    static constexpr float InvalidGravity = std::numeric_limits<float>::lowest();

    struct State
    {
        float x = 0, v = 0, dx = 0, dv = 0;
    };

    Damping() : Damping(0.0f, TouchFriction) {}
    Damping(float overshoot, float friction);

    float Tolerance = DefaultTolerance;
    /// Any other value than `InvalidGravity` replaces the spring force by this acceleration.
    float Gravity = InvalidGravity;

    /// friction floored at 0; tension (overshoot + 1) × friction² / 4 (critical at 0).
    void SetFriction(float overshoot, float friction);
    void RevertToInitFriction() { SetFriction(_initOvershoot, _initFriction); }
    void Reset(float value, float velocity, float target);
    void Stop();
    /// One step of `dt` seconds (≤ 0: 1/60); answers the new value.
    float Next(float dt);

    float Value() const { return _value; }
    void SetValue(float v);
    float Velocity() const { return _velocity; }
    void SetVelocity(float v);
    float Target() const { return _target; }
    void SetTarget(float v);
    float Delta() const { return _value - _lastValue; }
    float Friction() const { return _friction; }
    float Tension() const { return _tension; }
    bool Finished() const { return _finished; }
    bool FinishNextFrame() const { return _finishNextFrame; }
    float LastValue() const { return _lastValue; }
    float Time() const { return _time; }

private:
    float Acceleration(const State& s) const;
    /// Derivatives at `base` moved by `derivative` × dt.
    void Evaluate(const State& base, float dt, const State& derivative, State& out);

    float _tension = 0;
    float _friction = 0;
    float _overshoot = 0;
    bool _finished = true;
    float _lastValue = 0, _value = 0, _target = 0, _velocity = 0;
    float _time = 0;
    bool _finishNextFrame = false;
    float _initOvershoot = 0, _initFriction = 0;
    State _state, _StateA, _StateB, _StateC, _StateD, _stateTmp;
};

} // namespace anim
