#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace
{
/// Records every hook it receives into a shared journal.
class Recorder : public Component
{
public:
    // The journal is borrowed and must outlive the component, which still writes to it in
    // OnDestroy. The label tells recorders apart: label "B" gives entries such as "B.OnDestroy".
    explicit Recorder(std::vector<std::string>* journal, std::string label = "R")
        : _journal(journal), _label(std::move(label))
    {
    }

    bool awoken = false;

protected:
    void Awake() override
    {
        awoken = true;
        Note("Awake");
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update(float) override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "Focus+" : "Focus-"); }

private:
    void Note(const char* hook) { _journal->push_back(_label + "." + hook); }
    std::vector<std::string>* _journal;
    std::string _label;
};

struct LifecycleTest : ::testing::Test
{
    std::vector<std::string> journal; // outlives the engine, whose teardown runs destroy steps
    Engine engine;
};
} // namespace

TEST_F(LifecycleTest, CreationThenStartThenUpdate)
{
    SceneObject& obj = SceneObject::Create("A");
    obj.AddComponent<Recorder>(&journal);
    // The object is active, so both hooks have run by the time AddComponent returns, before a
    // frame is stepped.
    EXPECT_EQ(journal, (std::vector<std::string>{"R.Awake", "R.OnEnable"}));
    engine.StepFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"R.Awake", "R.OnEnable", "R.Start", "R.Focus+", "R.Update",
                                                 "R.Update"}))
        << "the launch is a focus gain, announced once, after the first start steps";
}

// The window's own focus events replace the launch's: no second gain, and a loss before the
// first frame is a loss.
TEST_F(LifecycleTest, WindowFocusBeforeTheFirstFrameReplacesTheLaunchGain)
{
    SceneObject& obj = SceneObject::Create("A");
    obj.AddComponent<Recorder>(&journal);
    engine.SetFocus(true);
    // Two frames, so that a launch gain announced in addition to this one would be counted.
    engine.StepFrames(2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "R.Focus+"), 1);
    engine.SetFocus(false);
    engine.StepFrames(1);
    // Losing the focus does not stop updates: the frame's update comes after the loss in the
    // journal.
    EXPECT_EQ(journal.back(), "R.Update");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "R.Focus-"), 1);
    EXPECT_FALSE(engine.IsFocused());
}

TEST_F(LifecycleTest, ActivateThenCallFindsCreationDone)
{
    SceneObject& parent = SceneObject::Create("Parent");
    // The parent is inactive before the child gets its component, so the child counts as inactive
    // too, although its own flag was not touched.
    parent.SetActive(false);
    SceneObject& child = SceneObject::Create("Child", &parent);
    auto& rec = child.AddComponent<Recorder>(&journal);
    EXPECT_FALSE(rec.awoken);
    EXPECT_FALSE(child.ActiveInHierarchy());
    engine.StepFrames(1);
    EXPECT_TRUE(journal.empty()) << "an inactive object gets no hooks";

    parent.SetActive(true);
    EXPECT_TRUE(rec.awoken) << "the creation step runs synchronously on activation";
    EXPECT_EQ(journal, (std::vector<std::string>{"R.Awake", "R.OnEnable"}));
    engine.StepFrames(1);
    EXPECT_EQ(journal.back(), "R.Update");
}

TEST_F(LifecycleTest, DeactivateAndDestroyHooks)
{
    SceneObject& obj = SceneObject::Create("A");
    obj.AddComponent<Recorder>(&journal);
    engine.StepFrames(1);
    journal.clear();

    obj.SetActive(false);
    // A frame with the object inactive adds no update. Turning it on again brings OnEnable but no
    // second Awake, since that hook runs once in a component's life.
    engine.StepFrames(1);
    obj.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"R.OnDisable", "R.OnEnable"}));
    journal.clear();

    Destroy(&obj);
    EXPECT_TRUE(journal.empty()) << "destroy steps wait for the end of the frame";
    engine.StepFrames(1);
    // An enabled component is disabled before it is destroyed, so OnDisable can undo what OnEnable
    // did.
    EXPECT_EQ(journal, (std::vector<std::string>{"R.OnDisable", "R.OnDestroy"}));
}

TEST_F(LifecycleTest, HandlesAnswerGoneRightAfterDestroy)
{
    SceneObject& parent = SceneObject::Create("Parent");
    SceneObject& child = SceneObject::Create("Child", &parent);
    auto& rec = child.AddComponent<Recorder>(&journal);
    // Handles notice the destruction at once, while the plain references stay readable until the
    // end of the frame. After the next step parent, child and rec must not be used any more.
    Handle<SceneObject> hp(parent), hc(child);
    Handle<Recorder> hr(rec);

    Destroy(&parent);
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc) << "the subtree goes with its root";
    EXPECT_FALSE(hr);
    EXPECT_TRUE(parent.IsDestroyed()) << "memory lives to the end of the frame";
    engine.StepFrames(1);
    EXPECT_EQ(hp.Get(), nullptr);

    // A new object may reuse the slot; the old handle must still answer gone.
    SceneObject& other = SceneObject::Create("Other");
    EXPECT_FALSE(hp);
    EXPECT_TRUE(Handle<SceneObject>(other));
}

TEST_F(LifecycleTest, DestroyAfterDelayAndImmediate)
{
    SceneObject& a = SceneObject::Create("A");
    SceneObject& b = SceneObject::Create("B");
    b.AddComponent<Recorder>(&journal, "B");
    Handle<SceneObject> ha(a);
    // 0.5 s is 30 frames. The object is checked after 29 and after 31, which leaves the exact
    // frame of the removal open.
    Destroy(&a, 0.5f);
    engine.StepFrames(29);
    EXPECT_TRUE(ha);
    engine.StepFrames(2);
    EXPECT_FALSE(ha);

    // Drops the hooks b received when it was created and stepped, so what remains comes from
    // DestroyImmediate, which runs them inside the call.
    journal.clear();
    DestroyImmediate(&b);
    EXPECT_EQ(journal, (std::vector<std::string>{"B.OnDisable", "B.OnDestroy"}));
}

TEST_F(LifecycleTest, StartWaitsForEnable)
{
    SceneObject& obj = SceneObject::Create("A");
    auto& rec = obj.AddComponent<Recorder>(&journal);
    rec.SetEnabled(false);
    engine.StepFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"R.Awake", "R.OnEnable", "R.OnDisable", "R.Focus+"}));
    rec.SetEnabled(true);
    engine.StepFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"R.Awake", "R.OnEnable", "R.OnDisable", "R.Focus+",
                                                 "R.OnEnable", "R.Start", "R.Update"}));
}

TEST_F(LifecycleTest, HookExceptionsAreLoggedAndTheFrameGoesOn)
{
    struct Thrower : Component
    {
        int updates = 0;
        void Update(float) override
        {
            ++updates;
            // The exception ends this hook alone. The component stays enabled and is updated again
            // in the next frame, and the recorder on the same object misses no update.
            throw std::logic_error("boom");
        }
    };
    LogCapture log;
    SceneObject& obj = SceneObject::Create("A");
    auto& t = obj.AddComponent<Thrower>();
    obj.AddComponent<Recorder>(&journal);
    engine.StepFrames(2);
    EXPECT_EQ(t.updates, 2);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "R.Update"), 2);
}

TEST(HierarchyTest, PathsChildrenAndSearch)
{
    Engine engine;
    SceneObject& main = SceneObject::Create("Main");
    SceneObject& canvas = SceneObject::Create("Canvas", &main);
    SceneObject& panel = SceneObject::Create("Panel", &canvas);
    SceneObject& other = SceneObject::Create("Other", &canvas);
    panel.SetTag("Box");

    EXPECT_EQ(SceneObject::FindByPath("/Main"), &main);
    EXPECT_EQ(SceneObject::FindByPath("/Main/Canvas/Panel"), &panel);
    // Without a leading slash the path may begin below a root: Canvas is a child of Main here.
    EXPECT_EQ(SceneObject::FindByPath("Canvas/Other"), &other);
    EXPECT_EQ(SceneObject::FindByPath("/Canvas"), nullptr) << "an absolute path starts at a root";
    EXPECT_EQ(main.Find("Canvas/Panel"), &panel);
    // ".." goes up to the parent, so a sibling can be reached from the object itself.
    EXPECT_EQ(panel.Find("../Other"), &other);
    EXPECT_EQ(main.FindDeep("Other"), &other);
    EXPECT_EQ(panel.Path(), "/Main/Canvas/Panel");
    EXPECT_EQ(SceneObject::FindWithTag("Box"), &panel);

    EXPECT_EQ(panel.SiblingIndex(), 0);
    panel.SetAsLastSibling();
    EXPECT_EQ(canvas.Child(0), &other);
    EXPECT_EQ(panel.SiblingIndex(), 1);
    panel.SetAsFirstSibling();
    EXPECT_EQ(canvas.Child(0), &panel);

    // Inactive objects are found by relative lookups, not by global searches.
    canvas.SetActive(false);
    EXPECT_EQ(main.Find("Canvas/Panel"), &panel);
    EXPECT_EQ(SceneObject::FindByPath("Canvas/Panel"), nullptr);
    EXPECT_EQ(SceneObject::FindWithTag("Box"), nullptr);

    // The canvas is inactive at this point; setting the layer reaches its children all the same.
    main.SetLayerRecursively(5);
    EXPECT_EQ(panel.Layer(), 5);
}

TEST(HierarchyTest, ReparentKeepsWorldPosition)
{
    Engine engine;
    SceneObject& a = SceneObject::Create("A");
    a.GetTransform().SetLocalPosition({10, 0, 0});
    a.GetTransform().SetLocalScale({2, 2, 1});
    SceneObject& b = SceneObject::Create("B");
    b.GetTransform().SetLocalPosition({4, 6, 0});

    // With true the world position is kept and the local one worked out from the parent's position
    // and scale: x is (4 - 10) / 2 = -3 and y is (6 - 0) / 2 = 3.
    b.SetParent(&a, true);
    EXPECT_FLOAT_EQ(b.GetTransform().Position().x, 4.0f);
    EXPECT_FLOAT_EQ(b.GetTransform().LocalPosition().x, -3.0f);
    EXPECT_FLOAT_EQ(b.GetTransform().LocalPosition().y, 3.0f);
    // With false the local position is kept instead, so at the root the local -3 becomes the world
    // x.
    b.SetParent(nullptr, false);
    EXPECT_FLOAT_EQ(b.GetTransform().Position().x, -3.0f);

    EXPECT_EQ(b.Parent(), nullptr);
    a.SetParent(&b);
    EXPECT_EQ(a.Parent(), &b);
    LogCapture log;
    // a is already below b, so this would make each the other's ancestor. The call leaves the tree
    // as it was and logs one error.
    b.SetParent(&a);
    EXPECT_EQ(b.Parent(), nullptr) << "a cycle is refused";
    EXPECT_EQ(log.Count(LogChannel::Error), 1);
}
