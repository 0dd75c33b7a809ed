// UTF-8 decoding of outside bytes: never reads past the buffer, never leaves
// a lone surrogate, agrees with glibc's iconv on well-formed input, and what
// it produces encodes back to bytes that decode to the same text.
#include "core/MBuffer.h"
#include "core/MString.h"
#include "core/MUTF8.h"

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// iconv's UTF-16 for well-formed input; false when iconv rejects it.
bool IconvDecode(const char* bytes, std::size_t size, std::vector<char16_t>& units)
{
    static iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    Check(converter != iconv_t(-1));
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    units.assign(size + 1, 0);
    char* in = const_cast<char*>(bytes);
    char* out = reinterpret_cast<char*>(units.data());
    std::size_t inLeft = size, outLeft = units.size() * 2;
    bool ok = iconv(converter, &in, &inLeft, &out, &outLeft) != std::size_t(-1) && inLeft == 0;
    units.resize(units.size() - outLeft / 2);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    // An exact-size heap copy, so ASan sees any read past the end.
    char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
    std::memcpy(bytes, data, size);

    MCHARBuffer buffer;
    buffer.SetBorrowed(bytes, std::int32_t(size), true);
    MString text;
    text.AssignFromUTF8(buffer);
    const std::int32_t length = text.GetLength();
    Check(length <= std::int32_t(size));

    bool rawByteCarrier = false;
    for (std::int32_t i = 0; i < length; ++i) {
        char16_t unit = text.GetChar(i);
        Check(unit != 0 && unit != 0xFEFF);
        Check(!(unit >= 0xDC00 && unit <= 0xDFFF));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            Check(i + 1 < length);
            char16_t low = text.GetChar(++i);
            Check(low >= 0xDC00 && low <= 0xDFFF);
            // U+10FE01..U+10FEFF encode to single raw bytes by design.
            std::uint32_t codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00u);
            rawByteCarrier |= codePoint >= 0x10FE01 && codePoint <= 0x10FEFF;
        }
    }

    // Feeding the bytes one at a time gives the same text.
    MUTF8Decoder decoder;
    std::vector<char16_t> piecewise;
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) {
        char16_t out[2];
        int count = decoder.Put(static_cast<unsigned char>(bytes[i]), out);
        piecewise.insert(piecewise.end(), out, out + count);
    }
    Check(piecewise.size() == std::size_t(length));
    for (std::int32_t i = 0; i < length; ++i)
        Check(piecewise[std::size_t(i)] == text.GetChar(i));

    // Well-formed input (up to the first 0 byte) decodes as iconv decodes it.
    std::size_t end = size;
    if (const void* zero = std::memchr(bytes, 0, size))
        end = std::size_t(static_cast<const char*>(zero) - bytes);
    std::vector<char16_t> expected;
    if (IconvDecode(bytes, end, expected)) {
        std::erase(expected, u'\xFEFF');
        Check(expected.size() == std::size_t(length));
        for (std::int32_t i = 0; i < length; ++i)
            Check(expected[std::size_t(i)] == text.GetChar(i));
    }

    if (!rawByteCarrier && length > 0) {
        MString again;
        again.AssignFromUTF8(text.ToUTF8(false));
        Check(again == text);
    }
    std::free(bytes);
    return 0;
}
