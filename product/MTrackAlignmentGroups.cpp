#include "product/MTrackAlignmentGroups.h"

#include "product/MTrackAlignmentTrack.h"

#include <algorithm>
#include <atomic>

namespace MTrackAlignmentGroups {
namespace {

constexpr int32_t kGroupCount = MTrackAlignmentTrack::Groups::kGroupCount;

struct MShared {
    std::atomic<bool> bypass[kGroupCount] = {};
    MGroupRecord records[kGroupCount];
};

MShared& Shared()
{
    static MShared shared;
    return shared;
}

int32_t ClampGroup(int32_t group)
{
    return std::clamp(group, 0, kGroupCount - 1);
}

}  // namespace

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
