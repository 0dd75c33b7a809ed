#pragma once
// Helpers of the tab set, splitter, axis, grid and piano tests: a drawer of
// the test style over a bitmap, UTF-8 texts, and a window with one control
// placed at a fixed size.

#include <string>

#include "core/MBuffer.h"
#include "core/MString.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MContentDrawing.h"
#include "gui/MControl.h"
#include "tests/support/gui/TestStyle.h"

namespace panes_test {

inline std::string Utf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// The test style's drawer over a bitmap.
struct StyleDrawing {
    explicit StyleDrawing(MVector2DT<int> size = {400, 200}) : bitmap(size) { drawer.SetTarget(&bitmap); }
    gui_test::TestStyle style;
    MBitmap bitmap;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, &style};

    int32_t Width(const MContent& content)
    {
        int32_t width = 0, height = 0;
        GetContentExtent(content, drawer, width, height);
        return width;
    }
    int32_t Height(const MContent& content)
    {
        int32_t width = 0, height = 0;
        GetContentExtent(content, drawer, width, height);
        return height;
    }
};

} // namespace panes_test
