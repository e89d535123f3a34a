/** @file
 * The game's sound effects and its music loop, synthesized.
 *
 * Effects are short (under a second) and start and end at silence; the music loop's end runs
 * seamlessly into its start.
 */
#pragma once

#include "tools/assetgen/synth.h"

namespace assetgen
{

Samples RenderClick();     ///< a normal button: a soft pop
Samples RenderButtonTap(); ///< the framework's button: a woody tock
Samples RenderShutdown();  ///< a close button: a falling two-note blip
Samples RenderLevelUp();   ///< the result panel opens: a rising bell arpeggio
Samples RenderFailed();    ///< the round was lost: a falling wah
Samples RenderWin();       ///< a celebration: a bright little fanfare
Samples RenderFirework();  ///< a whoosh, a bang and crackles
Samples RenderMerge();     ///< two fruits merge: a bubbly bloop with a chime
Samples RenderDrop();      ///< a fruit leaves the launcher: a soft fwoop
Samples RenderCombo();     ///< a combo word: a sparkling run up
Samples RenderCoin();      ///< the money panel counts a reward in: a coin ding

/// Seconds of the music loop.
float MusicLoopSeconds();
Samples RenderMusicLoop();

} // namespace assetgen
