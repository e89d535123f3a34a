/*
 * Checks when contact callbacks are delivered, to whom, with what data and in what order. Each
 * scene is stepped until a contact occurs, often through StepUntil, and the journal or a test's
 * own callback records what was heard. Enter, stay and exit go to both sides of a pair after the
 * step, and the later tests have callbacks destroy, disable, create or throw in the middle of that
 * delivery. Merger shows the case where the first side's handler changes what the second side may
 * still hear.
 */
#include "engine/core/debug_log.h"
#include "physics_test_world.h"

#include <stdexcept>

using namespace physics_test;

namespace
{
/// Steps until `done` holds (at most `limit` frames); answers the frames it took.
template <class Fn>
int StepUntil(TestWorld& w, Fn done, int limit = 240)
{
    // The world is stepped before the condition is checked, so success answers at least 1 even if
    // the condition held from the start. Callers can therefore test for a result above 0, and -1
    // means that the limit ran out.
    for (int i = 1; i <= limit; ++i)
    {
        w.Step();
        if (done())
            return i;
    }
    return -1;
}
} // namespace

TEST_F(PhysicsTest, EnterOnceThenStayEveryStepThenExitOnBothSides)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.53f});
    // A body that falls asleep stops reporting stays, which would upset the count of one per step
    // below.
    Body(ball).SetSleepingAllowed(false);
    Listen(ball, "ball");
    Listen(floor, "floor");

    ASSERT_GT(StepUntil(*this, [&] { return !journal.empty(); }), 0) << "the ball never reached the floor";
    EXPECT_EQ(Count("Enter ball <- Floor"), 1);
    EXPECT_EQ(Count("Enter floor <- Ball"), 1) << "both bodies' objects hear it, naming the other";
    // Two entries and no more: the step that reports the enter does not report a stay as well.
    EXPECT_EQ(journal.size(), 2u);

    journal.clear();
    Step(10);
    EXPECT_EQ(Count("Stay ball <- Floor"), 10) << "a stay every step while touching";
    EXPECT_EQ(Count("Stay floor <- Ball"), 10);
    EXPECT_EQ(journal.size(), 20u);

    journal.clear();
    // The ball is moved while still in contact, so the pair has to be ended by the next step and
    // not by a bounce.
    ball.GetTransform().SetPosition({0.0f, 5.0f, 0.0f});
    Step(1);
    EXPECT_EQ(Count("Exit ball <- Floor"), 1);
    EXPECT_EQ(Count("Exit floor <- Ball"), 1);
    EXPECT_EQ(journal.size(), 2u);
    journal.clear();
    // Five steps are too few to fall the 4.5 back to the floor, so a new enter cannot occur here.
    Step(5);
    EXPECT_TRUE(journal.empty()) << "nothing after the exit while apart";
}

TEST_F(PhysicsTest, CallbacksComeAfterTheStepWithTransformsWrittenBack)
{
    MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 2.0f});
    Journal& j = Listen(ball, "ball");
    bool checked = false;
    j.onCallback = [&](const char* hook, const Collision2D*, Collider2D*)
    {
        if (std::string(hook) != "Enter")
            return;
        // The expectations below run only inside the callback. Without this flag the test would
        // also pass if no enter ever came.
        checked = true;
        EXPECT_TRUE(physics.IsDelivering());
        EXPECT_FLOAT_EQ(Y(ball), Body(ball).Position().y) << "the transform already shows this step's pose";
        EXPECT_LT(Body(ball).Velocity().y, 0.5f);
    };
    ASSERT_GT(StepUntil(*this, [&] { return checked; }), 0);
    EXPECT_FALSE(physics.IsDelivering());
}

TEST_F(PhysicsTest, CollisionNamesTheOtherBodysObjectNotItsColliderChild)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 1.5f});
    Journal& onBall = Listen(ball, "ball");
    Journal& onFloor = Listen(floor, "floor");
    Listen(*ball.Child(0), "ballCollider"); // the collider's own object hears too

    // Three listeners hear one contact: the ball, its collider child and the floor. Stopping in
    // that very step means that no later contact can have replaced the recorded collisions.
    ASSERT_GT(StepUntil(*this, [&] { return Count("Enter") == 3; }), 0);
    EXPECT_EQ(Count("Enter ballCollider <- Floor"), 1);

    const Collision2D& ballSide = onBall.lastCollision;
    EXPECT_EQ(ballSide.GetObject(), &floor);
    EXPECT_EQ(ballSide.collider.Get(), floor.GetComponent<BoxCollider2D>());
    EXPECT_FALSE(ballSide.rigidBody) << "the floor has no rigid body";
    EXPECT_EQ(ballSide.ownCollider.Get(), &Circle(ball));
    EXPECT_EQ(ballSide.ownRigidBody.Get(), &Body(ball));
    ASSERT_GE(ballSide.ContactCount(), 1);
    EXPECT_NEAR(ballSide.GetContact(0).normal.y, 1.0f, 1e-4f) << "from the floor towards the ball";
    EXPECT_NEAR(ballSide.GetContact(0).point.y, 0.0f, 0.02f);
    // Relative velocity is the other side's minus the listener's own: 0 - (-v) = +v for the ball
    // and -v for the floor, which is why the two sides cancel out below.
    EXPECT_GT(ballSide.RelativeVelocity().y, 2.0f)
        << "the impact speed: the floor approaches the falling ball";

    const Collision2D& floorSide = onFloor.lastCollision;
    EXPECT_EQ(floorSide.GetObject(), &ball) << "the body's object, tagged Box, not the collider child";
    EXPECT_TRUE(floorSide.GetObject()->CompareTag("Box"));
    EXPECT_EQ(floorSide.rigidBody.Get(), &Body(ball));
    EXPECT_NEAR(floorSide.GetContact(0).normal.y, -1.0f, 1e-4f);
    EXPECT_NEAR(floorSide.RelativeVelocity().y, -ballSide.RelativeVelocity().y, 1e-5f);
}

TEST_F(PhysicsTest, RestingPairsFallQuietWhenBoxSleepsThemAndSpeakAgainOnWake)
{
    MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.55f});
    Listen(ball, "ball");
    // The ball has to land and then rest for a while before Box2D puts it to sleep, hence a limit
    // above the default of 240.
    ASSERT_GT(StepUntil(
                  *this, [&] { return !Body(ball).IsAwake(); }, 300),
              0)
        << "Box2D sleeps a resting body";
    journal.clear();
    Step(10);
    EXPECT_TRUE(journal.empty()) << "no stay for a sleeping pair";
    Body(ball).WakeUp();
    Step(1);
    // Waking gives a stay and not an enter, because the pair went on existing while it slept.
    EXPECT_EQ(Count("Stay ball <- Floor"), 1);
}

namespace
{
/// Two of a kind merge once: the first handler marks both, the second must see that.
class Merger : public Component, public ContactListener2D
{
public:
    enum class Action
    {
        MarkOnly,
        DestroyOther,
        DeactivateOther,
        SwitchOffOthersCollider,
    };

    Merger(int* merges, int* heard, Action action) : _merges(merges), _heard(heard), _action(action) {}
    bool merging = false;

protected:
    void OnCollisionEnter2D(const Collision2D& c) override { Handle(c); }
    // Stays are handled like enters, so the merging flag alone keeps a pair that goes on touching
    // from merging again.
    void OnCollisionStay2D(const Collision2D& c) override { Handle(c); }

private:
    void Handle(const Collision2D& c)
    {
        // Counted before any test, so it includes calls that go on to do nothing. This is how the
        // test tells a second handler that ran and returned from one that was not called.
        ++*_heard;
        SceneObject* other = c.GetObject();
        // The other object may be gone or may have no Merger, and both cases give a null peer,
        // which the next test turns away.
        Merger* peer = other ? other->GetComponent<Merger>() : nullptr;
        if (merging || !peer || peer->merging)
            return;
        // Both flags are set before the action, so when the second handler runs it finds its own
        // flag set and returns.
        merging = peer->merging = true;
        ++*_merges;
        switch (_action)
        {
        case Action::MarkOnly:
            break;
        case Action::DestroyOther:
            Destroy(other);
            break;
        case Action::DeactivateOther:
            other->SetActive(false);
            break;
        case Action::SwitchOffOthersCollider:
            // Here c.collider is the other side's collider; the listener's own is c.ownCollider.
            c.collider->SetEnabled(false);
            break;
        }
    }

    int* _merges;
    int* _heard; // outlives the merger, which may be destroyed
    Action _action;
};
} // namespace

TEST(PhysicsCallbacks, AChangeMadeByTheFirstCallbackIsSeenByTheSecond)
{
    struct Case
    {
        const char* name;
        Merger::Action action;
        int heardTotal; // both handlers when the second side is still in play
    };
    // With "mark only" the second handler still runs and returns early, so two calls are heard.
    // The other actions take the second side out of play before its turn, which leaves one.
    for (const Case& c :
         {Case{"mark only", Merger::Action::MarkOnly, 2},
          Case{"destroy the other", Merger::Action::DestroyOther, 1},
          Case{"deactivate the other", Merger::Action::DeactivateOther, 1},
          Case{"switch off the other's collider", Merger::Action::SwitchOffOthersCollider, 1}})
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.physics.SetGravity({0.0f, 0.0f});
        int merges = 0;
        int heard = 0;
        SceneObject& a = w.MakeBall("A", {-1.0f, 0.0f});
        SceneObject& b = w.MakeBall("B", {1.0f, 0.0f});
        a.AddComponent<Merger>(&merges, &heard, c.action);
        b.AddComponent<Merger>(&merges, &heard, c.action);
        // The radii of 0.5 leave a gap of 1 between the balls, which close at 2 + 2 = 4 units a
        // second and so meet after about a quarter of a second.
        TestWorld::Body(a).SetVelocity({2.0f, 0.0f});
        TestWorld::Body(b).SetVelocity({-2.0f, 0.0f});

        int frames = 0;
        // If the balls never meet, the last comparison leaves frames at 61 and the assertion below
        // fails.
        while (heard == 0 && frames++ < 60)
            w.Step();
        ASSERT_LT(frames, 60) << "the balls never met";
        EXPECT_EQ(merges, 1);
        EXPECT_EQ(heard, c.heardTotal);
        w.Step(3);
        EXPECT_EQ(merges, 1) << "stays of a merged pair merge nothing";
    }
}

TEST_F(PhysicsTest, DestroyingTheOtherObjectEndsThePairWithAnExitNamingNothing)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.52f});
    Listen(floor, "floor");
    ASSERT_GT(StepUntil(*this, [&] { return Count("Enter") == 1; }), 0);
    EXPECT_EQ(physics.BodyCount(), 2);

    journal.clear();
    Destroy(&ball);
    Step(1);
    // The floor still hears that the contact ended, but the ball no longer exists and cannot be
    // named. The ball reference must not be used from here on.
    EXPECT_EQ(journal, (std::vector<std::string>{"Exit floor <- (gone)"}));
    EXPECT_EQ(physics.BodyCount(), 1);
    EXPECT_EQ(physics.TouchingPairCount(), 0);
}

TEST_F(PhysicsTest, BodiesMadeRetypedOrDestroyedByCallbacksChangeAfterTheDelivery)
{
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 1.0f});
    SceneObject& doomed = MakeBall("Doomed", {5.0f, 0.6f});
    SceneObject& fruitTemplate = SceneObject::CreateTemplate("Fruit");
    fruitTemplate.AddComponent<RigidBody2D>();
    fruitTemplate.AddComponent<CircleCollider2D>();
    // Clones start at the template's position, so the new fruit appears well away from the ball
    // and has room to fall.
    fruitTemplate.GetTransform().SetPosition({-5.0f, 3.0f, 0.0f});
    Listen(floor, "floor");
    Journal& j = Listen(ball, "ball");

    SceneObject* spawned = nullptr;
    // A value no count can have, so a callback that did not run cannot pass for one that saw three
    // bodies.
    int bodiesInside = -1;
    j.onCallback = [&](const char* hook, const Collision2D* c, Collider2D*)
    {
        // The hook is compared first because c is only a collision for collision hooks. The
        // spawned check lets the changes happen once.
        if (std::string(hook) != "Enter" || c->GetObject() != &floor || spawned)
            return;
        spawned = &Instantiate(fruitTemplate);
        Body(ball).SetBodyType(RigidBodyType2D::Kinematic);
        DestroyImmediate(doomed.GetComponent<RigidBody2D>());
        bodiesInside = physics.BodyCount();
        EXPECT_EQ(Body(ball).BodyType(), RigidBodyType2D::Kinematic) << "the setting answers at once";
    };

    ASSERT_GT(StepUntil(*this, [&] { return spawned != nullptr; }), 0);
    EXPECT_EQ(bodiesInside, 3) << "Box2D does not change while the callbacks run";
    EXPECT_EQ(Count("Enter floor <- Ball"), 1) << "the other side of the pair still heard it";
    // After the delivery: the new fruit has its body, the doomed ball's collider a static body
    // of its own, and the ball is kinematic.
    EXPECT_EQ(physics.BodyCount(), 4);
    EXPECT_EQ(Body(*spawned).AttachedColliderCount(), 1);
    EXPECT_EQ(Circle(doomed).AttachedRigidBody(), nullptr);
    EXPECT_TRUE(Circle(doomed).IsInSimulation());

    const float ballY = Y(ball);
    const float spawnedY = Y(*spawned);
    Step(30);
    EXPECT_FLOAT_EQ(Y(ball), ballY) << "kinematic holds still";
    EXPECT_LT(Y(*spawned), spawnedY - 1.0f) << "the new fruit falls";
}

TEST_F(PhysicsTest, AThrowingCallbackIsLoggedAndTheOtherSideStillHears)
{
    LogCapture log;
    SceneObject& floor = MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.6f});
    Listen(floor, "floor");
    Journal& j = Listen(ball, "ball");
    j.onCallback = [](const char*, const Collision2D*, Collider2D*) { throw std::runtime_error("boom"); };
    // The count reaches 2 only if the throwing side's entry was recorded before the throw and the
    // exception did not stop the delivery to the floor.
    ASSERT_GT(StepUntil(*this, [&] { return Count("Enter") == 2; }), 0);
    EXPECT_TRUE(log.Contains("OnCollisionEnter2D")) << "the hook is named";
    EXPECT_TRUE(log.Contains("boom"));
}

TEST(PhysicsCallbacks, TheSameSceneDeliversTheSameCallbacksInTheSameOrder)
{
    // Object ids differ from one run to the next (slots are reused); the order must not.
    auto run = [](int objectsBefore)
    {
        TestWorld w;
        for (int i = 0; i < objectsBefore; ++i)
            Destroy(&SceneObject::Create("Padding"));
        // The step lets the destruction of the padding finish, so that the scene's objects can
        // take up the freed slots.
        w.Step(1);
        w.Listen(w.MakeFloor(0.0f), "floor");
        // The centres are 1.1 apart in height for a diameter of 1, so no two balls touch at the
        // start. The x offsets repeat as 0, 0.3 and 0.6, which makes the falling stack topple into
        // many changing pairs.
        for (int i = 0; i < 6; ++i)
            w.Listen(w.MakeBall("Ball" + std::to_string(i),
                                {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i)},
                                0.5f),
                     "ball" + std::to_string(i));
        w.Step(120);
        return w.journal;
    };
    const std::vector<std::string> first = run(0);
    // Two nearly empty journals would match too easily, so the first run must have recorded plenty
    // of callbacks.
    ASSERT_GT(first.size(), 50u);
    EXPECT_EQ(run(7), first);
    EXPECT_EQ(run(3), first);
}
