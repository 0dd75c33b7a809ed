// Runs on the audio thread: Read, Write, Process, ProcessInPlace and a
// SetDelay with an unchanged length never allocate, lock or throw.
#pragma once

#include "core/MArray.h"
#include "core/MObject.h"

#include <cstdint>

namespace MAudioFilters {

// Resamples data[0 .. oldLength - 1] in place to newLength values by linear
// interpolation, keeping the first and last value; nothing when newLength is
// below 2, the lengths are equal or there is nothing to stretch.
void StretchLinear(float* data, int oldLength, int newLength);

// One channel delayed by a whole number of samples in a ring. A change of
// length stretches or squeezes what the ring holds to the new length, so a
// change of delay plays the stored audio slightly faster or slower instead of
// jumping. The owner calls it from one thread at a time.
template <typename T>
class Delay : public MObject {
public:
    Delay() = default;
    Delay(const Delay&) = delete;
    Delay& operator=(const Delay&) = delete;
    ~Delay() override;

    // Requests a delay; the length becomes max(delay, 1), and a delay of 0 or
    // less bypasses the line while keeping its contents. Returns whether the
    // length changed. Throws "Out of memory." only when the line must grow.
    bool SetDelay(int delay);
    // Gives the store room for a line of `length` samples; the line itself
    // does not change, and later SetDelay calls up to that length do not
    // allocate. Throws "Out of memory." when there is no room.
    void Reserve(int length);

    // Copies the n oldest samples (n <= length) to out; the ring stays.
    void Read(T* out, int n) const noexcept;
    // Writes n samples at the ring's position and advances it; of a block of
    // at least the length only its last length samples stay, from element 0.
    void Write(const T* in, int n) noexcept;
    // Rotates the ring so that its oldest sample stands at element 0.
    void Compact();
    // out[t] = in[t - length], the first samples from the line's history;
    // in and out are the same buffer or do not overlap.
    void Process(const T* in, T* out, int n) noexcept;
    void ProcessInPlace(T* buffer, int n) noexcept;
    // Frees the store; length, requested delay and position become 0.
    void Reset() noexcept;

    int32_t GetLength() const noexcept { return fLength; }
    int32_t GetRequestedDelay() const noexcept { return fRequestedDelay; }
    // The ring index of the oldest sample, the next read and overwritten.
    int32_t GetPosition() const noexcept { return fPosition; }
    // Elements 0 .. length - 1 are the ring; any beyond are spare.
    const MArray<T>& GetStore() const noexcept { return fStore; }

private:
    void ProcessEachSample(const T* in, T* out, int n) noexcept;
    void ProcessInPlaceInChunks(T* buffer, int n, int chunk) noexcept;

    MArray<T> fStore;
    int32_t fLength = 0;
    int32_t fRequestedDelay = 0;
    int32_t fPosition = 0;
};

extern template class Delay<float>;

} // namespace MAudioFilters
