#include "core/MUTF8.h"

int MUTF8Decoder::Start(unsigned char byte)
{
    if ((byte & 0xE0) == 0xC0) {
        codePoint = byte & 0x1Fu;
        minimum = 0x80;
        remaining = 1;
    } else if ((byte & 0xF0) == 0xE0) {
        codePoint = byte & 0x0Fu;
        minimum = 0x800;
        remaining = 2;
    } else if ((byte & 0xF8) == 0xF0) {
        codePoint = byte & 0x07u;
        minimum = 0x10000;
        remaining = 3;
    }
    // A stray continuation byte or 0xF8..0xFF starts nothing and is skipped.
    return 0;
}

int MUTF8Decoder::Finish(char16_t* units)
{
    // Overlong forms would let one text hide behind several byte sequences,
    // and encoded surrogates or values past U+10FFFF cannot become valid
    // UTF-16: all of them are marked like a broken character.
    if (codePoint < minimum || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        units[0] = 1;
        return 1;
    }
    if (codePoint == 0xFEFF)
        return 0;
    if (codePoint >= 0x10000) {
        std::uint32_t offset = codePoint - 0x10000;
        units[0] = char16_t(0xD800 + (offset >> 10));
        units[1] = char16_t(0xDC00 | (offset & 0x3FF));
        return 2;
    }
    units[0] = char16_t(codePoint);
    return 1;
}

int MDecodeUTF8(const char* bytes, std::int32_t byteCount, char16_t* units)
{
    MUTF8Decoder decoder;
    int written = 0;
    for (std::int32_t i = 0; i < byteCount && bytes[i] != 0; ++i)
        written += decoder.Put(static_cast<unsigned char>(bytes[i]), units + written);
    return written;
}

namespace {

// One encoder for both kinds of text; Widen maps a stored element to its unit.
template <class Element, class Widen>
int EncodeUTF8(const Element* text, std::int32_t count, char* bytes, Widen widen)
{
    char* out = bytes;
    std::uint32_t pendingHigh = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t unit = widen(text[i]);
        std::uint32_t codePoint = unit;
        bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (pendingHigh && isLow) {
            codePoint = 0x10000 + (pendingHigh - 0xD800) * 0x400 + (unit - 0xDC00);
            pendingHigh = 0;
        } else if (isLow) {
            continue;
        } else if (isHigh) {
            // A high surrogate without its pair is dropped alone; the unit
            // after it is a character of its own and must not be lost.
            pendingHigh = unit;
            continue;
        } else {
            pendingHigh = 0;
        }

        if (codePoint < 0x80) {
            *out++ = char(codePoint);
        } else if (codePoint < 0x800) {
            *out++ = char(0xC0 | (codePoint >> 6));
            *out++ = char(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            *out++ = char(0xE0 | (codePoint >> 12));
            *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = char(0x80 | (codePoint & 0x3F));
        } else if (codePoint >= 0x10FE01 && codePoint <= 0x10FEFF) {
            // Private-use code points that carry one raw byte each.
            *out++ = char(codePoint & 0xFF);
        } else {
            *out++ = char(0xF0 | (codePoint >> 18));
            *out++ = char(0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = char(0x80 | (codePoint & 0x3F));
        }
    }
    return int(out - bytes);
}

} // namespace

int MEncodeUTF8(const char16_t* units, std::int32_t unitCount, char* bytes)
{
    return EncodeUTF8(units, unitCount, bytes, [](char16_t unit) { return std::uint32_t(unit); });
}

int MEncodeUTF8(const char* narrow, std::int32_t count, char* bytes)
{
    // A byte read as signed 8 bits and extended to 16.
    return EncodeUTF8(narrow, count, bytes,
                      [](char byte) { return std::uint32_t(std::uint16_t(std::int16_t(static_cast<signed char>(byte)))); });
}
