/** @file
 * Player progress over stored settings, and the tables built from the data sheets.
 */
#include "game/logic_ctrl.h"

#include "engine/core/debug_log.h"
#include "engine/store/prefs.h"
#include "foundation/math_util.h"
#include "game/data_mgr.h"
#include "game/game_session.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

using namespace foundation;

namespace game
{

namespace
{
/// The rows of `sheet`, each built by `makeRow` from its row object, in the sheet's order.
template <class Row, class MakeRow>
void BuildTable(std::vector<Row>& table, const char* sheet, MakeRow makeRow)
{
    // Emptied before the load, so a sheet that fails to load or is not an array leaves the table
    // empty, not stale. If a row throws, the rows before it stay.
    table.clear();
    const DataMgr::Json rows = DataMgr::LoadTableJsonData(sheet);
    if (!rows.is_array())
        throw std::logic_error("data sheet \"" + std::string(sheet) + "\" is not an array of rows");
    for (const auto& row : rows)
        table.push_back(makeRow(row));
}

int IntCell(const DataMgr::Json& row, const char* column)
{
    return DataMgr::GetInt(DataMgr::Cell(row, column));
}
} // namespace

void LogicCtrl::Init()
{
    GameSession& session = GameSession::Require("LogicCtrl.Init");
    // A repeated call keeps the existing instance, so its cached progress and score hook survive
    // and just the tables are rebuilt.
    if (!session.logic)
        session.logic = std::make_unique<LogicCtrl>();
    session.logic->InitJsonData();
}

LogicCtrl* LogicCtrl::InstanceIfAny()
{
    GameSession* session = GameSession::Instance();
    return session ? session->logic.get() : nullptr;
}

LogicCtrl& LogicCtrl::Instance()
{
    LogicCtrl* logic = InstanceIfAny();
    if (!logic)
        throw std::logic_error("LogicCtrl.Init has not run");
    return *logic;
}

void LogicCtrl::InitJsonData()
{
    // The tables are rebuilt one after another. If one sheet throws, the tables after it keep the
    // contents they had.
    BuildTable(_degreeDataList, SHEET_DEGREE_COLOR,
               [](const DataMgr::Json& row)
               {
                   CDegreeData d;
                   d.id = IntCell(row, "id");
                   d.colorType = IntCell(row, "colorType");
                   d.score = IntCell(row, "score");
                   return d;
               });
    BuildTable(_fruitDataList, SHEET_FRUIT_DATA,
               [](const DataMgr::Json& row) {
                   return FruitData{IntCell(row, "id"), IntCell(row, "radius"), IntCell(row, "value")};
               });
    BuildTable(_fruitSkinList, SHEET_FRUIT_SKIN,
               [](const DataMgr::Json& row) {
                   return FruitSkin{IntCell(row, "id"), IntCell(row, "price")};
               });
}

int LogicCtrl::ReadThrough(int& cache, const char* key)
{
    // Because -1 means "not read yet", a stored value of -1 is never treated as cached: it is
    // returned, but each call reads the settings again.
    if (cache == -1)
        cache = engine::Prefs::GetInt(key, 0);
    return cache;
}

int LogicCtrl::ReadScore(int& cache, const char* key)
{
    if (cache != -1)
        return cache;
    const int stored = engine::Prefs::GetInt(key, 0);
    if (stored < 0)
        engine::DebugLog::LogError(std::string("negative score under ") + key + " read as 0");
    // Raising the value to at least 0 also moves the cache off the -1 marker, so a stored -5 logs
    // its error once and later calls answer 0 from the cache.
    cache = std::max(stored, 0);
    return cache;
}

void LogicCtrl::WriteThrough(int& cache, const char* key, int value)
{
    // Cache and settings change together, so the next read needs no settings access and sees the
    // same value.
    cache = value;
    engine::Prefs::SetInt(key, value);
}

int LogicCtrl::CurrentGold()
{
    return ReadThrough(_currentGold, KEY_GOLD);
}

void LogicCtrl::SetCurrentGold(int value)
{
    WriteThrough(_currentGold, KEY_GOLD, value);
}

void LogicCtrl::AddGold(int amount)
{
    // The sum is taken in 64 bits because an `int` addition could overflow before the clamp sees
    // it. With 30 coins, an amount of -50 gives -20, which becomes 0: the spend is not refused, so
    // callers must check the balance first.
    const long long sum = static_cast<long long>(CurrentGold()) + amount;
    SetCurrentGold(static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max())));
}

int LogicCtrl::BestScore()
{
    return ReadScore(_bestScore, KEY_BEST_SCORE);
}

void LogicCtrl::SetBestScore(int value)
{
    WriteThrough(_bestScore, KEY_BEST_SCORE, value);
}

int LogicCtrl::CurrentScore()
{
    return ReadScore(_currentScore, KEY_CURRENT_SCORE);
}

void LogicCtrl::SetCurrentScore(int value)
{
    // The cache and the best score are updated before the hook runs, so a hook that asks for
    // either gets the new value. If the hook throws, the stored current score keeps its old value.
    _currentScore = value;
    if (BestScore() < value)
        SetBestScore(value);
    if (_scoreChangedHook)
        _scoreChangedHook(value);
    engine::Prefs::SetInt(KEY_CURRENT_SCORE, value);
}

void LogicCtrl::AddCurrentScore(int points)
{
    // Widened to 64 bits as in `AddGold`. Going through `SetCurrentScore` means the best score and
    // the hook follow, even when 0 points are added.
    const long long sum = static_cast<long long>(CurrentScore()) + points;
    SetCurrentScore(static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max())));
}

int LogicCtrl::EquippedSkin()
{
    return ReadThrough(_equippedSkin, KEY_EQUIPPED_SKIN);
}

void LogicCtrl::SetEquippedSkin(int value)
{
    // An out-of-range skin is moved to the nearest valid one: 7 becomes 3 and -2 becomes 0.
    WriteThrough(_equippedSkin, KEY_EQUIPPED_SKIN, std::clamp(value, 0, SKIN_COUNT - 1));
}

int LogicCtrl::PlayedCount()
{
    return ReadThrough(_playedCount, KEY_PLAYED_COUNT);
}

void LogicCtrl::SetPlayedCount(int value)
{
    WriteThrough(_playedCount, KEY_PLAYED_COUNT, value);
}

float LogicCtrl::GetFruitScale(int level) const
{
    // The radius becomes a float before the division, so a radius of 1500 gives 1.5 and not 1.
    return static_cast<float>(
               _fruitDataList[WrapLevel(level, _fruitDataList.size(), SHEET_FRUIT_DATA)].radius) /
           1000.0f;
}

int LogicCtrl::GetFruitScore(int level) const
{
    return _fruitDataList[WrapLevel(level, _fruitDataList.size(), SHEET_FRUIT_DATA)].value;
}

int LogicCtrl::GetColorType(int level) const
{
    return _degreeDataList[WrapLevel(level, _degreeDataList.size(), SHEET_DEGREE_COLOR)].colorType;
}

int LogicCtrl::GetSkinPrice(int unlockedSkinCount) const
{
    // The count of unlocked skins serves as the row index, and it wraps: with 4 rows, a count of 4
    // gives the price in row 0.
    return _fruitSkinList[WrapLevel(unlockedSkinCount, _fruitSkinList.size(), SHEET_FRUIT_SKIN)].price;
}

int LogicCtrl::GetRandomLevel() const
{
    // The upper bound is exclusive, so 4 is not drawn.
    return MathUtil::RandomRange(0, 4);
}

} // namespace game
