// The plain look of tabs and splitter bars, for styles without pictures of
// their own: fills in the control's colour 1.

#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"

namespace {

void FillPaneShape(MControl* control, MDrawer* drawer, const MRectT<int>& rect, int32_t strength)
{
    MColor color = control->GetColor(1);
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * strength) >> 8);
    drawer->FillRectangle(rect, color, MColorOp::Alphablend);
}

} // namespace

void MStyle::PaintTabButton(MControl* tabSet, MDrawer* drawer, const MRectT<int>& rect, bool selected)
{
    FillPaneShape(tabSet, drawer, rect, selected ? 120 : 40);
}

void MStyle::PaintSplitterBar(MControl* splitter, MDrawer* drawer, const MRectT<int>& rect, int32_t, bool dragged)
{
    FillPaneShape(splitter, drawer, rect, dragged ? 160 : 60);
}
