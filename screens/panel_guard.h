/** @file
 * `PanelGuard`: what every panel of the game screen does as it opens. It comes in front of the
 * panels already open (a panel opened from another one shows on top of it), and for its first
 * half second a transparent cover over it takes every press, so a finger that was on its way to
 * the panel before (a late "No, thanks" as the result replaces the revive offer) cannot press
 * one of its buttons. A press that began before the panel opened never reaches its buttons
 * either: a click goes only to the object that took the press.
 *
 * It also names the panel's back button, the one the back key presses (`BackKey`): its close
 * button, or for a panel without one the way out that neither plays a video nor spends coins.
 */
#pragma once

#include "engine/core/component.h"

namespace engine
{
class Button;
class SceneObject;
} // namespace engine

namespace game
{

class PanelGuard : public engine::Component
{
public:
    /// Real seconds from the opening during which presses do not reach the panel's buttons.
    static constexpr double GUARD_SECONDS = 0.5;

    /// The cover: a transparent full-screen image over the panel's content that takes presses.
    engine::Handle<engine::SceneObject> shield;
    /// What the back key presses; none: the back key does nothing on this panel.
    engine::Handle<engine::Button> backButton;

    /// Real seconds (since start-up) of the last opening.
    double OpenedAt() const { return _openedAt; }
    /// Within the first half second of the opening: presses go to the cover.
    bool IsGuarding() const;
    /// The back key on this panel: presses the back button as a tap would, which does nothing
    /// while that button is hidden or not interactable.
    void OnBackPressed();

    /// The guard of the panel drawn on top below `root` (the last open one), or nullptr.
    static PanelGuard* Topmost(engine::SceneObject& root);

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void Update(float dt) override;

private:
    double _openedAt = -1.0;
};

} // namespace game
