// Emoji text on a real canvas: tags replaced by placeholders and colour spans, pooled objects
// placed where the placeholders landed, click areas over wrapped links hit through the real
// pointer path, ill-formed tags shown as written.

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/rect_transform.h"
#include "tests/ui/ui_fixture.h"
#include "ui/emoji_text.h"

#include <gtest/gtest.h>

using namespace ui;

using namespace engine;

namespace ui_test
{
namespace
{

// Sets up labels on one canvas and counts scene objects. The pools of placed objects are static,
// shared by every EmojiText, so they are emptied on both sides of a test to keep one test's
// leftovers out of the next one's counts.
class EmojiTextTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        EmojiText::ClearPools();
        canvas_ = &CreateCanvas("Canvas");
    }
    void TearDown() override
    {
        // Runs before the base teardown because the pooled objects are scene objects, kept under
        // /EmojiTextPool.
        EmojiText::ClearPools();
        UiFixture::TearDown();
    }

    // The font size is set before the text, since placeholders are written out in terms of it: at
    // size 20 an icon reads Size=20 Width=1.5.
    EmojiText& MakeText(Vec2 size, int fontSize = 20)
    {
        SceneObject& go = CreateUIObject("Label", canvas_);
        GetRectTransform(go)->SetSizeDelta(size);
        auto& text = go.AddComponent<EmojiText>();
        text.SetFontSize(fontSize);
        return text;
    }

    // Counts the object itself as well as its descendants, so a leaf gives 1.
    static int CountTree(const SceneObject& o)
    {
        int n = 1;
        for (int i = 0; i < o.ChildCount(); ++i)
            n += CountTree(*o.Child(i));
        return n;
    }
    // Adds the canvas and the pool holder, so an object that moves between a label and the pool
    // leaves the sum unchanged and only a newly made or destroyed one alters it. Before the holder
    // exists it adds nothing.
    int SceneObjects() const
    {
        int n = CountTree(*canvas_);
        if (SceneObject* pool = SceneObject::FindByPath("/EmojiTextPool"))
            n += CountTree(*pool);
        return n;
    }
};

// Neither the rich text tags nor the lone > may be taken for an emoji tag.
TEST_F(EmojiTextTest, TextWithoutTagsIsShownAsGivenAndPlacesNothing)
{
    EmojiText& text = MakeText({400, 100});
    text.SetText("plain <b>words</b> 3 > 2");
    Step();
    EXPECT_EQ(text.GetText(), "plain <b>words</b> 3 > 2");
    EXPECT_TRUE(text.Tags().empty());
    EXPECT_EQ(text.GetObject().ChildCount(), 0);
}

TEST_F(EmojiTextTest, IconTagBecomesAPlaceholderWithAPictureAtItsLowerLeftCorner)
{
    EmojiText& text = MakeText({400, 100});
    text.SetText("a<t=1,5>b");
    EXPECT_EQ(text.GetText(), "a<quad Size=20 Width=1.5>b");
    ASSERT_EQ(text.Tags().count(1), 1u);
    const EmojiTagData& tag = text.Tags().at(1);
    EXPECT_EQ(tag.GetIconPath(), "Emoji/Currency/5");
    // Length measures the placeholder that replaced the tag, 24 characters here, not the 7 of the
    // tag as typed.
    EXPECT_EQ(tag.Length, static_cast<int>(std::string("<quad Size=20 Width=1.5>").size()));
    Step();
    ASSERT_EQ(text.ShownImages().size(), 1u);
    const RectTransform& picture = *text.ShownImages()[0]->RectTrans;
    ASSERT_EQ(text.Layout().Quads().size(), 1u);
    const Rect quad = text.Layout().Quads()[0].rect;
    // The width factor times the font size gives 1.5 × 20 = 30, and the picture is square.
    EXPECT_EQ(picture.Size(), Vec2(30, 30));
    EXPECT_FLOAT_EQ(picture.AnchoredPosition().x, quad.x);
    EXPECT_FLOAT_EQ(picture.AnchoredPosition().y, quad.y - 7.0f); // 2 + (30 − 20) × 0.5
    // Being a direct child of the label lets the picture's anchored position be compared with the
    // layout's quad above.
    EXPECT_EQ(&picture.GetObject().Parent()->GetTransform(), &text.GetTransform());

    // A bigger font makes the tags again: the picture grows with it.
    text.SetFontSize(40);
    Step(2);
    ASSERT_EQ(text.ShownImages().size(), 1u);
    EXPECT_EQ(text.ShownImages()[0]->RectTrans->Size(), Vec2(60, 60));
    EXPECT_EQ(text.GetText(), "a<quad Size=40 Width=1.5>b");
}

TEST_F(EmojiTextTest, IllFormedTagsAreShownAsWritten)
{
    // Each entry breaks one rule: a missing value, a value that is not a number, an unknown or
    // non-numeric type, a link without a colour, a colour of four digits or given by name, an
    // empty link text, a < inside it, a stray quote in the colour, an exponent, and a space before
    // the number.
    const char* literal[] = {"<t=1>",
                             "<t=1,x>",
                             "<t=9,1>",
                             "<t=x,1>",
                             "<t=4,Rules>",
                             "<t=4,Rules,ff00>",
                             "<t=4,Rules,red>",
                             "<t=4,,ff0000>",
                             "<t=4,a<b,ff0000>",
                             "<t=4,R,ff0000\"x>",
                             "<t=3,1e3>",
                             "<t=2, 3>"};
    for (const char* tag : literal)
    {
        // A fresh map for each entry, so a tag wrongly accepted is reported against the text that
        // caused it.
        std::map<int, EmojiTagData> tags;
        EXPECT_EQ(EmojiText::Parse(std::string("x") + tag + "y", 20, &tags), std::string("x") + tag + "y")
            << tag;
        EXPECT_TRUE(tags.empty()) << tag;
    }
    std::map<int, EmojiTagData> tags;
    // Eight hex digits are accepted for the colour as well as six. The button's placeholder is
    // written with a comma after the size, unlike the icon's.
    EXPECT_EQ(EmojiText::Parse("<t=4,Rules,ff0000cc> <t=3,7>", 20, &tags),
              "<color=#ff0000cc>Rules</color> <quad Size=20, Width=2>");
    ASSERT_EQ(tags.size(), 2u);
    // The map is ordered by key and the link comes first in the text, so begin() is the link and
    // rbegin() the button, whose width is 2 × 20 = 40.
    EXPECT_EQ(tags.begin()->second.Type, TagType::hyperlink);
    EXPECT_EQ(tags.rbegin()->second.Width, 40.0f);
    EXPECT_EQ(tags.rbegin()->second.Height, 20.0f);
    // A literal tag does not hide a good one after it.
    EXPECT_EQ(EmojiText::Parse("<t=1><t=2,3>", 10, &tags), "<t=1><quad Size=10 Width=1.5>");
}

TEST_F(EmojiTextTest, WrappedLinkGetsAClickAreaPerLineHitByAPointer)
{
    EmojiText& text = MakeText({420, 300}, 40);
    std::vector<std::string> clicks;
    text.onTagClick = [&](const EmojiTagData& tag) { clicks.push_back(tag.PopulateText); };
    // At size 40 the link does not fit on one line of the 420-wide label and breaks in two, which
    // gives it two areas.
    text.SetText("Read <t=4,Terms and Conditions,3366ff> then <t=2,3>");
    Step();
    ASSERT_EQ(text.ShownLinkAreas().size(), 2u);
    EXPECT_EQ(text.ShownFaces().size(), 1u); // a tag after a link is placed too
    const RectTransform& first = *text.ShownLinkAreas()[0]->RectTrans;
    const RectTransform& second = *text.ShownLinkAreas()[1]->RectTrans;
    // A larger y is higher up, so the areas are listed from the top line down.
    EXPECT_GT(first.AnchoredPosition().y, second.AnchoredPosition().y);
    EXPECT_GT(first.Size().x, 0.0f);

    LogCapture log;
    // The second area is tapped to show that the continuation line answers for the whole link: the
    // handler gets the full coloured text, not just the words on that line.
    Tap(second.GetObject());
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "<color=#3366ff>Terms and Conditions</color>");
    EXPECT_TRUE(log.Contains("OnHyperlinkClick:<color=#3366ff>Terms and Conditions</color>"));
}

TEST_F(EmojiTextTest, PlaceholderCutOffByOverflowPlacesNothing)
{
    // At font size 20 a height of 30 has room for the first line only, so both tags lie on lines
    // that are cut off.
    EmojiText& text = MakeText({400, 30}, 20);
    text.SetText("first line\nsecond <t=1,2>\nthird <t=3,1>");
    Step();
    EXPECT_TRUE(text.ShownImages().empty());
    EXPECT_TRUE(text.ShownButtons().empty());
    // The tags stay in the map after parsing; Valid turns false when the layout has no place for
    // them.
    for (const auto& [index, tag] : text.Tags())
        EXPECT_FALSE(tag.Valid);
}

TEST_F(EmojiTextTest, RepeatedTextChangesReuseTheObjects)
{
    EmojiText& a = MakeText({600, 200});
    EmojiText& b = MakeText({600, 200});
    const char* texts[] = {"<t=1,1> <t=1,2> <t=3,4> <t=4,go,00ff00>", "<t=2,1> x <t=1,3>",
                           "<t=1,1><t=1,1><t=1,1> <t=3,2>"};
    int after = 0;
    // Once the pools have warmed up (two rounds of the three texts), no object is made.
    for (int round = 0; round < 12; ++round)
    {
        // The second label runs one text ahead of the first, so each round the two need different
        // numbers of pictures, buttons and links and must trade them through the pools.
        a.SetText(texts[round % 3]);
        b.SetText(texts[(round + 1) % 3]);
        Step();
        // Round 5 and the last round, 11, both leave remainder 2 by 3, so the counts compared are
        // taken with the same texts on show.
        if (round == 5)
            after = SceneObjects();
    }
    EXPECT_EQ(SceneObjects(), after);
    // In round 11 the first label shows texts[2], with three icons and a button, and the second
    // shows texts[0], with the link.
    EXPECT_EQ(a.ShownImages().size(), 3u); // the last text of each
    EXPECT_EQ(a.ShownButtons().size(), 1u);
    EXPECT_EQ(b.ShownLinkAreas().size(), 1u);
    // Idle objects wait under their holder, not on a text.
    EXPECT_GT(EmojiText::PooledCount(), 0u);
    ASSERT_NE(SceneObject::FindByPath("/EmojiTextPool/Image"), nullptr);
}

TEST_F(EmojiTextTest, ButtonTagWritesItsIdWhenTapped)
{
    EmojiText& text = MakeText({400, 100}, 40);
    // Starts at a value that differs from the tag's id, so a handler that never ran cannot pass
    // for a tap.
    int tapped = -1;
    text.onTagClick = [&](const EmojiTagData& tag) { tapped = tag.Id; };
    text.SetText("Buy <t=3,7>");
    Step();
    ASSERT_EQ(text.ShownButtons().size(), 1u);
    LogCapture log;
    Tap(*text.ShownButtons()[0]->Go.Get());
    EXPECT_EQ(tapped, 7);
    EXPECT_TRUE(log.Contains("OnClick:7"));
}

} // namespace
} // namespace ui_test
