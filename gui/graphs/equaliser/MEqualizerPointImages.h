#pragma once
// The equaliser's band point images: their resource ids, the colour each
// band's image takes, and our own drawing of them (the resource generator
// embeds it; the editor loads and colours it).

#include "core/MString.h"
#include "graphics/MColor.h"

#include <cstdint>

class MBitmap;

constexpr int32_t kEqualizerPointImageCount = 6;
constexpr int32_t kEqualizerPointImageSize = 15;

// "eqeqpoint" followed by the band number 1..6.
MString EqualizerPointImageId(int32_t bandNumber);
// The colour of band number 1..6.
MColor EqualizerPointColor(int32_t bandNumber);
// A shaded disc of pure red hue (so colouring takes the band colour's hue
// and saturation) with the band number's pips, on a transparent square.
void DrawEqualizerPointImage(MBitmap& bitmap, int32_t bandNumber);
