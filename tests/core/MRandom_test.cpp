/*
 * Checks the process-wide generator in MRandom: the first draw from a zero state, agreement of the
 * 32-bit and 64-bit sequences and of Mix with a fixture file, repeatability after reseeding, and
 * that the clock seeds follow the clocks. ReadSequences splits each fixture line into either a mix
 * pair or a seed with its expected states. The fixture class copies both global states in SetUp
 * and puts them back through SetSeeds in TearDown, so reseeding tests leave the process state as
 * they found it. The load test skips that fixture and reads the states as seeded at startup.
 */
#include "core/MRandom.h"

#include "core/MDateTime.h"
#include "platform/system/System.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of random_sequences.txt (written by generate_random_fixtures.py
// from the generator's definition).
struct Sequence {
    // First field of a non-mix line: 32 selects the 32-bit generator in the test below, and any
    // other value selects the 64-bit one.
    int bits = 0;
    uint64_t seed = 0;
    std::vector<uint64_t> states;
};

// Appends each "mix" line to mixes as an (input, result) pair and returns every other line as a
// Sequence. A missing file only records a failure and returns an empty list, which the caller's
// size assertions then stop on.
std::vector<Sequence> ReadSequences(std::vector<std::pair<uint64_t, uint64_t>>& mixes)
{
    std::ifstream in(std::string(KESTRUNE_TEST_DATA) + "/random_sequences.txt");
    EXPECT_TRUE(in.good());
    std::vector<Sequence> sequences;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "mix") {
            uint64_t t = 0, value = 0;
            fields >> t >> value;
            mixes.emplace_back(t, value);
            continue;
        }
        Sequence sequence;
        // A first field that is neither "mix" nor a number makes std::stoi throw; a blank line
        // gives an empty kind and throws std::invalid_argument.
        sequence.bits = std::stoi(kind);
        fields >> sequence.seed;
        // Reads states until the line ends or a field fails to parse; the caller requires exactly
        // eight.
        for (uint64_t state; fields >> state;)
            sequence.states.push_back(state);
        sequences.push_back(sequence);
    }
    return sequences;
}

// Leaves the process-wide states as they were.
class MRandomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSeed = MRandom::gSeed;
        savedSeed64 = MRandom::gSeed64;
    }
    void TearDown() override { MRandom::SetSeeds(savedSeed, savedSeed64); }

    uint32_t savedSeed = 0;
    uint64_t savedSeed64 = 0;
};

TEST_F(MRandomTest, FirstDrawFromZero)
{
    MRandom::SetSeeds(0, 0);
    const uint32_t state = MRandom::Next();
    // From state 0 the state steps to 2531011. Its top 16 bits are 38, because 38 × 65536 =
    // 2490368 fits below it and 39 × 65536 does not.
    EXPECT_EQ(state, 2531011u);
    EXPECT_EQ(state >> 16, 38u);
    EXPECT_EQ(MRandom::gSeed, 2531011u);
    EXPECT_EQ(MRandom::Next64(), 2531011u);
    // Step is usable in a constant expression, so the same value is also checked at compile time.
    static_assert(MRandom::Step(uint32_t(0)) == 2531011u);
}

TEST_F(MRandomTest, SequencesMatchTheDefinition)
{
    std::vector<std::pair<uint64_t, uint64_t>> mixes;
    const std::vector<Sequence> sequences = ReadSequences(mixes);
    ASSERT_EQ(sequences.size(), 18u);
    ASSERT_EQ(mixes.size(), 9u);
    for (const Sequence& sequence : sequences) {
        ASSERT_EQ(sequence.states.size(), 8u);
        if (sequence.bits == 32) {
            // The 64-bit state is set to 0 so the check after the loop shows that Next leaves it
            // untouched.
            MRandom::SetSeeds(static_cast<uint32_t>(sequence.seed), 0);
            for (uint64_t expected : sequence.states)
                EXPECT_EQ(MRandom::Next(), expected) << "32-bit seed " << sequence.seed;
            EXPECT_EQ(MRandom::gSeed64, 0u);  // the other state is left alone
        } else {
            // 7 is a marker for the 32-bit state, checked afterwards to show that Next64 does not
            // touch it.
            MRandom::SetSeeds(7, sequence.seed);
            for (uint64_t expected : sequence.states)
                EXPECT_EQ(MRandom::Next64(), expected) << "64-bit seed " << sequence.seed;
            EXPECT_EQ(MRandom::gSeed, 7u);
        }
    }
    for (const auto& [t, value] : mixes)
        EXPECT_EQ(MRandom::Mix(t), value) << t;
}

TEST_F(MRandomTest, SeedingAgainRepeatsTheSequence)
{
    MRandom::SetSeeds(0xC0FFEE, 0xFEEDFACECAFEBEEFull);
    std::vector<uint64_t> first;
    for (int i = 0; i < 100; ++i)
        first.push_back(uint64_t(MRandom::Next()) << 32 ^ MRandom::Next64());
    MRandom::SetSeeds(0xC0FFEE, 0xFEEDFACECAFEBEEFull);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(uint64_t(MRandom::Next()) << 32 ^ MRandom::Next64(), first[size_t(i)]) << i;
}

TEST_F(MRandomTest, ClockSeedsFollowTheClocks)
{
    // Milliseconds of the wall clock, low 32 bits.
    const uint32_t before = static_cast<uint32_t>(static_cast<int64_t>(CFAbsoluteTimeGetCurrent() * 1000.0));
    const uint32_t seed = MRandom::ClockSeed();
    const uint32_t after = static_cast<uint32_t>(static_cast<int64_t>(CFAbsoluteTimeGetCurrent() * 1000.0));
    // Unsigned differences keep the check valid when the low 32 bits wrap: seed must lie in
    // [before, after] modulo 2^32.
    EXPECT_LE(uint32_t(seed - before), uint32_t(after - before));

    // Mix of the local time in microseconds, read between the two readings.
    const int64_t start = MDateTime::GetCurrentWithMicroseconds().ToMicroseconds();
    const uint64_t seed64 = MRandom::ClockSeed64();
    const int64_t end = MDateTime::GetCurrentWithMicroseconds().ToMicroseconds();
    ASSERT_LE(start, end);
    // Caps the brute-force search below at five million microsecond candidates.
    ASSERT_LT(end - start, 5000000);
    bool found = false;
    // Tries every microsecond between the two readings; ClockSeed64 must equal Mix of one of them.
    for (int64_t t = start; t <= end && !found; ++t)
        found = MRandom::Mix(static_cast<uint64_t>(t)) == seed64;
    EXPECT_TRUE(found);
}

TEST(MRandomLoadTest, StatesAreSeededWhenTheLibraryLoads)
{
    // The test process started moments ago: the 32-bit seed lies within a
    // minute before the millisecond clock.
    const uint32_t now = static_cast<uint32_t>(static_cast<int64_t>(CFAbsoluteTimeGetCurrent() * 1000.0));
    // Unsigned subtraction gives the seed's age in milliseconds even across wraparound; 60000 is
    // one minute.
    EXPECT_LT(uint32_t(now - MRandom::gSeed), 60000u);
    EXPECT_NE(MRandom::gSeed64, 0u);
}

}  // namespace
