/*
 * Draws small scenes and compares single pixels with colours worked out by hand. Most tests use
 * the fixture to add a camera and sprites, call Render and probe the returned frame, whose rows
 * count from the bottom. At 10 pixels a unit with the origin at (45, 80), a world point (x, y)
 * lands on pixel (45 + 10x, 80 + 10y). The tests go on to draw order, stacked cameras, overlays
 * and screenshots, and finish with size parsing and the windowed path, which set up their own
 * objects.
 */
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/screen.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <SDL_image.h>

namespace
{
using namespace engine;
using namespace render_test;

// These three use full or empty channels, which convert to bytes without rounding, so most probes
// can ask for an exact match.
const Color RED = Color::Red();
const Color GREEN{0, 1, 0, 1};
const Color BLUE{0, 0, 1, 1};

/// A texture whose left half is `left` and right half `right`.
std::shared_ptr<Sprite> HalvesSprite(Color left, Color right, int w = 20, int h = 20)
{
    // Four bytes per pixel, in rows of w pixels without padding.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // With the default width of 20, columns 0 to 9 are left and 10 to 19 are right. Every
            // row is the same, so turning the picture over vertically does not show.
            const Color c = x < w / 2 ? left : right;
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = Color::ToByte(c.r), p[1] = Color::ToByte(c.g), p[2] = Color::ToByte(c.b),
            p[3] = Color::ToByte(c.a);
        }
    // At 10 pixels a unit the default 20 × 20 texture covers 2 × 2 units. The pivot is the centre,
    // so flips and turns keep the sprite on the same pixels.
    return Sprite::Create(Texture::FromRgba(w, h, rgba.data()), {}, {0.5f, 0.5f}, 10.0f);
}

using DisplayTest = RenderFixture;

// The known scene: a blue background, a red 2 × 2 unit square at (-2, 3) and a green one at
// (1, -1) drawn over it where they overlap. One unit is 10 pixels; the origin is pixel (45, 80).
TEST_F(DisplayTest, HeadlessScreenshotOfAKnownScene)
{
    AddCamera(BLUE);
    AddSprite("red", SolidSprite(RED), {-2, 3, 0});
    // Its centre is pixel (45, 110), so it covers x 25..65 and y 100..120 and overlaps the red
    // square in x 25..35.
    SpriteRenderer& green = AddSprite("green", SolidSprite(GREEN, 40, 20), {0, 3, 0}); // 4 × 2 units
    // Puts green above red by its sort order, whichever of the two was enabled first.
    green.SetSortingOrder(1);

    const FramePixels pixels = Render();
    // ASSERT, because the probes below read fixed positions that a smaller frame would not have.
    ASSERT_EQ(pixels.width, WIDTH);
    ASSERT_EQ(pixels.height, HEIGHT);
    struct Probe
    {
        int x, y;
        Color expected;
        const char* what;
    };
    // Several probes sit one pixel inside or outside an edge, so a picture shifted by a pixel or
    // two fails.
    const Probe probes[] = {
        {5, 5, BLUE, "background, lower left"},
        {85, 155, BLUE, "background, upper right"},
        {20, 105, RED, "red square only (x 15..25 of its 15..35, y 100..120)"},
        {16, 101, RED, "red square's lower-left corner pixel"},
        {14, 110, BLUE, "just left of the red square"},
        {26, 121, BLUE, "just above the red square"},
        {40, 110, GREEN, "green bar over the red square (x 25..65)"},
        {64, 119, GREEN, "green bar's upper-right corner pixel"},
        {66, 110, BLUE, "just right of the green bar"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(SameColor(pixels.At(p.x, p.y), p.expected, 0)) << p.what << " at " << p.x << "," << p.y;

    // The PNG holds the same picture, turned to the file's top-down rows.
    testing_support::TempDir dir;
    // The shots folder does not exist yet, so Screenshot has to create it.
    const auto file = dir / "shots/frame.png";
    ASSERT_TRUE(display_->Screenshot(file));
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // The loaded texture counts its rows from the bottom again, which lets the same probes be used
    // for the file.
    auto texture = Texture::FromSurface(*loaded);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(texture->Width(), WIDTH);
    ASSERT_EQ(texture->Height(), HEIGHT);
    for (const Probe& p : probes)
        EXPECT_TRUE(SameColor(texture->GetPixel(p.x, p.y), p.expected, 0)) << "PNG: " << p.what;
}

TEST_F(DisplayTest, ScreenshotToAnUnwritablePlaceFailsAndSaysSo)
{
    AddCamera();
    // Draws a frame first, so that the failure below comes from the target and not from a missing
    // picture.
    Render();
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir / "taken");
    LogCapture log;
    EXPECT_FALSE(display_->Screenshot(dir / "taken")); // a folder, not a file
    EXPECT_TRUE(log.Contains("screenshot"));
}

TEST_F(DisplayTest, ColourTintsAndAlphaBlends)
{
    AddCamera(BLUE);
    SpriteRenderer& tinted = AddSprite("tinted", SolidSprite(Color::White()), {-2, 0, 0});
    // The tint multiplies the texture's colour: white times red gives pure red.
    tinted.SetColor({1, 0, 0, 1});
    SpriteRenderer& glass = AddSprite("glass", SolidSprite(Color::White()), {2, 0, 0});
    glass.SetColor({1, 1, 1, 0.5f});
    const FramePixels pixels = Render();
    EXPECT_TRUE(SameColor(pixels.At(25, 80), RED, 0));
    // Red and green are 0.5 × 1 + 0.5 × 0 = 0.5, and blue is 0.5 × 1 + 0.5 × 1 = 1. Half of a
    // channel has no exact byte value, so a small tolerance is given.
    EXPECT_TRUE(SameColor(pixels.At(65, 80), {0.5f, 0.5f, 1.0f, 1.0f}, 3)) << "half white over blue";
}

TEST_F(DisplayTest, FlipsAndRotationTurnThePicture)
{
    AddCamera();
    // Each sprite is red on its left half and green on its right half, 2 × 2 units.
    AddSprite("plain", HalvesSprite(RED, GREEN), {-3, 4, 0});
    AddSprite("flipped", HalvesSprite(RED, GREEN), {0, 4, 0}).SetFlipX(true);
    SpriteRenderer& turned = AddSprite("turned", HalvesSprite(RED, GREEN), {3, 4, 0});
    turned.GetTransform().SetRotation(Quat::FromZDegrees(90.0f)); // left half goes down
    SpriteRenderer& upside = AddSprite("upside", HalvesSprite(RED, GREEN), {-3, 0, 0});
    // Half a turn also swaps top and bottom, but with equal rows just the exchange of left and
    // right can be seen.
    upside.GetTransform().SetRotation(Quat::FromZDegrees(180.0f));
    SpriteRenderer& mirrored = AddSprite("mirrored", HalvesSprite(RED, GREEN), {0, 0, 0});
    mirrored.GetTransform().SetLocalScale({-1, 1, 1});

    // The probes lie 4 pixels on either side of each sprite's centre, well inside its half width
    // of 10.
    const FramePixels pixels = Render();
    // plain: centre (15, 120)
    EXPECT_TRUE(SameColor(pixels.At(11, 120), RED, 0));
    EXPECT_TRUE(SameColor(pixels.At(19, 120), GREEN, 0));
    // flipped: centre (45, 120)
    EXPECT_TRUE(SameColor(pixels.At(41, 120), GREEN, 0));
    EXPECT_TRUE(SameColor(pixels.At(49, 120), RED, 0));
    // turned 90° counter-clockwise: centre (75, 120); left half below, right half above
    EXPECT_TRUE(SameColor(pixels.At(75, 116), RED, 0));
    EXPECT_TRUE(SameColor(pixels.At(75, 124), GREEN, 0));
    // upside down: centre (15, 80)
    EXPECT_TRUE(SameColor(pixels.At(11, 80), GREEN, 0));
    EXPECT_TRUE(SameColor(pixels.At(19, 80), RED, 0));
    // negative x scale mirrors like a flip: centre (45, 80)
    EXPECT_TRUE(SameColor(pixels.At(41, 80), GREEN, 0));
    EXPECT_TRUE(SameColor(pixels.At(49, 80), RED, 0));
}

TEST_F(DisplayTest, SortingLayersThenOrderThenDepth)
{
    // The names are listed from back to front, so a sprite in a later layer covers one in an
    // earlier layer.
    SortingLayers::Define({"Back", "Default", "Front"});
    AddCamera();
    struct Case
    {
        const char* layerA;
        int orderA;
        float zA;
        const char* layerB;
        int orderB;
        float zB;
        bool aOnTop;
    };
    // In the rows that expect a on top, a is still enabled before b. Equal keys would put b on
    // top, so a can win there only through the key being tested.
    const Case cases[] = {
        {"Front", -10, 0, "Back", 10, 0, true},     // the layer wins over the order
        {"Default", 2, 0, "Default", 1, 0, true},   // then the order in layer
        {"Default", 0, -1, "Default", 0, 1, true},  // then nearer the camera
        {"Default", 0, 1, "Default", 0, -1, false}, //
        {"Unknown", 1, 0, "Default", 0, 0, true},   // unknown layers sort as Default
        {"Back", 0, 0, "Unknown", 0, 0, false},     //
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.layerA << "/" << c.orderA << " vs " << c.layerB << "/" << c.orderB);
        SpriteRenderer& a = AddSprite("a", SolidSprite(RED), {0, 0, c.zA});
        a.SetSortingLayerName(c.layerA);
        a.SetSortingOrder(c.orderA);
        SpriteRenderer& b = AddSprite("b", SolidSprite(GREEN), {0, 0, c.zB});
        b.SetSortingLayerName(c.layerB);
        b.SetSortingOrder(c.orderB);
        const FramePixels pixels = Render();
        EXPECT_TRUE(SameColor(pixels.At(45, 80), c.aOnTop ? RED : GREEN, 0));
        Destroy(&a.GetObject());
        Destroy(&b.GetObject());
        // Runs a frame after both Destroy calls, so the next case starts without this pair.
        engine_->StepFrames(1);
    }
}

TEST_F(DisplayTest, EqualSortKeysDrawInTheOrderTheyWereEnabled)
{
    AddCamera();
    SpriteRenderer& first = AddSprite("first", SolidSprite(RED), {0, 0, 0});
    AddSprite("second", SolidSprite(GREEN), {0, 0, 0});
    // Both sprites have the same layer, order and depth, so the one enabled later covers the
    // other.
    EXPECT_TRUE(SameColor(Render().At(45, 80), GREEN, 0));
    first.SetEnabled(false);
    // Enabling again moves the renderer to the end of the order instead of giving it back its old
    // place.
    first.SetEnabled(true); // enabled again: now the latest
    EXPECT_TRUE(SameColor(Render().At(45, 80), RED, 0));
}

TEST_F(DisplayTest, HiddenDisabledCulledAndDestroyedRenderersAreNotDrawn)
{
    Camera& camera = AddCamera(BLUE);
    SpriteRenderer& a = AddSprite("a", SolidSprite(RED), {-3, 4, 0});
    SpriteRenderer& b = AddSprite("b", SolidSprite(RED), {0, 4, 0});
    SpriteRenderer& c = AddSprite("c", SolidSprite(RED), {3, 4, 0});
    SpriteRenderer& d = AddSprite("d", SolidSprite(RED), {0, 0, 0});
    // Each of the four sprites is kept out in its own way: an inactive object, a disabled
    // renderer, a layer missing from the camera's mask, and a destroyed object.
    a.GetObject().SetActive(false);
    b.SetEnabled(false);
    c.GetObject().SetLayer(5);
    // Clears bit 5 of the mask, which stands for the layer given to c in the line above.
    camera.SetCullingMask(Camera::EVERYTHING & ~(1u << 5));
    Destroy(&d.GetObject());
    const FramePixels pixels = Render();
    // These are the centres of the four sprites: (-3, 4), for example, lands on (45 - 30, 80 + 40)
    // = (15, 120). Blue there means that the background is uncovered.
    for (const auto& [x, y] : {std::pair{15, 120}, {45, 120}, {75, 120}, {45, 80}})
        EXPECT_TRUE(SameColor(pixels.At(x, y), BLUE, 0)) << x << "," << y;
}

TEST_F(DisplayTest, CamerasDrawByDepthAndOverlaysLast)
{
    Camera& world = AddCamera(BLUE);
    world.SetDepth(0);
    AddSprite("red", SolidSprite(RED), {0, 0, 0});
    // A second camera over the upper half that does not clear: it draws the same world again,
    // shifted, over the first camera's picture.
    SceneObject& second = SceneObject::Create("Second");
    second.GetTransform().SetPosition({2, 0, -10});
    Camera& top = second.AddComponent<Camera>();
    // Half the view height in half the screen height keeps the scale at 10 pixels a unit.
    top.SetOrthographicSize(ORTHO_SIZE / 2);
    top.SetViewportRect({0, 0.5f, 1, 0.5f});
    // Without clearing, the first camera's picture stays wherever this camera draws no sprite.
    top.SetClearFlags(Camera::ClearFlags::Nothing);
    top.SetDepth(1);
    int overlayCalls = 0;
    // The overlay with the higher number is added first, so the result shows that the number
    // decides what is on top, not the order of adding.
    display_->AddOverlay(10,
                         [&](RenderContext& context)
                         {
                             ++overlayCalls;
                             context.FillRect({0, 0, 10, 10}, GREEN);
                         });
    display_->AddOverlay(5, [&](RenderContext& context) { context.FillRect({0, 0, 20, 20}, RED); });

    const FramePixels pixels = Render();
    // Overlays run once per frame, not once per camera, although two cameras draw here.
    EXPECT_EQ(overlayCalls, 1);
    // The pixel is below y 80, outside the second camera's viewport, so nothing was drawn over the
    // first camera's square there.
    EXPECT_TRUE(SameColor(pixels.At(45, 75), RED, 0)) << "the world camera's square (y 70..90)";
    EXPECT_TRUE(SameColor(pixels.At(45, 40), BLUE, 0));
    // The upper camera: 80 pixels for 8 units, centre (2, 0) at pixel (45, 120): the red square
    // (-1..1) spans x 15..35 and y 110..130.
    EXPECT_TRUE(SameColor(pixels.At(25, 120), RED, 0));
    EXPECT_TRUE(SameColor(pixels.At(45, 125), BLUE, 0)) << "the lower camera's picture shows through";
    EXPECT_TRUE(SameColor(pixels.At(5, 5), GREEN, 0)) << "higher overlay order on top";
    // Inside the 20-pixel red overlay but outside the 10-pixel green one.
    EXPECT_TRUE(SameColor(pixels.At(15, 15), RED, 0));
}

TEST_F(DisplayTest, InstallTwiceIsAnError)
{
    RenderSettings settings;
    settings.headless = true;
    // The fixture has already installed a display. The second attempt throws and leaves the first
    // in use, as the next check shows.
    EXPECT_THROW(Display::Install(*engine_, settings), std::logic_error);
    EXPECT_EQ(Display::Instance(), display_);
    EXPECT_TRUE(display_->IsHeadless());
    EXPECT_TRUE(display_->IsSoftware());
    EXPECT_EQ(Screen::Width(), WIDTH);
    EXPECT_EQ(Screen::Height(), HEIGHT);
}

TEST(RenderSettingsTest, ParsesSizes)
{
    struct Case
    {
        const char* text;
        bool ok;
        int w, h;
    };
    // Each side must be a whole number from 16 to 8192, both ends included, with one x of either
    // case between them. A sign, an exponent, a third part or a number too large for the type
    // makes the whole text invalid.
    const Case cases[] = {
        {"720x1280", true, 720, 1280},
        {"1080X1920", true, 1080, 1920},
        {"16x16", true, 16, 16},
        {"8192x8192", true, 8192, 8192},
        {"15x100", false, 0, 0},
        {"100x8193", false, 0, 0},
        {"x100", false, 0, 0},
        {"100x", false, 0, 0},
        {"100", false, 0, 0},
        {"-100x200", false, 0, 0},
        {"100x200x3", false, 0, 0},
        {"1e3x200", false, 0, 0},
        {"", false, 0, 0},
        {"99999999999x100", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        RenderSettings s;
        EXPECT_EQ(s.ParseSize(c.text), c.ok);
        // A refused text leaves both defaults untouched. In 100x8193 the width alone would be
        // valid, yet it must not be stored.
        EXPECT_EQ(s.width, c.ok ? c.w : 1080);
        EXPECT_EQ(s.height, c.ok ? c.h : 1920);
    }
}

} // namespace

namespace
{
using namespace engine;
using namespace render_test;

// The windowed path on SDL's offscreen video driver (set for every test run): a real window
// and renderer without a screen. Skipped where the driver cannot make a window.
TEST(WindowedDisplayTest, DrawsScalesAndCapturesTheLastFrame)
{
    struct Case
    {
        bool keep;
        bool software;
    };
    // keep decides whether the last frame is stored or drawn again when it is captured; both ways
    // have to give the same pixels. The third case repeats the redraw with the software renderer.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(testing::Message() << (c.keep ? "keeping the last frame" : "drawing again to capture")
                                        << (c.software ? ", software" : ", the driver's renderer"));
        // Made anew for each case, because a display cannot be installed while another is in use.
        Engine engine;
        RenderSettings settings;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        // The window has half the render size in each direction, so a capture taken from the
        // window would show up as a wrong size.
        settings.windowWidth = 45;
        settings.windowHeight = 80;
        settings.keepLastFrame = c.keep;
        settings.forceSoftware = c.software;
        Display* display = nullptr;
        try
        {
            display = &Display::Install(engine, settings);
        }
        catch (const std::runtime_error& e)
        {
            // Leaves the whole test, not just this case. A std::logic_error, which Install throws
            // for a second display, is not caught here and would fail the test.
            GTEST_SKIP() << "no window on this video driver: " << e.what();
        }
        ASSERT_NE(display->Window(), nullptr);
        EXPECT_FALSE(display->IsHeadless());
        // Software drawing is required when it was asked for; otherwise the driver may provide
        // either kind.
        EXPECT_TRUE(!c.software || display->IsSoftware());
        SceneObject& cameraObject = SceneObject::Create("camera");
        // Moves the camera back along z so that the square at z 0 lies in front of it.
        cameraObject.GetTransform().SetPosition({0, 0, -10});
        Camera& camera = cameraObject.AddComponent<Camera>();
        camera.SetOrthographicSize(ORTHO_SIZE);
        camera.SetBackgroundColor({0, 0, 1, 1});
        SceneObject& square = SceneObject::Create("square");
        // 20 pixels at 10 a unit make a 2 × 2 unit square, which covers x 35..55 and y 70..90. The
        // probe at (5, 5) therefore sees the background.
        square.AddComponent<SpriteRenderer>().SetSprite(
            Sprite::Create(Texture::Solid(20, 20, Color::Red()), {}, {0.5f, 0.5f}, 10.0f));
        engine.StepFrames(2);
        const FramePixels pixels = display->ReadPixels();
        ASSERT_EQ(pixels.width, WIDTH) << "the render size, not the window's";
        EXPECT_TRUE(SameColor(pixels.At(45, 80), Color::Red(), 0));
        EXPECT_TRUE(SameColor(pixels.At(5, 5), {0, 0, 1, 1}, 0));
        testing_support::TempDir dir;
        EXPECT_TRUE(display->Screenshot(dir / "shot.png"));
        // The screen size is shared state that outlives this case's engine, so it is put back
        // before the next one.
        Screen::Reset();
    }
}

} // namespace

// A window is the render size when that fits into 90 % of the desktop, else the largest of
// its aspect that fits: never a window bigger than what the game draws.
TEST(RenderSettingsTest, TheWindowIsTheRenderSizeWhenItFits)
{
    struct Case
    {
        int renderW, renderH, desktopW, desktopH;
        int windowW, windowH;
    };
    // When the render size does not fit, both sides are scaled by the smaller of the two ratios
    // and then cut to whole pixels. For 1440x1920 on 1280x1024 the limits are 1152 and 921.6, the
    // ratios 0.8 and 0.48; 0.48 gives 691.2 by 921.6, so 691 by 921. Cutting the height before
    // deriving the width would give 690.
    const Case cases[] = {
        {540, 960, 1280, 2400, 540, 960},   // fits: as asked
        {540, 960, 1440, 2600, 540, 960},   // a big desktop does not blow it up
        {1080, 1920, 1920, 1080, 546, 972}, // taller than the desktop: 90 % of its height
        {1080, 1920, 1280, 2400, 1080, 1920},
        {1440, 1920, 1280, 1024, 691, 921}, // both sides limit; the height more
        {1920, 600, 1280, 1024, 1152, 360}, // a wide render: 90 % of the desktop's width
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.renderW << "x" << c.renderH << " on " << c.desktopW << "x" << c.desktopH);
        // Works from plain numbers, so no window or video driver is needed to check it.
        const auto [w, h] = Display::WindowSizeFor(c.renderW, c.renderH, c.desktopW, c.desktopH);
        EXPECT_EQ(w, c.windowW);
        EXPECT_EQ(h, c.windowH);
    }
}
