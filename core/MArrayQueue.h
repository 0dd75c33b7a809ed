#pragma once

#include <cstdint>

#include "core/MArray.h"
#include "core/MObject.h"

// First-in first-out sample queue: delay lines and meter buffers. It runs on
// the audio thread under its owner's processing lock, so it takes no lock of
// its own and, once its storage has grown to the largest length it held,
// never allocates again: the storage only grows, by powers of two, and
// popping moves the remaining samples down instead of giving memory back.
//
// The queued samples, oldest first, are storage[offset .. length - 1]
// followed by storage[0 .. offset - 1]. The queue itself keeps the offset at
// 0; an owner that writes the storage as a ring sets it with SetRing, and the
// next operation unrolls the ring (Linearize).
template <typename Sample>
class MArrayQueue : public MObject {
public:
    MArrayQueue() noexcept = default;
    ~MArrayQueue() override = default;

    // Appends n copies of value (nothing for n <= 0); returns the new length.
    uint32_t PushRepeated(Sample value, int32_t n);
    // Appends n samples copied from samples (nothing for n <= 0).
    void Push(const Sample* samples, int32_t n);
    // Removes the n oldest samples into destination. Throws "Not enough data
    // in the queue." and changes nothing when fewer than n are queued.
    void Pop(Sample* destination, int32_t n);
    // Removes the n oldest samples without copying them out; the same failure
    // as Pop.
    void Drop(int32_t n);
    // Drops the n oldest samples, or every sample when fewer are queued
    // (the meter views trim their history with it); nothing for n <= 0.
    void RemoveFirst(int32_t n);
    // Appends copies of value up to length, or drops the oldest samples down
    // to it (a negative length counts as 0).
    void SetLength(Sample value, int32_t length);
    // Makes the queued samples contiguous, oldest first, from the start of
    // the storage, and the offset 0. Nothing with offset 0.
    void Linearize();

    int32_t GetLength() const noexcept { return fLength; }
    int32_t GetOffset() const noexcept { return fOffset; }
    // The queued samples, oldest first, while the offset is 0.
    const Sample* GetSamples() const noexcept { return fStorage.GetData(); }

    // For owners that fill the storage as a ring: the storage is raised to
    // hold at least count samples and then written directly; SetRing then
    // tells which of them are queued. Throws "Index out of range." unless
    // 0 <= length <= storage count and the offset lies in [0, length)
    // (or is 0), leaving the queue unchanged.
    void ReserveStorage(int32_t count);
    Sample* GetStorage() noexcept { return fStorage.GetData(); }
    int32_t GetStorageCount() const noexcept { return fStorage.GetCount(); }
    int32_t GetStorageCapacity() const noexcept { return fStorage.GetCapacity(); }
    void SetRing(int32_t length, int32_t offset);

private:
    // Raises the storage count to needed (never lowers it).
    void GrowTo(int64_t needed);
    void RemoveOldest(Sample* destination, int32_t n);

    // Its count is the number of samples the storage must hold; the queue
    // raises it before each growth and never lowers it.
    MArray<Sample> fStorage;
    int32_t fLength = 0;
    int32_t fOffset = 0;
};

extern template class MArrayQueue<float>;
