/** @file
 * The scene utilities and the look-and-layout components: button wiring through the real
 * pointer path (sound, click animation, one click per animation), screen adaptation, the
 * progress bar, text sizing, masks and the message dialog.
 */
#include "anim/ui_animation.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialog.h"
#include "ui/layer_manager.h"
#include "ui/mask_progress_bar.h"
#include "ui/scene_util.h"
#include "ui/screen_adapter.h"
#include "ui/ui_components.h"

#include <cmath>

using namespace anim;
using namespace ui;

using namespace engine;
using gui_test::Near;

namespace
{
// Every test starts with a bare canvas and no layer stack. A test that calls MakeStack gets
// `canvas_` replaced by the canvas under "Main", so boxes made after that call hang below the
// stack's canvas instead of this one.
class SceneUtilTest : public ui_test::UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        canvas_ = &CreateCanvas("Canvas");
    }
};
} // namespace

// The tag alone picks the behaviour. Both boxes go through the same AttachUIButtonsByTag call with
// the same callback, so any difference in when a click arrives comes from TAG_UI_BUTTON_NO_ANIM
// against TAG_UI_BUTTON.
TEST_F(SceneUtilTest, ButtonTagsDecideWhenTheClickArrives)
{
    std::vector<std::string> clicks;
    auto record = [&](SceneObject& go) { clicks.push_back(go.Name()); };
    RectTransform& plain =
        MakeBox("Plain", *canvas_, {200, 100}, {-300, 0}, SceneUtil::TAG_UI_BUTTON_NO_ANIM);
    RectTransform& animated = MakeBox("Animated", *canvas_, {200, 100}, {300, 0}, SceneUtil::TAG_UI_BUTTON);
    SceneUtil::AttachUIButtonsByTag(record);

    // "ButtonNoAnim": delivered in the frame of the release.
    input_->InjectPointer(0, {540 - 300, 960}, true);
    // Press and release are injected by hand instead of through Tap, so that the test can look
    // between them: a press alone must not click. The x is the screen centre 540 plus the box's
    // offset of -300, which gives 240.
    Step();
    EXPECT_TRUE(clicks.empty());
    input_->InjectPointer(0, {540 - 300, 960}, false);
    Step();
    EXPECT_TRUE(plain.GetObject().GetComponent<Button>() != nullptr);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Plain"}));
    EXPECT_EQ(ButtonSounds(), 1);

    // "Button": after "button_click" (7 frames at 24 fps, about 18 frames of 1/60 s).
    Tap(animated.GetObject());
    // The count is still the one from "Plain". The release has been handled, but the callback
    // waits for the animation to end.
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(UIAnimationManager::IsAnimatingClick(animated.GetTransform()));
    Tap(animated.GetObject());    // a second tap during the animation is ignored
    EXPECT_EQ(ButtonSounds(), 3); // but it still sounds
    // The animation lasts 7 / 24 s = 0.29 s, about 18 frames. The second tap has already used two
    // of them, so the bound of 20 leaves a little room.
    const int frames = StepUntil([&] { return clicks.size() == 2; });
    EXPECT_LE(frames, 20);
    EXPECT_EQ(clicks.back(), "Animated");
    // Sixty frames are a full second, longer than the animation. Had the ignored tap been queued,
    // its click would arrive within this time and make the count 3.
    Step(60);
    EXPECT_EQ(clicks.size(), 2u);
    // The animation has to give back the scale it started from; otherwise each click would leave
    // the button a little larger or smaller.
    EXPECT_TRUE(Near(animated.GetTransform().LocalScale(), {1, 1, 1}));
    // Once it ended, the next tap animates and clicks again.
    Tap(animated.GetObject());
    StepUntil([&] { return clicks.size() == 3; });
    EXPECT_EQ(clicks.size(), 3u);
}

// Two listeners are wired to the same button, one after the other, and separate counters show
// which of them survives.
TEST_F(SceneUtilTest, WiringInAViewTreeAndRemovingOldListeners)
{
    int a = 0, b = 0;
    RectTransform& root = MakeBox("Root", *canvas_, {600, 600});
    RectTransform& button = MakeBox("Go", root.GetObject(), {200, 100}, {}, "ButtonNoAnim");
    MakeBox("NotAButton", root.GetObject(), {50, 50}, {200, 200});
    // Only the tagged descendant becomes a button. Neither the root of the searched tree nor the
    // untagged sibling gets a Button component.
    SceneUtil::AttachUIButtonsInViewTree(root.GetObject(), [&](SceneObject&) { ++a; });
    EXPECT_EQ(root.GetObject().GetComponent<Button>(), nullptr);
    EXPECT_EQ(SceneUtil::FindChild(root.GetObject(), "NotAButton")->GetComponent<Button>(), nullptr);
    // The third argument, true, drops the listeners already present. The tap therefore reaches
    // only the second callback: `a` stays 0 and `b` becomes 1.
    SceneUtil::AttachUIButton(
        &button.GetObject(), [&](SceneObject&) { ++b; }, true);
    Tap(button.GetObject());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // A null object is accepted and answered with null.
    EXPECT_EQ(SceneUtil::AttachUIButton(nullptr, nullptr, false), nullptr);
}

// Each case sets the screen size and builds its own box, so no layout is carried over from one
// size to the next. The same two layouts are stored each time, and only the aspect ratio decides
// the result.
TEST_F(SceneUtilTest, ScreenAdapterPicksAndBlendsLayouts)
{
    struct Case
    {
        int width, height;
        // 1080 × 2340 is narrower than 9:19, so it takes that layout unblended. 1080 × 1920 is
        // exactly 9:16. The landscape size uses neither layout and leaves y at 0.
        float expectedY; // anchored y of the adapted object
    };
    // Layouts for 9:16 (y = 100) and 9:19 (y = 300) only.
    const float s = 0.296f * 0.296f * (3 - 2 * 0.296f);
    // 1080 × 2160 has the ratio 0.5, between 9/19 = 0.4737 and 9/16 = 0.5625. Its position there
    // is (0.5 - 0.4737) / (0.5625 - 0.4737) = 0.296, which the smoothstep t² (3 - 2t) turns into
    // 0.211. The expected y is 300 - 200 × 0.211, about 257.8.
    for (const Case& c : {Case{1080, 2340, 300.0f},
                          {1080, 2160, 300.0f + (100.0f - 300.0f) * s},
                          {1080, 1920, 100.0f},
                          {1920, 1080, 0.0f}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Screen::SetSize(c.width, c.height);
        RectTransform& rect = MakeBox("Adapted", *canvas_, {100, 100});
        // The unusual z scale is a marker: applying or blending a layout must leave it alone,
        // which is checked after Adapt.
        rect.SetLocalScale({1, 1, 7});
        auto& adapter = rect.GetObject().AddComponent<ScreenAdapter>();
        // Copy stores the rectangle as it is at that moment, so each position has to be set before
        // its Copy. Slot 7 holds the 9:16 layout and slot 9 the 9:19 one.
        rect.SetAnchoredPosition({0, 100});
        adapter.Copy(7);
        rect.SetAnchoredPosition({0, 300});
        adapter.Copy(9);
        // With the position back at 0, an expected y of 100, 257.8 or 300 can only come from a
        // stored layout.
        rect.SetAnchoredPosition({0, 0});
        adapter.Copy(-1); // outside 0..9: ignored with a log
        // Slots 12 and 10 lie outside the range as well. The calls must leave the two stored
        // layouts intact, which the result of Adapt shows.
        adapter.Apply(12);
        adapter.Clear(10);
        adapter.Adapt();
        EXPECT_NEAR(rect.AnchoredPosition().y, c.expectedY, 0.5f);
        EXPECT_EQ(rect.LocalScale().z, 7.0f); // z scale kept
        Destroy(&rect.GetObject());
        Step();
    }
}

// The size is rounded up to a multiple of the cell: 101 / 20 = 5.05 needs six cells, so 120. An
// exact multiple, such as 100 or 75 half-unit cells, must not gain another cell.
TEST(TextSizeAdapter, FitsInWholeCells)
{
    EXPECT_EQ(TextSizeAdapter::Fit(101, 20), 120);
    EXPECT_EQ(TextSizeAdapter::Fit(100, 20), 100);
    EXPECT_EQ(TextSizeAdapter::Fit(37.5f, 0.5f), 37.5f);
}

// The screen of 2160 × 1920 is twice the design width and once its height, so the two axes
// disagree. A match of 0 takes the width's factor 2, and a match of 1 takes the height's factor 1.
TEST(CanvasScale, FactorOfDesignAndScreenSizes)
{
    EXPECT_FLOAT_EQ(SceneUtil::CaculateCanvasScaleFactor({1080, 1920}, {540, 960}), 0.5f);
    EXPECT_FLOAT_EQ(SceneUtil::CaculateCanvasScaleFactor({1080, 1920}, {2160, 1920}, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(SceneUtil::CaculateCanvasScaleFactor({1080, 1920}, {2160, 1920}, 1.0f), 1.0f);
    // Without a match argument the factor lies halfway on a logarithmic scale: the square root of
    // 2 × 1, about 1.414, and not the average 1.5.
    EXPECT_NEAR(SceneUtil::CaculateCanvasScaleFactor({1080, 1920}, {2160, 1920}), std::sqrt(2.0f), 1e-5f);
    // A zero in either size, design or screen, gives the neutral factor 1 instead of a division by
    // zero.
    for (Vec2 zero : {Vec2{0, 1920}, Vec2{1080, 0}})
    {
        EXPECT_EQ(SceneUtil::CaculateCanvasScaleFactor(zero, {1080, 1920}), 1.0f);
        EXPECT_EQ(SceneUtil::CaculateCanvasScaleFactor({1080, 1920}, zero), 1.0f);
    }
}

TEST_F(SceneUtilTest, ProgressBarFillsThroughItsMaskAndPlacesTheThumb)
{
    RectTransform& bar = MakeBox("Bar", *canvas_, {800, 40});
    RectTransform& mask = MakeBox("Fill", bar.GetObject(), {0, 40});
    // Anchors and pivot sit at the left edge, so a change of width makes the fill grow to the
    // right from the start of the bar. The thumb is anchored to the same edge, which makes its
    // anchored x equal to the fill width.
    mask.SetAnchors({0, 0.5f}, {0, 0.5f});
    mask.SetPivot({0, 0.5f});
    RectTransform& thumb = MakeBox("Thumb", bar.GetObject(), {40, 40});
    thumb.SetAnchors({0, 0.5f}, {0, 0.5f});
    auto& progress = bar.GetObject().AddComponent<MaskProgressBar>();
    progress.m_Mask = Handle<RectTransform>(&mask);
    progress.m_Bar = Handle<RectTransform>(&bar);
    progress.m_Thumb = Handle<RectTransform>(&thumb);
    struct Case
    {
        float value;
        float fill;
        int rounded;
        bool maskActive;
    };
    // The cases share one progress bar and run in order. With the range 0 to 100 on a bar 800
    // wide, 25 fills 200. 62.5 fills 500 but reads as 62, 150 is held at the maximum, and -3 is
    // held at 0 and hides the mask. The final 40 shows that a hidden mask comes back.
    for (const Case& c : {Case{25, 200, 25, true},
                          {62.5f, 500, 62, true},
                          {150, 800, 100, true},
                          {-3, 0, 0, false},
                          {40, 320, 40, true}})
    {
        SCOPED_TRACE(c.value);
        progress.SetProgress(c.value);
        EXPECT_NEAR(mask.Size().x, c.fill, 1e-3f);
        EXPECT_EQ(progress.Progress(), c.rounded);
        EXPECT_EQ(mask.GetObject().ActiveSelf(), c.maskActive);
        EXPECT_NEAR(thumb.AnchoredPosition().x, c.fill, 1e-3f); // start plus fill, no drift
    }
    // An empty range: full at or above its maximum, empty below.
    progress.m_MinValue = progress.m_MaxValue = 50;
    // Minimum and maximum are both 50, so the usual (value - min) / (max - min) would divide by
    // zero. 70 lies above the range and fills the whole 800.
    progress.SetProgress(70.0f);
    EXPECT_NEAR(mask.Size().x, 800, 1e-3f);
    progress.SetProgress(10.0f);
    EXPECT_FALSE(std::isnan(mask.Size().x));
    // A missing mask does nothing.
    progress.m_Mask.Reset();
    // There is nothing left to measure: the check is that the call returns without touching the
    // missing mask.
    progress.SetProgress(20.0f);
}

TEST_F(SceneUtilTest, SearchNamesAndTexts)
{
    RectTransform& root = MakeBox("Panel", *canvas_, {100, 100});
    RectTransform& inner = MakeBox("Inner", root.GetObject(), {10, 10});
    SceneObject& label = CreateUIObject("Label", &inner.GetObject());
    label.AddComponent<Text>().SetText("Hello ${name}, ${name}!");
    EXPECT_EQ(SceneUtil::FindChildTransform(root.GetTransform(), ""), &root.GetTransform());
    // "Label" is a grandchild of the panel, so the search goes deeper than the direct children.
    EXPECT_EQ(SceneUtil::FindChildTransform(root.GetTransform(), "Label"), &label.GetTransform());
    EXPECT_EQ(SceneUtil::FindChildTransform(root.GetTransform(), "Nope"), nullptr);
    EXPECT_EQ(SceneUtil::GetPathInScene(label), "/Canvas/Panel/Inner/Label");
    EXPECT_EQ(SceneUtil::FindRootCanvas(label.GetTransform()), canvas_->GetComponent<Canvas>());
    // The key is given without its ${} wrapping, and both places where it occurs in the text are
    // replaced.
    SceneUtil::SetText(label, "name", "Kim");
    EXPECT_EQ(label.GetComponent<Text>()->GetText(), "Hello Kim, Kim!");
    SceneUtil::SetChildText(root.GetObject(), "Missing", "x"); // nothing without the child
    // The panel has no Text of its own. The one on its grandchild does not count, so the call
    // throws instead of changing that label.
    EXPECT_THROW(SceneUtil::SetText(root.GetObject(), "x"), std::logic_error);
    // Tag data needs its component first: reading throws here and works once TagData has been
    // added below.
    EXPECT_THROW(SceneUtil::GetTagData(root.GetObject()), std::logic_error);
    root.GetObject().AddComponent<TagData>();
    SceneUtil::SetTagData(root.GetObject(), 7);
    EXPECT_EQ(SceneUtil::GetTagData(root.GetObject()), 7);
    SceneObject& clone = Instantiate(root.GetObject(), canvas_);
    // An instance carries "(Clone)" after the template's name; the call gives the name without it.
    EXPECT_EQ(SceneUtil::RemovePostfixCloneOfName(clone), "Panel");
    SceneObject& templ = SceneObject::CreateTemplate("T");
    // A template counts as a prefab, but an instance standing in the scene does not.
    EXPECT_TRUE(SceneUtil::IsPrefab(templ));
    EXPECT_FALSE(SceneUtil::IsPrefab(clone));
}

// MakeBox gives the box an Image and no Text, so one object covers both the present and the
// missing component.
TEST_F(SceneUtilTest, ComponentsAreSwitchedByTypeAndAMissingOneReadsOff)
{
    RectTransform& box = MakeBox("Box", *canvas_, {100, 100});
    SceneObject& go = box.GetObject();
    EXPECT_TRUE(SceneUtil::IsComponentEnabled<Image>(go));
    SceneUtil::SetComponentEnabled<Image>(go, false);
    EXPECT_FALSE(go.GetComponent<Image>()->IsEnabled());
    EXPECT_FALSE(SceneUtil::IsComponentEnabled<Image>(go));
    SceneUtil::SetComponentEnabled<Image>(go, true);
    EXPECT_TRUE(SceneUtil::IsComponentEnabled<Image>(go));
    EXPECT_FALSE(SceneUtil::IsComponentEnabled<Text>(go));
    SceneUtil::SetComponentEnabled<Text>(go, true); // none to enable: nothing is added
    EXPECT_EQ(go.GetComponent<Text>(), nullptr);
}

// The hole is tested by points and not by the strips' exact rectangles, so the way the four strips
// divide the surrounding area is free to change.
TEST_F(SceneUtilTest, MasksAroundARectangleLeaveItsHoleUndimmed)
{
    MakeStack();
    SceneObject& templ = MakeLayerTemplate("Tutorial");
    templ.AddComponent<Dialog>();
    LayerManager& stack = *stack_;
    SceneObject& homeTemplate = MakeLayerTemplate("Home");
    homeTemplate.AddComponent<LayerMain>();
    // The stack finds a layer by the name of a template in this list, so "Home" has to be entered
    // before PushLayer asks for it.
    stack.m_Layers.emplace_back(homeTemplate.GetComponent<LayerMain>());
    stack.PushLayer("Home", false);
    Dialog* dialog = Dialog::Show<Dialog>(&templ, nullptr, false);
    ASSERT_NE(dialog, nullptr);
    // The target is 100 × 50 and the padding below is 10 on each side, which makes a hole of 120 ×
    // 70 around the screen centre (540, 960).
    RectTransform& target = MakeBox("Target", dialog->GetObject(), {100, 50});
    Step();
    dialog->AddMaskAround(target, {10, 10}, "");
    Step();
    // Every pixel inside the 120 × 70 hole is left; everything beside it is covered.
    std::vector<RectTransform*> strips;
    for (int i = 0; i < dialog->GetObject().ChildCount(); ++i)
        if (dialog->GetObject().Child(i)->Name() == "submask")
            strips.push_back(GetRectTransform(*dialog->GetObject().Child(i)));
    ASSERT_EQ(strips.size(), 4u);
    // Corners 0 and 2 are opposite: the smallest and the largest x and y. The comparisons are
    // strict, so a point exactly on a strip's edge counts as uncovered; the test points keep a
    // pixel away from the edges.
    auto covered = [&](Vec2 p)
    {
        for (RectTransform* s : strips)
        {
            const auto c = s->GetWorldCorners();
            if (p.x > c[0].x && p.x < c[2].x && p.y > c[0].y && p.y < c[2].y)
                return true;
        }
        return false;
    };
    // Half the hole is 60 × 35, so offsets of 59 and 34 lie one pixel inside it, and 61 and 36
    // below lie one pixel outside. The last two outside points check that the strips reach into
    // the corners of the screen.
    for (Vec2 inside : {Vec2{540, 960}, Vec2{540 - 59, 960 - 34}, Vec2{540 + 59, 960 + 34}})
        EXPECT_FALSE(covered(inside)) << inside.x << "," << inside.y;
    for (Vec2 outside : {Vec2{540 - 61, 960}, Vec2{540 + 61, 960}, Vec2{540, 960 + 36}, Vec2{540, 960 - 36},
                         Vec2{10, 10}, Vec2{1070, 1910}})
        EXPECT_TRUE(covered(outside)) << outside.x << "," << outside.y;
    EXPECT_EQ(strips[0]->GetObject().GetComponent<Image>()->GetColor(), Dialog::DEFAULT_MASK_COLOR);
    // The colour text has its alpha first: 80 is 128, followed by FF, 00 and 00 for red, green and
    // blue.
    RectTransform* red = dialog->AddMask(target, {0, 0}, MaskType::Top, "#80FF0000");
    EXPECT_TRUE(red->GetObject().GetComponent<Image>()->GetColor() == Color::FromBytes(255, 0, 0, 128));
}

TEST_F(SceneUtilTest, DialogShowErrorsAndAGeneralDialogWithoutButtonSprites)
{
    MakeStack();
    EXPECT_THROW(
        {
            try
            {
                // The cast chooses the overload that takes a template; Show can also be called
                // with a resource path.
                Dialog::Show<Dialog>(static_cast<const SceneObject*>(nullptr), nullptr, false);
            }
            catch (const std::logic_error& e)
            {
                EXPECT_STREQ(e.what(), "prefab is null.");
                // Thrown again so that the surrounding EXPECT_THROW sees the exception too. The
                // message is checked here and the type out there.
                throw;
            }
        },
        std::logic_error);
    SceneObject& plain = MakeLayerTemplate("Plain");
    plain.AddComponent<Dialog>();
    try
    {
        // The template holds a Dialog but not the requested GeneralDialog. The message must name
        // both the missing type and the template.
        Dialog::Show<GeneralDialog>(&plain, nullptr, false);
        ADD_FAILURE();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "No Component GeneralDialog found in Plain");
    }
    // No template is registered under this path, and a failed load is an exception, not a null
    // result.
    EXPECT_THROW(Dialog::Show<Dialog>(std::string("UIRes/Dialogs/none"), nullptr, false), std::logic_error);

    SceneObject& message = MakeLayerTemplate("Message");
    // The text holds a backslash and the letter n as two characters. The dialog has to turn them
    // into a real line break, as the check on "content" shows.
    message.AddComponent<GeneralDialog>().m_Content = "Line one\\nline two";
    SceneObject& content = CreateUIObject("content", &message);
    content.AddComponent<Text>();
    SceneObject& row = CreateUIObject("buttons", &message);
    // Both buttons have an Image, but the dialog is given no sprites for them, so the whole
    // "buttons" row ends up hidden.
    CreateUIObject(GeneralDialog::BUTTON_NEGATIVE, &row).AddComponent<Image>();
    CreateUIObject(GeneralDialog::BUTTON_POSITIVE, &row).AddComponent<Image>();
    RegisterDialogTemplate("UIRes/Dialogs/Message", message);
    GeneralDialog* dialog = Dialog::Show<GeneralDialog>(std::string("UIRes/Dialogs/Message"), nullptr, false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetObject().Find("content")->GetComponent<Text>()->GetText(), "Line one\nline two");
    EXPECT_FALSE(dialog->GetObject().Find("buttons")->ActiveSelf());
    EXPECT_TRUE(dialog->m_DestroyOnClose);
}

TEST_F(SceneUtilTest, DepthsFollowTheirLayerAndSpriteGroupsSwitchPictures)
{
    RectTransform& layer = MakeBox("Layer", *canvas_, {500, 500});
    RectTransform& popup = MakeBox("Popup", layer.GetObject(), {100, 100});
    auto& depth = popup.GetObject().AddComponent<UIDepth>();
    depth.order = 5;
    // The popup has no Canvas before this call. Applying the order adds one that overrides
    // sorting, at the layer's 300 plus the popup's own 5.
    UIDepth::ApplySortingOrderInViewTree(layer.GetTransform(), 300);
    Canvas* own = popup.GetObject().GetComponent<Canvas>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->OverrideSorting());
    EXPECT_EQ(own->SortingOrder(), 305);
    EXPECT_EQ(depth.rootOrder, 300);
    Step(); // its start step keeps the order already applied
    EXPECT_EQ(own->SortingOrder(), 305);

    RectTransform& toggle = MakeBox("Toggle", *canvas_, {100, 100}, {}, "ButtonNoAnim");
    auto& group = toggle.GetObject().AddComponent<SpriteGroup>();
    // Two sprites over the same white texture are still different objects, so the comparisons
    // below tell them apart.
    auto on = Sprite::Create(Texture::White());
    auto off = Sprite::Create(Texture::White());
    // The position in the list is the state: index 0 is the enabled picture, index 1 the disabled
    // one.
    group.m_Sprites = {on, off};
    SceneUtil::AttachUIButton(&toggle.GetObject(), nullptr, false);
    SceneUtil::SetButtonEnabled(toggle.GetObject(), false);
    EXPECT_FALSE(group.StateEnabled());
    EXPECT_EQ(toggle.GetObject().GetComponent<Image>()->GetSprite(), off);
    // Switching goes from state 1 back to 0, so the "on" picture returns.
    SceneUtil::SwitchSpriteState(toggle.GetObject());
    EXPECT_EQ(toggle.GetObject().GetComponent<Image>()->GetSprite(), on);
    group.SetState(7); // out of range: no picture, the state is kept
    EXPECT_EQ(toggle.GetObject().GetComponent<Image>()->GetSprite(), nullptr);
    EXPECT_EQ(group.State(), 7);
}

TEST_F(SceneUtilTest, SceneSwitchFadesAMaskOutAndIn)
{
    bool built = false;
    // The builder captures the local `built` by reference. It therefore has to be unregistered
    // before the test returns, or the registry would keep a reference to a dead variable.
    SceneManager::Register("Next", [&] { built = true; });
    SceneUtil::sSceneMaskColor = Color{0, 0, 0, 1};
    SceneUtil::GotoScene("Next", "Here", 3, std::string("data"));
    // The mask flag, the argument and the name of the scene being left are set at once; the
    // builder has run after the next frame.
    EXPECT_TRUE(SceneUtil::sSceneMaskOn);
    EXPECT_EQ(SceneUtil::sceneArg, 3);
    EXPECT_EQ(SceneUtil::fromSceneName, "Here");
    Step();
    EXPECT_TRUE(built);
    SceneObject* switcher = SceneObject::FindByPath("/SceneSwitcher(Clone)");
    ASSERT_NE(switcher, nullptr); // kept across the load
    // The registered builder only sets a flag, so the test itself reports that the new scene was
    // entered. The mask goes off after this, and the switcher is then inactive.
    SceneUtil::HandleSceneEntered();
    EXPECT_EQ(SceneUtil::sSceneMaskColor, SceneUtil::sDefaultMaskColor); // one switch only
    StepUntil([&] { return !SceneUtil::sSceneMaskOn; });
    EXPECT_FALSE(switcher->ActiveSelf());
    EXPECT_FALSE(SceneUtil::sSceneMaskOn);
    SceneManager::Unregister("Next");
}
