/*
 * Turns a picture size, a cell and placement bits into the picture's rectangle in cell
 * coordinates. FitPictureInCell shrinks the size first and then passes each axis to PlaceAxis with
 * that axis's three bits. For example, 200 x 100 in the 100 x 100 cell 0..99 becomes 100 x 50 at x
 * 0, y 25 when centred.
 */
#include "gui/MPictureFit.h"

#include <algorithm>
#include <cstdint>

namespace {

// One axis: the start of a length in low..high by stretch, start and end bits.
void PlaceAxis(int32_t low, int32_t high, int32_t& length, bool stretch, bool start, bool end, int32_t& first)
{
    const int32_t available = high + 1 - low;
    // Stretching replaces only this axis's length, so the aspect the shrink kept is lost on that
    // axis.
    if (stretch) {
        length = available;
        first = low;
    } else if (start) {
        first = low;
    } else if (end) {
        first = high + 1 - length;
    } else {
        // Halving truncates, so an odd leftover puts the extra pixel after the picture.
        first = low + (available - length) / 2;
    }
}

}  // namespace

MRectT<int> FitPictureInCell(MVector2DT<int> picture, const MRectT<int>& cell, uint8_t placement)
{
    const int32_t cellWidth = std::max(0, cell.x2 + 1 - cell.x1);
    const int32_t cellHeight = std::max(0, cell.y2 + 1 - cell.y1);
    int32_t width = std::max(0, picture.x);
    int32_t height = std::max(0, picture.y);
    // A zero width or height skips the shrink, so the other side may stay longer than the cell.
    if ((width > cellWidth || height > cellHeight) && width > 0 && height > 0) {
        // The smaller of the two factors, in integers: w * ch against h * cw.
        if (static_cast<int64_t>(width) * cellHeight > static_cast<int64_t>(height) * cellWidth) {
            // Truncating division, so the scaled side never exceeds the cell.
            height = static_cast<int32_t>(static_cast<int64_t>(height) * cellWidth / width);
            width = cellWidth;
        } else {
            width = static_cast<int32_t>(static_cast<int64_t>(width) * cellHeight / height);
            height = cellHeight;
        }
    }
    int32_t x = 0, y = 0;
    PlaceAxis(cell.x1, cell.x2, width, placement & 4, placement & 1, placement & 2, x);
    PlaceAxis(cell.y1, cell.y2, height, placement & 32, placement & 8, placement & 16, y);
    return {x, y, x + width - 1, y + height - 1};
}
