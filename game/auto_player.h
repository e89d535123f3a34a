/** @file
 * `AutoPlayer`: the built-in player (`--autoplay`). Whenever the launcher holds a fruit it
 * waits a short, human-like moment, picks a spot and taps there: above the highest reachable
 * fruit of the same level when there is one, otherwise over the lowest part of the board,
 * with a little randomness from the game's seeded generator.
 *
 * Between drops it plays the panels as a player who wants to go on: it takes the revive
 * offer's video once a round and then says "No, thanks", doubles the result's coins by video
 * once and restarts, closes the celebrations and prompts, and watches a video on screen to
 * its end before closing it.
 *
 * It plays as a person does: every tap is a touch pressed and released through the input
 * service at a screen position (the chosen x, a button's middle, the ad's close button), so
 * it goes through the event system, the HUD's raycast and the input surface exactly like a
 * finger. It never calls the input surface or a panel itself.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"
#include "foundation/random_generator.h"

#include <cstdint>

namespace game
{

class AutoPlayer : public engine::Component
{
public:
    /// Game seconds between a fruit entering the launcher and the tap.
    float thinkTime = 0.35f;
    /// Game seconds a panel or an ad's close button is looked at before the tap.
    float readTime = 0.6f;
    /// Frames the finger stays down during a tap.
    int holdFrames = 2;
    /// The touch the player presses with (touches are 0, 1, ...).
    int pointerId = 0;

    /// Seeds the player's own aim (the run's seed): its taps come from this generator, not the
    /// game's, so a record of its taps replayed without it plays the same fruits.
    void SetSeed(std::uint32_t seed) { _aim.InitState(seed); }

protected:
    void Update(float dt) override;
    void OnDisable() override;

private:
    float ChooseX(const class LevelCtrl& level, const class BoxObj& next) const;
    /// Plays a full-screen ad or an open panel; false when neither is on screen.
    bool PlayScreens(float dt);
    /// Taps the middle of a UI object of the HUD's canvas.
    void TapOn(const engine::SceneObject& uiObject);
    void Press(engine::Vec2 screen);
    void Release();

    /// Where the player aims; apart from the game's generator, which its draws would shift.
    mutable foundation::RandomGenerator _aim;
    float _waited = 0.0f;
    engine::Handle<BoxObj> _seen;
    /// Frames until the finger is lifted; 0 while it is up.
    int _holding = 0;
    engine::Vec2 _pressedAt;
    /// Seconds the current screen (panel or ad) has been looked at.
    float _reading = 0.0f;
    /// The menu of the round being played: a new one is a new round.
    engine::Handle<engine::Component> _round;
    bool _revived = false;
    bool _doubled = false;
};

} // namespace game
