#pragma once

#include <cstdint>

// The two process-wide random states. There is no generator object: every
// random choice steps one of these linear congruential states in place. Both
// are seeded from the clock when the library is loaded; tests set them to
// get reproducible sequences. They are plain integers stepped without a
// lock; the system draws from them on the main thread.
namespace MRandom {

constexpr uint32_t kMultiplier = 214013;
constexpr uint32_t kIncrement = 2531011;
// Mixes a clock reading into a 64-bit seed; the cipher key generation mixes
// its seed with the same constant.
constexpr uint32_t kMixingConstant = 0x9E3779B9;

// One step of a 32-bit state (modulo 2^32). Users take the bits from bit 16
// upward (Step(seed) >> 16).
constexpr uint32_t Step(uint32_t seed) noexcept
{
    return seed * kMultiplier + kIncrement;
}
// One step of a 64-bit state (modulo 2^64); users take the whole value.
constexpr uint64_t Step(uint64_t seed) noexcept
{
    return seed * kMultiplier + kIncrement;
}
// (t * K + K) * t modulo 2^64, with K = kMixingConstant.
constexpr uint64_t Mix(uint64_t t) noexcept
{
    return (t * kMixingConstant + kMixingConstant) * t;
}

// The global random seed and the global 64-bit random seed.
extern uint32_t gSeed;
extern uint64_t gSeed64;

// Steps the global seed and returns its new value.
inline uint32_t Next() noexcept
{
    return gSeed = Step(gSeed);
}
// Steps the global 64-bit seed and returns its new value.
inline uint64_t Next64() noexcept
{
    return gSeed64 = Step(gSeed64);
}

// The seeds the library starts with: the low 32 bits of the wall clock in
// whole milliseconds, and Mix of the local date and time in microseconds.
uint32_t ClockSeed();
uint64_t ClockSeed64();

// Sets both seeds (tests; a reproducible run).
void SetSeeds(uint32_t seed, uint64_t seed64) noexcept;

}  // namespace MRandom
