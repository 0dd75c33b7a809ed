#include "plugin/MTimedEventQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The parameter indexes of the waiting records, earliest first (drains the queue).
std::vector<int32_t> DrainTimedEventIndexes(MTimedEventQueue& queue)
{
    std::vector<int32_t> indexes;
    MTimedEvent event;
    while (queue.TakeEarliest(event))
        indexes.push_back(event.parameterIndex);
    return indexes;
}

MTimedEvent TimedParameterEvent(int32_t offset, int32_t index)
{
    MTimedEvent event;
    event.sampleOffset = offset;
    event.parameterIndex = index;
    return event;
}

}  // namespace

TEST(TimedEventRemoval, RemovesTheInclusiveRangeOrNothing)
{
    struct Case {
        int32_t first, last;
        std::vector<int32_t> left;
    };
    const Case cases[] = {
        {1, 2, {0, 3, 4}},           // the tail moves down
        {0, 0, {1, 2, 3, 4}},        // the earliest only
        {4, 4, {0, 1, 2, 3}},        // the last one
        {0, 4, {}},                  // everything
        {-1, 2, {0, 1, 2, 3, 4}},    // first below 0
        {3, 2, {0, 1, 2, 3, 4}},     // last before first
        {2, 5, {0, 1, 2, 3, 4}},     // last equal to the count
        {2, 1000, {0, 1, 2, 3, 4}},  // far past the end
    };
    for (const Case& c : cases) {
        MTimedEventQueue queue;
        for (int32_t i = 0; i < 5; ++i)
            queue.Add(TimedParameterEvent(10 * i, i));
        queue.RemoveTimedEvents(c.first, c.last);
        EXPECT_EQ(queue.GetCount(), static_cast<int32_t>(c.left.size())) << c.first << ".." << c.last;
        EXPECT_EQ(DrainTimedEventIndexes(queue), c.left) << c.first << ".." << c.last;
    }
}

TEST(TimedEventRemoval, CountsFromTheEarliestWaitingRecord)
{
    // Records already taken in this block are not counted.
    MTimedEventQueue queue;
    for (int32_t i = 0; i < 5; ++i)
        queue.Add(TimedParameterEvent(i, i));
    MTimedEvent taken;
    ASSERT_TRUE(queue.TakeEarliest(taken));
    ASSERT_TRUE(queue.TakeEarliest(taken));
    queue.Advance(2);
    queue.RemoveTimedEvents(0, 0);
    ASSERT_EQ(queue.GetCount(), 2);
    EXPECT_EQ(queue.GetEarliestOffset(), 1);  // record 3 at offset 3, two samples consumed
    queue.Add(TimedParameterEvent(0, 7));     // still ordered after a removal
    EXPECT_EQ(DrainTimedEventIndexes(queue), (std::vector<int32_t>{7, 3, 4}));
}
