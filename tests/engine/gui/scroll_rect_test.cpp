#include "engine/core/scene_object.h"
#include "engine/gui/event_system.h"
#include "engine/gui/image.h"
#include "engine/gui/mask.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/scroll_rect.h"
#include "engine/input/input.h"
#include "tests/engine/gui/gui_fixture.h"

#include <cmath>
#include <vector>

using namespace engine;
using gui_test::Near;

namespace
{
constexpr Vec2 CENTRE{540, 960};

/// A vertical list: a 400 × 400 view (masked) over a content 1200 units tall, its top at the
/// view's top, so 800 units are hidden below.
class ScrollRectTest : public gui_test::GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        input_ = &Input::Install(*engine_, false);
        EventSystem::Install(*engine_);
        SceneObject& canvas = MakeCanvas();
        Image& view = MakeImage("Scroll", canvas, {400, 400});
        view.GetObject().AddComponent<Mask>();
        scroll_ = &view.GetObject().AddComponent<ScrollRect>();
        content_ = &MakeRect("Content", view.GetObject(), {0, 1200});
        content_->SetAnchors({0, 1}, {1, 1});
        content_->SetPivot({0.5f, 1});
        content_->SetAnchoredPosition({});
        scroll_->SetContent(content_);
        scroll_->SetHorizontal(false);
        scroll_->onValueChanged.AddListener([this](Vec2 v) { changes_.push_back(v); });
        engine_->StepFrames(1);
        changes_.clear();
    }

    void Pointer(Vec2 position, bool down)
    {
        input_->InjectPointer(0, position, down);
        engine_->StepFrames(1);
    }

    Input* input_ = nullptr;
    ScrollRect* scroll_ = nullptr;
    RectTransform* content_ = nullptr;
    std::vector<Vec2> changes_;
};
} // namespace

TEST_F(ScrollRectTest, NormalizedPositionReadsAndWritesTheContentPlace)
{
    EXPECT_NEAR(scroll_->VerticalNormalizedPosition(), 1.0f, 1e-4f);
    EXPECT_NEAR(scroll_->HorizontalNormalizedPosition(), 0.0f, 1e-4f); // no room to scroll sideways

    struct Case
    {
        float normalized;
        float contentY; // anchored position: how far the content moved up
    };
    for (const Case& c : {Case{0.0f, 800}, Case{0.25f, 600}, Case{1.0f, 0}, Case{0.5f, 400}})
    {
        SCOPED_TRACE(c.normalized);
        scroll_->SetVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(content_->AnchoredPosition().y, c.contentY, 1e-3f);
        EXPECT_NEAR(scroll_->VerticalNormalizedPosition(), c.normalized, 1e-4f);
    }
    // Listeners hear the change once, in the frame after it.
    EXPECT_TRUE(changes_.empty());
    engine_->StepFrames(1);
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_NEAR(changes_[0].y, 0.5f, 1e-4f);
    engine_->StepFrames(3);
    EXPECT_EQ(changes_.size(), 1u);

    // A content that grows keeps its top in place, so the position moves.
    content_->SetSizeDelta({0, 2000});
    engine_->StepFrames(1);
    EXPECT_NEAR(scroll_->VerticalNormalizedPosition(), 1.0f - 400.0f / 1600.0f, 1e-4f);
    EXPECT_EQ(changes_.size(), 2u);
}

TEST_F(ScrollRectTest, DragMovesTheContentFromWhereTheDragBegan)
{
    Pointer(CENTRE, true);
    for (int step = 1; step <= 5; ++step)
        Pointer(CENTRE + Vec2{0, 20.0f * step}, true);
    // The drag began at +20 (past the 10-pixel threshold); the content followed from there.
    EXPECT_NEAR(content_->AnchoredPosition().y, 80.0f, 1e-3f);
    EXPECT_TRUE(scroll_->IsDragging());
    EXPECT_NEAR(scroll_->VerticalNormalizedPosition(), 1.0f - 80.0f / 800.0f, 1e-4f);
    EXPECT_FALSE(changes_.empty());
    // Sideways movement is ignored by a vertical list.
    Pointer(CENTRE + Vec2{150, 100}, true);
    EXPECT_NEAR(content_->AnchoredPosition().x, 0.0f, 1e-3f);
}

TEST_F(ScrollRectTest, ReleasedContentGlidesAndSlowsDown)
{
    Pointer(CENTRE, true);
    for (int step = 1; step <= 6; ++step)
        Pointer(CENTRE + Vec2{0, 30.0f * step}, true);
    Pointer(CENTRE + Vec2{0, 180}, false);
    const float released = content_->AnchoredPosition().y;
    float speed = scroll_->Velocity().y;
    ASSERT_GT(speed, 100.0f); // units per second, upwards
    float position = released;
    for (int frame = 0; frame < 30; ++frame)
    {
        engine_->StepFrames(1);
        EXPECT_GE(content_->AnchoredPosition().y, position); // keeps going the same way
        EXPECT_LE(scroll_->Velocity().y, speed + 1e-3f);     // ever slower
        position = content_->AnchoredPosition().y;
        speed = scroll_->Velocity().y;
    }
    EXPECT_GT(position, released + 20.0f);
    engine_->StepFrames(600);
    EXPECT_EQ(scroll_->Velocity().y, 0.0f);
    const float rest = content_->AnchoredPosition().y;
    engine_->StepFrames(10);
    EXPECT_EQ(content_->AnchoredPosition().y, rest);
}

TEST_F(ScrollRectTest, MovementTypesAtTheEdges)
{
    struct Case
    {
        ScrollRect::MovementType type;
        bool stretches;   // the content follows past the edge while dragged
        bool springsBack; // and returns after the release
    };
    for (const Case& c : {Case{ScrollRect::MovementType::Elastic, true, true},
                          Case{ScrollRect::MovementType::Clamped, false, true},
                          Case{ScrollRect::MovementType::Unrestricted, true, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        scroll_->SetMovementType(c.type);
        scroll_->SetInertia(false);
        scroll_->SetVerticalNormalizedPosition(1.0f);
        // Pull the content down, past its top.
        Pointer(CENTRE, true);
        for (int step = 1; step <= 5; ++step)
            Pointer(CENTRE - Vec2{0, 50.0f * step}, true);
        const float pulled = content_->AnchoredPosition().y;
        if (c.stretches)
        {
            EXPECT_LT(pulled, -10.0f);
            if (c.type == ScrollRect::MovementType::Elastic)
            {
                EXPECT_GT(pulled, -240.0f); // rubber band: less than the pointer moved
            }
        }
        else
        {
            EXPECT_NEAR(pulled, 0.0f, 1e-3f);
        }
        Pointer(CENTRE - Vec2{0, 250}, false);
        engine_->StepFrames(90);
        const float expected = c.springsBack ? 0.0f : pulled;
        EXPECT_NEAR(content_->AnchoredPosition().y, expected, 0.5f);
    }
}
