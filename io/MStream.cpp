/*
 * Supplies the base stream's defaults. Services without a useful default throw the not-implemented
 * error that names them. Line reading, text writing, filling and forward seeking are built on
 * Read, Write, GetPosition and GetSize alone. The static helpers copy between streams, read lines
 * of any length and convert stream contents to and from hexadecimal text. MString's
 * length-prefixed form is a two-byte little-endian count followed by UTF-8.
 */
#include "io/MStream.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

#include <cstring>

namespace {

// Buffer sizes for the loops below; larger requests are split into pieces of these sizes.
constexpr int32_t kFillChunk = 1024;
constexpr int32_t kSeekChunk = 1024;
constexpr int32_t kCopyChunk = 4096;
constexpr int32_t kHexChunk = 128;
constexpr int32_t kLineChunk = 256;
constexpr char kStreamHexDigits[] = "0123456789ABCDEF";

} // namespace

MStream::~MStream() = default;

void MStream::ThrowNotImplemented(const char* service)
{
    // The pattern is translated, the service name is not.
    MString message = MStringFormatter::Format(MTranslateMessage("Service \"{0}\" is not implemented."), MString(service));
    throw MException(MString(), message, MException::kNotImplemented);
}

void MStream::ThrowInvalidSeekOrigin()
{
    MThrowUntranslated("Invalid seek origin.", MException::kInvalidArgument);
}

void MStream::ThrowReadFailure()
{
    MThrow("Could not read required data from stream.", MException::kStreamData);
}

MStream* MStream::GetSubStream()
{
    ThrowNotImplemented("return substream");
}

void MStream::Write(const void*, int32_t)
{
    ThrowNotImplemented("write to stream");
}

void MStream::WriteFill(int32_t count)
{
    // One static zero buffer serves every call; for example, 2500 is written as 1024, 1024 and
    // 452.
    static const char zeros[kFillChunk] = {};
    while (count > 0) {
        int32_t chunk = count < kFillChunk ? count : kFillChunk;
        Write(zeros, chunk);
        count -= chunk;
    }
}

int32_t MStream::Read(void*, int32_t)
{
    ThrowNotImplemented("read from stream");
}

int32_t MStream::ReadLine(char* buffer, int32_t size)
{
    if (size < 0)
        MThrowUntranslated("Trying to read a string of negative size.");
    // A size of 0 leaves no room even for the terminator, so the buffer is not touched.
    if (size == 0)
        return kLineComplete;
    int32_t stored = 0;
    int32_t status = kLineNone;
    for (;;) {
        // One byte is kept for the terminator. With size 4, after 3 bytes the call returns
        // kLineContinues, and the next call goes on from there.
        if (stored == size - 1) {
            buffer[stored] = 0;
            return kLineContinues;
        }
        char byte;
        // The end of the data, or a failed read, stops the line. The status is kLineNone only when
        // no byte was stored.
        if (Read(&byte, 1) < 1)
            break;
        // A carriage return is dropped wherever it appears, so CRLF and LF lines end alike.
        if (byte == '\r')
            continue;
        if (byte == '\n' || byte == 0) {
            status = kLineComplete;
            break;
        }
        buffer[stored++] = byte;
        // Once a byte has been stored, a last line without a line feed still counts as complete.
        status = kLineComplete;
    }
    buffer[stored] = 0;
    return status;
}

void MStream::WriteString(const MString& text)
{
    MCHARBuffer bytes = text.ToUTF8(false);
    if (bytes.GetSize() > 0)
        Write(bytes.GetBytes(), bytes.GetSize());
}

void MStream::WriteLine(const MString& text)
{
    WriteString(text);
    Write("\n", 1);
}

void MStream::Seek(int64_t offset, int32_t origin)
{
    int64_t distance = 0;
    switch (origin) {
    case kFromStart:
        // The distance to read forward from the current position saturates on overflow; for
        // example, offset 100 at position 40 reads 60 bytes.
        if (__builtin_sub_overflow(offset, GetPosition(), &distance))
            distance = offset < 0 ? -1 : INT64_MAX;
        break;
    case kFromCurrent:
        distance = offset;
        break;
    case kFromEnd: {
        int64_t target;
        if (__builtin_add_overflow(GetSize(), offset, &target))
            target = offset < 0 ? INT64_MIN : INT64_MAX;
        if (__builtin_sub_overflow(target, GetPosition(), &distance))
            distance = target < 0 ? -1 : INT64_MAX;
        break;
    }
    default:
        ThrowInvalidSeekOrigin();
    }
    // A plain stream can only read forward, so a target behind the position is refused.
    if (distance < 0)
        ThrowNotImplemented("backward seek in a stream");

    char scratch[kSeekChunk];
    while (distance > 0) {
        int32_t chunk = distance < kSeekChunk ? int32_t(distance) : kSeekChunk;
        // A short read ends the seek quietly at the end of the data.
        if (Read(scratch, chunk) < chunk)
            break;
        distance -= chunk;
    }
}

int64_t MStream::GetPosition()
{
    ThrowNotImplemented("get stream position");
}

void MStream::Flush()
{
    ThrowNotImplemented("flush stream");
}

bool MStream::IsEOF()
{
    ThrowNotImplemented("end of stream test");
}

void MStream::Truncate()
{
    ThrowNotImplemented("truncate stream");
}

int64_t MStream::GetSize()
{
    ThrowNotImplemented("stream size detection");
}

bool MStream::IsValid()
{
    return true;
}

void MStream::Copy(MStream& source, MStream& target)
{
    char chunk[kCopyChunk];
    for (;;) {
        int32_t delivered = source.Read(chunk, kCopyChunk);
        if (delivered < 1)
            return;
        target.Write(chunk, delivered);
        // A short delivery ends the copy after it is written, so the source must fill every chunk
        // until its end.
        if (delivered < kCopyChunk)
            return;
    }
}

MString MStream::ReadLineText(MStream& stream)
{
    MString text;
    char line[kLineChunk];
    int32_t status;
    do {
        // Pieces are joined while the line continues; a 600-byte line takes three calls.
        status = stream.ReadLine(line, kLineChunk);
        text += line;
    } while (status == kLineContinues);
    // Throws only when nothing was read and the stream had ended. An empty line gives empty text.
    if (text.IsEmpty() && status == kLineNone)
        MThrow("Could not load a line from stream.", MException::kStreamData);
    return text;
}

MString MStream::ReadAllAsHex(MStream& stream, bool fromStart)
{
    if (fromStart)
        stream.Seek(0, kFromStart);
    MString text;
    unsigned char bytes[kHexChunk];
    char16_t digits[2 * kHexChunk];
    for (;;) {
        int32_t delivered = stream.Read(bytes, kHexChunk);
        if (delivered < 1)
            return text;
        // Clamps a Read that reports more than was asked, so the digits buffer is never overrun.
        if (delivered > kHexChunk)
            delivered = kHexChunk;
        for (int32_t i = 0; i < delivered; ++i) {
            // High nibble first: the byte 0x3C gives "3C".
            digits[2 * i] = char16_t(kStreamHexDigits[bytes[i] >> 4]);
            digits[2 * i + 1] = char16_t(kStreamHexDigits[bytes[i] & 15]);
        }
        text.Append(digits, 2 * delivered);
    }
}

void MStream::WriteHex(MStream& stream, const MString& text)
{
    // A trailing odd character is ignored; "ABC" writes one byte.
    int32_t pairs = text.GetLength() / 2;
    for (int32_t i = 0; i < pairs; ++i) {
        unsigned char byte = static_cast<unsigned char>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
        stream.Write(&byte, 1);
    }
}

MDispatchStream::~MDispatchStream() = default;

// Defined here rather than with the strings: it needs the stream interface.
void MString::WriteWithLength16(MStream& stream) const
{
    MCHARBuffer bytes = ToUTF8(false);
    // Longer texts are cut to 0xFFFF bytes, the largest count the two bytes hold.
    int32_t count = bytes.GetSize() < 0xFFFF ? bytes.GetSize() : 0xFFFF;
    // Low byte first: 300 is written as 0x2C, 0x01.
    const unsigned char length[2] = {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8)};
    stream.Write(length, 2);
    if (count > 0)
        stream.Write(bytes.GetBytes(), count);
}
