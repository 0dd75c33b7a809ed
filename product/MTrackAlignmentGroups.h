#pragma once
// What the product keeps per group beside the registry's cycles: the "Bypass
// all" switch and the two cancellation curves. Groups are the 26 values of
// the Group parameter; an index outside is clamped.

#include <atomic>
#include <cstdint>

#include "core/MSynchronizer.h"

namespace MTrackAlignmentGroups {

constexpr int32_t kCurveSize = 2048;

// Smoothed cancellation per FFT bin: plain (graph 0) and weighted by level (graph 1).
struct MCurves {
    float curveA[kCurveSize] = {};
    float curveB[kCurveSize] = {};
};

// A group's curves. Writers (the group steps, a set-up) take the lock; a
// reader takes nothing and copies again when a writer was at work meanwhile,
// so painting never holds a step back.
class MGroupRecord {
public:
    // A consistent copy of both curves; any thread.
    void Read(MCurves& copy) const noexcept;
    // Changes with every publish of the curves; any thread.
    uint32_t GetVersion() const noexcept { return fVersion.load(std::memory_order_acquire); }
    // The curves as `change(curves)` leaves them: with the lock when `wait`,
    // else only when the lock is free within a few microseconds (the audio
    // thread's step). Returns whether it changed them.
    template <class Change>
    bool Write(bool wait, Change&& change);

private:
    void Publish(const MCurves& curves) noexcept;

    MLock fLock;
    // Odd while a writer publishes.
    std::atomic<uint32_t> fVersion{0};
    std::atomic<float> fCurveA[kCurveSize] = {};
    std::atomic<float> fCurveB[kCurveSize] = {};
    // The writers' own copy, under the lock.
    MCurves fWorking;
};

// Written by the main thread, read once per block by every member.
bool GetGroupBypass(int32_t group);
void SetGroupBypass(int32_t group, bool bypass);
MGroupRecord& GetRecord(int32_t group);

template <class Change>
bool MGroupRecord::Write(bool wait, Change&& change)
{
    const auto apply = [&] {
        change(fWorking);
        Publish(fWorking);
    };
    if (wait) {
        MLockGuard held(fLock);
        apply();
        return true;
    }
    MHeldLock taken(fLock, MHeldLock::MBrief{});
    if (taken.IsHeld())
        apply();
    return taken.IsHeld();
}

}  // namespace MTrackAlignmentGroups
