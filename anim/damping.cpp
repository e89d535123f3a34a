/*
 * Moves a value towards a target by simulating a damped spring. Reset or the setters give the
 * starting state, and each Next call advances it by one step until the finished flag is set. The
 * stages of a step share member scratch states, so one object serves one motion at a time.
 */
#include "anim/damping.h"

#include <algorithm>
#include <cmath>

namespace anim
{

Damping::Damping(float overshoot, float friction) : _initOvershoot(overshoot), _initFriction(friction)
{
    SetFriction(overshoot, friction);
}

void Damping::SetFriction(float overshoot, float friction)
{
    _friction = std::max(friction, 0.0f);
    _overshoot = overshoot;
    // Overshoot 0 with friction 50 gives 1 × 2500 / 4 = 625, the stiffest spring that does not
    // swing past its target from rest.
    _tension = (overshoot + 1.0f) * _friction * _friction * 0.25f;
}

void Damping::Reset(float value, float velocity, float target)
{
    _lastValue = _value = value;
    _target = target;
    _velocity = velocity;
    _time = 0;
    _finishNextFrame = false;
    _finished = velocity == 0 && value == target;
}

void Damping::Stop()
{
    _finished = true;
    _target = _value;
}

void Damping::SetValue(float v)
{
    _value = v;
    // A moving spring stays unfinished even when placed exactly on its target, since it may still
    // have speed.
    _finished = _finished && _target == v;
}

void Damping::SetVelocity(float v)
{
    _velocity = v;
    _finished = _finished && v == 0;
}

void Damping::SetTarget(float v)
{
    _target = v;
    _finished = false;
    // Cancels a pending finish, which would otherwise end the motion before it left for the new
    // target.
    _finishNextFrame = false;
}

float Damping::Acceleration(const State& s) const
{
    if (Gravity != InvalidGravity)
        return Gravity;
    // Both terms oppose: the first pulls towards the target, the second brakes.
    return -_tension * (s.x - _target) - _friction * s.v;
}

void Damping::Evaluate(const State& base, float dt, const State& derivative, State& out)
{
    _stateTmp.x = base.x + derivative.dx * dt;
    _stateTmp.v = base.v + derivative.dv * dt;
    out.dx = _stateTmp.v;
    out.dv = Acceleration(_stateTmp);
}

float Damping::Next(float dt)
{
    if (_finished)
        return _value;
    if (_finishNextFrame)
    {
        _finishNextFrame = false;
        _finished = true;
        _lastValue = _value;
        return _value;
    }
    if (dt <= 0)
        dt = 0.016666668f;
    // A 0.1 s frame advances just 1/30 s, so long frames slow the motion instead of making the
    // integration jump.
    const float step = std::min(dt, 0.033333335f);
    _lastValue = _value;
    _time += step;
    _state.x = _value;
    _state.v = _velocity;
    _state.dx = 0;
    _state.dv = 0;
    _StateA.dx = _state.v;
    _StateA.dv = Acceleration(_state);
    Evaluate(_state, step * 0.5f, _StateA, _StateB);
    Evaluate(_state, step * 0.5f, _StateB, _StateC);
    Evaluate(_state, step, _StateC, _StateD);
    // The two midpoint slopes count double. From 0 to target 1 at friction 50, a 1/60 s step lands
    // near 0.066.
    const float dxdt = (_StateA.dx + 2.0f * (_StateB.dx + _StateC.dx) + _StateD.dx) / 6.0f;
    const float dvdt = (_StateA.dv + 2.0f * (_StateB.dv + _StateC.dv) + _StateD.dv) / 6.0f;
    _value = _state.x + dxdt * step;
    _velocity = _state.v + dvdt * step;
    _finishNextFrame = std::fabs(_value - _target) < Tolerance;
    // An overshooting spring crosses its target at speed, so being close is not enough; it must
    // also be slow.
    if (_overshoot > 0)
        _finishNextFrame = _finishNextFrame && std::fabs(_velocity) < Tolerance;
    if (_finishNextFrame)
    {
        _value = _target;
        return _target;
    }
    return _value;
}

} // namespace anim
