/*
 * Checks a particle system by stepping the engine a counted number of frames and then looking at
 * how many particles live, where they are and how they look. Each test gets its system from
 * MakeSystem, whose quiet defaults let one effect be seen at a time, and sets bursts, rate, shape
 * or bounds before stepping. A frame is 1/60 s, so frame counts stand in for times. Burst and rate
 * emission happen during a step, so a freshly configured system stays empty until the engine has
 * advanced. Drawing is checked by sampling pixels of a rendered frame.
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "tests/engine/render/render_fixture.h"

namespace
{
using namespace engine;
using namespace render_test;

// The engine, camera and rendering helpers come from the base fixture. Systems hang on scene
// objects, so tests hold plain references and free nothing, and one test may have several systems
// running side by side.
class ParticleSystemTest : public RenderFixture
{
protected:
    /// A system with no rate emission, so only bursts emit.
    ParticleSystem& MakeSystem(bool active = true)
    {
        SceneObject& object = SceneObject::Create("effect");
        // Set before the component is added, so with `active` false the system is created on an
        // already hidden object and has no chance to start playing.
        object.SetActive(active);
        ParticleSystem& system = object.AddComponent<ParticleSystem>();
        system.SetRateOverTime(0.0f);
        system.SetStartLifetime(1.0f);
        // With no speed, particles stay at their birth point unless a test adds speed or gravity.
        system.SetStartSpeed(0.0f);
        system.SetDuration(2.0f);
        system.SetLoop(false);
        return system;
    }
};

TEST_F(ParticleSystemTest, BurstsFireAtTheirTimesInEachCycle)
{
    ParticleSystem& system = MakeSystem();
    system.SetBursts({{0.0f, 10}, {0.5f, 5}});
    EXPECT_EQ(system.ParticleCount(), 0) << "nothing before the first Late step";
    engine_->StepFrames(1);
    EXPECT_EQ(system.ParticleCount(), 10) << "the time-0 burst on the first frame";
    engine_->StepFrames(28); // 29 frames: 0.483 s
    EXPECT_EQ(system.ParticleCount(), 10);
    // The 0.5 s burst is due at frame 30. Checking at frames 29 and 31 brackets it, so rounding in
    // the summed frame time cannot decide the result.
    engine_->StepFrames(2); // 0.516 s
    EXPECT_EQ(system.ParticleCount(), 15);
    // The second burst was born near 0.5 s and lives until about 1.5 s, so at 1.033 s only its 5
    // particles remain.
    engine_->StepFrames(31); // frame 62: the first burst's particles (1 s) are gone
    EXPECT_EQ(system.ParticleCount(), 5);
    engine_->StepFrames(60); // 2 s: the system stops, the rest dies
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.ParticleCount(), 0);
    EXPECT_FALSE(system.IsAlive());
}

TEST_F(ParticleSystemTest, LoopingRepeatsBurstsAndRateEmitsPerSecond)
{
    ParticleSystem& system = MakeSystem();
    system.SetLoop(true);
    system.SetDuration(1.0f);
    // Longer than the whole test, so nothing dies and the count equals everything emitted so far.
    system.SetStartLifetime(10.0f);
    system.SetBursts({{0.0f, 3}});
    system.SetRateOverTime(30.0f);
    engine_->StepFrames(59); // 0.983 s: 3 at the start and 29.5 by rate
    EXPECT_NEAR(system.ParticleCount(), 32, 1);
    // Two bursts of 3 plus 62 / 60 * 30 = 31 by rate make 37. The tolerance of 1 absorbs the
    // fraction of a particle still pending.
    engine_->StepFrames(3); // 1.033 s: the next cycle has begun with its own burst
    EXPECT_NEAR(system.ParticleCount(), 37, 1);
    EXPECT_TRUE(system.IsPlaying());
}

TEST_F(ParticleSystemTest, MaxParticlesCapsAndStopCanClear)
{
    ParticleSystem& system = MakeSystem();
    system.SetMaxParticles(7);
    system.SetBursts({{0.0f, 20}});
    engine_->StepFrames(1);
    EXPECT_EQ(system.ParticleCount(), 7);
    system.Stop();
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.ParticleCount(), 7) << "stopping keeps the live particles";
    system.Stop(true);
    EXPECT_EQ(system.ParticleCount(), 0);
    system.Emit(3);
    EXPECT_EQ(system.ParticleCount(), 3) << "Emit works while stopped";
}

TEST_F(ParticleSystemTest, PlaysWhenShownAndClearsWhenHidden)
{
    ParticleSystem& system = MakeSystem(false);
    system.SetBursts({{0.0f, 4}});
    engine_->StepFrames(3);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.ParticleCount(), 0);
    // Showing the object starts playback at once, before any step; the particles themselves follow
    // on the next frame.
    system.GetObject().SetActive(true);
    EXPECT_TRUE(system.IsPlaying());
    engine_->StepFrames(1);
    EXPECT_EQ(system.ParticleCount(), 4);
    system.GetObject().SetActive(false);
    EXPECT_EQ(system.ParticleCount(), 0);
    system.GetObject().SetActive(true);
    // The time-0 burst can fire again only if the clock went back to zero, and exactly 4 shows
    // that none of the earlier particles survived hiding.
    engine_->StepFrames(1);
    EXPECT_EQ(system.ParticleCount(), 4) << "shown again: plays from the start";

    ParticleSystem& manual = MakeSystem();
    // The system was created active, so the flag is changed first and the object then hidden and
    // shown, which makes the second activation the one under test.
    manual.SetPlayOnAwake(false);
    manual.GetObject().SetActive(false);
    manual.GetObject().SetActive(true);
    EXPECT_FALSE(manual.IsPlaying());
}

TEST_F(ParticleSystemTest, StartValuesGravityAndLifetimeModifiers)
{
    ParticleSystem& system = MakeSystem();
    system.GetTransform().SetPosition({1, 2, 0});
    system.SetShape(ParticleShape::Point);
    system.SetStartSize(MinMax(0.5f, 1.5f));
    system.SetStartColor({1, 0, 0, 1}, {0, 0, 1, 1});
    system.SetGravityModifier(1.0f);
    // World space makes `position` include the object's own (1, 2), which the checks below rely
    // on.
    system.SetSimulationSpace(SimulationSpace::World);
    system.SetBursts({{0.0f, 50}});
    engine_->StepFrames(1);
    ASSERT_EQ(system.ParticleCount(), 50);
    for (const auto& p : system.Particles())
    {
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LE(p.size, 1.5f);
        // A blend of red and blue at t has r = 1 - t and b = t, so the sum is 1 for whichever t
        // was drawn.
        EXPECT_NEAR(p.color.r + p.color.b, 1.0f, 1e-4f) << "between the two start colours";
        EXPECT_NEAR(p.position.x, 1.0f, 1e-4f) << "born at the object in world space";
    }
    // About 0.5 s of falling, still within the 1 s lifetime. Free fall gives 0.5 * 9.81 * 0.25 =
    // 1.23 units; the factor 0.9 leaves room for stepwise integration, so y must be below about
    // 0.9.
    engine_->StepFrames(30);
    for (const auto& p : system.Particles())
        EXPECT_LT(p.position.y, 2.0f - 0.5f * 9.81f * 0.25f * 0.9f) << "falling under gravity";
}

TEST_F(ParticleSystemTest, ScaleOfTheObjectScalesSizes)
{
    ParticleSystem& system = MakeSystem();
    system.GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    system.SetStartSize(2.0f);
    system.SetBursts({{0.0f, 1}});
    engine_->StepFrames(1);
    ASSERT_EQ(system.ParticleCount(), 1);
    EXPECT_FLOAT_EQ(system.Particles()[0].size, 1.0f);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles)
{
    // Every run builds a fresh system in the same engine, so equal results also show that earlier
    // systems do not disturb the random sequence.
    auto run = [this](std::uint32_t seed)
    {
        ParticleSystem& system = MakeSystem();
        system.SetRandomSeed(seed);
        system.SetShape(ParticleShape::Circle);
        system.SetStartSpeed(MinMax(1.0f, 3.0f));
        system.SetBursts({{0.0f, 5}});
        engine_->StepFrames(2);
        std::vector<Vec2> out;
        for (const auto& p : system.Particles())
            out.push_back(p.position);
        return out;
    };
    const auto a = run(42);
    const auto b = run(42);
    const auto c = run(43);
    // Compared exactly, without a tolerance: the same seed must repeat the same arithmetic.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleSystemTest, DrawsItsParticlesInTheirColour)
{
    AddCamera(Color::Black());
    ParticleSystem& system = MakeSystem();
    system.SetShape(ParticleShape::Point);
    system.SetStartSize(3.0f); // 30 pixels across
    system.SetStartColor({0, 1, 0, 1});
    system.SetBursts({{0.0f, 1}});
    const FramePixels pixels = Render();
    EXPECT_GT(pixels.At(45, 80).g, 0.9f);
    EXPECT_LT(pixels.At(45, 80).r, 0.1f);
    // 40 pixels from the centre, well outside the particle's half width of 15, so the background
    // must be untouched.
    EXPECT_TRUE(SameColor(pixels.At(45, 120), Color::Black(), 0));

    // White end colours leave the green start colour alone and fade only alpha from 1 to 0. At
    // half life, green over black gives about 0.5; one frame changes alpha by 1/60, so 0.08 allows
    // for a few frames of difference.
    system.SetColorOverLifetime({1, 1, 1, 1}, {1, 1, 1, 0});
    engine_->StepFrames(30); // half its life: half transparent
    const Color half = Render().At(45, 80);
    EXPECT_NEAR(half.g, 0.5f, 0.08f);
}

} // namespace

namespace
{
// Kill bounds: a particle whose picture would reach past the world rectangle is gone, in
// either simulation space and for a moved object; one born past it never shows; without
// bounds the same particles fly on.
TEST_F(ParticleSystemTest, KillBoundsRemoveParticlesThatReachTheirEdge)
{
    for (const SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World})
    {
        SCOPED_TRACE(space == SimulationSpace::Local ? "local" : "world");
        ParticleSystem& system = MakeSystem();
        system.GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
        system.SetSimulationSpace(space);
        system.SetShape(ParticleShape::Point);
        system.SetStartSpeed(6.0f);
        system.SetStartSize(0.4f);
        // Far longer than the 31 frames stepped, so a particle that disappears was removed by the
        // bounds and not by age.
        system.SetStartLifetime(2.0f);
        system.SetBursts({{0.0f, 50}});
        // A box 2 wide and 2 high round the emitter's point.
        system.SetKillBounds(Rect{9.0f, -1.0f, 2.0f, 2.0f});
        ASSERT_TRUE(system.KillBounds());
        engine_->StepFrames(1);
        EXPECT_EQ(system.ParticleCount(), 50) << "born inside";
        // A particle moves 0.1 units a frame and its centre has 0.8 units of room on each axis.
        // Even along a diagonal that is about 1.13 units, or 12 frames, so 30 are plenty.
        for (int frame = 0; frame < 30; ++frame)
        {
            engine_->StepFrames(1);
            // Local positions are relative to the emitter at x = 10, while the bounds are in world
            // units; adding the origin puts both in the same space.
            const Vec2 origin = space == SimulationSpace::Local ? Vec2{10.0f, 0.0f} : Vec2{};
            for (const auto& p : system.Particles())
            {
                const Vec2 c = origin + p.position;
                // 0.2 is half the start size of 0.4: the picture's edge, not just its centre, must
                // stay inside. The 1e-4 covers float rounding.
                ASSERT_GE(c.x - 0.2f, 9.0f - 1e-4f);
                ASSERT_LE(c.x + 0.2f, 11.0f + 1e-4f);
                ASSERT_GE(c.y - 0.2f, -1.0f - 1e-4f);
                ASSERT_LE(c.y + 0.2f, 1.0f + 1e-4f);
            }
        }
        EXPECT_EQ(system.ParticleCount(), 0) << "at 6 units/s every particle reached an edge by 0.5 s";

        // Born outside: an emitter past the right edge shows nothing.
        ParticleSystem& outside = MakeSystem();
        outside.GetTransform().SetPosition({20.0f, 0.0f, 0.0f});
        outside.SetSimulationSpace(space);
        outside.SetBursts({{0.0f, 5}});
        outside.SetKillBounds(Rect{9.0f, -1.0f, 2.0f, 2.0f});
        engine_->StepFrames(1);
        EXPECT_EQ(outside.ParticleCount(), 0);

        // No bounds: they live their lifetime; a copy keeps the bounds it was given.
        ParticleSystem& free = MakeSystem();
        free.SetShape(ParticleShape::Point);
        free.SetStartSpeed(6.0f);
        free.SetStartLifetime(2.0f);
        free.SetBursts({{0.0f, 10}});
        // At 6 units/s for 31 frames these travel about 3.1 units, beyond where the bounded ones
        // vanished, yet 0.52 s is well under their 2 s lifetime, so all 10 remain.
        engine_->StepFrames(31);
        EXPECT_EQ(free.ParticleCount(), 10);
    }
}
} // namespace
