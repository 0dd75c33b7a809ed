#pragma once
// What the product keeps per group beside the registry's cycles: the "Bypass
// all" switch and the two cancellation curves. Groups are the 26 values of
// the Group parameter; an index outside is clamped.

#include <cstdint>

#include "core/MGuarded.h"
#include "core/MSynchronizer.h"

namespace MTrackAlignmentGroups {

constexpr int32_t kCurveSize = 2048;

// Smoothed cancellation per FFT bin: plain (graph 0) and weighted by level (graph 1).
struct MCurves {
    float curveA[kCurveSize] = {};
    float curveB[kCurveSize] = {};
};

// A group's curves behind their own lock, which painting takes alone.
struct MGroupRecord {
    MLock lock;
    MGuardedT<MCurves> curves{lock};
};

// Written by the main thread, read once per block by every member.
bool GetGroupBypass(int32_t group);
void SetGroupBypass(int32_t group, bool bypass);
MGroupRecord& GetRecord(int32_t group);

}  // namespace MTrackAlignmentGroups
