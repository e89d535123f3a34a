/** @file
 * `BackKey`: the phone's back key (Escape on the desktop) on the game screen. Released, it
 * closes the topmost open panel as that panel's close button would (`PanelGuard::backButton`:
 * never a video or a buy button, and nothing while that button is hidden). It does nothing
 * when no panel is open, while a full-screen ad covers the game (the ad takes the key), and
 * for a press that began before the panel opened or within its first half second.
 */
#pragma once

#include "engine/core/component.h"

namespace game
{

class BackKey : public engine::Component
{
protected:
    void Update(float dt) override;

private:
    /// Real seconds at which the key went down (-1: not down since start-up).
    double _downAt = -1.0;
    /// The key went down while a full-screen ad showed: its release is the ad's.
    bool _downForAd = false;
};

} // namespace game
