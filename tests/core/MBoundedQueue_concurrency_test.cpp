// The lock-free queue of fixed room between the audio thread and the others:
// what is pushed comes out once, each pusher's records in their order; a
// full queue refuses and counts, and its room never changes.

#include "core/MBoundedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TEST(BoundedQueue, RoomIsFixedAndAFullQueueRefusesAndCounts)
{
    struct Case {
        size_t asked;
        size_t room;
    };
    const Case cases[] = {{1, 1}, {5, 8}, {64, 64}, {100, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        MBoundedQueueT<int32_t> queue(c.asked);
        EXPECT_EQ(queue.GetCapacity(), c.room);
        // Several laps round the ring, each filled to the brim and beyond.
        int32_t next = 0;
        for (int lap = 0; lap < 3; ++lap) {
            for (size_t i = 0; i < c.room; ++i)
                EXPECT_TRUE(queue.Push(next + int32_t(i)));
            EXPECT_FALSE(queue.Push(-1));
            EXPECT_EQ(queue.GetDroppedCount(), uint32_t(lap + 1));
            int32_t value = 0;
            for (size_t i = 0; i < c.room; ++i) {
                ASSERT_TRUE(queue.Pop(value));
                EXPECT_EQ(value, next + int32_t(i));
            }
            EXPECT_FALSE(queue.Pop(value));
            EXPECT_TRUE(queue.IsEmpty());
            next += int32_t(c.room);
        }
    }
    MBoundedQueueT<int32_t> none;
    EXPECT_FALSE(none.Push(1));
    EXPECT_EQ(none.GetDroppedCount(), 1u);
}

// Four threads push into a small queue (again and again while it is full)
// while one thread takes: every record comes out exactly once, each
// pusher's in order; the refusals were all counted.
TEST(BoundedQueue, ManyPushersOneTakerLoseNothing)
{
    constexpr int kPushers = 4;
    constexpr int32_t kRecords = 20000;
    MBoundedQueueT<uint64_t> queue(64);
    std::atomic<uint32_t> refused{0};
    std::vector<std::thread> pushers;
    for (int p = 0; p < kPushers; ++p) {
        pushers.emplace_back([&, p] {
            for (int32_t i = 0; i < kRecords; ++i) {
                while (!queue.Push(uint64_t(p) << 32 | uint32_t(i))) {
                    ++refused;
                    std::this_thread::yield();
                }
            }
        });
    }
    int32_t last[kPushers] = {-1, -1, -1, -1};
    int64_t taken = 0;
    int outOfOrder = 0;
    while (taken < int64_t(kPushers) * kRecords) {
        uint64_t record = 0;
        if (!queue.Pop(record)) {
            std::this_thread::yield();
            continue;
        }
        const int p = int(record >> 32);
        const int32_t i = int32_t(record & 0xffffffffu);
        if (i != last[p] + 1)
            ++outOfOrder;
        last[p] = i;
        ++taken;
    }
    for (std::thread& pusher : pushers)
        pusher.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetDroppedCount(), refused.load());
}

}  // namespace
