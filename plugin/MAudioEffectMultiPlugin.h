#pragma once
// The layer of an effect whose instances in one process know each other and
// cooperate in groups "A" to "Z": a list of the live instances, one global
// lock, and per group a block cycle whose first member at a new host position
// runs the group step over the members of the cycle it closes. Runs on every
// thread: registration on the main thread, SyncGroupBlock (and through it the
// group step) on each member's audio thread.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/MException.h"
#include "core/MGuarded.h"
#include "core/MThread.h"
#include "plugin/MPlugin.h"

// T is the class whose instances form the groups. It derives from this one,
// defines the group step `void ProcessGroup(T* const* members, int32_t count,
// const MSynchronizerGuard& global)`, called with the global lock held by
// `global`, and may hide InstanceAdded and InstanceRemoved. It registers once
// fully built and leaves before its own parts go, so that no other thread
// meets a half-built member. Each T has its own list, lock and cycles.
//
// Lock order: the instance's own MPlugin lock, then the global lock, then
// whatever T guards below it.
template <class T>
class MAudioEffectMultiPlugin : public MAudioEffectPlugin {
public:
    static constexpr int32_t kGroupCount = 26;
    // The most members one group step takes (the list lives on the audio thread's stack).
    static constexpr int32_t kMaxStepMembers = 256;

    // Guards the instance list, the groups' counters and last positions, the
    // processed flags, and what T keeps for its group steps.
    static MLock& GetGlobalLock() noexcept { return Shared().globalLock; }

    // Appends the instance, then tells every earlier instance (outside the global lock).
    static void RegisterInstance(T* instance);
    // Removes the instance, then tells every remaining one. Throws
    // "Trying to remove an nonexistent plugin." for an instance not in the list.
    static void UnregisterInstance(T* instance);
    // Appends every registered instance of the instance's group, itself included, in list order.
    static void GetGroupMembers(T* instance, std::vector<T*>& members);
    // Joins the block at `position` (quarter notes, negative when the host
    // gives none); the first member at a new position runs the group step
    // over the members of the previous cycle. Returns the group's counter.
    static int32_t SyncGroupBlock(T* instance, double position);

    static int32_t GetInstanceCount();
    static int32_t GetCounter(int32_t group);
    // A negative position starts the group's next cycle afresh.
    static void SetLastPosition(int32_t group, double position);

    // The instance's group, 0 .. 25 (values outside are clamped). Written by
    // the main thread, read by every member's audio thread.
    int32_t GetGroup() const noexcept { return ClampGroup(fGroup.load(std::memory_order_relaxed)); }
    void SetGroup(int32_t group) noexcept { fGroup.store(group, std::memory_order_relaxed); }

    // Before a new run of blocks (InitProcessing): the group's next block
    // opens a fresh cycle, and this instance is in none yet.
    void StartNewCycle();

    // Joins the list (T's constructor calls it last); a second call does nothing.
    void Register();
    // Leaves the list when registered. An instance that the list no longer
    // knows is reported through DebugReport, never thrown: this runs in
    // destructors.
    void Unregister() noexcept;

    // The registry's notifications; T hides them to hear of them.
    void InstanceAdded(T* /*instance*/) {}
    void InstanceRemoved(T* /*instance*/, int32_t /*index*/) {}

protected:
    MAudioEffectMultiPlugin() = default;
    // T leaves first; this only keeps a forgetful T out of the list.
    ~MAudioEffectMultiPlugin() override { Unregister(); }

private:
    struct MCycles {
        std::vector<T*> instances;
        // The host position that opened each group's cycle; negative = none.
        double lastPosition[kGroupCount];
        // Group steps run per group.
        int32_t counter[kGroupCount] = {};

        MCycles() { std::fill(std::begin(lastPosition), std::end(lastPosition), -1.0); }
    };
    struct MShared {
        MLock globalLock;
        MGuardedT<MCycles> cycles{globalLock};
    };
    static MShared& Shared()
    {
        static MShared shared;
        return shared;
    }
    static int32_t ClampGroup(int32_t group) noexcept { return std::clamp(group, int32_t(0), kGroupCount - 1); }

    std::atomic<int32_t> fGroup{0};
    // Set by every SyncGroupBlock, cleared by the group step that takes the
    // instance: it started a block since its group's last step.
    MGuardedT<bool> fProcessed{GetGlobalLock(), false};
    // Touched only by the instance's own constructor and destructor.
    bool fRegistered = false;
};

template <class T>
void MAudioEffectMultiPlugin<T>::Register()
{
    if (fRegistered)
        return;
    RegisterInstance(static_cast<T*>(this));
    fRegistered = true;
}

template <class T>
void MAudioEffectMultiPlugin<T>::Unregister() noexcept
{
    if (!fRegistered)
        return;
    fRegistered = false;
    try {
        UnregisterInstance(static_cast<T*>(this));
    } catch (const MException& exception) {
        DebugReport(exception.GetMessage());
    } catch (...) {
        MReportSystemException("MAudioEffectMultiPlugin::Unregister");
    }
}

template <class T>
void MAudioEffectMultiPlugin<T>::RegisterInstance(T* instance)
{
    MLockGuard own(instance->GetOwnLock());
    std::vector<T*> earlier;
    {
        MLockGuard global(GetGlobalLock());
        std::vector<T*>& instances = Shared().cycles.Get(global).instances;
        earlier = instances;
        instances.push_back(instance);
    }
    // A snapshot, so a registration on another thread cannot change the list under the loop.
    for (T* other : earlier)
        other->InstanceAdded(instance);
}

template <class T>
void MAudioEffectMultiPlugin<T>::UnregisterInstance(T* instance)
{
    MLockGuard own(instance->GetOwnLock());
    std::vector<T*> remaining;
    int32_t index;
    {
        MLockGuard global(GetGlobalLock());
        std::vector<T*>& instances = Shared().cycles.Get(global).instances;
        auto found = std::find(instances.begin(), instances.end(), instance);
        if (found == instances.end())
            throw MException(MString(), MString("Trying to remove an nonexistent plugin."), MException::kGeneral);
        index = static_cast<int32_t>(found - instances.begin());
        instances.erase(found);
        if (instances.empty())
            instances.shrink_to_fit();
        remaining = instances;
    }
    for (T* other : remaining)
        other->InstanceRemoved(instance, index);
}

template <class T>
void MAudioEffectMultiPlugin<T>::GetGroupMembers(T* instance, std::vector<T*>& members)
{
    MLockGuard own(instance->GetOwnLock());
    // The room is made outside the global lock, which the members' blocks
    // take; an instance registered meanwhile makes it again.
    for (;;) {
        members.reserve(members.size() + static_cast<size_t>(GetInstanceCount()));
        MLockGuard global(GetGlobalLock());
        const std::vector<T*>& instances = Shared().cycles.Get(global).instances;
        if (members.capacity() - members.size() < instances.size())
            continue;
        const int32_t group = instance->GetGroup();
        for (T* other : instances)
            if (other->GetGroup() == group)
                members.push_back(other);
        return;
    }
}

template <class T>
int32_t MAudioEffectMultiPlugin<T>::SyncGroupBlock(T* instance, double position)
{
    MLockGuard own(instance->GetOwnLock());
    MLockGuard global(GetGlobalLock());
    MCycles& cycles = Shared().cycles.Get(global);
    bool& processed = instance->fProcessed.Get(global);
    const int32_t group = instance->GetGroup();
    if (cycles.lastPosition[group] < 0.0) {
        cycles.lastPosition[group] = position;
        processed = true;
        return cycles.counter[group];
    }
    if (!processed || std::fabs(cycles.lastPosition[group] - position) <= 0.00001) {
        processed = true;
        return cycles.counter[group];
    }
    // This instance opens a new cycle and closes the previous one. Flags change
    // only under the global lock, so the bounded yields only give a late member
    // (which cannot join meanwhile) a last chance before it is left out.
    for (T* other : cycles.instances) {
        if (other->GetGroup() != group)
            continue;
        for (int32_t yields = 0; !other->fProcessed.Get(global) && yields < 16; ++yields)
            MThread::Yield();
    }
    T* collected[kMaxStepMembers];
    int32_t count = 0;
    for (T* other : cycles.instances) {
        bool& taken = other->fProcessed.Get(global);
        if (other->GetGroup() == group && taken && count < kMaxStepMembers) {
            taken = false;
            collected[count++] = other;
        }
    }
    if (count > 0) {
        try {
            instance->ProcessGroup(collected, count, global);
        } catch (...) {
            // Only a failed allocation gets here; the step is skipped, the audio goes on.
            MReportSystemException("MAudioEffectMultiPlugin::ProcessGroup");
        }
    }
    cycles.lastPosition[group] = position;
    processed = true;
    return ++cycles.counter[group];
}

template <class T>
void MAudioEffectMultiPlugin<T>::StartNewCycle()
{
    MLockGuard global(GetGlobalLock());
    Shared().cycles.Get(global).lastPosition[GetGroup()] = -1.0;
    fProcessed.Get(global) = false;
}

template <class T>
int32_t MAudioEffectMultiPlugin<T>::GetInstanceCount()
{
    MLockGuard global(GetGlobalLock());
    return static_cast<int32_t>(Shared().cycles.Get(global).instances.size());
}

template <class T>
int32_t MAudioEffectMultiPlugin<T>::GetCounter(int32_t group)
{
    MLockGuard global(GetGlobalLock());
    return Shared().cycles.Get(global).counter[ClampGroup(group)];
}

template <class T>
void MAudioEffectMultiPlugin<T>::SetLastPosition(int32_t group, double position)
{
    MLockGuard global(GetGlobalLock());
    Shared().cycles.Get(global).lastPosition[ClampGroup(group)] = position;
}
