/** @file
 * The framework demo scene as a person uses it, on the headless renderer at two aspect
 * ratios: taps through `Input` open the second layer and the dialog, the simulated ad
 * network's banner lifts the current layer, Escape closes the dialog and pops the layer, and
 * the frames are written as PNG screenshots (set KELVARO_SCREENSHOT_DIR to keep them).
 */
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/gui/event_system.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/input/input.h"
#include "engine/platform/ad_placeholder.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"
#include "game/game_boot.h"
#include "net/async_task_scheduler.h"
#include "net/date_time_manager.h"
#include "tests/support/test_support.h"
#include "ui/audio_manager.h"
#include "ui/demo/demo_main.h"
#include "ui/emoji_text.h"
#include "ui/mask_progress_bar.h"
#include "ui/recycler_view.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace foundation;
using namespace net;
using namespace ui;

using namespace engine;
using namespace std::chrono_literals;

namespace
{
struct Aspect
{
    int width, height;
    const char* name;
};

class DemoSceneTest : public ::testing::TestWithParam<Aspect>
{
protected:
    void SetUp() override
    {
        // The network time stays local: tests reach no server but their own.
        DateTimeManager::SERVER_ENABLE = false;
        DateTimeManager::ResetForNewRun();
        AsyncTaskScheduler::ResetForNewRun();

        // The app's own start, headless, at the test's size, with an ad network that answers
        // at once.
        game::BootOptions boot;
        boot.dataDir = _data.Path();
        boot.seed = 7;
        boot.width = GetParam().width;
        boot.height = GetParam().height;
        boot.keepLastFrame = true;
        boot.scene = game::GameBoot::DEMO_SCENE;
        boot.beforeLoad = [this](game::GameBoot&)
        {
            AdSimulationSettings ads;
            ads.initSeconds = 0.0;
            ads.fillRate = 1.0;
            ads.latencyMinSeconds = ads.latencyMaxSeconds = 0.0;
            auto network = std::make_unique<DesktopAdNetwork>(ads, 7u);
            ads_ = network.get();
            Platform::SetAds(std::move(network));
        };
        boot_ = std::make_unique<game::GameBoot>(std::move(boot));
        display_ = boot_->Runtime().display;
        input_ = boot_->Runtime().input;
        stack_ = dynamic_cast<framework_demo::DemoMain*>(&LayerManager::Instance());
        ASSERT_NE(stack_, nullptr);
    }
    void TearDown() override
    {
        AudioManager::Clear();
        boot_.reset();
        DateTimeManager::ResetForNewRun();
        AsyncTaskScheduler::ResetForNewRun();
        DateTimeManager::SERVER_ENABLE = true;
    }

    void Step(int frames = 1) { boot_->Engine().StepFrames(frames, 1.0f / 60.0f); }
    /// Steps until `done`, letting the ad network's thread deliver what it owes (it answers
    /// at once: no latency); false after `limit` frames.
    template <class Fn>
    bool StepUntil(Fn&& done, int limit = 300)
    {
        for (int i = 0; i < limit; ++i)
        {
            ads_->WaitForEvents(2ms);
            Step();
            if (done())
                return true;
        }
        return false;
    }
    bool Idle() const { return !stack_->IsLayerAnimating(); }
    std::string Current() const
    {
        const LayerMain* current = stack_->GetCurrentLayer();
        return current ? current->GetObject().Name() : "";
    }
    /// A press and release at the centre of the object named `name` in the topmost layer that has one.
    void Tap(const std::string& name)
    {
        SceneObject* target = nullptr;
        const auto stack = stack_->Stack();
        for (auto it = stack.rbegin(); it != stack.rend() && !target; ++it)
            if (*it)
                target = (*it)->GetObject().FindDeep(name);
        ASSERT_NE(target, nullptr) << name;
        const RectTransform* rect = GetRectTransform(*target);
        rect->SyncChain();
        const auto c = rect->GetWorldCorners();
        const Vec2 centre{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
        input_->InjectPointer(0, centre, true);
        Step();
        input_->InjectPointer(0, centre, false);
        Step();
    }
    void Key(Key key)
    {
        input_->InjectKey(key, true);
        Step();
        input_->InjectKey(key, false);
        Step();
    }
    std::filesystem::path Shot(const std::string& what)
    {
        const char* keep = std::getenv("KELVARO_SCREENSHOT_DIR");
        const auto dir = keep ? std::filesystem::path(keep) : _shots.Path();
        std::filesystem::create_directories(dir);
        const auto file = dir / ("framework_demo_" + std::string(GetParam().name) + "_" + what + ".png");
        EXPECT_TRUE(display_->Screenshot(file));
        EXPECT_GT(std::filesystem::file_size(file), 10000u);
        return file;
    }
    float BottomInset(const std::string& layer) const
    {
        for (LayerMain* l : stack_->Layers())
            if (l->GetObject().Name() == layer)
                return GetRectTransform(l->GetObject())->OffsetMin().y;
        return -1;
    }

    std::unique_ptr<game::GameBoot> boot_;
    Display* display_ = nullptr;
    Input* input_ = nullptr;
    DesktopAdNetwork* ads_ = nullptr;
    framework_demo::DemoMain* stack_ = nullptr;

private:
    testing_support::TempDir _data;
    testing_support::TempDir _shots;
};
} // namespace

TEST_P(DemoSceneTest, LayersDialogBannerAndTheBackKeyThroughThePointerPath)
{
    // The home layer comes first; the banner loads and lifts its bottom edge by its height
    // (150 screen pixels, in the container's units).
    Step(); // the start steps push the home layer
    ASSERT_EQ(Current(), framework_demo::HOME);
    ASSERT_TRUE(StepUntil(
        [&] {
            return BottomInset(framework_demo::HOME) >= stack_->BannerHeight() && stack_->BannerHeight() > 0;
        }));
    const float bannerPixels =
        AdPlaceholderLayout::Banner(GetParam().width, GetParam().height, BannerPosition::BottomCenter).height;
    EXPECT_EQ(stack_->BannerHeight(),
              static_cast<int>(bannerPixels)); // the canvas matches the width: 1 unit a pixel
    Step(10);

    // The progress bar's buttons (no click animation) answer in the tap's frame.
    Tap("Plus");
    auto* home = dynamic_cast<framework_demo::DemoHomeLayer*>(stack_->GetCurrentLayer());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->progressBar->Progress(), 50);
    // The text and bar on screen are the layer's own (not its template's).
    SceneObject* shownText = home->GetObject().FindDeep("ProgressText");
    ASSERT_NE(shownText, nullptr);
    EXPECT_EQ(shownText->GetComponentInChildren<Text>()->GetText(), "Progress 50%");
    EXPECT_EQ(home->progressBar->GetObject().Root().Name(), home->GetObject().Root().Name());
    EXPECT_TRUE(home->progressBar->GetObject().IsChildOf(home->GetObject()));

    Tap("OpenLayer");
    ASSERT_TRUE(StepUntil([&] { return Current() == framework_demo::SECOND && Idle(); }));
    EXPECT_EQ(BottomInset(framework_demo::SECOND),
              static_cast<float>(stack_->BannerHeight())); // pushed while it shows
    Shot("layer");

    Tap("ShowDialog");
    ASSERT_TRUE(StepUntil(
        [&] { return stack_->GetCurrentLayer() && stack_->GetCurrentLayer()->IsDialog() && Idle(); }));
    Step(5);
    Shot("dialog");
    {
        // The dim around the dialog reaches under its card's rounded corners: with the card
        // lifted, a point 20 of its 840 units in from a corner of its rectangle (past its soft
        // edge of 16, off its rounded corner) is darker than with the dim lifted too.
        SceneObject& dialog = stack_->GetCurrentLayer()->GetObject();
        SceneObject* panel = dialog.FindDeep("panel");
        SceneObject* masks = dialog.FindDeep("mask");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(masks, nullptr);
        const auto corners = GetRectTransform(*panel)->GetWorldCorners();
        panel->SetActive(false);
        Step();
        const FramePixels dimmed = display_->ReadPixels();
        masks->SetActive(false);
        Step();
        const FramePixels bare = display_->ReadPixels();
        masks->SetActive(true);
        panel->SetActive(true);
        Step();
        const auto light = [](const FramePixels& frame, float x, float y)
        {
            const Color c = frame.At(static_cast<int>(x), static_cast<int>(y));
            return (c.r + c.g + c.b) / 3.0f;
        };
        const float inset = 20.0f * (corners[2].x - corners[0].x) / 840.0f;
        struct Corner
        {
            Vec3 at;
            float dx, dy; // towards the card's inside
        };
        for (const Corner& c : {Corner{corners[0], 1, 1}, Corner{corners[1], 1, -1},
                                Corner{corners[2], -1, -1}, Corner{corners[3], -1, 1}})
        {
            const float x = c.at.x + c.dx * inset;
            const float y = c.at.y + c.dy * inset;
            EXPECT_LT(light(dimmed, x, y), light(bare, x, y) * 0.75f + 0.01f)
                << "an undimmed square corner at " << c.at.x << ", " << c.at.y;
        }
    }
    // The layer under a translucent dialog may still take clicks; two down may not.
    EXPECT_TRUE(stack_->CanClick(*stack_->Stack()[1]));
    EXPECT_FALSE(stack_->CanClick(*stack_->Stack()[0]));

    // Escape dismisses the dialog, then pops the second layer.
    Key(Key::Escape);
    ASSERT_TRUE(StepUntil([&] { return Current() == framework_demo::SECOND && Idle(); }));
    Key(Key::Escape);
    ASSERT_TRUE(StepUntil([&] { return Current() == framework_demo::HOME && Idle(); }));
    EXPECT_EQ(stack_->GetVisibleLayersCount(), 1);

    // The dialog's "+10" raises the home layer's progress.
    Tap("ShowDialog");
    ASSERT_TRUE(StepUntil([&] { return stack_->GetVisibleLayersCount() == 2 && Idle(); }));
    Tap(GeneralDialog::BUTTON_POSITIVE);
    ASSERT_TRUE(StepUntil([&] { return stack_->GetVisibleLayersCount() == 1 && Idle(); }));
    EXPECT_EQ(home->progressBar->Progress(), 60);

    // The banner button hides the banner: the layer's bottom edge comes back down.
    Tap("Banner");
    ASSERT_TRUE(StepUntil([&] { return BottomInset(framework_demo::HOME) == 0.0f; }));
    EXPECT_EQ(stack_->BannerHeight(), 0);
    Shot("home_no_banner");
}

TEST_P(DemoSceneTest, ListsLayerScrollsMovesAndAnswersEmojiTaps)
{
    Step();
    ASSERT_TRUE(StepUntil([&] { return Current() == framework_demo::HOME && Idle(); }));
    Shot("home");
    Tap("OpenLists");
    ASSERT_TRUE(StepUntil([&] { return Current() == framework_demo::LISTS && Idle(); })) << Current();
    auto* layer = dynamic_cast<framework_demo::DemoListsLayer*>(stack_->GetCurrentLayer());
    ASSERT_NE(layer, nullptr);
    RecyclerView& list = *layer->list;
    ASSERT_TRUE(StepUntil([&] { return list.GetActiveView(1) != nullptr; }));
    EXPECT_EQ(list.GetActiveView(0)->GetItemViewType(), 1);
    EXPECT_EQ(list.GetActiveView(1)->GetItemViewType(), 0);
    EXPECT_EQ(layer->grid->GetRecycler().ActiveCount() > 10u, true);
    Step(5);
    Shot("lists");
    const SceneObject& content = list.GetRecycler().content->GetObject();
    const int views = content.ChildCount();

    // A drag up the list through the pointer path scrolls it; the views are reused.
    SceneObject* panel = layer->GetObject().FindDeep("List");
    ASSERT_NE(panel, nullptr);
    const RectTransform* rect = GetRectTransform(*panel);
    rect->SyncChain();
    const auto c = rect->GetWorldCorners();
    const Vec2 centre{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    input_->InjectPointer(0, centre, true);
    Step();
    for (int i = 1; i <= 15; ++i)
    {
        input_->InjectPointer(0, centre + Vec2{0, 20.0f * i}, true);
        Step();
    }
    input_->InjectPointer(0, centre + Vec2{0, 300}, false);
    Step(20);
    EXPECT_GT(list.refreshedPositionStart, 0);
    EXPECT_LE(content.ChildCount(), views + 4);

    // "Row 5000" scrolls there smoothly and centres it.
    Tap("Jump");
    ASSERT_TRUE(StepUntil([&] { return list.IsSmoothScrolling(); }, 60));
    ASSERT_TRUE(StepUntil([&] { return !list.IsSmoothScrolling(); }));
    ASSERT_NE(list.GetActiveView(5000), nullptr);
    EXPECT_EQ(content.ChildCount() <= views + 4, true);
    Step(3);
    Shot("lists_row5000");

    // "Move 3" animates row 3 into place from place 8 and ends with every row in place.
    Tap("Move");
    ASSERT_TRUE(StepUntil([&] { return list.IsMoving(); }, 60));
    Step(25);
    Shot("lists_moving");
    ASSERT_TRUE(StepUntil([&] { return !list.IsMoving(); }));
    EXPECT_FALSE(list.GetRecycler().isMovingItem());
    ASSERT_NE(list.GetActiveView(3), nullptr);

    // The link of the second emoji row answers a tap on its click area.
    EmojiText& linkRow = *layer->emojiTexts[1];
    ASSERT_EQ(linkRow.ShownLinkAreas().size(), 1u);
    EXPECT_EQ(layer->emojiTexts[0]->ShownImages().size(), 2u);
    EXPECT_EQ(layer->emojiTexts[2]->ShownButtons().size(), 2u);
    const RectTransform& area = *linkRow.ShownLinkAreas()[0]->RectTrans;
    area.SyncChain();
    const auto a = area.GetWorldCorners();
    const Vec2 at{(a[0].x + a[2].x) * 0.5f, (a[0].y + a[2].y) * 0.5f};
    input_->InjectPointer(0, at, true);
    Step();
    input_->InjectPointer(0, at, false);
    Step();
    EXPECT_EQ(layer->lastTagClick, "link Rules of play");
    ASSERT_TRUE(StepUntil(
        [&] { return stack_->GetCurrentLayer() && stack_->GetCurrentLayer()->IsDialog() && Idle(); }));
    Key(Key::Escape);
    ASSERT_TRUE(StepUntil([&] { return Current() == framework_demo::LISTS && Idle(); }));
    Key(Key::Escape);
    ASSERT_TRUE(StepUntil([&] { return Current() == framework_demo::HOME && Idle(); }));
}

INSTANTIATE_TEST_SUITE_P(Aspects, DemoSceneTest,
                         ::testing::Values(Aspect{1080, 1920, "9x16"}, Aspect{1080, 1440, "3x4"}),
                         [](const auto& info) { return std::string(info.param.name); });
