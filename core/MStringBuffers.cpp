// MString's conversions into and out of byte buffers: 8-bit, UTF-8, UTF-16.
#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "core/MUTF8.h"

#include <cstring>
#include <utility>

namespace {

// Sizes are 32-bit; a text too long for one refuses like a failed allocation.
std::int32_t CheckedSize(std::int64_t size)
{
    if (size > 0x7FFFFFFF)
        MThrow(MString("Out of memory."));
    return std::int32_t(size);
}

// A buffer that reads memory the string keeps alive, never writing to it.
template <class Buffer>
Buffer BorrowedBuffer(const void* pointer, std::int64_t size)
{
    Buffer buffer;
    buffer.SetBorrowed(pointer, CheckedSize(size), true);
    return buffer;
}

// A string built aside and then assigned, so a buffer that borrows this
// string's own text stays readable until the new text is complete.
void AssignUnits(MString& target, const char16_t* units, std::int32_t count)
{
    target = count > 0 ? MString(units, count) : MString();
}

} // namespace

MCHARBuffer MString::ToCHARBuffer(bool terminate) const
{
    const std::int32_t length = GetLength();
    if (IsBorrowed())
        return BorrowedBuffer<MCHARBuffer>(Get8BitText(), std::int64_t(length) + terminate);

    MCHARBuffer buffer;
    buffer.Resize(CheckedSize(std::int64_t(length) + terminate));
    char* bytes = buffer.GetWritableBytes();
    const char16_t* units = GetUnits();
    for (std::int32_t i = 0; i < length; ++i)
        bytes[i] = char(units[i] > 191 ? MFoldDiacritic(units[i]) : units[i]);
    if (terminate)
        bytes[length] = 0;
    return buffer;
}

MCHARBuffer MString::ToUTF8(bool terminate) const
{
    const std::int32_t length = GetLength();
    if (IsBorrowed())
        return BorrowedBuffer<MCHARBuffer>(Get8BitText(), std::int64_t(length) + terminate);

    // Sized once for the worst case (three bytes a unit), shrunk once.
    MCHARBuffer buffer;
    buffer.Resize(CheckedSize(3 * std::int64_t(length) + 1));
    char* bytes = buffer.GetWritableBytes();
    std::int32_t written = MEncodeUTF8(GetUnits(), length, bytes);
    if (terminate)
        bytes[written++] = 0;
    buffer.Resize(written);
    return buffer;
}

MWCHARBuffer MString::ToWCHARBuffer(bool terminate) const
{
    const std::int32_t length = GetLength();
    const std::int64_t byteCount = 2 * (std::int64_t(length) + terminate);
    if (!IsBorrowed())
        return BorrowedBuffer<MWCHARBuffer>(GetUnits(), byteCount);

    MWCHARBuffer buffer;
    buffer.Resize(CheckedSize(byteCount));
    char16_t* units = buffer.GetWritablePointer();
    const char* text = Get8BitText();
    for (std::int32_t i = 0; i < length; ++i)
        units[i] = Widen(text[i]);
    if (terminate)
        units[length] = 0;
    return buffer;
}

void MString::AssignFromCHARBuffer(const MCHARBuffer& buffer)
{
    const char* bytes = buffer.GetBytes();
    const std::int32_t size = buffer.GetSize();
    const void* end = size > 0 ? std::memchr(bytes, 0, std::size_t(size)) : nullptr;
    const std::int32_t count = end ? std::int32_t(static_cast<const char*>(end) - bytes) : size;
    *this = count > 0 ? From8Bit(bytes, count) : MString();
}

void MString::AssignFromWCHARBuffer(const MWCHARBuffer& buffer)
{
    const char16_t* units = buffer.GetPointer();
    const std::int32_t available = buffer.GetCount();
    std::int32_t count = 0;
    while (count < available && units[count] != 0)
        ++count;
    AssignUnits(*this, units, count);
}

void MString::AssignFromUTF8(const MCHARBuffer& buffer)
{
    const std::int32_t size = buffer.GetSize();
    if (size <= 0) {
        Clear();
        return;
    }
    // Never more units than bytes.
    MString decoded;
    decoded.Reserve(CheckedSize(std::int64_t(size) + 1));
    decoded.SetLength(MDecodeUTF8(buffer.GetBytes(), size, decoded.GetWritableUnits()));
    *this = decoded.IsEmpty() ? MString() : std::move(decoded);
}
