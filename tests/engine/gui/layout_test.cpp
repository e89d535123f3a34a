/*
 * Checks where the layout components place and size their children, and what sizes they report,
 * against numbers worked out by hand. Tests build rectangles under a fresh canvas, configure a
 * group, fitter or image, let the layout run and compare. The pass usually runs by stepping the
 * engine one frame; the horizontal test forces a rebuild instead, and the image test reads its
 * values directly. Children are measured from their group's upper-left corner, so the group's own
 * place on the canvas doesn't enter the numbers. Table-driven tests destroy their objects at the
 * end of each round, leaving nothing behind for the next case.
 */
#include "engine/core/scene_object.h"
#include "engine/gui/content_size_fitter.h"
#include "engine/gui/grid_layout_group.h"
#include "engine/gui/horizontal_or_vertical_layout_group.h"
#include "engine/gui/image.h"
#include "engine/gui/layout_element.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/layout_utility.h"
#include "engine/gui/raw_image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/engine/gui/gui_fixture.h"

#include <vector>

using namespace engine;
using gui_test::Near;

namespace
{
// Gives every test one canvas to build under, and helpers that fill a group with children of known
// reported sizes and read the outcome back in group coordinates.
class LayoutTest : public gui_test::GuiFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, and gtest calls only the most derived one, so
        // the base set-up has to be called by hand.
        GuiFixture::SetUp();
        canvas_ = &MakeCanvas();
    }

    /// The group's object: a rectangle of `size` in the middle of the canvas.
    SceneObject& MakeGroupObject(Vec2 size) { return MakeRect("Group", *canvas_, size).GetObject(); }

    /// A child with a layout element reporting the given sizes (−1 = not reported).
    RectTransform& AddChild(SceneObject& group, Vec2 min, Vec2 preferred, Vec2 flexible,
                            Vec2 ownSize = {100, 100})
    {
        // The child count is read before the new object joins the group, so in an empty group the
        // names run Item0, Item1 and so on. The child's own size shows in the result only where
        // the group leaves that axis to the child.
        RectTransform& rect = MakeRect("Item" + std::to_string(group.ChildCount()), group, ownSize);
        auto& element = rect.GetObject().AddComponent<LayoutElement>();
        // Each axis is set separately, so a child can report a height and leave its width
        // unreported, as {-1, 40} does.
        element.SetMinWidth(min.x);
        element.SetMinHeight(min.y);
        element.SetPreferredWidth(preferred.x);
        element.SetPreferredHeight(preferred.y);
        element.SetFlexibleWidth(flexible.x);
        element.SetFlexibleHeight(flexible.y);
        return rect;
    }

    /// A child's rectangle relative to the group: x from its left edge, y from its top edge
    /// down, width, height.
    static Rect InGroup(const RectTransform& group, const RectTransform& child)
    {
        // Corner 0 is the lower left, 1 the upper left, 2 the upper right. World y points up, so
        // the distance from the top is the group's top minus the child's: tops at 300 and 270 give
        // y = 30. Nothing is divided by the canvas scale, so the results are layout units only
        // while the canvas has scale 1 and neither rectangle is rotated.
        const auto g = group.GetWorldCorners();
        const auto c = child.GetWorldCorners();
        return {c[0].x - g[0].x, g[1].y - c[1].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }

    // Set in SetUp and not deleted through this pointer. gtest constructs a new fixture for each
    // test, so the value never carries over.
    SceneObject* canvas_ = nullptr;
};
} // namespace

// The two axes work differently. Across, each child is placed on its own within 400 − 10 − 20 =
// 370 units; along, the stack is placed as a whole within 600 − 30 − 40 = 530 units.
TEST_F(LayoutTest, VerticalGroupPlacesChildrenByPaddingSpacingAlignmentAndExpansion)
{
    struct Case
    {
        const char* name;
        TextAnchor alignment;
        bool controlWidth, controlHeight, expandWidth, expandHeight;
        std::vector<Rect> expected; // in the group: x, y from the top, width, height
    };
    // Group 400 × 600, padding left 10, right 20, top 30, bottom 40, spacing 5; children prefer
    // 200 × 100, 100 × 50 and 300 × 80 and have a size of their own of 60 × 60.
    const float third = 290.0f / 3.0f;
    // At preferred heights the stack takes 230 + 2 · 5 = 240 of 530, leaving 290. Centred, it
    // starts at 30 + 145 = 175, and the child 200 wide at 10 + (370 − 200) / 2 = 95. With heights
    // expanded, each child gets 290 / 3 on top of its preferred height. Uncontrolled children stay
    // 60 × 60, so the stack is 190 tall and at the lower right starts at y = 600 − 40 − 190 = 370,
    // x = 400 − 20 − 60 = 320.
    const Case cases[] = {
        {"upper left, width expanded",
         TextAnchor::UpperLeft,
         true,
         true,
         true,
         false,
         {{10, 30, 370, 100}, {10, 135, 370, 50}, {10, 190, 370, 80}}},
        {"middle centre at preferred sizes",
         TextAnchor::MiddleCenter,
         true,
         true,
         false,
         false,
         {{95, 175, 200, 100}, {145, 280, 100, 50}, {45, 335, 300, 80}}},
        {"heights share the free space",
         TextAnchor::UpperLeft,
         true,
         true,
         true,
         true,
         {{10, 30, 370, 100 + third},
          {10, 135 + third, 370, 50 + third},
          {10, 190 + 2 * third, 370, 80 + third}}},
        {"sizes left to the children, lower right",
         TextAnchor::LowerRight,
         false,
         false,
         false,
         false,
         {{320, 370, 60, 60}, {320, 435, 60, 60}, {320, 500, 60, 60}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneObject& groupObject = MakeGroupObject({400, 600});
        auto& group = groupObject.AddComponent<VerticalLayoutGroup>();
        // The order is left, right, top, bottom. All four values differ, so swapping two sides
        // would change the expected positions.
        group.SetPadding({10, 20, 30, 40});
        group.SetSpacing(5);
        group.SetChildAlignment(c.alignment);
        group.SetChildControlWidth(c.controlWidth);
        group.SetChildControlHeight(c.controlHeight);
        group.SetChildForceExpandWidth(c.expandWidth);
        group.SetChildForceExpandHeight(c.expandHeight);
        // A braced list is evaluated from left to right, so the children join the group in this
        // order, which is also the stacking order. As arguments of an ordinary function call their
        // order would be unspecified.
        std::vector<RectTransform*> children{&AddChild(groupObject, {-1, -1}, {200, 100}, {-1, -1}, {60, 60}),
                                             &AddChild(groupObject, {-1, -1}, {100, 50}, {-1, -1}, {60, 60}),
                                             &AddChild(groupObject, {-1, -1}, {300, 80}, {-1, -1}, {60, 60})};
        engine_->StepFrames(1);
        const RectTransform& groupRect = *GetRectTransform(groupObject);
        for (std::size_t i = 0; i < children.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Near(InGroup(groupRect, *children[i]), c.expected[i], 0.01f));
        }
        // What the group reports to its own parent.
        EXPECT_FLOAT_EQ(group.PreferredHeight(), c.controlHeight ? 70 + 230 + 10 : 70 + 180 + 10);
        // Removes the group at once instead of waiting for a frame, because the next round makes
        // another "Group" under the same canvas.
        DestroyImmediate(&groupObject);
    }
}

// The available width selects the rule: up to the summed minimum, children get their minimum;
// between the sums, sizes are interpolated; above the preferred sum, the surplus is divided by
// flexible weight. With two gaps of 10 the sums are 50 + 50 + 100 + 20 = 220 and 100 + 200 + 100 +
// 20 = 420.
TEST_F(LayoutTest, HorizontalGroupBlendsMinimumPreferredAndFlexibleSizes)
{
    struct Case
    {
        float width;
        float a, b, c; // resulting widths
    };
    // A: min 50, preferred 100, no flexible; B: 50, 200, 1; C: 100, 100, 2; spacing 10.
    const Case cases[] = {
        {500, 100, 200 + 80.0f / 3, 100 + 160.0f / 3}, // above preferred: flexible shares the rest
        {420, 100, 200, 100},                          // exactly preferred
        {320, 75, 125, 100},                           // halfway between minimum and preferred
        {220, 50, 50, 100},                            // minimum
        {100, 50, 50, 100},                            // below minimum: overflows
    };
    // At 320 the group is (320 − 220) / (420 − 220) = 0.5 of the way, so A = 50 + 0.5 · 50 = 75
    // and B = 50 + 0.5 · 150 = 125; C can't shrink and stays at 100. At 500 the surplus of 80 is
    // split 0 : 1 : 2.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        SceneObject& groupObject = MakeGroupObject({c.width, 100});
        auto& group = groupObject.AddComponent<HorizontalLayoutGroup>();
        group.SetSpacing(10);
        // Forced expansion gives a share of the surplus even to children without flexible size, as
        // the vertical test shows, and A would then not stay at 100.
        group.SetChildForceExpandWidth(false);
        group.SetChildForceExpandHeight(false);
        RectTransform& a = AddChild(groupObject, {50, -1}, {100, 40}, {0, -1});
        RectTransform& b = AddChild(groupObject, {50, -1}, {200, 40}, {1, -1});
        // Called d because c is the case; its expected width is c.c.
        RectTransform& d = AddChild(groupObject, {100, -1}, {100, 40}, {2, -1});
        // Lays the group out within this call, so the sizes can be read without stepping a frame.
        LayoutRebuilder::ForceRebuildLayoutImmediate(*GetRectTransform(groupObject));
        const RectTransform& g = *GetRectTransform(groupObject);
        EXPECT_NEAR(InGroup(g, a).width, c.a, 0.01f);
        EXPECT_NEAR(InGroup(g, b).width, c.b, 0.01f);
        EXPECT_NEAR(InGroup(g, d).width, c.c, 0.01f);
        EXPECT_NEAR(InGroup(g, b).x, c.a + 10, 0.01f);
        // Two widths and two gaps lie before the third child: 75 + 125 + 20 = 220 in the case of
        // width 320.
        EXPECT_NEAR(InGroup(g, d).x, c.a + c.b + 20, 0.01f);
        // The reported sums come from the children and the spacing, so they are the same however
        // wide the group is.
        EXPECT_FLOAT_EQ(group.MinWidth(), 220);
        EXPECT_FLOAT_EQ(group.PreferredWidth(), 420);
        EXPECT_FLOAT_EQ(group.FlexibleWidth(), 3);
        DestroyImmediate(&groupObject);
    }
}

// Three fixed columns give 7 items three rows. One step from cell to cell is the cell size plus
// the spacing, 110 across and 55 down. A start corner on the right or at the bottom mirrors the
// order of filling, while cell (0, 0) in the table stays the upper-left one.
TEST_F(LayoutTest, GridFillsCellsFromItsStartCornerAndAxis)
{
    struct Case
    {
        const char* name;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        TextAnchor alignment;
        // Cell (column, row) of items 0, 1, 3 and 6, and where cell (0, 0) starts.
        int cells[4][2];
        // The block measures 3 · 100 + 2 · 10 = 320 by 3 · 50 + 2 · 5 = 160, so centred in 400 ×
        // 300 it starts at (80 / 2, 140 / 2) = (40, 70).
        Vec2 start;
    };
    // 7 items of 100 × 50, spacing 10 × 5, three columns, in a 400 × 300 group.
    const Case cases[] = {
        {"upper left, rows first",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         TextAnchor::UpperLeft,
         {{0, 0}, {1, 0}, {0, 1}, {0, 2}},
         {0, 0}},
        {"upper right",
         GridLayoutGroup::Corner::UpperRight,
         GridLayoutGroup::Axis::Horizontal,
         TextAnchor::UpperLeft,
         {{2, 0}, {1, 0}, {2, 1}, {2, 2}},
         {0, 0}},
        {"lower left",
         GridLayoutGroup::Corner::LowerLeft,
         GridLayoutGroup::Axis::Horizontal,
         TextAnchor::UpperLeft,
         {{0, 2}, {1, 2}, {0, 1}, {0, 0}},
         {0, 0}},
        {"columns first",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Vertical,
         TextAnchor::UpperLeft,
         {{0, 0}, {0, 1}, {1, 0}, {2, 0}},
         {0, 0}},
        {"centred block",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         TextAnchor::MiddleCenter,
         {{0, 0}, {1, 0}, {0, 1}, {0, 2}},
         {40, 70}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneObject& groupObject = MakeGroupObject({400, 300});
        auto& grid = groupObject.AddComponent<GridLayoutGroup>();
        grid.SetCellSize({100, 50});
        grid.SetSpacing({10, 5});
        grid.SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
        grid.SetConstraintCount(3);
        grid.SetStartCorner(c.corner);
        // On the vertical axis the items run down first, three to a column, so item 3 opens column
        // 1 and item 6 column 2.
        grid.SetStartAxis(c.axis);
        grid.SetChildAlignment(c.alignment);
        std::vector<RectTransform*> items;
        // The items are 10 × 10 before the pass, so a result of 100 × 50 can only come from the
        // grid's cell size.
        for (int i = 0; i < 7; ++i)
            items.push_back(&MakeRect("Cell" + std::to_string(i), groupObject, {10, 10}));
        engine_->StepFrames(1);
        const RectTransform& g = *GetRectTransform(groupObject);
        // Item 0 shows the start corner, 1 the direction of filling, 3 the first wrap and 6 the
        // last, incomplete line.
        const int probe[4] = {0, 1, 3, 6};
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(probe[k]);
            const Rect r = InGroup(g, *items[static_cast<std::size_t>(probe[k])]);
            EXPECT_TRUE(Near(
                r, {c.start.x + 110.0f * c.cells[k][0], c.start.y + 55.0f * c.cells[k][1], 100, 50}, 0.01f));
        }
        EXPECT_FLOAT_EQ(grid.PreferredHeight(), 3 * 55.0f - 5);
        DestroyImmediate(&groupObject);
    }
}

TEST_F(LayoutTest, LayoutElementPriorityAndIgnoreLayout)
{
    SceneObject& groupObject = MakeGroupObject({300, 300});
    auto& group = groupObject.AddComponent<VerticalLayoutGroup>();
    group.SetChildForceExpandHeight(false);
    RectTransform& label = MakeRect("Label", groupObject, {10, 10});
    auto& text = label.GetObject().AddComponent<Text>();
    text.SetFontSize(40);
    text.SetText("Priority");
    // A layout element (priority 1) overrides what the text (priority 0) reports.
    auto& element = label.GetObject().AddComponent<LayoutElement>();
    // Priority is settled for each property on its own: the element sets just the height, so the
    // width still comes from the text.
    element.SetPreferredHeight(77);
    RectTransform& floating = MakeRect("Floating", groupObject, {50, 50}, {123, 45});
    floating.GetObject().AddComponent<LayoutElement>().SetIgnoreLayout(true);
    RectTransform& after = AddChild(groupObject, {-1, -1}, {-1, 30}, {-1, -1});
    engine_->StepFrames(1);

    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(label), 77);
    EXPECT_GT(LayoutUtility::GetPreferredWidth(label), 100); // from the text
    const RectTransform& g = *GetRectTransform(groupObject);
    // The label takes 77 units and the ignored object none, although it sits between the two in
    // child order.
    EXPECT_NEAR(InGroup(g, after).y, 77, 0.01f);
    EXPECT_TRUE(Near(floating.AnchoredPosition(), {123, 45})); // left alone
}

// A change takes effect in the layout pass of the next frame, so a frame is stepped before each
// new result is read. The y of the second child serves as the probe: without padding or spacing it
// equals the height of the active children above it.
TEST_F(LayoutTest, ChangesRebuildTheLayoutInTheNextLatePhase)
{
    SceneObject& groupObject = MakeGroupObject({300, 600});
    auto& group = groupObject.AddComponent<VerticalLayoutGroup>();
    group.SetChildForceExpandHeight(false);
    RectTransform& first = AddChild(groupObject, {-1, -1}, {-1, 100}, {-1, -1});
    RectTransform& second = AddChild(groupObject, {-1, -1}, {-1, 100}, {-1, -1});
    engine_->StepFrames(1);
    const RectTransform& g = *GetRectTransform(groupObject);
    // Asserted rather than expected, because the later steps mean nothing if the starting layout
    // is off.
    ASSERT_NEAR(InGroup(g, second).y, 100, 0.01f);

    // A new size reported by a child.
    first.GetObject().GetComponent<LayoutElement>()->SetPreferredHeight(150);
    EXPECT_NEAR(InGroup(g, second).y, 100, 0.01f); // not before the pass
    engine_->StepFrames(1);
    EXPECT_NEAR(InGroup(g, second).y, 150, 0.01f);

    // A child switched off, a child added in front, a group resized.
    first.GetObject().SetActive(false);
    engine_->StepFrames(1);
    EXPECT_NEAR(InGroup(g, second).y, 0, 0.01f);
    RectTransform& third = AddChild(groupObject, {-1, -1}, {-1, 40}, {-1, -1});
    // New children are appended, so without this move the object would end up below the probe and
    // not shift it. The first child is still inactive, which leaves 40 as the only height above.
    third.GetObject().SetAsFirstSibling();
    engine_->StepFrames(1);
    EXPECT_NEAR(InGroup(g, second).y, 40, 0.01f);
    GetRectTransform(groupObject)->SetSizeDelta({500, 600});
    engine_->StepFrames(1);
    // The child reports no width and was 100 wide when made, so 500 shows that it is stretched
    // across the resized group.
    EXPECT_NEAR(InGroup(g, second).width, 500, 0.01f);
}

// Two components on one object work together: the group sums up its children's preferred heights,
// and the fitter writes that sum into the object's own height, replacing the initial 10.
TEST_F(LayoutTest, ContentSizeFitterGrowsWithTheTextsOfItsGroup)
{
    RectTransform& content = MakeRect("Content", *canvas_, {400, 10});
    // With the pivot on the top edge, a change of height moves only the bottom edge.
    content.SetPivot({0.5f, 1.0f});
    auto& group = content.GetObject().AddComponent<VerticalLayoutGroup>();
    group.SetPadding({0, 0, 10, 10});
    group.SetSpacing(8);
    group.SetChildForceExpandHeight(false);
    auto& fitter = content.GetObject().AddComponent<ContentSizeFitter>();
    // Only the vertical fit is set; the width of 400 is what makes the long text wrap further
    // down.
    fitter.SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    std::vector<Text*> texts;
    for (int i = 0; i < 3; ++i)
    {
        auto& t = MakeRect("Line" + std::to_string(i), content.GetObject(), {400, 10})
                      .GetObject()
                      .AddComponent<Text>();
        t.SetFontSize(30);
        t.SetText("Row " + std::to_string(i));
        texts.push_back(&t);
    }
    engine_->StepFrames(1);
    // The height of a line depends on the font, so it is read from a text instead of being written
    // as a number.
    const float line = texts[0]->PreferredHeight();
    ASSERT_GT(line, 30.0f);
    // The padding adds 10 + 10, and three rows have two gaps of 8 between them.
    EXPECT_NEAR(content.Size().y, 20 + 3 * line + 2 * 8, 0.01f);

    // A text that wraps onto more lines makes the content taller.
    texts[1]->SetText("A much longer row of text that cannot fit on one line of four hundred units");
    engine_->StepFrames(1);
    // The long text must fill at least two lines; the small margin absorbs rounding.
    EXPECT_GT(texts[1]->PreferredHeight(), 2 * line - 0.01f);
    EXPECT_NEAR(content.Size().y, 20 + 2 * line + texts[1]->PreferredHeight() + 2 * 8, 0.01f);
}

TEST_F(LayoutTest, ImagesReportAndTakeTheirSpritesSize)
{
    // 64 × 32 texels at 100 per unit show at 64 × 32 units; at 50 per unit, twice as big.
    struct Case
    {
        float pixelsPerUnit;
        Vec2 native;
    };
    for (const Case& c : {Case{100.0f, {64, 32}}, Case{50.0f, {128, 64}}})
    {
        SCOPED_TRACE(c.pixelsPerUnit);
        auto sprite = Sprite::Create(Texture::Solid(64, 32, Color::White()), {}, {0.5f, 0.5f},
                                     c.pixelsPerUnit, {8, 8, 8, 8});
        Image& image = MakeImage("Picture", *canvas_, {10, 10});
        // Anchors that lie apart tie the size to the parent, so SetNativeSize has to bring them
        // together before a fixed size can hold.
        image.GetRectTransform().SetAnchors({0, 0}, {1, 0.5f});
        image.SetSprite(sprite);
        EXPECT_FLOAT_EQ(image.PreferredWidth(), c.native.x);
        EXPECT_FLOAT_EQ(image.PreferredHeight(), c.native.y);
        image.SetNativeSize();
        EXPECT_TRUE(Near(image.GetRectTransform().Size(), c.native));
        EXPECT_TRUE(Near(image.GetRectTransform().AnchorMax(), image.GetRectTransform().AnchorMin()));
        // Sliced images report their border: the least they can be drawn in.
        image.SetType(Image::Type::Sliced);
        // The border is 8 texels on each side, 16 in all, which gives 16 units at 100 per unit and
        // 32 at 50.
        EXPECT_FLOAT_EQ(image.PreferredWidth(), 16 * 100.0f / c.pixelsPerUnit);
        // An override sprite takes over while set.
        image.SetType(Image::Type::Simple);
        // The type had to go back to Simple first, since a sliced image reports its border and not
        // its full size. The override has its own pixels per unit, so 20 holds in both rounds.
        image.SetOverrideSprite(Sprite::Create(Texture::Solid(10, 20, Color::White())));
        EXPECT_FLOAT_EQ(image.PreferredHeight(), 20);
        DestroyImmediate(&image.GetObject());
    }

    RawImage& raw = MakeRect("Raw", *canvas_, {10, 10}).GetObject().AddComponent<RawImage>();
    raw.SetTexture(Texture::Solid(200, 100, Color::White()));
    // Half of the texture's width is shown, so the native size is 200 · 0.5 = 100 by the full
    // height of 100.
    raw.SetUvRect({0, 0, 0.5f, 1});
    raw.SetNativeSize();
    EXPECT_TRUE(Near(raw.GetRectTransform().Size(), {100, 100}));
}
