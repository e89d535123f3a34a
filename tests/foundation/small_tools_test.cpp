/*
 * Checks the small foundation helpers one by one: searches in sorted sequences, the disjoint set,
 * the frame-rate meter, cached typed views, the matrix and the table of material rendering modes.
 * The tests build their own objects and pass in fixed values, so the expected results can be
 * worked out by hand. The frame-rate tests feed explicit times to UpdateAt instead of waiting.
 * They also touch static engine state (Time and Screen), which is reset at the start of the first
 * and at the end of the second.
 */
#include "engine/core/engine.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/sched/time.h"
#include "foundation/array_util.h"
#include "foundation/asset_array.h"
#include "foundation/disjoint_set.h"
#include "foundation/material_util.h"
#include "foundation/my_matrix.h"
#include "foundation/show_fps.h"

#include <gtest/gtest.h>
#include <vector>

using namespace foundation;

namespace
{
TEST(ArrayUtil, BoundsOverDuplicatesAndSubranges)
{
    const std::vector<int> v{1, 3, 3, 3, 5, 8};
    // The lower bound is the index of the first element not less than the value, the upper bound
    // the index of the first one greater. For the run of 3s that gives 1 and 4, and their
    // difference is the run's length.
    EXPECT_EQ(ArrayUtil::LowerBound(v, 3), 1);
    EXPECT_EQ(ArrayUtil::UpperBound(v, 3), 4);
    EXPECT_EQ(ArrayUtil::LowerBound(v, 0), 0);
    // A value above every element gives the size, 6, so a result must be checked against the size
    // before it is used as an index.
    EXPECT_EQ(ArrayUtil::LowerBound(v, 9), 6);
    EXPECT_EQ(ArrayUtil::UpperBound(v, 8), 6);
    // The range is half-open and the result counts from the start of the whole vector: in [2, 5)
    // the first candidate is already a 3, hence 2.
    EXPECT_EQ(ArrayUtil::LowerBound(v, 3, ArrayUtil::DefaultComparer{}, 2, 5), 2);
    // The range [4, 6) starts behind the last 3, so the answer is its own start, 4.
    EXPECT_EQ(ArrayUtil::UpperBound(v, 3, ArrayUtil::DefaultComparer{}, 4, 6), 4);
    const int plain[] = {2, 4, 6};
    EXPECT_EQ(ArrayUtil::LowerBound(plain, 5), 2);
}

TEST(ArrayUtil, HeterogeneousComparerNeverAnsweringZero)
{
    // Rectangles below a viewport compare as "before" (-1), all others as "after" (1).
    struct Span
    {
        float min, max;
    };
    const std::vector<Span> rows{{0, 10}, {10, 20}, {20, 30}, {30, 40}};
    auto before = [](const Span& r, const Span& viewport) { return r.max < viewport.min ? -1 : 1; };
    // Row 0 ends at 10, below 15, and compares as -1. Row 1 ends at 20 and is the first to give 1.
    // The search can't wait for a 0 to stop.
    EXPECT_EQ(ArrayUtil::LowerBound(rows, Span{15, 25}, before), 1);
    EXPECT_EQ(ArrayUtil::LowerBound(rows, Span{50, 60}, before), 4);
}

TEST(ArrayUtil, ToStringListsIndexAndElement)
{
    EXPECT_EQ(ArrayUtil::ToString(std::vector<std::string>{"a", "b"}), "i=0 a\ni=1 b\n");
    EXPECT_EQ(ArrayUtil::ToString(std::vector<int>{}), "");
}

TEST(DisjointSet, UnionFindAndCount)
{
    DisjointSet set(5);
    EXPECT_EQ(set.size(), 5);
    EXPECT_TRUE(set.Union(0, 1));
    EXPECT_TRUE(set.Union(3, 4));
    // Joins two pairs through members that aren't roots, so both roots have to be looked up first:
    // 1 leads to 0 and 4 leads to 3.
    EXPECT_TRUE(set.Union(1, 4));
    EXPECT_FALSE(set.Union(0, 3)); // one set already
    // size() counts sets, not elements: {0, 1, 3, 4} and {2} remain.
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(set.find(4), 0); // root1's root becomes the parent
    EXPECT_EQ(set.find(2), 2);
    set.Reset(3);
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(set.find(1), 1);
    // After Reset(3) the valid elements are 0 to 2, so the old element 3 is refused.
    EXPECT_THROW(set.find(3), std::out_of_range);
}

TEST(ShowFPS, MeasuresFramesPerElapsedInterval)
{
    engine::Time::Reset();
    ShowFPS fps;
    fps.Start();
    double t = 0.0;
    for (int frame = 0; frame < 5; ++frame)
        fps.UpdateAt(t += 0.1);
    EXPECT_EQ(fps.Fps(), 0.0f); // 0.5 s have not been passed yet
    fps.UpdateAt(t += 0.1);
    // The sixth update passes the half second, and the rate is frames over elapsed time: 6 / 0.6 s
    // = 10.
    EXPECT_FLOAT_EQ(fps.Fps(), 10.0f);
    EXPECT_EQ(fps.Text(), "FPS:10.00");
    EXPECT_EQ(fps.LabelText(), "FPS: 10");
    // 70 frames of 1/120 s last about 0.58 s, enough to complete one more interval and replace the
    // old rate of 10.
    for (int frame = 0; frame < 70; ++frame)
        fps.UpdateAt(t += 1.0 / 120.0);
    EXPECT_NEAR(fps.Fps(), 120.0f, 0.5f);
}

// The display's figures of the last frame drawn: a clear, then one batch of two quads that
// share a texture and one of another texture.
TEST(ShowFPS, ShowsTheLastFramesDrawCallsAndTextureSwitches)
{
    engine::Engine engine;
    engine::RenderSettings settings;
    settings.headless = true;
    settings.width = 32;
    settings.height = 32;
    engine::Display& display = engine::Display::Install(engine, settings);
    const auto a = engine::Texture::Solid(4, 4, engine::Color::White());
    const auto b = engine::Texture::Solid(4, 4, engine::Color::Red());
    // The callback holds the textures by reference, so frames may be stepped only while a and b
    // are alive.
    display.AddOverlay(0,
                       [&](engine::RenderContext& context)
                       {
                           const engine::Rect uv{0, 0, 1, 1};
                           context.DrawTexture(a.get(), {0, 0, 8, 8}, uv, engine::Color::White());
                           context.DrawTexture(a.get(), {8, 0, 8, 8}, uv, engine::Color::White());
                           context.DrawTexture(b.get(), {16, 0, 8, 8}, uv, engine::Color::White());
                       });
    ShowFPS fps;
    fps.Start();
    fps.UpdateAt(0.1);
    EXPECT_EQ(fps.StatsText(), "draw calls: 0, texture switches: 0"); // nothing drawn yet
    engine.StepFrames(1);
    fps.UpdateAt(0.2);
    EXPECT_EQ(fps.DrawCalls(), 3);
    EXPECT_EQ(fps.TextureSwitches(), 2);
    EXPECT_EQ(fps.StatsText(), "draw calls: 3, texture switches: 2");
    // Only 0.2 s have gone by, less than the interval, so no rate has been worked out although the
    // drawing figures are already current.
    EXPECT_EQ(fps.Text(), "FPS:0.00"); // the rate's own text is unchanged
    // Screen's state is static and would outlast this test's engine.
    engine::Screen::Reset();
}

struct Thing
{
    // The virtual destructor makes Thing polymorphic, which a run-time type check on a Thing
    // pointer needs.
    virtual ~Thing() = default;
};
struct Picture : Thing
{
};
struct Sound : Thing
{
};

TEST(AssetArray, TypedViewsKeepIndicesAndAreCached)
{
    AssetArrayOf<Thing> assets(
        {std::make_shared<Picture>(), std::make_shared<Sound>(), std::make_shared<Picture>()});
    const auto& pictures = assets.View<Picture>();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_NE(pictures[0], nullptr);
    // An element of another type leaves a null in its place, so an index means the same object in
    // every view. Callers have to expect nulls.
    EXPECT_EQ(pictures[1], nullptr);
    EXPECT_NE(pictures[2], nullptr);
    // The same address shows that the second request returns the stored view and builds no new
    // one.
    EXPECT_EQ(&assets.View<Picture>(), &pictures);
    EXPECT_EQ(assets.View<Sound>()[1], assets.Objects()[1]);
}

TEST(MyMatrix, ChainsAndInverts)
{
    MyMatrix m;
    // Each call multiplies on the right, so the step added last acts on the point first: 1 * 2 + 1
    // = 3 for x. The other order would give (1 + 1) * 2 = 4.
    m.Translate({1, 2, 3}).Scale({2, 2, 2});
    const engine::Vec3 p = m.MultiplyPoint({1, 1, 1});
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 5);
    const engine::Vec3 v = m.MultiplyVector({1, 1, 1});
    // A vector is a direction: the scale applies, the translation doesn't.
    EXPECT_FLOAT_EQ(v.x, 2);
    const engine::Vec3 back = m.Inverse().MultiplyPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.z, 1, 1e-5);

    MyMatrix r;
    r.Rotate(engine::Quat::FromZDegrees(90));
    const engine::Vec3 x = r.MultiplyPoint({1, 0, 0});
    // A quarter turn about z takes the x axis to the y axis. The tolerance absorbs the rounding of
    // the quaternion's sine and cosine.
    EXPECT_NEAR(x.x, 0, 1e-5);
    EXPECT_NEAR(x.y, 1, 1e-5);

    MyMatrix flat;
    // A zero scale on one axis flattens space and can't be undone. Inverse() then answers with the
    // identity, so callers who must tell the cases apart ask IsInvertible() first.
    flat.Scale({1, 0, 1});
    EXPECT_FALSE(flat.IsInvertible());
    EXPECT_EQ(flat.Inverse().Get(), MyMatrix::Identity().Get());
}

TEST(MaterialUtil, RenderingModesTable)
{
    const auto opaque = MaterialUtil::GetRenderingModeSettings(RenderingMode::Opaque);
    EXPECT_EQ(opaque.renderQueue, -1);
    EXPECT_TRUE(opaque.zWrite);
    EXPECT_EQ(opaque.keywordOn, "");
    EXPECT_EQ(opaque.keywordsOff[2], "_ALPHAPREMULTIPLY_ON");
    const auto cutout = MaterialUtil::GetRenderingModeSettings(RenderingMode::Cutout);
    EXPECT_EQ(cutout.renderQueue, 2450);
    EXPECT_EQ(cutout.keywordOn, "_ALPHATEST_ON");
    const auto fade = MaterialUtil::GetRenderingModeSettings(RenderingMode::Fade);
    // Fade weights the source colour by its alpha while blending. Transparent, below, takes the
    // source at full weight because its keyword stands for colours already multiplied by alpha.
    EXPECT_EQ(fade.srcBlend, BlendFactor::SrcAlpha);
    EXPECT_EQ(fade.dstBlend, BlendFactor::OneMinusSrcAlpha);
    EXPECT_FALSE(fade.zWrite);
    const auto transparent = MaterialUtil::GetRenderingModeSettings(RenderingMode::Transparent);
    EXPECT_EQ(transparent.renderQueue, 3000);
    EXPECT_EQ(transparent.srcBlend, BlendFactor::One);
    EXPECT_EQ(transparent.keywordOn, "_ALPHAPREMULTIPLY_ON");
}
} // namespace
