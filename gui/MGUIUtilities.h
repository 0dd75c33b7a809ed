#pragma once
// Small geometry and colour helpers that several controls, the styles and
// the line graph share.

#include <cstdint>

#include "core/MGeometry.h"
#include "graphics/MColor.h"

class MBitmap;

// A rectangle of the size placed in the area (inclusive edges) by the
// alignment bits: 1 left, 2 right, 4 top, 8 bottom; no bit of an axis
// centres on it (rounded toward the left and top). Left wins over right,
// top over bottom.
MRectT<int> AlignRectInRect(int32_t flags, const MRectT<int>& area, MVector2DT<int> size);

// Opaque black on a light colour (luminance 128 and up), else opaque white.
MColor ContrastingTextColor(MColor color);

// The size scaled into the limit keeping its aspect (each side truncated);
// unchanged for a limit below 1 or an empty size.
MVector2DT<int> FitSizeKeepingAspect(MVector2DT<int> size, MVector2DT<int> limit);

// The colour channels inside the bitmap's clip: (c - 127) * contrast / 255
// + 127 + brightness, clamped to 0..255; alpha stays, a paletted bitmap is
// left alone. Contrast 255 keeps the contrast.
void AdjustBitmapContrast(MBitmap& bitmap, int32_t contrast, int32_t brightness);
