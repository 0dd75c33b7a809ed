/*
 * Tests the event system on one thread. An MEvent holds handlers, each a target with one of its
 * member functions. Fire calls the handlers at once, while Post and its variants queue a copy of
 * the params record on an MEventProcessor, and ProcessEvents later runs those calls in the order
 * they were posted. Listener and Actor targets append their names to a log owned by the fixture,
 * and each test compares that log with the expected sequence of calls. Tables of cases run under
 * SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MAudioThread.h"
#include "core/MEvent.h"
#include "core/MException.h"
#include "core/MProcessLocks.h"
#include "core/MString.h"

namespace {

// A target that writes what its handlers saw into a shared log.
struct Listener : MEventTarget {
    // The log is not owned: whoever builds a Listener keeps the vector alive at least as long as
    // the listener.
    Listener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}

    // Reads the sender as a C string, so every record that reaches this handler must carry a
    // character pointer as its sender, as From supplies. Entries read "name:sender".
    void OnNotify(MOnNotifyParams* params)
    {
        log->push_back(name + ":" + static_cast<const char*>(params->sender));
    }
    // A second method on the same target, logged as "name2:", lets tests tell apart two handlers
    // of one target.
    void OnNotifySecond(MOnNotifyParams* params)
    {
        log->push_back(name + "2:" + static_cast<const char*>(params->sender));
    }
    void Record(const std::string& what) { log->push_back(name + ":" + what); }

    std::vector<std::string>* log;
    std::string name;
};

// Builds a record with a null processor and the literal as its sender. The const_cast only
// satisfies the void* field, since handlers just read it. A string literal lives for the whole
// program, so queued copies never point at freed text.
MOnNotifyParams From(const char* sender)
{
    return MOnNotifyParams(nullptr, const_cast<char*>(sender));
}

// The processor is declared after the log, so it is destroyed first. Members that derived fixtures
// add die before both of them.
class EventFixture : public ::testing::Test {
protected:
    std::vector<std::string> log;
    MEventProcessor processor;
};

// Most tests need one event with one listener.
class EventTest : public EventFixture {
protected:
    // The target is constructed before this body runs. The event is declared after the target, so
    // on teardown the event dies first while the target still exists.
    EventTest() { event.AddHandler(&target, &Listener::OnNotify); }
    Listener target{&log, "t"};
    MOnNotifyEvent event;
};

// An event with no handler refuses every posting form, queues nothing and never binds a processor,
// so GetProcessor stays null.
TEST_F(EventFixture, PostWithoutHandlersQueuesNothing)
{
    MOnNotifyEvent silent;
    EXPECT_FALSE(silent.Post(&processor, From("a")));
    EXPECT_FALSE(silent.PostIfIdle(&processor, From("a")));
    // PostOnce takes an empty record and a separate sender, which ends up as the sender of the
    // queued record.
    EXPECT_FALSE(silent.PostOnce(&processor, MOnNotifyParams(), const_cast<char*>("a")));
    EXPECT_EQ(silent.GetQueuedCount(), 0);
    EXPECT_EQ(processor.GetPendingCount(), 0);
    EXPECT_EQ(silent.GetProcessor(), nullptr);
    EXPECT_FALSE(silent.Fire(From("a")));
}

TEST_F(EventTest, PostWithoutProcessorQueuesNothing)
{
    // A null processor gives Post nowhere to queue the call, so it returns false.
    EXPECT_FALSE(event.Post(nullptr, From("a")));
    EXPECT_EQ(event.GetQueuedCount(), 0);
}

// Two events share one processor queue. Their calls run in the global order of posting, not
// grouped by event, while GetQueuedCount counts only the event's own calls: two of the three
// pending.
TEST_F(EventFixture, PostedCallsRunInPostingOrderAcrossEvents)
{
    Listener target(&log, "t");
    MOnNotifyEvent a, b;
    a.AddHandler(&target, &Listener::OnNotify);
    b.AddHandler(&target, &Listener::OnNotifySecond);
    EXPECT_TRUE(a.Post(&processor, From("a1")));
    EXPECT_TRUE(b.Post(&processor, From("b1")));
    EXPECT_TRUE(a.Post(&processor, From("a2")));
    EXPECT_EQ(processor.GetPendingCount(), 3);
    EXPECT_EQ(a.GetQueuedCount(), 2);
    EXPECT_EQ(a.GetProcessor(), &processor);
    EXPECT_TRUE(log.empty()) << "posting calls nothing";

    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"t:a1", "t2:b1", "t:a2"}));
    EXPECT_EQ(processor.GetPendingCount(), 0);
    EXPECT_EQ(a.GetQueuedCount(), 0);
}

// Every name of the two posting operations, with and without "if idle".
TEST_F(EventFixture, PostingOperationsQueueAsDocumented)
{
    // The post field is a plain function pointer, and the captureless lambdas below convert to it.
    // The calls field is the number pending after three posts: 3 for the forms that always queue,
    // and 1 for the forms that queue only while nothing of the event waits.
    struct Case {
        const char* name;
        bool (*post)(MOnNotifyEvent&, MEventProcessor*, const MOnNotifyParams&);
        int calls; // after three posts
    };
    const Case cases[] = {
        {"Post", [](MOnNotifyEvent& e, MEventProcessor* p, const MOnNotifyParams& r) { return e.Post(p, r); }, 3},
        {"Call", [](MOnNotifyEvent& e, MEventProcessor* p, const MOnNotifyParams& r) { return e.Call(p, r); }, 3},
        {"PostIfIdle",
         [](MOnNotifyEvent& e, MEventProcessor* p, const MOnNotifyParams& r) { return e.PostIfIdle(p, r); }, 1},
        {"CallIfIdle",
         [](MOnNotifyEvent& e, MEventProcessor* p, const MOnNotifyParams& r) { return e.CallIfIdle(p, r); }, 1},
        {"PostOnce",
         [](MOnNotifyEvent& e, MEventProcessor* p, const MOnNotifyParams& r) {
             return e.PostOnce(p, MOnNotifyParams(), r.sender);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Listener target(&log, "t");
        MOnNotifyEvent event;
        event.AddHandler(&target, &Listener::OnNotify);
        EXPECT_TRUE(c.post(event, &processor, From("x")));
        EXPECT_TRUE(c.post(event, &processor, From("y")));
        EXPECT_TRUE(c.post(event, &processor, From("z")));
        EXPECT_EQ(processor.GetPendingCount(), c.calls);
        processor.ProcessEvents();
        EXPECT_EQ(static_cast<int>(log.size()), c.calls);
        // For the forms that queue one call, the later posts are refused and do not overwrite the
        // waiting record, so "x" is the one delivered.
        EXPECT_EQ(log.front(), "t:x") << "the first call keeps its record";
    }
}

// A handler added twice is called twice, in the order of adding. The target still counts the event
// once.
TEST_F(EventFixture, FireCallsEveryHandlerInOrderAndDuplicatesTwice)
{
    Listener first(&log, "first");
    Listener second(&log, "second");
    MOnNotifyEvent event;
    event.AddHandler(&first, &Listener::OnNotify);
    event.AddHandler(&second, &Listener::OnNotify);
    event.AddHandler(&first, &Listener::OnNotify);
    EXPECT_EQ(first.GetEventCount(), 1) << "a target lists an event once";
    EXPECT_EQ(event.GetHandlerCount(), 3);
    EXPECT_TRUE(event.Fire(From("s")));
    EXPECT_EQ(log, (std::vector<std::string>{"first:s", "second:s", "first:s"}));
}

TEST_F(EventFixture, RecordsCarryTheirProcessor)
{
    // Records which processor each call saw: a fired call gets null and a queued call gets its own
    // processor.
    struct Probe : MEventTarget {
        void On(MOnNotifyParams* params) { seen.push_back(params->processor); }
        std::vector<MEventProcessor*> seen;
    } probe;
    MOnNotifyEvent event;
    event.AddHandler(&probe, &Probe::On);
    MOnNotifyParams params(&processor, nullptr); // a stale processor is not kept by Fire
    event.Fire(params);
    event.Post(&processor, MOnNotifyParams());
    processor.ProcessEvents();
    EXPECT_EQ(probe.seen, (std::vector<MEventProcessor*>{nullptr, &processor}));
}

// Destroying an event, clearing its queue or removing it from the processor
// drops its calls, record and entry alike; other events' calls stay.
TEST_F(EventFixture, DroppedQueuedCallsLeaveTheProcessor)
{
    // Three ways of taking a still-living or dying event's calls off the processor. The test
    // checks all three the same way.
    enum class Drop { Destroy, ClearQueue, RemoveFromProcessor };
    struct Case {
        const char* name;
        Drop drop;
    };
    const Case cases[] = {
        {"destroyed", Drop::Destroy},
        {"queue cleared", Drop::ClearQueue},
        {"removed from the processor", Drop::RemoveFromProcessor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Listener target(&log, "t");
        MOnNotifyEvent keep;
        keep.AddHandler(&target, &Listener::OnNotifySecond);
        auto dropping = std::make_unique<MOnNotifyEvent>();
        dropping->AddHandler(&target, &Listener::OnNotify);
        // The other event's call sits between the two calls that will be dropped, so the test also
        // shows that calls removed from the middle of the queue leave their neighbours in place.
        dropping->Post(&processor, From("1"));
        keep.Post(&processor, From("k"));
        dropping->Post(&processor, From("2"));
        EXPECT_EQ(processor.GetPendingCount(), 3);
        if (c.drop == Drop::Destroy)
            dropping.reset();
        else if (c.drop == Drop::ClearQueue)
            dropping->ClearQueue();
        else
            processor.RemoveEvent(dropping.get());
        // When the event survives, its count is zero and PostIfIdle queues again, showing no stale
        // "waiting" mark remains. ClearQueue then removes that new call, so only keep's call is
        // left to count.
        if (dropping) {
            EXPECT_EQ(dropping->GetQueuedCount(), 0);
            EXPECT_TRUE(dropping->PostIfIdle(&processor, From("again")));
            EXPECT_EQ(dropping->GetQueuedCount(), 1) << "nothing stale blocks the next call";
            dropping->ClearQueue();
        }
        EXPECT_EQ(processor.GetPendingCount(), 1);
        // The target listens to keep and to dropping. Only destroying dropping removes it from the
        // target's list, giving 1; the other modes leave 2.
        EXPECT_EQ(target.GetEventCount(), c.drop == Drop::Destroy ? 1 : 2);
        processor.ProcessEvents();
        EXPECT_EQ(log, (std::vector<std::string>{"t2:k"}));
    }
}

// A dying target leaves every event it was on, including the call already queued on events[1].
// That call later reaches only the handlers that stay.
TEST_F(EventFixture, DestroyingATargetRemovesItsHandlersEverywhere)
{
    Listener stays(&log, "stays");
    // The events are declared outside the inner scope, so they outlive the target destroyed there.
    MOnNotifyEvent events[3];
    {
        Listener leaves(&log, "leaves");
        for (MOnNotifyEvent& event : events) {
            event.AddHandler(&stays, &Listener::OnNotify);
            event.AddHandler(&leaves, &Listener::OnNotify);
            event.AddHandler(&stays, &Listener::OnNotifySecond);
        }
        EXPECT_EQ(leaves.GetEventCount(), 3);
        events[1].Post(&processor, From("queued"));
    }
    for (MOnNotifyEvent& event : events)
        EXPECT_EQ(event.GetHandlerCount(), 2);
    EXPECT_EQ(stays.GetEventCount(), 3);
    events[0].Fire(From("f"));
    processor.ProcessEvents(); // the target died with a call pending
    EXPECT_EQ(log, (std::vector<std::string>{"stays:f", "stays2:f", "stays:queued", "stays2:queued"}));
}

// RemoveTarget removes every handler of the target, whatever the method. Here a loses both of its
// handlers, and b's two stay in their order.
TEST_F(EventFixture, RemoveTargetKeepsTheOthersInOrder)
{
    Listener a(&log, "a"), b(&log, "b");
    MOnNotifyEvent event;
    event.AddHandler(&a, &Listener::OnNotify);
    event.AddHandler(&b, &Listener::OnNotify);
    event.AddHandler(&a, &Listener::OnNotify);
    event.AddHandler(&b, &Listener::OnNotifySecond);
    event.RemoveTarget(&a);
    EXPECT_EQ(a.GetEventCount(), 0);
    EXPECT_EQ(b.GetEventCount(), 1);
    // The second removal finds nothing of a and changes nothing.
    event.RemoveTarget(&a); // nothing left of it: no change
    event.Fire(From("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"b:x", "b2:x"}));
}

// ---- Changes during a dispatch --------------------------------------------------

// A target whose handler runs a given action.
struct Actor : MEventTarget {
    // Make fills this in. On dereferences it without a check, so an Actor built any other way must
    // set it first.
    std::vector<std::string>* log = nullptr;
    std::string name;
    // The action gets the actor itself, so a handler can remove or destroy its own target.
    std::function<void(Actor&)> action;
    void On(MOnNotifyParams*)
    {
        log->push_back(name);
        if (action)
            action(*this);
    }
};

// Actors are held by raw pointer so that a handler can delete its own target or another one in the
// middle of a dispatch. Destroy nulls the slot, so the destructor deletes each actor at most once.
class DispatchTest : public EventFixture {
protected:
    Actor* Make(const std::string& name, std::function<void(Actor&)> action = nullptr)
    {
        auto* actor = new Actor;
        actor->log = &log;
        actor->name = name;
        actor->action = std::move(action);
        owned.push_back(actor);
        return actor;
    }
    void Destroy(Actor* actor)
    {
        // Compares pointers only. Calling it again for an actor already deleted finds no slot,
        // because that slot now holds null.
        for (auto& slot : owned) {
            if (slot == actor) {
                delete slot;
                slot = nullptr;
            }
        }
    }
    // Runs before the base members die, so every remaining target is gone before the processor and
    // the log.
    ~DispatchTest() override
    {
        for (Actor* actor : owned)
            delete actor;
    }
    std::vector<Actor*> owned;
};

// A handler added during a Fire runs in that same Fire. The count check makes adder add late only
// on its first call, so late is added once.
TEST_F(DispatchTest, HandlerAddedDuringFireIsCalledInTheSameFire)
{
    MOnNotifyEvent event;
    Actor* late = Make("late");
    Actor* adder = Make("adder", [&](Actor&) {
        if (event.GetHandlerCount() == 1)
            event.AddHandler(late, &Actor::On);
    });
    event.AddHandler(adder, &Actor::On);
    EXPECT_TRUE(event.Fire(MOnNotifyParams()));
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "late"}));
}

// A queued call does not take up a handler added while it runs. The first call runs adder, which
// adds late. The second call runs adder and then late.
TEST_F(DispatchTest, HandlerAddedDuringQueuedDispatchWaitsForTheNextCall)
{
    MOnNotifyEvent event;
    Actor* late = Make("late");
    Actor* adder = Make("adder", [&](Actor&) {
        if (event.GetHandlerCount() == 1)
            event.AddHandler(late, &Actor::On);
    });
    event.AddHandler(adder, &Actor::On);
    event.Post(&processor, MOnNotifyParams());
    event.Post(&processor, MOnNotifyParams());
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "adder", "late"}));
}

// Removals during a dispatch, fired and queued alike: the handlers behind
// the removed ones are neither skipped nor called twice.
TEST_F(DispatchTest, RemovalsDuringDispatch)
{
    // expected is the full log of two rounds. When destroyNext is set, the first handler deletes
    // the second target.
    struct Case {
        const char* name;
        bool queued;
        bool destroyNext; // else the first handler removes itself
        std::vector<std::string> expected;
    };
    // Removing itself: round one calls first, second, third, and round two only second, third.
    // Destroying the next target: second is skipped in both rounds, giving first, third twice.
    const Case cases[] = {
        {"fired, removes itself", false, false, {"first", "second", "third", "second", "third"}},
        {"queued, removes itself", true, false, {"first", "second", "third", "second", "third"}},
        {"fired, destroys the next target", false, true, {"first", "third", "first", "third"}},
        {"queued, destroys the next target", true, true, {"first", "third", "first", "third"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        MOnNotifyEvent event;
        Actor* second = Make("second");
        // c is captured by value. The other names are captured by reference and are still alive
        // whenever the handler runs.
        Actor* first = Make("first", [&, c](Actor& self) {
            if (c.destroyNext)
                Destroy(second);
            else
                event.RemoveTarget(&self);
        });
        Actor* third = Make("third");
        event.AddHandler(first, &Actor::On);
        event.AddHandler(second, &Actor::On);
        event.AddHandler(third, &Actor::On);
        for (int round = 0; round < 2; ++round) {
            if (c.queued) {
                event.Post(&processor, MOnNotifyParams());
                processor.ProcessEvents();
            } else {
                event.Fire(MOnNotifyParams());
            }
        }
        EXPECT_EQ(log, c.expected);
        // Either way one of the three handlers is gone, leaving 2.
        EXPECT_EQ(event.GetHandlerCount(), 2);
        // A first handler that removed itself lists no event. One that destroyed another target
        // still lists this one.
        EXPECT_EQ(first->GetEventCount(), c.destroyNext ? 1 : 0);
        // The second Destroy(second) in the destroy-next cases finds only a null slot and deletes
        // nothing.
        Destroy(first);
        Destroy(second);
        Destroy(third);
    }
}

// The handler deletes its own target mid-Fire. The next handler still runs, and the second Fire
// calls only after.
TEST_F(DispatchTest, HandlerThatDestroysItsOwnTarget)
{
    MOnNotifyEvent event;
    Actor* suicidal = Make("suicidal", [&](Actor& self) { Destroy(&self); });
    Actor* after = Make("after");
    event.AddHandler(suicidal, &Actor::On);
    event.AddHandler(after, &Actor::On);
    event.Fire(MOnNotifyParams());
    event.Fire(MOnNotifyParams());
    EXPECT_EQ(log, (std::vector<std::string>{"suicidal", "after", "after"}));
}

// An event deleted by one of its own handlers. The handler after it is never called. In the queued
// case, the event's second queued call is dropped and the other event's call still runs.
TEST_F(DispatchTest, EventDestroyedByItsOwnHandler)
{
    struct Case {
        const char* name;
        bool queued;
    };
    const Case cases[] = {{"fired", false}, {"queued", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Allocated with new so the handler can delete it. The handler nulls the pointer, which
        // the check after the dispatch relies on.
        auto* event = new MOnNotifyEvent;
        MOnNotifyEvent other;
        Actor* killer = Make("killer", [&](Actor&) {
            delete event;
            event = nullptr;
        });
        Actor* never = Make("never");
        Actor* witness = Make("witness");
        event->AddHandler(killer, &Actor::On);
        event->AddHandler(never, &Actor::On);
        other.AddHandler(witness, &Actor::On);
        if (c.queued) {
            event->Post(&processor, MOnNotifyParams());
            event->Post(&processor, MOnNotifyParams());
            other.Post(&processor, MOnNotifyParams());
            processor.ProcessEvents();
        } else {
            EXPECT_TRUE(event->Fire(MOnNotifyParams()));
        }
        EXPECT_EQ(event, nullptr);
        std::vector<std::string> expected{"killer"};
        if (c.queued)
            expected.push_back("witness");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(killer->GetEventCount(), 0);
        EXPECT_EQ(processor.GetPendingCount(), 0);
    }
}

// An event that never had a handler holds no lists: its first handler may
// come from inside another event's dispatch, even a queued one, and works
// from then on like any other.
TEST_F(DispatchTest, FirstHandlerOfAnEventAddedDuringAnotherDispatch)
{
    // fresh sits in a unique_ptr so that resetting it shows inner's event count drop to zero.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued" : "fired");
        log.clear();
        MOnNotifyEvent outer;
        auto fresh = std::make_unique<MOnNotifyEvent>();
        Actor* inner = Make("inner");
        Actor* adder = Make("adder", [&](Actor&) {
            EXPECT_EQ(fresh->GetHandlerCount(), 0);
            fresh->AddHandler(inner, &Actor::On);
            EXPECT_TRUE(fresh->Fire(MOnNotifyParams()));
            EXPECT_TRUE(fresh->Post(&processor, MOnNotifyParams()));
        });
        outer.AddHandler(adder, &Actor::On);
        if (queued) {
            outer.Post(&processor, MOnNotifyParams());
            processor.ProcessEvents(); // runs the call the handler posted too
        } else {
            // In the fired case, the call that the handler posted still waits until ProcessEvents
            // runs.
            outer.Fire(MOnNotifyParams());
            processor.ProcessEvents();
        }
        // adder, then inner from the nested Fire, then inner from the posted call.
        EXPECT_EQ(log, (std::vector<std::string>{"adder", "inner", "inner"}));
        EXPECT_EQ(inner->GetEventCount(), 1);
        fresh.reset();
        EXPECT_EQ(inner->GetEventCount(), 0);
        EXPECT_EQ(adder->GetEventCount(), 1);
    }
}

// Every operation on an event without handlers, before and after its only
// handler left, is a harmless no-op; its first handler later still works.
TEST_F(EventFixture, OperationsOnAnEventWithoutHandlers)
{
    // Declared outside the loop, so the target outlives both events and can check that each event
    // removed it when it died.
    Listener target(&log, "t");
    for (const bool hadHandler : {false, true}) {
        SCOPED_TRACE(hadHandler ? "after its handler left" : "never had one");
        log.clear();
        MOnNotifyEvent event;
        if (hadHandler) {
            event.AddHandler(&target, &Listener::OnNotify);
            event.RemoveTarget(&target);
            EXPECT_EQ(target.GetEventCount(), 0);
        }
        EXPECT_FALSE(event.Fire(From("a")));
        EXPECT_FALSE(event.Post(&processor, From("a")));
        EXPECT_FALSE(event.PostIfIdle(&processor, From("a")));
        // None of these may touch the log or the processor, or fail, when the event has no
        // handler.
        event.ProcessQueued();
        event.ClearQueue();
        event.DropQueuedIf([](const MOnNotifyParams&) { return true; });
        event.RemoveTarget(&target);
        processor.RemoveEvent(&event);
        EXPECT_EQ(event.GetHandlerCount(), 0);
        EXPECT_EQ(event.GetQueuedCount(), 0);
        EXPECT_EQ(event.GetProcessor(), nullptr);
        EXPECT_EQ(processor.GetPendingCount(), 0);
        EXPECT_TRUE(log.empty());

        event.AddHandler(&target, &Listener::OnNotify);
        EXPECT_TRUE(event.Post(&processor, From("b")));
        processor.ProcessEvents();
        EXPECT_EQ(log, (std::vector<std::string>{"t:b"}));
        EXPECT_EQ(target.GetEventCount(), 1);
    }
    EXPECT_EQ(target.GetEventCount(), 0) << "each event forgot the target as it died";
}

// An event is a target too: one that forwards another event's calls but has
// no handler of its own dies cleanly and takes its forwarding along, and a
// target outlives the events it listened to.
TEST_F(EventFixture, EventsWithoutHandlersDieBeforeAndAfterTheirSources)
{
    Listener target(&log, "t");
    MOnNotifyEvent source;
    {
        // An event used as a target: Forward passes source's calls on to the relay's own handlers.
        MOnNotifyEvent relay; // no handlers: forwards to nobody
        source.AddHandler(&relay, &MOnNotifyEvent::Forward);
        EXPECT_EQ(relay.GetEventCount(), 1);
        EXPECT_TRUE(source.Fire(From("a"))) << "the relay was called, and called nobody";
        EXPECT_TRUE(source.Post(&processor, From("q")));
    }
    // The relay's death removed its handler from source. The call already queued on source stays
    // pending until ProcessEvents takes it.
    EXPECT_EQ(source.GetHandlerCount(), 0);
    EXPECT_EQ(processor.GetPendingCount(), 1);
    processor.ProcessEvents(); // the queued call finds no handler any more
    EXPECT_FALSE(source.Fire(From("b")));
    EXPECT_TRUE(log.empty());

    auto relay = std::make_unique<MOnNotifyEvent>();
    relay->AddHandler(&target, &Listener::OnNotify);
    {
        MOnNotifyEvent shortLived;
        shortLived.AddHandler(relay.get(), &MOnNotifyEvent::Forward);
        shortLived.Fire(From("c"));
    }
    // shortLived died, so the relay no longer lists any event.
    EXPECT_EQ(relay->GetEventCount(), 0);
    MOnNotifyEvent second;
    second.AddHandler(relay.get(), &MOnNotifyEvent::Forward); // the relay's emptied list serves again
    EXPECT_EQ(relay->GetEventCount(), 1);
    second.Fire(From("d"));
    EXPECT_EQ(log, (std::vector<std::string>{"t:c", "t:d"}));
    relay.reset();
    EXPECT_EQ(second.GetHandlerCount(), 0);
    EXPECT_FALSE(second.Fire(From("e")));
    EXPECT_EQ(target.GetEventCount(), 0);
}

// first fires the event again from inside its handler. The inner Fire calls first (now at depth 2,
// which does nothing) and then second. The outer dispatch then destroys second and must not call
// it: first, first, second.
TEST_F(DispatchTest, NestedFireOfTheSameEventWithRemoval)
{
    MOnNotifyEvent event;
    int depth = 0;
    Actor* second = Make("second");
    Actor* first = Make("first", [&](Actor&) {
        if (++depth == 1) {
            event.Fire(MOnNotifyParams());
            Destroy(second);
        }
    });
    event.AddHandler(first, &Actor::On);
    event.AddHandler(second, &Actor::On);
    event.Fire(MOnNotifyParams());
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "second"}));
    EXPECT_EQ(event.GetHandlerCount(), 1);
}

// The exception leaves Fire at once, so later is not called in that Fire.
TEST_F(DispatchTest, ExceptionLeavesFireAndLeavesTheEventUsable)
{
    MOnNotifyEvent event;
    Actor* thrower = Make("thrower", [](Actor&) { throw MException("", "Boom.", 0); });
    Actor* later = Make("later");
    event.AddHandler(thrower, &Actor::On);
    event.AddHandler(later, &Actor::On);
    EXPECT_THROW(event.Fire(MOnNotifyParams()), MException);
    EXPECT_EQ(log, (std::vector<std::string>{"thrower"}));
    // No dispatch is left registered: a removal takes effect at once.
    event.RemoveTarget(thrower);
    EXPECT_EQ(event.GetHandlerCount(), 1);
    log.clear();
    event.Fire(MOnNotifyParams());
    EXPECT_EQ(log, (std::vector<std::string>{"later"}));
}

// The throwing call has already been taken off the queue, so only fine's call stays pending, and
// the next ProcessEvents runs it.
TEST_F(DispatchTest, ExceptionLeavesProcessEventsAndTheRestWaits)
{
    MOnNotifyEvent failing, fine;
    Actor* thrower = Make("thrower", [](Actor&) { throw std::runtime_error("boom"); });
    Actor* ok = Make("ok");
    failing.AddHandler(thrower, &Actor::On);
    fine.AddHandler(ok, &Actor::On);
    failing.Post(&processor, MOnNotifyParams());
    fine.Post(&processor, MOnNotifyParams());
    EXPECT_THROW(processor.ProcessEvents(), std::runtime_error);
    EXPECT_EQ(processor.GetPendingCount(), 1);
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"thrower", "ok"}));
}

// ---- Forwarding, processors, records --------------------------------------------

TEST_F(EventFixture, ForwardPassesFiredCallsAtOnceAndQueuedCallsQueued)
{
    // Fired calls go through outer at once. A queued inner call posts outer's call on the same
    // processor, which also sets outer's processor.
    Listener target(&log, "t");
    MOnNotifyEvent inner, outer;
    inner.AddHandler(&outer, &MOnNotifyEvent::Forward);
    outer.AddHandler(&target, &Listener::OnNotify);
    EXPECT_EQ(outer.GetEventCount(), 1) << "an event is a target too";

    inner.Fire(From("now"));
    EXPECT_EQ(log, (std::vector<std::string>{"t:now"}));

    inner.Post(&processor, From("later"));
    EXPECT_EQ(processor.GetPendingCount(), 1);
    processor.ProcessEvents(); // inner's call posts outer's, which runs in the same pass
    EXPECT_EQ(log, (std::vector<std::string>{"t:now", "t:later"}));
    EXPECT_EQ(outer.GetProcessor(), &processor);
}

// A processor that dies takes its queued calls with it, and the event's own count drops to the one
// call on the surviving processor.
TEST_F(EventTest, DestroyingAProcessorDropsItsCalls)
{
    {
        MEventProcessor doomed;
        event.Post(&doomed, From("lost"));
        event.Post(&processor, From("kept"));
        event.Post(&doomed, From("lost"));
    }
    EXPECT_EQ(event.GetQueuedCount(), 1);
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"t:kept"}));
}

// Each processor runs only the calls posted to it. The calls on processor stay until its own
// ProcessEvents.
TEST_F(EventTest, EachProcessorRunsItsOwnCalls)
{
    MEventProcessor second;
    event.Post(&processor, From("p1"));
    event.Post(&second, From("s1"));
    event.Post(&processor, From("p2"));
    second.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"t:s1"}));
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"t:s1", "t:p1", "t:p2"}));
}

// Runs only the event's oldest call and removes that call from the processor, leaving the rest for
// ProcessEvents.
TEST_F(EventTest, ProcessQueuedTakesTheOldestCallOffItsProcessor)
{
    event.Post(&processor, From("1"));
    event.Post(&processor, From("2"));
    event.ProcessQueued();
    EXPECT_EQ(log, (std::vector<std::string>{"t:1"}));
    EXPECT_EQ(processor.GetPendingCount(), 1);
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"t:1", "t:2"}));
    event.ProcessQueued(); // nothing queued: nothing happens
    EXPECT_EQ(log.size(), 2u);
}

// A record that holds a text: queued copies keep it alive, and dropped ones
// release it (the sanitizer build sees leaks and double releases).
struct TextParams : MEventParams {
    void* sender = nullptr;
    MString text;
};

// The first queued copy keeps "owned text" (10 characters) even after params is reassigned to
// "dropped" (7). The empty record is cleared without running. The last call is still queued when
// the event dies at the end of the test, so the reader sees only 10 and 7.
TEST_F(EventFixture, RecordsWithTextsSurviveTheQueue)
{
    struct Reader : MEventTarget {
        void On(TextParams* params) { texts.push_back(params->text.GetLength()); }
        std::vector<int> texts;
    } reader;
    MEvent<TextParams> event;
    event.AddHandler(&reader, &Reader::On);
    {
        TextParams params;
        params.text = MString(u"owned text");
        event.Post(&processor, params);
        params.text = MString(u"dropped");
        event.Post(&processor, params);
    }
    processor.ProcessEvents();
    event.Post(&processor, TextParams{});
    event.ClearQueue();
    TextParams last;
    last.text = MString(u"dies with the event");
    event.Post(&processor, last);
    EXPECT_EQ(reader.texts, (std::vector<int>{10, 7}));
}

// The record's item field is what the handler reads. Fire delivers 9 at once, and ProcessEvents
// then delivers the queued 3, 1, 2 in posting order.
TEST_F(EventFixture, ItemRecordsKeepTheirItemsInOrder)
{
    struct Items : MEventTarget {
        void On(MOnItemParams<int>* params) { seen.push_back(params->item); }
        std::vector<int> seen;
    } items;
    MEvent<MOnItemParams<int>> event;
    event.AddHandler(&items, &Items::On);
    for (int item : {3, 1, 2})
        event.Post(&processor, MOnItemParams<int>(nullptr, &items, item));
    event.Fire(MOnItemParams<int>(nullptr, &items, 9));
    processor.ProcessEvents();
    EXPECT_EQ(items.seen, (std::vector<int>{9, 3, 1, 2}));
}

// Base-class methods, virtual methods and secondary bases reach the right
// object.
struct Base {
    virtual ~Base() = default;
    int baseValue = 0;
};
// MEventTarget is Handler's second base, so its subobject need not share the object's address, and
// the call must still reach the whole object.
struct Handler : Base, MEventTarget {
    virtual void Virtual(MOnNotifyParams*) { calls.push_back("Handler"); }
    int Returning(MOnNotifyParams*)
    {
        calls.push_back("Returning");
        return 1;
    }
    std::vector<std::string> calls;
};
struct Derived : Handler {
    void Virtual(MOnNotifyParams*) override { calls.push_back("Derived"); }
};

TEST_F(EventFixture, HandlersReachTheirObjectThroughAnyMethod)
{
    Derived target;
    MOnNotifyEvent event;
    // Registered through the base class's method on a Derived object, the virtual call must reach
    // the override. Returning's int result is ignored.
    event.AddHandler(&target, &Handler::Virtual);
    event.AddHandler(&target, &Handler::Returning);
    event.Fire(MOnNotifyParams());
    EXPECT_EQ(target.calls, (std::vector<std::string>{"Derived", "Returning"}));
}

// A policy with data: handlers that listen to one key, like keyboard
// shortcuts.
struct KeyParams : MEventParams {
    int key = 0;
    int data = 0;
};
// Each handler carries its own policy. Accepts decides whether the handler takes a record, and
// Prepare writes the handler's data into the record before the handler runs.
struct KeyPolicy {
    int key = 0;
    int data = 0;
    bool Accepts(const KeyParams& params) const { return params.key == key; }
    void Prepare(KeyParams& params) const { params.data = data; }
};

TEST_F(EventFixture, HandlerPolicyChoosesAndPreparesCalls)
{
    struct KeyTarget : MEventTarget {
        void On(KeyParams* params) { seen.push_back(params->data); }
        std::vector<int> seen;
    } target;
    MEvent<KeyParams, KeyPolicy> event;
    event.AddHandler(&target, &KeyTarget::On, KeyPolicy{1, 10});
    event.AddHandler(&target, &KeyTarget::On, KeyPolicy{2, 20});
    event.AddHandler(&target, &KeyTarget::On, KeyPolicy{1, 11});

    // Key 3 matches no policy, so Post queues nothing and returns false.
    KeyParams unknown;
    unknown.key = 3;
    EXPECT_FALSE(event.Post(&processor, unknown)) << "no handler listens to key 3";
    EXPECT_EQ(processor.GetPendingCount(), 0);

    KeyParams one;
    one.key = 1;
    // Key 1 matches two handlers, which see data 10 and then 11. Key 2, fired later, adds 20.
    EXPECT_TRUE(event.Post(&processor, one));
    processor.ProcessEvents();
    KeyParams two;
    two.key = 2;
    EXPECT_TRUE(event.Fire(two));
    EXPECT_FALSE(event.Fire(unknown));
    EXPECT_EQ(target.seen, (std::vector<int>{10, 11, 20}));
}

TEST_F(EventTest, GlobalProcessorIsOneObject)
{
    // The global processor is created on first request and the same object is returned every time.
    EXPECT_NE(MGetGlobalEventProcessor(), nullptr);
    EXPECT_EQ(MGetGlobalEventProcessor(), MGetGlobalEventProcessor());
    event.Post(MGetGlobalEventProcessor(), From("g"));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"t:g"}));
}

} // namespace

namespace {

// Queued calls that name something about to go: the matching ones leave the
// event and their processor, the others keep their order.
TEST_F(EventFixture, DropQueuedIfTakesOnlyTheMatchingCalls)
{
    // drop is compared with each queued call's sender text. delivered lists what runs after the
    // matching call is dropped.
    struct Case {
        const char* what;
        const char* drop;
        std::vector<std::string> delivered;
    };
    const Case cases[] = {
        {"the oldest", "a1", {"t2:b1", "t:a2", "t:a3"}},
        {"one in the middle", "a2", {"t:a1", "t2:b1", "t:a3"}},
        {"the newest", "a3", {"t:a1", "t2:b1", "t:a2"}},
        {"none", "zz", {"t:a1", "t2:b1", "t:a2", "t:a3"}},
    };
    for (const Case& c : cases) {
        log.clear();
        Listener target(&log, "t");
        MOnNotifyEvent a, b;
        a.AddHandler(&target, &Listener::OnNotify);
        b.AddHandler(&target, &Listener::OnNotifySecond);
        const std::string drop = c.drop;
        a.Post(&processor, From("a1"));
        b.Post(&processor, From("b1"));
        a.Post(&processor, From("a2"));
        a.Post(&processor, From("a3"));
        // The comparison is between a const char* and a std::string, so it compares text, not
        // pointers.
        a.DropQueuedIf([&drop](const MOnNotifyParams& p) { return static_cast<const char*>(p.sender) == drop; });
        // The pending count equals the number delivered, showing a dropped call also leaves the
        // processor, not just the event.
        EXPECT_EQ(processor.GetPendingCount(), int32_t(c.delivered.size())) << c.what;
        processor.ProcessEvents();
        EXPECT_EQ(log, c.delivered) << c.what;
        EXPECT_EQ(a.GetQueuedCount(), 0) << c.what;
    }
}

// Records of every width move as bytes between queue slots: each byte and
// the processor arrive as posted, in order, on both roads into the queue.
template <size_t N>
struct BytesParams : MEventParams {
    // Widths are chosen around the steps fixed by the static_assert below: the base takes 8 bytes
    // and sizes round up to multiples of 8.
    unsigned char bytes[N];
};

template <class P>
struct BytesReader : MEventTarget {
    void On(P* params)
    {
        processors.push_back(params->processor);
        // Needed because MEventParams itself has no bytes member, and if constexpr keeps that
        // branch from being compiled for it.
        if constexpr (sizeof(P) > sizeof(MEventParams))
            bytes.emplace_back(params->bytes, params->bytes + sizeof(params->bytes));
        else
            bytes.emplace_back();
    }
    std::vector<MEventProcessor*> processors;
    std::vector<std::vector<unsigned char>> bytes;
};

template <class P>
void ExpectRecordsArriveWhole(MEventProcessor& processor)
{
    SCOPED_TRACE(sizeof(P));
    MEvent<P> event;
    BytesReader<P> reader;
    event.AddHandler(&reader, &BytesReader<P>::On);
    std::vector<std::vector<unsigned char>> posted;
    for (int post = 0; post < 4; ++post) {
        // Value-initialized, so the processor field is null and every byte is zero before the
        // fill.
        P params{};
        if constexpr (sizeof(P) > sizeof(MEventParams)) {
            for (size_t i = 0; i < sizeof(params.bytes); ++i)
                params.bytes[i] = static_cast<unsigned char>(post * 61 + static_cast<int>(i) * 7 + 1);
            posted.emplace_back(params.bytes, params.bytes + sizeof(params.bytes));
        } else {
            posted.emplace_back();
        }
        // Odd posts are made while an MAudioThreadScope is alive and even posts without one, so
        // records travel both ways into the queue. ASSERT_TRUE returns from this helper on
        // failure.
        if (post % 2 == 1) {
            const MAudioThreadScope audioThread;
            ASSERT_TRUE(event.Post(&processor, params));
        } else {
            ASSERT_TRUE(event.Post(&processor, params));
        }
    }
    processor.ProcessEvents();
    EXPECT_EQ(reader.bytes, posted);
    EXPECT_EQ(reader.processors, std::vector<MEventProcessor*>(4, &processor));
}

TEST_F(EventFixture, RecordsOfEveryWidthArriveWhole)
{
    // From these sizes, the base takes 8 bytes: 8 + 25 rounds up to 40, and 8 + 248 gives
    // kMaxParamsSize, 256.
    static_assert(sizeof(BytesParams<1>) == 16 && sizeof(BytesParams<9>) == 24 && sizeof(BytesParams<24>) == 32 &&
                  sizeof(BytesParams<25>) == 40 && sizeof(BytesParams<248>) == MEventBase::kMaxParamsSize);
    ExpectRecordsArriveWhole<MEventParams>(processor);
    ExpectRecordsArriveWhole<BytesParams<1>>(processor);
    ExpectRecordsArriveWhole<BytesParams<8>>(processor);
    ExpectRecordsArriveWhole<BytesParams<9>>(processor);
    ExpectRecordsArriveWhole<BytesParams<24>>(processor);
    ExpectRecordsArriveWhole<BytesParams<25>>(processor);
    ExpectRecordsArriveWhole<BytesParams<248>>(processor);
}

// A loader's lock shared with us counts its holds, and each hold checks that
// our own lock is not held as well.
class CountingLock final : public MSynchronizer {
public:
    // Counts each hold, and counts separately any hold taken while the global event lock is also
    // held.
    int Lock(int32_t timeout) override
    {
        ++locks;
        if (MGetGlobalEventLock().GetLockCount() != 0)
            ++ownLockHeld;
        return fLock.Lock(timeout);
    }
    void Unlock() override
    {
        ++unlocks;
        fLock.Unlock();
    }
    int locks = 0;
    int unlocks = 0;
    int ownLockHeld = 0;

private:
    MLock fLock;
};

// Posting, processing and asking take the lock the event-lock pointer names
// at that moment, ours or a loader's, and release the same one.
TEST_F(EventTest, PostsAndProcessingTakeTheLockThePointerNames)
{
    struct Case {
        bool shared;
    };
    // Shared, then not shared, then shared again, to check that switching the pointer back works.
    // Each case gets a fresh lock.
    for (const Case& c : {Case{true}, Case{false}, Case{true}}) {
        SCOPED_TRACE(c.shared);
        CountingLock loaderLock;
        if (c.shared)
            MSetEventLockPointer(&loaderLock);
        event.Post(&processor, From("a"));
        // a is already waiting, so this is refused, and each case delivers only "t:a".
        event.PostIfIdle(&processor, From("b"));
        EXPECT_EQ(processor.GetPendingCount(), 1);
        processor.ProcessEvents();
        // Cleared before loaderLock goes out of scope at the end of the iteration.
        MSetEventLockPointer(nullptr);
        EXPECT_EQ(loaderLock.locks, c.shared ? 5 : 0); // two posts, the count, the call taken, the empty queue
        EXPECT_EQ(loaderLock.unlocks, loaderLock.locks);
        EXPECT_EQ(loaderLock.ownLockHeld, 0);
        EXPECT_EQ(MGetGlobalEventLock().GetLockCount(), 0);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"t:a", "t:a", "t:a"}));
}

// DropQueuedIf looks across processors: only s1 leaves second, and processor's calls keep their
// order.
TEST_F(EventTest, DropQueuedIfKeepsEachProcessorsCalls)
{
    MEventProcessor second;
    event.Post(&processor, From("p1"));
    event.Post(&second, From("s1"));
    event.Post(&processor, From("p2"));
    event.Post(&second, From("s2"));
    event.DropQueuedIf([](const MOnNotifyParams& p) { return std::string(static_cast<const char*>(p.sender)) == "s1"; });
    EXPECT_EQ(second.GetPendingCount(), 1);
    EXPECT_EQ(processor.GetPendingCount(), 2);
    second.ProcessEvents();
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"t:s2", "t:p1", "t:p2"}));
}

}  // namespace
