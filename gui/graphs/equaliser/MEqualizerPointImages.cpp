/*
 * Gives each band's point image its resource id and palette colour, and paints that image. The
 * image is a shaded disc in red hue with an antialiased rim, marked with one to six pips placed as
 * on a die. Band numbers outside 1..6 are clamped for the colour and the pips, but the id uses the
 * number unchanged.
 */
#include "gui/graphs/equaliser/MEqualizerPointImages.h"

#include "graphics/MBitmap.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by band number minus one, after clamping.
constexpr MColor kEqualizerPointPalette[kEqualizerPointImageCount] = {
    {120, 73, 73, 255}, {60, 54, 36, 255}, {97, 120, 73, 255}, {36, 60, 42, 255}, {73, 120, 120, 255}, {36, 43, 60, 255},
};

// Pip positions (offsets from the centre) for one to six, as on a die.
struct EqualizerPip {
    int8_t x, y;
};
// Row n-1 holds n pips. The remaining entries stay zero and are never read, because the loop reads
// only the first n.
constexpr EqualizerPip kEqualizerPips[kEqualizerPointImageCount][kEqualizerPointImageCount] = {
    {{0, 0}},
    {{-2, -2}, {2, 2}},
    {{-2, -2}, {0, 0}, {2, 2}},
    {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}},
    {{-2, -2}, {2, -2}, {0, 0}, {-2, 2}, {2, 2}},
    {{-2, -3}, {2, -3}, {-2, 0}, {2, 0}, {-2, 3}, {2, 3}},
};

} // namespace

MString EqualizerPointImageId(int32_t bandNumber)
{
    MString id = "eqeqpoint";
    id += MString::FromInteger(bandNumber);
    return id;
}

MColor EqualizerPointColor(int32_t bandNumber)
{
    return kEqualizerPointPalette[std::clamp(bandNumber, 1, kEqualizerPointImageCount) - 1];
}

void DrawEqualizerPointImage(MBitmap& bitmap, int32_t bandNumber)
{
    const int32_t size = kEqualizerPointImageSize;
    bitmap = MBitmap({size, size});
    // With a size of 15, the centre is 7.0 and the radius is 7.0.
    const double centre = (size - 1) / 2.0, radius = size / 2.0 - 0.5;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre);
            // Lit from the upper left: brighter towards it, an antialiased rim.
            const double light = 0.5 - 0.5 * ((x - centre) + (y - centre)) / (2 * radius);
            // Full inside the radius, fading to zero over the last half pixel. For example, the
            // corner (0,0) lies 9.9 from the centre, and 7.5 - 9.9 clamps to 0, so the corner is
            // transparent.
            const double coverage = std::clamp(radius + 0.5 - distance, 0.0, 1.0);
            // The red channel runs from 250 at the top-left corner, where light is 1, to 150 at
            // the bottom-right, where light is 0.
            const auto value = uint8_t(std::lround(std::clamp(150 + 100 * light, 0.0, 255.0)));
            bitmap.SetPixel(x, y, MColor(value, 0, 0, uint8_t(std::lround(255 * coverage))));
        }
    }
    const int32_t number = std::clamp(bandNumber, 1, kEqualizerPointImageCount);
    // The middle is 7. Pip offsets of at most ±3 keep every pip between 4 and 10, inside the disc.
    const auto middle = int32_t(centre);
    for (int32_t i = 0; i < number; ++i) {
        const EqualizerPip pip = kEqualizerPips[number - 1][i];
        bitmap.SetPixel(middle + pip.x, middle + pip.y, MColor(40, 0, 0, 255));
    }
}
