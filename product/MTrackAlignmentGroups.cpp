/*
 * Keeps state that every track of a group shares in the process: a bypass flag and a curve record
 * for each group, in one static instance made on first use. Group numbers are clamped, so
 * out-of-range groups reach the first or last slot. Records use a version counter that is odd
 * while curves are written; readers copy and retry until they see the same even version before and
 * after.
 */
#include "product/MTrackAlignmentGroups.h"

#include "product/MTrackAlignmentTrack.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace MTrackAlignmentGroups {
namespace {

constexpr int32_t kGroupCount = MTrackAlignmentTrack::Groups::kGroupCount;

struct MShared {
    std::atomic<bool> bypass[kGroupCount] = {};
    MGroupRecord records[kGroupCount];
};

MShared& Shared()
{
    // A function-local static is built once, on the first call from any thread.
    static MShared shared;
    return shared;
}

int32_t ClampGroup(int32_t group)
{
    // For example, -3 reaches group 0.
    return std::clamp(group, 0, kGroupCount - 1);
}

}  // namespace

void MGroupRecord::Publish(const MCurves& curves) noexcept
{
    const uint32_t version = fVersion.load(std::memory_order_relaxed);
    fVersion.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int32_t b = 0; b < kCurveSize; ++b) {
        fCurveA[b].store(curves.curveA[b], std::memory_order_relaxed);
        fCurveB[b].store(curves.curveB[b], std::memory_order_relaxed);
    }
    // Even again: the curves are complete, and this release pairs with the reader's acquire load.
    fVersion.store(version + 2, std::memory_order_release);
}

void MGroupRecord::Read(MCurves& copy) const noexcept
{
    for (;;) {
        const uint32_t before = fVersion.load(std::memory_order_acquire);
        if ((before & 1u) == 0) {
            for (int32_t b = 0; b < kCurveSize; ++b) {
                copy.curveA[b] = fCurveA[b].load(std::memory_order_relaxed);
                copy.curveB[b] = fCurveB[b].load(std::memory_order_relaxed);
            }
            std::atomic_thread_fence(std::memory_order_acquire);
            // An unchanged version means no write overlapped the copy.
            if (fVersion.load(std::memory_order_relaxed) == before)
                return;
        }
        std::this_thread::yield();
    }
}

bool GetGroupBypass(int32_t group)
{
    return Shared().bypass[ClampGroup(group)].load(std::memory_order_relaxed);
}

void SetGroupBypass(int32_t group, bool bypass)
{
    Shared().bypass[ClampGroup(group)].store(bypass, std::memory_order_relaxed);
}

MGroupRecord& GetRecord(int32_t group)
{
    return Shared().records[ClampGroup(group)];
}

}  // namespace MTrackAlignmentGroups
