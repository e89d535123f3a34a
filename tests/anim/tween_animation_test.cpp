/*
 * Checks animations that are set up in code: their timing, repeats, chaining and effect on
 * objects. ProbeTween records the progress passed to DoAnimation, so timing can be read from a
 * list of numbers without any target. The other tests move, fade, scale or turn real canvas
 * objects. In each test the tween is configured first, then Start registers it with
 * UIAnimationManager and the engine's frames drive it.
 */
#include "anim/damping.h"
#include "anim/interpolator.h"
#include "anim/tween_animation.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "tests/engine/gui/gui_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace anim;

using namespace engine;

namespace
{
/// Writes the progress of every step.
class ProbeTween : public TweenAnimation
{
public:
    void DoAnimation(float t) override { values.push_back(t); }
    std::vector<float> values;
};

class TweenTest : public gui_test::GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        canvas_ = &MakeCanvas();
    }
    SceneObject* canvas_ = nullptr;
};
} // namespace

TEST_F(TweenTest, RepeatWithReversePlaysForwardBackwardForwardAndEndsOnce)
{
    // Three plays of 0.25 s take 0.75 s, so the 60 steps of one second cover them all. The
    // listener must run once for the whole series, not once per play.
    auto tween = std::make_shared<ProbeTween>();
    tween->durationSeconds = 0.25f;
    tween->interpolator = "linear";
    tween->repeatCount = 3;
    tween->reverseRepeat = true;
    int ends = 0;
    tween->endListener = [&](UIAnimation&) { ++ends; };
    tween->Start();
    engine_->StepFrames(60, 1.0f / 60.0f);
    ASSERT_EQ(ends, 1);
    // The turning points of the progress: up to 1, down to 0, up to 1.
    std::vector<float> turns;
    // Writing the bound as i + 1 < size keeps the unsigned arithmetic from wrapping when the list
    // is empty.
    for (std::size_t i = 1; i + 1 < tween->values.size(); ++i)
    {
        const float a = tween->values[i - 1], b = tween->values[i], c = tween->values[i + 1];
        // A turn is a value strictly above or below both neighbours, so each turning point has to
        // occur in exactly one step; a value held for two steps would not be counted.
        if ((b > a && b > c) || (b < a && b < c))
            turns.push_back(b);
    }
    // The final value has no right neighbour and cannot be found by the loop, so it is added by
    // hand.
    turns.push_back(tween->values.back());
    EXPECT_EQ(turns, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(UIAnimationManager::Find()->Animations().empty());
}

TEST_F(TweenTest, StartDelayHoldsEveryCallback)
{
    auto tween = std::make_shared<ProbeTween>();
    tween->durationSeconds = 0.25f;
    tween->startDelaySeconds = 0.5f;
    int steps = 0;
    tween->animationListener = [&](UIAnimation&) { ++steps; };
    tween->Start();
    engine_->StepFrames(29, 1.0f / 60.0f); // 29/60 s < 0.5 s
    // Without a delay Start would already have recorded one value, so an empty list shows that
    // this first step is held back too.
    EXPECT_TRUE(tween->values.empty());
    EXPECT_EQ(steps, 0);
    // Two steps lead to 31/60 s, clearly past the delay. One would land on 0.5 s, where rounding
    // of the summed times could decide either way.
    engine_->StepFrames(2, 1.0f / 60.0f);
    EXPECT_FALSE(tween->values.empty());
    EXPECT_GT(steps, 0);
}

TEST_F(TweenTest, FirstStepInsideStartAndChainedTweensNextFrame)
{
    auto first = std::make_shared<ProbeTween>();
    first->durationSeconds = 0.001f; // done at the first frame's step
    auto second = std::make_shared<ProbeTween>();
    second->durationSeconds = 0.5f;
    first->nextAnimation = second;
    first->Start();
    ASSERT_EQ(first->values.size(), 1u); // stepped inside Start with dt 0
    // No interpolator is set on this tween, so its progress comes from the default curve.
    EXPECT_EQ(first->values[0], InterpolatorFactory::DefaultInterpolator()->Interpolate(0.0f));
    engine_->StepFrames(1);
    // The first finished and started the second inside its step: the second had its first
    // step inside its own Start and is stepped again only in the next frame.
    EXPECT_EQ(second->values.size(), 1u);
    engine_->StepFrames(1);
    EXPECT_EQ(second->values.size(), 2u);
}

TEST_F(TweenTest, RestartingARunningTweenKeepsOneEntry)
{
    auto tween = std::make_shared<ProbeTween>();
    tween->durationSeconds = 1.0f;
    tween->Start();
    engine_->StepFrames(10);
    tween->Start();
    ASSERT_EQ(UIAnimationManager::Find()->Animations().size(), 1u);
    // The count is taken after the second Start, because Start itself records a value. A tween
    // registered twice would then add two values in one frame.
    const std::size_t before = tween->values.size();
    engine_->StepFrames(1);
    EXPECT_EQ(tween->values.size(), before + 1); // one step per frame
}

TEST_F(TweenTest, ADestroyedTargetDropsTheTweenWithoutEndCallback)
{
    Image& image = MakeImage("Fading", *canvas_, {100, 100});
    auto fade = std::make_shared<AlphaAnimation>(1.0f, 0.0f);
    fade->durationSeconds = 1.0f;
    fade->interpolator = "linear";
    bool ended = false;
    fade->endListener = [&](UIAnimation&) { ended = true; };
    fade->Start(&image.GetObject());
    engine_->StepFrames(30);
    // Thirty steps are half of the one-second fade. The tolerance of 0.02 leaves room for one step
    // more or less, which is about 0.017.
    EXPECT_NEAR(image.GetColor().a, 0.5f, 0.02f);
    Destroy(&image.GetObject());
    engine_->StepFrames(60);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(UIAnimationManager::Find()->Animations().empty());
}

TEST_F(TweenTest, SpringTranslateOvershootsNothingAndLandsOnItsEnd)
{
    RectTransform& rect = MakeRect("Mover", *canvas_, {100, 100});
    // With neither a duration nor an interpolator set, this tween runs as a spring and its end is
    // decided by the motion, so the loop below needs a step limit.
    auto move = std::make_shared<TranslateAnimation>(0.0f, 0.0f, 300.0f, -100.0f);
    int ends = 0;
    move->endListener = [&](UIAnimation&) { ++ends; };
    move->Start(&rect.GetObject());
    ASSERT_TRUE(move->IsSpring());
    float lastX = 0.0f;
    bool monotonic = true;
    for (int i = 0; i < 120 && ends == 0; ++i)
    {
        engine_->StepFrames(1);
        const float x = rect.GetTransform().LocalPosition().x;
        // Each position may not fall behind the last one nor pass 300; the 1e-3 only absorbs
        // rounding.
        monotonic = monotonic && x >= lastX - 1e-3f && x <= 300.0f + 1e-3f;
        lastX = x;
    }
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(rect.GetTransform().LocalPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(rect.GetTransform().LocalPosition().y, -100.0f, 1e-3f);
}

TEST_F(TweenTest, ASpringRepeatedWithReverseGoesThereAndBack)
{
    RectTransform& rect = MakeRect("Mover", *canvas_, {100, 100});
    auto move = std::make_shared<TranslateAnimation>(0.0f, 0.0f, 300.0f, 0.0f);
    move->repeatCount = 2;
    move->reverseRepeat = true;
    int ends = 0;
    move->endListener = [&](UIAnimation&) { ++ends; };
    move->Start(&rect.GetObject());
    ASSERT_TRUE(move->IsSpring());
    float farthest = 0.0f;
    for (int i = 0; i < 600 && ends == 0; ++i)
    {
        engine_->StepFrames(1);
        // The tween ends where it began, so the final position alone would also fit a tween that
        // never moved. The farthest point shows that the first play really took place.
        farthest = std::max(farthest, rect.GetTransform().LocalPosition().x);
    }
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(farthest, 300.0f, 1.0f) << "the first play reaches the end";
    EXPECT_NEAR(rect.GetTransform().LocalPosition().x, 0.0f, 1e-2f)
        << "the reversed play comes back to the start";
}

TEST_F(TweenTest, AlphaGoesToTheCanvasGroupOfAParentAndScaleRotateFollow)
{
    RectTransform& panel = MakeRect("Panel", *canvas_, {200, 200});
    MakeImage("Child", panel.GetObject(), {50, 50});
    auto fade = std::make_shared<AlphaAnimation>(0.0f, 1.0f);
    fade->durationSeconds = 0.5f;
    fade->interpolator = "linear";
    fade->Start(&panel.GetObject());
    ASSERT_NE(panel.GetObject().GetComponent<CanvasGroup>(), nullptr); // added: it has children
    engine_->StepFrames(15);
    // Fifteen steps are half of the 0.5 s fade.
    EXPECT_NEAR(panel.GetObject().GetComponent<CanvasGroup>()->Alpha(), 0.5f, 0.02f);

    auto scale = std::make_shared<ScaleAnimation>(1.0f, 1.0f, 2.0f, 0.5f);
    scale->durationSeconds = 0.5f;
    scale->interpolator = "linear";
    auto spin = std::make_shared<RotateAnimation>(0.0f, 90.0f);
    spin->durationSeconds = 0.5f;
    spin->interpolator = "linear";
    // Only `scale` is started below; the sequence makes its end start `spin`. The fade is still
    // running on the same panel at that time, and neither disturbs the other.
    TweenAnimation::Sequence({scale, spin});
    scale->Start(&panel.GetObject());
    // Thirty steps fill the 0.5 s exactly, and the extra one makes sure the end has been passed.
    engine_->StepFrames(31);
    EXPECT_TRUE(gui_test::Near(panel.GetTransform().LocalScale(), {2.0f, 0.5f, 1.0f}));
    engine_->StepFrames(31);
    EXPECT_NEAR(panel.GetTransform().LocalEulerAngles().z, 90.0f, 0.1f);
}
