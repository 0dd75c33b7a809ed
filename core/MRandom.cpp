#include "core/MRandom.h"

#include "core/MDateTime.h"
#include "platform/system/System.h"

namespace MRandom {

uint32_t ClockSeed()
{
    // Whole milliseconds of the wall clock; only the low 32 bits are kept.
    return static_cast<uint32_t>(static_cast<int64_t>(CFAbsoluteTimeGetCurrent() * 1000.0));
}

uint64_t ClockSeed64()
{
    return Mix(static_cast<uint64_t>(MDateTime::GetCurrentWithMicroseconds().ToMicroseconds()));
}

// Seeded when the library is loaded.
uint32_t gSeed = ClockSeed();
uint64_t gSeed64 = ClockSeed64();

void SetSeeds(uint32_t seed, uint64_t seed64) noexcept
{
    gSeed = seed;
    gSeed64 = seed64;
}

}  // namespace MRandom
