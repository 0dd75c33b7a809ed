#pragma once
// The layer of an effect whose instances in one process know each other and
// cooperate in groups "A" to "Z": a list of the live instances, one global
// lock, and per group a block cycle whose first member at a new host position
// runs the group step over the members of the cycle it closes. Runs on every
// thread: registration on the main thread, SyncGroupBlock (and through it the
// group step) on each member's audio thread. An audio thread never waits on
// the global lock: it tries for a few microseconds and, when another thread
// keeps it, reads its block's cycle from what the last holders published; the
// step that closes that cycle counts the block as played.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "core/MException.h"
#include "core/MGuarded.h"
#include "core/MSynchronizer.h"
#include "core/MThread.h"
#include "plugin/MPlugin.h"

// T is the class whose instances form the groups. It derives from this one
// and defines the group step in two halves:
//   bool PrepareGroupStep(T* const* members, int32_t count, int32_t counter,
//       const MSynchronizerGuard& global)
// under the global lock (held by `global`; `counter` is the group's counter
// before the step), which takes what the step needs from the members in a
// few operations and returns whether there is work; then
//   void RunGroupStep(T* const* members, int32_t count)
// with no lock, the members being the step's until it returns: no other step
// takes them, and WaitOutOfStep keeps every other thread's changes away.
// T may hide InstanceAdded and InstanceRemoved, and IsWaitingForGroupStep: a
// member that answers true is taken by the next step of its group even when
// it played no block in the closed cycle (a member with work for the step
// whose host stopped calling it). It registers once fully built and leaves
// before its own parts go, so that no other thread meets a half-built member.
// Each T has its own list, lock and cycles.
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
    // Returned by SyncGroupBlock when the block's cycle is not known.
    static constexpr int32_t kUnknownCounter = -1;
    // The position of a block whose host gives none. Any other value is a
    // position, a negative one too (a pre-roll).
    static constexpr double kNoPosition = std::numeric_limits<double>::quiet_NaN();
    // Joins the block at `position` (any unit T chooses, one for the whole
    // group; kNoPosition when the host gives none); the first member at a
    // new position runs the group step
    // over the members of the previous cycle. Returns the group's counter.
    // When another thread keeps the locks, the block joins no cycle and the
    // counter is read from what the last holders published, or is
    // kUnknownCounter when they published too often while it read.
    static int32_t SyncGroupBlock(T* instance, double position);
    // Main thread: calls `change` under the global lock once no group step
    // has any of the members out of the lock, waiting for the step to give
    // them back.
    template <class Change>
    static void WaitOutOfStep(T* const* members, size_t count, Change&& change);
    // Main thread: calls `attempt(global)` under the global lock until it
    // answers true, a millisecond apart; `between()` runs before each look,
    // outside the lock (where what allocates belongs: the members' blocks
    // take the lock).
    template <class Attempt, class Between>
    static void RetryUnderLock(Attempt&& attempt, Between&& between);
    template <class Attempt>
    static void RetryUnderLock(Attempt&& attempt)
    {
        RetryUnderLock(attempt, [] {});
    }
    // Every registered member of `group`, in list order; the caller holds the
    // global lock in `global`.
    template <class Visit>
    static void ForEachInGroup(int32_t group, const MSynchronizerGuard& global, Visit&& visit);
    // Main thread: fills `members` with the instance's group, itself
    // included, and keeps them out of every group step until GiveBack, once
    // no step has any of them. Kept members stay alive: an instance removed
    // meanwhile on another thread leaves only when it is given back. A
    // member's blocks go on meanwhile; it opens no step.
    static void TakeGroupMembers(T* instance, std::vector<T*>& members);
    static void GiveBack(const std::vector<T*>& members) noexcept;
    // Every registered instance, in list order (under the global lock).
    template <class Visit>
    static void ForEachInstance(const MSynchronizerGuard& global, Visit&& visit);

    static int32_t GetInstanceCount();
    static int32_t GetCounter(int32_t group);
    // kNoPosition starts the group's next cycle afresh.
    static void SetLastPosition(int32_t group, double position);

    // The instance's group, 0 .. 25 (values outside are clamped). Written by
    // the main thread, read by every member's audio thread.
    int32_t GetGroup() const noexcept { return ClampGroup(fGroup.load(std::memory_order_relaxed)); }
    void SetGroup(int32_t group) noexcept { fGroup.store(group, std::memory_order_relaxed); }

    // A group step has the instance out of the global lock.
    bool IsInGroupStep() const noexcept { return fInStep.load(std::memory_order_acquire); }
    // Told apart from every other registration in this process, an instance
    // made later at the same address included; 0 before registration.
    uint64_t GetRegistration() const noexcept { return fRegistration.load(std::memory_order_relaxed); }
    // What T hides (see above).
    bool IsWaitingForGroupStep() const noexcept { return false; }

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
        // The host position that opened each group's cycle, or kNoPosition.
        double lastPosition[kGroupCount];
        // Group steps run per group.
        int32_t counter[kGroupCount] = {};

        MCycles() { std::fill(std::begin(lastPosition), std::end(lastPosition), kNoPosition); }
    };
    struct MShared {
        MLock globalLock;
        MGuardedT<MCycles> cycles{globalLock};
        // Held by a registration or removal through its notifications, so
        // that no instance they tell leaves meanwhile (taken before the
        // instance's own lock).
        MLock notificationLock;
        uint64_t registrations = 0;
    };
    // Never destroyed: a host that exits with instances open may have its
    // audio thread still in a block while the process's static objects go.
    // Once the last instance has left, the list holds no memory, so an
    // unloaded library leaves nothing behind.
    static MShared& Shared()
    {
        alignas(MShared) static unsigned char storage[sizeof(MShared)];
        static MShared* const shared = new (storage) MShared;
        return *shared;
    }
    static int32_t ClampGroup(int32_t group) noexcept { return std::clamp(group, int32_t(0), kGroupCount - 1); }

    // The group's cycle as the last holder of the global lock left it, for a
    // block that cannot take the lock: a ring of the latest cycles, so a
    // reader never meets a slot being written unless the ring went round
    // while it read.
    struct MPublishedCycle {
        static constexpr uint32_t kSlots = 16;
        std::atomic<uint32_t> latest{0};
        std::atomic<int32_t> counters[kSlots] = {};
        std::atomic<double> positions[kSlots] = {kNoPosition, kNoPosition, kNoPosition, kNoPosition, kNoPosition,
            kNoPosition, kNoPosition, kNoPosition, kNoPosition, kNoPosition, kNoPosition, kNoPosition, kNoPosition,
            kNoPosition, kNoPosition, kNoPosition};
    };
    static MPublishedCycle& Published(int32_t group)
    {
        static MPublishedCycle published[kGroupCount];
        return published[ClampGroup(group)];
    }
    // Under the global lock.
    static void Publish(const MCycles& cycles, int32_t group);
    static int32_t ReadPublishedCounter(int32_t group, double position) noexcept;
    static bool IsSamePosition(double a, double b) noexcept { return std::fabs(a - b) <= 0.00001; }
    // Appends the instance's group under its own lock, each member taken
    // out of every step as well when `take` (once no step has any of them).
    static void CollectGroup(T* instance, std::vector<T*>& members, bool take);

    std::atomic<int32_t> fGroup{0};
    // Set under the global lock when a group step (or TakeGroupMembers) takes
    // the instance, cleared by whoever took it when it gives it back, without
    // the lock; every reader acquires what the step did with it.
    std::atomic<bool> fInStep{false};
    std::atomic<uint64_t> fRegistration{0};
    // The cycle of the instance's latest block that found the locks kept:
    // the step that closes that cycle takes the instance as having played.
    // Written only by the instance's audio thread, so no step's reading
    // loses it.
    std::atomic<int32_t> fMissedCycle{kUnknownCounter};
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
    MLockGuard notifying(Shared().notificationLock);
    MLockGuard own(instance->GetOwnLock());
    std::vector<T*> earlier;
    {
        MLockGuard global(GetGlobalLock());
        std::vector<T*>& instances = Shared().cycles.Get(global).instances;
        earlier = instances;
        instances.push_back(instance);
        instance->fRegistration.store(++Shared().registrations, std::memory_order_relaxed);
    }
    // A snapshot, so a registration on another thread cannot change the list
    // under the loop, and no instance in it leaves before it is told.
    for (T* other : earlier)
        other->InstanceAdded(instance);
}

template <class T>
void MAudioEffectMultiPlugin<T>::UnregisterInstance(T* instance)
{
    MLockGuard notifying(Shared().notificationLock);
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
    // Out of the list no new step takes it; one that has it (or arming) gives it back.
    while (instance->fInStep.load(std::memory_order_acquire))
        MThread::Sleep(1);
    instance->fRegistration.store(0, std::memory_order_relaxed);
    for (T* other : remaining)
        other->InstanceRemoved(instance, index);
}

template <class T>
void MAudioEffectMultiPlugin<T>::GetGroupMembers(T* instance, std::vector<T*>& members)
{
    CollectGroup(instance, members, false);
}

template <class T>
void MAudioEffectMultiPlugin<T>::CollectGroup(T* instance, std::vector<T*>& members, bool take)
{
    MLockGuard own(instance->GetOwnLock());
    const size_t held = members.size();
    RetryUnderLock(
        [&](const MSynchronizerGuard& global) {
            const std::vector<T*>& instances = Shared().cycles.Get(global).instances;
            // An instance registered since the room was made makes it again.
            if (members.capacity() - held < instances.size())
                return false;
            const int32_t group = instance->GetGroup();
            for (T* other : instances)
                if (take && other->GetGroup() == group && other->fInStep.load(std::memory_order_acquire))
                    return false;
            for (T* other : instances) {
                if (other->GetGroup() != group)
                    continue;
                if (take)
                    other->fInStep.store(true, std::memory_order_relaxed);
                members.push_back(other);
            }
            return true;
        },
        [&] { members.reserve(held + static_cast<size_t>(GetInstanceCount())); });
}

template <class T>
int32_t MAudioEffectMultiPlugin<T>::SyncGroupBlock(T* instance, double position)
{
    const int32_t group = instance->GetGroup();
    MHeldLock own(instance->GetOwnLock(), MHeldLock::MBrief{});
    T* collected[kMaxStepMembers];
    int32_t count = 0;
    bool run = false;
    int32_t counter;
    {
        MHeldLock taken(GetGlobalLock(), MHeldLock::MBrief{});
        if (!own.IsHeld() || !taken.IsHeld()) {
            // It played in that cycle all the same: the step closing it takes it.
            const int32_t counter = ReadPublishedCounter(group, position);
            instance->fMissedCycle.store(counter);
            return counter;
        }
        // Taken already: this guard only re-enters it, as proof for the guarded values.
        MLockGuard global(GetGlobalLock());
        MCycles& cycles = Shared().cycles.Get(global);
        bool& processed = instance->fProcessed.Get(global);
        if (std::isnan(cycles.lastPosition[group])) {
            cycles.lastPosition[group] = position;
            processed = true;
            Publish(cycles, group);
            return cycles.counter[group];
        }
        // Every member's block at one position has one counter, whether or
        // not the member played in the cycle before: the recordings start
        // and stop at the same block in every member.
        if (IsSamePosition(cycles.lastPosition[group], position)) {
            processed = true;
            return cycles.counter[group];
        }
        // This instance opens a new cycle and closes the previous one. A
        // member that a step still has, or this one when a step has it, sits
        // this step out; the rest are the step's until it gives them back.
        if (!instance->fInStep.load(std::memory_order_acquire)) {
            for (T* other : cycles.instances) {
                if (other->GetGroup() != group || count >= kMaxStepMembers ||
                    other->fInStep.load(std::memory_order_acquire))
                    continue;
                bool& joined = other->fProcessed.Get(global);
                const bool played =
                    joined || other->fMissedCycle.load(std::memory_order_acquire) == cycles.counter[group];
                if (played || other->IsWaitingForGroupStep()) {
                    joined = false;
                    collected[count++] = other;
                }
            }
        }
        if (count > 0) {
            instance->fInStep.store(true, std::memory_order_relaxed);
            for (int32_t i = 0; i < count; ++i)
                collected[i]->fInStep.store(true, std::memory_order_relaxed);
            try {
                run = instance->PrepareGroupStep(collected, count, cycles.counter[group], global);
            } catch (...) {
                // Only a failed allocation gets here; the step is skipped, the audio goes on.
                MReportSystemException("MAudioEffectMultiPlugin::PrepareGroupStep");
            }
        }
        cycles.lastPosition[group] = position;
        processed = true;
        counter = ++cycles.counter[group];
        Publish(cycles, group);
    }
    if (count == 0)
        return counter;
    if (run) {
        // Out of the lock: the other members' blocks go on meanwhile.
        try {
            instance->RunGroupStep(collected, count);
        } catch (...) {
            MReportSystemException("MAudioEffectMultiPlugin::RunGroupStep");
        }
    }
    for (int32_t i = 0; i < count; ++i)
        collected[i]->fInStep.store(false, std::memory_order_release);
    instance->fInStep.store(false, std::memory_order_release);
    return counter;
}

template <class T>
void MAudioEffectMultiPlugin<T>::Publish(const MCycles& cycles, int32_t group)
{
    MPublishedCycle& published = Published(group);
    const uint32_t next = published.latest.load() + 1;
    const uint32_t slot = next % MPublishedCycle::kSlots;
    published.counters[slot].store(cycles.counter[group]);
    published.positions[slot].store(cycles.lastPosition[group]);
    published.latest.store(next);
}

template <class T>
int32_t MAudioEffectMultiPlugin<T>::ReadPublishedCounter(int32_t group, double position) noexcept
{
    const MPublishedCycle& published = Published(group);
    const uint32_t latest = published.latest.load();
    const uint32_t slot = latest % MPublishedCycle::kSlots;
    const int32_t counter = published.counters[slot].load();
    const double last = published.positions[slot].load();
    if (published.latest.load() - latest >= MPublishedCycle::kSlots - 1)
        return kUnknownCounter;
    // Another position opens the next cycle, whoever gets to open it, as it
    // would for a member that played in the present one.
    if (std::isnan(last) || IsSamePosition(last, position))
        return counter;
    return counter + 1;
}

template <class T>
template <class Change>
void MAudioEffectMultiPlugin<T>::WaitOutOfStep(T* const* members, size_t count, Change&& change)
{
    RetryUnderLock([&](const MSynchronizerGuard& global) {
        for (size_t i = 0; i < count; ++i)
            if (members[i]->fInStep.load(std::memory_order_acquire))
                return false;
        change(global);
        return true;
    });
}

template <class T>
template <class Attempt, class Between>
void MAudioEffectMultiPlugin<T>::RetryUnderLock(Attempt&& attempt, Between&& between)
{
    for (;;) {
        between();
        {
            MLockGuard global(GetGlobalLock());
            if (attempt(global))
                return;
        }
        MThread::Sleep(1);
    }
}

template <class T>
void MAudioEffectMultiPlugin<T>::TakeGroupMembers(T* instance, std::vector<T*>& members)
{
    members.clear();
    CollectGroup(instance, members, true);
}

template <class T>
void MAudioEffectMultiPlugin<T>::GiveBack(const std::vector<T*>& members) noexcept
{
    for (T* member : members)
        member->fInStep.store(false, std::memory_order_release);
}

template <class T>
template <class Visit>
void MAudioEffectMultiPlugin<T>::ForEachInstance(const MSynchronizerGuard& global, Visit&& visit)
{
    for (T* member : Shared().cycles.Get(global).instances)
        visit(member);
}

template <class T>
template <class Visit>
void MAudioEffectMultiPlugin<T>::ForEachInGroup(int32_t group, const MSynchronizerGuard& global, Visit&& visit)
{
    for (T* member : Shared().cycles.Get(global).instances)
        if (member->GetGroup() == ClampGroup(group))
            visit(member);
}

template <class T>
void MAudioEffectMultiPlugin<T>::StartNewCycle()
{
    MLockGuard global(GetGlobalLock());
    MCycles& cycles = Shared().cycles.Get(global);
    const int32_t group = GetGroup();
    cycles.lastPosition[group] = kNoPosition;
    // A block that misses the lock reads the reset too: it is in the cycle
    // the next block opens, not one after it.
    Publish(cycles, group);
    fProcessed.Get(global) = false;
    fMissedCycle.store(kUnknownCounter, std::memory_order_relaxed);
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
