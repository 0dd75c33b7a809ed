// The plain look of list items: what a style without its own list painting
// draws.

#include "graphics/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/lists/MListItems.h"

namespace {
// Default painting of list rows for a style. A selected row gets a translucent blue fill and the
// current row gets a shape-coloured outline. A check box is an outlined square whose inner area is
// 2 pixels in from the outline and is left empty, filled, or filled in its lower half, according
// to the item's check bits.
constexpr uint8_t kListSelectionAlpha = 96;
constexpr int32_t kListStdColorText = 0;
constexpr int32_t kListStdColorShape = 1;
constexpr int32_t kListStdColorBlue = 4;
} // namespace

void MStyle::PaintItemBackground(MControl*, MDrawer* drawer, const MRectT<int>& rect, uint8_t flags, bool current)
{
    if (flags & kListItemSelected) {
        MColor tint = drawer->GetColor(kListStdColorBlue);
        tint.alpha = kListSelectionAlpha;
        drawer->FillRectangle(rect, tint, MColorOp::Alphablend);
    }
    // Selection and current are independent, so a row can get both. The outline comes after the
    // tint and is drawn over it.
    if (current)
        drawer->Rectangle(rect, drawer->GetColor(kListStdColorShape), MColorOp::Copy);
}

void MStyle::PaintItemCheckBox(MControl*, MDrawer* drawer, uint8_t flags, const MRectT<int>& rect)
{
    const MColor ink = drawer->GetColor(kListStdColorText);
    drawer->Rectangle(rect, ink, MColorOp::Copy);
    const MRectT<int> inner{rect.x1 + 2, rect.y1 + 2, rect.x2 - 2, rect.y2 - 2};
    switch (flags & kListItemCheckMask) {
    case 0:
        break;
    case 1:
        drawer->FillRectangle(inner, ink, MColorOp::Copy);
        break;
    default: // the third state: the lower half
        // The half starts at the rounded-up middle. For inner y1 = 4 and y2 = 13 it starts at (4 +
        // 13 + 1) / 2 = 9 and covers rows 9 to 13.
        drawer->FillRectangle({inner.x1, (inner.y1 + inner.y2 + 1) / 2, inner.x2, inner.y2}, ink, MColorOp::Copy);
        break;
    }
}
