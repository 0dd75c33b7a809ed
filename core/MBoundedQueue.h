#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

// A first-in first-out queue of fixed capacity that any number of threads
// may fill and any number may empty without a lock: the host's audio thread
// hands records to other threads (and takes theirs) through it, never waiting
// and never allocating. The room is made once, when the owner is set up; a
// push into a full queue stores nothing and is counted, the queue never grows.
//
// Each slot carries a turn: 2 lap when it may be written in that lap of the
// ring, 2 lap + 1 when it holds the record written then. A writer claims a
// position by moving the tail, fills the slot and publishes the turn; a
// reader claims by moving the head. A record is published a few
// instructions after its position was claimed.
template <class T>
class MBoundedQueueT {
    static_assert(std::is_trivially_copyable_v<T>, "records cross the queue as bytes");

public:
    struct Slot {
        std::atomic<size_t> turn{0};
        T record{};
    };

    // No room: every push is counted as dropped until Allocate.
    constexpr MBoundedQueueT() noexcept = default;
    // Room for capacity records, rounded up to a power of two.
    explicit MBoundedQueueT(size_t capacity) { Allocate(capacity); }
    MBoundedQueueT(const MBoundedQueueT&) = delete;
    MBoundedQueueT& operator=(const MBoundedQueueT&) = delete;

    // Set-up only (no other thread uses the queue meanwhile): makes the room
    // and empties the queue.
    void Allocate(size_t capacity)
    {
        size_t rounded = 1;
        while (rounded < capacity)
            rounded <<= 1;
        fOwned.reset(new Slot[rounded]);
        Use(fOwned.get(), rounded);
        fHead.store(0, std::memory_order_relaxed);
        fTail.store(0, std::memory_order_relaxed);
    }

    size_t GetCapacity() const noexcept { return fSlots ? fMask + 1 : 0; }
    // Records dropped because the queue was full (or had no room).
    uint32_t GetDroppedCount() const noexcept { return fDropped.load(std::memory_order_relaxed); }
    // Whether no position is claimed: every record pushed so far was taken.
    bool IsEmpty() const noexcept
    {
        return fHead.load(std::memory_order_acquire) == fTail.load(std::memory_order_acquire);
    }
    // Records pushed (or being pushed) and not yet taken.
    size_t GetCount() const noexcept
    {
        return fTail.load(std::memory_order_acquire) - fHead.load(std::memory_order_acquire);
    }

    bool Push(const T& record) noexcept
    {
        return PushWith([&record](T& slot) { slot = record; });
    }
    // Claims a slot and lets fill write the record in place; false (and
    // counted) when the queue is full.
    template <class Fill>
    bool PushWith(Fill fill) noexcept
    {
        if (!fSlots)
            return Drop();
        size_t position = fTail.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = fSlots[position & fMask];
            const size_t writable = 2 * (position / (fMask + 1));
            const size_t turn = slot.turn.load(std::memory_order_acquire);
            if (turn == writable) {
                if (fTail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    fill(slot.record);
                    slot.turn.store(writable + 1, std::memory_order_release);
                    return true;
                }
            } else if (turn < writable) {
                return Drop(); // the record of the previous lap is still there
            } else {
                position = fTail.load(std::memory_order_relaxed);
            }
        }
    }

    bool Pop(T& record) noexcept
    {
        return PopWith([&record](const T& slot) { record = slot; });
    }
    // Takes the oldest published record, handing it to take before the slot
    // is given back; false when there is none (or the oldest is claimed and
    // not yet published).
    template <class Take>
    bool PopWith(Take take) noexcept
    {
        if (!fSlots)
            return false;
        size_t position = fHead.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = fSlots[position & fMask];
            const size_t readable = 2 * (position / (fMask + 1)) + 1;
            const size_t turn = slot.turn.load(std::memory_order_acquire);
            if (turn == readable) {
                if (fHead.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    take(slot.record);
                    slot.turn.store(readable + 1, std::memory_order_release);
                    return true;
                }
            } else if (turn < readable) {
                return false;
            } else {
                position = fHead.load(std::memory_order_relaxed);
            }
        }
    }

protected:
    // Room the owner keeps (a constant-initialised array of a fixed queue).
    constexpr void Use(Slot* slots, size_t count) noexcept
    {
        fSlots = slots;
        fMask = count - 1;
    }

private:
    bool Drop() noexcept
    {
        fDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    Slot* fSlots = nullptr;
    size_t fMask = 0;
    std::unique_ptr<Slot[]> fOwned;
    // Apart, so writers and the reader do not share a cache line.
    alignas(64) std::atomic<size_t> fHead{0};
    alignas(64) std::atomic<size_t> fTail{0};
    std::atomic<uint32_t> fDropped{0};
};

// The same queue with its room inside it (a power of two), for process-wide
// queues that must exist before any code runs.
template <class T, size_t N>
class MFixedBoundedQueueT : public MBoundedQueueT<T> {
    static_assert(N > 0 && (N & (N - 1)) == 0, "the room is a power of two");

public:
    constexpr MFixedBoundedQueueT() noexcept : fRoom{} { this->Use(fRoom, N); }

private:
    typename MBoundedQueueT<T>::Slot fRoom[N];
};
