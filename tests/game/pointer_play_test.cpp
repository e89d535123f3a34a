/** @file
 * Playing with a finger: touches injected into the input service, through the event system,
 * the HUD's raycast and the input surface, into the real scene, at several screen sizes. A tap
 * drops the launcher fruit under the finger; a drag moves it by the finger's movement within
 * the launcher's travel and drops it at the release; a press on a HUD button clicks the
 * button and drops nothing. Every drop is reported ("merge_move") to the world's statistics
 * server. The built-in player plays through the same path; the first focus period of a run
 * is reported when the focus goes.
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/sched/clock.h"
#include "game/auto_player.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/game_stats.h"
#include "game/level_ctrl.h"
#include "screens/main_menu.h"
#include "tests/game/game_world.h"
#include "tools/statsd/report_store.h"

#include <SDL.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{
using engine::Vec2;
using game::BoxObj;
using game::BoxState;
using game_test::TestWorld;
using game_test::WorldOptions;

struct ScreenSize
{
    int width;
    int height;
};

constexpr ScreenSize SIZES[] = {{1080, 1920}, {540, 960}, {720, 1600}, {1440, 2560}};

WorldOptions SizedWorld(ScreenSize size)
{
    WorldOptions options;
    options.width = size.width;
    options.height = size.height;
    return options;
}

/// Where a fruit under the finger may go: the launcher's travel less half the fruit.
std::pair<float, float> TravelOf(const game::LevelCtrl& level, BoxObj& fruit)
{
    const game::BoxClickArea& area = *level.clickArea;
    const float half = fruit.GetHalfWidthX();
    return {area.leftPoint->GetTransform().Position().x + half,
            area.rightPoint->GetTransform().Position().x - half};
}

/// A press on a HUD button's centre (overlay canvas: its world position is in screen pixels).
Vec2 CentreOf(const engine::Button& button)
{
    const engine::Vec3 p = button.GetTransform().Position();
    return {p.x, p.y};
}

enum class Gesture
{
    Tap,
    Drag,
    HudButton,
};

struct GestureCase
{
    const char* name;
    Gesture gesture;
    /// Tap: where the finger goes down; drag: where it goes down and where it lets go; as
    /// fractions of the screen's width.
    float from;
    float to;
};

} // namespace

// Each gesture at each screen size: where the fruit ends up, whether it dropped, and the report.
TEST(PointerPlay, GesturesMoveAndDropTheLauncherFruitAtEveryScreenSize)
{
    const GestureCase cases[] = {
        {"tap", Gesture::Tap, 0.64f, 0.0f},
        {"tap at the screen's left edge", Gesture::Tap, 0.001f, 0.0f},
        // Relative, not absolute: the fruit moves as far as the finger, wherever it went down.
        {"drag", Gesture::Drag, 0.27f, 0.55f},
        {"drag to the left", Gesture::Drag, 0.69f, 0.57f},
        {"drag past the right wall", Gesture::Drag, 0.4f, 0.999f},
        {"press on a HUD button", Gesture::HudButton, 0.0f, 0.0f},
    };
    for (const ScreenSize size : SIZES)
        for (const GestureCase& c : cases)
        {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ": " + c.name);
            TestWorld w(SizedWorld(size));
            w.StartPlaying();
            game::LevelCtrl& level = w.RunningLevel();
            const engine::Handle<BoxObj> fruit(level.CurrentThrowBoxObj());
            ASSERT_TRUE(fruit.Get());
            const float startX = fruit->GetTransform().Position().x;
            const auto [lo, hi] = TravelOf(level, *fruit);
            ASSERT_TRUE(w.StepUntilReported("merge_move", 0));
            int clicks = 0;
            game::MainMenu::Instance().settingBtn->onClick.AddListener([&clicks] { ++clicks; });

            // Halfway down the screen: inside the box, below the launcher.
            const float y = static_cast<float>(size.height) * 0.5f;
            const auto at = [&](float fraction) {
                return Vec2{fraction * static_cast<float>(size.width), y};
            };
            const auto worldX = [&](float fraction) {
                return engine::Camera::Main()->ScreenToWorldPoint({at(fraction).x, y, 0.0f}).x;
            };
            std::optional<float> expectedX;
            switch (c.gesture)
            {
            case Gesture::Tap:
                w.Tap(at(c.from));
                expectedX = std::clamp(worldX(c.from), lo, hi);
                break;
            case Gesture::Drag:
                w.Drag(at(c.from), at(c.to));
                expectedX = std::clamp(startX + worldX(c.to) - worldX(c.from), lo, hi);
                break;
            case Gesture::HudButton:
                w.Tap(CentreOf(*game::MainMenu::Instance().settingBtn));
                break;
            }

            if (expectedX)
            {
                ASSERT_TRUE(fruit.Get());
                EXPECT_EQ(fruit->CurrentState(), BoxState::Normal) << "not dropped";
                EXPECT_EQ(level.CurrentThrowBoxObj(), nullptr);
                // 1 px is 0.02 m at the smallest size; the release frame has barely moved it.
                EXPECT_NEAR(fruit->GetTransform().Position().x, *expectedX, 0.02f);
                EXPECT_EQ(game::GameStats::Counters().drops, 1);
                EXPECT_EQ(clicks, 0) << "the HUD button heard a press on the play field";
                EXPECT_TRUE(w.StepUntilReported("merge_move", 1)) << "the drop was not reported";
            }
            else
            {
                EXPECT_EQ(clicks, 1) << "the HUD button did not get its click";
                EXPECT_EQ(level.CurrentThrowBoxObj(), fruit.Get())
                    << "a press on a HUD button dropped the fruit";
                EXPECT_EQ(fruit->CurrentState(), BoxState::Create);
                EXPECT_EQ(game::GameStats::Counters().drops, 0);
                w.StepSeconds(0.5);
                EXPECT_EQ(w.ReportedCount("merge_move"), 0u);
            }
        }
}

// While the finger is down the fruit follows it; a second finger's tap during a drag drops
// nothing, and the drag still drops at its release.
TEST(PointerPlay, FruitFollowsTheFingerDuringADrag)
{
    TestWorld w;
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    BoxObj& fruit = *level.CurrentThrowBoxObj();
    const float startX = fruit.GetTransform().Position().x;
    engine::Input& input = *engine::Input::Instance();

    input.InjectPointer(0, w.ScreenPoint(-1.0f, 0.0f), true);
    w.StepFrames(1);
    for (float x : {-0.5f, 0.0f, 1.0f})
    {
        input.InjectPointer(0, w.ScreenPoint(x, 0.0f), true);
        w.StepFrames(1);
        EXPECT_NEAR(fruit.GetTransform().Position().x, startX + x + 1.0f, 0.01f);
        EXPECT_TRUE(level.clickArea->IsMoving());
        EXPECT_EQ(fruit.CurrentState(), BoxState::Create) << "dropped while the finger is down";
    }
    input.InjectPointer(1, w.ScreenPoint(3.0f, 0.0f), true);
    input.InjectPointer(1, w.ScreenPoint(3.0f, 0.0f), false);
    w.StepFrames(2);
    EXPECT_EQ(fruit.CurrentState(), BoxState::Create) << "another finger's tap dropped the dragged fruit";

    input.InjectPointer(0, w.ScreenPoint(1.0f, 0.0f), false);
    w.StepFrames(1);
    EXPECT_EQ(fruit.CurrentState(), BoxState::Normal);
    EXPECT_NEAR(fruit.GetTransform().Position().x, startX + 2.0f, 0.01f);
    EXPECT_FALSE(level.clickArea->IsMoving());
}

// The built-in player presses through the input service: its touches are the input's samples,
// every drop is reported, and a graphic that takes the presses stops it like a finger.
TEST(PointerPlay, BuiltInPlayerTapsThroughTheInputService)
{
    for (const bool blocked : {false, true})
    {
        SCOPED_TRACE(blocked ? "a full-screen graphic over the play field" : "the plain HUD");
        TestWorld w;
        engine::Input& input = *engine::Input::Instance();
        int presses = 0;
        input.AddSampleListener([&presses](const engine::PointerSample& s) { presses += s.down ? 1 : 0; });
        if (blocked)
        {
            engine::SceneObject& canvas = *engine::SceneObject::FindByPath("/Canvas");
            engine::SceneObject& cover = engine::CreateUIObject("Cover", &canvas);
            auto& rect = static_cast<engine::RectTransform&>(cover.GetTransform());
            rect.SetAnchors({0, 0}, {1, 1});
            rect.SetSizeDelta({0, 0});
            cover.AddComponent<engine::Image>().SetColor({0, 0, 0, 0.01f});
        }
        engine::SceneObject& player = engine::SceneObject::Create("AutoPlayer");
        player.AddComponent<game::AutoPlayer>();

        w.StepSeconds(20.0);
        EXPECT_GE(presses, 10);
        if (blocked)
        {
            EXPECT_EQ(game::GameStats::Counters().drops, 0) << "the built-in player went around the HUD";
            continue;
        }
        EXPECT_GE(game::GameStats::Counters().drops, 10);
        EXPECT_LE(game::GameStats::Counters().drops, presses);
        EXPECT_TRUE(
            w.StepUntilReported("merge_move", static_cast<std::size_t>(game::GameStats::Counters().drops)));
    }
}

// The launch counts as a focus gain, so the first focus period is reported at its end; so is
// every later one, in whole minutes of the wall clock.
TEST(PointerPlay, EveryFocusPeriodOfARunIsReported)
{
    struct ClockShift
    {
        ~ClockShift() { engine::Clock::SetOffsetSeconds(0); }
    } shift;
    TestWorld w;
    w.StepSeconds(1.0);
    auto focus = [](bool gained)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        engine::Input::Instance()->ProcessEvent(e);
    };
    engine::Clock::SetOffsetSeconds(125);
    focus(false);
    ASSERT_TRUE(w.StepUntilReported("merge_online", 1)) << "the first focus period was not reported";
    focus(true);
    engine::Clock::SetOffsetSeconds(125 + 30);
    focus(false); // half a minute: not reported
    w.StepSeconds(0.5);
    focus(true);
    engine::Clock::SetOffsetSeconds(125 + 30 + 60); // one whole minute, to the second
    focus(false);
    ASSERT_TRUE(w.StepUntilReported("merge_online", 2));

    statsd::ReportFilter filter;
    filter.event = "merge_online";
    const auto reports = w.Stats().Server().Store().List(filter);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].body.find(R"("oj":"2")"), std::string::npos)
        << "2 whole minutes: " << reports[0].body;
    EXPECT_NE(reports[1].body.find(R"("oj":"1")"), std::string::npos)
        << "1 whole minute: " << reports[1].body;
}
