/*
 * Builds small scenes of floors, balls and other colliders, steps them, and checks where the
 * bodies end up and which contact callbacks were heard. Listen attaches a named listener to an
 * object, and its entries, such as "Enter floor <- Ball", go into the shared journal that Count
 * searches. State such as BodyCount is often read straight after a change, while callbacks are
 * looked for after a further Step. Where a test clears the journal, it does so just before the
 * change, so that later counts leave out the earlier contacts.
 */
#include "engine/core/debug_log.h"
#include "engine/physics/edge_collider_2d.h"
#include "physics_test_world.h"

using namespace physics_test;

TEST_F(PhysicsTest, SwitchingAColliderOffRemovesItsFixtureAndOnAddsItBack)
{
    SceneObject& floor = MakeFloor(0.0f);
    // With a radius of 0.5, a centre at 0.52 leaves a gap of 0.02 above the floor, so ten steps
    // are enough for the first contact.
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.52f});
    Listen(floor, "floor");
    Step(10);
    ASSERT_EQ(Count("Enter floor <- Ball"), 1);

    journal.clear();
    CircleCollider2D& circle = Circle(ball);
    circle.SetEnabled(false);
    EXPECT_FALSE(circle.IsInSimulation());
    EXPECT_EQ(Body(ball).AttachedColliderCount(), 0);
    // The body loses its collider at once, but the exit is looked for only after one more step.
    Step(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Exit floor <- Ball"}));
    Step(30);
    EXPECT_LT(Y(ball), 0.0f) << "without its collider the body falls through";
    EXPECT_NEAR(Body(ball).Mass(), 1.0f, 1e-6f) << "a body without colliders weighs a kilogram";

    ball.GetTransform().SetPosition({0.0f, 2.0f, 0.0f});
    // The steps without a collider left the ball falling fast. Zeroing the velocity makes the
    // second drop start from rest, 1.5 above its resting height.
    Body(ball).SetVelocity({0.0f, 0.0f});
    circle.SetEnabled(true);
    EXPECT_TRUE(circle.IsInSimulation());
    Step(60);
    EXPECT_NEAR(Y(ball), 0.5f, 0.02f);
    // The journal was cleared before the switch-off, so this 1 is the second landing alone.
    EXPECT_EQ(Count("Enter floor <- Ball"), 1);
}

TEST_F(PhysicsTest, AColliderSwitchedOffByTheFirstCallbackIsNotHeardBySecond)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.6f});
    // The same function serves both listeners and ignores its arguments, because the test must not
    // depend on which side is called first. It also runs on the exits, where the collider is
    // already off.
    auto switchOff = [&](const char*, const Collision2D*, Collider2D*) { Circle(ball).SetEnabled(false); };
    Listen(floor, "floor").onCallback = switchOff;
    Listen(ball, "ball").onCallback = switchOff;
    Step(30);
    EXPECT_EQ(Count("Enter"), 1) << "whichever side heard first, the other side's collider was off";
    EXPECT_EQ(Count("Exit floor <- Ball"), 1) << "the pair ended: both sides hear it";
    EXPECT_EQ(Count("Exit ball <- Floor"), 1);
    EXPECT_LT(Y(ball), 0.0f);
}

TEST(PhysicsColliders, TheRadiusFollowsTheWorldScale)
{
    struct Case
    {
        const char* name;
        Vec3 rootScale;
        Vec3 childScale;
        float radius;
        float effective;
    };
    // The effective radius is the radius times the larger of the x and y world scales, taken
    // without sign: 0.25 * 3 = 0.75 for "largest axis" and 0.5 * |-2| = 1 for "mirrored". The z
    // scale plays no part: "child scaled" keeps z at 1 and still gives 0.25.
    for (const Case& c : {Case{"plain", {1, 1, 1}, {1, 1, 1}, 0.5f, 0.5f},
                          Case{"root scaled", {2, 2, 1}, {1, 1, 1}, 0.5f, 1.0f},
                          Case{"child scaled", {1, 1, 1}, {0.5f, 0.5f, 1}, 0.5f, 0.25f},
                          Case{"largest axis", {1, 3, 1}, {1, 1, 1}, 0.25f, 0.75f},
                          Case{"mirrored", {-2, 2, 1}, {1, 1, 1}, 0.5f, 1.0f}})
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.MakeFloor(0.0f);
        SceneObject& ball = w.MakeBall("Ball", {0.0f, 3.0f}, c.radius);
        ball.GetTransform().SetLocalScale(c.rootScale);
        ball.Child(0)->GetTransform().SetLocalScale(c.childScale);
        EXPECT_FLOAT_EQ(TestWorld::Circle(ball).EffectiveRadius(), c.effective);
        w.Step(120);
        EXPECT_NEAR(TestWorld::Y(ball), c.effective, 0.02f) << "it rests on its world radius";
    }
}

TEST_F(PhysicsTest, ARescaledFruitGetsANewFixtureWithoutLeavingItsContacts)
{
    MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.51f});
    // A sleeping pair reports no stays, so the count of 60 at the end holds only if the ball is
    // kept awake.
    Body(ball).SetSleepingAllowed(false);
    Listen(ball, "ball");
    Step(30);
    ASSERT_NEAR(Y(ball), 0.5f, 0.02f);
    journal.clear();
    ball.GetTransform().SetLocalScale({3.0f, 3.0f, 1.0f}); // the merged fruit's new level
    Step(60);
    EXPECT_NEAR(Circle(ball).EffectiveRadius(), 1.5f, 1e-6f);
    EXPECT_NEAR(Y(ball), 1.5f, 0.02f) << "pushed out of the floor by its new size";
    EXPECT_EQ(Count("Exit"), 0);
    // An exit or a second enter here would mean that replacing the fixture had ended the pair and
    // begun it anew. The ball grows from 0.5 to 1.5 while its centre is at about 0.5, so the two
    // shapes overlap throughout the change.
    EXPECT_EQ(Count("Enter"), 0);
    EXPECT_EQ(Count("Stay ball <- Floor"), 60);
}

TEST_F(PhysicsTest, EdgeAndBoxCollidersShapeTheWorld)
{
    // A V of two segments: a ball dropped on one side rolls to the bottom.
    SceneObject& valley = SceneObject::Create("Valley");
    valley.AddComponent<EdgeCollider2D>().SetPoints({{-4.0f, 4.0f}, {0.0f, 0.0f}, {4.0f, 4.0f}});
    // The left side follows y = -x, so this centre is 1 / sqrt(2), about 0.71, away from it. That
    // is more than the radius of 0.5, and the ball starts clear of the edge.
    SceneObject& ball = MakeBall("Ball", {-2.0f, 3.0f});
    Listen(ball, "ball");
    Step(600);
    EXPECT_NEAR(ball.GetTransform().Position().x, 0.0f, 0.05f);
    // Both sides slope at 45 degrees, so a centre 0.5 away from each lies 0.5 * sqrt(2), about
    // 0.71, above the bottom point.
    EXPECT_NEAR(Y(ball), 0.5f * std::sqrt(2.0f), 0.03f) << "it sits in the V, touching both sides";
    EXPECT_EQ(Count("Enter ball <- Valley"), 1) << "two segments, one pair";

    // A box turned by 45 degrees on a child object: a ball dropped onto its corner slides off.
    SceneObject& holder = SceneObject::Create("Holder");
    holder.GetTransform().SetPosition({20.0f, 0.0f, 0.0f});
    SceneObject& diamond = SceneObject::Create("Diamond", &holder);
    diamond.GetTransform().SetLocalRotation(Quat::FromZDegrees(45.0f));
    diamond.AddComponent<BoxCollider2D>().SetSize({1.0f, 1.0f});
    // The corner points up at x = 20. The offset of 0.05 decides the side on which the ball slides
    // off; dropped exactly above the corner it might balance.
    SceneObject& dropped = MakeBall("Dropped", {20.05f, 3.0f}, 0.25f);
    Step(120);
    EXPECT_GT(dropped.GetTransform().Position().x, 20.5f);
}

TEST_F(PhysicsTest, DegenerateShapesStayOutWithOneWarning)
{
    LogCapture log;
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.0f}, 0.0f);
    EXPECT_FALSE(Circle(ball).IsInSimulation());
    SceneObject& edge = SceneObject::Create("Edge");
    edge.AddComponent<EdgeCollider2D>().SetPoints({{0.0f, 0.0f}, {0.001f, 0.0f}});
    EXPECT_FALSE(edge.GetComponent<EdgeCollider2D>()->IsInSimulation());
    Step(3);
    // One warning for the circle and one for the edge. Three steps have passed, so a warning
    // repeated on each step would raise the count.
    EXPECT_EQ(log.Count(LogChannel::Warning), 2);
    EXPECT_TRUE(log.Contains("is left out of the simulation"));

    Circle(ball).SetRadius(0.5f);
    // No step is needed: a usable radius brings the collider in as soon as it is set.
    EXPECT_TRUE(Circle(ball).IsInSimulation());
    Circle(ball).SetRadius(-1.0f);
    EXPECT_EQ(Circle(ball).Radius(), 0.0f) << "a negative radius becomes 0, with a warning";
}

TEST_F(PhysicsTest, TriggersReportEnterAndExitToBothSidesAndPushNothing)
{
    SceneObject& zone = SceneObject::Create("Zone");
    zone.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    BoxCollider2D& area = zone.AddComponent<BoxCollider2D>();
    area.SetSize({4.0f, 1.0f});
    area.SetTrigger(true);
    Journal& onZone = Listen(zone, "zone");
    // The zone spans y from -0.5 to 0.5, so the ball enters as its centre falls past 1 and leaves
    // as it passes -1.
    SceneObject& ball = MakeBall("Ball", {0.0f, 2.0f});
    Listen(ball, "ball");
    Collider2D* entered = nullptr;
    // The listener calls this for every hook it hears, so the name has to be checked before the
    // collider is kept.
    onZone.onCallback = [&](const char* hook, const Collision2D*, Collider2D* other)
    {
        if (std::string(hook) == "TriggerEnter")
            entered = other;
    };

    Step(90);
    EXPECT_EQ(Count("TriggerEnter zone <- Ball"), 1)
        << "the other collider, whose body's object is the fruit";
    EXPECT_EQ(Count("TriggerEnter ball <- Zone"), 1);
    EXPECT_EQ(entered, &Circle(ball));
    ASSERT_NE(entered->AttachedRigidBody(), nullptr);
    EXPECT_EQ(&entered->AttachedRigidBody()->GetObject(), &ball);
    EXPECT_EQ(Count("TriggerExit zone <- Ball"), 1);
    EXPECT_EQ(Count("TriggerExit ball <- Zone"), 1);
    EXPECT_EQ(Count("Stay"), 0);
    // The journal does hold TriggerEnter entries by now, so this zero also relies on Count
    // matching an entry from its beginning.
    EXPECT_EQ(Count("Enter"), 0) << "a trigger makes no collision";
    EXPECT_LT(Y(ball), -2.0f) << "it fell straight through";
}

namespace
{
/// Removes whatever body enters its trigger, as the level's collector zone does.
class Collector : public Component, public ContactListener2D
{
public:
    int collected = 0;

protected:
    void OnTriggerEnter2D(Collider2D& other) override
    {
        ++collected;
        // The circle sits on a child of the ball, so destroying the collider's own object would
        // leave the body behind. BodyObject gives the object that carries the body.
        Destroy(&other.BodyObject());
    }
};
} // namespace

TEST_F(PhysicsTest, ATriggerCallbackMayDestroyTheEnteringBody)
{
    SceneObject& zone = SceneObject::Create("Collector");
    zone.GetTransform().SetPosition({0.0f, -1.0f, 0.0f});
    BoxCollider2D& area = zone.AddComponent<BoxCollider2D>();
    area.SetSize({10.0f, 1.0f});
    area.SetTrigger(true);
    Collector& collector = zone.AddComponent<Collector>();
    Listen(zone, "zone");
    // A handle turns false once its object is destroyed, whereas a plain reference could not be
    // checked after the steps.
    Handle<SceneObject> first = MakeBall("First", {0.0f, 1.0f});
    Handle<SceneObject> second = MakeBall("Second", {2.0f, 1.0f});
    Step(60);
    EXPECT_EQ(collector.collected, 2);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // The one body left is the static one that the zone's collider has for itself.
    EXPECT_EQ(physics.BodyCount(), 1);
    EXPECT_EQ(Count("TriggerExit"), 0) << "no exit naming a destroyed collider";
    EXPECT_EQ(physics.TouchingPairCount(), 0);
}

TEST_F(PhysicsTest, DeactivatingAnObjectTakesItsBodyOutAndActivatingPutsItBack)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.52f});
    Listen(floor, "floor");
    Step(10);
    ASSERT_EQ(physics.BodyCount(), 2);

    journal.clear();
    ball.SetActive(false);
    EXPECT_EQ(physics.BodyCount(), 1);
    Step(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Exit floor <- Ball"}));

    // The object is moved while it has no body, so on activation the body has to start from the
    // transform and not from where it was taken out.
    ball.GetTransform().SetPosition({0.0f, 3.0f, 0.0f});
    Step(30);
    EXPECT_FLOAT_EQ(Y(ball), 3.0f) << "an inactive object does not move";
    ball.SetActive(true);
    EXPECT_EQ(physics.BodyCount(), 2);
    EXPECT_EQ(Body(ball).Velocity(), Vec2(0.0f, 0.0f));
    Step(90);
    EXPECT_NEAR(Y(ball), 0.5f, 0.02f);
    EXPECT_EQ(Count("Enter floor <- Ball"), 1);
}

TEST_F(PhysicsTest, ClonesOfATemplateGetBodiesOfTheirOwn)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& fruit = SceneObject::CreateTemplate("Fruit");
    fruit.SetTag("Box");
    RigidBody2D& templateBody = fruit.AddComponent<RigidBody2D>();
    templateBody.SetGravityScale(2.0f);
    SceneObject& child = SceneObject::Create("Collider", &fruit);
    child.AddComponent<CircleCollider2D>().SetRadius(0.25f);
    EXPECT_EQ(physics.BodyCount(), 1) << "a template is outside the simulation";
    Listen(floor, "floor");

    SceneObject& a = Instantiate(fruit);
    a.GetTransform().SetPosition({-2.0f, 1.0f, 0.0f});
    SceneObject& b = Instantiate(fruit);
    b.GetTransform().SetPosition({2.0f, 2.0f, 0.0f});
    // The floor plus one body for each clone; the template still adds none.
    EXPECT_EQ(physics.BodyCount(), 3);
    EXPECT_FLOAT_EQ(Body(a).GravityScale(), 2.0f) << "settings are copied";
    Step(90);
    EXPECT_NEAR(Y(a), 0.25f, 0.02f);
    EXPECT_NEAR(Y(b), 0.25f, 0.02f);
    EXPECT_EQ(Count("Enter floor <- Fruit(Clone)"), 2);
    EXPECT_FLOAT_EQ(fruit.GetTransform().Position().y, 0.0f) << "the template did not move";
}

TEST_F(PhysicsTest, CollidersFindTheNearestBodyUpTheirParents)
{
    SceneObject& root = SceneObject::Create("Root");
    SceneObject& child = SceneObject::Create("Child", &root);
    CircleCollider2D& circle = child.AddComponent<CircleCollider2D>();
    EXPECT_EQ(circle.AttachedRigidBody(), nullptr) << "no body yet: a static body of its own";
    EXPECT_EQ(&circle.BodyObject(), &child);
    EXPECT_EQ(physics.BodyCount(), 1);

    RigidBody2D& body = root.AddComponent<RigidBody2D>();
    EXPECT_EQ(circle.AttachedRigidBody(), &body) << "a body added above takes the collider over";
    EXPECT_EQ(&circle.BodyObject(), &root);
    // The count stays at 1 because the circle's own static body goes away as it joins the new one.
    // The reverse exchange happens below, when the rigid body is destroyed.
    EXPECT_EQ(physics.BodyCount(), 1);

    Destroy(&body);
    Step(1);
    EXPECT_EQ(circle.AttachedRigidBody(), nullptr) << "its body gone, it is static again";
    EXPECT_TRUE(circle.IsInSimulation());
    EXPECT_EQ(physics.BodyCount(), 1);
}

TEST_F(PhysicsTest, AStaticColliderFollowsItsObject)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.52f});
    Step(60);
    // Without this check the test could pass with a ball that was still awake, and would say
    // nothing about the moved floor waking it.
    ASSERT_FALSE(Body(ball).IsAwake());
    floor.GetTransform().SetPosition({0.0f, 0.5f, 0.0f}); // top now at 1
    Step(60);
    EXPECT_NEAR(Y(ball), 1.5f, 0.05f) << "the moved floor woke the ball and lifted it";
}

TEST_F(PhysicsTest, AColliderMovedOutFromUnderItsBodyBecomesStatic)
{
    SceneObject& ball = MakeBall("Ball", {0.0f, 5.0f});
    SceneObject& child = *ball.Child(0);
    ASSERT_EQ(Circle(ball).AttachedRigidBody(), &Body(ball));
    SceneObject& shelf = SceneObject::Create("Shelf");
    child.SetParent(&shelf);
    Step(1);
    CircleCollider2D& circle = *child.GetComponent<CircleCollider2D>();
    EXPECT_EQ(circle.AttachedRigidBody(), nullptr);
    EXPECT_TRUE(circle.IsInSimulation());
    EXPECT_EQ(Body(ball).AttachedColliderCount(), 0);
    // The height is read after the new parent is set, since only movement from here on matters.
    const float y = child.GetTransform().Position().y;
    Step(30);
    EXPECT_FLOAT_EQ(child.GetTransform().Position().y, y) << "its own body is static";
}

TEST_F(PhysicsTest, ChangedSettingsRebuildTheFixture)
{
    SceneObject& floor = MakeFloor(0.0f);
    BoxCollider2D& box = *floor.GetComponent<BoxCollider2D>();
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.52f});
    Step(30);
    ASSERT_NEAR(Y(ball), 0.5f, 0.02f);

    box.SetOffset({0.0f, 1.0f}); // the floor's top rises to 1
    Step(60);
    EXPECT_NEAR(Y(ball), 1.5f, 0.03f);

    // The trigger flag is set on the ball's circle, so the floor stays solid and the ball still
    // falls through it.
    Circle(ball).SetTrigger(true);
    Step(60);
    EXPECT_LT(Y(ball), 0.0f) << "a trigger does not rest on anything";

    // The capture starts here, so that only the two rejected settings below are counted.
    LogCapture log;
    box.SetFriction(-1.0f);
    EXPECT_EQ(box.Friction(), 0.0f);
    box.SetDensity(NAN);
    // NaN is not equal to anything, so this comparison would fail if the value had been stored as
    // given.
    EXPECT_EQ(box.Density(), 1.0f);
    EXPECT_EQ(log.Count(LogChannel::Warning), 2);
}
