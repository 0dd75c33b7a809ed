#pragma once

// Controls for painting tests: a control that fills itself with one colour,
// with a black box in its upper right quarter, and counts its paints; and
// the placement of a control at a fixed position and size.

#include <cstdint>

#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "gui/MControl.h"

namespace gui_test {

class FilledControl : public MControl {
public:
    FilledControl(MControl* parent, const MString& id, MColor color) : MControl(parent, id), fColor(color) {}
    void Paint(MDrawer* drawer) override
    {
        const MVector2DT<int> size = GetCurrentSize();
        drawer->FillRectangle({2, 2, size.x - 3, size.y - 3}, fColor, MColorOp::Copy);
        drawer->FillRectangle({size.x / 2, 1, size.x - 2, size.y / 3}, {0, 0, 0, 255}, MColorOp::Copy);
        ++paints;
    }
    int32_t paints = 0;

private:
    MColor fColor;
};

// Neither the style nor the content sizes the control.
inline void PlaceFixed(MControl* control, MVector2DT<int> at, MVector2DT<int> size)
{
    control->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    control->SetFlag(MControlFlag::StyleSize, false);
    control->SetMinimalSize(size);
    control->SetPosition(at);
    control->StoreSize(size);
}

}  // namespace gui_test
