/*
 * Converts between bytes and upper-case hex text in chunks of 128 bytes (256 characters) through a
 * stack buffer, so any count needs no allocation. Read stops after the first chunk the target
 * fills short. Seek doubles offsets.
 */
#include "io/MHexaStream.h"

#include "core/MString.h"

namespace {

constexpr int32_t kChunk = 128;
constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

MHexaStream::~MHexaStream() = default;

void MHexaStream::Write(const void* bytes, int32_t count)
{
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    char text[2 * kChunk];
    while (count > 0) {
        int32_t chunk = count < kChunk ? count : kChunk;
        for (int32_t i = 0; i < chunk; ++i) {
            text[2 * i] = kHexDigits[source[i] >> 4];
            text[2 * i + 1] = kHexDigits[source[i] & 15];
        }
        fTarget->Write(text, 2 * chunk);
        source += chunk;
        count -= chunk;
    }
}

int32_t MHexaStream::Read(void* buffer, int32_t count)
{
    unsigned char* target = static_cast<unsigned char*>(buffer);
    char text[2 * kChunk];
    int32_t total = 0;
    while (count > 0) {
        int32_t chunk = count < kChunk ? count : kChunk;
        int32_t delivered = fTarget->Read(text, 2 * chunk);
        // An odd delivered count loses its last character: 7 characters give 3 pairs. Pairs are
        // also capped at the chunk asked for.
        int32_t pairs = delivered > 0 ? delivered / 2 : 0;
        if (pairs > chunk)
            pairs = chunk;
        for (int32_t i = 0; i < pairs; ++i)
            target[total + i] = static_cast<unsigned char>(HexDigitValue(MString::Widen(text[2 * i])) * 16
                                                           + HexDigitValue(MString::Widen(text[2 * i + 1])));
        total += pairs;
        count -= chunk;
        // A short chunk means the target ran out, so only whole decoded bytes count: asking 200
        // bytes from 300 characters gives 128, then 22, total 150.
        if (pairs < chunk)
            break;
    }
    return total;
}

void MHexaStream::Seek(int64_t offset, int32_t origin)
{
    int64_t doubled;
    // An offset whose double overflows int64 goes to the nearest limit instead of wrapping.
    if (__builtin_mul_overflow(offset, int64_t(2), &doubled))
        doubled = offset < 0 ? INT64_MIN : INT64_MAX;
    fTarget->Seek(doubled, origin);
}
