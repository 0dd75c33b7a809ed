#pragma once
// The UTF-8 conversions shared by MString and the UTF-8 codec.
//
// Decoding never fails: a byte that cannot start a character is skipped, a
// character broken off by a byte that is no continuation byte becomes U+0001
// (that byte is consumed), and so does a finished character that is not a
// Unicode scalar value in its shortest form (overlong forms, surrogates,
// values above U+10FFFF). U+FEFF is dropped wherever it stands.
//
// Encoding drops unpaired surrogates (a high surrogate that is not followed by
// a low one takes that following unit with it) and writes the code points
// U+10FE01..U+10FEFF as the single byte of their low 8 bits.

#include <cstdint>

// Decodes one byte at a time, for readers that see their bytes in pieces.
class MUTF8Decoder {
public:
    // Writes 0, 1 or 2 UTF-16 units for the byte and returns how many.
    int Put(unsigned char byte, char16_t* units)
    {
        if (remaining == 0) {
            if (byte < 0x80) {
                units[0] = byte;
                return 1;
            }
            return Start(byte);
        }
        if ((byte & 0xC0) != 0x80) {
            remaining = 0;
            units[0] = 1;
            return 1;
        }
        codePoint = (codePoint << 6) | (byte & 0x3Fu);
        return --remaining == 0 ? Finish(units) : 0;
    }
    // Forgets a character left unfinished.
    void Reset() { remaining = 0; }
    bool IsInsideCharacter() const { return remaining != 0; }

private:
    int Start(unsigned char byte);
    int Finish(char16_t* units);

    std::uint32_t codePoint = 0;
    std::uint32_t minimum = 0;
    int remaining = 0;
};

// Decodes up to byteCount bytes, stopping at a 0 byte, into units (room for
// byteCount units always suffices). Returns the number of units written.
int MDecodeUTF8(const char* bytes, std::int32_t byteCount, char16_t* units);

// Encodes unitCount UTF-16 units into bytes (room for 3 × unitCount bytes
// always suffices). Returns the number of bytes written.
int MEncodeUTF8(const char16_t* units, std::int32_t unitCount, char* bytes);

// The same for 8-bit text read widened: bytes of 128 and up are the units
// 0xFF00 + byte.
int MEncodeUTF8(const char* narrow, std::int32_t count, char* bytes);
