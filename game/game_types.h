/** @file
 * Enums of the merge gameplay.
 */
#pragma once

namespace game
{

enum class LevelState
{
    InGame = 0,
    GameOver = 1,
};

/// A fruit's state. `FinishRotation` and `Move` are declared for the stored form of older
/// builds and never entered.
enum class BoxState
{
    Create = 0,   ///< in the launcher, or restored and not yet active: the body holds still
    Normal = 1,   ///< in play and able to merge: the body is dynamic
    Merge = 2,    ///< taking part in a merge
    Rotation = 3, ///< a merged fruit during the first part of its pop animation
    FinishRotation = 4,
    Move = 5,
};

/// The highest fruit level; a fruit of this level never merges.
inline constexpr int MAX_LEVEL = 10;

} // namespace game
