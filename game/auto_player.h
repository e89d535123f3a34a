/** @file
 * `AutoPlayer`: the built-in player (`--autoplay`). Whenever the launcher holds a fruit it
 * waits a short, human-like moment, picks a spot and taps there: above the highest reachable
 * fruit of the same level when there is one, otherwise over the lowest part of the board,
 * with a little randomness from the game's seeded generator.
 *
 * It plays as a person does: the tap is a touch pressed and released through the input
 * service at the screen position of the chosen x, so it goes through the event system, the
 * HUD's raycast and the input surface exactly like a finger (a HUD button in the way would
 * take it). It never calls the input surface itself.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

namespace game
{

class AutoPlayer : public engine::Component
{
public:
    /// Game seconds between a fruit entering the launcher and the tap.
    float thinkTime = 0.35f;
    /// Frames the finger stays down during a tap.
    int holdFrames = 2;
    /// The touch the player presses with (touches are 0, 1, ...).
    int pointerId = 0;

protected:
    void Update(float dt) override;
    void OnDisable() override;

private:
    float ChooseX(const class LevelCtrl& level, const class BoxObj& next) const;
    void Press(engine::Vec2 screen);
    void Release();

    float _waited = 0.0f;
    engine::Handle<BoxObj> _seen;
    /// Frames until the finger is lifted; 0 while it is up.
    int _holding = 0;
    engine::Vec2 _pressedAt;
};

} // namespace game
