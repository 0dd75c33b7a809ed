#pragma once
// A control whose content size a test sets, for layout tests.

#include "gui/MControl.h"

namespace gui_test {

class ContentSizeProbe : public MControl {
public:
    ContentSizeProbe(MControl* parent, const MString& id, MVector2DT<int> size) : MControl(parent, id), content(size)
    {
    }
    MVector2DT<int> content;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        width = content.x;
        height = content.y;
    }
};

}  // namespace gui_test
