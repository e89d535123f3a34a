/** @file
 * One screen with every widget of the toolkit, drawn headless at 1080 × 1920 and written as
 * "gui_showcase.png" (into the working folder, or to $KELVARO_GUI_SHOWCASE), for people to
 * look at; a few pixels are checked so the picture cannot silently go blank.
 */
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/canvas_system.h"
#include "engine/gui/content_size_fitter.h"
#include "engine/gui/event_system.h"
#include "engine/gui/graphic_raycaster.h"
#include "engine/gui/grid_layout_group.h"
#include "engine/gui/horizontal_or_vertical_layout_group.h"
#include "engine/gui/image.h"
#include "engine/gui/layout_element.h"
#include "engine/gui/mask.h"
#include "engine/gui/raw_image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/scroll_rect.h"
#include "engine/gui/text.h"
#include "engine/input/input.h"
#include "engine/render/display.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/engine/gui/gui_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace engine;

namespace
{
// Takes 0xRRGGBB and a separate alpha; bits above the lower 24 are ignored. For 0xff7a59 the
// channels are 255, 122 and 89, or about 1.0, 0.48 and 0.35.
Color Hex(std::uint32_t rgb, float a = 1.0f)
{
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

std::uint8_t Byte(float v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

/// A white rounded rectangle of `size` texels with corners of `radius`, antialiased, for
/// 9-slicing (border = radius) and tinting.
std::shared_ptr<Sprite> RoundedSprite(int size, int radius)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // (cx, cy) is the point of the inner square nearest to the texel's centre, so one
            // distance test serves corners and straight edges alike. It needs size to be at least
            // twice radius, or the clamp's bounds would cross.
            const float cx =
                std::clamp(x + 0.5f, static_cast<float>(radius), static_cast<float>(size - radius));
            const float cy =
                std::clamp(y + 0.5f, static_cast<float>(radius), static_cast<float>(size - radius));
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage drops from 1 to 0 over one texel at the rim. With size 96 and radius 40,
            // texel (48, 0) has d = 39.5 and is opaque, while the corner texel (0, 0) has d of
            // about 55.9 and is clear.
            const float alpha = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = Byte(alpha);
        }
    const float r = static_cast<float>(radius);
    // The border equals the radius, so slicing never stretches a rounded corner; only the texels
    // between the corners stretch.
    return Sprite::Create(Texture::FromRgba(size, size, rgba.data()), {}, {0.5f, 0.5f}, 100.0f, {r, r, r, r});
}

/// A shaded white disc (lit from the upper left), tinted into fruits and coins.
std::shared_ptr<Sprite> DiscSprite(int size, bool ring = false)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
    const float c = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = x + 0.5f - c;
            const float dy = y + 0.5f - c;
            const float d = std::hypot(dx, dy);
            // The outer rim fades over the last texel. For a ring the minimum with a second ramp
            // cuts the hole: at size 256, c is 128 and the band runs from about 92 to 128.
            float alpha = std::clamp(c - d, 0.0f, 1.0f);
            if (ring)
                alpha = std::min(alpha, std::clamp(d - c * 0.72f, 0.0f, 1.0f));
            // Rows of the picture run from the top: light from the upper left.
            const float light =
                ring
                    ? 1.0f
                    : std::clamp(1.05f - 0.35f * std::hypot(dx + c * 0.35f, dy + c * 0.35f) / c, 0.55f, 1.0f);
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
            // Equal channels let the image colour tint the shading. The light peaks up and left of
            // the centre, is about 0.88 at the centre itself and is held at 0.55 near the lower
            // right rim.
            p[0] = p[1] = p[2] = Byte(light);
            p[3] = Byte(alpha);
        }
    return Sprite::Create(Texture::FromRgba(size, size, rgba.data()));
}

/// A vertical gradient, top to bottom.
std::shared_ptr<Texture> Gradient(Color top, Color bottom)
{
    constexpr int H = 256;
    std::vector<std::uint8_t> rgba(2 * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 2; ++x)
        {
            // Dividing by H - 1 makes the last row exactly `bottom`: row 0 gives 0 and row 255
            // gives 1. Two columns are enough because the colour does not change across.
            const Color c = Color::Lerp(top, bottom, y / static_cast<float>(H - 1));
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 2 + x) * 4)];
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = 255;
        }
    return Texture::FromRgba(2, H, rgba.data());
}

/// A checker board of two colours, 8 × 8 cells of 16 texels.
std::shared_ptr<Texture> Checker(Color a, Color b)
{
    constexpr int N = 128;
    std::vector<std::uint8_t> rgba(N * N * 4);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
        {
            // Integer division finds the cell, and the parity of the sum alternates the colours:
            // the cell at (0, 0) gets `b`, and its neighbours to the right and below get `a`.
            const Color c = ((x / 16 + y / 16) % 2) ? a : b;
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * N + x) * 4)];
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = 255;
        }
    return Texture::FromRgba(N, N, rgba.data());
}

// Keeps the display and the sprites shared by the helpers below, which build most of the screen in
// top-left coordinates like those of a design sheet.
class ShowcaseTest : public gui_test::GuiFixture
{
public:
    void SetUp() override
    {
        engine_ = std::make_unique<Engine>();
        RenderSettings settings;
        // No width or height is set, so the picture has the default size; the pixel checks at the
        // end rely on that being 1080 × 1920.
        settings.headless = true;
        display_ = &Display::Install(*engine_, settings);
        Input::Install(*engine_, false);
        EventSystem::Install(*engine_);
        // Takes the current instance instead of installing a canvas system as the base fixture
        // does, so it has to follow the installs above.
        canvases_ = CanvasSystem::Instance();
        // A radius of 40 on 96 texels leaves 16 in the middle to stretch.
        rounded_ = RoundedSprite(96, 40);
        disc_ = DiscSprite(128);
        ring_ = DiscSprite(256, true);
    }

    /// A UI object placed from the top-left corner of its parent: `x`, `y` down, `w` × `h`.
    RectTransform& Place(const std::string& name, SceneObject& parent, float x, float y, float w, float h)
    {
        RectTransform& rect = *GetRectTransform(CreateUIObject(name, &parent));
        rect.SetAnchors({0, 1}, {0, 1});
        rect.SetPivot({0, 1});
        rect.SetSizeDelta({w, h});
        // Anchored positions grow upwards while `y` here counts down, hence the minus: a place 280
        // below the top becomes -280. With anchor and pivot both at the top left, no half sizes
        // enter the sum.
        rect.SetAnchoredPosition({x, -y});
        return rect;
    }

    // The sprite is white, so `color` is the colour seen. The image is returned so that callers
    // can hang children on its object or change how it is sliced.
    Image& Panel(const std::string& name, SceneObject& parent, float x, float y, float w, float h,
                 Color color)
    {
        Image& image = Place(name, parent, x, y, w, h).GetObject().AddComponent<Image>();
        image.SetSprite(rounded_);
        image.SetType(Image::Type::Sliced);
        image.SetColor(color);
        return image;
    }

    /// A text filling its parent (with a margin), or placed when `w` > 0.
    Text& Label(SceneObject& parent, const std::string& text, int size, Color color, TextAnchor alignment,
                float x = 0, float y = 0, float w = 0, float h = 0)
    {
        RectTransform* rect;
        // `w` alone decides; without it `x`, `y` and `h` are ignored.
        if (w > 0)
            rect = &Place("Text", parent, x, y, w, h);
        else
        {
            rect = GetRectTransform(CreateUIObject("Text", &parent));
            rect->SetAnchors({0, 0}, {1, 1});
            // With anchors at opposite corners the size is added to the parent's: a 1000 × 210
            // panel gives a 976 × 202 text, 12 units in at the sides and 4 at top and bottom.
            rect->SetSizeDelta({-24, -8});
        }
        Text& t = rect->GetObject().AddComponent<Text>();
        t.SetText(text);
        t.SetFontSize(size);
        t.SetColor(color);
        t.SetAlignment(alignment);
        return t;
    }

    // Sets no position or size, so the parent needs a layout group to arrange the result. The
    // caption also serves as the object's name.
    Button& MakeButton(SceneObject& parent, const std::string& caption, Color color)
    {
        RectTransform& rect = *GetRectTransform(CreateUIObject(caption, &parent));
        Image& image = rect.GetObject().AddComponent<Image>();
        image.SetSprite(rounded_);
        image.SetType(Image::Type::Sliced);
        image.SetColor(color);
        rect.GetObject().AddComponent<LayoutElement>().SetPreferredHeight(120);
        Button& button = rect.GetObject().AddComponent<Button>();
        // The caption goes on a child object, so it is drawn over the button's image.
        Label(rect.GetObject(), caption, 52, Color::White(), TextAnchor::MiddleCenter)
            .SetFontStyle(FontStyle::Bold);
        return button;
    }

    Display* display_ = nullptr;
    // The fixture's references to these sprites last until the test object is destroyed, which is
    // after TearDown has reset the engine.
    std::shared_ptr<Sprite> rounded_;
    std::shared_ptr<Sprite> disc_;
    std::shared_ptr<Sprite> ring_;
};
} // namespace

TEST_F(ShowcaseTest, EveryWidgetOnOneScreen)
{
    SceneObject& canvas = MakeCanvas("Canvas", 0);
    const Color ink = Hex(0x1d2340);
    const Color paper = Hex(0xf6f1e7);

    // Background: a raw image of a gradient.
    RectTransform& back = Place("Background", canvas, 0, 0, 1080, 1920);
    // Made first among its siblings, so the widgets that follow are drawn over it.
    back.GetObject().AddComponent<RawImage>().SetTexture(Gradient(Hex(0x3a2c7a), Hex(0x0e1a3a)));

    // The toast: early in the hierarchy, yet drawn over everything by a nested canvas that
    // overrides sorting.
    RectTransform& toastRect = Place("Toast", canvas, 600, 1770, 440, 100);
    auto& toastCanvas = toastRect.GetObject().AddComponent<Canvas>();
    // The order 10 counts against the root canvas's 0 only because the override is on; otherwise
    // the toast would keep its early place in the hierarchy and end up under the fruit card.
    toastCanvas.SetOverrideSorting(true);
    toastCanvas.SetSortingOrder(10);
    toastRect.GetObject().AddComponent<GraphicRaycaster>();
    Image& toast = toastRect.GetObject().AddComponent<Image>();
    toast.SetSprite(rounded_);
    toast.SetType(Image::Type::Sliced);
    toast.SetColor(Hex(0x0ea5e9));
    Label(toastRect.GetObject(), "Saved \u2714 \u0E1A\u0E31\u0E19\u0E17\u0E36\u0E01\u0E41\u0E25\u0E49\u0E27",
          40, Color::White(), TextAnchor::MiddleCenter);
    // Turns the toast 4 degrees clockwise about its top-left pivot, so the pixel check at the end
    // has to work from its real corners.
    toastRect.SetLocalEulerAngles({0, 0, -4});

    // Header: a sliced panel with a title in two colours.
    Image& header = Panel("Header", canvas, 40, 40, 1000, 210, Hex(0xff7a59));
    Label(header.GetObject(), "Kelvaro <color=#fff3b0>UI</color> toolkit", 84, Color::White(),
          TextAnchor::MiddleCenter)
        .SetFontStyle(FontStyle::Bold);

    // Coins: a quad placeholder in the text, with a coin drawn where the layout put it.
    Image& pill = Panel("Coins", canvas, 40, 280, 470, 110, Hex(0x1b1f3b, 0.85f));
    Text& coins = Label(pill.GetObject(), "Coins <quad Size=64 Width=1> <color=#ffd54a>12,480</color>", 52,
                        Color::White(), TextAnchor::MiddleLeft);
    // A child of the text, so it can be placed in the text's own coordinates. It gets its place
    // only after the first frame, when the layout has produced the placeholder's rectangle.
    RectTransform& coinRect = *GetRectTransform(CreateUIObject("Coin", &coins.GetObject()));
    Image& coin = coinRect.GetObject().AddComponent<Image>();
    coin.SetSprite(disc_);
    coin.SetColor(Hex(0xffc53d));
    // The coin is decoration and must not take pointer hits.
    coin.SetRaycastTarget(false);

    // Score with a nested canvas badge that sorts above everything ("toast").
    Image& score = Panel("Score", canvas, 570, 280, 470, 110, Hex(0x1b1f3b, 0.85f));
    Label(score.GetObject(), "Best <b>2048</b>", 52, Color::White(), TextAnchor::MiddleCenter);

    // Thai and Latin text in one wrapped paragraph.
    Image& card = Panel("Thai", canvas, 40, 420, 1000, 300, paper);
    // The explicit rectangle leaves 30 units at each side of the 1000 × 300 card and 20 above and
    // below, wider than the default margin.
    Label(card.GetObject(),
          "<color=#c2410c>\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22</color> \u2014 "
          "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A "
          "\u0E22\u0E34\u0E19\u0E14\u0E35\u0E15\u0E49\u0E2D\u0E19\u0E23\u0E31\u0E1A\u0E2A\u0E39\u0E48\u0E40"
          "\u0E01\u0E21"
          "\u0E1C\u0E25\u0E44\u0E21\u0E49 Merge two fruits of a kind to grow a bigger one!",
          50, ink, TextAnchor::MiddleLeft, 30, 20, 940, 260)
        .SetLineSpacing(1.1f);

    // A row of buttons laid out by a horizontal group; one is not interactable.
    RectTransform& row = Place("Buttons", canvas, 40, 750, 1000, 120);
    auto& rowGroup = row.GetObject().AddComponent<HorizontalLayoutGroup>();
    // Two gaps of 24 leave 952 of the row's 1000 units for the three buttons.
    rowGroup.SetSpacing(24);
    MakeButton(row.GetObject(), "Play", Hex(0x22a06b));
    MakeButton(row.GetObject(), "Skins", Hex(0x2f6fdf));
    MakeButton(row.GetObject(), "Shop", Hex(0xd94c7a)).SetInteractable(false);

    // A countdown ring (radial fill) and a progress bar (horizontal fill).
    Image& timerCard = Panel("Timer", canvas, 40, 900, 300, 300, Hex(0x1b1f3b, 0.85f));
    Image& track = Place("Track", timerCard.GetObject(), 30, 30, 240, 240).GetObject().AddComponent<Image>();
    track.SetSprite(ring_);
    track.SetColor(Hex(0xffffff, 0.15f));
    // The same rectangle and sprite as the track, added after it, so the coloured arc covers the
    // faint ring exactly.
    Image& fill = Place("Fill", timerCard.GetObject(), 30, 30, 240, 240).GetObject().AddComponent<Image>();
    fill.SetSprite(ring_);
    fill.SetColor(Hex(0x4ade80));
    fill.SetType(Image::Type::Filled);
    fill.SetFillMethod(Image::FillMethod::Radial360);
    fill.SetFillOrigin(Image::Origin360Top);
    // Clockwise from the top, 0.7 of the circle is an arc of 252 degrees; the rest shows the
    // track.
    fill.SetFillAmount(0.7f);
    Label(timerCard.GetObject(), "4", 110, Color::White(), TextAnchor::MiddleCenter)
        .SetFontStyle(FontStyle::Bold);

    Image& progress = Panel("Progress", canvas, 370, 900, 670, 130, Hex(0x1b1f3b, 0.85f));
    // Corners of 18 units on a bar 36 units tall: the sprite's 40-texel border drawn smaller.
    Image& barBack = Panel("BarBack", progress.GetObject(), 30, 70, 610, 36, Hex(0xffffff, 0.15f));
    // 40 texels divided by 40/18 make 18 units, half the bar's height, so the ends are half
    // circles.
    barBack.SetPixelsPerUnitMultiplier(40.0f / 18.0f);
    // 62% of 610 is 378.2 units, matching the caption. It needs the same multiplier as the back,
    // or the two left ends would not line up.
    Panel("Bar", barBack.GetObject(), 0, 0, 610 * 0.62f, 36, Hex(0xfbbf24))
        .SetPixelsPerUnitMultiplier(40.0f / 18.0f);
    Label(progress.GetObject(), "Level progress 62%", 40, Color::White(), TextAnchor::UpperLeft, 30, 14, 610,
          56);

    // A raw image showing part of a texture, and a faded canvas group.
    Image& rawCard = Panel("RawCard", canvas, 370, 1060, 320, 140, paper);
    RawImage& checker =
        Place("Checker", rawCard.GetObject(), 20, 20, 100, 100).GetObject().AddComponent<RawImage>();
    checker.SetTexture(Checker(Hex(0x7c3aed), Hex(0xc4b5fd)));
    // Shows the middle half of the texture each way: 64 of 128 texels, which is 4 × 4 cells of 25
    // units each in the 100-unit square.
    checker.SetUvRect({0.25f, 0.25f, 0.5f, 0.5f});
    Label(rawCard.GetObject(), "Raw\nimage", 36, ink, TextAnchor::MiddleLeft, 135, 10, 170, 120);

    Image& faded = Panel("Faded", canvas, 720, 1060, 320, 140, Hex(0xffffff));
    // The alpha is set on the group, not the image colour, so it fades the label inside as well.
    faded.GetObject().AddComponent<CanvasGroup>().SetAlpha(0.45f);
    Label(faded.GetObject(), "Group alpha 0.45", 38, ink, TextAnchor::MiddleCenter);

    // A scroll view: a masked list laid out by a vertical group and sized by a fitter.
    Image& scrollCard = Panel("ScrollView", canvas, 40, 1230, 500, 640, Hex(0x1b1f3b, 0.85f));
    RectTransform& viewport = Place("Viewport", scrollCard.GetObject(), 20, 20, 460, 600);
    Image& viewportImage = viewport.GetObject().AddComponent<Image>();
    viewportImage.SetColor(Hex(0x000000, 0.2f));
    // Works with the image on the same object: the list is clipped to the viewport, and the dark
    // tint stays visible behind it.
    viewport.GetObject().AddComponent<Mask>();
    RectTransform& content = Place("Content", viewport.GetObject(), 0, 0, 460, 0);
    // Pins the content to the viewport's top edge and stretches it across, so the width follows
    // the viewport and growth goes downwards.
    content.SetAnchors({0, 1}, {1, 1});
    // Must follow the new anchors: the 460 set by Place would now be added to the viewport's width
    // and make 920. The height is left to the fitter.
    content.SetSizeDelta({0, 0});
    auto& list = content.GetObject().AddComponent<VerticalLayoutGroup>();
    list.SetSpacing(12);
    list.SetPadding({12, 12, 12, 12});
    list.SetChildForceExpandHeight(false);
    // With ten rows at their preferred 96, nine gaps of 12 and 24 of padding, the height comes to
    // 1092. That is 492 more than the viewport's 600, so there is something to scroll.
    content.GetObject().AddComponent<ContentSizeFitter>().SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    const char* names[] = {"Cherry", "Grape", "Lemon",     "Orange", "Apple",
                           "Pear",   "Peach", "Pineapple", "Melon",  "Watermelon"};
    for (int i = 0; i < 10; ++i)
    {
        // The position and size given here hardly matter, since the list's layout group arranges
        // the rows; the height it goes by is the preferred one set below.
        Image& item = Panel(std::string("Row") + std::to_string(i), content.GetObject(), 0, 0, 100, 100,
                            i % 2 ? Hex(0x334155) : Hex(0x475569));
        item.GetObject().AddComponent<LayoutElement>().SetPreferredHeight(96);
        // The amounts are squares times ten, from 10 to 1000, so the labels vary in width.
        Label(item.GetObject(),
              std::to_string(i + 1) + ". " + names[i] + "  <color=#fbbf24>" +
                  std::to_string((i + 1) * (i + 1) * 10) + "</color>",
              42, Color::White(), TextAnchor::MiddleLeft);
    }
    ScrollRect& scroll = scrollCard.GetObject().AddComponent<ScrollRect>();
    // The scroll view sits on the card, so it has to be told which descendant is the window and
    // which one moves.
    scroll.SetViewport(&viewport);
    scroll.SetContent(&content);
    scroll.SetHorizontal(false);

    // A grid of fruits.
    Image& gridCard = Panel("Fruits", canvas, 570, 1230, 470, 640, paper);
    Label(gridCard.GetObject(), "<b>Fruits</b>", 48, ink, TextAnchor::UpperCenter, 0, 24, 470, 70);
    RectTransform& gridRect = Place("Grid", gridCard.GetObject(), 25, 110, 420, 500);
    auto& grid = gridRect.GetObject().AddComponent<GridLayoutGroup>();
    grid.SetCellSize({120, 120});
    grid.SetSpacing({30, 30});
    grid.SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    // Three cells of 120 and two gaps of 30 fill the grid's 420 units exactly; nine fruits make
    // three rows, also 420 of the 500 available.
    grid.SetConstraintCount(3);
    grid.SetChildAlignment(TextAnchor::UpperCenter);
    const std::uint32_t fruitColors[] = {0xe11d48, 0x9333ea, 0xfacc15, 0xf97316, 0x22c55e,
                                         0xa3e635, 0xfb7185, 0xeab308, 0x84cc16};
    for (std::uint32_t c : fruitColors)
    {
        // No size is set, because the grid gives its children the cell size.
        Image& fruit = GetRectTransform(CreateUIObject("Fruit", &gridRect.GetObject()))
                           ->GetObject()
                           .AddComponent<Image>();
        fruit.SetSprite(disc_);
        fruit.SetColor(Hex(c));
    }

    // The first frame runs the layout. The scroll position needs the content's fitted height, and
    // the coin needs the placeholder's rectangle, so neither can be set before it.
    engine_->StepFrames(1);
    scroll.SetVerticalNormalizedPosition(0.7f);
    // The coin goes where the text put its placeholder.
    ASSERT_EQ(coins.Layout().Quads().size(), 1u);
    const Rect quad = coins.Layout().Quads()[0].rect;
    const Rect coinsRect = coins.GetRectTransform().GetRect();
    coinRect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    coinRect.SetPivot({0, 0});
    coinRect.SetSizeDelta(quad.Size());
    // The quad is measured from the text's lower left corner and the anchor is at its centre. The
    // text is 446 × 102, so that corner is (-223, -51), and a quad at (140, 20) would put the coin
    // at (-83, -31). The zero pivot makes this the coin's own lower left corner.
    coinRect.SetAnchoredPosition({coinsRect.x + quad.x, coinsRect.y + quad.y});
    // A second frame is needed to draw the moved coin and the scrolled list.
    engine_->StepFrames(1);

    const char* env = std::getenv("KELVARO_GUI_SHOWCASE");
    // An empty variable counts as unset and falls back to the working folder.
    const std::filesystem::path path =
        env && *env ? std::filesystem::path(env) : std::filesystem::current_path() / "gui_showcase.png";
    ASSERT_TRUE(display_->Screenshot(path)) << path;
    std::cout << "showcase written to " << path << std::endl;

    // A few pixels: the header's colour, the coin where the quad is, the toast above the list.
    const FramePixels p = display_->ReadPixels();
    // Rows of the picture count from the bottom, so the distance from the top is turned round. It
    // must be above 0, as 0 would give row 1920, one past the last.
    auto at = [&](float x, float yFromTop)
    { return p.At(static_cast<int>(x), static_cast<int>(1920 - yFromTop)); };
    // 20 units inside the header's left edge at half its height, clear of the centred title. The
    // background is far less red there, so a missing header fails.
    EXPECT_GT(at(60, 145).r, 0.9f);
    const auto coinCorners = coinRect.GetWorldCorners();
    // Corners 0 and 2 are opposite, so their midpoint is the centre. World coordinates serve as
    // pixels directly because canvas and picture have the same size.
    const Vec2 coinCentre = (coinCorners[0].xy() + coinCorners[2].xy()) * 0.5f;
    const Color coinPixel = p.At(static_cast<int>(coinCentre.x), static_cast<int>(coinCentre.y));
    // The tint has red 1.0 and blue about 0.24, and shading at the disc's centre takes both to
    // about 0.88 of that, within these limits.
    EXPECT_GT(coinPixel.r, 0.6f);
    EXPECT_LT(coinPixel.b, 0.4f);
    const auto toastCorners = toastRect.GetWorldCorners();
    // A tenth of the way from the middle of its left edge to its centre: plain toast colour.
    const Vec2 nearLeft = Vec2::Lerp(Vec2::Lerp(toastCorners[0].xy(), toastCorners[1].xy(), 0.5f),
                                     Vec2::Lerp(toastCorners[0].xy(), toastCorners[2].xy(), 0.5f), 0.1f);
    // About 22 units in from the left edge, which avoids the centred text and follows the tilt.
    const Color toastPixel = p.At(static_cast<int>(nearLeft.x), static_cast<int>(nearLeft.y));
    EXPECT_GT(toastPixel.b, 0.7f) << nearLeft.x << ", " << nearLeft.y;
    // The cream fruit card lies beneath this point, with red near 0.96, so a low red shows that
    // the nested canvas really was drawn on top.
    EXPECT_LT(toastPixel.r, 0.3f);
}
