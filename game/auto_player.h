/** @file
 * `AutoPlayer`: the built-in player (`--autoplay`). Whenever the launcher holds a fruit it
 * waits a short, human-like moment, picks a spot and taps there through the input surface:
 * above the highest reachable fruit of the same level when there is one, otherwise over the
 * lowest part of the board, with a little randomness from the game's seeded generator.
 */
#pragma once

#include "engine/core/component.h"

namespace game
{

class AutoPlayer : public engine::Component
{
public:
    /// Game seconds between a fruit entering the launcher and the tap.
    float thinkTime = 0.35f;

protected:
    void Update(float dt) override;

private:
    float ChooseX(const class LevelCtrl& level, const class BoxObj& next) const;

    float _waited = 0.0f;
    engine::Handle<BoxObj> _seen;
};

} // namespace game
