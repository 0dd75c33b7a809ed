#pragma once
// 32-bit words stored least significant byte first, as the cipher and hash
// streams lay them out whatever the processor's own order.

#include <cstdint>

inline uint32_t LoadLittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline void StoreLittleEndian32(uint32_t word, uint8_t* bytes)
{
    bytes[0] = uint8_t(word);
    bytes[1] = uint8_t(word >> 8);
    bytes[2] = uint8_t(word >> 16);
    bytes[3] = uint8_t(word >> 24);
}

// Stores count words one after another.
inline void StoreLittleEndian32(const uint32_t* words, int32_t count, uint8_t* bytes)
{
    for (int32_t i = 0; i < count; ++i)
        StoreLittleEndian32(words[i], bytes + 4 * i);
}

inline uint32_t RotateLeft32(uint32_t word, int shift)
{
    return word << shift | word >> ((32 - shift) & 31);
}
