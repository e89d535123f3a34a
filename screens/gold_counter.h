/** @file
 * `GoldCounter`: the HUD's coin pill shows the player's gold (`LogicCtrl.CurrentGold`, the
 * coins a round pays and the skin shop spends), in the money panel's amount format. It
 * follows every change in the frame it happens (a result, its double, a purchase), whichever
 * code made it, since it looks after the frame's taps, timers and routines.
 *
 * The pill is the money panel's coin button, which stays where that panel puts it (the fly-in
 * of coins lands on it); the ledger's own coin balance is never filled in this game. The coin
 * pill has the HUD's top row beside the score to itself; when the cash pill shows too (money
 * users) the two share that place, one above the other. Nothing of the HUD hangs lower, where
 * the launcher's fruit moves.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <optional>

namespace engine
{
class RectTransform;
class Text;
} // namespace engine

namespace game
{

class GoldCounter : public engine::Component
{
public:
    engine::Handle<engine::Text> goldText;
    /// The coin and the cash pill, laid out in the place of the coin pill (reference units).
    engine::Handle<engine::RectTransform> coinPill;
    engine::Handle<engine::RectTransform> cashPill;
    engine::Vec2 slotPosition;
    engine::Vec2 slotSize;
    /// Reference units between the two pills when both show.
    float pillGap = 8.0f;

    /// Shows the gold now.
    void UpdateUI();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;
    void LateUpdate(float dt) override;

private:
    void LayOut(bool withCash);

    /// Whether the pills are laid out for the cash pill too (none before the first layout).
    std::optional<bool> _withCash;
    /// The gold shown (none before the first showing).
    std::optional<int> _shown;
};

} // namespace game
