// The plain look of tree lines and open/close marks, for styles without
// pictures of their own: thin lines and a framed box in the control's
// colour 1.

#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"

namespace {

MDrawColor TreeLineColor(MControl* control, int32_t strength)
{
    MColor color = control->GetColor(1);
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * strength) >> 8);
    return MDrawColor{color, MColorOp::Alphablend, 1};
}

} // namespace

void MStyle::PaintTreeLine(MControl* control, MDrawer* drawer, MVector2DT<int> from, MVector2DT<int> to)
{
    drawer->Line(from, to, TreeLineColor(control, 110));
}

void MStyle::PaintTreeMark(MControl* control, MDrawer* drawer, const MRectT<int>& rect, int32_t x, int32_t y,
                           bool open)
{
    const MDrawColor color = TreeLineColor(control, 255);
    drawer->Rectangle(rect, color.color, MColorOp::Alphablend);
    drawer->Line({rect.x1 + 2, y}, {rect.x2 - 2, y}, color);
    if (!open)
        drawer->Line({x, rect.y1 + 2}, {x, rect.y2 - 2}, color);
}
