/*
 * Holds the untyped storage rules for every list: a realloc'd block, its capacity and its count,
 * with the element width passed into each call. Growth always goes through GrowFor, which rounds
 * the wanted count up with CapacityFor. OpenSlots and TakeAllFrom read fStorage only after
 * growing, because realloc may move the block. Shrinking goes through FitToCount, reached from
 * CloseSlots on request and from ChangeCount. Elements move as raw bytes with memmove, memcpy or a
 * byte rotation, never through their own copy or move.
 */
#include "core/MArray.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/MException.h"

void MArrayBase::CheckIndex(int32_t index) const
{
    MCheckIndex(index, fCount);
}

int32_t MArrayBase::CapacityFor(int32_t count) noexcept
{
    if (count < 3)
        return count < 0 ? 0 : count;
    if (count > kMaxCount)
        return kMaxCount;
    // For example 5 becomes 8 and 1024 stays 1024; kMaxCount is itself a power of two, so the cap
    // above keeps the result within a signed 32-bit value.
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(count)));
}

void MArrayBase::GrowFor(size_t width, int64_t needed)
{
    // Checked before the narrowing cast on the next line, so a 64-bit sum past the limit cannot
    // wrap into a small count.
    if (needed > kMaxCount)
        MThrowOutOfMemory();
    const int32_t wanted = CapacityFor(static_cast<int32_t>(needed));
    if (wanted <= fCapacity)
        return;
    void* block = std::realloc(fStorage, width * static_cast<size_t>(wanted));
    // When realloc fails the old block is still valid and fStorage still points at it, so the list
    // is unchanged.
    if (!block)
        MThrowOutOfMemory();
    fStorage = block;
    fCapacity = wanted;
}

void MArrayBase::FitToCount(size_t width) noexcept
{
    // The count never exceeds the capacity, so this only ever shrinks; when
    // the system cannot give the smaller block the larger one stays.
    const int32_t wanted = CapacityFor(fCount);
    if (wanted == fCapacity)
        return;
    if (wanted == 0) {
        FreeStorage();
        return;
    }
    if (void* block = std::realloc(fStorage, width * static_cast<size_t>(wanted))) {
        fStorage = block;
        fCapacity = wanted;
    }
}

int32_t MArrayBase::OpenSlots(size_t width, int32_t index, int32_t n)
{
    // Clamping makes an index past the end an append; base is taken only after GrowFor because the
    // block may have moved.
    const int32_t position = std::clamp(index, 0, fCount);
    GrowFor(width, static_cast<int64_t>(fCount) + n);
    char* base = static_cast<char*>(fStorage);
    // E.g. count 5, index 2, n 3: slots 2..4 move up to 5..7, leaving 2..4 for the caller to
    // construct into.
    std::memmove(base + width * static_cast<size_t>(position + n), base + width * static_cast<size_t>(position),
                 width * static_cast<size_t>(fCount - position));
    fCount += n;
    return position;
}

void MArrayBase::CloseSlots(size_t width, int32_t index, int32_t n, bool shrink) noexcept
{
    char* base = static_cast<char*>(fStorage);
    std::memmove(base + width * static_cast<size_t>(index), base + width * static_cast<size_t>(index + n),
                 width * static_cast<size_t>(fCount - index - n));
    fCount -= n;
    if (shrink)
        FitToCount(width);
}

void MArrayBase::CheckRange(int32_t index, int32_t n) const
{
    // Comparing index with count minus n avoids the overflow that index plus n could reach.
    if (index < 0 || n < 0 || index > fCount - n)
        MThrowUntranslated("Index out of range.");
}

void MArrayBase::MoveSlot(size_t width, int32_t from, int32_t to) noexcept
{
    if (fCount <= 0)
        return;
    from = std::clamp(from, 0, fCount - 1);
    to = std::clamp(to, 0, fCount - 1);
    if (from == to)
        return;
    char* base = static_cast<char*>(fStorage);
    char* first = base + width * static_cast<size_t>(std::min(from, to));
    char* last = base + width * static_cast<size_t>(std::max(from, to) + 1);
    char* element = base + width * static_cast<size_t>(from);
    alignas(std::max_align_t) char kept[64];
    if (width > sizeof kept) {
        // No allocation for wide records: rotate the bytes in place.
        std::rotate(first, from < to ? element + width : element, last);
        return;
    }
    std::memcpy(kept, element, width);
    // Example from 1 to 3: slot 1 is kept, slots 2..3 move down to 1..2 and the kept bytes land in
    // slot 3.
    if (from < to)
        std::memmove(element, element + width, static_cast<size_t>(last - element) - width);
    else
        std::memmove(first + width, first, static_cast<size_t>(element - first));
    std::memcpy(base + width * static_cast<size_t>(to), kept, width);
}

void MArrayBase::ChangeCount(size_t width, int32_t n)
{
    if (n <= fCount) {
        // A negative n clears the list, and the capacity is then fitted to it.
        fCount = std::max(n, 0);
        FitToCount(width);
    } else {
        GrowFor(width, n);
        fCount = n;
    }
}

void MArrayBase::TakeAllFrom(size_t width, MArrayBase& source)
{
    if (&source == this)
        return;
    if (fCount == 0) {
        // The empty list drops its own block first, so the swap hands the source null storage and
        // count 0.
        FreeStorage();
        SwapFields(source);
        return;
    }
    GrowFor(width, static_cast<int64_t>(fCount) + source.fCount);
    if (source.fCount > 0)
        std::memcpy(SlotAt(width, fCount), source.fStorage, width * static_cast<size_t>(source.fCount));
    fCount += source.fCount;
    source.FreeStorage();
    source.fCount = 0;
}

void MArrayBase::FreeStorage() noexcept
{
    std::free(fStorage);
    fStorage = nullptr;
    fCapacity = 0;
}

void MArrayBase::SwapFields(MArrayBase& other) noexcept
{
    std::swap(fCapacity, other.fCapacity);
    std::swap(fStorage, other.fStorage);
    std::swap(fCount, other.fCount);
}
