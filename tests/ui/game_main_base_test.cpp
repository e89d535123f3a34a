/** @file
 * The framework's game-scene controller on a layer stack: what its creation and start steps
 * set up, the banner's conversion from screen pixels, the back key through `Input`, pause and
 * resume through the event dispatcher, and its destruction.
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/rect_transform.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "foundation/event_dispatcher.h"
#include "foundation/name_defs.h"
#include "net/async_task_scheduler.h"
#include "net/date_time_manager.h"
#include "tests/ui/ui_fixture.h"
#include "ui/audio_manager.h"
#include "ui/game_main_base.h"

#include <vector>

using namespace foundation;
using namespace net;
using namespace ui;

using namespace engine;

namespace
{
// A concrete controller whose preload hook loads nothing and counts its calls instead, so a test
// can prove that creation ran the hook exactly once.
class TestMain : public GameMainBase
{
public:
    void PreloadResources() override { ++preloads; }
    int preloads = 0;
};

/// A layer the back key reaches; it writes its resumes.
class EscapableLayer : public LayerMain
{
public:
    void OnAppResume(float d) override { resumes.push_back(d); }
    std::vector<float> resumes;

protected:
    // The base Awake runs first, so nothing it sets can undo the flag written after it. The back
    // key test relies on this flag being on for each layer that `Build` adds.
    void Awake() override
    {
        LayerMain::Awake();
        canEscape = true;
    }
};

// The date manager, the scheduler and both dispatchers hold static state that outlives a test, so
// the fixture resets them before and after each one. Stored preferences start fresh because they
// live in a temporary directory owned by the fixture.
class GameMainBaseTest : public ui_test::UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // A failed open is fatal: GoogleTest then skips the test body but still runs TearDown.
        ASSERT_TRUE(Prefs::Open(data_.Path()));
        DateTimeManager::SERVER_ENABLE = false;
        DateTimeManager::ResetForNewRun();
        AsyncTaskScheduler::ResetForNewRun();
        EventDispatcher<>::Reset();
        EventDispatcher<float>::Reset();
    }
    void TearDown() override
    {
        // One more frame runs while the scene, the preferences and the services are still in
        // place; the static resets follow once the base fixture has been torn down.
        engine_->StepFrames(1);
        UiFixture::TearDown();
        DateTimeManager::ResetForNewRun();
        AsyncTaskScheduler::ResetForNewRun();
        DateTimeManager::SERVER_ENABLE = true;
        EventDispatcher<>::Reset();
        EventDispatcher<float>::Reset();
        Prefs::Close();
    }

    /// "Main" with the controller (inactive until `Activate`), a canvas, a container and two layers.
    TestMain& Build()
    {
        SceneObject& main = SceneObject::Create("Main");
        // An inactive object holds the controller's creation step back. The canvas, container and
        // layers assigned below are therefore all in place when a test switches the object on,
        // which it must do itself.
        main.SetActive(false);
        TestMain& controller = main.AddComponent<TestMain>();
        canvas_ = &CreateCanvas("Canvas", &main);
        container_ = &CreateUIObject("Container", canvas_);
        RectTransform& rect = *GetRectTransform(*container_);
        // Anchors from corner to corner with no size delta make the container exactly as large as
        // the canvas, so a 1080 wide canvas gives a 1080 wide container for the banner conversion.
        rect.SetAnchors({0, 0}, {1, 1});
        rect.SetSizeDelta({0, 0});
        controller.m_Canvas = Handle<Canvas>(canvas_->GetComponent<Canvas>());
        controller.m_Container = Handle<Transform>(&container_->GetTransform());
        for (const char* name : {"Home", "Shop"})
        {
            SceneObject& root = MakeLayerTemplate(name);
            controller.m_Layers.emplace_back(&root.AddComponent<EscapableLayer>());
        }
        // "Home" was added first, so it is the layer that the start step pushes.
        controller.m_EntranceLayer = controller.m_Layers.front();
        stack_ = &controller;
        return controller;
    }

    testing_support::TempDir data_;
};
} // namespace

TEST_F(GameMainBaseTest, CreationAndStartStepsSetTheSceneUp)
{
    // The two mute settings differ on purpose: swapped or ignored keys would show up below. They
    // are stored before the controller is switched on, because its creation step applies them.
    Prefs::SetInt(KeyDef::BGM_MUTE, 1);
    Prefs::SetInt(KeyDef::SOUND_MUTE, 0);
    // Cleared first, so the 60 expected below can only come from the creation step.
    Time::SetTargetFrameRate(0);
    TestMain& main = Build();
    main.m_TestBannerLayout = true;
    SceneObject& testBanner = CreateUIObject("banner_ad_for_test", canvas_);
    testBanner.SetActive(false);

    main.GetObject().SetActive(true); // the creation step
    EXPECT_EQ(Time::TargetFrameRate(), 60);
    EXPECT_EQ(main.preloads, 1);
    EXPECT_TRUE(AudioManager::Instance().BgmMute());
    EXPECT_FALSE(AudioManager::Instance().SoundMute());
    EXPECT_NE(AsyncTaskScheduler::InstanceIfAny(), nullptr);
    EXPECT_EQ(GameMainBase::InstanceIfAny(), &main);
    EXPECT_EQ(main.GetCurrentLayer(), nullptr);

    Step(); // the start step
    ASSERT_NE(main.GetCurrentLayer(), nullptr);
    EXPECT_EQ(main.GetCurrentLayer()->GetObject().Name(), "Home");
    EXPECT_FALSE(main.IsLayerAnimating());                               // pushed without animation
    EXPECT_EQ(main.BannerHeight(), GameMainBase::DEFAULT_BANNER_HEIGHT); // 1 unit a pixel at 1080 wide
    EXPECT_TRUE(testBanner.ActiveSelf());
}

TEST_F(GameMainBaseTest, BannerPixelsBecomeContainerUnits)
{
    Screen::SetSize(540, 960); // the 1080-wide canvas at half size: 2 units a pixel
    TestMain& main = Build();
    main.GetObject().SetActive(true);
    Step();
    // 75 pixels × 1080 / 540 = 150 units.
    main.OnBannerShow(75);
    EXPECT_EQ(main.BannerHeight(), 150);
    main.OnBannerHide();
    EXPECT_EQ(main.BannerHeight(), 0);
}

TEST_F(GameMainBaseTest, TheBackKeyReachesALayerThatAllowsIt)
{
    TestMain& main = Build();
    main.GetObject().SetActive(true);
    Step();
    main.PushLayer("Shop", false);
    ASSERT_EQ(main.GetVisibleLayersCount(), 2);
    input_->InjectKey(Key::Escape, true);
    Step();
    EXPECT_EQ(main.GetVisibleLayersCount(), 2); // on release, not on press
    input_->InjectKey(Key::Escape, false);
    Step();
    StepUntil([&] { return !main.IsLayerAnimating(); });
    EXPECT_EQ(main.GetVisibleLayersCount(), 1);
    EXPECT_EQ(main.GetCurrentLayer()->GetObject().Name(), "Home");

    // A layer that does not allow escape keeps the key from its stack.
    main.PushLayer("Shop", false);
    // The flag belongs to the layer instance on top, so it is cleared after the push, on the
    // current layer.
    main.GetCurrentLayer()->canEscape = false;
    input_->InjectKey(Key::Escape, true);
    Step();
    input_->InjectKey(Key::Escape, false);
    // Thirty frames give a wrongly started pop time to show in the count. The refused key must not
    // turn into a quit request either.
    Step(30);
    EXPECT_EQ(main.GetVisibleLayersCount(), 2);
    EXPECT_FALSE(engine_->QuitRequested());
}

TEST_F(GameMainBaseTest, PauseAndResumeReachTheLayersAndTheDispatcher)
{
    TestMain& main = Build();
    main.GetObject().SetActive(true);
    Step();
    int pauses = 0;
    std::vector<float> resumes;
    EventDispatcher<>::Add(EventDef::APP_PAUSE, nullptr, [&] { ++pauses; });
    EventDispatcher<float>::Add(EventDef::APP_RESUME, nullptr, [&](float d) { resumes.push_back(d); });
    engine_->SetPaused(true);
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(main.IsAppPausing());
    // 120 frames of 1/60 s make the 2 s that both the dispatcher and the layer must report; the
    // tolerance of 0.05 s is three frames.
    Step(120); // two seconds of real time
    engine_->SetPaused(false);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_NEAR(resumes[0], 2.0f, 0.05f);
    auto* home = dynamic_cast<EscapableLayer*>(main.GetCurrentLayer());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->resumes.size(), 1u);
    EXPECT_NEAR(home->resumes[0], 2.0f, 0.05f);
    EXPECT_FALSE(main.IsAppPausing());
}

TEST_F(GameMainBaseTest, DestructionTellsTheSchedulerAndClearsTheServices)
{
    TestMain& main = Build();
    main.GetObject().SetActive(true);
    Step();
    // Muted first, so that the unmuted state read after the destruction proves the old setting is
    // gone.
    AudioManager::Instance().SetSoundMute(true);
    int cleared = 0;
    EventDispatcher<>::AddOnClear(nullptr, [&] { ++cleared; });
    Destroy(&main.GetObject());
    // The destruction is carried out during this frame, so the results are checked after it.
    Step();
    EXPECT_TRUE(AsyncTaskScheduler::IsApplicationQuitting());
    EXPECT_FALSE(AudioManager::Instance().SoundMute()); // a new sound service
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(GameMainBase::InstanceIfAny(), nullptr);
}
