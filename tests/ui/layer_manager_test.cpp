/** @file
 * The layer stack: pushes and pops with their key-frame animations, deferral while busy,
 * sorting orders, click rights through the real pointer path, dialog chains, the banner
 * inset and the failure rules.
 */
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/rect_transform.h"
#include "foundation/message.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialog.h"
#include "ui/layer_manager.h"
#include "ui/ui_components.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace foundation;
using namespace ui;

using namespace engine;

namespace
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

/// Writes its calls as "Name:Call" and counts clicks of its buttons.
class ProbeLayer : public LayerMain
{
public:
    void OnShow() override { Write("Show"); }
    void OnTranslucentShow() override { Write("TranslucentShow"); }
    void OnEnterAnimationEnd() override { Write("EnterEnd"); }
    void OnExitAnimationStart() override { Write("ExitStart"); }
    void OnHide() override { Write("Hide"); }
    void OnTranslucentHide() override { Write("TranslucentHide"); }
    void OnAppPause() override { Write("Pause"); }
    void OnAppResume(float d) override { Write("Resume" + std::to_string(static_cast<int>(d))); }
    void OnClick(SceneObject& go) override { Write("Click " + go.Name()); }
    bool HandleMessage(const MessagePtr& msg) override
    {
        Write("Message " + msg->extra);
        return true;
    }

protected:
    void Write(const std::string& what) { Calls().push_back(GetObject().Name() + ":" + what); }
};

class ProbeDialog : public Dialog
{
public:
    void OnShow() override { Calls().push_back(GetObject().Name() + ":Show"); }
    void OnHide() override { Calls().push_back(GetObject().Name() + ":Hide"); }
};

class LayerStackTest : public ui_test::UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Calls().clear();
        MakeStack();
        stack_->m_BasicSortingOrder = 7;
        for (const char* name : {"Home", "Shop", "Settings", "Profile"})
            AddTemplate<ProbeLayer>(name);
        AddTemplate<ProbeDialog>("Alert");
        AddTemplate<ProbeDialog>("Confirm");
        AddTemplate<ProbeDialog>("Toast");
        stack_->InitLayers();
    }

    /// A registered layer template with one "ButtonNoAnim" button in its middle.
    template <class T>
    T& AddTemplate(const std::string& name)
    {
        SceneObject& root = MakeLayerTemplate(name);
        T& layer = root.AddComponent<T>();
        MakeBox(name + "Button", root, {300, 150}, {0, 0}, "ButtonNoAnim");
        stack_->m_Layers.emplace_back(&layer);
        return layer;
    }

    std::vector<std::string> StackNames() const
    {
        std::vector<std::string> names;
        for (LayerMain* layer : stack_->Stack())
            names.push_back(layer ? layer->GetObject().Name() : "-");
        return names;
    }
    LayerMain& Layer(const std::string& name) const
    {
        for (LayerMain* layer : stack_->Layers())
            if (layer->GetObject().Name() == name)
                return *layer;
        throw std::logic_error("no layer " + name);
    }
    /// Steps until the stack is idle; answers the frames.
    int Settle()
    {
        return StepUntil([&] { return !stack_->IsLayerAnimating(); });
    }
};
} // namespace

TEST_F(LayerStackTest, FirstPushNeverAnimatesAndOpaqueLayersReturnToTheBasicOrder)
{
    std::vector<int> orderAtShow;
    LayerMain* home = stack_->PushLayer("Home", true);
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->isPrefab); // the template was replaced by its instance
    EXPECT_EQ(home->GetObject().Parent(), container_);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Home:Show", "Home:EnterEnd"}));
    EXPECT_FALSE(stack_->IsLayerAnimating());
    EXPECT_EQ(home->sortingOrder, 7);

    Calls().clear();
    LayerMain* shop = stack_->PushLayer("Shop");
    EXPECT_TRUE(stack_->IsLayerAnimating());
    EXPECT_EQ(shop->sortingOrder, 7 + 100); // the current order + 100 while it enters
    EXPECT_EQ(shop->GetObject().GetComponent<Canvas>()->SortingOrder(), 107);
    const int frames = Settle();
    EXPECT_GT(frames, 15); // "layer_enter": 9 frames at 24 fps
    EXPECT_LT(frames, 30);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shop:Show", "Home:Hide", "Shop:EnterEnd"}));
    EXPECT_EQ(shop->sortingOrder, 7);

    // A translucent dialog on an opaque layer keeps its order + 100.
    LayerMain* alert = stack_->PushLayer("Alert");
    Settle();
    EXPECT_EQ(alert->sortingOrder, 107);
    EXPECT_TRUE(alert->isPrefab == false && alert->IsDialog());
}

TEST_F(LayerStackTest, PushesDuringAnAnimationRunInOrderAndPopsAreRefused)
{
    stack_->PushLayer("Home", false);
    stack_->PushLayer("Shop");
    auto first = Message::Obtain(1, {});
    first->extra = "first";
    auto dup = Message::Obtain(2, {});
    dup->extra = "dup";
    EXPECT_EQ(stack_->PushLayer("Settings", first), nullptr);
    EXPECT_EQ(stack_->PushLayer("Profile", true), nullptr);
    EXPECT_EQ(stack_->PushLayer("Settings", dup), nullptr); // a repeated name: dropped
    // A dropped push leaves the message with its sender: the pool does not hand it out again.
    EXPECT_TRUE(dup->InUse());
    auto other = Message::Obtain(9, {});
    EXPECT_NE(other, dup);
    EXPECT_EQ(dup->extra, "dup");
    other->Recycle();
    dup->Recycle();
    EXPECT_EQ(stack_->PopLayer(), nullptr);
    EXPECT_EQ(stack_->DeferredLayerNames(), (std::vector<std::string>{"Settings", "Profile"}));
    Step(120);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home", "Shop", "Settings", "Profile"}));
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "Settings:Message first"), Calls().end());
    EXPECT_FALSE(first->InUse());
    // The refused pop never happened later.
    EXPECT_EQ(stack_->GetCurrentLayer()->GetObject().Name(), "Profile");

    // Pushing the current layer with a message only hands the message over.
    Calls().clear();
    auto again = Message::Obtain(3, {});
    again->extra = "again";
    EXPECT_EQ(stack_->PushLayer("Profile", again), &Layer("Profile"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Profile:Message again"}));
    EXPECT_FALSE(stack_->IsLayerAnimating());

    // Pushing a layer that sits lower moves it to the top.
    stack_->PushLayer("Shop");
    Settle();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home", "Settings", "Profile", "Shop"}));
}

TEST_F(LayerStackTest, ClicksReachOnlyTheLayersTheStackAllows)
{
    stack_->PushLayer("Home", false);
    SceneObject* homeButton = Layer("Home").GetObject().Find("HomeButton");
    ASSERT_NE(homeButton, nullptr);
    Tap(*homeButton);
    EXPECT_EQ(Calls().back(), "Home:Click HomeButton");
    EXPECT_EQ(ButtonSounds(), 1);

    // A translucent dialog leaves the layer below clickable (where the dialog has no graphic).
    stack_->PushLayer("Alert");
    Calls().clear();
    Tap(*homeButton); // still busy: the dialog enters
    EXPECT_TRUE(Calls().empty());
    Settle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Home:TranslucentHide"}));
    Calls().clear();
    EXPECT_TRUE(stack_->CanClick(Layer("Home")));
    EXPECT_TRUE(stack_->CanClick(Layer("Alert")));
    Layer("Alert").GetObject().Find("AlertButton")->SetActive(false);
    Tap(*homeButton);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Home:Click HomeButton"}));

    // Under an opaque layer it is not.
    stack_->PopLayer(false);
    stack_->PushLayer("Shop", false);
    EXPECT_FALSE(stack_->CanClick(Layer("Home")));
    EXPECT_TRUE(stack_->CanClick(Layer("Shop")));
    Calls().clear();
    Layer("Home").OnClickChecked(*homeButton);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(LayerStackTest, DismissDialogsClosesEveryDialogOnTopWithoutAnimation)
{
    stack_->PushLayer("Home", false);
    stack_->DismissDialogs(); // a plain layer on top: nothing
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home"}));
    for (const char* name : {"Alert", "Confirm", "Toast"})
        stack_->PushLayer(name, false);
    ASSERT_EQ(StackNames(), (std::vector<std::string>{"Home", "Alert", "Confirm", "Toast"}));
    Calls().clear();
    stack_->DismissDialogs();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(stack_->GetCurrentLayer(), &Layer("Home"));
    EXPECT_FALSE(stack_->IsLayerAnimating());
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Toast:Hide", "Confirm:Hide", "Home:TranslucentShow", "Alert:Hide"}));
    Step();
    // Dialogs are destroyed when popped and forgotten by the stack.
    for (LayerMain* layer : stack_->Layers())
        EXPECT_FALSE(layer->IsDialog() && !layer->isPrefab);

    // Asked while an animation runs, the chain starts when it ends. (Popped dialogs are
    // gone; these come from templates through Dialog::Show.)
    SceneObject& again = MakeLayerTemplate("Again");
    again.AddComponent<ProbeDialog>();
    SceneObject& more = MakeLayerTemplate("More");
    more.AddComponent<ProbeDialog>();
    ASSERT_NE(Dialog::Show<ProbeDialog>(&again, nullptr, false), nullptr);
    ASSERT_NE(Dialog::Show<ProbeDialog>(&more, nullptr, true), nullptr);
    EXPECT_EQ(Dialog::Show<ProbeDialog>(&more, nullptr, true), nullptr); // already added
    stack_->DismissDialogs();
    EXPECT_EQ(StackNames().size(), 3u);
    Settle();
    Step(2);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home"}));
}

TEST_F(LayerStackTest, PopToLayerDropsWhatWasAboveOnceItHasEntered)
{
    EXPECT_EQ(stack_->PopToLayer("Home"), nullptr); // an empty stack: nothing
    for (const char* name : {"Home", "Shop", "Settings", "Profile"})
    {
        stack_->PushLayer(name, false);
    }
    EXPECT_EQ(stack_->PopToLayer("Profile"), &Layer("Profile"));
    EXPECT_EQ(stack_->PopToLayer("Home"), &Layer("Home"));
    EXPECT_EQ(StackNames().size(), 4u); // removed when the enter animation ends
    Settle();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(stack_->GetCurrentLayer(), &Layer("Home"));
}

TEST_F(LayerStackTest, PopsAnimateEvenTheLastLayerAndBackPressPops)
{
    stack_->PushLayer("Home", false);
    stack_->PushLayer("Shop", false);
    Calls().clear();
    Layer("Shop").OnBackPressed();
    EXPECT_TRUE(stack_->IsLayerAnimating());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Home:Show", "Shop:ExitStart"}));
    Settle();
    EXPECT_EQ(Calls().back(), "Shop:Hide");
    EXPECT_FALSE(Layer("Shop").GetObject().ActiveSelf());
    EXPECT_EQ(stack_->PopLayer(true), &Layer("Home"));
    EXPECT_TRUE(stack_->IsLayerAnimating());
    Settle();
    EXPECT_EQ(stack_->GetVisibleLayersCount(), 0);
    EXPECT_EQ(stack_->GetCurrentLayer(), nullptr);
    EXPECT_EQ(stack_->PopLayer(), nullptr);
}

TEST_F(LayerStackTest, FailuresLeaveTheStackWorking)
{
    try
    {
        stack_->PushLayer("Nowhere");
        ADD_FAILURE();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Can not find layer Nowhere");
    }
    EXPECT_FALSE(stack_->IsLayerAnimating());
    EXPECT_NE(stack_->PushLayer("Home", false), nullptr);

    EXPECT_THROW(stack_->OnForceClose(Layer("Shop")), std::logic_error); // a template, not on the stack
    EXPECT_EQ(stack_->Layers().size(), 7u);

    // A message to a layer that is still a template is recycled unhandled.
    auto msg = Message::Obtain(4, {});
    Calls().clear();
    stack_->DispatchMessage("Settings", msg);
    EXPECT_FALSE(msg->InUse());
    EXPECT_TRUE(Calls().empty());

    // AddLayer of a name already registered: the copy goes, a warning, none.
    SceneObject& duplicate = MakeLayerTemplate("Home");
    duplicate.AddComponent<ProbeLayer>();
    EXPECT_EQ(stack_->AddLayer(duplicate, false), nullptr);
    Step();
    EXPECT_EQ(container_->ChildCount(), 1);

    // OnForceClose of a layer on the stack: gone at once, the one below is current.
    stack_->PushLayer("Shop", false);
    stack_->OnForceClose(Layer("Shop"));
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(stack_->GetCurrentLayer(), &Layer("Home"));

    stack_->OnAppPause();
    EXPECT_TRUE(stack_->IsAppPausing());
    stack_->OnAppResume(3.0f);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "Home:Resume3"), Calls().end());
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Home:Pause"), 1);
}

TEST_F(LayerStackTest, TheBannerLiftsTheCurrentLayersBottomEdge)
{
    stack_->PushLayer("Home", false);
    RectTransform& home = *GetRectTransform(Layer("Home").GetObject());
    stack_->SetBannerHeightInLocal(156);
    // 0 → 156 over 156 / 100 × 0.35 = 0.546 s along ease-in-out 2: halfway (0.273 s) at 78.
    Step(16); // 0.2667 s
    const float halfway = home.OffsetMin().y;
    EXPECT_GT(halfway, 60.0f);
    EXPECT_LT(halfway, 80.0f);
    const int frames = 16 + StepUntil([&] { return home.OffsetMin().y >= 156.0f; });
    EXPECT_GE(frames, 32); // 0.546 s = 32.8 frames
    EXPECT_LE(frames, 34);
    EXPECT_EQ(home.OffsetMin().y, 156.0f);

    // A layer pushed while the banner shows gets the inset at once.
    stack_->PushLayer("Shop", false);
    EXPECT_EQ(GetRectTransform(Layer("Shop").GetObject())->OffsetMin().y, 156.0f);
    // No banner: back to 0 (a shrinking banner moves in one step).
    stack_->SetBannerHeightInLocal(0);
    Step(2);
    EXPECT_EQ(GetRectTransform(Layer("Shop").GetObject())->OffsetMin().y, 0.0f);

    // A layer with its own banner offset moves instead of shrinking.
    Layer("Home").m_OffsetYOnBanner = 200;
    stack_->PopLayer(false);
    const float height = home.Size().y;
    stack_->SetBannerHeightInLocal(120);
    Step(40);
    EXPECT_EQ(Layer("Home").GetTransform().LocalPosition().y, 200.0f);
    EXPECT_EQ(home.Size().y, height); // never resized
}

TEST_F(LayerStackTest, InstanceLookupFailsWithoutMain)
{
    stack_->Destroy();
    Destroy(&stack_->GetObject());
    Step();
    try
    {
        LayerManager::Instance();
        ADD_FAILURE();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "No \"/Main\" object found in scene.");
    }
    SceneObject::Create("Main");
    try
    {
        LayerManager::Instance();
        ADD_FAILURE();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "No \"/Main\" object with LayerManager found in scene.");
    }
}

TEST_F(LayerStackTest, ABannerDuringAnAnimationLeavesTheLayerInPlace)
{
    stack_->PushLayer("Home", false);
    stack_->PushLayer("Shop");
    Step(4); // the enter animation runs
    stack_->SetBannerHeightInLocal(156);
    Settle();
    Step(60);
    RectTransform& shop = *GetRectTransform(Layer("Shop").GetObject());
    EXPECT_NEAR(shop.OffsetMin().x, 0.0f, 0.01f);
    EXPECT_NEAR(shop.OffsetMin().y, 156.0f, 0.01f);
    EXPECT_NEAR(shop.OffsetMax().x, 0.0f, 0.01f);
    EXPECT_NEAR(shop.OffsetMax().y, 0.0f, 0.01f);

    // Popped (it slides away), the banner goes, and it comes back: in place again.
    stack_->PopLayer();
    Settle();
    stack_->SetBannerHeightInLocal(0);
    Step(2);
    stack_->PushLayer("Shop");
    Settle();
    EXPECT_NEAR(shop.OffsetMin().x, 0.0f, 0.01f);
    EXPECT_NEAR(shop.OffsetMin().y, 0.0f, 0.01f);
    EXPECT_NEAR(shop.OffsetMax().x, 0.0f, 0.01f);
    EXPECT_NEAR(shop.OffsetMax().y, 0.0f, 0.01f);
}
