/** @file
 * Player progress over a real stored-settings file, the tables built from data sheets (our
 * own test sheets and the shipped ones), and the cell readers.
 */
#include "engine/store/prefs.h"
#include "game/data_mgr.h"
#include "game/fruit_tables.h"
#include "game/logic_ctrl.h"
#include "tests/game/game_test_env.h"

#include <climits>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using engine::Prefs;
using game::DataMgr;
using game::LogicCtrl;
using Json = nlohmann::ordered_json;

/// Three fruit levels, two skin steps, three colour rows; some cells written as strings.
struct LogicCtrlTest : ::testing::Test
{
    game_test::GameTestEnv env;

    // The sheets are written but LogicCtrl::Init is left to each test, so a test can store
    // settings or replace a sheet first. InstanceBeforeInitIsAPlainError depends on no Init having
    // run here.
    void SetUp() override
    {
        // Radii are in thousandths of the scale the lookups return: 200 gives 0.2 and 1100 gives
        // 1.1. Row 1 holds text in all its cells, one of them padded with spaces.
        env.WriteResource("JsonFile/fruitData.json", R"([
            {"id": 0, "radius": 200, "value": 1},
            {"id": "1", "radius": "350", "value": " 4 "},
            {"id": 2, "radius": 1100, "value": 80}])");
        env.WriteResource("JsonFile/fruitSkin.json",
                          R"([{"id": 0, "price": 500}, {"id": 1, "price": "1500"}])");
        // The colour types run 3, 1, 2 so that they match neither the id nor the id plus one. A
        // lookup that returned the row number instead of the cell would fail.
        env.WriteResource("JsonFile/Kelvaro_DegreeColor.json", R"([
            {"id": 0, "colorType": 3, "score": 1},
            {"id": 1, "colorType": "1", "score": 2},
            {"id": 2, "colorType": 2, "score": 3}])");
    }
};

TEST_F(LogicCtrlTest, AFreshInstallReadsZeroForEveryProgressValue)
{
    LogicCtrl::Init();
    LogicCtrl& logic = LogicCtrl::Instance();
    EXPECT_EQ(logic.CurrentGold(), 0);
    EXPECT_EQ(logic.BestScore(), 0);
    EXPECT_EQ(logic.CurrentScore(), 0);
    EXPECT_EQ(logic.EquippedSkin(), 0);
    EXPECT_EQ(logic.PlayedCount(), 0);
    EXPECT_FALSE(Prefs::HasKey(LogicCtrl::KEY_GOLD)) << "reading stores nothing";
}

// A damaged negative score reads as 0 and is left stored until the next write; scores stop at
// the largest 32-bit value instead of wrapping.
TEST_F(LogicCtrlTest, ScoresNeverReadNegativeAndSaturateAtTheTop)
{
    Prefs::SetInt(LogicCtrl::KEY_BEST_SCORE, -5);
    Prefs::SetInt(LogicCtrl::KEY_CURRENT_SCORE, INT_MIN);
    LogicCtrl::Init();
    LogicCtrl& logic = LogicCtrl::Instance();
    EXPECT_EQ(logic.BestScore(), 0);
    EXPECT_EQ(logic.CurrentScore(), 0);
    EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_BEST_SCORE), -5) << "left until the next write";
    // The addition starts from the 0 that was read, not from the stored INT_MIN, so the result is
    // 3. That beats a best score read as 0, and the write replaces the stored -5.
    logic.AddCurrentScore(3);
    EXPECT_EQ(logic.CurrentScore(), 3);
    EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_BEST_SCORE), 3);

    // One below the top plus 11 would pass INT_MAX by 10, so the sum has to be limited before it
    // overflows a signed int. The best score follows to the same limit.
    logic.SetCurrentScore(INT_MAX - 1);
    logic.AddCurrentScore(11);
    EXPECT_EQ(logic.CurrentScore(), INT_MAX);
    EXPECT_EQ(logic.BestScore(), INT_MAX);
    logic.AddCurrentScore(1);
    EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_CURRENT_SCORE), INT_MAX);
}

TEST_F(LogicCtrlTest, ValuesAreReadOnFirstUseThenCachedAndWrittenThrough)
{
    LogicCtrl::Init();
    LogicCtrl& logic = LogicCtrl::Instance();
    // Stored after Init but before the first read: the read finds it.
    Prefs::SetInt(LogicCtrl::KEY_GOLD, 250);
    Prefs::SetInt(LogicCtrl::KEY_PLAYED_COUNT, 6);
    EXPECT_EQ(logic.CurrentGold(), 250);
    EXPECT_EQ(logic.PlayedCount(), 6);
    // This write goes around the instance. The getter keeps answering 250, and the 999 lasts in
    // the store only until SetCurrentGold writes 300 over it.
    Prefs::SetInt(LogicCtrl::KEY_GOLD, 999);
    EXPECT_EQ(logic.CurrentGold(), 250) << "the cache answers after the first read";

    logic.SetCurrentGold(300);
    EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_GOLD), 300);
    // RefreshDay has to clear both copies, the cached 6 and the stored 6. Clearing only one would
    // let the old count show now or come back after a restart.
    logic.RefreshDay();
    EXPECT_EQ(logic.PlayedCount(), 0);
    EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_PLAYED_COUNT), 0);

    // Survives a restart of the process: a new instance over the reopened store.
    Prefs::Close();
    // The same data directory is opened again, so the 300 expected below can only come from what
    // was written there. The session restart comes before Init so that the old instance's cache
    // cannot answer.
    ASSERT_TRUE(Prefs::Open(env.DataDir()));
    env.RestartSession();
    LogicCtrl::Init();
    EXPECT_EQ(LogicCtrl::Instance().CurrentGold(), 300);
}

TEST_F(LogicCtrlTest, EquippedSkinIsClampedToTheFourSkins)
{
    LogicCtrl::Init();
    struct Case
    {
        int set;
        int stored;
    };
    // Valid skins are 0 to 3. Values above go to 3 and values below go to 0, and the clamped
    // number is what must be stored: 1000 is written as 3, not kept raw and corrected on reading.
    for (const Case c : {Case{5, 3}, {-1, 0}, {2, 2}, {3, 3}, {0, 0}, {1000, 3}})
    {
        SCOPED_TRACE(c.set);
        LogicCtrl::Instance().SetEquippedSkin(c.set);
        EXPECT_EQ(LogicCtrl::Instance().EquippedSkin(), c.stored);
        EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_EQUIPPED_SKIN), c.stored);
    }
}

TEST_F(LogicCtrlTest, CurrentScoreRaisesTheBestScoreBeforeTheMenuHearsOfIt)
{
    LogicCtrl::Init();
    LogicCtrl& logic = LogicCtrl::Instance();
    // Storing the 40 after Init works because the best score is not read until it is first needed,
    // here by the first SetCurrentScore.
    Prefs::SetInt(LogicCtrl::KEY_BEST_SCORE, 40);

    struct Seen
    {
        int score;
        int best;
        int storedBest;
        // Read with a default of -7, which no score in this test equals, so -7 means that the key
        // has not been written yet.
        int storedCurrent;
    };
    std::vector<Seen> seen;
    // The hook takes its snapshot while SetCurrentScore is still running, which is the only moment
    // the order of the steps shows. It holds the local list by reference, so it must be removed
    // before the test returns.
    logic.SetScoreChangedHook(
        [&](int score)
        {
            seen.push_back({score, LogicCtrl::Instance().BestScore(),
                            Prefs::GetInt(LogicCtrl::KEY_BEST_SCORE),
                            Prefs::GetInt(LogicCtrl::KEY_CURRENT_SCORE, -7)});
        });

    // With a best of 40, the 30 leaves it, the 55 raises it and the 0 leaves it at 55. The stored
    // current score lags one call behind inside the hook: nothing, then 30, then 55.
    logic.SetCurrentScore(30);
    logic.SetCurrentScore(55);
    logic.SetCurrentScore(0); // the end of a game

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].score, 30) << "the listener is told the new score";
    EXPECT_EQ(seen[2].score, 0);
    EXPECT_EQ(seen[0].best, 40) << "a score below the best leaves it";
    EXPECT_EQ(seen[0].storedCurrent, -7) << "the score is stored after the menu refresh";
    EXPECT_EQ(seen[1].best, 55);
    EXPECT_EQ(seen[1].storedBest, 55) << "the best score is stored in the same step";
    EXPECT_EQ(seen[1].storedCurrent, 30);
    EXPECT_EQ(seen[2].best, 55);
    EXPECT_EQ(logic.CurrentScore(), 0);
    EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_CURRENT_SCORE, -7), 0);
    EXPECT_EQ(Prefs::GetInt(LogicCtrl::KEY_BEST_SCORE), 55);

    logic.SetScoreChangedHook({});
    logic.SetCurrentScore(60); // no hook: nothing to call
    // The best score rises from 55 to 60 with no listener set, so keeping it up to date does not
    // depend on the hook.
    EXPECT_EQ(logic.BestScore(), 60);
}

TEST_F(LogicCtrlTest, TablesKeepTheSheetOrderAndReadCellsWrittenAsText)
{
    LogicCtrl::Init();
    const LogicCtrl& logic = LogicCtrl::Instance();
    ASSERT_EQ(logic.FruitDataList().size(), 3u);
    EXPECT_EQ(logic.FruitDataList()[1], (game::FruitData{1, 350, 4}))
        << "\"350\" and \" 4 \" read as numbers";
    EXPECT_EQ(logic.FruitSkinList()[1], (game::FruitSkin{1, 1500}));
    ASSERT_EQ(logic.DegreeDataList().size(), 3u);
    EXPECT_EQ(logic.DegreeDataList()[1].colorType, 1);
    EXPECT_EQ(logic.DegreeDataList()[2].score, 3);

    // Loading again replaces the tables instead of appending to them.
    LogicCtrl::Init();
    // InitData runs here on an instance whose tables Init has already filled. Rows added to the
    // old ones would make the lists longer than 3.
    LogicCtrl::Instance().InitData();
    EXPECT_EQ(LogicCtrl::Instance().FruitDataList().size(), 3u);
    EXPECT_EQ(LogicCtrl::Instance().DegreeDataList().size(), 3u);
}

TEST_F(LogicCtrlTest, LookupsWrapRoundTheTables)
{
    LogicCtrl::Init();
    const LogicCtrl& logic = LogicCtrl::Instance();
    struct Case
    {
        int level;
        float scale;
        int coins;
        int colorType;
    };
    // Levels wrap over the three rows in both directions: 7 leaves 1, and -4 becomes 2 after
    // adding 3 twice. In C++ -4 % 3 is -1, so a bare remainder would index before the start of the
    // table.
    for (const Case c : {Case{0, 0.2f, 1, 3},
                         {1, 0.35f, 4, 1},
                         {2, 1.1f, 80, 2},
                         {3, 0.2f, 1, 3},
                         {7, 0.35f, 4, 1},
                         {-1, 1.1f, 80, 2},
                         {-3, 0.2f, 1, 3},
                         {-4, 1.1f, 80, 2}})
    {
        SCOPED_TRACE(c.level);
        EXPECT_FLOAT_EQ(logic.GetFruitScale(c.level), c.scale);
        EXPECT_EQ(logic.GetFruitScore(c.level), c.coins);
        EXPECT_EQ(logic.GetColorType(c.level), c.colorType);
    }
    EXPECT_EQ(logic.GetSkinPrice(0), 500);
    EXPECT_EQ(logic.GetSkinPrice(1), 1500);
    // The skin table has two rows, so index 2 comes back to the first price.
    EXPECT_EQ(logic.GetSkinPrice(2), 500);
}

TEST_F(LogicCtrlTest, AnEmptyTableIsAPlainError)
{
    // An empty array is a valid sheet and Init accepts it. The error comes only when a lookup
    // needs a row, because an index cannot be wrapped over a length of zero.
    env.WriteResource("JsonFile/fruitSkin.json", "[]");
    LogicCtrl::Init();
    try
    {
        LogicCtrl::Instance().GetSkinPrice(0);
        FAIL() << "no row to answer with";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("fruitSkin is empty"), std::string::npos) << e.what();
    }
    EXPECT_EQ(LogicCtrl::Instance().GetFruitScore(0), 1) << "the other tables are fine";
}

TEST_F(LogicCtrlTest, BrokenSheetsThrowNamingTheFault)
{
    struct Case
    {
        std::string sheet;
        const char* fragment;
    };
    // The brackets balance, so this text is well-formed JSON and only its depth can be the reason
    // to refuse it.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    for (const Case& c :
         {Case{R"([{"id": 0, "radius": 200}])", "no column \"value\""},
          {R"([{"id": 0, "radius": "big", "value": 1}])", "\"big\" is not a 32-bit integer"},
          {R"([{"id": 0, "radius": 2.5, "value": 1}])", "\"2.5\" is not a 32-bit integer"},
          {R"([{"id": 0, "radius": 99999999999, "value": 1}])", "is not a 32-bit integer"},
          {R"({"id": 0})", "is not an array of rows"},
          {R"([{"id": 0,)", "is not JSON"},
          // Found by fuzzing: a number too large for a double is the reader's
          // range error, not a syntax error, and escaped as such.
          {"[333E3333333333333333333333333333333333333333333333333333333333G33333333333]", "is not JSON"},
          {R"([{"id": 0, "radius": 1e400, "value": 1}])", "is not JSON"},
          {R"([3])", "is not an object"},
          // 400 KB nested 200,000 deep: reading it on would copy and print it by recursion.
          {deep, "is not JSON: nested deeper than 64 levels"}})
    {
        // Only the first 80 characters go into the trace, otherwise a failure on the deep sheet
        // would print all 400,000.
        SCOPED_TRACE(c.sheet.substr(0, 80));
        // Only the fruit sheet is replaced. The other two stay as SetUp wrote them, so the error
        // has to come from this one.
        env.WriteResource("JsonFile/fruitData.json", c.sheet);
        try
        {
            LogicCtrl::Init();
            FAIL() << "the sheet loaded";
        }
        catch (const std::logic_error& e)
        {
            // Catching std::logic_error is part of the check. The JSON library's own exceptions do
            // not derive from it, so one that got through untranslated would fail the test instead
            // of landing here.
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    // A sheet that is not there at all must end in the same exception type as a broken one.
    std::filesystem::remove(env.ResourcesDir() / "JsonFile/fruitData.json");
    EXPECT_THROW(LogicCtrl::Init(), std::logic_error);
}

TEST_F(LogicCtrlTest, InstanceBeforeInitIsAPlainError)
{
    // The two accessors differ on purpose: InstanceIfAny answers null when there is nothing, while
    // Instance throws, so its callers never get a null to check.
    EXPECT_EQ(LogicCtrl::InstanceIfAny(), nullptr);
    EXPECT_THROW(LogicCtrl::Instance(), std::logic_error);
}

TEST_F(LogicCtrlTest, RandomLevelsCoverZeroToThree)
{
    LogicCtrl::Init();
    std::set<int> seen;
    // If the four levels are equally likely, the chance of 400 draws missing one of them is far
    // below one in a billion, so the size check below does not fail by bad luck.
    for (int i = 0; i < 400; ++i)
    {
        const int level = LogicCtrl::Instance().GetRandomLevel();
        ASSERT_GE(level, 0);
        // The limit is 3 although the test sheet has only three rows, so the range of random
        // levels does not follow the table's length.
        ASSERT_LE(level, 3);
        seen.insert(level);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(DataMgrCells, ReadNumbersFromTheirText)
{
    EXPECT_EQ(DataMgr::GetInt(Json("12")), 12);
    EXPECT_EQ(DataMgr::GetInt(Json(12)), 12);
    EXPECT_EQ(DataMgr::GetInt(Json("-3")), -3);
    EXPECT_EQ(DataMgr::GetInt(Json("+3")), 3);
    // One leading plus is accepted, but not a second sign behind it. Empty text, trailing letters
    // and null throw as well, so a damaged cell never passes for a 0.
    EXPECT_THROW(DataMgr::GetInt(Json("+-3")), std::logic_error);
    EXPECT_THROW(DataMgr::GetInt(Json("")), std::logic_error);
    EXPECT_THROW(DataMgr::GetInt(Json("12abc")), std::logic_error);
    EXPECT_THROW(DataMgr::GetInt(Json(nullptr)), std::logic_error);
    // Nine billion does not fit in 32 bits, so this value shows that GetLong does not go through
    // the int reader.
    EXPECT_EQ(DataMgr::GetLong(Json("9000000000")), 9000000000LL);
    EXPECT_FLOAT_EQ(DataMgr::GetFloat(Json("0.25")), 0.25f);
    EXPECT_FLOAT_EQ(DataMgr::GetFloat(Json(1.5)), 1.5f);
    EXPECT_EQ(DataMgr::GetString(Json(7)), "7");
    EXPECT_EQ(DataMgr::GetString(Json("seven")), "seven");
}

TEST(FruitRows, FromTokensAndTextForms)
{
    const auto fruit = game::FruitData::FromToken(Json::parse(R"({"id": "4", "radius": 480, "value": "8"})"));
    EXPECT_EQ(fruit, (game::FruitData{4, 480, 8}));
    EXPECT_EQ(fruit.ToString(), "id: 4. radius: 480. value: 8.");
    const auto skin = game::FruitSkin::FromToken(Json::parse(R"({"id": 1, "price": "1500"})"));
    EXPECT_EQ(skin.ToString(), "id: 1. price: 1500.");
    EXPECT_EQ(game::JTokenEx::ToInt(Json("12")), 12);
    EXPECT_FLOAT_EQ(game::JTokenEx::ToFloat(Json("2.5")), 2.5f);
    // The row has no price column. Building a skin from it throws instead of giving a price of 0.
    EXPECT_THROW(game::FruitSkin::FromToken(Json::parse(R"({"id": 1})")), std::logic_error);
}

/// The sheets that ship with the game: one row per level, sizes and coin values that grow.
TEST(ShippedSheets, HoldOneRowPerFruitLevel)
{
    game_test::GameTestEnv env(/*ownResources=*/false);
    // The roots are cleared before the shipped directory is added, so the sheets can be found only
    // there. Both steps must come before Init, which loads the tables.
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(testing_support::SourceDir() / "data");
    LogicCtrl::Init();
    const LogicCtrl& logic = LogicCtrl::Instance();

    ASSERT_EQ(logic.FruitDataList().size(), 11u);
    ASSERT_EQ(logic.DegreeDataList().size(), 11u);
    for (int level = 0; level < 11; ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(logic.FruitDataList()[static_cast<std::size_t>(level)].id, level);
        EXPECT_EQ(logic.GetColorType(level), level + 1);
        // Level 0 has no smaller neighbour. Asking for level -1 would wrap to level 10, the
        // largest fruit, and the comparison would fail.
        if (level > 0)
        {
            EXPECT_GT(logic.GetFruitScale(level), logic.GetFruitScale(level - 1));
            EXPECT_GT(logic.GetFruitScore(level), logic.GetFruitScore(level - 1));
        }
    }
    // The largest fruit must be between five and six times the size of the smallest, which catches
    // a change to either end of the sheet that still keeps the sizes growing.
    const float ratio = logic.GetFruitScale(10) / logic.GetFruitScale(0);
    EXPECT_GT(ratio, 5.0f);
    EXPECT_LT(ratio, 6.0f);
    EXPECT_FLOAT_EQ(logic.GetFruitScale(11), logic.GetFruitScale(0));

    // One price per purchase step (skins 1 to 3), each dearer than the one before.
    ASSERT_EQ(logic.FruitSkinList().size(), static_cast<std::size_t>(LogicCtrl::SKIN_COUNT - 1));
    // A first price above zero, with each later one higher, makes all three prices positive.
    EXPECT_GT(logic.GetSkinPrice(0), 0);
    EXPECT_GT(logic.GetSkinPrice(1), logic.GetSkinPrice(0));
    EXPECT_GT(logic.GetSkinPrice(2), logic.GetSkinPrice(1));
}
} // namespace
