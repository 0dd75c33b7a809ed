// Posts made on the host's audio thread (inside an MAudioThreadScope) never
// wait for the global event lock: they go through a fixed lock-free queue
// and reach the handlers on the thread that processes, in posting order. A
// full queue drops the post and counts it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/MAudioThread.h"
#include "core/MEvent.h"
#include "core/MProcessLocks.h"
#include "tests/support/LockHolder.h"

namespace {

// The queue's room between two drains.
constexpr int kRoom = 512;

struct Sequence : MEventTarget {
    void On(MOnItemParams<int32_t>* params) { calls.push_back(params->item); }
    std::vector<int32_t> calls;
};

// Two audio threads post while another thread holds the event lock: both
// finish without it, and once it is free every call arrives, each thread's
// in the order posted.
TEST(EventFromAudioThread, PostsFinishWhileTheEventLockIsHeldAndArriveInOrder)
{
    constexpr int kThreads = 2;
    constexpr int kPosts = 200;
    MEventProcessor processor;
    MOnItemEvent<int32_t> event;
    Sequence receiver;
    event.AddHandler(&receiver, &Sequence::On);
    std::atomic<int> finished{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    {
        LockHolder held(*MGetEventLockPointer());
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const MAudioThreadScope audioThread;
                for (int i = 0; i < kPosts; ++i) {
                    if (!event.Post(&processor, MOnItemParams<int32_t>(nullptr, nullptr, t * 1000 + i)))
                        ++refused;
                }
                ++finished;
            });
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (finished < kThreads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(finished.load(), kThreads) << "an audio thread waited for the event lock";
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(processor.GetPendingCount(), kThreads * kPosts);
    processor.ProcessEvents();
    ASSERT_EQ(receiver.calls.size(), size_t(kThreads * kPosts));
    int last[kThreads] = {-1, -1};
    for (int32_t call : receiver.calls) {
        const int t = call / 1000;
        EXPECT_GT(call % 1000, last[t]);
        last[t] = call % 1000;
    }
}

// Between two drains the queue holds its room; further posts are refused,
// counted and never grow it; the kept ones arrive in order.
TEST(EventFromAudioThread, AFullQueueDropsAndCounts)
{
    MEventProcessor processor;
    MOnItemEvent<int32_t> event;
    Sequence receiver;
    event.AddHandler(&receiver, &Sequence::On);
    processor.ProcessEvents(); // nothing of an earlier test waits
    const uint32_t droppedBefore = MGetDroppedAudioThreadPostCount();
    int kept = 0;
    {
        const MAudioThreadScope audioThread;
        for (int i = 0; i < kRoom + 40; ++i)
            kept += event.Post(&processor, MOnItemParams<int32_t>(nullptr, nullptr, i)) ? 1 : 0;
    }
    EXPECT_EQ(kept, kRoom);
    EXPECT_EQ(MGetDroppedAudioThreadPostCount() - droppedBefore, 40u);
    processor.ProcessEvents();
    ASSERT_EQ(receiver.calls.size(), size_t(kRoom));
    for (int i = 0; i < kRoom; ++i)
        EXPECT_EQ(receiver.calls[size_t(i)], i);
}

// The rules of posting hold on the audio thread too.
TEST(EventFromAudioThread, PostingRulesHold)
{
    MEventProcessor processor;
    Sequence receiver;
    {
        SCOPED_TRACE("without handlers nothing is queued");
        MOnItemEvent<int32_t> event;
        const MAudioThreadScope audioThread;
        EXPECT_FALSE(event.Post(&processor, MOnItemParams<int32_t>(nullptr, nullptr, 1)));
    }
    {
        SCOPED_TRACE("one waiting call for PostIfIdle");
        MOnItemEvent<int32_t> event;
        event.AddHandler(&receiver, &Sequence::On);
        {
            const MAudioThreadScope audioThread;
            for (int i = 0; i < 100; ++i)
                EXPECT_TRUE(event.PostIfIdle(&processor, MOnItemParams<int32_t>(nullptr, nullptr, i)));
        }
        EXPECT_EQ(event.GetQueuedCount(), 1);
        processor.ProcessEvents();
        EXPECT_EQ(receiver.calls, std::vector<int32_t>{0});
    }
    receiver.calls.clear();
    {
        SCOPED_TRACE("an earlier audio-thread post runs before a later one from another thread");
        MOnItemEvent<int32_t> event;
        event.AddHandler(&receiver, &Sequence::On);
        {
            const MAudioThreadScope audioThread;
            event.Post(&processor, MOnItemParams<int32_t>(nullptr, nullptr, 1));
        }
        event.Post(&processor, MOnItemParams<int32_t>(nullptr, nullptr, 2));
        processor.ProcessEvents();
        EXPECT_EQ(receiver.calls, (std::vector<int32_t>{1, 2}));
    }
    receiver.calls.clear();
    {
        SCOPED_TRACE("an event that dies takes its waiting posts with it");
        auto event = std::make_unique<MOnItemEvent<int32_t>>();
        event->AddHandler(&receiver, &Sequence::On);
        {
            const MAudioThreadScope audioThread;
            event->Post(&processor, MOnItemParams<int32_t>(nullptr, nullptr, 3));
        }
        event.reset();
        EXPECT_EQ(processor.GetPendingCount(), 0);
        processor.ProcessEvents();
        EXPECT_TRUE(receiver.calls.empty());
    }
    {
        SCOPED_TRACE("a processor that dies drops its waiting posts");
        MOnItemEvent<int32_t> event;
        event.AddHandler(&receiver, &Sequence::On);
        {
            auto own = std::make_unique<MEventProcessor>();
            const MAudioThreadScope audioThread;
            event.Post(own.get(), MOnItemParams<int32_t>(nullptr, nullptr, 4));
        }
        EXPECT_EQ(event.GetQueuedCount(), 0);
    }
}


// A Fire on the audio thread never waits for the event lock. With the lock
// free it calls its handlers there and then; while another thread holds the
// lock, or when the event has more handlers than such a Fire takes at once,
// the call goes to the global deferred queue and every handler hears it
// once on the thread that processes that queue.
struct FireCase {
    const char* name;
    bool lockHeld;
    int handlers;
    bool calledAtOnce;
};

class FireFromAudioThread : public ::testing::TestWithParam<FireCase> {};

struct Caller : MEventTarget {
    void On(MOnItemParams<int32_t>* params)
    {
        items.push_back(params->item);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<int32_t> items;
    std::vector<std::thread::id> threads;
};

TEST_P(FireFromAudioThread, NeverWaitsAndEveryHandlerHearsTheCallOnce)
{
    const FireCase& fireCase = GetParam();
    MEventProcessor* global = MGetGlobalEventProcessor();
    global->ProcessEvents();
    MOnItemEvent<int32_t> event;
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < fireCase.handlers; ++i) {
        callers.push_back(std::make_unique<Caller>());
        event.AddHandler(callers.back().get(), &Caller::On);
    }
    std::atomic<bool> finished{false};
    std::thread::id audioId;
    std::thread audio;
    {
        std::unique_ptr<LockHolder> held;
        if (fireCase.lockHeld)
            held = std::make_unique<LockHolder>(*MGetEventLockPointer());
        audio = std::thread([&] {
            const MAudioThreadScope audioThread;
            EXPECT_TRUE(event.Fire(MOnItemParams<int32_t>(nullptr, nullptr, 42)));
            finished = true;
        });
        audioId = audio.get_id();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(finished.load()) << "the audio thread waited for the event lock";
    }
    audio.join();
    for (const auto& caller : callers) {
        if (fireCase.calledAtOnce) {
            ASSERT_EQ(caller->items, std::vector<int32_t>{42});
            EXPECT_EQ(caller->threads[0], audioId);
        } else {
            EXPECT_TRUE(caller->items.empty()) << "called before the deferred queue ran";
        }
    }
    global->ProcessEvents();
    for (const auto& caller : callers) {
        ASSERT_EQ(caller->items, std::vector<int32_t>{42});
        EXPECT_EQ(caller->threads[0], fireCase.calledAtOnce ? audioId : std::this_thread::get_id());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FireFromAudioThread,
                         ::testing::Values(FireCase{"FreeLockOneHandler", false, 1, true},
                                           FireCase{"FreeLockFourHandlers", false, 4, true},
                                           FireCase{"HeldLockOneHandler", true, 1, false},
                                           FireCase{"HeldLockFourHandlers", true, 4, false},
                                           FireCase{"FreeLockFiveHandlers", false, 5, false}),
                         [](const ::testing::TestParamInfo<FireCase>& info) { return std::string(info.param.name); });

}  // namespace
