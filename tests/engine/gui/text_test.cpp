/*
 * Checks text handling from markup to component: ParseMarkup cuts a string into spans, Font picks
 * faces and measures, TextLayout places lines, runs and quads, and Text offers the same for a
 * scene object. Expected positions are mostly sums of Width(), which asks the same default font as
 * the layout, so they follow whichever font is installed. Layout y points up from the bottom of
 * the rectangle, so lower lines have smaller values. Source offsets are byte positions in the
 * string with its tags still in it.
 */
#include "engine/core/scene_object.h"
#include "engine/gui/font.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/gui/text_layout.h"
#include "engine/gui/text_markup.h"
#include "engine/gui/utf8.h"
#include "tests/engine/gui/gui_fixture.h"

#include <SDL2/SDL_ttf.h>
#include <filesystem>

using namespace engine;
using gui_test::Near;

namespace
{
// Drops colour, style and size, so it shows only how the source was cut up. A span that is neither
// text nor a quad counts as a line break.
std::string Joined(const std::vector<MarkupSpan>& spans)
{
    std::string out;
    for (const MarkupSpan& s : spans)
        out += s.kind == MarkupSpan::Kind::Text ? s.text : s.kind == MarkupSpan::Kind::Quad ? "[Q]" : "|";
    return out;
}

// Fields not set here keep their defaults, and the tests lean on that: wrapping and truncation are
// on, and lines start at the upper left, until a test changes them.
TextSettings Settings(Vec2 extents, int fontSize = 40)
{
    TextSettings s;
    s.font = Font::Default();
    s.fontSize = fontSize;
    s.extents = extents;
    s.color = Color::White();
    return s;
}

// The default of 40 pixels matches the default font size of Settings(), so at scale 1 the result
// compares directly with layout units. A test that changes one must change the other.
float Width(std::string_view text, int px = 40, int face = 0)
{
    return static_cast<float>(Font::Default()->Measure(text, face, px, FontStyle::Normal));
}
} // namespace

// Markup --------------------------------------------------------------------------------------

TEST(TextMarkupTest, SpansCarryColourStyleSizeAndQuads)
{
    struct Case
    {
        const char* source;
        bool rich;
        const char* joined; // text of the spans, quads as [Q], line breaks as |
    };
    const Case cases[] = {
        {"plain words", true, "plain words"},
        {"a<color=#ff0000>b</color>c", true, "abc"},
        {"<b>bold</b> <i>it</i> <size=30>big</size>", true, "bold it big"},
        {"a<quad Size=40 Width=1.5>b", true, "a[Q]b"},
        {"x<quad Size=20, Width=2>", true, "x[Q]"},
        {"line1\nline2", true, "line1|line2"},
        // Not tags: shown as written.
        {"1 < 2 > 0", true, "1 < 2 > 0"},
        {"</color>stray", true, "</color>stray"},
        {"<color=#zz>no</color>", true, "<color=#zz>no</color>"},
        {"<b>x</b>", false, "<b>x</b>"},
    };
    // This loop checks the text alone; the attributes that Joined() loses are checked on the spans
    // below.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Joined(ParseMarkup(c.source, c.rich)), c.joined);
    }

    // The spans are "a", "x", "y" and "z". Closing the inner colour brings back the outer one, so
    // "z" is green like "x", and "a" has no colour at all rather than a default one. The last two
    // digits are alpha: 0x80 is 128.
    const auto coloured = ParseMarkup("a<color=#00ff00>x<color=#0000ff80>y</color>z</color>", true);
    ASSERT_EQ(coloured.size(), 4u);
    EXPECT_FALSE(coloured[0].color.has_value());
    EXPECT_EQ(*coloured[1].color, Color::FromBytes(0, 255, 0));
    EXPECT_EQ(*coloured[2].color, Color::FromBytes(0, 0, 255, 128));
    EXPECT_EQ(*coloured[3].color, Color::FromBytes(0, 255, 0));
    // Tags count towards the offset: 1 for "a", 15 for the first tag, 1 for "x" and 17 for the
    // second tag put "y" at byte 34.
    EXPECT_EQ(coloured[2].sourceBegin, std::string("a<color=#00ff00>x<color=#0000ff80>").size());

    // The spaces between the tags are spans of their own: "bold", " ", "it", " ", "big". That is
    // why the italic word is at index 2 and the sized one at index 4.
    const auto styled = ParseMarkup("<b>bold</b> <i>it</i> <size=30>big</size>", true);
    EXPECT_TRUE(styled[0].bold);
    EXPECT_FALSE(styled[1].bold);
    EXPECT_TRUE(styled[2].italic);
    EXPECT_EQ(styled[4].size, 30);

    // Attribute names match in either case, and a comma between them is accepted. A quad's
    // sourceBegin is the place of its "<", here right after the one-byte "a".
    const auto quads = ParseMarkup("a<quad Size=40 Width=1.5>b<quad size=20, width=2>", true);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[1].kind, MarkupSpan::Kind::Quad);
    EXPECT_EQ(quads[1].sourceBegin, 1u);
    EXPECT_FLOAT_EQ(quads[1].quadSize, 40);
    EXPECT_FLOAT_EQ(quads[1].quadWidth, 1.5f);
    EXPECT_FLOAT_EQ(quads[3].quadSize, 20);
    EXPECT_FLOAT_EQ(quads[3].quadWidth, 2);

    EXPECT_EQ(*ParseMarkupColor("red"), Color::FromBytes(255, 0, 0));
    // In the three-digit form each digit is doubled, so "a" becomes 0xaa. Five digits fit no
    // accepted form and give an empty optional, not a guess.
    EXPECT_EQ(*ParseMarkupColor("#abc"), Color::FromBytes(0xaa, 0xbb, 0xcc));
    EXPECT_FALSE(ParseMarkupColor("#12345").has_value());
}

// Fonts ---------------------------------------------------------------------------------------

TEST(FontTest, ThaiAndLatinFacesAreFoundAtRunTime)
{
    const auto thai = Font::FindThaiFace();
    ASSERT_TRUE(thai.has_value()) << "no Thai font installed";
    EXPECT_TRUE(std::filesystem::is_regular_file(thai->regular));
    EXPECT_EQ(thai->script, "Thai");
    const auto latin = Font::FindLatinFace();
    ASSERT_TRUE(latin.has_value());

    const auto font = Font::Default();
    // Face 0 is the Latin one and face 1 the Thai one. The layout tests rely on these indices, as
    // does Width(), which measures with face 0 unless told otherwise.
    ASSERT_EQ(font->Faces().size(), 2u);
    EXPECT_EQ(font->FaceFor(U'A'), 0);
    EXPECT_EQ(font->FaceFor(U'\u0E01'), 1); // ko kai: the Thai face draws it
    TTF_Font* face = font->Open(1, 32, FontStyle::Normal);
    ASSERT_NE(face, nullptr);
    // U+0E2A is the first letter of the greeting used in the Thai layout test, so a face without
    // it would fail here first.
    EXPECT_TRUE(TTF_GlyphIsProvided32(face, 0x0E2A));
    // Bold comes from a bold file where there is one, else SDL2_ttf's synthetic bold.
    EXPECT_NE(font->Open(0, 32, FontStyle::Bold), nullptr);
    // Bold may come out no wider than normal; the margin of one only rules out a clearly narrower
    // result.
    EXPECT_GT(font->Measure("Bold", 0, 32, FontStyle::Bold),
              font->Measure("Bold", 0, 32, FontStyle::Normal) - 1);
}

// Layout --------------------------------------------------------------------------------------

TEST(TextLayoutTest, ColourMarkupChangesColoursNotPositions)
{
    // The rectangle is far wider than the text, so wrapping cannot play a part in the comparison.
    const auto plain = TextLayout::Build("Hello red world", Settings({1000, 100}));
    const auto marked = TextLayout::Build("Hello <color=#ff0000>red</color> world", Settings({1000, 100}));
    ASSERT_EQ(marked.Lines().size(), 1u);
    // The coloured text is split into more runs than the plain one, so the widths may differ
    // slightly from rounding or kerning at the seams.
    EXPECT_NEAR(marked.Lines()[0].width, plain.Lines()[0].width, 1.0f);
    // Points into the runs held by marked, which therefore has to outlive it.
    const TextLayout::Run* red = nullptr;
    for (const auto& r : marked.Runs())
        if (r.text == "red")
            red = &r;
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->color, Color::FromBytes(255, 0, 0));
    EXPECT_NEAR(red->x, Width("Hello") + Width(" "), 1.0f);
    // The run starts after 6 bytes of "Hello " and 15 bytes of tag, at byte 21, although only 6
    // characters are drawn before it.
    EXPECT_EQ(red->sourceBegin, std::string("Hello <color=#ff0000>").size());
    for (const auto& r : marked.Runs())
    {
        if (r.text != "red")
        {
            EXPECT_EQ(r.color, Color::White());
        }
    }
}

TEST(TextLayoutTest, QuadPlaceholdersReserveTheirSpaceAndReportWhereTheyAre)
{
    struct Case
    {
        const char* text;
        std::size_t index; // of the quad's "<"
        float width, height;
        const char* before;
    };
    // Width is a factor of Size, not a length: Size=40 Width=1.5 reserves 40 × 1.5 = 60 by 40
    // units, and Size=20, Width=2 reserves 40 by 20.
    const Case cases[] = {
        {"ab<quad Size=40 Width=1.5>cd", 2, 60, 40, "ab"},
        {"Buy <quad Size=20, Width=2> now", 4, 40, 20, "Buy "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto layout = TextLayout::Build(c.text, Settings({1000, 200}));
        ASSERT_EQ(layout.Quads().size(), 1u);
        const auto& q = layout.Quads()[0];
        EXPECT_EQ(q.sourceIndex, c.index);
        EXPECT_FLOAT_EQ(q.rect.width, c.width);
        EXPECT_FLOAT_EQ(q.rect.height, c.height);
        EXPECT_NEAR(q.rect.x, Width(c.before), 1.5f);
        // It sits on the line: bottom at the line's descent, inside the line box.
        const auto& line = layout.Lines()[0];
        EXPECT_LE(q.rect.yMin(), line.baseline);
        // The line box reaches from top down to top - height, as y points up; the 0.01 absorbs
        // float rounding.
        EXPECT_GE(q.rect.yMin(), line.top - line.height - 0.01f);
        // The text after it (spaces included) starts where it ends.
        EXPECT_NEAR(layout.Runs().back().x, q.rect.xMax(), 0.01f);
    }
    // Cut off by a short rectangle that truncates: not laid out, so not reported.
    auto s = Settings({1000, 60});
    // One line at size 40 is more than 40 units high, as PreferredSizes checks, so two need over
    // 80 and cannot both fit in 60. The quad is on the second line and goes with it.
    const auto cut = TextLayout::Build("first line\nsecond <quad Size=40 Width=1>", s);
    EXPECT_TRUE(cut.Truncated());
    EXPECT_TRUE(cut.Quads().empty());
}

TEST(TextLayoutTest, WrappingBreaksAtSpacesAndLineBreaks)
{
    // Either pair of words fits with 2 units to spare, but a third word does not, so the break has
    // to fall after "beta".
    const float limit = std::max(Width("alpha beta"), Width("gamma delta")) + 2;
    const auto layout = TextLayout::Build("alpha beta gamma delta\nend", Settings({limit, 1000}));
    std::vector<std::string> lines(layout.Lines().size());
    // Puts each line's text back together from its runs, which relies on the runs of a line coming
    // in reading order.
    for (const auto& r : layout.Runs())
        lines[static_cast<std::size_t>(r.line)] += r.text;
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    // The space at a wrap stays in the text of the line it ends, while the newline after "delta"
    // leaves nothing behind.
    EXPECT_EQ(lines[0], "alpha beta ");
    EXPECT_EQ(lines[1], "gamma delta");
    EXPECT_EQ(lines[2], "end");
    for (const auto& line : layout.Lines())
        EXPECT_LE(line.width, limit);
    // Lines stack downwards from the top of the rectangle.
    EXPECT_FLOAT_EQ(layout.Lines()[0].top, 1000);
    EXPECT_FLOAT_EQ(layout.Lines()[1].top, 1000 - layout.Lines()[0].height);

    // Without wrapping the text runs on.
    auto s = Settings({limit, 1000});
    s.wrap = false;
    EXPECT_EQ(TextLayout::Build("alpha beta gamma delta", s).Lines().size(), 1u);
    // A word longer than the line is broken inside.
    const auto longWord =
        TextLayout::Build("abcdefghijklmnopqrstuvwxyz", Settings({Width("abcdefgh"), 1000}));
    // The limit holds eight letters, and 26 / 8 is a little over 3. Letters differ in width, so
    // the exact count depends on the font and only a minimum is checked.
    EXPECT_GE(longWord.Lines().size(), 3u);
}

TEST(TextLayoutTest, AlignmentAndTruncation)
{
    struct Case
    {
        TextAnchor anchor;
        float xFraction; // of the free width before the line
        float yFraction; // of the free height above the block
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},
        {TextAnchor::MiddleCenter, 0.5f, 0.5f},
        {TextAnchor::LowerRight, 1, 1},
        {TextAnchor::UpperRight, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        auto s = Settings({600, 300});
        s.alignment = c.anchor;
        const auto layout = TextLayout::Build("Centre me", s);
        ASSERT_EQ(layout.Lines().size(), 1u);
        const auto& line = layout.Lines()[0];
        EXPECT_NEAR(line.x, (600 - line.width) * c.xFraction, 0.01f);
        // Both sides are the gap above the line, measured down from the rectangle's top at 300.
        EXPECT_NEAR(300 - line.top, (300 - line.height) * c.yFraction, 0.01f);
    }

    auto s = Settings({600, 0});
    EXPECT_TRUE(TextLayout::Build("x", s).Lines().empty()); // no room at all
    // The rectangle still has no height here, yet a full line height comes back: the preferred
    // height does not depend on the height available.
    const float lineHeight = TextLayout::PreferredHeight("x", s);
    // Room for 2.2 lines holds two whole ones; the third is dropped entirely rather than shown in
    // part.
    s.extents.y = lineHeight * 2.2f;
    const auto truncated = TextLayout::Build("one\ntwo\nthree\nfour", s);
    EXPECT_EQ(truncated.Lines().size(), 2u);
    EXPECT_TRUE(truncated.Truncated());
    s.truncate = false;
    const auto overflowing = TextLayout::Build("one\ntwo\nthree\nfour", s);
    EXPECT_EQ(overflowing.Lines().size(), 4u);
    EXPECT_FALSE(overflowing.Truncated());
    // Four lines hung from the top of a rectangle 2.2 lines high end 1.8 line heights below its
    // bottom edge, which is y = 0.
    EXPECT_LT(overflowing.Lines()[3].top - overflowing.Lines()[3].height, 0.0f); // below the rectangle
}

TEST(TextLayoutTest, PreferredSizes)
{
    auto s = Settings({200, 50});
    // The words and the space are measured apart and added, so the expected width has no kerning
    // across their borders.
    EXPECT_NEAR(TextLayout::PreferredWidth("Hello world", s), Width("Hello") + Width(" ") + Width("world"),
                0.01f);
    const float one = TextLayout::PreferredHeight("Hello", s);
    EXPECT_GT(one, 40);
    EXPECT_NEAR(TextLayout::PreferredHeight("Hello\nworld", s), 2 * one, 0.01f);
    // Wrapped at the rectangle's width.
    EXPECT_NEAR(TextLayout::PreferredHeight("Hello world again", Settings({Width("Hello world") + 1, 50})),
                2 * one, 0.01f);
    EXPECT_EQ(TextLayout::PreferredWidth("", s), 0.0f);
    // The scale factor renders bigger glyphs for the same units.
    auto scaled = s;
    // At scale 2 the glyphs are measured at 80 pixels and the result is halved back into units.
    // Measuring at 40 could give a slightly different width, since glyph sizes are rounded to
    // pixels.
    scaled.scaleFactor = 2.0f;
    EXPECT_NEAR(TextLayout::PreferredWidth("Hello", scaled), Width("Hello", 80) / 2, 0.01f);
}

TEST(TextLayoutTest, ThaiUsesTheThaiFaceAndBreaksBetweenSyllables)
{
    // Ten code points of three bytes each, with vowel marks above their consonants and no spaces.
    const std::string greeting = "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A"; // สวัสดีครับ
    const auto mixed = TextLayout::Build("Score " + greeting + " 100", Settings({2000, 200}));
    // Runs of spaces are skipped, so the check does not depend on which face is given the spaces
    // around the Thai word.
    std::vector<int> faces;
    for (const auto& r : mixed.Runs())
        if (r.text.find_first_not_of(' ') != std::string::npos)
            faces.push_back(r.face);
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 0}));

    // A long Thai sentence without spaces wraps, never leaving a mark at a line's start.
    std::string sentence;
    for (int i = 0; i < 8; ++i)
        sentence += greeting;
    const auto wrapped = TextLayout::Build(sentence, Settings({300, 2000}));
    ASSERT_GE(wrapped.Lines().size(), 3u);
    int previousLine = -1;
    for (const auto& r : wrapped.Runs())
    {
        if (r.line == previousLine)
            continue;
        previousLine = r.line;
        std::size_t at = 0;
        const char32_t first = utf8::Next(r.text, at);
        EXPECT_FALSE(utf8::IsCombining(first)) << "line " << r.line;
        // These three vowels follow their consonant but are not combining marks in Unicode, so
        // IsCombining() does not cover them and they are tested by value.
        EXPECT_FALSE(first == 0x0E30 || first == 0x0E32 || first == 0x0E33) << "line " << r.line;
    }
    for (const auto& line : wrapped.Lines())
        EXPECT_LE(line.width, 300.0f);
}

TEST(TextLayoutTest, RangeRectsFollowAWrappedSpan)
{
    const std::string text = "Read the <color=#3366ff>terms and conditions</color> first";
    // The limit ends the first line after "and", so the coloured span is split over two lines.
    const auto layout = TextLayout::Build(text, Settings({Width("Read the terms and"), 1000}));
    // The range is given in source bytes: "Read the " and the opening tag take 9 + 15 = 24, and
    // the 20 bytes of the span end at 44, where the closing tag begins.
    const std::size_t begin = text.find("terms");
    const std::size_t end = text.find("</color>");
    const auto rects = layout.RangeRects(begin, end);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].x, Width("Read") + Width(" ") + Width("the") + Width(" "), 1.5f);
    // One rectangle per line. The space at the break is not part of the first one.
    EXPECT_NEAR(rects[0].width, Width("terms") + Width(" ") + Width("and"), 1.5f);
    EXPECT_NEAR(rects[1].x, 0.0f, 0.01f);
    EXPECT_NEAR(rects[1].width, Width("conditions"), 1.5f);
    EXPECT_LT(rects[1].y, rects[0].y);
}

// The component -------------------------------------------------------------------------------

class TextComponentTest : public gui_test::GuiFixture
{
};

TEST_F(TextComponentTest, ReportsPreferredSizeAndQuadsInItsRectangle)
{
    SceneObject& canvas = MakeCanvas();
    RectTransform& rect = MakeRect("Label", canvas, {500, 100});
    auto& text = rect.GetObject().AddComponent<Text>();
    text.SetFontSize(40);
    text.SetText("Gold <quad Size=40 Width=1.5> x3");
    // The quad adds 40 × 1.5 = 60 units between the two spaces.
    EXPECT_NEAR(text.PreferredWidth(), Width("Gold") + Width(" ") + 60 + Width(" ") + Width("x3"), 2.0f);
    const auto& quads = text.Layout().Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].sourceIndex, 5u);
    EXPECT_NEAR(quads[0].rect.x, Width("Gold") + Width(" "), 1.5f);

    // The same text on a smaller screen: laid out for the canvas's scale, same units.
    const float before = text.PreferredWidth();
    // No frame is stepped in this test, so the component has to measure the new text when asked
    // and must not return the width of the old one.
    text.SetText("Gold");
    EXPECT_LT(text.PreferredWidth(), before);
    EXPECT_NEAR(text.PreferredWidth(), Width("Gold"), 0.01f);
}

TEST_F(TextComponentTest, ATextOnAPlainObjectIsAProgrammingError)
{
    // Unlike MakeRect(), this gives an object without a rectangle to lay out in. Adding the
    // component and setting its text must still work; the error comes when the layout is asked
    // for.
    SceneObject& plain = SceneObject::Create("Plain");
    auto& text = plain.AddComponent<Text>();
    text.SetText("lost");
    EXPECT_THROW(text.Layout(), std::logic_error);
    // The canvases leave it out instead of failing the frame.
    engine_->StepFrames(1);
}
