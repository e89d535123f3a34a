/** @file
 * The game's panels as scene content: the revive offer, the result, the two celebrations,
 * the fruit values, the skin shop, the settings with the language grid, the rating prompt,
 * the message box and the network notice. `BuildPanels` makes them under the HUD's canvas
 * (above everything else on it), inactive, and hands each to the main menu.
 */
#pragma once

namespace engine
{
class SceneObject;
}

namespace game
{

class MainMenu;

/// Builds every panel under `canvas` and sets the menu's panel fields.
void BuildPanels(engine::SceneObject& canvas, MainMenu& menu);

} // namespace game
