/** @file
 * `MergeEffects`: the sound and the burst of a merge. It listens to the level's events and,
 * for each merged fruit, plays "hecheng" and a merge effect at the new fruit's place, sized by
 * the new level and coloured by the level that merged.
 */
#pragma once

#include "engine/core/math_types.h"
#include "game/level_listener.h"

namespace game
{

class BoxObj;

class MergeEffects : public LevelListener
{
public:
    MergeEffects() : LevelListener(ListenerOrder::Effects) {}

    /// Merge sound and effect for the new fruit `boxObj` of `level`.
    void PlayMergeNewBoxEffect(BoxObj& boxObj, int level);
    /// One merge effect at `pos` (local under `root`), gone 2 seconds later.
    void PlayBoomEffect(engine::SceneObject& root, engine::Vec3 pos, float size, engine::Color colorType);

protected:
    void OnLevelEvent(const LevelEvent& event) override;
};

} // namespace game
