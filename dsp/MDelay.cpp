// Runs on the audio thread (all but the growing and shrinking of SetDelay).
#include "dsp/MDelay.h"

#include "platform/ipp/Ipp.h"

#include <algorithm>

namespace MAudioFilters {

namespace {

// Shrinking to a line at least this long gives the spare memory back; below
// it the store keeps its size, ready for the delay to grow again.
constexpr int32_t kShrinkStoreFrom = 1250000;
// The stack block of ProcessInPlace.
constexpr int kLargeChunk = 128;
// Lines or blocks shorter than this go sample by sample.
constexpr int kSmallChunk = 16;

} // namespace

void StretchLinear(float* data, int oldLength, int newLength)
{
    if (newLength < 2 || oldLength == newLength || oldLength <= 0)
        return;
    if (oldLength == 1) {
        std::fill(data + 1, data + newLength, data[0]);
        return;
    }
    // Element i reads old position i * ratio. Squeezing 5 values to 3 gives ratio 2, so element 1
    // takes old element 2 and the last takes old element 4.
    const double ratio = static_cast<double>(oldLength - 1) / (newLength - 1);
    auto interpolate = [&](int i) {
        const double x = i * ratio;
        const int k = static_cast<int>(x);
        const double f = x - k;
        data[i] = static_cast<float>(f * data[k + 1] + (1.0 - f) * data[k]);
    };
    // Element i reads at i * ratio: squeezing reads ahead of i, so it runs
    // upward; stretching reads behind, so it runs downward. Either way no
    // value is read after it was overwritten.
    if (oldLength > newLength) {
        for (int i = 1; i <= newLength - 2; ++i)
            interpolate(i);
        data[newLength - 1] = data[oldLength - 1];
    } else {
        data[newLength - 1] = data[oldLength - 1];
        for (int i = newLength - 2; i >= 1; --i)
            interpolate(i);
    }
}

template <typename T>
Delay<T>::~Delay() = default;

template <typename T>
bool Delay<T>::SetDelay(int delay)
{
    // Stored even when the length stays, so switching between bypass and a delay of 1 costs no
    // work.
    fRequestedDelay = delay;
    const int32_t length = std::max(delay, 1);
    if (length == fLength)
        return false;
    // Puts the oldest sample at element 0 so the stretch treats the ring as one time-ordered run.
    Compact();
    if (fLength > length) {
        StretchLinear(fStore.GetData(), fLength, length);
        // Shorter results keep their store untouched.
        if (length >= kShrinkStoreFrom)
            fStore.SetCount(length);
    } else {
        // A new line (old length 0) is left as these zeros, since StretchLinear does nothing for
        // an old length of 0.
        if (length > fStore.GetCount())
            fStore.AddRepeated(T(0), length - fStore.GetCount());
        StretchLinear(fStore.GetData(), fLength, length);
    }
    fLength = length;
    return true;
}

template <typename T>
void Delay<T>::Reserve(int length)
{
    if (length > fStore.GetCapacity())
        fStore.ReservePow2(length);
}

template <typename T>
void Delay<T>::Read(T* out, int n) const noexcept
{
    const T* ring = fStore.GetData();
    // Oldest part from position to the end, then the wrap from element 0: length 10, position 7, n
    // 5 copies elements 7 .. 9, then 0 .. 1.
    const int first = std::min(fLength - fPosition, n);
    if (first > 0)
        ippsCopy_32f(ring + fPosition, out, first);
    if (first < n)
        ippsCopy_32f(ring, out + first, n - first);
}

template <typename T>
void Delay<T>::Write(const T* in, int n) noexcept
{
    if (n <= 0 || fLength <= 0)
        return;
    T* ring = fStore.GetData();
    if (n >= fLength) {
        // Only the last length inputs survive, written oldest-first from element 0, so the
        // position restarts at 0.
        ippsCopy_32f(in + (n - fLength), ring, fLength);
        fPosition = 0;
        return;
    }
    const int first = std::min(fLength - fPosition, n);
    ippsCopy_32f(in, ring + fPosition, first);
    if (first < n)
        ippsCopy_32f(in + first, ring, n - first);
    fPosition = (fPosition + n) % fLength;
}

template <typename T>
void Delay<T>::Compact()
{
    if (fPosition <= 0)
        return;
    // Borrows position spare elements behind the ring; this may allocate. With length 6 and
    // position 2, elements 0 .. 1 go to 6 .. 7, then 2 .. 7 move down to 0 .. 5.
    if (fStore.GetCount() < fLength + fPosition)
        fStore.SetCount(fLength + fPosition);
    T* ring = fStore.GetData();
    // The wrapped-around head goes behind the ring, then the whole run moves
    // down over it.
    ippsCopy_32f(ring, ring + fLength, fPosition);
    ippsMove_32f(ring + fPosition, ring, fLength);
    fPosition = 0;
}

template <typename T>
void Delay<T>::Process(const T* in, T* out, int n) noexcept
{
    if (in == out) {
        ProcessInPlace(out, n);
        return;
    }
    if (n <= 0)
        return;
    if (fRequestedDelay <= 0) {
        ippsCopy_32f(in, out, n);
        return;
    }
    // Read comes before Write so the old samples leave before they are overwritten. Read can take
    // at most length samples, hence the chunks of length below.
    if (fLength >= n) {
        Read(out, n);
        Write(in, n);
    } else if (fLength >= kSmallChunk) {
        for (int done = 0; done < n;) {
            const int chunk = std::min(n - done, fLength);
            Read(out + done, chunk);
            Write(in + done, chunk);
            done += chunk;
        }
    } else {
        ProcessEachSample(in, out, n);
    }
}

template <typename T>
void Delay<T>::ProcessInPlace(T* buffer, int n) noexcept
{
    if (fRequestedDelay <= 0 || n <= 0)
        return;
    // The chunk never exceeds the line length, so each Read stays within what the ring holds.
    if (n >= kLargeChunk && fLength >= kLargeChunk)
        ProcessInPlaceInChunks(buffer, n, kLargeChunk);
    else if (n >= kSmallChunk && fLength >= kSmallChunk)
        ProcessInPlaceInChunks(buffer, n, kSmallChunk);
    else
        ProcessEachSample(buffer, buffer, n);
}

template <typename T>
void Delay<T>::ProcessInPlaceInChunks(T* buffer, int n, int chunk) noexcept
{
    // Sized for the larger chunk; both chunk sizes fit.
    T block[kLargeChunk];
    for (int done = 0; done < n;) {
        const int count = std::min(n - done, chunk);
        // The old samples are saved first because the buffer is both input and output: Write
        // consumes the input, then the saved samples replace it.
        Read(block, count);
        Write(buffer + done, count);
        ippsCopy_32f(block, buffer + done, count);
        done += count;
    }
}

template <typename T>
void Delay<T>::ProcessEachSample(const T* in, T* out, int n) noexcept
{
    T* ring = fStore.GetData();
    int position = fPosition;
    for (int i = 0; i < n; ++i) {
        const T sample = in[i]; // in may be out
        out[i] = ring[position];
        ring[position] = sample;
        if (++position == fLength)
            position = 0;
    }
    fPosition = position;
}

template <typename T>
void Delay<T>::Reset() noexcept
{
    fStore.Clear(false, true);
    fLength = 0;
    fRequestedDelay = 0;
    fPosition = 0;
}

// The member definitions live in this file, so float is the only type they are built for.
template class Delay<float>;

} // namespace MAudioFilters
