// The group registry runs on every thread: registration on the main thread,
// SyncGroupBlock (and through it the group step) on each member's audio thread.
#include "product/MTrackAlignmentTrack.h"

#include "core/MException.h"
#include "core/MThread.h"

#include <algorithm>
#include <cmath>

namespace MTrackAlignmentGroups {
namespace {

struct MShared {
    MLock globalLock;
    std::vector<MTrackAlignmentTrack*> instances;
    double lastPosition[kGroupCount];
    int32_t counter[kGroupCount] = {};
    std::atomic<bool> bypass[kGroupCount] = {};
    MGroupRecord records[kGroupCount];

    MShared()
    {
        std::fill(std::begin(lastPosition), std::end(lastPosition), -1.0);
    }
};

MShared& Shared()
{
    static MShared shared;
    return shared;
}

// The instance's own lock, then the global lock, both released on every path.
class MBothLocks {
public:
    explicit MBothLocks(MTrackAlignmentTrack* instance)
        : fOwn(instance->GetOwnLock()), fGlobal(Shared().globalLock)
    {
    }

private:
    MLockGuard fOwn;
    MLockGuard fGlobal;
};

int32_t ClampGroup(int32_t group)
{
    return std::clamp(group, 0, kGroupCount - 1);
}

}  // namespace

MLock& GetGlobalLock()
{
    return Shared().globalLock;
}

void RegisterInstance(MTrackAlignmentTrack* instance)
{
    MLockGuard own(instance->GetOwnLock());
    std::vector<MTrackAlignmentTrack*> earlier;
    {
        MLockGuard global(Shared().globalLock);
        earlier = Shared().instances;
        Shared().instances.push_back(instance);
    }
    // A snapshot, so a registration on another thread cannot change the list under the loop.
    for (MTrackAlignmentTrack* other : earlier)
        other->InstanceAdded(instance);
}

void UnregisterInstance(MTrackAlignmentTrack* instance)
{
    MLockGuard own(instance->GetOwnLock());
    std::vector<MTrackAlignmentTrack*> remaining;
    int32_t index;
    {
        MLockGuard global(Shared().globalLock);
        std::vector<MTrackAlignmentTrack*>& instances = Shared().instances;
        auto found = std::find(instances.begin(), instances.end(), instance);
        if (found == instances.end())
            throw MException(MString(), MString("Trying to remove an nonexistent plugin."), MException::kGeneral);
        index = static_cast<int32_t>(found - instances.begin());
        instances.erase(found);
        if (instances.empty())
            instances.shrink_to_fit();
        remaining = instances;
    }
    for (MTrackAlignmentTrack* other : remaining)
        other->InstanceRemoved(instance, index);
}

void GetGroupMembers(MTrackAlignmentTrack* instance, std::vector<MTrackAlignmentTrack*>& members)
{
    MBothLocks locks(instance);
    const int32_t group = instance->GetGroup();
    for (MTrackAlignmentTrack* other : Shared().instances)
        if (other->GetGroup() == group)
            members.push_back(other);
}

int32_t SyncGroupBlock(MTrackAlignmentTrack* instance, double position)
{
    MBothLocks locks(instance);
    MShared& shared = Shared();
    const int32_t group = instance->GetGroup();
    if (shared.lastPosition[group] < 0.0) {
        shared.lastPosition[group] = position;
        instance->fProcessed = true;
        return shared.counter[group];
    }
    if (!instance->fProcessed || std::fabs(shared.lastPosition[group] - position) <= 0.00001) {
        instance->fProcessed = true;
        return shared.counter[group];
    }
    // This instance opens a new cycle and closes the previous one. Flags change
    // only under the global lock, so the bounded yields only give a late member
    // (which cannot join meanwhile) a last chance before it is left out.
    for (MTrackAlignmentTrack* other : shared.instances) {
        if (other->GetGroup() != group)
            continue;
        for (int32_t yields = 0; !other->fProcessed && yields < 16; ++yields)
            MThread::Yield();
    }
    // The step runs on the audio thread: the member list lives on the stack.
    MTrackAlignmentTrack* collected[kMaxStepMembers];
    int32_t count = 0;
    for (MTrackAlignmentTrack* other : shared.instances) {
        if (other->GetGroup() == group && other->fProcessed && count < kMaxStepMembers) {
            other->fProcessed = false;
            collected[count++] = other;
        }
    }
    if (count > 0) {
        try {
            instance->ProcessGroup(collected, count);
        } catch (...) {
            // Only a failed allocation gets here; the step is skipped, the audio goes on.
            MReportSystemException("MTrackAlignmentTrack::ProcessGroup");
        }
    }
    shared.lastPosition[group] = position;
    instance->fProcessed = true;
    return ++shared.counter[group];
}

int32_t GetInstanceCount()
{
    MLockGuard global(Shared().globalLock);
    return static_cast<int32_t>(Shared().instances.size());
}

int32_t GetCounter(int32_t group)
{
    MLockGuard global(Shared().globalLock);
    return Shared().counter[ClampGroup(group)];
}

void SetLastPosition(int32_t group, double position)
{
    MLockGuard global(Shared().globalLock);
    Shared().lastPosition[ClampGroup(group)] = position;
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
