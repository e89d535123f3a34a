/*
 * Checks how a rigid body component moves, sleeps and reports contacts as its type, mass, velocity
 * or transform changes. The tests set up objects, advance the world in steps of a sixtieth of a
 * second, and compare the body and its transform with values worked out by hand. Setters such as
 * velocity and impulse are read back at once, whereas a moved transform is checked after the next
 * step. One test runs the same scene in plain Box2D and expects identical positions.
 */
#include "engine/core/debug_log.h"
#include "engine/physics/edge_collider_2d.h"
#include "physics_test_world.h"

#include <box2d/box2d.h>
#include <cmath>
#include <numbers>

using namespace physics_test;

TEST_F(PhysicsTest, AKinematicBodyHoldsStillUnderGravityAndImpacts)
{
    SceneObject& block = SceneObject::Create("Block");
    block.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    RigidBody2D& body = block.AddComponent<RigidBody2D>();
    body.SetBodyType(RigidBodyType2D::Kinematic);
    block.AddComponent<BoxCollider2D>().SetSize({4.0f, 1.0f});
    SceneObject& ball = MakeBall("Ball", {0.0f, 3.0f});
    Body(ball).SetMass(50.0f);
    // The downward impulse must leave the block alone, since a kinematic body does not respond to
    // impulses; the velocity and position checks below would show any effect.
    body.AddImpulse({0.0f, -100.0f});

    Step(120);
    EXPECT_EQ(block.GetTransform().Position(), Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.Velocity(), Vec2(0.0f, 0.0f));
    // The block is 1 m thick and centred on 0, so its top is at 0.5, and the ball's radius of 0.5
    // puts its centre at 1.0.
    EXPECT_NEAR(Y(ball), 1.0f, 0.02f) << "the heavy ball rests on the kinematic block";
}

TEST_F(PhysicsTest, SwitchingDynamicAndKinematicAtRunTime)
{
    SceneObject& ball = MakeBall("Ball", {0.0f, 10.0f});
    RigidBody2D& body = Body(ball);
    Step(30);
    // Thirty steps of gravity give about -4.9, so there is real speed for the switch to remove.
    ASSERT_LT(body.Velocity().y, -4.0f);

    body.SetBodyType(RigidBodyType2D::Kinematic);
    EXPECT_TRUE(body.IsKinematic());
    EXPECT_EQ(body.Velocity(), Vec2(0.0f, 0.0f)) << "switched to kinematic it stops at once";
    const float heldAt = Y(ball);
    Step(30);
    EXPECT_EQ(Y(ball), heldAt);

    body.SetBodyType(RigidBodyType2D::Dynamic);
    Step(1);
    // From rest, one step gives -9.81 / 60, about -0.16. Had the speed from before the switch come
    // back, the result would be near -5.
    EXPECT_NEAR(body.Velocity().y, -9.81f / 60.0f, 1e-5f) << "it falls again from rest";
    EXPECT_LT(Y(ball), heldAt);
}

TEST_F(PhysicsTest, RetypingABodyKeepsItsTouchingPairsWithoutExitOrEnter)
{
    MakeFloor(0.0f);
    SceneObject& lower = MakeBall("Lower", {0.0f, 0.5f});
    // The two centres are 1.0 apart, exactly two radii, and the lower ball just reaches the floor,
    // so both pairs start in contact.
    SceneObject& upper = MakeBall("Upper", {0.0f, 1.5f});
    Body(lower).SetSleepingAllowed(false);
    Listen(upper, "upper");
    Listen(lower, "lower");
    Step(20);
    ASSERT_EQ(Count("Enter upper <- Lower"), 1);
    ASSERT_EQ(Count("Enter lower <- Floor"), 1);

    // Clearing here limits the counts below to what the change of type causes, without the Enter
    // lines from settling.
    journal.clear();
    Body(lower).SetBodyType(RigidBodyType2D::Kinematic);
    Step(1);
    EXPECT_EQ(Count("Stay upper <- Lower"), 1) << "kinematic and dynamic still touch";
    EXPECT_EQ(Count("Exit upper"), 0);
    EXPECT_EQ(Count("Enter"), 0);
    EXPECT_EQ(Count("Exit lower <- Floor"), 1) << "kinematic and static never touch in Box2D";

    journal.clear();
    Body(lower).SetBodyType(RigidBodyType2D::Dynamic);
    Step(1);
    EXPECT_EQ(Count("Enter lower <- Floor"), 1);
    // The prefix matches both listeners, so this also shows that the upper ball's pair survived
    // the second change.
    EXPECT_EQ(Count("Exit"), 0);
}

TEST_F(PhysicsTest, AKinematicBodyFollowsItsTransformLikeTheLauncherFruit)
{
    SceneObject& fruit = MakeBall("Fruit", {0.0f, 5.0f});
    RigidBody2D& body = Body(fruit);
    body.SetBodyType(RigidBodyType2D::Kinematic);
    Circle(fruit).SetEnabled(false);
    for (int i = 1; i <= 5; ++i)
    {
        Vec3 p = fruit.GetTransform().Position();
        p.x += 0.25f;
        fruit.GetTransform().SetPosition(p);
        Step(1);
        // The body takes its position from the transform during the step, so after the third pass,
        // for example, it stands at 0.75.
        EXPECT_FLOAT_EQ(body.Position().x, 0.25f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(body.Position().y, 5.0f);
    }
    // Dropped: dynamic with its collider on.
    body.SetBodyType(RigidBodyType2D::Dynamic);
    Circle(fruit).SetEnabled(true);
    Step(10);
    // Being carried sideways leaves no horizontal speed behind: the dropped fruit stays at 1.25 in
    // x and only falls.
    EXPECT_FLOAT_EQ(body.Position().x, 1.25f);
    EXPECT_LT(body.Position().y, 5.0f);
}

TEST_F(PhysicsTest, GravityVelocityAndFreeFall)
{
    SceneObject& ball = MakeBall("Ball", {0.0f, 100.0f});
    Step(60);
    EXPECT_NEAR(Body(ball).Velocity().y, -9.81f, 1e-3f) << "one second of free fall";
    EXPECT_FLOAT_EQ(Y(ball), Body(ball).Position().y);

    // Without gravity the velocity stays constant, so 3 m/s over sixty steps covers 3 m.
    physics.SetGravity({0.0f, 0.0f});
    Body(ball).SetVelocity({3.0f, 0.0f});
    const float x = ball.GetTransform().Position().x;
    Step(60);
    EXPECT_NEAR(ball.GetTransform().Position().x - x, 3.0f, 1e-3f);
    EXPECT_EQ(physics.Gravity(), Vec2(0.0f, 0.0f));

    physics.SetGravity({0.0f, -10.0f});
    // World gravity is on again at this point, so only the scale of 0 can be what keeps the ball
    // still.
    Body(ball).SetGravityScale(0.0f);
    Body(ball).SetVelocity({0.0f, 0.0f});
    Step(30);
    EXPECT_EQ(Body(ball).Velocity(), Vec2(0.0f, 0.0f)) << "a gravity scale of 0 floats";
}

TEST_F(PhysicsTest, MassImpulsesAndForces)
{
    // With gravity off, the y velocity measured below comes from the force alone.
    physics.SetGravity({0.0f, 0.0f});
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.0f}, 0.5f);
    RigidBody2D& body = Body(ball);
    EXPECT_NEAR(body.Mass(), std::numbers::pi_v<float> * 0.25f, 1e-5f) << "density 1 × area";
    EXPECT_TRUE(body.UsesAutoMass());

    body.SetMass(2.0f);
    EXPECT_FLOAT_EQ(body.Mass(), 2.0f);
    body.AddImpulse({4.0f, 0.0f});
    // 4 / 2 kg gives 2 m/s, read before any step has run.
    EXPECT_FLOAT_EQ(body.Velocity().x, 2.0f) << "an impulse changes the velocity at once";

    body.SetVelocity({0.0f, 0.0f});
    body.AddForce({0.0f, 120.0f});
    Step(1);
    // 120 / 2 kg / 60 gives 1 m/s. The second step leaves that unchanged, which it would not if
    // the force were still acting.
    EXPECT_NEAR(body.Velocity().y, 1.0f, 1e-5f) << "F / m × dt for one step";
    Step(1);
    EXPECT_NEAR(body.Velocity().y, 1.0f, 1e-5f) << "a force lasts one step";

    body.SetAutoMass();
    EXPECT_NEAR(body.Mass(), std::numbers::pi_v<float> * 0.25f, 1e-5f);

    LogCapture log;
    body.SetMass(-1.0f);
    body.SetVelocity({NAN, 0.0f});
    // The negative mass and the NaN velocity each give one warning and are dropped, so the
    // automatic mass and a finite velocity remain.
    EXPECT_EQ(log.Count(LogChannel::Warning), 2);
    EXPECT_TRUE(body.UsesAutoMass());
    EXPECT_TRUE(std::isfinite(body.Velocity().x));
}

TEST_F(PhysicsTest, CentreOfMassSetInTheBodysFrame)
{
    physics.SetGravity({0.0f, 0.0f});
    SceneObject& ball = MakeBall("Ball", {2.0f, 3.0f});
    RigidBody2D& body = Body(ball);
    EXPECT_EQ(body.CenterOfMass(), Vec2(0.0f, 0.0f));
    body.SetCenterOfMass({0.0f, -0.25f});
    EXPECT_EQ(body.CenterOfMass(), Vec2(0.0f, -0.25f));
    EXPECT_EQ(body.WorldCenterOfMass(), Vec2(2.0f, 2.75f));

    // A quarter turn takes the local offset (0, -0.25) to (0.25, 0), which moves the world centre
    // from (2, 2.75) to (2.25, 3). The step is what hands the new rotation to the body.
    ball.GetTransform().SetRotation(Quat::FromZDegrees(90.0f));
    Step(1);
    EXPECT_NEAR(body.WorldCenterOfMass().x, 2.25f, 1e-5f) << "it turns with the body";
    EXPECT_NEAR(body.WorldCenterOfMass().y, 3.0f, 1e-5f);
    EXPECT_NEAR(body.Rotation(), 90.0f, 1e-4f);

    // An off-centre mass makes a pushed body turn.
    body.SetMass(1.0f);
    body.AddImpulse({1.0f, 0.0f});
    EXPECT_FLOAT_EQ(body.Velocity().x, 1.0f);
    body.ResetCenterOfMass();
    EXPECT_EQ(body.CenterOfMass(), Vec2(0.0f, 0.0f));
}

TEST_F(PhysicsTest, BodiesSleepAsBoxDoesAndWakeOnRequest)
{
    MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.51f});
    RigidBody2D& body = Body(ball);
    EXPECT_TRUE(body.IsAwake());
    // Ninety steps are 1.5 s: a drop of 1 cm, then more than the half second of rest that sleeping
    // needs.
    Step(90);
    EXPECT_FALSE(body.IsAwake()) << "half a second at rest puts it to sleep";
    EXPECT_TRUE(body.IsSleeping());
    body.WakeUp();
    EXPECT_TRUE(body.IsAwake());
    body.Sleep();
    EXPECT_FALSE(body.IsAwake());
    body.AddImpulse({0.0f, 1.0f});
    EXPECT_TRUE(body.IsAwake()) << "an impulse wakes it";

    body.SetSleepingAllowed(false);
    // This runs longer than the ninety steps that put the same ball to sleep above, so staying
    // awake is due to the setting.
    Step(120);
    EXPECT_TRUE(body.IsAwake());
}

TEST_F(PhysicsTest, MovingASleepingBodyByItsTransformTeleportsAndWakesIt)
{
    MakeFloor(0.0f);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.51f});
    Step(90);
    ASSERT_FALSE(Body(ball).IsAwake());
    ball.GetTransform().SetPosition({3.0f, 4.0f, 0.0f});
    Step(1);
    EXPECT_TRUE(Body(ball).IsAwake());
    EXPECT_FLOAT_EQ(Body(ball).Position().x, 3.0f);
    // A y already below 4 shows that the woken body was simulated in the same step that moved it.
    EXPECT_LT(Body(ball).Position().y, 4.0f);
}

TEST_F(PhysicsTest, PosesGoBackToTransformsUnderMovedTurnedAndScaledParents)
{
    SceneObject& root = SceneObject::Create("BoxRoot");
    root.GetTransform().SetPosition({10.0f, 5.0f, 2.0f});
    root.GetTransform().SetRotation(Quat::FromZDegrees(90.0f));
    root.GetTransform().SetLocalScale({2.0f, 2.0f, 1.0f});
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.0f}, 0.5f, &root);
    ball.GetTransform().SetLocalPosition({1.0f, 0.0f, -1.0f});
    // The local position (1, 0, -1) is scaled to (2, 0, -1), turned 90 degrees to (0, 2, -1) and
    // shifted by the parent to (10, 7, 1).
    const Vec3 start = ball.GetTransform().Position();
    EXPECT_NEAR(start.x, 10.0f, 1e-5f);
    EXPECT_NEAR(start.y, 7.0f, 1e-5f);
    EXPECT_NEAR(Circle(ball).EffectiveRadius(), 1.0f, 1e-6f) << "the parent's scale of 2";

    Step(30);
    // The simulation works in world space, so writing the pose back has to undo the parent's move,
    // turn and scale. An error there would show up as a gap between these two positions.
    const Vec2 p = Body(ball).Position();
    const Vec3 world = ball.GetTransform().Position();
    EXPECT_NEAR(world.x, p.x, 1e-4f);
    EXPECT_NEAR(world.y, p.y, 1e-4f);
    EXPECT_NEAR(world.z, 1.0f, 1e-5f) << "z stays where it was";
    EXPECT_NEAR(p.x, 10.0f, 1e-4f) << "gravity pulls along the world's y, not the parent's";
    EXPECT_LT(p.y, 7.0f);
    EXPECT_NEAR(ball.GetTransform().LocalPosition().z, -1.0f, 1e-5f);
}

namespace
{
/// The scene of the benchmark, small: balls falling into a box of three walls.
constexpr int BALLS = 20;
// Fills rows of eight from the left, so ball 9 starts at (-1.45, 2.6). The spacing of 0.55 exceeds
// the largest sum of neighbouring radii, 0.26 + 0.28, so no two balls overlap at the start.
Vec2 BallStart(int i)
{
    return {-2.0f + 0.55f * static_cast<float>(i % 8), 2.0f + 0.6f * static_cast<float>(i / 8)};
}
// Radii run from 0.20 to 0.28 and repeat every five balls, so the pile is not made of equal
// circles.
float BallRadius(int i)
{
    return 0.2f + 0.02f * static_cast<float>(i % 5);
}
} // namespace

// Both worlds must receive the same bodies in the same order, walls first and then balls by index,
// because Box2D's results depend on the order in which contacts are solved. A change to the
// layer's defaults has to be repeated in the raw set-up, or the positions drift apart.
TEST_F(PhysicsTest, OurLayerStepsExactlyAsRawBox2DDoes)
{
    // Raw Box2D, built as our layer builds it: a static body per wall, the balls' bodies with
    // their circle fixtures, the same defaults (friction 0.4, density 1, angular damping 0.05).
    b2World raw(b2Vec2(0.0f, -9.81f));
    const Vec2 walls[3][2] = {
        {{-3.0f, 0.0f}, {3.0f, 0.0f}}, {{-3.0f, 0.0f}, {-3.0f, 6.0f}}, {{3.0f, 0.0f}, {3.0f, 6.0f}}};
    for (const auto& w : walls)
    {
        b2BodyDef def;
        b2Body* body = raw.CreateBody(&def);
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(w[0].x, w[0].y), b2Vec2(w[1].x, w[1].y));
        b2FixtureDef fd;
        fd.shape = &edge;
        // Friction, density and the balls' angular damping are spelled out because Box2D's own
        // defaults differ from them: 0.2, 0 and 0.
        fd.friction = 0.4f;
        fd.density = 1.0f;
        body->CreateFixture(&fd);
    }
    std::vector<b2Body*> rawBalls;
    for (int i = 0; i < BALLS; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(BallStart(i).x, BallStart(i).y);
        def.angularDamping = 0.05f;
        b2Body* body = raw.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = BallRadius(i);
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.friction = 0.4f;
        fd.density = 1.0f;
        body->CreateFixture(&fd);
        rawBalls.push_back(body);
    }

    for (const auto& w : walls)
        SceneObject::Create("Wall").AddComponent<EdgeCollider2D>().SetPoints({w[0], w[1]});
    std::vector<SceneObject*> balls;
    for (int i = 0; i < BALLS; ++i)
        balls.push_back(&MakeBall("Ball" + std::to_string(i), BallStart(i), BallRadius(i)));
    Listen(*balls[0], "first");

    for (int step = 0; step < 180; ++step)
    {
        // The time step and both iteration counts come from the engine's constants, so tuning them
        // changes both worlds alike.
        raw.Step(Time::FIXED_DELTA_TIME, PhysicsWorld::VELOCITY_ITERATIONS,
                 PhysicsWorld::POSITION_ITERATIONS);
        Step(1);
    }
    for (int i = 0; i < BALLS; ++i)
    {
        SCOPED_TRACE(i);
        const b2Vec2 expected = rawBalls[static_cast<std::size_t>(i)]->GetPosition();
        // Compared without a tolerance: even a rounding difference in how the layer feeds Box2D
        // would grow over 180 steps of collisions.
        EXPECT_EQ(Body(*balls[static_cast<std::size_t>(i)]).Position(), Vec2(expected.x, expected.y));
        EXPECT_EQ(balls[static_cast<std::size_t>(i)]->GetTransform().Position().xy(),
                  Vec2(expected.x, expected.y));
    }
    // Confirms that the first ball really touched something, so the match was reached with
    // contacts and callbacks at work.
    EXPECT_GT(Count("Enter first"), 0);
}

TEST_F(PhysicsTest, ABodyOutOfTheSimulationNeitherMovesNorTouches)
{
    struct Case
    {
        const char* name;
        void (*takeOut)(RigidBody2D&);
        void (*putBack)(RigidBody2D&);
    };
    for (const Case& c : {Case{"simulated flag", [](RigidBody2D& b) { b.SetSimulated(false); },
                               [](RigidBody2D& b) { b.SetSimulated(true); }},
                          Case{"component switched off", [](RigidBody2D& b) { b.SetEnabled(false); },
                               [](RigidBody2D& b) { b.SetEnabled(true); }}})
    {
        SCOPED_TRACE(c.name);
        journal.clear();
        SceneObject& floor = MakeFloor(0.0f, std::string("Floor ") + c.name);
        // Moves the floor under the ball at x = 100; a y of -0.5 keeps its top at 0.
        floor.GetTransform().SetPosition({100.0f, -0.5f, 0.0f});
        SceneObject& ball = MakeBall("Ball", {100.0f, 0.52f});
        Listen(floor, "floor");
        Step(10);
        ASSERT_EQ(Count("Enter floor"), 1);

        c.takeOut(Body(ball));
        EXPECT_TRUE(Circle(ball).IsInSimulation()) << "the collider stays on its body";
        // The transform is moved while the body is out, so the return has to pick up the new
        // height of 3 instead of the old place on the floor.
        ball.GetTransform().SetPosition({100.0f, 3.0f, 0.0f});
        Step(30);
        EXPECT_FLOAT_EQ(Y(ball), 3.0f) << "no gravity while out";
        EXPECT_EQ(Count("Exit floor"), 1);

        c.putBack(Body(ball));
        Step(90);
        EXPECT_NEAR(Y(ball), 0.5f, 0.02f) << "back in, from where its transform put it";
        // The journal is not cleared within a case, so this counts the first landing and the one
        // after the return.
        EXPECT_EQ(Count("Enter floor"), 2);
        // Both cases share one world and the same spot, so this pair has to go before the next is
        // built. The clear at the top of the loop drops whatever their removal writes to the
        // journal.
        Destroy(&ball);
        Destroy(&floor);
        Step(1);
    }
}

TEST_F(PhysicsTest, AStaticRigidBodyStaysWhereItIsPut)
{
    SceneObject& ledge = SceneObject::Create("Ledge");
    RigidBody2D& body = ledge.AddComponent<RigidBody2D>();
    ledge.AddComponent<BoxCollider2D>().SetSize({4.0f, 1.0f});
    SceneObject& ball = MakeBall("Ball", {0.0f, 2.0f});
    body.SetBodyType(RigidBodyType2D::Static);
    // At 5 m/s the ledge would travel 7.5 m in these ninety steps and leave the ball without
    // support.
    body.SetVelocity({5.0f, 0.0f});
    Step(90);
    EXPECT_EQ(ledge.GetTransform().Position(), Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.Velocity(), Vec2(0.0f, 0.0f)) << "a static body takes no velocity";
    EXPECT_NEAR(Y(ball), 1.0f, 0.02f);
}
