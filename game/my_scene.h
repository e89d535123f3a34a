/** @file
 * The game scene "MyScene", built by code from the data in the resources folder: the camera,
 * the play field (a box with walls and a floor), the fruit templates of every level, the merge
 * effect, the level template with its launcher, fail line and collector zone, the scene's
 * services (board store, sound, resources, tuning) and the HUD.
 */
#pragma once

namespace game
{

class GameSession;

/// Physics layers of the game, named at registration.
inline constexpr int LAYER_BOX = 8;
inline constexpr int LAYER_THROW = 9;
inline constexpr int LAYER_WALL = 10;
inline constexpr int LAYER_COLLECTOR = 11;

/// Registers the scene builder and names the physics layers (once per engine). Every load
/// of the scene hands `session` (owned by the boot, alive while the engine runs) to its
/// `GameCtrl`, which hands it on to the running level.
void RegisterMyScene(GameSession& session);

} // namespace game
