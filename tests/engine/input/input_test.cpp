/*
 * Drives the input service from press to release and checks what a game would see in each frame.
 * Injected pointers and keys wait until `StepFrames` begins the next frame, while SDL events
 * handed to `ProcessEvent` show at once, so the tests differ in when they step before they look.
 * Stepping also ends the one-frame flags and deltas of the frame before. The replay tests write
 * injected input to a file of JSON lines, or parse such lines from text, and play them into an
 * engine by frame number. The window test sends its events through SDL's own queue instead.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/input_record.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "engine/sched/time.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
using namespace engine;

class InputTest : public ::testing::Test
{
protected:
    // With `false`, no event of these tests comes from SDL's queue: they inject input or call
    // `ProcessEvent` themselves. The window test passes `true` and pushes its events to SDL.
    InputTest() : input_(Input::Install(engine_, false)) {}

    // Looks a pointer up without a null dereference: a missing id records a failure and yields a
    // default `Pointer`, so the test runs on. `EXPECT_NE` is needed here, because gtest's
    // `ASSERT_` macros return without a value and do not compile in a function that returns one.
    const Pointer& P(int id) const
    {
        const Pointer* p = input_.GetPointer(id);
        EXPECT_NE(p, nullptr) << "no pointer " << id;
        static const Pointer none;
        return p ? *p : none;
    }

    // Must stay above `input_`: members are initialised in the order of declaration, and
    // `Input::Install` needs a constructed engine.
    Engine engine_;
    Input& input_;
};

TEST_F(InputTest, APressDragAndReleaseOverFrames)
{
    input_.InjectPointer(0, {100, 200}, true);
    EXPECT_TRUE(input_.Pointers().empty()) << "injections apply at the start of the next frame";
    engine_.StepFrames(1);
    ASSERT_EQ(input_.Pointers().size(), 1u);
    EXPECT_TRUE(P(0).pressedThisFrame);
    EXPECT_TRUE(P(0).isDown);
    EXPECT_EQ(P(0).pressPosition, (Vec2{100, 200}));

    // Two moves before one step: the frame shows the last position, and the delta runs from the
    // position of the frame before, (130 - 100, 180 - 200) = (30, -20).
    input_.InjectPointer(0, {110, 190}, true);
    input_.InjectPointer(0, {130, 180}, true);
    engine_.StepFrames(1);
    EXPECT_FALSE(P(0).pressedThisFrame);
    EXPECT_EQ(P(0).position, (Vec2{130, 180}));
    EXPECT_EQ(P(0).delta, (Vec2{30, -20})) << "moves of one frame add up";

    // A frame without any injection clears the delta but keeps the touch down, since only a
    // release ends it.
    engine_.StepFrames(1);
    EXPECT_EQ(P(0).delta, (Vec2{0, 0}));
    EXPECT_TRUE(P(0).isDown) << "held without moving";

    // The release takes two frames to play out: in the first the pointer is still listed with
    // `releasedThisFrame` set, and in the next it is dropped.
    input_.InjectPointer(0, {130, 180}, false);
    engine_.StepFrames(1);
    EXPECT_TRUE(P(0).releasedThisFrame);
    EXPECT_FALSE(P(0).isDown);
    EXPECT_EQ(input_.PressedCount(), 0);
    engine_.StepFrames(1);
    EXPECT_TRUE(input_.Pointers().empty()) << "a released touch is gone the frame after";
}

TEST_F(InputTest, ATapWithinOneFrameIsNotLost)
{
    // Both injections are applied in the same frame, so the pointer must carry both flags while
    // `isDown` already shows the final state.
    input_.InjectPointer(1, {5, 5}, true);
    input_.InjectPointer(1, {5, 5}, false);
    engine_.StepFrames(1);
    ASSERT_NE(input_.GetPointer(1), nullptr);
    EXPECT_TRUE(P(1).pressedThisFrame);
    EXPECT_TRUE(P(1).releasedThisFrame);
    EXPECT_FALSE(P(1).isDown);
}

TEST_F(InputTest, MouseHoversAndPointersAreOrderedById)
{
    // Injected in the order 2, 0, mouse, but listed as mouse, 0, 2: the order comes from the ids,
    // not from the arrival.
    input_.InjectPointer(2, {1, 1}, true);
    input_.InjectPointer(0, {2, 2}, true);
    input_.InjectPointer(Pointer::MOUSE_ID, {50, 60}, false);
    engine_.StepFrames(1);
    ASSERT_EQ(input_.Pointers().size(), 3u);
    EXPECT_EQ(input_.Pointers()[0].id, Pointer::MOUSE_ID);
    EXPECT_EQ(input_.Pointers()[1].id, 0);
    EXPECT_EQ(input_.Pointers()[2].id, 2);
    EXPECT_FALSE(P(Pointer::MOUSE_ID).isDown) << "the mouse hovers";
    // Touches 2 and 0 count as pressed; the hovering mouse is listed but not counted.
    EXPECT_EQ(input_.PressedCount(), 2);

    // The mouse's pointer stays after its release; a touch's goes.
    input_.InjectPointer(Pointer::MOUSE_ID, {50, 60}, true);
    engine_.StepFrames(1);
    input_.InjectPointer(Pointer::MOUSE_ID, {50, 60}, false);
    input_.InjectPointer(0, {2, 2}, false);
    // Two frames, because the first still lists touch 0 as released and only the second drops it.
    // The mouse goes through the same release and stays.
    engine_.StepFrames(2);
    EXPECT_NE(input_.GetPointer(Pointer::MOUSE_ID), nullptr);
    EXPECT_EQ(input_.GetPointer(0), nullptr);

    // An "up" of a touch that is not down makes no pointer.
    input_.InjectPointer(7, {0, 0}, false);
    engine_.StepFrames(1);
    EXPECT_EQ(input_.GetPointer(7), nullptr);
}

TEST_F(InputTest, SdlMouseAndFingerEventsBecomeBottomLeftPointers)
{
    // No display is installed in this test, so this size is what event coordinates are mapped to.
    input_.SetFallbackSize(1080, 1920);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 0; // the top row
    input_.ProcessEvent(e);
    // The position is the centre of the pixel, with y counted from the bottom: x = 100 + 0.5, y =
    // 1920 - 0 - 0.5 = 1919.5. No frame is stepped, since `ProcessEvent` takes effect at once.
    EXPECT_EQ(P(Pointer::MOUSE_ID).position, (Vec2{100.5f, 1919.5f}));
    EXPECT_TRUE(P(Pointer::MOUSE_ID).isDown);

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 1;
    f.tfinger.fingerId = 77;
    // SDL gives finger coordinates as fractions of the window with y from the top, so the point is
    // 0.25 * 1080 = 270 across and (1 - 0.75) * 1920 = 480 up. SDL's finger id 77 becomes pointer
    // id 0.
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.75f;
    input_.ProcessEvent(f);
    EXPECT_EQ(P(0).position, (Vec2{270, 480}));
    f.type = SDL_FINGERUP;
    input_.ProcessEvent(f);
    EXPECT_TRUE(P(0).releasedThisFrame);

    // Touches that SDL made up from the mouse, and the mouse made up from touches, are ignored.
    SDL_Event fake{};
    fake.type = SDL_MOUSEBUTTONDOWN;
    fake.button.which = SDL_TOUCH_MOUSEID;
    fake.button.button = SDL_BUTTON_LEFT;
    input_.ProcessEvent(fake);
    // `SDL_Event` is a union, so these touch fields overwrite the button fields set above; the
    // event is a finger event only from here on.
    fake.type = SDL_FINGERDOWN;
    fake.tfinger.touchId = SDL_MOUSE_TOUCHID;
    fake.tfinger.fingerId = 5;
    input_.ProcessEvent(fake);
    // The two are the mouse and touch 0. The lifted touch still counts, as no frame has been
    // stepped since its release.
    EXPECT_EQ(input_.Pointers().size(), 2u);
}

TEST_F(InputTest, BackKeyReleasedThisFrame)
{
    struct Case
    {
        SDL_Keycode key;
        Key expected;
    };
    // Escape and Android's back key both map to `Key::Escape`, which is why `BackReleased` below
    // can be tested with either; a key without a mapping gives `Key::Unknown`.
    for (const Case& c :
         {Case{SDLK_ESCAPE, Key::Escape}, Case{SDLK_AC_BACK, Key::Escape}, Case{SDLK_a, Key::A},
          Case{SDLK_7, Key::Num7}, Case{SDLK_F12, Key::F12}, Case{SDLK_CAPSLOCK, Key::Unknown}})
        EXPECT_EQ(Input::FromSdlKey(c.key), c.expected) << SDL_GetKeyName(c.key);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_AC_BACK;
    engine_.StepFrames(1);
    input_.ProcessEvent(e);
    EXPECT_TRUE(input_.GetKeyDown(Key::Escape));
    EXPECT_FALSE(input_.BackReleased());
    // The step ends the "went down" state but not the held state: `GetKeyDown` turns false while
    // `GetKey` stays true until the key-up event.
    engine_.StepFrames(1);
    EXPECT_TRUE(input_.GetKey(Key::Escape));
    EXPECT_FALSE(input_.GetKeyDown(Key::Escape));
    // Only the type changes; the key symbol from the key-down event is still in `e`.
    e.type = SDL_KEYUP;
    input_.ProcessEvent(e);
    EXPECT_TRUE(input_.BackReleased());
    EXPECT_FALSE(input_.GetKey(Key::Escape));
    engine_.StepFrames(1);
    EXPECT_FALSE(input_.BackReleased()) << "only in the frame of the release";

    // A key pressed and released before the same frame still reports its release, like the tap of
    // a pointer.
    input_.InjectKey(Key::Escape, true);
    input_.InjectKey(Key::Escape, false);
    engine_.StepFrames(1);
    EXPECT_TRUE(input_.BackReleased());
}

TEST_F(InputTest, WindowEventsReachTheEngine)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    input_.ProcessEvent(e);
    EXPECT_TRUE(engine_.IsPaused());
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    input_.ProcessEvent(e);
    EXPECT_FALSE(engine_.IsPaused());

    // The listener is added after the pause and resume above and before the first frame, so it
    // hears just the launch's `FocusGained`. The list is then cleared so that the next check sees
    // the two focus events alone, which arrive inside `ProcessEvent` without a step.
    std::vector<LifecycleEvent> heard;
    engine_.AddLifecycleListener([&heard](LifecycleEvent ev) { heard.push_back(ev); });
    engine_.StepFrames(1);
    EXPECT_EQ(heard, (std::vector{LifecycleEvent::FocusGained})) << "the launch";
    heard.clear();
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input_.ProcessEvent(e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    input_.ProcessEvent(e);
    EXPECT_EQ(heard, (std::vector{LifecycleEvent::FocusLost, LifecycleEvent::FocusGained}));

    EXPECT_FALSE(engine_.QuitRequested());
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    input_.ProcessEvent(e);
    EXPECT_TRUE(engine_.QuitRequested());
}

// Turns the pointers of one frame into a string, so that two runs can be compared with `==`. Touch
// 0 pressed at (10.25, 20) without movement gives "0:10.25,20/0,0 down pressed; ". The text
// follows the order of `Pointers()`, so a change of order counts as a difference too.
std::string Snapshot(const Input& input)
{
    std::ostringstream s;
    for (const Pointer& p : input.Pointers())
        s << p.id << ":" << p.position.x << "," << p.position.y << "/" << p.delta.x << "," << p.delta.y
          << (p.isDown ? " down" : "") << (p.pressedThisFrame ? " pressed" : "")
          << (p.releasedThisFrame ? " released" : "") << "; ";
    return s.str();
}

TEST(InputReplayTest, RecordedInputReplaysFrameForFrame)
{
    testing_support::TempDir dir;
    const auto file = dir / "input.jsonl";
    std::vector<std::string> recorded;
    {
        // The inner scope destroys the engine and the recorder, which is one of its services,
        // before the file is opened for reading.
        Engine engine;
        Input& input = Input::Install(engine, false);
        InputRecorder& recorder = engine.AddService<InputRecorder>(input, file);
        // Two empty frames put the first sample in frame 3, the number expected in the first line
        // of the file.
        engine.StepFrames(2);
        input.InjectPointer(0, {10.25f, 20}, true);
        engine.StepFrames(1);
        recorded.push_back(Snapshot(input));
        input.InjectPointer(0, {15, 25.5f}, true);
        input.InjectPointer(Pointer::MOUSE_ID, {300, 400}, false);
        engine.StepFrames(1);
        recorded.push_back(Snapshot(input));
        input.InjectPointer(0, {15, 25.5f}, false);
        engine.StepFrames(1);
        recorded.push_back(Snapshot(input));
        // Four samples from three frames: the press, the move and the mouse hover of the same
        // frame, and the release.
        EXPECT_EQ(recorder.SampleCount(), 4);
    }
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, R"({"frame": 3, "id": 0, "x": 10.25, "y": 20, "down": true})");

    std::vector<std::string> replayed;
    {
        Engine engine;
        Input& input = Input::Install(engine, false);
        InputPlayer& player = engine.AddService<InputPlayer>(engine, input, file);
        // Must match the idle frames of the recording: the snapshots are taken after frames 3, 4
        // and 5 in both runs, and another count would compare different frames.
        engine.StepFrames(2);
        for (int i = 0; i < 3; ++i)
        {
            engine.StepFrames(1);
            replayed.push_back(Snapshot(input));
        }
        EXPECT_TRUE(player.IsFinished());
    }
    EXPECT_EQ(replayed, recorded);
}

TEST(InputReplayTest, ReplayInjectsAtTheRecordedFrames)
{
    Engine engine;
    Input& input = Input::Install(engine, false);
    // Must exist before `ParseText` runs, as the complaints about bad lines are logged while
    // parsing.
    LogCapture log;
    InputPlayer player(
        engine, input,
        InputPlayer::ParseText("# a comment\n"
                               "{\"frame\": 2, \"id\": 0, \"x\": 1, \"y\": 2, \"down\": true}\n"
                               "\n"
                               "{\"frame\": 2, \"id\": 0, \"x\": 3, \"y\": 4, \"down\": true}\r\n"
                               "not json\n"
                               "{\"frame\": 4, \"id\": 0, \"x\": 3, \"y\": 4, \"down\": false}\n"
                               "{\"frame\": 3, \"id\": \"zero\", \"x\": 3, \"y\": 4, \"down\": false}\n"
                               "{\"frame\": 1, \"id\": -1, \"x\": 9, \"y\": 9, \"down\": false}"));
    EXPECT_EQ(player.Samples().size(), 4u);
    EXPECT_TRUE(log.Contains("line 5"));
    EXPECT_TRUE(log.Contains("line 7"));
    // The sample for frame 1 is on the last line of the text, so it comes first only through
    // sorting.
    EXPECT_EQ(player.Samples().front().frame, 1) << "sorted by frame";
    EXPECT_EQ(player.LastFrame(), 4);

    engine.StepFrames(1);
    EXPECT_NE(input.GetPointer(Pointer::MOUSE_ID), nullptr);
    EXPECT_EQ(input.GetPointer(0), nullptr);
    engine.StepFrames(1);
    ASSERT_NE(input.GetPointer(0), nullptr);
    EXPECT_TRUE(input.GetPointer(0)->pressedThisFrame);
    // Both samples of frame 2 are applied in the order of the text: press at (1, 2), then move to
    // (3, 4), a delta of (2, 2). Sorting by frame must keep that order, or the touch would end at
    // (1, 2).
    EXPECT_EQ(input.GetPointer(0)->position, (Vec2{3, 4}));
    EXPECT_EQ(input.GetPointer(0)->delta, (Vec2{2, 2}));
    // Frame 3 has no valid sample, so the touch is simply held; the player is not finished until
    // the sample of frame 4 is played.
    engine.StepFrames(1);
    EXPECT_TRUE(input.GetPointer(0)->isDown);
    EXPECT_FALSE(player.IsFinished());
    engine.StepFrames(1);
    EXPECT_TRUE(input.GetPointer(0)->releasedThisFrame);
    EXPECT_TRUE(player.IsFinished());
}

TEST(InputReplayTest, AScriptPressesKeysToo)
{
    Engine engine;
    Input& input = Input::Install(engine, false);
    LogCapture log;
    InputPlayer player(engine, input,
                       InputPlayer::ParseText("{\"frame\": 2, \"key\": \"Escape\", \"down\": true}\n"
                                              "{\"frame\": 3, \"key\": \"Escape\", \"down\": false}\n"
                                              "{\"frame\": 3, \"key\": \"Hyper\", \"down\": true}\n"
                                              "{\"frame\": 3, \"key\": 27, \"down\": true}\n"
                                              "{\"frame\": 4, \"key\": \"F12\", \"down\": true}"));
    EXPECT_EQ(player.Samples().size(), 3u);
    EXPECT_TRUE(log.Contains("line 3"));
    EXPECT_TRUE(log.Contains("line 4"));
    engine.StepFrames(2);
    EXPECT_TRUE(input.GetKeyDown(Key::Escape));
    engine.StepFrames(1);
    EXPECT_TRUE(input.BackReleased());
    engine.StepFrames(1);
    EXPECT_TRUE(input.GetKey(Key::F12));
    // The first entry spells out the pair type, from which the list's element type is deduced; the
    // bare braces after it convert to that type.
    for (const auto& [name, key] : {std::pair{"A", Key::A},
                                    {"Z", Key::Z},
                                    {"0", Key::Num0},
                                    {"9", Key::Num9},
                                    {"F1", Key::F1},
                                    {"Space", Key::Space},
                                    {"F13", Key::Unknown},
                                    {"", Key::Unknown}})
        EXPECT_EQ(InputPlayer::KeyFromName(name), key) << name;
}

TEST(InputReplayTest, MissingRecordIsAnError)
{
    Engine engine;
    Input& input = Input::Install(engine, false);
    EXPECT_THROW(InputPlayer(engine, input, std::filesystem::path("/nonexistent/input.jsonl")),
                 std::runtime_error);
    // The recorder creates its file, so a missing file is no error for it; the missing directory
    // is what makes it fail.
    EXPECT_THROW(InputRecorder(input, std::filesystem::path("/nonexistent/dir/out.jsonl")),
                 std::runtime_error);
}

// Mouse events in a window that shows the render size scaled down land in render pixels,
// with y from the bottom (SDL's offscreen video driver; skipped where it cannot make a window).
TEST(InputWindowTest, MouseOnAScaledWindowLandsInRenderPixels)
{
    Engine engine;
    // The render size is twice the window size on both axes, so each window pixel covers two
    // render pixels each way.
    RenderSettings settings;
    settings.width = 90;
    settings.height = 160;
    settings.windowWidth = 45;
    settings.windowHeight = 80;
    // A pointer, because the display is created inside the `try` block and used after it.
    // `GTEST_SKIP` returns from the test, so it is set on every path that goes on.
    Display* display = nullptr;
    try
    {
        display = &Display::Install(engine, settings);
    }
    catch (const std::runtime_error& e)
    {
        GTEST_SKIP() << "no window on this video driver: " << e.what();
    }
    Input& input = Input::Install(engine, true);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(display->Window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 10; // a quarter across the window...
    e.button.y = 60; // ...and three quarters down
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    engine.StepFrames(1);
    const Pointer* mouse = input.GetPointer(Pointer::MOUSE_ID);
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(mouse->pressedThisFrame);
    // 10 * 2 + 0.5 = 20.5 across; 60 * 2 + 0.5 = 120.5 from the top, which is 39.5 from the
    // bottom. The tolerance of 1 also admits the centre of the window pixel, (21, 39).
    EXPECT_NEAR(mouse->position.x, 20.5f, 1.0f);
    EXPECT_NEAR(mouse->position.y, 160.0f - 120.5f, 1.0f);

    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(display->Window());
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    engine.StepFrames(1);
    EXPECT_TRUE(engine.QuitRequested());
    Screen::Reset();
}

} // namespace
