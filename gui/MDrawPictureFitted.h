#pragma once
// An alpha-mask picture drawn in a colour, fitted into a cell (gui/MPictureFit.h):
// copied at its size, else stretched.

#include <cstdint>

#include "core/MGeometry.h"
#include "graphics/MColor.h"

class MAlphaMask;
class MDrawer;

// source: the part of the picture drawn; flag: reserved by the callers.
void DrawPictureFitted(MDrawer& drawer, const MAlphaMask& picture, const MRectT<int>& cell,
                       const MRectT<int>& source, uint8_t placement, const MColor& color, bool flag);
