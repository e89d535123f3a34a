/*
 * Gathers the run's figures from the session, the current level and the score logic, and writes
 * them out as one JSON object.
 */
#include "game/game_stats.h"

#include "engine/core/debug_log.h"
#include "engine/core/file_io.h"
#include "engine/core/scene_object.h"
#include "engine/sched/time.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"

#include <nlohmann/json.hpp>

namespace game
{

GameSession::RunCounters& GameStats::Counters()
{
    return GameSession::Require("GameStats").stats;
}

// False also when there is no controller or current level, so false does not prove that a game is
// running.
bool GameStats::IsGameOver()
{
    GameCtrl* ctrl = GameCtrl::InstanceIfAny();
    LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    return level && level->LevelState() == LevelState::GameOver;
}

bool GameStats::WriteSummary(const std::filesystem::path& file)
{
    // The launcher fruit is left out, since it joins LevelBoxList only when dropped; an empty
    // handle adds 0. From an empty board, three drops and one finished merge give 2.
    int fruits = 0;
    const bool gameOver = IsGameOver();
    if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
        if (LevelCtrl* level = ctrl->CurLevelCtrl())
            for (const auto& h : level->LevelBoxList)
                fruits += h ? 1 : 0;
    LogicCtrl& logic = LogicCtrl::Instance();
    // Keeps keys in insertion order; plain json would sort them.
    nlohmann::ordered_json j;
    j["score"] = logic.CurrentScore();
    j["best"] = logic.BestScore();
    j["fruits"] = fruits;
    // Outside a started game this throws before anything is written, instead of returning false.
    const GameSession::RunCounters& counters = Counters();
    j["drops"] = counters.drops;
    j["merges"] = counters.merges;
    j["max_level"] = counters.maxLevel;
    j["game_over"] = gameOver;
    j["seconds"] = engine::Time::GameTime();

    std::string error;
    if (!engine::WriteFileChecked(file, j.dump(2) + "\n", error))
    {
        engine::DebugLog::LogError("cannot write the summary to " + file.string() + ": " + error);
        return false;
    }
    return true;
}

} // namespace game
