/*
 * Steps a real engine in 0.1 s frames and compares poses, events and state changes with values
 * worked out by hand from short clips. MakeAnimator builds an actor with a child, an event counter
 * and three states; a test then calls Play, steps frames and reads the transforms back. The first
 * frame after Play shows time 0, so after n frames the clip stands at (n - 1) × 0.1 s, and the
 * expected numbers rest on that rule. The later tests leave the fixture and check key sampling,
 * JSON parsing and controllers loaded from resource files.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "engine/resources/resources.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
using namespace engine;

/// Counts the animation events it receives.
class EventSink : public Component
{
public:
    EventSink()
    {
        // Clips name their handlers as plain strings in AddEvent, so these names must match those
        // strings exactly; the compiler cannot notice a mismatch.
        RegisterMethod("OnHit", &EventSink::OnHit);
        RegisterMethod("HideSelf", &EventSink::HideSelf);
    }
    int hits = 0;

private:
    void OnHit() { ++hits; }
    // Switches off the object that owns the running animator, from inside one of that animator's
    // own events, so the animator has to survive being hidden halfway through its update.
    void HideSelf() { GetObject().SetActive(false); }
};

// Googletest builds a new fixture for each test, so the engine, the scene and the sink pointer
// start afresh and no test sees another's objects.
class AnimatorTest : public ::testing::Test
{
protected:
    /// "Rise": once, 1 s, position y 0 → 2 and the child "Model" scales 1 → 3, an event at 0.5 s.
    /// "Spin": looping, 0.5 s, z rotation 0 → 90 → 0.
    Animator& MakeAnimator()
    {
        SceneObject& object = SceneObject::Create("actor");
        // The rest position has x = 5 while the "Rise" track keys x = 0, which lets a test tell
        // the rest pose from an animated one by x alone.
        object.GetTransform().SetLocalPosition({5, 0, 0});
        SceneObject& model = SceneObject::Create("Model", &object);
        model.GetTransform().SetLocalScale({1, 1, 1});
        // The object owns the sink; this pointer is borrowed and is valid just as long as the
        // actor lives. Tests that build their own object leave it null.
        sink = &object.AddComponent<EventSink>();
        Animator& animator = object.AddComponent<Animator>();
        auto rise = std::make_shared<AnimationClip>();
        rise->Position("", {{0.0f, Vec3{0, 0, 0}}, {1.0f, Vec3{0, 2, 0}}})
            .Scale("Model", {{0.0f, Vec3{1, 1, 1}}, {1.0f, Vec3{3, 3, 3}}})
            .AddEvent(0.5f, "OnHit");
        auto spin = std::make_shared<AnimationClip>();
        // The turn goes up for 0.25 s and back down for 0.25 s, so the pose at the loop point is
        // the same on both sides. The event sits at time 0 to test entry and wrap-around, where a
        // strict "later than the last time" check would miss it.
        spin->RotationZ("", {{0.0f, 0.0f}, {0.25f, 90.0f}, {0.5f, 0.0f}}).AddEvent(0.0f, "OnHit");
        spin->SetLoop(true);
        // Added first, with no default named: ResetState is expected to come back to this state.
        // Its clip has no tracks, so it leaves the pose alone.
        animator.AddState("Idle", std::make_shared<AnimationClip>());
        animator.AddState("Rise", rise);
        animator.AddState("Spin", spin);
        return animator;
    }

    float Y(Animator& a) const { return a.GetTransform().LocalPosition().y; }

    // Declared before the tests create any scene objects, because the fixture's members are built
    // before the test body runs.
    Engine engine_;
    EventSink* sink = nullptr;
    static constexpr float DT = 0.1f;
};

TEST_F(AnimatorTest, PlayRunsAStateFromItsStartToItsEnd)
{
    Animator& animator = MakeAnimator();
    std::vector<std::string> ended;
    animator.SetOnStateEnd([&ended](const std::string& state) { ended.push_back(state); });
    ASSERT_TRUE(animator.Play("Rise"));
    EXPECT_EQ(animator.CurrentStateName(), "Rise");
    EXPECT_TRUE(animator.IsPlaying());
    engine_.StepFrames(1, DT);
    EXPECT_FLOAT_EQ(Y(animator), 0.0f) << "the frame after Play shows time 0";
    EXPECT_FLOAT_EQ(animator.GetTransform().LocalPosition().x, 0.0f) << "the track owns x too";
    // Four frames in all, so time 0.3: y = 2 × 0.3 = 0.6 and the child's scale = 1 + 2 × 0.3 =
    // 1.6. The event at 0.5 s must still be waiting.
    engine_.StepFrames(3, DT);
    EXPECT_NEAR(Y(animator), 0.6f, 1e-4f);
    SceneObject* model = animator.GetObject().Find("Model");
    EXPECT_NEAR(model->GetTransform().LocalScale().x, 1.6f, 1e-4f);
    EXPECT_EQ(sink->hits, 0);
    // The sixth frame reaches 0.5 s, exactly the event's time, so an event fires on the frame that
    // reaches it and not on the one after.
    engine_.StepFrames(2, DT);
    EXPECT_EQ(sink->hits, 1) << "the event at 0.5 s";
    engine_.StepFrames(4, DT);
    EXPECT_TRUE(animator.IsPlaying()) << "0.9 s of 1 s";
    // The eleventh frame reaches 1.0 s, the clip's length. The state has no successor, so playing
    // stops, but its name, its last pose and a normalized time of 1 remain.
    engine_.StepFrames(1, DT);
    EXPECT_FALSE(animator.IsPlaying());
    EXPECT_FLOAT_EQ(Y(animator), 2.0f) << "stays at its last pose";
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 1.0f);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], "Rise");
    // Further frames on a finished state must repeat neither the end callback nor the event.
    engine_.StepFrames(5, DT);
    EXPECT_EQ(ended.size(), 1u) << "the end is told once";
    EXPECT_EQ(sink->hits, 1);

    // Play again: from the start.
    animator.Play("Rise");
    // Playing the state that is already current still rewinds it: y drops from 2 back to 0.
    engine_.StepFrames(1, DT);
    EXPECT_FLOAT_EQ(Y(animator), 0.0f);
    EXPECT_TRUE(animator.IsPlaying());
}

TEST_F(AnimatorTest, LoopingStatesRepeatTheirEvents)
{
    Animator& animator = MakeAnimator();
    animator.Play("Spin");
    engine_.StepFrames(1, DT);
    EXPECT_EQ(sink->hits, 1) << "the event at time 0 on entry";
    // At 0.2 s the rotation is 90 × 0.2 / 0.25 = 72 degrees, still on the way up.
    engine_.StepFrames(2, DT); // 0.2 s
    EXPECT_NEAR(animator.GetTransform().LocalEulerAngles().z, 72.0f, 0.1f);
    // 0.6 s wraps to 0.1 s, giving 90 × 0.1 / 0.25 = 36 degrees. Passing the loop point fires the
    // time 0 event a second time. The normalized time is not wrapped: 0.6 / 0.5 = 1.2.
    engine_.StepFrames(4, DT); // 0.6 s: a second pass, 0.1 into it
    EXPECT_EQ(sink->hits, 2);
    EXPECT_NEAR(animator.GetTransform().LocalEulerAngles().z, 36.0f, 0.1f);
    EXPECT_TRUE(animator.IsPlaying());
    EXPECT_GT(animator.NormalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, ResetStateRestoresTheRestPoseAndTheDefaultState)
{
    Animator& animator = MakeAnimator();
    animator.Play("Rise");
    // Time 0.7, so y = 1.4: far enough from rest for the reset to be visible.
    engine_.StepFrames(8, DT);
    ASSERT_GT(Y(animator), 1.0f);
    animator.ResetState();
    // No frame is stepped between the reset and these checks, so ResetState has to write the rest
    // pose itself and not wait for the next update.
    EXPECT_EQ(animator.GetTransform().LocalPosition(), (Vec3{5, 0, 0}))
        << "the pose before the animator touched it";
    EXPECT_EQ(animator.GetObject().Find("Model")->GetTransform().LocalScale(), Vec3::One());
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    // ShowDeadLine's pattern: reset, then play from the start.
    animator.Play("Rise");
    engine_.StepFrames(2, DT);
    EXPECT_NEAR(Y(animator), 0.2f, 1e-4f);
}

TEST_F(AnimatorTest, ShowingTheObjectStartsTheDefaultStateUnlessAStateWasChosen)
{
    Animator& animator = MakeAnimator();
    animator.SetDefaultState("Rise");
    // Setting the default does not by itself show that the state is entered; hiding and showing
    // the object is what starts it here.
    animator.GetObject().SetActive(false);
    animator.GetObject().SetActive(true);
    EXPECT_EQ(animator.CurrentStateName(), "Rise");
    engine_.StepFrames(3, DT); // times 0, 0.1, 0.2
    EXPECT_NEAR(Y(animator), 0.4f, 1e-4f);

    animator.GetObject().SetActive(false);
    engine_.StepFrames(3, DT);
    EXPECT_NEAR(Y(animator), 0.4f, 1e-4f) << "a hidden animator does not advance";
    // Chosen while the object is hidden. Showing it must keep this choice instead of falling back
    // to the default "Rise".
    animator.Play("Spin");
    animator.GetObject().SetActive(true);
    EXPECT_EQ(animator.CurrentStateName(), "Spin");
}

TEST_F(AnimatorTest, NextStateFollowsAOneShotState)
{
    Animator& animator = MakeAnimator();
    auto clip = std::make_shared<AnimationClip>();
    clip->Position("", {{0.0f, Vec3{0, 0, 0}}, {0.2f, Vec3{0, 1, 0}}});
    animator.AddState("Pop", clip, "Spin");
    animator.Play("Pop");
    // Times 0, 0.1 and 0.2: the third frame reaches the end of "Pop" and moves on to "Spin" within
    // that same frame, so the animator never stops playing.
    engine_.StepFrames(3, DT);
    EXPECT_EQ(animator.CurrentStateName(), "Spin");
    EXPECT_TRUE(animator.IsPlaying());
}

TEST_F(AnimatorTest, ColourAndActiveTracks)
{
    SceneObject& object = SceneObject::Create("word");
    SceneObject& glow = SceneObject::Create("Glow", &object);
    // Starts hidden, so the track has to find and switch on an inactive child.
    glow.SetActive(false);
    SpriteRenderer& renderer = object.AddComponent<SpriteRenderer>();
    object.AddComponent<EventSink>();
    Animator& animator = object.AddComponent<Animator>();
    auto clip = std::make_shared<AnimationClip>();
    clip->ColorTrack("", {{0.0f, Color{1, 1, 1, 1}}, {1.0f, Color{1, 1, 1, 0}}})
        .Active("Glow", {{0.0f, false}, {0.25f, true}, {0.55f, false}})
        .AddEvent(1.0f, "HideSelf");
    animator.AddState("Word", clip);
    animator.Play("Word");
    engine_.StepFrames(1, DT);
    EXPECT_FALSE(glow.ActiveSelf());
    // Time 0.3: alpha has faded to 1 - 0.3 = 0.7, while the active track has already stepped to
    // true at 0.25.
    engine_.StepFrames(3, DT);
    EXPECT_TRUE(glow.ActiveSelf()) << "on from 0.25 s";
    EXPECT_NEAR(renderer.GetColor().a, 0.7f, 1e-4f);
    engine_.StepFrames(3, DT);
    EXPECT_FALSE(glow.ActiveSelf()) << "off from 0.55 s";
    // Twelve frames would reach 1.1 s. The event lies on the clip's very end, 1.0 s, and must fire
    // although the clip finishes on that same frame.
    engine_.StepFrames(5, DT);
    EXPECT_FALSE(object.ActiveSelf()) << "the last event hid the object";
}

TEST_F(AnimatorTest, ClonesPlayOnTheirOwnChildren)
{
    Animator& animator = MakeAnimator();
    SceneObject& copy = Instantiate(animator.GetObject());
    Animator* clone = copy.GetComponent<Animator>();
    ASSERT_NE(clone, nullptr);
    clone->Play("Rise");
    // Time 0.5, so the copy's child has scale 1 + 2 × 0.5 = 2. The original's child stays at 1,
    // which shows that the path "Model" is resolved below the clone and not below the object it
    // was copied from.
    engine_.StepFrames(6, DT);
    EXPECT_NEAR(copy.Find("Model")->GetTransform().LocalScale().x, 2.0f, 1e-4f);
    EXPECT_EQ(animator.GetObject().Find("Model")->GetTransform().LocalScale(), Vec3::One());
    clone->AddState("Extra", std::make_shared<AnimationClip>());
    EXPECT_FALSE(animator.HasState("Extra")) << "states added to a clone stay with the clone";
}

TEST_F(AnimatorTest, UnknownStateIsRefusedWithAWarning)
{
    Animator& animator = MakeAnimator();
    animator.Play("Spin");
    LogCapture log;
    EXPECT_FALSE(animator.Play("Nope"));
    EXPECT_TRUE(log.Contains("Nope"));
    EXPECT_EQ(animator.CurrentStateName(), "Spin") << "the running state goes on";
}

TEST(AnimationClipTest, SamplesLinearlyAndHoldsOutsideTheKeys)
{
    // The first key is at 0.5 and the last at 1.5. Time 1.0 is halfway, giving 5 and -5; time 0
    // holds the first key and time 9 holds the last.
    AnimationTrack track{
        "", AnimatedProperty::LocalPosition, {{0.5f, {0, 0, 0, 0}}, {1.5f, {10, -10, 2, 0}}}};
    EXPECT_EQ(track.Sample(0.0f)[0], 0.0f);
    EXPECT_FLOAT_EQ(track.Sample(1.0f)[0], 5.0f);
    EXPECT_FLOAT_EQ(track.Sample(1.0f)[1], -5.0f);
    EXPECT_EQ(track.Sample(9.0f)[2], 2.0f);
    AnimationTrack active{"", AnimatedProperty::Active, {{0.0f, {1}}, {1.0f, {0}}}};
    EXPECT_EQ(active.Sample(0.99f)[0], 1.0f) << "active steps, never blends";
    EXPECT_EQ(active.Sample(1.0f)[0], 0.0f);
}

TEST(AnimationClipTest, ParsesJsonAndNamesWhatIsWrong)
{
    // A key is an array with the time first and the values after it: four numbers for a position,
    // five for a colour. The length is the larger of the last key, 1, and the last event, 0.75.
    const auto clip = AnimationClip::FromJson(R"({"name": "Deadline", "loop": true,
        "tracks": [{"path": "", "property": "position", "keys": [[0, 0, 0, 0], [0.5, 0, 0.2, 0]]},
                   {"path": "Model", "property": "color", "keys": [[0, 1, 1, 1, 1], [1, 1, 1, 1, 0]]}],
        "events": [{"time": 0.75, "function": "OnHit"}]})");
    EXPECT_EQ(clip->Name(), "Deadline");
    EXPECT_TRUE(clip->Loop());
    EXPECT_FLOAT_EQ(clip->Length(), 1.0f) << "the last key or event";
    ASSERT_EQ(clip->Tracks().size(), 2u);
    EXPECT_EQ(clip->Tracks()[1].path, "Model");
    ASSERT_EQ(clip->Events().size(), 1u);

    struct Bad
    {
        const char* json;
        const char* says;
    };
    for (const Bad& bad :
         {Bad{"[1]", "object"}, Bad{R"({"tracks": [{"property": "wobble", "keys": []}]})", "wobble"},
          Bad{R"({"tracks": [{"property": "scale", "keys": [[0, 1]]}]})", "4 numbers"},
          Bad{"{nope", "bad animation clip"}})
    {
        SCOPED_TRACE(bad.json);
        // Catches just runtime_error, so an exception of an unrelated type from the parsing
        // beneath would fail the test. The text must also name the offending part.
        try
        {
            AnimationClip::FromJson(bad.json);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(bad.says), std::string::npos) << e.what();
        }
    }
}

TEST(AnimatorControllerTest, LoadsStatesAndClipFilesFromTheResources)
{
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir / "Anim");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before Load reads it.
    std::ofstream(dir / "Anim/pulse.json")
        << R"({"tracks": [{"property": "scale", "keys": [[0, 1, 1, 1], [0.4, 2, 2, 2]]}]})";
    // Shows both forms of a clip: a resource path without its extension, and an object written in
    // place.
    std::ofstream(dir / "Anim/menu.json") << R"({"default": "Open", "states": [
        {"name": "Open", "clip": "Anim/pulse", "next": "Idle"},
        {"name": "Idle", "clip": {"loop": true}}]})";
    std::ofstream(dir / "Anim/broken.json") << R"({"default": "Gone", "states": []})";
    // The roots are shared by the whole process; clearing them first makes the temporary folder
    // the one place that is searched.
    Resources::ClearRoots();
    Resources::AddRoot(dir.Path());

    const auto controller = AnimatorController::Load("Anim/menu");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->defaultState, "Open");
    ASSERT_NE(controller->Find("Open"), nullptr);
    EXPECT_EQ(controller->Find("Open")->next, "Idle");
    EXPECT_FLOAT_EQ(controller->Find("Open")->clip->Length(), 0.4f);
    // The clip's JSON has no name, so the file's name is taken.
    EXPECT_EQ(controller->Find("Open")->clip->Name(), "pulse");

    LogCapture log;
    EXPECT_EQ(AnimatorController::Load("Anim/broken"), nullptr);
    EXPECT_TRUE(log.Contains("Gone"));
    EXPECT_EQ(AnimatorController::Load("Anim/missing"), nullptr);
    EXPECT_TRUE(log.Contains("not found"));
    // From here on the controller must work from what it has already loaded, since its files can
    // no longer be found.
    Resources::ClearRoots();

    Engine engine;
    SceneObject& object = SceneObject::Create("menu");
    Animator& animator = object.AddComponent<Animator>();
    animator.SetController(controller);
    EXPECT_EQ(animator.CurrentStateName(), "Open");
    // Six frames would reach 0.5 s, past the 0.4 s clip, so "Open" gives way to "Idle". That state
    // has no tracks, and the scale stays at the 2 left by the last key.
    engine.StepFrames(6, 0.1f);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, 2.0f);
}

} // namespace
