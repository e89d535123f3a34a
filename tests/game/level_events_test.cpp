/** @file
 * The level's announcements: the listener list itself (order by `ListenerOrder`, events of a
 * step held to its end, a subscription that goes stops listening, a copy listens to nothing),
 * and one round of the real scene heard from outside: a tap drops, two fruits merge, the fail
 * line ends the round, a revive brings it back, and each event arrives once the level's step
 * is complete (the fruit in play, the score added, the board set aside, the panel open).
 */
#include "economy/prop_ctrl.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_ctrl.h"
#include "game/game_stats.h"
#include "game/level_ctrl.h"
#include "game/level_events.h"
#include "game/logic_ctrl.h"
#include "screens/game_win_panel.h"
#include "screens/main_menu.h"
#include "screens/rating_panel.h"
#include "screens/respawn_panel.h"
#include "tests/game/game_world.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using game::BoxObj;
using game::BoxState;
using game::LevelEvent;
using game::LevelEventKind;
using game::LevelEvents;
using game::ListenerOrder;
using game_test::TestWorld;

LevelEvent Event(LevelEventKind kind)
{
    LevelEvent e;
    e.kind = kind;
    return e;
}

TEST(LevelEvents, ListenersHearByOrderAndAStepHoldsItsEventsToItsEnd)
{
    engine::Engine engine;
    engine::SceneObject& obj = engine::SceneObject::Create("LevelEvents");
    LevelEvents& events = obj.AddComponent<LevelEvents>();
    std::vector<std::string> heard;
    auto listen = [&](ListenerOrder order, std::string name)
    {
        return events.Subscribe(order, [&heard, name](const LevelEvent& e)
                                { heard.push_back(name + ":" + std::to_string(static_cast<int>(e.kind))); });
    };
    // Subscribed against their order: they hear by order, and in subscription order within one.
    auto screens = listen(ListenerOrder::Screens, "screens");
    auto score = listen(ListenerOrder::Score, "score");
    auto effects = listen(ListenerOrder::Effects, "effects");
    auto score2 = listen(ListenerOrder::Score, "score2");

    {
        const LevelEvents::Step outer(&events);
        events.Publish(Event(LevelEventKind::Dropped));
        {
            const LevelEvents::Step inner(&events);
            events.Publish(Event(LevelEventKind::Merged));
        }
        EXPECT_TRUE(heard.empty()) << "nothing goes out before the outermost step ends";
    }
    const std::vector<std::string> inOrder = {"effects:0", "score:0", "score2:0", "screens:0",
                                              "effects:1", "score:1", "score2:1", "screens:1"};
    EXPECT_EQ(heard, inOrder);

    // A subscription that goes stops listening; a copy of one listens to nothing.
    heard.clear();
    score.Reset();
    {
        auto gone = std::move(screens);
    }
    const LevelEvents::Subscription copy = effects;
    EXPECT_FALSE(copy.IsListening());
    EXPECT_TRUE(effects.IsListening());
    events.Publish(Event(LevelEventKind::GameOver));
    EXPECT_EQ(heard, (std::vector<std::string>{"effects:2", "score2:2"}));
    EXPECT_EQ(events.ListenerCount(), 2);

    // What a listener makes the level publish goes out after the event it is hearing.
    heard.clear();
    auto reviver = events.Subscribe(ListenerOrder::Effects,
                                    [&](const LevelEvent& e)
                                    {
                                        if (e.kind == LevelEventKind::GameOver)
                                            events.Publish(Event(LevelEventKind::Revived));
                                    });
    events.Publish(Event(LevelEventKind::GameOver));
    EXPECT_EQ(heard, (std::vector<std::string>{"effects:2", "score2:2", "effects:3", "score2:3"}));
}

/// What an outside listener saw of the level when it heard an event.
struct Heard
{
    LevelEventKind kind = LevelEventKind::Dropped;
    int level = 0;
    engine::Vec3 place;
    bool fruitInPlay = false;
    bool launcherEmpty = false;
    int score = 0;
    int drops = 0;
    bool boardSetAside = false;
    bool respawnOpen = false;
    bool resultOpen = false;
    int eventScore = 0;
};

TEST(LevelEvents, OneRoundIsHeardStepByStepWithTheLevelsWorkDone)
{
    TestWorld w;
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    ASSERT_NE(level.levelEvents.Get(), nullptr) << "the running level keeps the scene's announcements";
    std::vector<Heard> heard;
    std::vector<bool> warnings; // the fail line's warning, as it changes
    auto listening = level.levelEvents->Subscribe(
        ListenerOrder::Screens,
        [&](const LevelEvent& e)
        {
            if (e.kind == LevelEventKind::FailWarning)
            {
                warnings.push_back(e.warning);
                EXPECT_EQ(w.WarningShown(), e.warning) << "the HUD hears the warning first";
                return;
            }
            Heard h;
            h.kind = e.kind;
            h.level = e.level;
            h.place = e.place;
            if (BoxObj* box = e.box.Get())
                h.fruitInPlay = std::count(level.LevelBoxList.begin(), level.LevelBoxList.end(),
                                           engine::Handle<BoxObj>(box)) == 1;
            h.launcherEmpty = level.CurrentThrowBoxObj() == nullptr;
            h.score = game::LogicCtrl::Instance().CurrentScore();
            h.drops = game::GameStats::Counters().drops;
            h.boardSetAside = level.TempBoxData().has_value();
            h.respawnOpen = game::MainMenu::sInstance->respawnPanel->GetObject().ActiveSelf();
            h.resultOpen = game::MainMenu::sInstance->gameWinPanel->GetObject().ActiveSelf();
            h.eventScore = e.score;
            heard.push_back(h);
        });

    // A tap drops the launcher fruit: heard once it is in play, counted by then.
    BoxObj* launched = level.CurrentThrowBoxObj();
    ASSERT_NE(launched, nullptr);
    const int launchedLevel = launched->CurrentLevel();
    w.Tap(w.ScreenPoint(-3.0f, 0.0f), 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, LevelEventKind::Dropped);
    EXPECT_EQ(heard[0].level, launchedLevel);
    EXPECT_TRUE(heard[0].fruitInPlay);
    EXPECT_TRUE(heard[0].launcherEmpty);
    EXPECT_EQ(heard[0].drops, 1);

    // Two touching fruits of level 6 make one of level 7 where the staying one was; heard with
    // the new fruit in play and the score already 8.
    const float r = w.Radius(6) * 0.97f - 0.02f;
    const float y = w.RestingY(6);
    w.SpawnFruit(6, 1.5f - r, y);
    w.SpawnFruit(6, 1.5f + r, y);
    ASSERT_TRUE(w.StepUntil([&] { return heard.size() >= 2; }, 60));
    EXPECT_EQ(heard[1].kind, LevelEventKind::Merged);
    EXPECT_EQ(heard[1].level, 7);
    EXPECT_TRUE(heard[1].fruitInPlay);
    EXPECT_EQ(heard[1].score, 8);
    BoxObj* merged = w.OnlyFruitOfLevel(7);
    ASSERT_NE(merged, nullptr);
    EXPECT_NEAR(heard[1].place.x, 1.5f, r + 0.05f);
    EXPECT_EQ(heard[1].place.z, 0.0f);

    // The fail line ends the round: heard with the board set aside and the revive offer open.
    BoxObj& high = w.SpawnFruit(2, -2.0f, 0.0f, BoxState::Create);
    high.AddSaveData();
    const float lineY = w.FailLine().GetTransform().LocalPosition().y;
    w.StepSeconds(0.3);
    const engine::Vec3 p = high.GetTransform().LocalPosition();
    high.GetTransform().SetLocalPosition({p.x, lineY - high.GetHalfHeightY() + 0.2f, p.z});
    ASSERT_TRUE(w.StepUntil([&] { return heard.size() >= 3; }, 4 * 60));
    EXPECT_EQ(heard[2].kind, LevelEventKind::GameOver);
    EXPECT_TRUE(heard[2].boardSetAside);
    EXPECT_TRUE(heard[2].respawnOpen) << "the menu hears game over before the outside listener";
    EXPECT_EQ(warnings, (std::vector<bool>{true})) << "the warning came on once before the game ended";

    game::GameCtrl::sInstance->ReviveGame();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].kind, LevelEventKind::Revived);
    EXPECT_FALSE(heard[3].boardSetAside);
    EXPECT_TRUE(level.IsInGame());

    // The next game over runs its revive offer out: the round ends, heard with its score while
    // the score still stands and with the result panel open.
    BoxObj& again = w.SpawnFruit(2, 2.0f, 0.0f, BoxState::Create);
    again.AddSaveData();
    w.StepSeconds(0.3);
    const engine::Vec3 q = again.GetTransform().LocalPosition();
    again.GetTransform().SetLocalPosition({q.x, lineY - again.GetHalfHeightY() + 0.2f, q.z});
    ASSERT_TRUE(w.StepUntil([&] { return heard.size() >= 6; }, 10 * 60));
    EXPECT_EQ(heard[4].kind, LevelEventKind::GameOver);
    EXPECT_EQ(heard[5].kind, LevelEventKind::RoundEnded);
    EXPECT_EQ(heard[5].eventScore, 8);
    EXPECT_EQ(heard[5].score, 8) << "heard before the score goes back to 0";
    EXPECT_TRUE(heard[5].resultOpen);
    EXPECT_EQ(game::LogicCtrl::Instance().CurrentScore(), 0);
}

// A new game without a saved board may offer the rating (first login day, two rounds played);
// a game that restores its board does not.
TEST(LevelEvents, ANewGameOffersTheRatingOnlyWithoutASavedBoard)
{
    for (const bool withBoard : {false, true})
    {
        SCOPED_TRACE(withBoard ? "saved board" : "empty board");
        TestWorld w;
        w.StartPlaying();
        if (withBoard)
            w.SpawnFruit(3, 0.0f, w.RestingY(3)).AddSaveData();
        w.StepFrames(1);
        game::PropCtrl::State().s_LoginDays = 1;
        game::PropCtrl::State().s_RatingShowCount = 0;
        game::LogicCtrl::Instance().SetPlayedCount(2);
        w.ReloadScene();
        EXPECT_EQ(game::MainMenu::sInstance->ratingPanel->GetObject().ActiveSelf(), !withBoard);
    }
}

} // namespace
