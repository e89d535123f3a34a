/** @file
 * The game played for real: the scene "MyScene" built from the shipped data, real physics,
 * time driven by fixed-step frames of 1/60 s. Merging (who moves, where the new fruit
 * appears, the top level, the test switch that stops all merges), scoring, the launcher's
 * refill timing, the fail line and its warning, revive, and the board surviving a scene
 * reload and a restart of the app.
 */
#include "ads/ad_ctrl.h"
#include "engine/core/debug_log.h"
#include "engine/core/layers.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/gui/text.h"
#include "engine/input/input.h"
#include "engine/physics/circle_collider_2d.h"
#include "engine/physics/rigid_body_2d.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/store/prefs.h"
#include "game/auto_player.h"
#include "game/board_codec.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_ctrl.h"
#include "game/game_stats.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "game/move_config.h"
#include "game/save_manager.h"
#include "gamesdk/cipher.h"
#include "screens/main_menu.h"
#include "screens/respawn_panel.h"
#include "tests/game/game_world.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
using engine::Vec3;
using game::BoxObj;
using game::BoxState;
using game::LevelState;
using game::LogicCtrl;
using game_test::TestWorld;

constexpr float DT = TestWorld::DT;

/// Frames in `seconds` of game time.
int Frames(double seconds)
{
    return static_cast<int>(std::lround(seconds / DT));
}

Vec3 PositionOf(const BoxObj& box)
{
    return box.GetTransform().LocalPosition();
}

/// Takes the launcher fruit, makes it `level`, moves it to `x` and lets go of it.
BoxObj& DropFromLauncher(TestWorld& w, int level, float x)
{
    game::LevelCtrl& level_ = w.RunningLevel();
    BoxObj* box = level_.CurrentThrowBoxObj();
    if (!box)
        throw std::logic_error("the launcher is empty");
    box->SetCurrentLevel(level);
    // A quick tap at x (press and release within one frame), as a finger drops it.
    w.Tap(w.ScreenPoint(x, 0.0f), 0);
    if (box->CurrentState() != BoxState::Normal)
        throw std::logic_error("the tap did not drop the launcher fruit");
    return *box;
}

/// Two fruits of `level` resting on the floor side by side, just touching, centred on `x`.
std::pair<BoxObj*, BoxObj*> SpawnTouchingPair(TestWorld& w, int level, float x = 0.0f)
{
    const float r = w.Radius(level) * 0.97f - 0.02f;
    const float y = w.RestingY(level);
    BoxObj& a = w.SpawnFruit(level, x - r, y);
    BoxObj& b = w.SpawnFruit(level, x + r, y);
    return {&a, &b};
}

/// The ids of the stored board ("save_all_box_data" decoded), or none when it cannot be read.
std::optional<std::set<std::string>> StoredIds()
{
    const auto bytes =
        GameSdk::Cipher::TryBytesFromBase64String(engine::Prefs::GetString(game::SaveManager::SAVE_NAME));
    if (!bytes)
        return std::nullopt;
    const auto records = game::BoardCodec::Decode(*bytes);
    if (!records)
        return std::nullopt;
    std::set<std::string> ids;
    for (const auto& [key, record] : *records)
        ids.insert(key);
    return ids;
}

std::set<std::string> IdsInPlay(const TestWorld& w)
{
    std::set<std::string> ids;
    for (BoxObj* box : w.Fruits())
        if (box->SaveData() && !box->SaveData()->id.empty())
            ids.insert(box->SaveData()->id);
    return ids;
}

// ---- Merging ------------------------------------------------------------------------------

// Two touching fruits of one level make one fruit of the next level, placed where one of them
// was (the staying one), not between them; level 10 is the top and never merges. The score
// grows by the new level + 1.
TEST(GameplayMerge, TouchingPairMakesOneFruitOfTheNextLevelUpToLevelTen)
{
    for (int level = 0; level <= game::MAX_LEVEL; ++level)
    {
        SCOPED_TRACE("pair of level " + std::to_string(level));
        TestWorld w;
        w.StartPlaying();
        auto [a, b] = SpawnTouchingPair(w, level);
        const float ax = PositionOf(*a).x;
        const float bx = PositionOf(*b).x;

        if (level == game::MAX_LEVEL)
        {
            w.StepSeconds(2.0);
            EXPECT_EQ(w.CountOfLevel(level), 2) << "two level-10 fruits stay side by side";
            EXPECT_EQ(w.Fruits().size(), 2u);
            EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 0);
            EXPECT_EQ(game::GameStats::Counters().merges, 0);
            continue;
        }

        const auto frames = w.StepUntil([&] { return w.CountOfLevel(level + 1) > 0; }, 60);
        ASSERT_TRUE(frames) << "no merge within 1 s";
        // The slide takes six frames, then the new fruit appears.
        EXPECT_GE(*frames, 6);
        EXPECT_LE(*frames, 9);
        BoxObj* merged = w.OnlyFruitOfLevel(level + 1);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(w.CountOfLevel(level), 0) << "both merged fruits leave play";
        EXPECT_EQ(w.Fruits().size(), 1u);
        const float x = PositionOf(*merged).x;
        EXPECT_LT(std::min(std::abs(x - ax), std::abs(x - bx)), 0.05f)
            << "the new fruit appears at the staying fruit's place, x = " << x << " (fruits at " << ax << ", "
            << bx << ")";
        EXPECT_EQ(merged->GetObject().Name(), "boxObj_" + std::to_string(level + 1));
        EXPECT_FALSE(merged->SaveData()->id.empty()) << "a merged fruit enters the saved board at once";
        EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), level + 2);
        EXPECT_EQ(game::GameStats::Counters().merges, 1);
    }
}

// A freshly dropped fruit that lands on a resting fruit of its level is the one that slides:
// the new fruit appears where the resting fruit lay.
TEST(GameplayMerge, DroppedFruitSlidesOntoTheRestingOne)
{
    TestWorld w;
    w.StartPlaying();
    BoxObj& resting = w.SpawnFruit(3, 1.5f, w.RestingY(3));
    w.StepSeconds(1.0);
    const Vec3 restPos = PositionOf(resting);
    ASSERT_NEAR(restPos.y, w.RestingY(3), 0.05f) << "the fruit did not come to rest on the floor";

    BoxObj& dropped = DropFromLauncher(w, 3, 1.5f);
    ASSERT_TRUE(dropped.isNewObj());
    ASSERT_TRUE(w.StepUntil([&] { return resting.CurrentState() == BoxState::Merge; }, 120))
        << "the dropped fruit never merged with the resting one";
    EXPECT_EQ(dropped.CurrentState(), BoxState::Merge);
    EXPECT_EQ(dropped.RigidBody(), nullptr) << "the moving fruit loses its body";
    EXPECT_NE(resting.RigidBody(), nullptr) << "the staying fruit keeps its body";

    Vec3 lastRestingPos = PositionOf(resting);
    const auto frames = w.StepUntil(
        [&]
        {
            if (w.CountOfLevel(4) > 0)
                return true;
            lastRestingPos = PositionOf(resting);
            return false;
        },
        20);
    ASSERT_TRUE(frames);
    BoxObj* merged = w.OnlyFruitOfLevel(4);
    ASSERT_NE(merged, nullptr);
    EXPECT_NEAR(PositionOf(*merged).x, lastRestingPos.x, 0.02f);
    EXPECT_NEAR(PositionOf(*merged).y, lastRestingPos.y, 0.05f);
    EXPECT_NEAR(PositionOf(*merged).x, restPos.x, 0.1f);
    EXPECT_EQ(w.CountOfLevel(3), 0);
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 5);
}

// The saved board through a merge: the new fruit's record is added at once and the merged
// fruits' records leave; a fruit dropped and merged within 0.5 s never gets a record (its
// delayed add dies with it), so no ghost is left behind.
TEST(GameplayMerge, MergeUpdatesTheSavedBoard)
{
    TestWorld w;
    w.StartPlaying();
    BoxObj& resting = w.SpawnFruit(2, -1.0f, w.RestingY(2));
    resting.AddSaveData();
    const std::string restingId = resting.SaveData()->id;
    w.StepSeconds(0.5);
    ASSERT_EQ(StoredIds(), std::set<std::string>{restingId});

    // Dropped from just above the resting fruit: it lands and merges within 0.5 s.
    BoxObj& dropped = DropFromLauncher(w, 2, -1.0f);
    dropped.GetTransform().SetLocalPosition({-1.0f, w.RestingY(2) + 2.0f, 0.0f});
    const double dropAt = TestWorld::Now();
    ASSERT_TRUE(w.StepUntil([&] { return w.CountOfLevel(3) > 0; }, Frames(0.45)));
    ASSERT_LT(TestWorld::Now() - dropAt, 0.5);
    BoxObj* merged = w.OnlyFruitOfLevel(3);
    ASSERT_NE(merged, nullptr);
    const std::string mergedId = merged->SaveData()->id;
    ASSERT_FALSE(mergedId.empty());
    w.StepFrames(1);
    EXPECT_EQ(StoredIds(), std::set<std::string>{mergedId});

    w.StepSeconds(1.0); // past the dropped fruit's delayed add
    EXPECT_EQ(StoredIds(), std::set<std::string>{mergedId});
    EXPECT_EQ(w.Board().SavedBoxDict.Count(), 1u);
    EXPECT_EQ(w.Fruits().size(), 1u);
}

// Who moves: a new fruit (dropped less than 3 s ago), else the faster one; with equal
// speeds the fruit whose contact handler ran stays.
TEST(GameplayMerge, MovingFruitIsTheNewOneElseTheFasterOne)
{
    struct RoleCase
    {
        const char* name;
        bool firstNew;
        bool otherNew;
        float firstSpeed;
        float otherSpeed;
        bool firstMoves;
    };
    const RoleCase cases[] = {
        {"the handler's fruit is new and slower", true, false, 0.5f, 2.0f, true},
        {"the other fruit is new and slower", false, true, 2.0f, 0.5f, false},
        {"both new: the handler's fruit", true, true, 0.5f, 2.0f, true},
        {"neither new, the handler's fruit faster", false, false, 2.0f, 0.5f, true},
        {"neither new, the other fruit faster", false, false, 0.5f, 2.0f, false},
        {"equal speeds: the handler's fruit stays", false, false, 1.0f, 1.0f, false},
    };
    for (const RoleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.StartPlaying();
        BoxObj& first = w.SpawnFruit(1, -2.5f, 0.0f);
        BoxObj& other = w.SpawnFruit(1, 2.5f, 0.0f);
        if (c.firstNew)
            first.OnDropBoxBoj();
        if (c.otherNew)
            other.OnDropBoxBoj();
        w.StepFrames(1); // the bodies exist and have fallen one step
        for (auto [box, speed] : {std::pair{&first, c.firstSpeed}, std::pair{&other, c.otherSpeed}})
        {
            box->RigidBody()->SetGravityScale(0.0f);
            box->RigidBody()->SetVelocity({0.0f, speed});
        }

        first.OnBeginMerger(other);
        BoxObj& moving = c.firstMoves ? first : other;
        BoxObj& staying = c.firstMoves ? other : first;
        EXPECT_EQ(moving.RigidBody(), nullptr) << "the moving fruit loses its body at once";
        EXPECT_NE(staying.RigidBody(), nullptr);
        EXPECT_EQ(first.CurrentState(), BoxState::Merge);
        EXPECT_EQ(other.CurrentState(), BoxState::Merge);

        Vec3 stayingPos = PositionOf(staying);
        const auto frames = w.StepUntil(
            [&]
            {
                if (w.CountOfLevel(2) > 0)
                    return true;
                stayingPos = PositionOf(staying);
                return false;
            },
            20);
        ASSERT_TRUE(frames);
        BoxObj* merged = w.OnlyFruitOfLevel(2);
        ASSERT_NE(merged, nullptr);
        EXPECT_NEAR(PositionOf(*merged).x, stayingPos.x, 0.01f);
        EXPECT_NEAR(PositionOf(*merged).y, stayingPos.y, 0.05f);
        EXPECT_EQ(w.CountOfLevel(1), 0);
    }
}

// The moving fruit slides onto the staying one over six frames, in even steps.
TEST(GameplayMerge, MovingFruitSlidesInSixFrames)
{
    TestWorld w;
    w.StartPlaying();
    BoxObj& first = w.SpawnFruit(2, -3.0f, 0.0f);
    BoxObj& other = w.SpawnFruit(2, 3.0f, 0.0f);
    first.OnDropBoxBoj(); // new: the first fruit moves
    first.OnBeginMerger(other);
    const Vec3 start = PositionOf(first);
    const Vec3 target = PositionOf(other);
    ASSERT_NEAR(start.x, -3.0f, 1e-4f);

    std::vector<float> xs;
    for (int i = 0; i < 6 && w.CountOfLevel(3) == 0; ++i)
    {
        xs.push_back(PositionOf(first).x);
        w.StepFrames(1);
    }
    ASSERT_EQ(xs.size(), 6u) << "the new fruit appeared before the slide ended";
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(xs[static_cast<std::size_t>(i)],
                    start.x + (target.x - start.x) * static_cast<float>(i) / 5.0f, 1e-3f)
            << "step " << i;
    EXPECT_EQ(w.CountOfLevel(3), 1) << "the new fruit appears on the frame after the slide's last step";
}

/// The model scale the pop animation gives a merged fruit at the end of frame `k` after the
/// one it was made in: the pass sets curve(elapsed / T) and waits two frames, elapsed growing
/// by one frame's time per pass. None once the pop has ended.
std::optional<float> PopScaleAt(int k, const game::MoveConfig& config)
{
    const int passes = k / 2;
    const float elapsed = static_cast<float>(passes) * DT;
    if (k >= 1 && (static_cast<float>((k + 1) / 2) * DT >= config.rotationT))
        return std::nullopt;
    return config.scaleCurves.Evaluate(elapsed / config.rotationT);
}

// A merged fruit pops: its model follows the scene's scale curve over the pop animation,
// then rests at its rest scale. (The appear animation belongs to the launcher fruit.)
TEST(GameplayMerge, MergedFruitPopsAlongTheScaleCurve)
{
    TestWorld w;
    w.StartPlaying();
    const game::MoveConfig* config = game::MoveConfig::InstanceIfAny();
    ASSERT_NE(config, nullptr);
    SpawnTouchingPair(w, 3);
    ASSERT_TRUE(w.StepUntil([&] { return w.CountOfLevel(4) > 0; }, 60));
    BoxObj* merged = w.OnlyFruitOfLevel(4);
    ASSERT_NE(merged, nullptr);
    const engine::Handle<BoxObj> handle(merged);
    EXPECT_EQ(merged->CurrentState(), BoxState::Rotation);
    EXPECT_TRUE(merged->isNewObj());
    for (int k = 0; k < Frames(1.0); ++k)
    {
        SCOPED_TRACE("frame " + std::to_string(k) + " of the pop");
        ASSERT_TRUE(handle.Get());
        const float scale = merged->modelObj->GetTransform().LocalScale().x;
        if (const auto expected = PopScaleAt(k, *config))
            EXPECT_NEAR(scale, *expected, 1e-3f);
        else
            EXPECT_NEAR(scale, merged->baseModelScale.x, 1e-5f);
        w.StepFrames(1);
    }
    EXPECT_EQ(merged->CurrentState(), BoxState::Normal);
    EXPECT_FALSE(merged->isNewObj()) << "a merged fruit counts as new until its pop ends";
}

// A merged fruit that touches a fruit of its new level merges again only from 66 % of its
// pop on; it is still new then, so it is the one that slides, and its pop ends early with
// the model back at its rest scale.
TEST(GameplayMerge, MergedFruitMergesAgainFromTwoThirdsOfItsPop)
{
    TestWorld w;
    w.StartPlaying();
    const float floorY = w.Layout().floorY;
    BoxObj& mover = w.SpawnFruit(1, -1.5f, w.RestingY(1));
    BoxObj& stayer = w.SpawnFruit(1, 0.0f, w.RestingY(1));
    // Touches the merged fruit (level 2, made where `stayer` is), not `stayer` itself.
    BoxObj& neighbour = w.SpawnFruit(2, 1.26f, w.RestingY(2));
    w.StepFrames(2);
    mover.OnDropBoxBoj();
    mover.OnBeginMerger(stayer);
    ASSERT_TRUE(w.StepUntil([&] { return w.CountOfLevel(2) == 2; }, 20));
    BoxObj* merged = nullptr;
    for (BoxObj* box : w.Fruits())
        if (box->CurrentLevel() == 2 && box != &neighbour)
            merged = box;
    ASSERT_NE(merged, nullptr);
    const engine::Handle<BoxObj> mergedHandle(merged);
    const Vec3 neighbourPos = PositionOf(neighbour);

    const auto frames = w.StepUntil([&] { return merged->CurrentState() == BoxState::Merge; }, Frames(1.0));
    ASSERT_TRUE(frames) << "the merged fruit never merged with its neighbour";
    const game::MoveConfig& config = game::MoveConfig::Instance();
    // Activated on the pass where elapsed / T reaches 0.66: frame 2 × ceil(0.66 T / dt) - 1.
    const int activation = 2 * static_cast<int>(std::ceil(0.66f * config.rotationT / DT)) - 1;
    EXPECT_GE(*frames, activation) << "the merged fruit merged before 66 % of its pop";
    EXPECT_EQ(merged->RigidBody(), nullptr) << "the merged fruit, still new, is the one that slides";
    EXPECT_NE(neighbour.RigidBody(), nullptr);
    w.StepFrames(2);
    ASSERT_TRUE(mergedHandle.Get());
    EXPECT_NEAR(merged->modelObj->GetTransform().LocalScale().x, merged->baseModelScale.x, 1e-5f)
        << "the pop ends early with the model at its rest scale";
    EXPECT_FALSE(merged->isNewObj());

    ASSERT_TRUE(w.StepUntil([&] { return w.CountOfLevel(3) > 0; }, 20));
    EXPECT_NEAR(PositionOf(*w.OnlyFruitOfLevel(3)).x, neighbourPos.x, 0.05f);
    EXPECT_GT(PositionOf(*w.OnlyFruitOfLevel(3)).y, floorY);
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 3 + 4);
}

// While the test switch is set no fruit merges at all, neither resting pairs nor a dropped
// fruit landing on its level; once it is cleared the touching fruits merge.
TEST(GameplayMerge, ForceEndStopsEveryMerge)
{
    TestWorld w;
    w.StartPlaying();
    BoxObj::IsForceEnd() = true;
    SpawnTouchingPair(w, 2, -2.5f);
    SpawnTouchingPair(w, 5, 2.0f);
    w.StepSeconds(0.5);
    DropFromLauncher(w, 2, -2.5f);
    w.StepSeconds(3.0);
    EXPECT_EQ(w.CountOfLevel(2), 3);
    EXPECT_EQ(w.CountOfLevel(5), 2);
    EXPECT_EQ(w.CountOfLevel(3) + w.CountOfLevel(6), 0);
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 0);
    EXPECT_EQ(game::GameStats::Counters().merges, 0);

    BoxObj::IsForceEnd() = false;
    // The fruits have fallen asleep meanwhile; a touch wakes them.
    for (BoxObj* box : w.Fruits())
        box->WakeUpBoxRigid();
    w.StepSeconds(1.0);
    EXPECT_EQ(w.CountOfLevel(6), 1) << "the level-5 pair merges once the switch is off";
    EXPECT_GE(w.CountOfLevel(3), 1) << "two of the level-2 fruits merge once the switch is off";
}

// A fruit that escapes the box falls into the collector zone, which takes it out of play,
// destroys it and drops its record from the saved board.
TEST(GameplayMerge, CollectorZoneRemovesAnEscapedFruit)
{
    TestWorld w;
    w.StartPlaying();
    BoxObj& inside = w.SpawnFruit(5, 0.0f, w.RestingY(5));
    inside.AddSaveData();
    BoxObj& escaped = w.SpawnFruit(3, 0.0f, w.Layout().floorY - 2.0f);
    escaped.AddSaveData();
    const engine::Handle<BoxObj> escapedHandle(escaped);
    const std::string insideId = inside.SaveData()->id;
    ASSERT_EQ(w.Board().SavedBoxDict.Count(), 2u);

    ASSERT_TRUE(w.StepUntil([&] { return !escapedHandle.Get(); }, Frames(2.0)))
        << "the escaped fruit was not collected";
    w.StepFrames(1);
    EXPECT_EQ(w.Fruits().size(), 1u);
    EXPECT_EQ(w.RunningLevel().LevelBoxList.size(), 1u);
    EXPECT_EQ(StoredIds(), std::set<std::string>{insideId});
}

// The blast pushes fruits in play away from its point with F × t², t = (R − d) / R, using the
// force and radius of combo step min(count, steps) (0 and 1 both take the first); a fruit on
// the point, at R or beyond, and the excluded fruit get nothing; the upward push is capped.
TEST(GameplayMerge, BlastPushesFruitsAwayByDistanceAndComboStep)
{
    struct BlastCase
    {
        const char* name;
        int combo;
        Vec3 offset;   ///< from the blast point
        bool excluded; ///< the fruit is the blast's own new fruit
    };
    const BlastCase cases[] = {
        {"combo 0: first step", 0, {1.0f, 0.0f, 0.0f}, false},
        {"combo 1: first step", 1, {-1.0f, 0.0f, 0.0f}, false},
        {"combo 2: second step", 2, {0.0f, -1.5f, 0.0f}, false},
        {"combo 5: last step", 5, {1.2f, 0.9f, 0.0f}, false},
        {"straight up and close: capped", 5, {0.0f, 0.1f, 0.0f}, false},
        {"on the point", 3, {0.03f, 0.0f, 0.0f}, false},
        {"at the radius", 1, {2.5f, 0.0f, 0.0f}, false},
        {"beyond the radius", 1, {0.0f, 3.0f, 0.0f}, false},
        {"the excluded fruit", 1, {1.0f, 0.0f, 0.0f}, true},
    };
    for (const BlastCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.StartPlaying();
        const game::MoveConfig& config = game::MoveConfig::Instance();
        ASSERT_TRUE(config.isOpenBoom);
        const Vec3 point{0.0f, -2.0f, 0.0f};
        BoxObj& fruit = w.SpawnFruit(0, point.x + c.offset.x, point.y + c.offset.y);
        w.StepFrames(1);
        engine::RigidBody2D& body = *fruit.RigidBody();
        body.SetGravityScale(0.0f);
        body.SetVelocity({0.0f, 0.0f});
        // The blast measures from the fruit's current place.
        fruit.GetTransform().SetLocalPosition(point + c.offset);
        w.StepFrames(1);
        body.SetVelocity({0.0f, 0.0f});

        w.RunningLevel().AddBoomForce(point, c.combo, c.excluded ? &fruit : nullptr);
        const std::size_t steps = config.boomForce.size();
        const std::size_t k = std::min(steps - 1, static_cast<std::size_t>(std::max(0, c.combo - 1)));
        const float force = config.boomForce[k];
        const float radius = config.boomRadiu[k];
        const Vec3 d = PositionOf(fruit) - point;
        const float dist = std::hypot(d.x, d.y);
        engine::Vec2 impulse{0.0f, 0.0f};
        if (!c.excluded && dist >= 0.05f)
        {
            const float t = std::max(0.0f, (radius - dist) / radius);
            impulse = {d.x / dist * force * t * t, std::min(d.y / dist * force * t * t, 10.0f)};
        }
        const engine::Vec2 v = body.Velocity();
        EXPECT_NEAR(v.x * body.Mass(), impulse.x, 1e-3f);
        EXPECT_NEAR(v.y * body.Mass(), impulse.y, 1e-3f);
        if (std::string(c.name).find("capped") != std::string::npos)
        {
            EXPECT_NEAR(v.y * body.Mass(), 10.0f, 1e-3f);
        }
    }
}

// ---- Scoring ------------------------------------------------------------------------------

// A merge producing level L adds L + 1 to the current score and raises the best score when
// the score passes it; both are stored, and the HUD shows the score.
TEST(GameplayScore, MergeAddsNewLevelPlusOneAndRaisesTheBest)
{
    struct ScoreCase
    {
        int pairLevel;
        int scoreBefore;
        int bestBefore;
        int score;
        int best;
    };
    const ScoreCase cases[] = {
        {0, 0, 0, 2, 2},                         // level 1 scores 2
        {5, 10, 100, 17, 100},                   // level 6 scores 7; the best stays above
        {6, 95, 100, 103, 103},                  // level 7 scores 8 and passes the best
        {9, 0, 0, 11, 11},                       // level 10 scores 11
        {0, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the top score stays the top
        {3, INT_MAX - 2, 100, INT_MAX, INT_MAX}, // a merge past the top stops there
    };
    for (const ScoreCase& c : cases)
    {
        SCOPED_TRACE("pair of level " + std::to_string(c.pairLevel));
        TestWorld w;
        LogicCtrl::Instance().SetBestScore(c.bestBefore);
        LogicCtrl::Instance().SetCurrentScore(c.scoreBefore);
        w.StartPlaying();
        SpawnTouchingPair(w, c.pairLevel);
        ASSERT_TRUE(w.StepUntil([&] { return w.CountOfLevel(c.pairLevel + 1) > 0; }, 60));
        EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), c.score);
        EXPECT_EQ(LogicCtrl::Instance().BestScore(), c.best);
        w.StepFrames(1);
        EXPECT_EQ(engine::Prefs::GetInt(LogicCtrl::KEY_CURRENT_SCORE), c.score);
        EXPECT_EQ(engine::Prefs::GetInt(LogicCtrl::KEY_BEST_SCORE), c.best);
        game::MainMenu* menu = game::MainMenu::InstanceIfAny();
        ASSERT_TRUE(menu && menu->scoreText.Get());
        EXPECT_EQ(menu->scoreText->GetText(), std::to_string(c.score));
    }
}

// Two merges in one game add up.
TEST(GameplayScore, MergesAddUp)
{
    TestWorld w;
    w.StartPlaying();
    SpawnTouchingPair(w, 0, -3.0f);
    SpawnTouchingPair(w, 3, 2.0f);
    w.StepSeconds(1.0);
    EXPECT_EQ(w.CountOfLevel(1), 1);
    EXPECT_EQ(w.CountOfLevel(4), 1);
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 2 + 5);
    EXPECT_EQ(game::GameStats::Counters().merges, 2);
    EXPECT_EQ(game::GameStats::Counters().maxLevel, 4);
}

// ---- The launcher -------------------------------------------------------------------------

// The first fruit enters the launcher 0.5 s after the level starts, as a still, colliderless
// fruit of level 0 to 3 at the launcher's place on the "Throw" layer, under the finger's
// control and not in play; the fail line switches on at 1 s.
TEST(GameplayLauncher, FirstFruitHalfASecondAfterTheStart)
{
    TestWorld w;
    w.StepFrames(1); // the scene's start steps: the level is cloned and begins
    const double begin = TestWorld::Now() - DT;
    game::LevelCtrl& level = w.RunningLevel();
    ASSERT_EQ(level.CurrentThrowBoxObj(), nullptr);
    ASSERT_FALSE(w.FailLine().IsChecking());

    const auto frames = w.StepUntil([&] { return level.CurrentThrowBoxObj() != nullptr; }, 120);
    ASSERT_TRUE(frames);
    const double filledAfter = TestWorld::Now() - begin;
    EXPECT_GE(filledAfter, 0.5 - 1e-6);
    EXPECT_LE(filledAfter, 0.5 + 2 * DT + 1e-6);

    BoxObj& fruit = *level.CurrentThrowBoxObj();
    EXPECT_GE(fruit.CurrentLevel(), 0);
    EXPECT_LE(fruit.CurrentLevel(), 3);
    EXPECT_EQ(fruit.CurrentState(), BoxState::Create);
    EXPECT_EQ(fruit.GetObject().Name(), "throw");
    EXPECT_EQ(fruit.GetObject().Layer(), engine::Layers::NameToLayer("Throw"));
    ASSERT_NE(fruit.RigidBody(), nullptr);
    EXPECT_TRUE(fruit.RigidBody()->IsKinematic());
    auto* collider = fruit.GetObject().GetComponentInChildren<engine::CircleCollider2D>(true);
    ASSERT_NE(collider, nullptr);
    EXPECT_FALSE(collider->IsEnabled());
    EXPECT_NEAR(PositionOf(fruit).x, 0.0f, 1e-5f);
    EXPECT_NEAR(PositionOf(fruit).y, w.Layout().launcherY, 1e-5f);
    EXPECT_TRUE(w.Fruits().empty()) << "the launcher fruit is not in play";
    EXPECT_EQ(level.clickArea->CurClickObj(), &fruit);
    EXPECT_TRUE(fruit.SaveData()->id.empty()) << "the launcher fruit has no record";
    // It appears with its appear animation: small at first, at its rest scale 0.22 s later.
    EXPECT_LT(fruit.modelObj->GetTransform().LocalScale().x, 0.6f);
    w.StepSeconds(0.3);
    EXPECT_NEAR(fruit.modelObj->GetTransform().LocalScale().x, 1.0f, 1e-4f);

    ASSERT_FALSE(w.StepUntil([&] { return TestWorld::Now() - begin >= 1.0 - 2 * DT; }, 60) == std::nullopt);
    EXPECT_FALSE(w.FailLine().IsChecking()) << "the fail line switches on at 1 s, not before";
    w.StepFrames(3);
    EXPECT_TRUE(w.FailLine().IsChecking());
    EXPECT_EQ(level.CurrentThrowBoxObj(), &fruit) << "the 1 s refill leaves a full launcher alone";
}

// After a drop the next fruit comes no sooner than 1 s later, and within the watch's 0.3 s
// period after that, wherever in that period the drop falls.
TEST(GameplayLauncher, RefillOneSecondAfterADrop)
{
    for (double phase : {0.0, 0.1, 0.2, 0.25})
    {
        SCOPED_TRACE("drop " + std::to_string(phase) + " s into the watch period");
        TestWorld w;
        w.StartPlaying();
        w.StepSeconds(phase);
        game::LevelCtrl& level = w.RunningLevel();
        BoxObj& dropped = DropFromLauncher(w, 0, -2.0f);
        const double dropAt = TestWorld::Now();
        EXPECT_EQ(level.CurrentThrowBoxObj(), nullptr);
        EXPECT_EQ(dropped.CurrentState(), BoxState::Normal);
        EXPECT_EQ(dropped.GetObject().Layer(), engine::Layers::NameToLayer("BoxLayer"));
        EXPECT_EQ(w.Fruits().size(), 1u);

        ASSERT_TRUE(w.StepUntil([&] { return level.CurrentThrowBoxObj() != nullptr; }, Frames(2.0)))
            << "no refill within 2 s of the drop";
        const double after = TestWorld::Now() - dropAt;
        EXPECT_GE(after, 1.0 - 1e-6);
        EXPECT_LE(after, 1.3 + 2 * DT);
        EXPECT_NE(level.CurrentThrowBoxObj(), &dropped);
    }
}

// Two drops in quick succession: the second finds the launcher empty and does nothing,
// through the level and through the input surface alike.
TEST(GameplayLauncher, SecondQuickDropDoesNothing)
{
    TestWorld w;
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    level.DropNewBox();
    level.DropNewBox();
    w.StepFrames(1);
    level.DropNewBox();
    EXPECT_EQ(w.Fruits().size(), 1u);
    EXPECT_EQ(game::GameStats::Counters().drops, 1);

    w.StepSeconds(1.4);
    ASSERT_NE(level.CurrentThrowBoxObj(), nullptr);
    // Two fingers tap in the same frame, then a third taps and a fourth drags.
    engine::Input& input = *engine::Input::Instance();
    input.InjectPointer(0, w.ScreenPoint(2.0f, 0.0f), true);
    input.InjectPointer(1, w.ScreenPoint(-2.0f, 0.0f), true);
    w.StepFrames(1);
    input.InjectPointer(0, w.ScreenPoint(2.0f, 0.0f), false);
    input.InjectPointer(1, w.ScreenPoint(-2.0f, 0.0f), false);
    w.StepFrames(1);
    w.Tap(w.ScreenPoint(-3.0f, 0.0f));
    w.Drag(w.ScreenPoint(-3.0f, 0.0f), w.ScreenPoint(1.0f, 0.0f));
    EXPECT_EQ(w.Fruits().size(), 2u);
    EXPECT_EQ(game::GameStats::Counters().drops, 2);
    EXPECT_NEAR(PositionOf(*w.Fruits()[1]).x, 2.0f, 0.05f) << "the first tap placed and dropped the fruit";
}

// The launcher is not refilled while a merge runs (the two fruits sliding together, then
// the new fruit's pop): it waits until every fruit in play is Normal again.
TEST(GameplayLauncher, NoRefillWhileAMergeRuns)
{
    TestWorld w;
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    DropFromLauncher(w, 0, -3.5f);
    const double dropAt = TestWorld::Now();
    // The merge starts one frame before the earliest refill and runs through it.
    w.StepFrames(Frames(1.0) - 2);
    SpawnTouchingPair(w, 4, 1.5f);

    std::optional<double> refillAt;
    double lastWorkAt = 0.0;
    for (int frame = 0; frame < Frames(3.0) && !refillAt; ++frame)
    {
        w.StepFrames(1);
        if (level.IsHasBoxWork())
            lastWorkAt = TestWorld::Now();
        if (level.CurrentThrowBoxObj())
        {
            refillAt = TestWorld::Now();
            for (BoxObj* box : w.Fruits())
                EXPECT_EQ(box->CurrentState(), BoxState::Normal)
                    << "the launcher was refilled during a merge";
        }
    }
    ASSERT_TRUE(refillAt) << "no refill within 3 s after the merge";
    ASSERT_EQ(w.CountOfLevel(5), 1) << "the merge did not happen";
    EXPECT_GT(lastWorkAt, dropAt + 1.0) << "the merge did not run at the moment of the refill";
    EXPECT_GT(*refillAt, lastWorkAt);
    EXPECT_LE(*refillAt - lastWorkAt, 0.3 + 2 * DT) << "the refill comes at the next watch check";
}

// A fruit that is not Normal (restoring, merging, popping) holds the launcher empty for as
// long as it lasts; the watch refills it within 0.3 s once the fruit is Normal.
TEST(GameplayLauncher, FruitThatIsNotNormalHoldsTheLauncherEmpty)
{
    for (BoxState state : {BoxState::Create, BoxState::Merge, BoxState::Rotation})
    {
        SCOPED_TRACE("state " + std::to_string(static_cast<int>(state)));
        TestWorld w;
        w.StartPlaying();
        game::LevelCtrl& level = w.RunningLevel();
        DropFromLauncher(w, 1, 3.0f);
        BoxObj& busy = w.SpawnFruit(6, -2.0f, w.RestingY(6), state);
        w.StepSeconds(3.0);
        EXPECT_EQ(level.CurrentThrowBoxObj(), nullptr);
        busy.SetCurrentState(BoxState::Normal);
        const auto frames = w.StepUntil([&] { return level.CurrentThrowBoxObj() != nullptr; }, Frames(1.0));
        ASSERT_TRUE(frames);
        EXPECT_LE(*frames, Frames(0.3) + 2);
    }
}

// The fast-compose control replaces the launcher fruit with a level-7 fruit, ready to drop.
TEST(GameplayLauncher, FastComposePutsALevelSevenFruitIntoTheLauncher)
{
    TestWorld w;
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    const engine::Handle<BoxObj> old(level.CurrentThrowBoxObj());
    game::MainMenu::Instance().FastCompose();
    BoxObj* fruit = level.CurrentThrowBoxObj();
    ASSERT_NE(fruit, nullptr);
    EXPECT_EQ(fruit->CurrentLevel(), 7);
    EXPECT_EQ(fruit->CurrentState(), BoxState::Create);
    EXPECT_EQ(level.clickArea->CurClickObj(), fruit);
    w.StepFrames(1);
    EXPECT_FALSE(old.Get()) << "the old launcher fruit is destroyed";
    EXPECT_TRUE(w.Fruits().empty());
    w.Tap(w.ScreenPoint(0.0f, 0.0f));
    ASSERT_EQ(w.Fruits().size(), 1u);
    EXPECT_EQ(w.Fruits()[0]->CurrentLevel(), 7);
}

// ---- The fail line ------------------------------------------------------------------------

/// Local y that puts the top of `box` `gap` below the fail line (negative: above it).
float YWithTopBelowLine(TestWorld& w, BoxObj& box, float gap)
{
    const float lineY = w.FailLine().GetTransform().LocalPosition().y;
    return lineY - box.GetHalfHeightY() - gap;
}

void MoveTo(BoxObj& box, float y)
{
    const Vec3 p = PositionOf(box);
    box.GetTransform().SetLocalPosition({p.x, y, p.z});
}

// A fruit resting with its top 0.01 above the line ends the game after 3 s; one frame below
// the line resets the timer, so the 3 s start again from there.
TEST(GameplayFailLine, ThreeSecondsAboveTheLineWithoutABreakEndTheGame)
{
    struct FailCase
    {
        const char* name;
        int framesBeforeDip; ///< -1: no dip
    };
    const FailCase cases[] = {
        {"no break", -1},
        {"one frame below after 2.9 s", Frames(2.9)},
        {"one frame below after 1 s", Frames(1.0)},
    };
    for (const FailCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.StartPlaying();
        game::LevelCtrl& level = w.RunningLevel();
        BoxObj& fruit = w.SpawnFruit(2, 0.0f, 0.0f, BoxState::Create);
        w.StepSeconds(0.3); // the appear animation changes the picture's size at first
        ASSERT_GT(fruit.GetHalfHeightY(), 0.1f) << "the fruit pictures are missing (build generated_assets)";
        const float above = YWithTopBelowLine(w, fruit, -0.01f);
        const float below = YWithTopBelowLine(w, fruit, 0.01f);
        MoveTo(fruit, above);

        if (c.framesBeforeDip >= 0)
        {
            w.StepFrames(c.framesBeforeDip);
            EXPECT_EQ(level.LevelState(), LevelState::InGame);
            EXPECT_NEAR(w.FailLine().OverTime(), c.framesBeforeDip * DT, 1e-3);
            MoveTo(fruit, below);
            w.StepFrames(1);
            EXPECT_EQ(w.FailLine().OverTime(), 0.0f) << "one frame below the line resets the timer";
            MoveTo(fruit, above);
        }
        const auto frames =
            w.StepUntil([&] { return level.LevelState() == LevelState::GameOver; }, Frames(4.0));
        ASSERT_TRUE(frames) << "no game over within 4 s above the line";
        EXPECT_GE(*frames, Frames(3.0) - 1) << "game over before 3 s above the line";
        EXPECT_LE(*frames, Frames(3.0) + 1);
        EXPECT_FALSE(w.FailLine().IsChecking()) << "the check switches itself off at game over";
    }
}

// Game over sets the saved board aside for the revive offer and stores an empty board.
TEST(GameplayFailLine, GameOverSetsTheBoardAside)
{
    TestWorld w;
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    BoxObj& low = w.SpawnFruit(4, -2.0f, w.RestingY(4));
    low.AddSaveData();
    BoxObj& high = w.SpawnFruit(2, 2.0f, 0.0f, BoxState::Create);
    high.AddSaveData();
    MoveTo(high, YWithTopBelowLine(w, high, -0.2f));
    ASSERT_EQ(w.Board().SavedBoxDict.Count(), 2u);

    ASSERT_TRUE(w.StepUntil([&] { return level.LevelState() == LevelState::GameOver; }, Frames(3.5)));
    ASSERT_TRUE(level.TempBoxData().has_value());
    EXPECT_EQ(level.TempBoxData()->Count(), 2u);
    EXPECT_TRUE(w.Board().SavedBoxDict.Empty());
    EXPECT_EQ(StoredIds(), std::set<std::string>{}) << "an empty board is stored, not an absent key";

    // While the offer is open: no merge, and a tap does not drop the fruit in the launcher
    // (it would enter the cleared board and come back at the next start).
    auto [a, b] = SpawnTouchingPair(w, 1, 2.0f);
    const engine::Handle<BoxObj> pair[] = {a, b};
    const engine::Handle<BoxObj> waiting(level.CurrentThrowBoxObj());
    ASSERT_TRUE(waiting.Get());
    const int drops = game::GameStats::Counters().drops;
    w.Tap(w.ScreenPoint(0.0f, 0.0f));
    w.StepSeconds(2.0);
    EXPECT_TRUE(pair[0].Get() && pair[1].Get()) << "a pair merged during the revive offer";
    EXPECT_EQ(level.CurrentThrowBoxObj(), waiting.Get()) << "the launcher fruit was dropped or replaced";
    EXPECT_EQ(game::GameStats::Counters().drops, drops);
    w.StepSeconds(5.5); // two board saves
    EXPECT_EQ(StoredIds(), std::set<std::string>{}) << "the cleared board gained a fruit";
}

// A just-dropped fruit that passes the line while it falls does not count for its first second.
TEST(GameplayFailLine, JustDroppedFruitIsIgnoredForOneSecond)
{
    TestWorld w;
    w.StartPlaying();
    BoxObj& dropped = DropFromLauncher(w, 3, 0.0f);
    const float lineY = w.FailLine().GetTransform().LocalPosition().y;
    bool wasAbove = false;
    for (int frame = 0; frame < Frames(0.95); ++frame)
    {
        w.StepFrames(1);
        wasAbove = wasAbove || PositionOf(dropped).y + dropped.GetHalfHeightY() > lineY;
        ASSERT_EQ(w.FailLine().OverTime(), 0.0f) << "frame " << frame;
        ASSERT_FALSE(w.WarningShown());
    }
    EXPECT_TRUE(wasAbove) << "the dropped fruit never passed the line";
    w.StepSeconds(0.2);
    EXPECT_FALSE(dropped.isDropBoxObj());
    EXPECT_LT(w.FailLine().GetClosestDistanceY(), 1000.0f) << "after 1 s the fruit counts";
}

// Fruits within the warning distance of the line for 1 s show the warning; one frame outside
// hides it and starts the second again. Below the line the game never ends.
TEST(GameplayFailLine, WarningAfterOneSecondWithinTheWarningDistance)
{
    TestWorld w;
    w.StartPlaying();
    game::CheckFail& fail = w.FailLine();
    const float lineY = fail.GetTransform().LocalPosition().y;
    EXPECT_NEAR(fail.LastWarningDistance(), (lineY - game::CheckFail::maxDepth) / 6.0f, 1e-5f);
    const float within = fail.LastWarningDistance() * 0.5f;
    const float outside = fail.LastWarningDistance() * 1.5f;

    BoxObj& fruit = w.SpawnFruit(3, -1.0f, 0.0f, BoxState::Create);
    w.StepSeconds(0.3); // the appear animation changes the picture's size at first
    MoveTo(fruit, YWithTopBelowLine(w, fruit, within));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        w.StepFrames(Frames(1.0) - 3);
        EXPECT_FALSE(w.WarningShown()) << "the warning shows before 1 s";
        const auto frames = w.StepUntil([&] { return w.WarningShown(); }, 6);
        ASSERT_TRUE(frames) << "no warning after 1 s within the warning distance";
        EXPECT_GE(w.FailLine().LastWarningTime(), 1.0f - 1e-4f);
        w.StepSeconds(1.0);
        EXPECT_TRUE(w.WarningShown()) << "the warning stays while the fruit stays";

        MoveTo(fruit, YWithTopBelowLine(w, fruit, outside));
        w.StepFrames(1);
        EXPECT_FALSE(w.WarningShown());
        EXPECT_EQ(fail.LastWarningTime(), 0.0f);
        MoveTo(fruit, YWithTopBelowLine(w, fruit, within));
    }
    EXPECT_EQ(fail.OverTime(), 0.0f);
    EXPECT_EQ(w.RunningLevel().LevelState(), LevelState::InGame);

    // The warning graphic lies across the screen at the fail line's height.
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    auto* rect = dynamic_cast<engine::RectTransform*>(&game::MainMenu::Instance().deadLine->GetTransform());
    ASSERT_NE(rect, nullptr);
    const engine::Vec2 lineOnScreen = engine::RectTransformUtility::WorldToScreenPoint(
        engine::RectTransformUtility::CameraFor(*rect, camera), rect->TransformPoint({0.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(lineOnScreen.y, camera->WorldToScreenPoint(fail.GetTransform().Position()).y, 1.0f);
}

// An empty board (only the launcher fruit, above the line but not in play) never warns and
// never ends the game.
TEST(GameplayFailLine, EmptyBoardNeverWarnsOrFails)
{
    TestWorld w;
    w.StartPlaying();
    for (int frame = 0; frame < Frames(5.0); ++frame)
    {
        w.StepFrames(1);
        ASSERT_FALSE(w.WarningShown());
    }
    EXPECT_EQ(w.FailLine().OverTime(), 0.0f);
    EXPECT_EQ(w.RunningLevel().LevelState(), LevelState::InGame);
}

// ---- Revive -------------------------------------------------------------------------------

// Revive keeps the fruits of level 3 or more in the lower half of the screen and removes the
// rest (every fruit of level 0 to 2, and high fruits); the saved board holds exactly the
// fruits that stay, including one that entered the board while the offer was open; the fail
// line starts again from 0 and the level is in game.
TEST(GameplayRevive, KeepsOnlyLowFruitsOfLevelThreeOrMore)
{
    struct ReviveCase
    {
        int level;
        float y; ///< local y; the screen's middle is at 0
        bool stays;
    };
    const ReviveCase cases[] = {
        {2, -5.0f, false}, {0, -6.0f, false}, {5, 2.0f, false},  {3, 0.3f, false}, {9, 1.5f, false},
        {5, -5.0f, true},  {3, -0.3f, true},  {10, -5.0f, true}, {4, -3.0f, true},
    };
    TestWorld w;
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    std::vector<std::pair<engine::Handle<BoxObj>, bool>> fruits;
    float x = -4.0f;
    for (const ReviveCase& c : cases)
    {
        BoxObj& box = w.SpawnFruit(c.level, x, c.y, BoxState::Create);
        box.AddSaveData();
        fruits.emplace_back(&box, c.stays);
        x += 1.0f;
    }
    // The fruit that ends the game: above the line, and high on the screen.
    BoxObj& top = w.SpawnFruit(4, 0.0f, 0.0f, BoxState::Create);
    top.AddSaveData();
    MoveTo(top, YWithTopBelowLine(w, top, -0.1f));
    fruits.emplace_back(&top, false);

    ASSERT_TRUE(w.StepUntil([&] { return level.LevelState() == LevelState::GameOver; }, Frames(3.5)));
    // A record that enters the board during the offer (a fruit's delayed add).
    BoxObj& late = w.SpawnFruit(6, 3.0f, -4.0f, BoxState::Create);
    late.AddSaveData();
    fruits.emplace_back(&late, true);
    w.StepSeconds(1.0);

    game::GameCtrl::Instance().ReviveGame();
    w.StepFrames(1);
    std::set<std::string> expectedIds;
    for (std::size_t i = 0; i < fruits.size(); ++i)
    {
        SCOPED_TRACE("fruit " + std::to_string(i));
        BoxObj* box = fruits[i].first.Get();
        EXPECT_EQ(box != nullptr, fruits[i].second);
        if (box)
            expectedIds.insert(box->SaveData()->id);
    }
    EXPECT_EQ(w.Fruits().size(), expectedIds.size());
    EXPECT_EQ(IdsInPlay(w), expectedIds);
    std::set<std::string> liveIds;
    for (const auto& [id, record] : w.Board().SavedBoxDict)
        liveIds.insert(id);
    EXPECT_EQ(liveIds, expectedIds) << "the live board holds exactly the fruits that stay";
    EXPECT_EQ(StoredIds(), expectedIds) << "the stored board holds exactly the fruits that stay";
    EXPECT_FALSE(level.TempBoxData().has_value());
    EXPECT_EQ(level.LevelState(), LevelState::InGame);
    EXPECT_TRUE(w.FailLine().IsChecking());
    EXPECT_EQ(w.FailLine().OverTime(), 0.0f);
}

// ---- The board across a reload and a restart ----------------------------------------------

struct SavedFruit
{
    int level;
    Vec3 position;
};

/// A board of fruits with records made the three ways a fruit gets one: a drop (0.5 s
/// later), a merge, and a fruit made with its record (as a merge does); then settled and
/// written by the periodic save. Returns the records by id.
std::map<std::string, SavedFruit> PlayABoard(TestWorld& w)
{
    w.StartPlaying();
    DropFromLauncher(w, 6, -3.0f);
    SpawnTouchingPair(w, 2, 2.5f);
    BoxObj& made = w.SpawnFruit(8, 0.5f, 0.0f);
    made.AddSaveData();
    w.StepSeconds(10.0); // settled, and written by the periodic save since (at 11 s)
    std::map<std::string, SavedFruit> board;
    for (BoxObj* box : w.Fruits())
    {
        EXPECT_FALSE(box->SaveData()->id.empty()) << box->GetObject().Name() << " has no record";
        board[box->SaveData()->id] = {box->CurrentLevel(), PositionOf(*box)};
    }
    EXPECT_EQ(board.size(), 3u);
    return board;
}

void ExpectRestored(TestWorld& w, const std::map<std::string, SavedFruit>& saved)
{
    game::LevelCtrl& level = w.RunningLevel();
    const auto fruits = w.Fruits();
    ASSERT_EQ(fruits.size(), saved.size());
    for (BoxObj* box : fruits)
    {
        const std::string& id = box->SaveData()->id;
        SCOPED_TRACE(id);
        auto it = saved.find(id);
        ASSERT_NE(it, saved.end()) << "a fruit was restored with a new id";
        EXPECT_EQ(box->CurrentLevel(), it->second.level);
        EXPECT_NEAR(PositionOf(*box).x, it->second.position.x, 0.01f);
        EXPECT_NEAR(PositionOf(*box).y, it->second.position.y, 0.01f);
        EXPECT_EQ(box->CurrentState(), BoxState::Create) << "a restored fruit holds still at first";
        EXPECT_EQ(box->GetObject().Name(), "boxObj_" + std::to_string(it->second.level));
    }
    EXPECT_EQ(level.CurrentThrowBoxObj(), nullptr) << "restored before the first launcher fruit";

    w.StepSeconds(0.15);
    for (BoxObj* box : w.Fruits())
        EXPECT_EQ(box->CurrentState(), BoxState::Normal) << "restored fruits move 0.1 s after the load";
    w.StepSeconds(1.0);
    EXPECT_EQ(w.Fruits().size(), saved.size()) << "the restored board is not stable";
    std::set<std::string> ids;
    for (const auto& [id, fruit] : saved)
        ids.insert(id);
    EXPECT_EQ(IdsInPlay(w), ids);
    EXPECT_EQ(StoredIds(), ids) << "the restored fruits keep writing under their old ids";
}

TEST(GameplayBoard, SurvivesASceneReload)
{
    TestWorld w;
    const auto saved = PlayABoard(w);
    ASSERT_FALSE(HasFailure());
    w.ReloadScene();
    ExpectRestored(w, saved);
}

TEST(GameplayBoard, SurvivesARestartOfTheApp)
{
    testing_support::TempDir dataDir;
    std::map<std::string, SavedFruit> saved;
    {
        TestWorld w(dataDir.Path());
        saved = PlayABoard(w);
    }
    ASSERT_FALSE(HasFailure());
    TestWorld w(dataDir.Path());
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 4) << "the score of the merge survives too";
    w.StepFrames(1);
    ExpectRestored(w, saved);
}

// One stored record that no fruit can have (a level outside 0..10, a place or rotation that
// is not a finite number, a place far outside the box) is skipped with a warning; the six
// valid fruits come back, stay put, and the next write stores exactly them.
TEST(GameplayBoard, ARecordNoFruitCanHaveIsSkippedAndTheOthersComeBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct BadCase
    {
        const char* name;
        void (*spoil)(game::BoxData&, float, float);
    };
    const BadCase cases[] = {
        {"level 11", [](game::BoxData& b, float, float) { b.level = 11; }},
        {"level -1", [](game::BoxData& b, float, float) { b.level = -1; }},
        {"NaN x", [](game::BoxData& b, float n, float) { b.posX = n; }},
        {"infinite y", [](game::BoxData& b, float, float i) { b.posY = i; }},
        {"-infinite z", [](game::BoxData& b, float, float i) { b.posZ = -i; }},
        {"NaN rotation", [](game::BoxData& b, float n, float) { b.rotZ = n; }},
        {"far outside", [](game::BoxData& b, float, float) { b.posX = 1e6f; }},
        // Beside the box, under its floor, above the screen: such a fruit fell for ever
        // outside the box while it was counted on the board.
        {"x = 50", [](game::BoxData& b, float, float) { b.posX = 50.0f; }},
        {"beside the left wall", [](game::BoxData& b, float, float) { b.posX = -5.5f; }},
        {"under the floor", [](game::BoxData& b, float, float) { b.posY = -9.0f; }},
        {"above the screen", [](game::BoxData& b, float, float) { b.posY = 10.5f; }},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dataDir;
        game::BoxRecords board;
        std::set<std::string> validIds;
        const int levels[] = {0, 1, 2, 3, 0, 1};
        for (int i = 0; i < 6; ++i)
        {
            game::BoxData b;
            b.id = "00000000-0000-4000-8000-00000000000" + std::to_string(i);
            b.level = levels[i];
            b.posX = -3.75f + 1.5f * static_cast<float>(i);
            b.posY = -6.5f;
            board.emplace_back(b.id, b);
            validIds.insert(b.id);
        }
        game::BoxData bad;
        bad.id = "00000000-0000-4000-8000-0000000000ff";
        bad.level = 2;
        bad.posY = -2.0f;
        c.spoil(bad, nan, inf);
        board.insert(board.begin() + 3, {bad.id, bad});
        ASSERT_TRUE(engine::Prefs::Open(dataDir.Path()));
        engine::Prefs::SetString(game::SaveManager::SAVE_NAME,
                                 GameSdk::Cipher::BytesToBase64String(game::BoardCodec::Encode(board)));
        ASSERT_TRUE(engine::Prefs::Save());
        engine::Prefs::Close();

        engine::LogCapture log;
        TestWorld w(dataDir.Path());
        w.StepSeconds(3.0);
        EXPECT_TRUE(log.Contains("saved fruit " + bad.id + " skipped"));
        EXPECT_EQ(IdsInPlay(w), validIds);
        for (BoxObj* box : w.Fruits())
        {
            EXPECT_TRUE(std::isfinite(PositionOf(*box).x) && std::isfinite(PositionOf(*box).y));
            EXPECT_LT(std::abs(PositionOf(*box).x), 5.0f);
        }
        EXPECT_EQ(StoredIds(), validIds) << "the skipped record is gone from the stored board";
    }
}

// The app closed while the revive offer is open finds an empty board at the next start.
TEST(GameplayBoard, RestartDuringTheReviveOfferFindsAnEmptyBoard)
{
    testing_support::TempDir dataDir;
    {
        TestWorld w(dataDir.Path());
        PlayABoard(w);
        BoxObj& top = w.SpawnFruit(4, 0.0f, 0.0f, BoxState::Create);
        top.AddSaveData();
        MoveTo(top, YWithTopBelowLine(w, top, -0.1f));
        ASSERT_TRUE(
            w.StepUntil([&] { return w.RunningLevel().LevelState() == LevelState::GameOver; }, Frames(3.5)));
        w.StepFrames(1);
    }
    TestWorld w(dataDir.Path());
    w.StepFrames(1);
    EXPECT_TRUE(w.Fruits().empty());
    EXPECT_TRUE(w.Board().SavedBoxDict.Empty());
}

// Declining the revive ends the game: the board is cleared, the score goes back to 0 while
// the best score stays, one more game is counted, and the restart begins on an empty box.
TEST(GameplayBoard, DecliningTheReviveEndsTheGame)
{
    TestWorld w;
    PlayABoard(w);
    const int best = LogicCtrl::Instance().BestScore();
    ASSERT_GT(best, 0);
    game::GameCtrl::Instance().GameOver();
    game::GameCtrl::Instance().GameWin();
    w.StepFrames(1);
    EXPECT_EQ(StoredIds(), std::set<std::string>{});
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 0);
    EXPECT_EQ(LogicCtrl::Instance().BestScore(), best);
    EXPECT_EQ(LogicCtrl::Instance().PlayedCount(), 1);

    game::GameCtrl::Instance().RestartGame();
    w.StepFrames(2);
    EXPECT_TRUE(w.Fruits().empty());
    EXPECT_EQ(w.RunningLevel().LevelState(), LevelState::InGame);
    w.StepSeconds(0.6);
    EXPECT_NE(w.RunningLevel().CurrentThrowBoxObj(), nullptr);
}

// ---- A whole game -------------------------------------------------------------------------

// The built-in player plays for 5 minutes; half-way a fruit held above the fail line ends the
// game and the player revives. Every frame: the launcher is refilled only on an idle board and
// no sooner than 1 s after a drop, fruits stay inside the box, the saved board holds exactly
// the fruits in play that have a record, and the score is the sum of level + 1 over the
// fruits the merges made.
TEST(GameplayWholeGame, AutoplayedGameKeepsTheRules)
{
    TestWorld w;
    engine::SceneObject::Create("AutoPlayer").AddComponent<game::AutoPlayer>();
    w.StepFrames(1);
    game::AdCtrl::Instance().bEditor = true;
    const double levelStart = TestWorld::Now() - DT;
    game::LevelCtrl& level = w.RunningLevel();
    const game::SceneLayout& layout = w.Layout();

    std::set<std::uint64_t> seen;
    int expectedScore = 0;
    int lastDrops = 0;
    double lastDropAt = -10.0;
    bool hadLauncher = false;
    bool revived = false;
    int gameOverFrames = 0;
    for (int frame = 0; frame < Frames(300.0); ++frame)
    {
        if (frame == Frames(150.0))
        {
            BoxObj& blocker = w.SpawnFruit(1, -4.0f, 0.0f, BoxState::Create);
            MoveTo(blocker, YWithTopBelowLine(w, blocker, -0.5f));
        }
        w.StepFrames(1);
        const double now = TestWorld::Now();
        if (game::GameStats::Counters().drops != lastDrops)
        {
            ASSERT_EQ(game::GameStats::Counters().drops, lastDrops + 1) << "two drops in one frame";
            lastDrops = game::GameStats::Counters().drops;
            lastDropAt = now;
        }
        const bool hasLauncher = level.CurrentThrowBoxObj() != nullptr;
        // The level's own refill 1 s after its start fills an empty launcher whenever the first
        // drop came before it.
        const bool startRefill = std::abs(now - levelStart - 1.0) < 1.5 * DT;
        if (hasLauncher && !hadLauncher && lastDrops > 0 && !startRefill)
        {
            ASSERT_GE(now - lastDropAt, 1.0 - 1e-6)
                << "refilled sooner than 1 s after a drop, at " << now << " s";
            ASSERT_FALSE(level.IsHasBoxWork()) << "refilled while a fruit was not Normal, at " << now << " s";
        }
        hadLauncher = hasLauncher;

        std::set<std::string> withRecord;
        for (BoxObj* box : w.Fruits())
        {
            if (seen.insert(box->GetObject().Id().Key()).second && box->CurrentState() == BoxState::Rotation)
                expectedScore += box->CurrentLevel() + 1;
            const Vec3 p = PositionOf(*box);
            ASSERT_LE(std::abs(p.x), layout.boxHalfWidth) << box->GetObject().Name() << " left the box";
            ASSERT_GT(p.y, layout.floorY) << box->GetObject().Name() << " fell through the floor";
            if (!box->SaveData()->id.empty())
                withRecord.insert(box->SaveData()->id);
        }
        ASSERT_EQ(LogicCtrl::Instance().CurrentScore(), expectedScore) << "at " << now << " s";
        if (level.LevelState() == LevelState::InGame)
        {
            std::set<std::string> live;
            for (const auto& [id, record] : w.Board().SavedBoxDict)
                live.insert(id);
            ASSERT_EQ(live, withRecord)
                << "the saved board differs from the fruits in play at " << now << " s";
        }
        else
        {
            ASSERT_TRUE(w.Board().SavedBoxDict.Empty());
            ASSERT_FALSE(revived) << "a second game over at " << now << " s";
            // The built-in player takes the revive offer through its button (ads are off:
            // the video "plays" at once).
            ASSERT_LT(++gameOverFrames, Frames(2.0)) << "the player did not take the revive offer";
        }
        if (gameOverFrames > 0 && level.LevelState() == LevelState::InGame)
            revived = true;
    }
    EXPECT_TRUE(revived) << "the fruit above the line did not end the game";
    EXPECT_GT(game::GameStats::Counters().merges, 50);
    EXPECT_GE(game::GameStats::Counters().maxLevel, 7);
    EXPECT_EQ(LogicCtrl::Instance().BestScore(), LogicCtrl::Instance().CurrentScore());
}

// A board the built-in player left behind is restored fruit for fruit from what was stored:
// the same ids, levels, positions and rotations.
TEST(GameplayWholeGame, AutoplayedBoardSurvivesARestart)
{
    testing_support::TempDir dataDir;
    std::map<std::string, game::BoxData> stored;
    {
        TestWorld w(dataDir.Path());
        engine::SceneObject::Create("AutoPlayer").AddComponent<game::AutoPlayer>();
        w.StepSeconds(60.0);
        ASSERT_EQ(w.RunningLevel().LevelState(), LevelState::InGame);
        const auto bytes =
            GameSdk::Cipher::TryBytesFromBase64String(engine::Prefs::GetString(game::SaveManager::SAVE_NAME));
        ASSERT_TRUE(bytes);
        const auto records = game::BoardCodec::Decode(*bytes);
        ASSERT_TRUE(records);
        for (const auto& [id, record] : *records)
            stored[id] = record;
        ASSERT_GE(stored.size(), 5u);
    }
    TestWorld w(dataDir.Path());
    w.StepFrames(1);
    const auto fruits = w.Fruits();
    ASSERT_EQ(fruits.size(), stored.size());
    for (BoxObj* box : fruits)
    {
        auto it = stored.find(box->SaveData()->id);
        ASSERT_NE(it, stored.end());
        const game::BoxData& r = it->second;
        EXPECT_EQ(box->CurrentLevel(), r.level);
        const Vec3 p = PositionOf(*box);
        EXPECT_FLOAT_EQ(p.x, r.posX);
        EXPECT_FLOAT_EQ(p.y, r.posY);
        const engine::Quat q = box->GetTransform().LocalRotation();
        EXPECT_NEAR(q.z, r.rotZ, 1e-5f);
        EXPECT_NEAR(q.w, r.rotW, 1e-5f);
    }
}

} // namespace
