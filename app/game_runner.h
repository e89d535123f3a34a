/** @file
 * Runs the game: opens the data folder and stored settings, starts the engine with its
 * subsystems, loads the game scene and drives the main loop until the player closes the
 * window, `--seconds` runs out or a signal asks to stop.
 */
#pragma once

#include "app/command_line.h"

namespace app
{

/// The scene the game starts with.
inline constexpr const char* START_SCENE = "MyScene";

int RunGame(const Options& options);

} // namespace app
