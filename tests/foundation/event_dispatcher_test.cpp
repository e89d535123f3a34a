/** @file
 * Named events with their object-bound subscriptions, delayed triggers driven by frames, and
 * the message, object and component pools.
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "foundation/component_pool.h"
#include "foundation/event_dispatcher.h"
#include "foundation/message.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace foundation;

namespace
{
using engine::SceneObject;

// Gives each test its own engine and call record. Subscriptions are static and outlive a test,
// while the recorded callbacks point into this fixture, so they have to be dropped before it is
// destroyed. TearDown runs before the members are destroyed, so the engine is still alive during
// the resets.
struct EventDispatcherTest : ::testing::Test
{
    engine::Engine engine;
    std::vector<std::string> calls;

    void TearDown() override
    {
        // Each argument list has its own set of events and needs its own Reset. A test that uses
        // another argument list must add a line here.
        EventDispatcher<>::Reset();
        EventDispatcher<int>::Reset();
        EventDispatcher<int, std::string>::Reset();
    }
    EventDispatcher<>::Func Recorder(std::string name)
    {
        // The name is captured by value because the callback outlives this call; only the fixture
        // pointer has to stay valid.
        return [this, name] { calls.push_back(name); };
    }
};

TEST_F(EventDispatcherTest, SameCallbackTwiceIsCalledTwiceAndOneRemoveTakesOneAway)
{
    auto f = Recorder("f");
    EventDispatcher<>::Add("e", nullptr, f);
    EventDispatcher<>::Add("e", nullptr, Recorder("g"));
    EventDispatcher<>::Add("e", nullptr, f);
    EventDispatcher<>::Trigger("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"f", "g", "f"}));

    calls.clear();
    // The result f, g shows that the later of the two registrations is taken away; removing the
    // first one would leave g, f.
    EventDispatcher<>::Remove("e", f);
    EventDispatcher<>::Trigger("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"f", "g"}));

    // A callback made alike is another callback: removing it changes nothing.
    calls.clear();
    EventDispatcher<>::Remove("e", Recorder("f"));
    EventDispatcher<>::Trigger("e");
    EventDispatcher<>::Trigger("nobody-added-this");
    EXPECT_EQ(calls.size(), 2u);
}

// The same name "e" is used in three argument forms. A trigger reaches only the listeners of its
// own form, so "none" never shows up in seen.
TEST_F(EventDispatcherTest, ArgumentFormsKeepTheirOwnEventsAndSurviveClear)
{
    std::vector<std::string> seen;
    EventDispatcher<int>::Add("e", nullptr, [&](int v) { seen.push_back("int " + std::to_string(v)); });
    EventDispatcher<int, std::string>::Add(
        "e", nullptr, [&](int v, std::string s) { seen.push_back(s + std::to_string(v)); });
    EventDispatcher<>::Add("e", nullptr, [&] { seen.push_back("none"); });
    EventDispatcher<int>::Trigger("e", 4);
    EventDispatcher<int, std::string>::Trigger("e", 5, "pair ");
    EXPECT_EQ(seen, (std::vector<std::string>{"int 4", "pair 5"}));

    int clearCalls = 0;
    // A clear callback works once: Clear runs it and drops it with the other events, so the second
    // Clear leaves the count at 1. The int form is not touched and still counts one listener.
    EventDispatcher<>::AddOnClear(nullptr, [&] { ++clearCalls; });
    EventDispatcher<>::Clear();
    EXPECT_EQ(clearCalls, 1);
    EXPECT_FALSE(EventDispatcher<>::HasEvent("e"));
    EXPECT_FALSE(EventDispatcher<>::HasEvent(EventDispatcher<>::EVENT_DISPATCHER_CLEAR));
    EventDispatcher<>::Clear();
    EXPECT_EQ(clearCalls, 1);
    EXPECT_EQ(EventDispatcher<int>::Count("e"), 1);
}

TEST_F(EventDispatcherTest, TriggerRunsOverASnapshotSoCallbacksMayChangeTheList)
{
    EventDispatcher<>::Func second = Recorder("second");
    // While the trigger runs, the list changes from first, second to first, late. The pass still
    // calls second, already removed, and does not call late.
    EventDispatcher<>::Func first = [&]
    {
        calls.push_back("first");
        EventDispatcher<>::Remove("e", second);
        EventDispatcher<>::Add("e", nullptr, Recorder("late"));
    };
    EventDispatcher<>::Add("e", nullptr, first);
    EventDispatcher<>::Add("e", nullptr, second);
    EventDispatcher<>::Trigger("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(EventDispatcherTest, DelayedTriggerCallsTheListAsItWasAtTheCall)
{
    std::vector<int> values;
    EventDispatcher<int>::Func f = [&](int v) { values.push_back(v); };
    EventDispatcher<int>::Add("later", nullptr, f);
    EventDispatcher<int>::TriggerDelayed("later", 0.5f, 7);
    // Removing the callback after the delayed trigger was posted does not cancel the call; the
    // value 7 still arrives.
    EventDispatcher<int>::Remove("later", f);
    // 29 frames must fall short of 0.5 seconds and 31 must reach it. This brackets the due time
    // without tying the test to one exact frame.
    engine.StepFrames(29);
    EXPECT_TRUE(values.empty());
    engine.StepFrames(2);
    EXPECT_EQ(values, std::vector<int>{7});

    // Nobody listens at the call: nothing is posted, even if someone comes later.
    EventDispatcher<int>::TriggerDelayed("later", 0.0f, 8);
    EventDispatcher<int>::Add("later", nullptr, f);
    engine.StepFrames(2);
    EXPECT_EQ(values, std::vector<int>{7});
}

TEST_F(EventDispatcherTest, DestroyingTheOwnerEndsItsSubscriptionsOnly)
{
    SceneObject& owner = SceneObject::Create("owner");
    SceneObject& inactive = SceneObject::Create("inactive");
    // Deactivated before it subscribes and never activated again, so the test also covers an owner
    // that is inactive for the whole life of its subscription.
    inactive.SetActive(false);
    EventDispatcher<>::Add("e", &owner, Recorder("owned"));
    EventDispatcher<>::Add("e", &owner, Recorder("owned too"));
    EventDispatcher<>::Add("e", &inactive, Recorder("never active"));
    EventDispatcher<>::Add("e", nullptr, Recorder("free"));
    // Every subscription with an owner attaches its own EventRemover, so two calls to Add give two
    // components on the same object.
    EXPECT_EQ(owner.GetComponents<EventRemover>().size(), 2u);

    engine::Destroy(&owner);
    engine::Destroy(&inactive);
    // A frame runs between Destroy and Trigger, so the test demands nothing about the moment right
    // after Destroy.
    engine.StepFrames(1);
    EventDispatcher<>::Trigger("e");
    EXPECT_EQ(calls, std::vector<std::string>{"free"});
}

// Empty on purpose: the pool test looks only at the object that carries the component.
class Slot : public engine::Component
{
};

TEST_F(EventDispatcherTest, MessagePoolKeepsFiftyAndIgnoresASecondRecycle)
{
    auto& pool = Message::sPool();
    std::vector<std::shared_ptr<Message>> used;
    // The pool is static and may hold messages from earlier use. Returning 51 fills it to its
    // limit whatever it held before, which is why the exact count is compared only after the
    // recycling.
    for (int i = 0; i < 51; ++i)
        used.push_back(Message::Obtain(i, i + 1, i + 2, std::string("payload")));
    // A message in use links to itself. For i = 3 the arguments are 3, 4 and 5, so arg2 is 5.
    EXPECT_EQ(used[3]->next(), used[3].get());
    EXPECT_EQ(used[3]->arg2, 5);
    const int poolBefore = pool.PoolCount();
    for (auto& m : used)
        m->Recycle();
    EXPECT_EQ(pool.PoolCount(), Message::POOL_LIMIT);
    EXPECT_GE(poolBefore + 51, Message::POOL_LIMIT);
    // Recycling empties the message although the test still holds a pointer to it, so nothing may
    // be read from a message after Recycle.
    EXPECT_FALSE(used[0]->obj.has_value());
    EXPECT_TRUE(used[0]->extra.empty());

    const int released = pool.ReleaseCount();
    used[1]->Recycle(); // already idle: harmless
    EXPECT_EQ(pool.ReleaseCount(), released);

    // Two calls in a row must hand out different messages, even after the repeated Recycle above.
    auto again = Message::Obtain(1, {});
    auto other = Message::Obtain(2, {});
    EXPECT_NE(again, other);
    again->Recycle();
    other->Recycle();
}

TEST_F(EventDispatcherTest, MessageFromJsonIsNotPooled)
{
    auto msg = Message::Obtain(R"({"what": 3, "arg1": -1, "arg2": 9, "extra": "home"})");
    EXPECT_EQ(msg->what, 3);
    EXPECT_EQ(msg->arg1, -1);
    EXPECT_EQ(msg->arg2, 9);
    EXPECT_EQ(msg->extra, "home");
    // A message built from JSON is not marked as in use, so Recycle does not pass it to the pool
    // and the release count stays the same.
    EXPECT_FALSE(msg->InUse());
    const int released = Message::sPool().ReleaseCount();
    msg->Recycle();
    EXPECT_EQ(Message::sPool().ReleaseCount(), released);

    // Text that cannot be parsed still gives a usable message with default values, not a null
    // pointer or an exception.
    auto broken = Message::Obtain("{not json");
    EXPECT_EQ(broken->what, 0);
}

// Carries its own link to another object of its type, through which a pool can chain idle objects,
// and counts how often it was acquired.
struct Counted : IPoolable<Counted>
{
    std::shared_ptr<Counted> link;
    int acquired = 0;
    void SetNextPoolable(std::shared_ptr<Counted> next) override { link = std::move(next); }
    const std::shared_ptr<Counted>& GetNextPoolable() const override { return link; }
};
struct CountedManager : IPoolableManager<Counted>
{
    std::shared_ptr<Counted> NewInstance() override { return std::make_shared<Counted>(); }
    void OnAcquired(Counted& c) override { ++c.acquired; }
    void OnReleased(Counted&) override {}
};

TEST_F(EventDispatcherTest, ObjectPoolCountsAndReusesNewestFirst)
{
    // Declared before the pool, which receives its address, so that it is destroyed after the
    // pool.
    CountedManager manager;
    // A limit of 0 does not stop the pool from keeping both objects.
    ObjectPool<Counted> pool("test", &manager, 0);
    auto a = pool.Acquire();
    auto b = pool.Acquire();
    pool.Release(a);
    pool.Release(b);
    pool.Release(b); // a double release would hand b out twice
    EXPECT_EQ(pool.PoolCount(), 2);
    // Released in the order a, b, so b comes back first. Of the four acquisitions two made new
    // objects, and the refused third release is not counted.
    EXPECT_EQ(pool.Acquire(), b);
    EXPECT_EQ(pool.Acquire(), a);
    // The acquire hook runs for a new object as well as for a reused one, which makes two for a.
    EXPECT_EQ(a->acquired, 2);
    EXPECT_EQ(pool.NewCount(), 2);
    EXPECT_EQ(pool.AcquireCount(), 4);
    EXPECT_EQ(pool.ReleaseCount(), 2);
    EXPECT_EQ(a->link, nullptr);
}

TEST_F(EventDispatcherTest, ComponentPoolNamesClonesAndRefusesASecondRecycle)
{
    EXPECT_THROW(ComponentPool<Slot>(nullptr), std::invalid_argument);
    SceneObject& prefab = SceneObject::CreateTemplate("slot");
    prefab.AddComponent<Slot>();
    SceneObject& container = SceneObject::Create("container");
    // An empty name format falls back to numbers of at least two digits: 0 becomes "00" and 100
    // stays "100".
    ComponentPool<Slot> pool(&prefab, "");

    std::vector<Slot*> slots;
    for (int i = 0; i < 101; ++i)
        slots.push_back(pool.Acquire(&container));
    EXPECT_EQ(slots[0]->GetObject().Name(), "00");
    EXPECT_EQ(slots[99]->GetObject().Name(), "99");
    EXPECT_EQ(slots[100]->GetObject().Name(), "100");
    EXPECT_EQ(slots[5]->GetObject().Parent(), &container);

    // The strict flag makes no difference here: in both modes the first Recycle deactivates the
    // clone and a second one is refused.
    for (bool strictly : {true, false})
    {
        SCOPED_TRACE(strictly);
        Slot* s = slots[strictly ? 1 : 2];
        EXPECT_TRUE(pool.Recycle(s, strictly));
        EXPECT_FALSE(s->GetObject().ActiveSelf());
        EXPECT_FALSE(pool.Recycle(s, strictly));
    }
    EXPECT_EQ(pool.IdleCount(), 2);
    EXPECT_EQ(pool.Acquire(&container), slots[2]);
    EXPECT_TRUE(slots[2]->GetObject().ActiveSelf());

    // An idle clone destroyed meanwhile is skipped: a new one is made.
    engine::Destroy(&slots[1]->GetObject());
    engine.StepFrames(1);
    Slot* fresh = pool.Acquire(&container);
    // Numbers 0 to 100 went to the first 101 clones. The number follows the clones made so far,
    // not the idle ones, so the next is 101.
    EXPECT_EQ(fresh->GetObject().Name(), "101");

    EXPECT_TRUE(pool.Recycle(fresh, true));
    pool.ClearPool();
    EXPECT_EQ(pool.IdleCount(), 0);
    // D3 pads the number with zeros to three digits; a bare {0} leaves it as it is.
    EXPECT_EQ(FormatPoolName("item_{0:D3}", 7), "item_007");
    EXPECT_EQ(FormatPoolName("{0}", 42), "42");
}
} // namespace
