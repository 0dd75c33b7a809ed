/*
 * Checks the float queue. Samples leave in the order they were pushed. A request for more than is
 * queued, or for a ring that does not fit the storage, throws an MException and leaves the queue
 * as it was. A ring set over the storage is read oldest sample first. A seeded random run compares
 * every operation with a std::deque, and a streaming run checks that settled storage is neither
 * reallocated nor moved.
 */
#include "core/MArrayQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/MException.h"

#include "tests/support/AllocationCounter.h"

namespace {

using Queue = MArrayQueue<float>;

// Sizes the vector from the current length and pops all of it, so the queue is empty afterwards.
std::vector<float> PopAll(Queue& queue)
{
    std::vector<float> samples(static_cast<size_t>(queue.GetLength()));
    queue.Pop(samples.data(), queue.GetLength());
    return samples;
}

// Returns the text of the MException the action throws, after checking that its code is 0 and its
// context is empty. It returns an empty string when nothing is thrown, so comparing the result
// with an expected message also fails when the call succeeds.
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetCode(), 0);
        EXPECT_TRUE(exception.GetContext().IsEmpty());
        std::string text;
        for (int32_t i = 0; i < exception.GetMessage().GetLength(); ++i)
            text += static_cast<char>(exception.GetMessage()[i]);
        return text;
    }
    return "";
}

TEST(MArrayQueue, PopsInTheOrderPushed)
{
    Queue queue;
    const float samples[] = {1.0f, 2.0f, 3.0f, 4.0f};
    queue.Push(samples, 4);
    float popped[4] = {};
    queue.Pop(popped, 4);
    EXPECT_EQ(std::vector<float>(popped, popped + 4), std::vector<float>(samples, samples + 4));
    EXPECT_EQ(queue.GetLength(), 0);
}

TEST(MArrayQueue, PoppingMoreThanQueuedThrowsAndKeepsTheSamples)
{
    Queue queue;
    const float samples[] = {1.0f, 2.0f, 3.0f, 4.0f};
    queue.Push(samples, 4);
    float popped[5] = {};
    // Neither failed call may remove a sample, which the PopAll below confirms.
    EXPECT_EQ(MessageOf([&] { queue.Pop(popped, 5); }), "Not enough data in the queue.");
    EXPECT_EQ(MessageOf([&] { queue.Drop(5); }), "Not enough data in the queue.");
    EXPECT_EQ(PopAll(queue), std::vector<float>(samples, samples + 4));
}

TEST(MArrayQueue, PushRepeatedOfNothingReturnsTheLengthAndChangesNothing)
{
    Queue queue;
    const float samples[] = {5.0f, 6.0f};
    queue.Push(samples, 2);
    // A count of zero or below adds nothing. The return value is the length after the push, so
    // adding 3 to 2 samples returns 5.
    EXPECT_EQ(queue.PushRepeated(0.0f, 0), 2u);
    EXPECT_EQ(queue.PushRepeated(9.0f, -3), 2u);
    EXPECT_EQ(queue.PushRepeated(7.0f, 3), 5u);
    EXPECT_EQ(PopAll(queue), (std::vector<float>{5, 6, 7, 7, 7}));
}

TEST(MArrayQueue, RingIsUnrolledOldestFirst)
{
    // The storage holds c, d, a, b with the oldest sample at offset 2.
    Queue queue;
    queue.ReserveStorage(4);
    float* storage = queue.GetStorage();
    storage[0] = 3;  // c
    storage[1] = 4;  // d
    storage[2] = 1;  // a
    storage[3] = 2;  // b
    // SetRing(4, 2) declares four samples with the oldest in slot 2, so they are read from slots
    // 2, 3, 0, 1 and give 1, 2, 3, 4.
    queue.SetRing(4, 2);
    EXPECT_EQ(PopAll(queue), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(queue.GetOffset(), 0);
}

struct RingCase {
    int32_t length;
    int32_t offset;
};

// Each case is a ring length and the slot of its oldest sample, with offsets below the length.
const RingCase ringCases[] = {{1, 0}, {2, 1}, {5, 1}, {5, 4}, {8, 3}, {9, 8}, {16, 7}, {100, 37}};

TEST(MArrayQueue, LinearizeLeavesTheRingInOrderAtTheFront)
{
    for (const RingCase& ring : ringCases) {
        SCOPED_TRACE(testing::Message() << "length " << ring.length << " offset " << ring.offset);
        Queue queue;
        queue.ReserveStorage(ring.length);
        std::vector<float> expected;
        for (int32_t i = 0; i < ring.length; ++i) {
            // Sample i goes into slot (offset + i) % length. For length 5 and offset 4, slot 4
            // holds 0, slot 0 holds 1 and slot 3 holds 4.
            const int32_t slot = (ring.offset + i) % ring.length;
            queue.GetStorage()[slot] = static_cast<float>(i);
            expected.push_back(static_cast<float>(i));
        }
        queue.SetRing(ring.length, ring.offset);
        queue.Linearize();
        EXPECT_EQ(queue.GetOffset(), 0);
        ASSERT_EQ(queue.GetLength(), ring.length);
        EXPECT_EQ(std::vector<float>(queue.GetSamples(), queue.GetSamples() + ring.length), expected);
        // A queue unrolled before a push keeps its oldest sample first.
        queue.SetRing(ring.length, 0);
        const float next = 1000.0f;
        queue.Push(&next, 1);
        expected.push_back(next);
        EXPECT_EQ(PopAll(queue), expected);
    }
}

TEST(MArrayQueue, SetRingRejectsRingsThatDoNotFitTheStorage)
{
    // Each ring breaks one rule for a storage of four: a negative length, a length above four, an
    // offset at or past the length, a negative offset, or an offset on an empty ring.
    const RingCase badRings[] = {{-1, 0}, {5, 0}, {4, 4}, {4, 5}, {4, -1}, {0, 1}};
    for (const RingCase& ring : badRings) {
        SCOPED_TRACE(testing::Message() << "length " << ring.length << " offset " << ring.offset);
        Queue queue;
        queue.ReserveStorage(4);
        EXPECT_EQ(MessageOf([&] { queue.SetRing(ring.length, ring.offset); }), "Index out of range.");
        EXPECT_EQ(queue.GetLength(), 0);
        EXPECT_EQ(queue.GetOffset(), 0);
    }
}

TEST(MArrayQueue, SetLengthAppendsTheValueOrDropsTheOldest)
{
    struct Case {
        int32_t length;
        float value;
        std::vector<float> expected;
    };
    // Starting from 1, 2, 3, 4, a shorter length keeps the newest samples and a longer one pads
    // with the value. A length of four changes nothing, and zero or a negative length empties the
    // queue.
    const Case cases[] = {
        {0, 9.0f, {}},
        {-4, 9.0f, {}},
        {2, 9.0f, {3, 4}},
        {4, 9.0f, {1, 2, 3, 4}},
        {6, 9.0f, {1, 2, 3, 4, 9, 9}},
        {5, 0.0f, {1, 2, 3, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Queue queue;
        const float samples[] = {1, 2, 3, 4};
        queue.Push(samples, 4);
        queue.SetLength(c.value, c.length);
        EXPECT_EQ(PopAll(queue), c.expected);
    }
}

TEST(MArrayQueue, GrowingPastTheListLimitFailsWithoutChange)
{
    Queue queue;
    const float sample = 1.0f;
    queue.Push(&sample, 1);
    // With one sample queued, adding the largest int32_t count goes past what the queue can hold.
    // The push throws and the queued sample is kept.
    EXPECT_EQ(MessageOf([&] { queue.PushRepeated(0.0f, 0x7fffffff); }), "Out of memory.");
    EXPECT_EQ(PopAll(queue), std::vector<float>{1.0f});
}

// Random sequences of every operation against a std::deque model. Ring
// offsets are set now and then as an owner that writes the storage would.
TEST(MArrayQueue, MatchesADequeOnRandomOperations)
{
    // A fixed seed repeats the same operations on every run, so a failure can be reproduced.
    std::mt19937 random(20261213);
    for (int run = 0; run < 40; ++run) {
        Queue queue;
        std::deque<float> model;
        // Every pushed value is new, so a reordered or duplicated sample shows up as a mismatch
        // with the model.
        float nextValue = 0.0f;
        for (int step = 0; step < 300; ++step) {
            const int operation = std::uniform_int_distribution<int>(0, 6)(random);
            const int32_t n = std::uniform_int_distribution<int32_t>(0, 40)(random);
            switch (operation) {
            case 0: {
                std::vector<float> samples(n);
                for (float& sample : samples)
                    sample = nextValue++;
                queue.Push(samples.data(), n);
                model.insert(model.end(), samples.begin(), samples.end());
                break;
            }
            case 1: {
                const float value = nextValue++;
                EXPECT_EQ(queue.PushRepeated(value, n), model.size() + n);
                model.insert(model.end(), n, value);
                break;
            }
            case 2: {
                std::vector<float> popped(n);
                // Asking for more than is queued must throw, and the model stays unchanged, like
                // the queue.
                if (static_cast<size_t>(n) > model.size()) {
                    EXPECT_THROW(queue.Pop(popped.data(), n), MException);
                    break;
                }
                queue.Pop(popped.data(), n);
                EXPECT_TRUE(std::equal(popped.begin(), popped.end(), model.begin()));
                model.erase(model.begin(), model.begin() + n);
                break;
            }
            case 3:
                if (static_cast<size_t>(n) > model.size()) {
                    EXPECT_THROW(queue.Drop(n), MException);
                    break;
                }
                queue.Drop(n);
                model.erase(model.begin(), model.begin() + n);
                break;
            case 4: {
                const float value = nextValue++;
                queue.SetLength(value, n);
                // When shrinking, the model drops its size - n oldest samples. When growing, it
                // pads with the value. An equal size changes nothing.
                if (static_cast<size_t>(n) < model.size())
                    model.erase(model.begin(), model.end() - n);
                else
                    model.resize(n, value);
                break;
            }
            case 5: {
                // Rewrite the queued samples as a ring with a random offset.
                queue.Linearize();
                const int32_t length = queue.GetLength();
                // A ring of zero or one sample can only have offset 0. Drawing the offset from 1
                // to length - 1 always rotates the samples.
                if (length < 2)
                    break;
                const int32_t offset = std::uniform_int_distribution<int32_t>(1, length - 1)(random);
                for (int32_t i = 0; i < length; ++i)
                    queue.GetStorage()[(offset + i) % length] = model[i];
                queue.SetRing(length, offset);
                break;
            }
            case 6:
                queue.Linearize();
                ASSERT_EQ(queue.GetOffset(), 0);
                EXPECT_TRUE(std::equal(model.begin(), model.end(), queue.GetSamples()));
                break;
            }
            ASSERT_EQ(static_cast<size_t>(queue.GetLength()), model.size());
        }
        const std::vector<float> rest = PopAll(queue);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), model.begin(), model.end()));
    }
}

// A delay line: each block appends the input and takes the same number of
// samples out, with the length changed and the samples rewritten as a ring
// now and then. Once the storage has settled nothing allocates.
TEST(MArrayQueue, SteadyStreamingDoesNotAllocate)
{
    constexpr int32_t kDelay = 300;
    constexpr int32_t kBlock = 64;
    Queue queue;
    queue.PushRepeated(0.0f, kDelay);
    std::vector<float> input(kBlock), output(kBlock);
    auto runBlocks = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            queue.Push(input.data(), kBlock);
            queue.Pop(output.data(), kBlock);
            // The length varies from 300 to 302 with b % 3, and one sample is dropped and one
            // pushed, so SetLength, Drop and PushRepeated all run at a steady size.
            queue.SetLength(0.0f, kDelay + (b % 3));
            queue.Drop(1);
            queue.PushRepeated(0.5f, 1);
            // Declaring a ring at offset b % length rotates the current samples. Their values are
            // not checked here, only whether the storage grows or moves.
            queue.SetRing(queue.GetLength(), b % queue.GetLength());
            queue.Linearize();
        }
    };
    // Unrolling a ring needs room for length + offset samples, so the storage
    // settles once every offset has occurred.
    runBlocks(1000);
    const int32_t capacity = queue.GetStorageCapacity();
    const float* storage = queue.GetStorage();
    {
        AllocationCounter counter;
        runBlocks(1000);
        // The counter must see no allocation during the second 1000 blocks.
        EXPECT_EQ(counter.Count(), 0);
    }
    EXPECT_EQ(queue.GetStorageCapacity(), capacity);
    EXPECT_EQ(queue.GetStorage(), storage);
}

TEST(MArrayQueue, AllocationCounterSeesGrowth)
{
    // The check above is only worth something if growth is counted.
    Queue queue;
    AllocationCounter counter;
    // An empty queue must grow its storage to take 1000 samples, so at least one allocation has to
    // be counted.
    queue.PushRepeated(1.0f, 1000);
    EXPECT_GT(counter.Count(), 0);
}

}  // namespace
