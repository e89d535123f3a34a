/*
 * Switches pairs of collision layers on and off and reads a ball's height after some steps to tell
 * whether it still meets the floor. The table test builds a world for each row, while the fixture
 * tests act on the world they inherit, where layer 8 is "BoxLayer" and 9 is "Throw". Later tests
 * change a layer or the matrix under a ball already asleep, which has to wake and fall.
 */
#include "engine/core/debug_log.h"
#include "physics_test_world.h"

#include <utility>
#include <vector>

using namespace physics_test;

namespace
{
/// Drops a ball from 1 m onto a floor at 0 for a second; true when it is still above the floor.
bool Lands(TestWorld& w, SceneObject& ball)
{
    // Sixty steps make one second. A ball that meets nothing drops about 5 m to roughly -4, while
    // one that lands rests with its centre at 0.5, so a threshold of 0 separates the two.
    w.Step(60);
    return TestWorld::Y(ball) > 0.0f;
}
} // namespace

TEST(PhysicsLayers, TheMatrixDecidesWhichLayersCollide)
{
    struct Case
    {
        const char* name;
        const char* ballLayer;
        const char* floorLayer;
        std::vector<std::pair<const char*, const char*>> off;
        bool lands;
    };
    const std::vector<Case> cases = {
        {"every pair collides by default", "BoxLayer", "Default", {}, true},
        {"the pair switched off", "BoxLayer", "Default", {{"BoxLayer", "Default"}}, false},
        {"switched off the other way round", "BoxLayer", "Default", {{"Default", "BoxLayer"}}, false},
        {"another pair switched off", "BoxLayer", "Default", {{"Throw", "Default"}}, true},
        {"a layer against itself", "Throw", "Throw", {{"Throw", "Throw"}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The new world must come before the name lookups below, because its constructor defines
        // the layer names. It also keeps one row's switched-off pairs out of the next.
        TestWorld w;
        for (const auto& [a, b] : c.off)
            EXPECT_TRUE(w.physics.SetLayerCollision(a, b, false));
        SceneObject& floor = w.MakeFloor(0.0f);
        floor.SetLayer(Layers::NameToLayer(c.floorLayer));
        SceneObject& ball = w.MakeBall("Ball", {0.0f, 1.0f});
        // The circle sits on a child of the ball, so setting the root's layer alone would not
        // reach the collider.
        ball.SetLayerRecursively(Layers::NameToLayer(c.ballLayer));
        EXPECT_EQ(Lands(w, ball), c.lands);
    }
}

TEST_F(PhysicsTest, LayersByIndexMatchLayersByNameBothWays)
{
    physics.SetLayerCollision(8, 0, false);
    EXPECT_FALSE(physics.GetLayerCollision(8, 0));
    EXPECT_FALSE(physics.GetLayerCollision(0, 8));
    EXPECT_TRUE(physics.GetLayerCollision(8, 9));
    EXPECT_TRUE(physics.SetLayerCollision("Default", "BoxLayer", true));
    EXPECT_TRUE(physics.GetLayerCollision(8, 0));
    physics.SetLayerCollision(9, 9, false);
    physics.ResetLayerCollisions();
    EXPECT_TRUE(physics.GetLayerCollision(9, 9));
}

TEST_F(PhysicsTest, UnknownLayerNamesAndIndicesAreRefusedAndChangeNothing)
{
    LogCapture log;
    EXPECT_FALSE(physics.SetLayerCollision("BoxLayer", "Nope", false));
    EXPECT_TRUE(log.Contains("unknown physics layer \"Nope\""));
    physics.SetLayerCollision(0, 32, false);
    physics.SetLayerCollision(-1, 0, false);
    // One error comes from the unknown name and one from each bad index, 32 and -1.
    EXPECT_EQ(log.Count(LogChannel::Error), 3);
    for (int a = 0; a < Layers::COUNT; ++a)
        for (int b = 0; b < Layers::COUNT; ++b)
            ASSERT_TRUE(physics.GetLayerCollision(a, b));
    EXPECT_FALSE(physics.GetLayerCollision(0, 32));
}

TEST_F(PhysicsTest, MovingAnObjectToAnotherLayerRefiltersItsColliders)
{
    // The launcher fruit on "Throw" passes through the fruits on "BoxLayer" until it is dropped.
    physics.SetLayerCollision("Throw", "BoxLayer", false);
    SceneObject& floor = MakeFloor(0.0f);
    floor.SetLayer(8);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.52f});
    ball.SetLayerRecursively(9);
    Step(30);
    EXPECT_LT(Y(ball), 0.0f) << "on Throw it falls through";

    ball.GetTransform().SetPosition({0.0f, 2.0f, 0.0f});
    ball.SetLayerRecursively(8);
    Step(90);
    EXPECT_NEAR(Y(ball), 0.5f, 0.02f) << "on BoxLayer it lands";

    // If the ball were still awake here, the last part would not show that a layer change wakes a
    // sleeper.
    ASSERT_FALSE(Body(ball).IsAwake()) << "resting long enough to sleep";
    ball.SetLayerRecursively(9);
    Step(30);
    EXPECT_LT(Y(ball), 0.0f) << "a sleeping body that loses its support falls";
}

TEST_F(PhysicsTest, ChangingTheMatrixUnderASleepingBodyLetsItFall)
{
    SceneObject& floor = MakeFloor(0.0f);
    floor.SetLayer(8);
    SceneObject& ball = MakeBall("Ball", {0.0f, 0.52f});
    ball.SetLayerRecursively(9);
    Listen(ball, "ball");
    Step(120);
    ASSERT_FALSE(Body(ball).IsAwake());
    journal.clear();
    physics.SetLayerCollision(8, 9, false);
    Step(30);
    EXPECT_LT(Y(ball), 0.0f);
    // Comparing the whole journal also rules out a stray Stay or a second Exit.
    EXPECT_EQ(journal, (std::vector<std::string>{"Exit ball <- Floor"}));
}
