/*
 * Keeps a stream's bytes in one MBuffer block: writes copy in at the position, grow the block when
 * needed and raise the size, while reads and line reads copy out no further than the size. Seeks
 * clamp into the bytes already written. The size counts written bytes and the capacity counts the
 * block's bytes, and every operation keeps the position at or below the size. The Attach overloads
 * and ReleaseBuffer swap the block and restart at position 0, while SetCapacity, SetSize and
 * Compact reshape it through Grow or a direct resize.
 */
#include "io/MMemoryStream.h"

#include "core/MArray.h"
#include "core/MException.h"

#include <cstdint>
#include <cstring>

namespace {

// On overflow the result sticks to the end that b pushes toward, so a huge seek still lands on an
// edge that Seek then clamps: position 10 plus INT64_MAX gives INT64_MAX, which becomes the size.
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

void CheckCount(int32_t count)
{
    if (count < 0)
        MThrowUntranslated("Invalid buffer size.");
}

} // namespace

MMemoryStream::MMemoryStream() = default;

MMemoryStream::MMemoryStream(const MMemoryStream& other)
    : MStream(other), fBuffer(other.fBuffer), fSize(other.fSize), fPosition(other.fPosition)
{
}

MMemoryStream& MMemoryStream::operator=(const MMemoryStream& other)
{
    fBuffer = other.fBuffer;
    fSize = other.fSize;
    fPosition = other.fPosition;
    return *this;
}

MMemoryStream::~MMemoryStream() = default;

// A block that has bytes never shrinks here: a request below the capacity keeps the capacity. Only
// an empty block is sized to exactly n, so the first allocation fits.
void MMemoryStream::Grow(int32_t n)
{
    const int32_t capacity = GetCapacity();
    if (n == capacity)
        return;
    int32_t wanted = n;
    if (capacity > 0) {
        // Beyond the largest power of two a signed count holds, exactly n.
        int32_t rounded = MArrayBase::CapacityFor(n);
        wanted = rounded < n ? n : rounded;
        if (wanted < capacity)
            wanted = capacity;
    }
    if (wanted != capacity)
        fBuffer.Resize(wanted);
}

void MMemoryStream::Write(const void* bytes, int32_t count)
{
    if (count < 0)
        MThrowUntranslated("Trying to write a block of negative size.");
    if (count == 0)
        return;
    // Computed in 64 bits, so a position near INT32_MAX plus a large count is caught instead of
    // wrapping.
    const int64_t end = int64_t(fPosition) + count;
    if (end > INT32_MAX)
        MThrowUntranslated("Out of memory.");

    // The source may lie inside this stream's own block, which copying or
    // growing moves: it is then found again by its offset.
    const char* source = static_cast<const char*>(bytes);
    const uintptr_t blockStart = reinterpret_cast<uintptr_t>(fBuffer.GetBytes());
    const uintptr_t sourceAddress = reinterpret_cast<uintptr_t>(source);
    const bool inside = blockStart != 0 && sourceAddress >= blockStart && sourceAddress < blockStart + uintptr_t(GetCapacity());
    const uintptr_t sourceOffset = sourceAddress - blockStart;

    // Asking for writable bytes may replace a shared block by a copy, and growing may move it. The
    // pointer is therefore fetched again after Grow, and an inside source is rebased on it;
    // memmove then handles a source that overlaps the destination.
    char* block = fBuffer.GetWritableBytes();
    if (end > GetCapacity()) {
        Grow(int32_t(end));
        block = fBuffer.GetWritableBytes();
    }
    if (inside)
        source = block + sourceOffset;
    std::memmove(block + fPosition, source, size_t(count));
    fPosition = int32_t(end);
    if (fSize < fPosition)
        fSize = fPosition;
}

int32_t MMemoryStream::Read(void* buffer, int32_t count)
{
    if (count < 0)
        MThrowUntranslated("Trying to read a block of negative size.");
    int32_t available = fSize - fPosition;
    int32_t n = count < available ? count : available;
    if (n <= 0)
        return 0;
    std::memcpy(buffer, fBuffer.GetBytes() + fPosition, size_t(n));
    fPosition += n;
    return n;
}

// Count is the buffer's size including its terminating zero, so at most count - 1 bytes are
// stored. Example: the bytes "ab\r\n" with count 3 give "ab" and kLineContinues, with the position
// after b; the next call skips the carriage return, meets the line feed and returns an empty line
// with kLineComplete.
int32_t MMemoryStream::ReadLine(char* buffer, int32_t count)
{
    if (count < 0)
        MThrowUntranslated("Trying to read a string of negative size.");
    if (count == 0)
        return kLineComplete;
    if (count == 1) {
        buffer[0] = 0;
        return kLineContinues;
    }
    if (fPosition >= fSize) {
        buffer[0] = 0;
        return kLineNone;
    }
    const char* block = fBuffer.GetBytes();
    int32_t stored = 0;
    int32_t index = fPosition;
    while (index < fSize) {
        char byte = block[index++];
        if (byte == '\r')
            continue;
        if (byte == '\n') {
            buffer[stored] = 0;
            fPosition = index;
            return kLineComplete;
        }
        buffer[stored++] = byte;
        if (stored == count - 1) {
            buffer[stored] = 0;
            fPosition = index;
            return kLineContinues;
        }
    }
    // A last line without a line feed still counts as complete; kLineNone comes only from a call
    // that starts at the end.
    buffer[stored] = 0;
    fPosition = fSize;
    return kLineComplete;
}

void MMemoryStream::Seek(int64_t offset, int32_t origin)
{
    int64_t target;
    switch (origin) {
    case kFromStart:
        target = offset;
        break;
    case kFromCurrent:
        target = SaturatingAdd(fPosition, offset);
        break;
    case kFromEnd:
        target = SaturatingAdd(fSize, offset);
        break;
    default:
        ThrowInvalidSeekOrigin();
    }
    if (target < 0)
        target = 0;
    if (target > fSize)
        target = fSize;
    fPosition = int32_t(target);
}

// Bytes beyond the new size stay in the block and count only toward capacity.
void MMemoryStream::Truncate()
{
    fSize = fPosition;
}

const char* MMemoryStream::GetCurrentPointer()
{
    const char* block = fBuffer.GetBytes();
    return block ? block + fPosition : nullptr;
}

void MMemoryStream::Attach(void* bytes, int32_t count)
{
    CheckCount(count);
    fBuffer.SetBorrowed(bytes, count, false);
    fSize = count;
    fPosition = 0;
}

void MMemoryStream::Attach(const void* bytes, int32_t count)
{
    CheckCount(count);
    fBuffer.SetBorrowed(bytes, count, true);
    fSize = count;
    fPosition = 0;
}

void MMemoryStream::Attach(const MBuffer& buffer)
{
    if (buffer.GetData())
        fBuffer = buffer;
    else
        fBuffer = MBuffer();
    fSize = fBuffer.GetSize();
    fPosition = 0;
}

void MMemoryStream::Attach(const MMemoryStream& other)
{
    fBuffer = other.fBuffer;
    fSize = other.fSize;
    fPosition = 0;
}

void MMemoryStream::ReleaseBuffer()
{
    fBuffer = MBuffer();
    fSize = 0;
    fPosition = 0;
}

void MMemoryStream::SetCapacity(int32_t n)
{
    CheckCount(n);
    Grow(n);
    if (fSize > n)
        fSize = n;
    if (fPosition > n)
        fPosition = n;
}

void MMemoryStream::SetSize(int32_t n)
{
    CheckCount(n);
    Grow(n);
    fSize = n;
    if (fPosition > n)
        fPosition = n;
}

void MMemoryStream::Compact()
{
    if (fSize == 0) {
        ReleaseBuffer();
        return;
    }
    if (GetCapacity() != fSize)
        fBuffer.Resize(fSize);
}
