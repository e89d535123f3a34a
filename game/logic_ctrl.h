/** @file
 * `LogicCtrl`: the holder of the player's progress (coins, best score, current score,
 * equipped skin, games played) and of the fruit, skin and colour tables. One instance lives
 * in the running game's session (`GameSession`), reached through `Instance`.
 *
 * Progress values live in stored settings and are read lazily: nothing is read until a value
 * is first asked for, then the cached value answers. Setting a value stores it at once.
 *
 * Table lookups by level or count wrap: they take the row at the index modulo the table's
 * length (a non-negative modulo, so -1 is the last row). Looking up in an empty table throws
 * std::logic_error.
 */
#pragma once

#include "game/fruit_tables.h"

#include <functional>
#include <memory>
#include <vector>

namespace game
{

class LogicCtrl
{
public:
    /// Stored-settings keys of the progress values (integers, 0 when absent).
    static constexpr const char* KEY_GOLD = "user_gold";
    static constexpr const char* KEY_BEST_SCORE = "user_best_score";
    static constexpr const char* KEY_CURRENT_SCORE = "user_current_score";
    static constexpr const char* KEY_EQUIPPED_SKIN = "user_equipped_skin";
    static constexpr const char* KEY_PLAYED_COUNT = "played_count";

    /// Names of the data sheets the tables are built from.
    static constexpr const char* SHEET_DEGREE_COLOR = "Kelvaro_DegreeColor";
    static constexpr const char* SHEET_FRUIT_DATA = "fruitData";
    static constexpr const char* SHEET_FRUIT_SKIN = "fruitSkin";

    /// Skins are numbered 0 .. SKIN_COUNT - 1.
    static constexpr int SKIN_COUNT = 4;

    /// Creates the running game's instance if it has none, then (re)loads the tables on it;
    /// throws std::logic_error outside a started game.
    static void Init();
    /// The running game's instance made by `Init`, or nullptr.
    static LogicCtrl* InstanceIfAny();
    /// The running game's instance made by `Init`; throws std::logic_error before it.
    static LogicCtrl& Instance();

    LogicCtrl() = default;
    LogicCtrl(const LogicCtrl&) = delete;
    LogicCtrl& operator=(const LogicCtrl&) = delete;

    /// Clears and reloads the tables: "Kelvaro_DegreeColor", "fruitData", "fruitSkin".
    void InitJsonData();
    void InitData() { InitJsonData(); }

    int CurrentGold();
    void SetCurrentGold(int value);
    /// Adds coins (a negative amount spends them); the balance stays from 0 to the largest
    /// 32-bit value instead of wrapping to a negative one.
    void AddGold(int amount);
    int BestScore();
    void SetBestScore(int value);
    int CurrentScore();
    /// Caches the score, raises the best score when the new score is above it, tells the
    /// main menu (the score hook), then stores the score.
    void SetCurrentScore(int value);
    /// Adds a merge's points to the current score; the score stops at the largest 32-bit
    /// value instead of wrapping to a negative one.
    void AddCurrentScore(int points);
    int EquippedSkin();
    /// Clamped to 0 .. SKIN_COUNT - 1, then cached and stored.
    void SetEquippedSkin(int value);
    int PlayedCount();
    void SetPlayedCount(int value);

    /// Called with the new score after each change of the current score, before it is
    /// stored: the main menu refreshes its display. Empty for none.
    void SetScoreChangedHook(std::function<void(int score)> hook) { _scoreChangedHook = std::move(hook); }

    /// radius / 1000 of the fruit row at `level`.
    float GetFruitScale(int level) const;
    /// Coins of one fruit of `level` at the end of a game.
    int GetFruitScore(int level) const;
    /// The 1-based level colour position of the colour row at `level`.
    int GetColorType(int level) const;
    /// The coin price of the next skin with `unlockedSkinCount` skins unlocked.
    int GetSkinPrice(int unlockedSkinCount) const;
    /// A uniformly drawn level from 0 to 3 (the shared random generator).
    int GetRandomLevel() const;
    /// A new day: the games-played count starts again from 0.
    void RefreshDay() { SetPlayedCount(0); }

    const std::vector<CDegreeData>& DegreeDataList() const { return _degreeDataList; }
    const std::vector<FruitData>& FruitDataList() const { return _fruitDataList; }
    const std::vector<FruitSkin>& FruitSkinList() const { return _fruitSkinList; }

private:
    /// The cached value, read from `key` on first use (-1 = not read yet).
    static int ReadThrough(int& cache, const char* key);
    static void WriteThrough(int& cache, const char* key, int value);
    /// As `ReadThrough` for a score: a negative stored score reads as 0 (with an error; the
    /// stored value stays until the next write).
    static int ReadScore(int& cache, const char* key);

    int _currentGold = -1;
    int _bestScore = -1;
    int _currentScore = -1;
    int _equippedSkin = -1;
    int _playedCount = -1;
    std::vector<CDegreeData> _degreeDataList;
    std::vector<FruitData> _fruitDataList;
    std::vector<FruitSkin> _fruitSkinList;
    std::function<void(int score)> _scoreChangedHook;
};

} // namespace game
