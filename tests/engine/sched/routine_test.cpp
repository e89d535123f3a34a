/*
 * Steps a headless engine frame by frame and checks coroutine routines, calls delayed by method
 * name, and the owner object that holds one routine, then checks calendar conversion and Euler
 * angles without an engine. The routine tests share one scene object with a worker component whose
 * step list and counters record what ran. Starting a routine runs it at once up to its first wait;
 * after that it moves only inside StepFrames, at 60 frames per second of engine time. The expected
 * values therefore depend on the exact number of frames stepped before each check.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/math_types.h"
#include "engine/core/owned_routine.h"
#include "engine/sched/clock.h"
#include "engine/sched/delayed_calls.h"
#include "engine/sched/time.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace
{
class Worker : public Component
{
public:
    Worker()
    {
        // Invoke and InvokeRepeating find a method by the string given here, so a delayed call to
        // a name that is not registered is logged and not scheduled.
        RegisterMethod("Tick", &Worker::Tick);
        RegisterMethod("Once", &Worker::Once);
    }

    std::vector<std::string> steps;
    int ticks = 0;
    int onces = 0;
    bool gate = false;

    Routine ISteps()
    {
        steps.push_back("begin");
        co_await WaitSeconds(0.5);
        steps.push_back("half");
        co_await WaitFrames(2);
        steps.push_back("frames");
        // The condition reads the member through `this` each time it is tested, so a test can open
        // the gate between two StepFrames calls.
        co_await WaitUntil([this] { return gate; });
        steps.push_back("gate");
        // Awaiting another routine runs it in the same frame up to its own first wait, and this
        // one goes on in the frame in which the inner one finishes.
        co_await IInner();
        steps.push_back("end");
    }

    Routine IInner()
    {
        steps.push_back("inner");
        co_await NextFrame();
        steps.push_back("inner-done");
    }

    Routine IForever()
    {
        // Has no end of its own, so it runs until something stops it. It counts before it waits,
        // so the start itself already gives one tick.
        for (;;)
        {
            ++ticks;
            co_await NextFrame();
        }
    }

    void Tick() { ++ticks; }
    void Once() { ++onces; }
};

struct RoutineTest : ::testing::Test
{
    // Members are built in the order of declaration, so the engine exists before the object and
    // its worker are created. Both references are unusable once a test has destroyed the object,
    // so such tests end by asking the global scheduler or call list instead.
    Engine engine;
    SceneObject& obj = SceneObject::Create("W");
    Worker& w = obj.AddComponent<Worker>();
};
} // namespace

TEST_F(RoutineTest, RunsSynchronouslyToTheFirstWaitThenFollowsItsWaits)
{
    w.StartRoutine(w.ISteps());
    EXPECT_EQ(w.steps, (std::vector<std::string>{"begin"}));
    engine.StepFrames(29); // 0.483 s
    EXPECT_EQ(w.steps.size(), 1u);
    engine.StepFrames(1);
    EXPECT_EQ(w.steps.back(), "half");
    // The two-frame wait began in frame 30, so frame 31 still shows "half" and frame 32 brings
    // "frames".
    engine.StepFrames(1);
    EXPECT_EQ(w.steps.back(), "half");
    engine.StepFrames(1);
    EXPECT_EQ(w.steps.back(), "frames");
    engine.StepFrames(5);
    EXPECT_EQ(w.steps.back(), "frames");
    w.gate = true;
    engine.StepFrames(1);
    EXPECT_EQ(w.steps, (std::vector<std::string>{"begin", "half", "frames", "gate", "inner"}));
    engine.StepFrames(1);
    EXPECT_EQ(w.steps.back(), "end");
    EXPECT_EQ(w.RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, GameTimeWaitsStopWhilePaused)
{
    w.StartRoutine(w.ISteps());
    // The 60 paused frames would cover the half second twice over. None of them counts, so the
    // full 30 frames are still needed after the pause.
    engine.SetPaused(true);
    engine.StepFrames(60);
    EXPECT_EQ(w.steps.size(), 1u);
    engine.SetPaused(false);
    engine.StepFrames(30);
    EXPECT_EQ(w.steps.back(), "half");
}

TEST_F(RoutineTest, StopsOnDeactivationAndDestroy)
{
    w.StartRoutine(w.IForever());
    engine.StepFrames(3);
    // One tick from the start plus one for each of the three frames.
    EXPECT_EQ(w.ticks, 4);
    obj.SetActive(false);
    EXPECT_EQ(w.RunningRoutineCount(), 0);
    obj.SetActive(true);
    engine.StepFrames(3);
    EXPECT_EQ(w.ticks, 4) << "reactivation does not restart a stopped routine";

    w.StartRoutine(w.IForever());
    Destroy(&obj);
    engine.StepFrames(3);
    EXPECT_EQ(RoutineScheduler::Main().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineMayDestroyItsOwnObject)
{
    struct SelfDestruct : Component
    {
        Routine IRun()
        {
            co_await NextFrame();
            // Destroys the component whose coroutine is executing at this moment. The body still
            // runs on to the next wait, and it must not be resumed from there.
            DestroyImmediate(&GetObject());
            co_await NextFrame();
            ADD_FAILURE() << "resumed after its object was destroyed";
        }
    };
    SceneObject& o = SceneObject::Create("S");
    auto& s = o.AddComponent<SelfDestruct>();
    s.StartRoutine(s.IRun());
    // The first frame destroys the object; the other two would reach the failure line if the
    // routine were still scheduled.
    engine.StepFrames(3);
    EXPECT_EQ(RoutineScheduler::Main().Count(), 0u);
}

TEST_F(RoutineTest, DelayedCallsOnceRepeatingCancelAndDestroy)
{
    w.Invoke("Once", 0.25);
    // First call after 0.1 s, then every 0.2 s: 0.1, 0.3, 0.5 and so on. At 0.3 s that makes two
    // ticks, with the single call at 0.25 s in between.
    w.InvokeRepeating("Tick", 0.1, 0.2);
    EXPECT_TRUE(w.IsInvoking("Once"));
    engine.StepFrames(6); // 0.1 s
    EXPECT_EQ(w.ticks, 1);
    engine.StepFrames(12); // 0.3 s
    EXPECT_EQ(w.ticks, 2);
    EXPECT_EQ(w.onces, 1);
    EXPECT_FALSE(w.IsInvoking("Once"));
    engine.StepFrames(60); // 1.3 s: ticks at 0.5, 0.7, 0.9, 1.1, 1.3
    EXPECT_EQ(w.ticks, 7);

    w.CancelInvoke("Tick");
    EXPECT_FALSE(w.IsInvoking());
    engine.StepFrames(30);
    EXPECT_EQ(w.ticks, 7);

    // Deactivation does not stop delayed calls; destruction does.
    w.InvokeRepeating("Tick", 0.0, 0.1);
    obj.SetActive(false);
    engine.StepFrames(7);
    EXPECT_GE(w.ticks, 8);
    Destroy(&obj);
    engine.StepFrames(1);
    EXPECT_EQ(DelayedCalls::Main().Count(), 0u);
}

TEST_F(RoutineTest, UnknownMethodIsLogged)
{
    LogCapture log;
    w.Invoke("Missing", 0.1);
    EXPECT_TRUE(log.Contains("Missing"));
    EXPECT_FALSE(w.IsInvoking());
}

// A routine kept in a member: a new start stops the one before, Stop and the member's end stop
// it, a copy holds nothing, and it answers "not running" once it finished or its owner was
// switched off (a raw id kept by hand still named it then).
TEST_F(RoutineTest, OwnedRoutineIsOneAtATimeAndEndsWithItsMember)
{
    OwnedRoutine owned;
    owned.Start(w, w.IForever());
    engine.StepFrames(2);
    EXPECT_TRUE(owned.IsRunning());
    owned.Start(w, w.IForever());
    EXPECT_EQ(w.RunningRoutineCount(), 1) << "starting again stops the one before";

    {
        OwnedRoutine copy = owned;
        EXPECT_FALSE(copy.IsRunning()) << "a copy holds nothing";
        // Moving hands the running routine over without a restart, so the end of this scope stops
        // it through `moved`, while `owned` is left empty and can be started again.
        OwnedRoutine moved = std::move(owned);
        EXPECT_TRUE(moved.IsRunning());
        EXPECT_FALSE(owned.IsRunning());
    }
    EXPECT_EQ(w.RunningRoutineCount(), 0) << "the routine stops with the member that holds it";

    owned.Start(w, w.ISteps());
    EXPECT_TRUE(owned.IsRunning());
    owned.Stop();
    EXPECT_FALSE(owned.IsRunning());
    EXPECT_EQ(w.RunningRoutineCount(), 0);

    owned.Start(w, w.IInner());
    // The inner routine waits for one frame only, so it has finished within these two.
    engine.StepFrames(2);
    EXPECT_EQ(w.steps.back(), "inner-done");
    EXPECT_FALSE(owned.IsRunning()) << "finished";

    owned.Start(w, w.IForever());
    obj.SetActive(false);
    EXPECT_FALSE(owned.IsRunning()) << "switched off with its owner";
    owned.Stop(); // harmless once the routine is gone
}

TEST(ClockTest, TicksAndCivilTimesAgree)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        int dayOfWeek;
        int dayOfYear;
    };
    // Days of the week count from Sunday as 0 and days of the year from 1: 1 January 1970 was a
    // Thursday, 4, and 29 February 2000 is day 31 + 29 = 60.
    for (const Case& c : {Case{1, 1, 1, 0, 0, 0, 1, 1}, Case{1970, 1, 1, 0, 0, 0, 4, 1},
                          Case{2000, 2, 29, 23, 59, 59, 2, 60}, Case{2026, 12, 23, 12, 0, 0, 3, 357}})
    {
        SCOPED_TRACE(c.y);
        const std::int64_t ticks = Clock::FromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s);
        const CivilTime civil = Clock::ToCivil(ticks);
        EXPECT_EQ(civil.year, c.y);
        EXPECT_EQ(civil.month, c.mo);
        EXPECT_EQ(civil.day, c.d);
        EXPECT_EQ(civil.hour, c.h);
        EXPECT_EQ(civil.second, c.s);
        EXPECT_EQ(civil.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(civil.dayOfYear, c.dayOfYear);
    }
    EXPECT_EQ(Clock::FromCivil(1970, 1, 1), Clock::UNIX_EPOCH_TICKS);

    const std::int64_t before = Clock::UtcNowTicks();
    Clock::SetOffsetSeconds(3600);
    const std::int64_t after = Clock::UtcNowTicks();
    // The offset is shared by the whole process, so it is put back before anything else reads the
    // clock. The wide tolerance below allows for real time passing between the two readings.
    Clock::SetOffsetSeconds(0);
    EXPECT_NEAR(static_cast<double>(after - before), 3600.0 * Clock::TICKS_PER_SECOND,
                60.0 * Clock::TICKS_PER_SECOND);
}

TEST(MathTest, EulerRoundTrip)
{
    // The last case turns about all three axes, so it also needs both conversions to apply the
    // axes in the same order.
    for (Vec3 e : {Vec3{0, 0, 90}, Vec3{30, 0, 0}, Vec3{0, 45, 0}, Vec3{10, 20, 30}})
    {
        const Vec3 back = Quat::FromEuler(e).EulerDegrees();
        EXPECT_NEAR(back.x, e.x, 1e-3);
        EXPECT_NEAR(back.y, e.y, 1e-3);
        EXPECT_NEAR(back.z, e.z, 1e-3);
    }
}
