// Bilinear sampling of packed pixels, shared by single samples and the
// stretch loops so that both give the same pixel to the bit.

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// One coordinate on an axis of n pixels: the left (or upper) pixel and the
// weight 0..255 of the next one.
struct MBilinearTap {
    int32_t index = 0;
    uint32_t weight = 0;
};

inline MBilinearTap MBilinearTapAt(float x, int32_t n) noexcept
{
    // Inside the image, NaN at 0: the weight then stays in 0..255.
    x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, float(n - 1));
    const int32_t index = n < 2 ? 0 : std::min(int32_t(x), n - 2);
    return {index, uint32_t(int32_t(float(255.0f * (x - float(index))))) & 255};
}

// Each byte of a and b mixed as (b * f + a * (255 - f)) >> 8, two bytes per
// multiplication: a byte's sum stays below 65536, so none carries into the next.
inline uint32_t MBilinearMix(uint32_t a, uint32_t b, uint32_t f) noexcept
{
    const uint32_t g = 255 - f;
    const uint32_t evens = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t odds = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return evens | odds;
}
