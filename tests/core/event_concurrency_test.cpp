#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/MEvent.h"

namespace {

constexpr int kProducers = 4;
constexpr int kPostsPerProducer = 2000;

// The sender word carries (producer, sequence number).
void* Pack(int producer, int sequence)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(producer) << 32 | static_cast<uint32_t>(sequence));
}
int ProducerOf(void* sender)
{
    return static_cast<int>(reinterpret_cast<uintptr_t>(sender) >> 32);
}
int SequenceOf(void* sender)
{
    return static_cast<int>(reinterpret_cast<uintptr_t>(sender) & 0xffffffffu);
}

// Counts calls per producer and checks that each producer's calls come in
// the order they were posted (single consumer only).
struct Receiver : MEventTarget {
    void On(MOnNotifyParams* params)
    {
        if (checkOrder) {
            const int producer = ProducerOf(params->sender);
            const int sequence = SequenceOf(params->sender);
            if (sequence <= last[producer])
                outOfOrder.fetch_add(1);
            last[producer] = sequence;
        }
        received.fetch_add(1);
    }
    bool checkOrder = true;
    int last[kProducers] = {-1, -1, -1, -1};
    std::atomic<int> received{0};
    std::atomic<int> outOfOrder{0};
};

// Runs produce(p) for every producer on threads of its own while the
// calling thread repeats step (by default: process the calls), and extra
// consumer threads process too; returns when every producer is done and no
// call is left.
void RunProducers(MEventProcessor& processor, const std::function<void(int producer)>& produce,
                  const std::function<void()>& step = nullptr, int extraConsumers = 0)
{
    std::atomic<int> producing{kProducers};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            produce(p);
            producing.fetch_sub(1);
        });
    }
    for (int k = 0; k < extraConsumers; ++k) {
        threads.emplace_back([&] {
            while (producing.load() > 0)
                processor.ProcessEvents();
        });
    }
    while (producing.load() > 0) {
        if (step)
            step();
        else
            processor.ProcessEvents();
    }
    for (std::thread& thread : threads)
        thread.join();
    processor.ProcessEvents();
}

// Producers post while consumers process: every call arrives exactly once,
// each producer's in order.
TEST(EventConcurrency, PostsFromManyThreadsArriveOnceAndInOrder)
{
    struct Case {
        const char* name;
        int consumers;
        bool sharedEvent;
    };
    const Case cases[] = {
        {"one event, one consumer", 1, true},
        {"an event per producer, one consumer", 1, false},
        {"one event, two consumers", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MEventProcessor processor;
        Receiver receiver;
        receiver.checkOrder = c.consumers == 1;
        std::vector<std::unique_ptr<MOnNotifyEvent>> events(c.sharedEvent ? 1 : kProducers);
        for (auto& event : events) {
            event = std::make_unique<MOnNotifyEvent>();
            event->AddHandler(&receiver, &Receiver::On);
        }
        RunProducers(
            processor,
            [&](int p) {
                MOnNotifyEvent& event = *events[c.sharedEvent ? 0 : p];
                for (int i = 0; i < kPostsPerProducer; ++i)
                    EXPECT_TRUE(event.Post(&processor, MOnNotifyParams(nullptr, Pack(p, i))));
            },
            nullptr, c.consumers - 1);
        EXPECT_EQ(receiver.received.load(), kProducers * kPostsPerProducer);
        EXPECT_EQ(receiver.outOfOrder.load(), 0);
        EXPECT_EQ(processor.GetPendingCount(), 0);
    }
}

// With PostIfIdle at most one call of the event waits at any time.
TEST(EventConcurrency, PostIfIdleKeepsOneCallWaiting)
{
    MEventProcessor processor;
    Receiver receiver;
    receiver.checkOrder = false;
    MOnNotifyEvent event;
    event.AddHandler(&receiver, &Receiver::On);
    std::atomic<int> overfull{0};
    RunProducers(processor, [&](int p) {
        for (int i = 0; i < kPostsPerProducer; ++i) {
            EXPECT_TRUE(event.PostIfIdle(&processor, MOnNotifyParams(nullptr, Pack(p, i))));
            if (event.GetQueuedCount() > 1 || processor.GetPendingCount() > 1)
                overfull.fetch_add(1);
        }
    });
    EXPECT_EQ(overfull.load(), 0);
    EXPECT_GE(receiver.received.load(), 1);
    EXPECT_LE(receiver.received.load(), kProducers * kPostsPerProducer);
}

// Handlers come and go on other threads while the event fires and posts:
// the permanent handler sees every call exactly once.
TEST(EventConcurrency, HandlersAddedAndRemovedWhileDispatching)
{
    constexpr int kRounds = 3000;
    MEventProcessor processor;
    Receiver permanent;
    permanent.checkOrder = false;
    MOnNotifyEvent event;
    event.AddHandler(&permanent, &Receiver::On);
    Receiver churned[kProducers];
    std::atomic<bool> running{true};
    std::vector<std::thread> churners;
    for (int p = 0; p < kProducers; ++p) {
        churned[p].checkOrder = false;
        churners.emplace_back([&, p] {
            while (running.load()) {
                event.AddHandler(&churned[p], &Receiver::On);
                event.AddHandler(&churned[p], &Receiver::On);
                event.RemoveTarget(&churned[p]);
            }
        });
    }
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_TRUE(event.Fire(MOnNotifyParams(nullptr, Pack(0, i))));
        EXPECT_TRUE(event.Post(&processor, MOnNotifyParams(nullptr, Pack(1, i))));
        if (i % 8 == 0)
            processor.ProcessEvents();
    }
    processor.ProcessEvents();
    running.store(false);
    for (std::thread& thread : churners)
        thread.join();
    EXPECT_EQ(permanent.received.load(), 2 * kRounds);
    for (Receiver& receiver : churned)
        EXPECT_EQ(receiver.GetEventCount(), 0);
    EXPECT_EQ(event.GetHandlerCount(), 1);
}

// Events die on their own threads with calls still queued while the main
// thread processes: nothing of a dead event is called or left behind.
TEST(EventConcurrency, EventsDestroyedWithPendingCalls)
{
    constexpr int kLives = 300;
    MEventProcessor processor;
    Receiver receiver;
    receiver.checkOrder = false;
    std::atomic<int> posted{0};
    RunProducers(processor, [&](int p) {
        for (int life = 0; life < kLives; ++life) {
            MOnNotifyEvent event;
            event.AddHandler(&receiver, &Receiver::On);
            for (int i = 0; i < 4; ++i) {
                event.Post(&processor, MOnNotifyParams(nullptr, Pack(p, i)));
                posted.fetch_add(1);
            }
        }
    });
    EXPECT_EQ(processor.GetPendingCount(), 0);
    EXPECT_LE(receiver.received.load(), posted.load());
    EXPECT_EQ(receiver.GetEventCount(), 0);
}

// Other threads keep posting while the main thread, which runs the calls,
// makes and destroys targets of the event with calls pending.
TEST(EventConcurrency, TargetsDestroyedWithPendingCalls)
{
    MEventProcessor processor;
    MOnNotifyEvent event;
    Receiver permanent;
    permanent.checkOrder = false;
    event.AddHandler(&permanent, &Receiver::On);
    int life = 0;
    RunProducers(
        processor,
        [&](int p) {
            for (int i = 0; i < kPostsPerProducer; ++i)
                EXPECT_TRUE(event.Post(&processor, MOnNotifyParams(nullptr, Pack(p, i))));
        },
        [&] {
            auto target = std::make_unique<Receiver>();
            target->checkOrder = false;
            event.AddHandler(target.get(), &Receiver::On);
            event.AddHandler(target.get(), &Receiver::On);
            if (++life % 2 == 0)
                processor.ProcessEvents();
            target.reset();
            if (life % 2 == 1)
                processor.ProcessEvents();
        });
    EXPECT_EQ(permanent.received.load(), kProducers * kPostsPerProducer);
    EXPECT_EQ(event.GetHandlerCount(), 1);
}

// Threads race to add the first handlers of fresh events while another
// thread fires and posts them: each event makes its lists once, every
// handler lands, and firing an event without handlers sees either none or
// a complete list.
TEST(EventConcurrency, FirstHandlersAddedFromManyThreads)
{
    constexpr int kRounds = 100;
    MEventProcessor processor;
    for (int round = 0; round < kRounds; ++round) {
        MOnNotifyEvent event;
        Receiver receivers[kProducers];
        std::atomic<int> ready{0};
        std::atomic<int> added{0};
        std::vector<std::thread> adders;
        for (int p = 0; p < kProducers; ++p) {
            receivers[p].checkOrder = false;
            adders.emplace_back([&, p] {
                ready.fetch_add(1);
                while (ready.load() < kProducers)
                    std::this_thread::yield();
                event.AddHandler(&receivers[p], &Receiver::On);
                added.fetch_add(1);
            });
        }
        while (added.load() < kProducers) {
            event.Fire(MOnNotifyParams());
            event.Post(&processor, MOnNotifyParams());
        }
        for (std::thread& thread : adders)
            thread.join();
        processor.ProcessEvents();
        EXPECT_EQ(event.GetHandlerCount(), kProducers);
        EXPECT_TRUE(event.Fire(MOnNotifyParams()));
        for (const Receiver& receiver : receivers) {
            EXPECT_EQ(receiver.GetEventCount(), 1);
            EXPECT_GE(receiver.received.load(), 1);
        }
    }
}

} // namespace
