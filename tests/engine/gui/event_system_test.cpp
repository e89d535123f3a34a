/*
 * Checks which graphic a pointer hits and which events the objects under it then receive. The
 * tests inject pointer samples into the input, one per frame; the event system raycasts the
 * canvases, picks the front hit and calls the handlers on that object or its ancestors. Recorder
 * components write what they get into one shared log, which is compared as a whole, so order and
 * repetition count as much as content. The button tests use the same path, watching the click
 * listeners and the image's tint instead of the log.
 */
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/event_system.h"
#include "engine/gui/graphic_raycaster.h"
#include "engine/gui/image.h"
#include "engine/gui/mask.h"
#include "engine/gui/rect_transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "tests/engine/gui/gui_fixture.h"

#include <string>
#include <vector>

using namespace engine;
using gui_test::Near;

namespace
{
// Shared by the recorders of all objects, so the order of events across objects is kept. It lasts
// as long as the program, which is why SetUp empties it.
std::vector<std::string>& Log()
{
    static std::vector<std::string> s_log;
    return s_log;
}

/// Writes every pointer event it gets as "Object:Event".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler
{
public:
    void OnPointerEnter(PointerEvent&) override { Write("Enter"); }
    void OnPointerExit(PointerEvent&) override { Write("Exit"); }
    // Also keeps the world position of the press, for the test that switches to a camera canvas.
    void OnPointerDown(PointerEvent& e) override
    {
        Write("Down");
        lastWorld = e.worldPosition;
    }
    void OnPointerUp(PointerEvent&) override { Write("Up"); }
    void OnPointerClick(PointerEvent&) override { Write("Click"); }

    Vec3 lastWorld;

protected:
    // The object's name is read when the event arrives. An event for the object "Item" is logged
    // as "Item:Down".
    void Write(const char* what) { Log().push_back(GetObject().Name() + ":" + what); }
};

/// Also takes drags.
class DragRecorder : public Recorder,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler
{
public:
    void OnInitializePotentialDrag(PointerEvent&) override { Write("InitDrag"); }
    // Follows InitDrag, which comes with the press, once the pointer has moved at least the drag
    // threshold.
    void OnBeginDrag(PointerEvent&) override { Write("BeginDrag"); }
    void OnDrag(PointerEvent& e) override
    {
        Write("Drag");
        lastDelta = e.delta;
    }
    void OnEndDrag(PointerEvent&) override { Write("EndDrag"); }

    Vec2 lastDelta;
};

class EventSystemTest : public gui_test::GuiFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines after it use engine_.
        GuiFixture::SetUp();
        input_ = &Input::Install(*engine_, false);
        events_ = &EventSystem::Install(*engine_);
        Log().clear();
        canvas_ = &MakeCanvas();
    }

    /// Queues a pointer sample and runs the frame that applies it.
    void Pointer(Vec2 position, bool down, int id = 0)
    {
        // One frame for one sample, so a press and its release are seen as separate changes. Id 0
        // stands for a touch; mouse samples pass the mouse's id.
        input_->InjectPointer(id, position, down);
        engine_->StepFrames(1);
    }

    /// The object hit first at `point`, or "".
    std::string TopAt(Vec2 point) const
    {
        // The hits are sorted with the front one first. No hit gives an empty name, so a case
        // fails on the comparison instead of reading an empty list.
        const auto hits = events_->RaycastAll(point);
        return hits.empty() ? "" : hits.front().object->Name();
    }

    Input* input_ = nullptr;
    EventSystem* events_ = nullptr;
    SceneObject* canvas_ = nullptr;
};

// The canvas centre is at pixel (540, 960): objects are placed relative to it.
constexpr Vec2 CENTRE{540, 960};
} // namespace

TEST_F(EventSystemTest, RaycastFindsTheTopmostGraphic)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; the fixture and the
        // case's canvas are handed in as arguments.
        void (*build)(EventSystemTest&, SceneObject& canvas);
        Vec2 point; // relative to the centre
        const char* expected;
    };
    const Case cases[] = {
        {"later sibling draws on top",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {200, 200});
             t.MakeImage("Front", c, {100, 100});
         },
         {0, 0},
         "Front"},
        {"outside the front one",
         [](EventSystemTest& t, SceneObject& c)
         {
             // Front reaches 50 pixels from the centre and Back 100, so the point (80, 80) misses
             // the first and hits the second.
             t.MakeImage("Back", c, {200, 200});
             t.MakeImage("Front", c, {100, 100});
         },
         {80, 80},
         "Back"},
        {"a graphic that is no raycast target lets the pointer through",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {200, 200});
             // Front still covers the point and is still drawn on top, but the raycast passes over
             // it.
             t.MakeImage("Front", c, {100, 100}).SetRaycastTarget(false);
         },
         {0, 0},
         "Back"},
        {"a canvas group that does not block raycasts",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {200, 200});
             t.MakeImage("Front", c, {100, 100})
                 .GetObject()
                 .AddComponent<CanvasGroup>()
                 .SetBlocksRaycasts(false);
         },
         {0, 0},
         "Back"},
        {"an inactive object is not hit",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {200, 200});
             t.MakeImage("Front", c, {100, 100}).GetObject().SetActive(false);
         },
         {0, 0},
         "Back"},
        {"a child outside its mask is clipped",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {400, 400});
             Image& window = t.MakeImage("Window", c, {100, 100});
             window.GetObject().AddComponent<Mask>();
             // Inside reaches 150 pixels from the centre, its masked window 50. At x = 120 the
             // pointer is over the child's rectangle but in the part the mask hides, so Back is
             // hit.
             t.MakeImage("Inside", window.GetObject(), {300, 300});
         },
         {120, 0},
         "Back"},
        {"and hit inside it",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {400, 400});
             Image& window = t.MakeImage("Window", c, {100, 100});
             window.GetObject().AddComponent<Mask>();
             // Same layout, but x = 40 lies within the window, so the child is hit, in front of
             // the window that masks it.
             t.MakeImage("Inside", window.GetObject(), {300, 300});
         },
         {40, 0},
         "Inside"},
        {"a higher sorting order wins over hierarchy order",
         [](EventSystemTest& t, SceneObject& c)
         {
             c.GetComponent<Canvas>()->SetSortingOrder(10);
             t.MakeImage("Low", c, {100, 100});
             // Made later and with the lower order 0, so the case would fail if creation order
             // were compared before sorting order.
             SceneObject& other = t.MakeCanvas("Other", 0);
             t.MakeImage("Later", other, {100, 100});
         },
         {0, 0},
         "Low"},
        {"a nested canvas that overrides sorting",
         [](EventSystemTest& t, SceneObject& c)
         {
             RectTransform& layer = t.MakeRect("Layer", c, {300, 300});
             auto& nested = layer.GetObject().AddComponent<Canvas>();
             // Lifts the layer out of its parent's order. Sibling comes later in the hierarchy and
             // would be in front without this.
             nested.SetOverrideSorting(true);
             nested.SetSortingOrder(5);
             // The nested canvas needs a raycaster of its own to be hit, as a canvas without one
             // takes no pointers.
             layer.GetObject().AddComponent<GraphicRaycaster>();
             t.MakeImage("InLayer", layer.GetObject(), {100, 100});
             t.MakeImage("Sibling", c, {100, 100});
         },
         {0, 0},
         "InLayer"},
        {"a nested canvas without override draws in hierarchy order",
         [](EventSystemTest& t, SceneObject& c)
         {
             RectTransform& layer = t.MakeRect("Layer", c, {300, 300});
             // The order is set but the override is not, so the 5 does not put the layer in front;
             // Sibling, later in the hierarchy, is on top.
             layer.GetObject().AddComponent<Canvas>().SetSortingOrder(5);
             t.MakeImage("InLayer", layer.GetObject(), {100, 100});
             t.MakeImage("Sibling", c, {100, 100});
         },
         {0, 0},
         "Sibling"},
        {"a canvas without a raycaster takes no pointers",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {200, 200});
             SceneObject& silent = t.MakeCanvas("Silent", 50);
             // With order 50 this canvas lies above the others and its image covers the point, so
             // without the removal Unhit would be the answer.
             DestroyImmediate(silent.GetComponent<GraphicRaycaster>());
             t.MakeImage("Unhit", silent, {200, 200});
         },
         {0, 0},
         "Back"},
        {"a rotated graphic is hit by its own shape",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {400, 400});
             // Turned by 90 degrees, the 200 x 20 image reaches 100 pixels up and down but 10 to
             // each side. The point (0, 90) is on it, though outside the unrotated rectangle.
             t.MakeImage("Needle", c, {200, 20}).GetTransform().SetLocalEulerAngles({0, 0, 90});
         },
         {0, 90},
         "Needle"},
        {"next to the rotated graphic",
         [](EventSystemTest& t, SceneObject& c)
         {
             t.MakeImage("Back", c, {400, 400});
             // The reverse check: (90, 0) is inside the unrotated rectangle but 80 pixels beyond
             // the turned one, so testing the untransformed size would fail here.
             t.MakeImage("Needle", c, {200, 20}).GetTransform().SetLocalEulerAngles({0, 0, 90});
         },
         {90, 0},
         "Back"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new canvas for each case, so graphics left from one case cannot cover those of the
        // next.
        SceneObject& root = MakeCanvas("Case");
        c.build(*this, root);
        EXPECT_EQ(TopAt(CENTRE + c.point), c.expected);
        // Clean up the roots this case made (all canvases but the fixture's).
        for (Canvas* canvas : std::vector<Canvas*>{root.GetComponent<Canvas>()})
            DestroyImmediate(&canvas->GetObject());
        // The names of the extra root canvases that cases make. A case that adds a root with
        // another name must have it listed here, or the root stays for the cases after it.
        for (auto* name : {"Other", "Silent"})
            if (SceneObject* o = SceneObject::FindByPath(std::string("/") + name))
                DestroyImmediate(o);
        engine_->StepFrames(1);
    }
}

TEST_F(EventSystemTest, HitsReportTheWorldPositionOnTheGraphic)
{
    Image& image = MakeImage("Target", *canvas_, {200, 200});
    auto& recorder = image.GetObject().AddComponent<Recorder>();
    // On the overlay canvas world units are pixels, so the expected position is the centre plus
    // the offset: 540 + 30 and 960 - 40.
    const auto hits = events_->RaycastAll(CENTRE + Vec2{30, -40});
    ASSERT_FALSE(hits.empty());
    EXPECT_TRUE(Near(hits[0].worldPosition, {570, 920, 0}));
    EXPECT_EQ(hits[0].graphic.Get(), &image);

    // On a camera canvas the world position is in the camera's units.
    SceneObject& cameraObject = SceneObject::Create("UI Camera");
    cameraObject.GetTransform().SetPosition({0, 0, -10});
    Camera& camera = cameraObject.AddComponent<Camera>();
    // Half the view height is 9.6 units for 960 pixels, or 0.01 units per pixel: the offset (30,
    // -40) becomes (0.3, -0.4). The expected z of 90 lies 100 units in front of the camera at -10.
    camera.SetOrthographicSize(9.6f);
    Canvas& canvas = *canvas_->GetComponent<Canvas>();
    canvas.SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
    canvas.SetWorldCamera(&camera);
    // The position is taken from a real press this time, since the recorder stores it in its Down
    // handler.
    Pointer(CENTRE + Vec2{30, -40}, true);
    EXPECT_TRUE(Near(recorder.lastWorld, {0.3f, -0.4f, 90.0f}));
}

TEST_F(EventSystemTest, PointerSequencesDeliverTheirEvents)
{
    struct Step
    {
        Vec2 position; // relative to the centre
        bool down;
    };
    struct Case
    {
        const char* name;
        // One frame per step. The drag threshold is 10 pixels in a straight line: (6, 6) is about
        // 8.5 away from the press and still a click, while (10, 0) is exactly 10 and begins a
        // drag.
        std::vector<Step> steps;
        // A touch ends with its release, so exits follow the last event. The mouse stays where it
        // is and gets no exit.
        bool touch;
        // The whole log in order. Enter and exit go from the inner object to the outer one.
        // InitDrag goes to List because Item takes no drags, and when a drag begins Item gets its
        // Up without a Click, before the first Drag.
        std::vector<std::string> expected;
    };
    // "Item" (a recorder with a click handler) lies inside "List" (which takes drags); "Other"
    // is beside the list.
    const Case cases[] = {
        {"click without drag",
         {{{0, 0}, true}, {{0, 0}, false}},
         true,
         {"Item:Enter", "List:Enter", "Item:Down", "List:InitDrag", "Item:Up", "Item:Click", "Item:Exit",
          "List:Exit"}},
        {"moving less than the drag threshold still clicks",
         {{{0, 0}, true}, {{6, 6}, true}, {{6, 6}, false}},
         true,
         {"Item:Enter", "List:Enter", "Item:Down", "List:InitDrag", "Item:Up", "Item:Click", "Item:Exit",
          "List:Exit"}},
        {"a drag past the threshold takes the pointer from the pressed item",
         {{{0, 0}, true}, {{0, 12}, true}, {{0, 30}, true}, {{0, 30}, false}},
         true,
         {"Item:Enter", "List:Enter", "Item:Down", "List:InitDrag", "List:BeginDrag", "Item:Up", "List:Drag",
          "List:Drag", "List:EndDrag", "Item:Exit", "List:Exit"}},
        {"exactly the threshold begins a drag",
         {{{0, 0}, true}, {{10, 0}, true}, {{10, 0}, false}},
         true,
         {"Item:Enter", "List:Enter", "Item:Down", "List:InitDrag", "List:BeginDrag", "Item:Up", "List:Drag",
          "List:EndDrag", "Item:Exit", "List:Exit"}},
        {"enter and exit follow a held pointer while it drags",
         {{{0, 0}, true}, {{300, 0}, true}, {{300, 0}, false}},
         true,
         {"Item:Enter", "List:Enter", "Item:Down", "List:InitDrag", "Item:Exit", "List:Exit", "Other:Enter",
          "List:BeginDrag", "Item:Up", "List:Drag", "List:EndDrag", "Other:Exit"}},
        {"enter on a held pointer that drags nothing; released elsewhere, no click",
         {{{300, 0}, true}, {{0, 0}, true}, {{0, 0}, false}},
         true,
         {"Other:Enter", "Other:Down", "Other:Exit", "Item:Enter", "List:Enter", "Other:Up", "Item:Exit",
          "List:Exit"}},
        {"the mouse stays over the object after its release",
         {{{0, 0}, false}, {{0, 0}, true}, {{0, 0}, false}},
         false,
         {"Item:Enter", "List:Enter", "Item:Down", "List:InitDrag", "Item:Up", "Item:Click"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform& list = MakeRect("List", *canvas_, {400, 400});
        list.GetObject().AddComponent<DragRecorder>();
        Image& item = MakeImage("Item", list.GetObject(), {100, 100});
        item.GetObject().AddComponent<Recorder>();
        // Centred 300 pixels to the right and 100 wide, it covers 250 to 350, clear of List, which
        // ends at 200.
        Image& other = MakeImage("Other", *canvas_, {100, 100}, {300, 0});
        other.GetObject().AddComponent<Recorder>();
        // A frame runs before the log is emptied, so anything logged while the new objects settle
        // stays out of the comparison.
        engine_->StepFrames(1);
        Log().clear();
        // The fixture has a method named Pointer as well. A name in front of :: is looked up among
        // types and namespaces, not functions, so this still finds the engine's Pointer.
        const int id = c.touch ? 0 : Pointer::MOUSE_ID;
        for (const Step& s : c.steps)
            Pointer(CENTRE + s.position, s.down, id);
        // Two more frames without a sample: a resting pointer must not repeat an enter or send
        // late events.
        engine_->StepFrames(2);
        EXPECT_EQ(Log(), c.expected);
        // The mouse leaves (no more samples are sent for it by the test, it stays); reset.
        DestroyImmediate(&list.GetObject());
        // Other hangs directly under the fixture's canvas, so removing List does not take it
        // along.
        DestroyImmediate(&other.GetObject());
        engine_->StepFrames(1);
    }
}

TEST_F(EventSystemTest, EventsBubbleToTheNearestHandlingAncestor)
{
    RectTransform& panel = MakeRect("Panel", *canvas_, {400, 400});
    panel.GetObject().AddComponent<Recorder>();
    RectTransform& row = MakeRect("Row", panel.GetObject(), {300, 100});
    // The raycast hits this image. The event then climbs past Row, which has no handlers either,
    // and stops at Panel, the first ancestor that takes it.
    MakeImage("Icon", row.GetObject(), {50, 50}); // no handlers of its own
    Pointer(CENTRE, true);
    Pointer(CENTRE, false);
    // Enter and exit go to every object entered; down, up and click bubble to Panel.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Panel:Enter", "Panel:Down", "Panel:Up", "Panel:Click",
                                               "Panel:Exit"}));
}

TEST_F(EventSystemTest, APressedObjectDestroyedMidPressIsForgotten)
{
    Image& item = MakeImage("Item", *canvas_, {100, 100});
    item.GetObject().AddComponent<Recorder>();
    Pointer(CENTRE, true);
    // Destroyed between press and release. The held sample and the release that follow must not
    // reach the object, so neither Up, Click nor Exit is logged.
    Destroy(&item.GetObject());
    Pointer(CENTRE, true);
    Pointer(CENTRE, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Item:Enter", "Item:Down"}));
    // Nothing else lies under the pointer, and the destroyed item must not go on counting as
    // hovered.
    EXPECT_FALSE(events_->IsPointerOverGameObject());
}

// Buttons -------------------------------------------------------------------------------------

TEST_F(EventSystemTest, ButtonCallsItsListenersInOrderWhileInteractable)
{
    Image& image = MakeImage("Ok", *canvas_, {200, 100});
    Button& button = image.GetObject().AddComponent<Button>();
    std::vector<int> calls;
    button.onClick.AddListener([&] { calls.push_back(1); });
    // The returned number identifies this listener for its removal later on; the order of the
    // remaining ones is unchanged.
    const int second = button.onClick.AddListener([&] { calls.push_back(2); });
    button.onClick.AddListener([&] { calls.push_back(3); });
    // Press and release on the same spot, in two frames, which makes a click.
    auto tap = [&]
    {
        Pointer(CENTRE, true);
        Pointer(CENTRE, false);
    };

    tap();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));

    calls.clear();
    button.onClick.RemoveListener(second);
    tap();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));

    calls.clear();
    button.SetInteractable(false);
    tap();
    EXPECT_TRUE(calls.empty());
    engine_->StepFrames(1);
    // Not being interactable shows in the tint as well as in the missing calls.
    EXPECT_EQ(image.Tint(), button.Colors().disabled);

    button.SetInteractable(true);
    auto& group = canvas_->AddComponent<CanvasGroup>();
    // The button's own flag is on again here, so the missing click is due to the group on its
    // ancestor. Both must allow interaction.
    group.SetInteractable(false);
    tap();
    EXPECT_TRUE(calls.empty());
    group.SetInteractable(true);
    tap();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));

    // A listener that adds another: the new one runs from the next click.
    calls.clear();
    button.onClick.RemoveAllListeners();
    button.onClick.AddListener(
        [&]
        {
            calls.push_back(7);
            // Adds to the list while the button is going through it. The running click must
            // neither call the newcomer nor be upset by the growing list, so the result is a lone
            // 7.
            button.onClick.AddListener([&] { calls.push_back(8); });
        });
    tap();
    EXPECT_EQ(calls, (std::vector<int>{7}));
}

TEST_F(EventSystemTest, ButtonTintsItsGraphicForItsStates)
{
    Image& image = MakeImage("Ok", *canvas_, {200, 100});
    // A colour set by the caller, to show at the end that the state tints are kept apart from it.
    image.SetColor(Color::Red());
    Button& button = image.GetObject().AddComponent<Button>();
    const auto& colors = button.Colors();
    EXPECT_EQ(image.Tint(), colors.normal);
    // The mouse is used because it can hover: a sample with the button up moves it over the image
    // without pressing.
    Pointer(CENTRE, false, Pointer::MOUSE_ID); // hover
    EXPECT_EQ(image.Tint(), colors.highlighted);
    Pointer(CENTRE, true, Pointer::MOUSE_ID);
    EXPECT_EQ(image.Tint(), colors.pressed);
    // The release goes back to highlighted, not to normal, because the mouse is still over the
    // button.
    Pointer(CENTRE, false, Pointer::MOUSE_ID);
    EXPECT_EQ(image.Tint(), colors.highlighted);
    // The image ends 100 pixels from the centre, so 500 to the right is well outside and ends the
    // hover.
    Pointer(CENTRE + Vec2{500, 0}, false, Pointer::MOUSE_ID);
    EXPECT_EQ(image.Tint(), colors.normal);
    EXPECT_EQ(image.GetColor(), Color::Red()); // the colour itself is left alone
}
