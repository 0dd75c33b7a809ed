// Test hooks of the FFT stand-in: a test holds a measuring round, or makes plans slow on purpose.
#pragma once

// Estimated and measured plans made from now on, each kind as it says,
// without SIMD: slower than a plan with SIMD for certain.
void IppFFTPlanWithoutSIMDForTesting(bool estimated, bool measured);

// Called by a measuring thread at the start of each measuring round, with
// the planning lock held; null for none.
void IppFFTSetMeasuringRoundHookForTesting(void (*hook)());

// The name of a thread that measures plans: it runs detached at the lowest
// priority for seconds, and a test that counts its own threads leaves it out.
constexpr char kIppFFTMeasuringThreadName[] = "FFTPlanMeasure";
