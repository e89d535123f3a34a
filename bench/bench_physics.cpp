/** @file
 * The physics layer against raw Box2D on one scene: 150 circles (0.25 to 0.45 m) dropped
 * into an open box 8 m wide and left to settle for 600 fixed steps (10 s of game time).
 *
 * Both sides build the same Box2D world (same bodies, fixtures and defaults, in the same
 * order), so they simulate exactly the same thing; each benchmark checks that its final
 * positions match the raw run. The timed part is the 600 steps only. Our layer runs them as
 * engine frames (one fixed step each): transform sync in and out, contact bookkeeping and,
 * in the listener variant, a contact listener on every circle as fruits have.
 *
 * After the runs the program prints ours / raw for each variant (target: at most 1.2).
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/circle_collider_2d.h"
#include "engine/physics/contact_listener_2d.h"
#include "engine/physics/edge_collider_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body_2d.h"
#include "engine/sched/time.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace
{
constexpr int CIRCLES = 150;
constexpr int STEPS = 600;
constexpr float HALF_WIDTH = 4.0f;
constexpr float WALL_HEIGHT = 16.0f;

Vec2 Start(int i)
{
    // Rows of 8, staggered so that the pile does not stack in columns.
    const int row = i / 8;
    const int col = i % 8;
    return {-3.5f + static_cast<float>(col) + (row % 2 == 0 ? 0.0f : 0.25f),
            1.0f + 0.95f * static_cast<float>(row)};
}
float Radius(int i)
{
    return 0.25f + 0.05f * static_cast<float>(i % 5);
}

const Vec2 WALLS[3][2] = {{{-HALF_WIDTH, 0.0f}, {HALF_WIDTH, 0.0f}},
                          {{-HALF_WIDTH, 0.0f}, {-HALF_WIDTH, WALL_HEIGHT}},
                          {{HALF_WIDTH, 0.0f}, {HALF_WIDTH, WALL_HEIGHT}}};

// Raw Box2D -------------------------------------------------------------------------------------

struct RawScene
{
    std::unique_ptr<b2World> world;
    std::vector<b2Body*> circles;
};

/// The world our layer builds for the same scene: one static body per wall (a collider
/// without a rigid body), then each circle's body and fixture, with our defaults.
RawScene BuildRaw()
{
    RawScene s;
    s.world = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    for (const auto& w : WALLS)
    {
        b2BodyDef def;
        b2Body* body = s.world->CreateBody(&def);
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(w[0].x, w[0].y), b2Vec2(w[1].x, w[1].y));
        b2FixtureDef fd;
        fd.shape = &edge;
        fd.friction = 0.4f;
        fd.density = 1.0f;
        body->CreateFixture(&fd);
    }
    for (int i = 0; i < CIRCLES; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(Start(i).x, Start(i).y);
        def.angularDamping = 0.05f;
        b2Body* body = s.world->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = Radius(i);
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.friction = 0.4f;
        fd.density = 1.0f;
        body->CreateFixture(&fd);
        s.circles.push_back(body);
    }
    return s;
}

void StepRaw(RawScene& s)
{
    for (int i = 0; i < STEPS; ++i)
        s.world->Step(Time::FIXED_DELTA_TIME, PhysicsWorld::VELOCITY_ITERATIONS,
                      PhysicsWorld::POSITION_ITERATIONS);
}

/// Final positions of the raw run, for the checks.
const std::vector<b2Vec2>& RawResult()
{
    static const std::vector<b2Vec2> result = []
    {
        RawScene s = BuildRaw();
        StepRaw(s);
        std::vector<b2Vec2> out;
        for (b2Body* b : s.circles)
            out.push_back(b->GetPosition());
        return out;
    }();
    return result;
}

// Our layer ---------------------------------------------------------------------------------------

/// What a fruit does with its contacts: look at the other object and its tag.
class FruitListener : public Component, public ContactListener2D
{
public:
    FruitListener() { m_frameCalls = false; } // it only listens
    static inline long s_calls = 0;

protected:
    void OnCollisionEnter2D(const Collision2D& c) override { Look(c); }
    void OnCollisionStay2D(const Collision2D& c) override { Look(c); }

private:
    static void Look(const Collision2D& c)
    {
        if (SceneObject* other = c.GetObject(); other && other->CompareTag("Box"))
            ++s_calls;
    }
};

/// Objects are set up switched off and then switched on, as a scene builder or a template
/// clone does, so that each Box2D body and fixture is made once, with its final shape.
std::vector<RigidBody2D*> BuildOurs(bool listeners)
{
    for (const auto& w : WALLS)
    {
        SceneObject& wall = SceneObject::Create("Wall");
        wall.SetActive(false);
        wall.AddComponent<EdgeCollider2D>().SetPoints({w[0], w[1]});
        wall.SetActive(true);
    }
    std::vector<RigidBody2D*> bodies;
    for (int i = 0; i < CIRCLES; ++i)
    {
        // As a fruit: the body on the root tagged "Box", the circle on a child.
        SceneObject& fruit = SceneObject::Create("Fruit");
        fruit.SetActive(false);
        fruit.SetTag("Box");
        fruit.GetTransform().SetPosition({Start(i).x, Start(i).y, 0.0f});
        bodies.push_back(&fruit.AddComponent<RigidBody2D>());
        SceneObject::Create("Collider", &fruit).AddComponent<CircleCollider2D>().SetRadius(Radius(i));
        if (listeners)
            fruit.AddComponent<FruitListener>();
        fruit.SetActive(true);
    }
    return bodies;
}

double MatchesRaw(const std::vector<RigidBody2D*>& bodies)
{
    const auto& expected = RawResult();
    for (std::size_t i = 0; i < bodies.size(); ++i)
    {
        const Vec2 p = bodies[i]->Position();
        const Vec3 t = bodies[i]->GetTransform().Position();
        if (p.x != expected[i].x || p.y != expected[i].y || t.x != p.x || t.y != p.y)
            return 0.0;
    }
    return 1.0;
}
} // namespace

static void BM_Settle150_RawBox2D(benchmark::State& state)
{
    double matches = 1.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        RawScene scene = BuildRaw();
        state.ResumeTiming();
        StepRaw(scene);
        state.PauseTiming();
        for (std::size_t i = 0; i < scene.circles.size(); ++i)
            if (scene.circles[i]->GetPosition().x != RawResult()[i].x)
                matches = 0.0;
        scene.world.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(STEPS),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["matches_raw"] = matches;
}

static void SettleOurs(benchmark::State& state, bool listeners)
{
    double matches = 1.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            auto engine = std::make_unique<Engine>();
            PhysicsWorld::Install(*engine);
            const std::vector<RigidBody2D*> bodies = BuildOurs(listeners);
            state.ResumeTiming();
            engine->StepFrames(STEPS, Time::FIXED_DELTA_TIME);
            state.PauseTiming();
            matches = std::min(matches, MatchesRaw(bodies));
            engine.reset();
        }
        state.ResumeTiming();
    }
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(STEPS),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["matches_raw"] = matches;
}

static void BM_Settle150_OurLayer(benchmark::State& state)
{
    SettleOurs(state, false);
}
static void BM_Settle150_OurLayerWithListeners(benchmark::State& state)
{
    SettleOurs(state, true);
}

/// Both in every iteration, one after the other, so that a busy machine slows both alike.
/// The benchmark's time is ours; the counters give both per step and their ratio.
static void BM_Settle150_SideBySide(benchmark::State& state)
{
    const bool listeners = state.range(0) != 0;
    double rawSeconds = 0.0;
    double oursSeconds = 0.0;
    double matches = 1.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        RawScene raw = BuildRaw();
        const auto r0 = Clock::now();
        StepRaw(raw);
        const auto r1 = Clock::now();
        raw.world.reset();

        auto engine = std::make_unique<Engine>();
        PhysicsWorld::Install(*engine);
        const std::vector<RigidBody2D*> bodies = BuildOurs(listeners);
        const auto o0 = Clock::now();
        engine->StepFrames(STEPS, Time::FIXED_DELTA_TIME);
        const auto o1 = Clock::now();
        matches = std::min(matches, MatchesRaw(bodies));
        engine.reset();

        const double r = std::chrono::duration<double>(r1 - r0).count();
        const double o = std::chrono::duration<double>(o1 - o0).count();
        rawSeconds += r;
        oursSeconds += o;
        state.SetIterationTime(o);
    }
    const double steps = static_cast<double>(state.iterations()) * STEPS;
    state.counters["raw_us_per_step"] = rawSeconds / steps * 1e6;
    state.counters["ours_us_per_step"] = oursSeconds / steps * 1e6;
    state.counters["ratio"] = oursSeconds / rawSeconds;
    state.counters["matches_raw"] = matches;
    state.SetLabel(listeners ? "a listener on every circle" : "no listeners");
}

BENCHMARK(BM_Settle150_RawBox2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settle150_OurLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settle150_OurLayerWithListeners)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settle150_SideBySide)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

namespace
{
/// Prints as usual and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "mean")
                continue;
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (auto it = run.counters.find("ratio"); it != run.counters.end())
                sideBySide[run.run_name.function_name + "/" + run.run_name.args + " (" + run.report_label +
                           ")"] = it->second.value;
        }
    }

    std::map<std::string, double> times;
    std::map<std::string, double> sideBySide;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto raw = reporter.times.find("BM_Settle150_RawBox2D");
    if (raw != reporter.times.end() && raw->second > 0.0)
        for (const char* ours : {"BM_Settle150_OurLayer", "BM_Settle150_OurLayerWithListeners"})
            if (auto it = reporter.times.find(ours); it != reporter.times.end())
                std::printf("%s / raw Box2D = %.3f (target: at most 1.2)\n", ours, it->second / raw->second);
    for (const auto& [name, ratio] : reporter.sideBySide)
        std::printf("%s: ours / raw Box2D = %.3f (target: at most 1.2)\n", name.c_str(), ratio);
    benchmark::Shutdown();
    return 0;
}
