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
    // A new content, announced as a control's content change is.
    void SetContent(MVector2DT<int> size)
    {
        content = size;
        NoteSizeMayChange();
    }
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        width = content.x;
        height = content.y;
    }
};

// A probe that counts how often it is measured.
class CountingContentSizeProbe : public ContentSizeProbe {
public:
    using ContentSizeProbe::ContentSizeProbe;
    int measured = 0;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        ++measured;
        ContentSizeProbe::GetMinimalContentSize(width, height);
    }
};

}  // namespace gui_test
