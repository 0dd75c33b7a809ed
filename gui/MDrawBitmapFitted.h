#pragma once
// A bitmap picture drawn with an opacity, fitted into a cell
// (gui/MPictureFit.h): copied at its size, else stretched.

#include <cstdint>

#include "core/MGeometry.h"

class MBitmap;
class MDrawer;

void DrawBitmapFitted(MDrawer& drawer, const MBitmap& picture, const MRectT<int>& cell, const MRectT<int>& source,
                      uint8_t placement, uint8_t opacity, bool flag);
