/*
 * Draws small UI scenes on a headless display and checks the colours of chosen pixels. A test
 * builds objects under the canvas made in SetUp, calls Render to step a frame and read the
 * picture, then picks points with At and judges them with Looks. A picture belongs to one frame,
 * so a change to the scene shows only after another Render. Text is checked by counting pixels in
 * a box instead, which does not depend on exact glyph shapes.
 */
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/canvas_system.h"
#include "engine/gui/image.h"
#include "engine/gui/mask.h"
#include "engine/gui/raw_image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/engine/gui/gui_fixture.h"

#include <cmath>
#include <cstdlib>

using namespace engine;

namespace
{
/// A 270 × 480 headless display: the 1080 × 1920 canvas is drawn at a quarter of its size, so
/// 4 reference units make a pixel and the canvas centre is pixel (135, 240).
class GuiRenderTest : public gui_test::GuiFixture
{
public:
    // Replaces the base SetUp rather than extending it: the size comes from the display settings
    // here, not from Screen::SetSize. The display is installed before the canvas system and the
    // canvas that draw on it.
    void SetUp() override
    {
        engine_ = std::make_unique<Engine>();
        RenderSettings settings;
        settings.headless = true;
        settings.width = 270;
        settings.height = 480;
        display_ = &Display::Install(*engine_, settings);
        canvases_ = &CanvasSystem::Install(*engine_);
        canvas_ = &MakeCanvas();
    }

    // Steps exactly one frame before reading, so changes made since the last call are in the
    // picture.
    FramePixels Render()
    {
        engine_->StepFrames(1);
        return display_->ReadPixels();
    }

    /// The pixel at `offset` reference units from the canvas centre.
    static Color At(const FramePixels& p, Vec2 offset)
    {
        // Positive y is up, as in the canvas. The offset (160, 0) gives 135 + 40 = 175 and 240;
        // fractions are cut off by the cast.
        return p.At(static_cast<int>(135 + offset.x / 4), static_cast<int>(240 + offset.y / 4));
    }

    Display* display_ = nullptr;
    SceneObject* canvas_ = nullptr;
};

::testing::AssertionResult Looks(Color actual, Color expected, int tolerance = 3)
{
    // Compares bytes, so the tolerance is in steps of 1/255 and absorbs rounding in the blend.
    // Alpha is left out of the comparison.
    const int a[3] = {Color::ToByte(actual.r), Color::ToByte(actual.g), Color::ToByte(actual.b)};
    const int e[3] = {Color::ToByte(expected.r), Color::ToByte(expected.g), Color::ToByte(expected.b)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - e[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << "), expected (" << e[0] << ", " << e[1]
                   << ", " << e[2] << ")";
    return ::testing::AssertionSuccess();
}

const Color RED{1, 0, 0, 1};
const Color GREEN{0, 1, 0, 1};
const Color BLUE{0, 0, 1, 1};
const Color BLACK = Color::Black();
} // namespace

TEST_F(GuiRenderTest, CanvasesDrawBySortingOrderThenHierarchyOrder)
{
    // Half sizes decide the points below: Front reaches 100 units from the centre, Back 200 and
    // Floor 400. So 160 is past Front but on Back, 300 is past Back but on Floor, and 500 is past
    // all three, where the background shows.
    MakeImage("Back", *canvas_, {400, 400}, {}, RED);
    MakeImage("Front", *canvas_, {200, 200}, {}, GREEN);
    SceneObject& below = MakeCanvas("Below", -1); // made later, sorted first
    Image& floor = MakeImage("Floor", below, {800, 800}, {}, BLUE);
    const FramePixels p = Render();
    EXPECT_TRUE(Looks(At(p, {0, 0}), GREEN));
    EXPECT_TRUE(Looks(At(p, {160, 0}), RED));
    EXPECT_TRUE(Looks(At(p, {300, 300}), BLUE));
    EXPECT_TRUE(Looks(At(p, {500, 0}), BLACK));

    // Order 1 now beats the first canvas's 0. The centre was green before, so blue there proves
    // that the new order took effect on a canvas already drawn once.
    below.GetComponent<Canvas>()->SetSortingOrder(1);
    floor.GetRectTransform().SetSizeDelta({100, 100});
    EXPECT_TRUE(Looks(At(Render(), {0, 0}), BLUE));
}

TEST_F(GuiRenderTest, CanvasGroupAlphaAndMasks)
{
    // White at alpha 0.5 over the black background blends to 0.5 in each channel.
    Image& faded = MakeImage("Faded", *canvas_, {200, 200}, {-300, 0}, Color::White());
    faded.GetObject().AddComponent<CanvasGroup>().SetAlpha(0.5f);

    Image& window = MakeImage("Window", *canvas_, {200, 200}, {300, 0}, BLUE);
    // The window's own blue is hidden, yet its shape still clips the child. It spans x 200 to 400
    // and y -100 to 100, while the picture spans x 0 to 600 and y -300 to 300.
    window.GetObject().AddComponent<Mask>().SetShowMaskGraphic(false);
    MakeImage("Picture", window.GetObject(), {600, 600}, {}, GREEN);

    const FramePixels p = Render();
    EXPECT_TRUE(Looks(At(p, {-300, 0}), {0.5f, 0.5f, 0.5f, 1}, 2));
    EXPECT_TRUE(Looks(At(p, {300, 0}), GREEN));   // inside the mask
    EXPECT_TRUE(Looks(At(p, {300, 150}), BLACK)); // the picture is clipped there
    // x = 150 lies in the picture but left of the window's edge at 200, so this checks the clip
    // sideways as the line above does upwards.
    EXPECT_TRUE(Looks(At(p, {300 - 150, 0}), BLACK));
}

TEST_F(GuiRenderTest, FilledImagesDrawTheirFraction)
{
    Image& ring = MakeImage("Ring", *canvas_, {400, 400}, {-250, 0}, RED);
    ring.SetType(Image::Type::Filled);
    ring.SetFillMethod(Image::FillMethod::Radial360);
    ring.SetFillOrigin(Image::Origin360Top);
    ring.SetFillAmount(0.25f); // clockwise from the top: the upper right quarter
    Image& bar = MakeImage("Bar", *canvas_, {400, 100}, {250, 0}, GREEN);
    bar.SetType(Image::Type::Filled);
    bar.SetFillMethod(Image::FillMethod::Horizontal);
    // The bar spans x 50 to 450, so half of it ends at 250. No origin is set, and the checks at
    // 150 and 350 expect the fill to start from the left.
    bar.SetFillAmount(0.5f);

    FramePixels p = Render();
    // The ring's centre is at x = -250; these three points sit 80 units from it on both axes, one
    // each in the upper right, upper left and lower right quarters.
    EXPECT_TRUE(Looks(At(p, {-250 + 80, 80}), RED));
    EXPECT_TRUE(Looks(At(p, {-250 - 80, 80}), BLACK));
    EXPECT_TRUE(Looks(At(p, {-250 + 80, -80}), BLACK));
    EXPECT_TRUE(Looks(At(p, {250 - 100, 0}), GREEN));
    EXPECT_TRUE(Looks(At(p, {250 + 100, 0}), BLACK));

    // Three quarters clockwise from the top leave just the upper left quarter empty, so that point
    // must stay black.
    ring.SetFillAmount(0.75f); // now the lower left quarter too, not the upper left
    p = Render();
    EXPECT_TRUE(Looks(At(p, {-250 - 80, -80}), RED));
    EXPECT_TRUE(Looks(At(p, {-250 - 80, 80}), BLACK));
}

TEST_F(GuiRenderTest, SlicedImagesKeepTheirBorder)
{
    // 30 × 30 texels: a white frame 10 texels wide round a grey middle; 100 texels per unit
    // make a texel one reference unit, so the frame is 10 units (2.5 pixels) thick.
    std::vector<std::uint8_t> rgba(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
        {
            // Texels 0 to 9 and 20 to 29 on either axis belong to the frame, which leaves 10 to 19
            // for the middle.
            const bool frame = x < 10 || x >= 20 || y < 10 || y >= 20;
            std::uint8_t* px = &rgba[static_cast<std::size_t>((y * 30 + x) * 4)];
            px[0] = px[1] = px[2] = frame ? 255 : 80;
            px[3] = 255;
        }
    auto sprite =
        Sprite::Create(Texture::FromRgba(30, 30, rgba.data()), {}, {0.5f, 0.5f}, 100.0f, {10, 10, 10, 10});
    Image& panel = MakeImage("Panel", *canvas_, {800, 400});
    panel.SetSprite(sprite);
    panel.SetType(Image::Type::Sliced);
    // The multiplier divides the border's drawn size: 10 / 0.25 = 40.
    panel.SetPixelsPerUnitMultiplier(0.25f); // frame 40 units = 10 pixels
    const FramePixels p = Render();
    // The panel's left edge is at -400, so the frame runs to -360: -385 is in it and -340 is past
    // it. With the multiplier ignored the frame would end at -390 and -385 would be grey. Upwards
    // the frame covers 160 to 200, which holds 185.
    EXPECT_TRUE(Looks(At(p, {0, 0}), {80 / 255.0f, 80 / 255.0f, 80 / 255.0f, 1}));
    EXPECT_TRUE(Looks(At(p, {-385, 0}), Color::White()));
    EXPECT_TRUE(Looks(At(p, {-340, 0}), {80 / 255.0f, 80 / 255.0f, 80 / 255.0f, 1}));
    EXPECT_TRUE(Looks(At(p, {0, 185}), Color::White()));
}

TEST_F(GuiRenderTest, TextDrawsItsColouredSpansAndThai)
{
    RectTransform& rect = MakeRect("Label", *canvas_, {1000, 200}, {0, 300});
    Text& text = rect.GetObject().AddComponent<Text>();
    text.SetFontSize(120);
    text.SetColor(Color::White());
    text.SetText("AB <color=#ff0000>RED</color>");
    RectTransform& thaiRect = MakeRect("Thai", *canvas_, {1000, 200}, {0, -300});
    Text& thai = thaiRect.GetObject().AddComponent<Text>();
    thai.SetFontSize(120);
    thai.SetColor(Color::White());
    thai.SetText("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"); // สวัสดี
    const FramePixels p = Render();

    // Counts matching pixels in a box given in canvas units from the canvas centre. The box (0,
    // -300) with size (1000, 200) becomes pixels x 10 to 259 and y 140 to 189, since the upper
    // bounds are exclusive.
    auto count = [&](Vec2 centre, Vec2 size, auto&& predicate)
    {
        int n = 0;
        for (int y = static_cast<int>(240 + (centre.y - size.y / 2) / 4);
             y < 240 + (centre.y + size.y / 2) / 4; ++y)
            for (int x = static_cast<int>(135 + (centre.x - size.x / 2) / 4);
                 x < 135 + (centre.x + size.x / 2) / 4; ++x)
                if (predicate(p.At(x, y)))
                    ++n;
        return n;
    };
    // The thresholds leave room for antialiased edges: a half-covered pixel is neither clearly red
    // nor clearly white.
    auto isRed = [](Color c) { return c.r > 0.8f && c.g < 0.3f && c.b < 0.3f; };
    auto isWhite = [](Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; };
    auto lit = [](Color c) { return c.r + c.g + c.b > 1.5f; };

    // The red span is where the layout says, and only there.
    const std::string s = text.GetText();
    // The range is given as offsets into the raw string, tags included: RED starts at 18, after
    // "AB " and the 15 characters of the opening tag, and ends at 21.
    const auto spans = text.Layout().RangeRects(s.find("RED"), s.find("</color>"));
    // One rectangle means the span did not wrap; the test stops here otherwise, as the next lines
    // read the first element.
    ASSERT_EQ(spans.size(), 1u);
    const Rect r = rect.GetRect();
    // Layout rectangles start at the label's lower left corner, which is (-500, -100) from its
    // central pivot. Adding that corner and the label's own position (0, 300) gives canvas units
    // for count.
    const Vec2 spanCentre = Vec2{r.x + spans[0].Center().x, r.y + spans[0].Center().y} + Vec2{0, 300};
    EXPECT_GT(count(spanCentre, spans[0].Size(), isRed), 20);
    EXPECT_EQ(count(spanCentre, spans[0].Size(), isWhite), 0);
    const auto ab = text.Layout().RangeRects(0, 2);
    const Vec2 abCentre = Vec2{r.x + ab[0].Center().x, r.y + ab[0].Center().y} + Vec2{0, 300};
    EXPECT_GT(count(abCentre, ab[0].Size(), isWhite), 20);
    EXPECT_EQ(count(abCentre, ab[0].Size(), isRed), 0);

    // The box covers the whole label, so this proves that glyphs are drawn, not which ones.
    EXPECT_GT(count({0, -300}, {1000, 200}, lit), 40);

    // A colour faded to nothing draws nothing.
    Color faded = text.GetColor();
    // The red tag names no alpha of its own, so the span has to take the fade from the text's
    // colour. The Thai label stays lit, which is why the count below looks for red alone.
    faded.a = 0.0f;
    text.SetColor(faded);
    const FramePixels after = Render();
    int shown = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (isRed(after.At(x, y)))
                ++shown;
    EXPECT_EQ(shown, 0);
}
