// Runs on the audio thread: no allocation once the storage has grown, no lock.
#include "core/MArrayQueue.h"

#include <algorithm>
#include <type_traits>

#include "core/MException.h"
#include "platform/ipp/Ipp.h"

template <typename Sample>
void MArrayQueue<Sample>::GrowTo(int64_t needed)
{
    static_assert(std::is_same_v<Sample, float>, "the queue copies with the float vector routines");
    if (needed <= fStorage.GetCount())
        return;
    // Past the list limit SetCount refuses with "Out of memory." and changes
    // nothing; the clamp only keeps the value a valid 32-bit count.
    fStorage.SetCount(static_cast<int32_t>(std::min<int64_t>(needed, int64_t{MArrayBase::kMaxCount} + 1)));
}

template <typename Sample>
void MArrayQueue<Sample>::Linearize()
{
    if (fOffset <= 0)
        return;
    GrowTo(int64_t{fLength} + fOffset);
    Sample* storage = fStorage.GetData();
    // The samples before the offset go behind the queued ones; then the whole
    // run, oldest first, moves to the front over an overlapping range.
    ippsCopy_32f(storage, storage + fLength, fOffset);
    ippsMove_32f(storage + fOffset, storage, fLength);
    fOffset = 0;
}

template <typename Sample>
uint32_t MArrayQueue<Sample>::PushRepeated(Sample value, int32_t n)
{
    if (n > 0) {
        Linearize();
        GrowTo(int64_t{fLength} + n);
        std::fill_n(fStorage.GetData() + fLength, n, value);
        fLength += n;
    }
    return static_cast<uint32_t>(fLength);
}

template <typename Sample>
void MArrayQueue<Sample>::Push(const Sample* samples, int32_t n)
{
    if (n <= 0)
        return;
    Linearize();
    GrowTo(int64_t{fLength} + n);
    ippsCopy_32f(samples, fStorage.GetData() + fLength, n);
    fLength += n;
}

template <typename Sample>
void MArrayQueue<Sample>::RemoveOldest(Sample* destination, int32_t n)
{
    if (n < 0)
        return;
    if (fLength < n)
        MThrow("Not enough data in the queue.");
    Linearize();
    Sample* storage = fStorage.GetData();
    if (destination && n > 0)
        ippsCopy_32f(storage, destination, n);
    if (n > 0 && fLength > n)
        ippsMove_32f(storage + n, storage, fLength - n);
    fLength -= n;
}

template <typename Sample>
void MArrayQueue<Sample>::Pop(Sample* destination, int32_t n)
{
    RemoveOldest(destination, n);
}

template <typename Sample>
void MArrayQueue<Sample>::Drop(int32_t n)
{
    RemoveOldest(nullptr, n);
}

template <typename Sample>
void MArrayQueue<Sample>::RemoveFirst(int32_t n)
{
    RemoveOldest(nullptr, std::min(n, fLength));
}

template <typename Sample>
void MArrayQueue<Sample>::SetLength(Sample value, int32_t length)
{
    length = std::max(length, 0);
    if (length > fLength)
        PushRepeated(value, length - fLength);
    else if (length < fLength)
        Drop(fLength - length);
}

template <typename Sample>
void MArrayQueue<Sample>::ReserveStorage(int32_t count)
{
    GrowTo(count);
}

template <typename Sample>
void MArrayQueue<Sample>::SetRing(int32_t length, int32_t offset)
{
    // A ring offset at or past the length would make Linearize read samples
    // that were never queued.
    if (length < 0 || length > fStorage.GetCount() || offset < 0 || (offset > 0 && offset >= length))
        MThrowUntranslated("Index out of range.");
    fLength = length;
    fOffset = offset;
}

template class MArrayQueue<float>;
