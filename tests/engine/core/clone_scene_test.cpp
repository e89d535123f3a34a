#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>

using namespace engine;

namespace
{
/// Holds references inside and outside its own tree, as a fruit template does.
class Linker : public Component
{
public:
    Handle<SceneObject> inside;
    Handle<SceneObject> outside;
    Handle<Linker> self;
    int value = 0;
    int awakes = 0;

    // Called for the copy, with a map from the template's objects to their clones. Handles to
    // something inside the copied tree are redirected, others are left as they are. A handle
    // missing from this list would go on pointing into the template.
    void RemapReferences(ReferenceMap& map) override
    {
        map.Remap(inside);
        map.Remap(outside);
        map.Remap(self);
    }

protected:
    void Awake() override { ++awakes; }
};

class Counter : public Component
{
public:
    // Static, hence shared by all instances and kept when an engine goes away; a test has to reset
    // the counters before it uses them.
    static inline int s_awakes = 0;
    static inline int s_starts = 0;
    // Stays at -1 until a first Start has run.
    static inline int s_awakesAtFirstStart = -1;

protected:
    void Awake() override { ++s_awakes; }
    void Start() override
    {
        // The post-increment lets the first Start alone pass the test. With three counters in the
        // scene, a recorded 3 means that no Start ran before the last Awake.
        if (s_starts++ == 0)
            s_awakesAtFirstStart = s_awakes;
    }
};
} // namespace

TEST(CloneTest, InstantiateRemapsReferencesInsideTheCopy)
{
    Engine engine;
    SceneObject& world = SceneObject::Create("World");
    SceneObject& tmpl = SceneObject::CreateTemplate("Fruit");
    SceneObject& body = SceneObject::Create("Body", &tmpl);
    auto& linker = tmpl.AddComponent<Linker>();
    linker.inside = body;
    linker.outside = world;
    linker.self = linker;
    linker.value = 42;
    tmpl.SetTag("Box");
    tmpl.GetTransform().SetLocalScale({2, 2, 1});

    EXPECT_TRUE(tmpl.IsTemplate());
    EXPECT_FALSE(tmpl.ActiveInHierarchy());
    EXPECT_EQ(linker.awakes, 0) << "templates never run hooks";
    EXPECT_EQ(SceneObject::FindByPath("/Fruit"), nullptr) << "templates are outside every scene";

    SceneObject& copy = Instantiate(tmpl, &world);
    EXPECT_EQ(copy.Name(), "Fruit(Clone)");
    EXPECT_EQ(copy.Tag(), "Box");
    EXPECT_EQ(copy.Parent(), &world);
    EXPECT_FLOAT_EQ(copy.GetTransform().LocalScale().x, 2.0f);
    auto* copied = copy.GetComponent<Linker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->value, 42);
    EXPECT_EQ(copied->awakes, 1);
    EXPECT_EQ(copied->inside.Get(), copy.Find("Body"));
    EXPECT_NE(copied->inside.Get(), &body);
    EXPECT_EQ(copied->outside.Get(), &world) << "references outside the tree stay";
    EXPECT_EQ(copied->self.Get(), copied);

    // The clone keeps the original's own active flag.
    tmpl.SetActive(false);
    SceneObject& hidden = Instantiate(tmpl);
    EXPECT_FALSE(hidden.ActiveSelf());
    EXPECT_EQ(hidden.GetComponent<Linker>()->awakes, 0);
    // Awake was held back while the clone was inactive, and runs now, inside the call.
    hidden.SetActive(true);
    EXPECT_EQ(hidden.GetComponent<Linker>()->awakes, 1);
}

TEST(CloneTest, ComponentWithoutCopyIsAnError)
{
    struct Unique : Component
    {
        // This member makes the component impossible to copy. Adding it to a template is allowed;
        // the error comes when the template is instantiated.
        std::unique_ptr<int> data = std::make_unique<int>(1);
    };
    Engine engine;
    SceneObject& tmpl = SceneObject::CreateTemplate("T");
    tmpl.AddComponent<Unique>();
    EXPECT_THROW(Instantiate(tmpl), std::logic_error);
}

TEST(SceneTest, ReloadKeepsKeptObjectsAndRebuildsTheRest)
{
    Engine engine;
    int builds = 0;
    SceneManager::Register("MyScene",
                           [&]
                           {
                               ++builds;
                               SceneObject& level = SceneObject::Create("Level");
                               for (int i = 0; i < 3; ++i)
                                   SceneObject::Create("Fruit", &level).AddComponent<Counter>();
                           });
    Counter::s_awakes = Counter::s_starts = 0;
    Counter::s_awakesAtFirstStart = -1;

    ASSERT_TRUE(SceneManager::LoadSceneNow("MyScene"));
    SceneObject& main = SceneObject::Create("Main");
    KeepAcrossLoads(main);
    Handle<SceneObject> level(SceneObject::FindByPath("/Level"));
    ASSERT_TRUE(level);
    EXPECT_EQ(Counter::s_awakes, 3);
    engine.StepFrames(1);
    EXPECT_EQ(Counter::s_awakesAtFirstStart, 3) << "all creation steps, then all start steps";

    SceneManager::LoadScene("MyScene");
    EXPECT_TRUE(level) << "a load happens at the end of the frame";
    engine.StepFrames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(level);
    EXPECT_NE(SceneObject::FindByPath("/Level"), nullptr);
    EXPECT_NE(SceneObject::FindByPath("/Main"), nullptr);
    EXPECT_TRUE(main.IsKeptAcrossLoads());
    EXPECT_EQ(Counter::s_awakes, 6);

    LogCapture log;
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(log.Contains("Nowhere"));
    EXPECT_FALSE(SceneManager::HasPendingLoad());
    SceneManager::Unregister("MyScene");
}
