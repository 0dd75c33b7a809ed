#pragma once
// Where a picture goes in a cell: scaled down, aspect kept, when larger than
// the cell; then by the placement bits: 4 stretches to the cell's width,
// else 1 left, 2 right, neither centred; 32 stretches to the height, else 8
// top, 16 bottom, neither centred.

#include <cstdint>

#include "core/MGeometry.h"

MRectT<int> FitPictureInCell(MVector2DT<int> picture, const MRectT<int>& cell, uint8_t placement);
