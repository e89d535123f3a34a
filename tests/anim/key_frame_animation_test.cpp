/*
 * Checks key-frame animations from the text of their files to what they do to objects on a canvas.
 * The plain tests feed channels, time values and whole JSON texts to the parser and sampler and
 * need no engine. The KeyFrameTest fixture adds a running engine, a canvas and a temporary
 * resource root. Its tests start an animation through UIAnimationManager, step the engine by hand
 * and then read transforms, colours, end callbacks and the manager's list. Starting an animation
 * already applies its frame 0, so several tests look at the object before the first step.
 */
#include "anim/key_frame_animation.h"
#include "anim/ui_animation.h"
#include "anim/ui_animation_frame.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

using namespace anim;
using namespace foundation;

using namespace engine;
using gui_test::Near;

namespace
{
// Gives each test a canvas and an empty Animation folder of its own, which is what lets a test
// start an animation by file name without reading the shipped data.
class KeyFrameTest : public gui_test::GuiFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because MakeCanvas needs what it prepares. The roots are
        // cleared before the temporary one is added, so a name can resolve only to a file the test
        // wrote itself.
        GuiFixture::SetUp();
        Resources::ClearRoots();
        Resources::AddRoot(dir_.Path());
        std::filesystem::create_directories(dir_ / "Animation");
        canvas_ = &MakeCanvas();
    }
    void TearDown() override
    {
        // The roots are shared beyond this fixture, so the temporary one is dropped here, before
        // dir_ goes away with the fixture.
        Resources::ClearRoots();
        GuiFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before an animation reads it. It relies on the Animation folder made in SetUp:
        // a stream that cannot open its file reports nothing here.
        std::ofstream(dir_.Path() / "Animation" / (name + ".json")) << text;
    }
    /// Steps of 1/64 s (exact in binary: 24 fps gives 0.375 frames per step) until the
    /// animation ends; answers the number of steps, or -1 past `limit`.
    int StepsUntilEnd(const std::shared_ptr<KeyFrameAnimation>& anim, bool& ended, int limit = 400)
    {
        for (int i = 1; i <= limit; ++i)
        {
            // Stepping one frame at a time makes the returned number the very step in which the
            // end callback ran. The caller has to install a listener that sets `ended` before
            // calling.
            engine_->StepFrames(1, 1.0f / 64.0f);
            if (ended)
                return i;
        }
        (void)anim;
        return -1;
    }

    testing_support::TempDir dir_;
    SceneObject* canvas_ = nullptr;
};
} // namespace

TEST(KeyFrameChannel, SamplesSegmentsHoldsTheEndAndLoopsBackToTheWrapKey)
{
    struct Case
    {
        const char* what;
        std::vector<float> frames; ///< (time, value) pairs
        float time;
        float expected;
    };
    const std::vector<float> rise{0, 0, 10, 100, 20, 50};
    // A last key earlier than the greatest loops back to its time: 5..20 repeats.
    const std::vector<float> loop{0, 0, 10, 100, 20, 0, 5, 999};
    // A wrap key at time 0 loops the whole channel.
    const std::vector<float> whole{0, 0, 10, 100, 0, 999};
    // In `loop` the turn is 20 - 5 = 15 frames long, so time 25 is sampled at 10 and gives 100.
    // Time 20 itself has already turned back to 5, hence 50 and not the 0 stored at that key. In
    // `whole` the turn is 10 long, so 22 is sampled at 2 and gives 20. The 999 of the closing keys
    // must not show up: those keys supply only a time.
    const Case cases[] = {
        {"before the start", rise, -5, 0},
        {"inside the first segment", rise, 5, 50},
        {"on a key", rise, 10, 100},
        {"inside the second segment", rise, 15, 75},
        {"past the end: held", rise, 25, 50},
        {"single key", {3, 7}, 40, 7},
        {"loop, before the wrap key", loop, 3, 30},
        {"loop, first turn", loop, 15, 50},
        {"loop, turned back", loop, 25, 100},
        {"loop, at the end", loop, 20, 50},
        {"whole loop", whole, 15, 50},
        {"whole loop, second turn", whole, 22, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UIAnimationFrame channel;
        // The 2 counts the floats of one key, its time included, so each key here carries a single
        // value.
        channel.Init("alpha", 2, c.frames, 0, nullptr);
        const float* v = channel.Interpolate(c.time);
        // An empty channel answers null, so the pointer is checked before it is read.
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(v[0], c.expected, 1e-3f);
    }
    UIAnimationFrame none;
    none.Init("alpha", 2, {}, 0, nullptr);
    EXPECT_EQ(none.Interpolate(1), nullptr);

    // Initialising again forgets the loop of the keys before.
    UIAnimationFrame again;
    again.Init("alpha", 2, loop, 0, nullptr);
    again.Init("alpha", 2, {0, 0, 4, 40}, 0, nullptr);
    // With keys in rising order the wrap time equals the last time, which means hold. A leftover 5
    // from the first Init would make the channel loop.
    EXPECT_FLOAT_EQ(again.wrapFrame, 4.0f);
    EXPECT_FLOAT_EQ(again.lastFrame, 4.0f);
    EXPECT_NEAR(again.Interpolate(10)[0], 40.0f, 1e-3f) << "held, not looped";

    // The debug form: the type, then the keys when there are some.
    LogCapture log;
    engine::DebugLog::SetDebugEnabled(true);
    again.Print();
    none.Print();
    // The lines are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "alpha frames: [0, 0, 4, 40]");
    EXPECT_EQ(log.Lines()[1].text, "alpha ");
}

TEST(KeyFrameTimes, ReadsNumbersSecondsFramesAndPercent)
{
    using nlohmann::json;
    struct Case
    {
        json value;
        float expected;
    };
    // A dash after a number separates seconds from frames at 24 frames a second: "1-12" is 1 * 24
    // + 12 = 36 and " 2 - 3 " is 48 + 3 = 51. A leading dash is a sign and covers the seconds
    // only, so "-1-2" is -24 + 2 = -22. Empty text and null read as 0.
    for (const Case& c : {Case{"1-12", 36},
                          {"50%", 0.5f},
                          {"-5", -5},
                          {" 7 ", 7},
                          {"", 0},
                          {"0-6", 6},
                          {" 2 - 3 ", 51},
                          {12.5, 12.5f},
                          {json(nullptr), 0},
                          {"-1-2", -22}})
    {
        SCOPED_TRACE(c.value.dump());
        EXPECT_FLOAT_EQ(KeyFrameAnimation::ReadTime(c.value), c.expected);
    }
    // Besides text that is no number and JSON of the wrong type, these hold numbers beyond the
    // range of a float, such as 1e39, which must be refused instead of turning into infinity.
    for (const json& bad : {json("abc"), json("1-x"), json("%"), json(true), json::array(), json("1e39"),
                            json(1e300), json("99999999999999999999999999999999999999999-1")})
    {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(KeyFrameAnimation::ReadTime(bad), std::invalid_argument);
    }
}

TEST(KeyFrameParse, ChildrenSpawnFromTheFirstSiblingAndBadFilesThrow)
{
    const auto anim = KeyFrameAnimation::Parse(R"({
        "fps": 30, "end_time": "0-12",
        "children": [
            {"name": "a", "alpha_frames": [0, 1, 6, "50%"], "scale_px": 1},
            {"name": "b", "spawn": 1},
            {"name": "c"}
        ]})");
    // With 0 seconds in "0-12" the result is 12 whatever rate is applied to the seconds, so the
    // fps of 30 plays no part in it.
    EXPECT_EQ(anim->endTime, 12);
    ASSERT_EQ(anim->children.size(), 3u);
    EXPECT_EQ(anim->children[1]->name, "b");
    // The second child lists no frames itself: `spawn` brings over those of the first, together
    // with scale_px, while its own name stays. The "50%" shows that percent text is also read in
    // the place of a value. The third child has no `spawn` and so stays empty.
    EXPECT_EQ(anim->children[1]->alpha_frames, (std::vector<float>{0, 1, 6, 0.5f}));
    EXPECT_EQ(anim->children[1]->scale_px, 1.0f);
    EXPECT_TRUE(anim->children[2]->alpha_frames.empty());
    // These fail at different stages, from broken JSON to a wrong type or an unreadable time, so
    // only the fact of a throw is checked and not its type.
    for (const char* bad : {"[]", "{\"fps\": \"x\"}", "{\"fps\": 1e300}", "{\"translate_frames\": {}}",
                            "{\"children\": [3]}", "{", "{\"end_time\": \"soon\"}"})
    {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(KeyFrameAnimation::Parse(bad));
    }
    // Children nested 100,000 deep are read by recursion: refused before any is read.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "{\"children\":[";
    deep += "{}";
    for (int i = 0; i < 100000; ++i)
        deep += "]}";
    // The message is compared as well, because an error of another kind would not show that the
    // depth limit was what stopped the parse.
    try
    {
        KeyFrameAnimation::Parse(deep);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "not a key-frame file: nested deeper than 64 levels");
    }
}

TEST_F(KeyFrameTest, EndTimeAtTwentyFourFramesASecondWithAndWithoutStartDelay)
{
    struct Case
    {
        const char* file;
        int steps; // of 1/64 s
    };
    // 12 frames are 0.5 s = 32 steps; the end comes at the first step after it. A start
    // delay of 6 frames adds 0.25 s.
    for (const Case& c : {Case{R"({"end_time": 12, "alpha_frames": [0, 1, 12, 0]})", 33},
                          {R"({"end_time": 12, "start_delay": 6, "alpha_frames": [0, 1, 12, 0]})", 49},
                          {R"({"end_time": "0-12", "fps": 48, "alpha_frames": [0, 1, 12, 0]})", 17}})
    {
        SCOPED_TRACE(c.file);
        Image& image = MakeImage("Target", *canvas_, {100, 100});
        bool ended = false;
        const auto anim = UIAnimationManager::StartAnimation(TextAsset{"t", c.file}, image.GetTransform());
        anim->endListener = [&](UIAnimation&) { ended = true; };
        // The object counts as animating from the start on, also while a start delay is still
        // running.
        EXPECT_TRUE(UIAnimationManager::IsAnimating(image.GetTransform()));
        EXPECT_EQ(StepsUntilEnd(anim, ended), c.steps);
        EXPECT_FALSE(UIAnimationManager::IsAnimating(image.GetTransform()));
        // The object is destroyed and one more frame is run, so that the next case starts with a
        // fresh target.
        Destroy(&image.GetObject());
        engine_->StepFrames(1);
    }
}

TEST_F(KeyFrameTest, RestoreOnEndDecidesWhereTheNextAnimationStarts)
{
    for (bool restore : {false, true})
    {
        SCOPED_TRACE(restore);
        RectTransform& rect = MakeRect("Mover", *canvas_, {100, 100}, {10, 20});
        const std::string file =
            std::string(R"({"end_time": 4, "restore_on_end": )") + (restore ? "true" : "false") +
            R"(, "translate_frames": [0, 0, 0, 4, 100, 0], "translate_interpolator": "linear"})";
        UIAnimationManager::StartAnimation(TextAsset{"move", file}, rect.GetTransform());
        engine_->StepFrames(20);
        // Both variants stay at 10 + 100 = 110 after the end. Even with restore_on_end the object
        // is not moved back at that moment; the difference shows only when the next animation
        // starts.
        EXPECT_NEAR(rect.GetTransform().LocalPosition().x, 110.0f, 1e-3f);
        UIAnimationManager::StartAnimation(TextAsset{"move", file}, rect.GetTransform());
        // The second starts at its frame 0: from the last position, or from the captured one.
        EXPECT_NEAR(rect.GetTransform().LocalPosition().x, restore ? 10.0f : 110.0f, 1e-3f);
        engine_->StepFrames(20);
        EXPECT_NEAR(rect.GetTransform().LocalPosition().x, restore ? 110.0f : 210.0f, 1e-3f);
        Destroy(&rect.GetObject());
        engine_->StepFrames(1);
    }
}

TEST_F(KeyFrameTest, PivotsKeepTheirPointInPlace)
{
    RectTransform& rect = MakeRect("Card", *canvas_, {200, 100});
    // Scale 0.5 about the right edge: the centre moves right by a quarter of the width.
    UIAnimationManager::StartAnimation(
        TextAsset{"s", R"({"scale_px": 1, "scale_py": 0.5, "scale_frames": [0, 0.5], "end_time": 2})"},
        rect.GetTransform());
    // The pivot lies 100 units right of the centre, and scaling by 0.5 halves that distance, so
    // the centre moves by 50. A key with one value scales x and y alike and leaves z at 1.
    EXPECT_TRUE(Near(rect.GetTransform().LocalPosition(), {50, 0, 0}));
    EXPECT_TRUE(Near(rect.GetTransform().LocalScale(), {0.5f, 0.5f, 1}));
    engine_->StepFrames(10);

    // On an object already drawn twice as large the pivot lies twice as far from its centre:
    // the same scale about the right edge moves the centre by half the drawn width.
    RectTransform& big = MakeRect("Big", *canvas_, {200, 100});
    big.GetTransform().SetLocalScale({2, 2, 1});
    UIAnimationManager::StartAnimation(
        TextAsset{"s2", R"({"scale_px": 1, "scale_py": 0.5, "scale_frames": [0, 0.5], "end_time": 2})"},
        big.GetTransform());
    EXPECT_TRUE(Near(big.GetTransform().LocalPosition(), {100, 0, 0}));
    // The scale of the file multiplies the one the object already had: 2 * 0.5 = 1.
    EXPECT_TRUE(Near(big.GetTransform().LocalScale(), {1, 1, 1}));
    engine_->StepFrames(10);

    RectTransform& wheel = MakeRect("Wheel", *canvas_, {100, 100});
    // 180 degrees about the top edge: the centre ends 100 units higher.
    UIAnimationManager::StartAnimation(
        TextAsset{"r", R"({"rotate_px": 0.5, "rotate_py": 1, "rotate_frames": [0, 180], "end_time": 2})"},
        wheel.GetTransform());
    // The top edge is 50 units above the centre, and half a turn carries the centre to 50 units
    // above that edge, 100 in all.
    EXPECT_TRUE(Near(wheel.GetTransform().LocalPosition(), {0, 100, 0}, 1e-2f));
    // 180 and -180 degrees are the same rotation, so the sign is ignored.
    EXPECT_NEAR(std::fabs(wheel.GetTransform().LocalEulerAngles().z), 180.0f, 1e-2f);
}

TEST_F(KeyFrameTest, ChildrenNextAnimationsAndMissingFiles)
{
    Write("grow", R"({"end_time": 2, "scale_frames": [0, 2]})");
    Write("fade_then_grow", R"({"end_time": 2, "next_anim": "grow",
        "children": [{"name": "Inner/Leaf", "alpha_frames": [0, 0.25]}, {"name": "Missing", "spawn": 1}]})");
    RectTransform& root = MakeRect("Root", *canvas_, {100, 100});
    RectTransform& inner = MakeRect("Inner", root.GetObject(), {50, 50});
    Image& leaf = MakeImage("Leaf", inner.GetObject(), {10, 10});
    int ends = 0;
    const auto anim = UIAnimationManager::StartAnimation("fade_then_grow", root.GetTransform());
    EXPECT_EQ(anim->GetResPath(), "fade_then_grow");
    // The child named "Missing" matches no object under the root. It is still kept in the list and
    // does not stop the animation from starting.
    ASSERT_EQ(anim->children.size(), 2u);
    anim->endListener = [&](UIAnimation&) { ++ends; };
    EXPECT_FLOAT_EQ(leaf.GetColor().a, 0.25f); // the image of a childless target
    engine_->StepFrames(10);
    // The listener belongs to the first animation alone: the end of "grow" does not call it again.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(Near(root.GetTransform().LocalScale(), {2, 2, 1})); // the next file ran on the same object

    EXPECT_THROW(UIAnimationManager::StartAnimation("no_such_file", root.GetTransform()),
                 ResourceNotFoundError);
    Write("bad_next", R"({"next_anim": "not_there"})");
    // The throw comes from the start itself, so a missing next_anim is noticed before the first
    // animation has played.
    EXPECT_THROW(UIAnimationManager::StartAnimation("bad_next", root.GetTransform()), ResourceNotFoundError);
}

TEST_F(KeyFrameTest, AFileWithoutEndTimeRunsUntilItsObjectGoes)
{
    Image& image = MakeImage("Pulse", *canvas_, {100, 100});
    bool ended = false;
    // The last key goes back to time 0, so the alpha repeats every 12 frames, and no end_time is
    // there to stop it.
    const auto anim = UIAnimationManager::StartAnimation(
        TextAsset{"loop", R"({"alpha_frames": [0, 1, 6, 0.5, 12, 1, 0, 0]})"}, image.GetTransform());
    anim->endListener = [&](UIAnimation&) { ended = true; };
    engine_->StepFrames(600);
    EXPECT_FALSE(ended);
    EXPECT_EQ(UIAnimationManager::Find()->Animations().size(), 1u);
    Destroy(&image.GetObject());
    // The entry leaves the manager because its target is gone. That is not an end, so the listener
    // stays silent.
    engine_->StepFrames(2);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(UIAnimationManager::Find()->Animations().empty());
}

TEST(KeyFrameFiles, EveryShippedFileParsesAndTheStackAndButtonFilesEnd)
{
    const auto folder = testing_support::SourceDir() / "data" / "Animation";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto anim = KeyFrameAnimation::Parse(text);
        const std::string stem = entry.path().stem().string();
        // Files of these groups must have an end time, since a file without one runs until its
        // object is destroyed and would never report an end.
        if (stem.starts_with("layer_") || stem.starts_with("dialog_") || stem.starts_with("button_") ||
            stem.starts_with("scene_"))
        {
            EXPECT_GT(anim->endTime, 0);
        }
        ++count;
    }
    // An empty folder would pass the loop without checking anything; the minimum count rules that
    // out.
    EXPECT_GE(count, 8);
}

TEST_F(KeyFrameTest, AFasterChildPassesTheEndOnceWhileItsParentRuns)
{
    RectTransform& root = MakeRect("Root", *canvas_, {100, 100});
    MakeImage("Child", root.GetObject(), {10, 10});
    const auto anim =
        UIAnimationManager::StartAnimation(TextAsset{"c", R"({"end_time": 12, "alpha_frames": [0, 1, 12, 0.5],
                         "children": [{"name": "Child", "fps": 96, "scale_frames": [0, 1, 12, 2]}]})"},
                                           root.GetTransform());
    ASSERT_EQ(anim->children.size(), 1u);
    int childEnds = 0;
    bool ended = false;
    // At 96 frames a second the child covers 12 frames in 0.125 s, while its parent needs 0.5 s.
    // Many steps are left in which a repeated end call would push the count above 1.
    anim->children[0]->endListener = [&](UIAnimation&) { ++childEnds; };
    anim->endListener = [&](UIAnimation&) { ended = true; };
    StepsUntilEnd(anim, ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(childEnds, 1);
}
