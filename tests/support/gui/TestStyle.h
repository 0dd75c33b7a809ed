#pragma once

// A deterministic style for GUI tests: fixed metrics that a test may
// change, flat colours, DejaVu Sans from fonts-dejavu-core, a plain square
// frame of a settable width and generated icons. Geometry tests read its
// numbers; picture tests draw with it against golden images.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "graphics/MFreeTypeFont.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"

namespace gui_test {

// The file's bytes, read once per process.
inline const std::vector<uint8_t>& FontFile(bool bold)
{
    static const auto read = [](const char* name) {
        // One read: a byte-wise copy costs a tenth of a second per test under the sanitizers.
        std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + name, std::ios::binary | std::ios::ate);
        std::vector<uint8_t> bytes(size_t(in ? std::streamoff(in.tellg()) : 0));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        return bytes;
    };
    static const std::vector<uint8_t> regular = read("DejaVuSans.ttf");
    static const std::vector<uint8_t> heavy = read("DejaVuSans-Bold.ttf");
    return bold ? heavy : regular;
}

class TestStyle : public MStyle {
public:
    // Metrics by MStdMetric index; every other index is 0.
    int32_t metrics[26] = {4, 2, 2, 1, 4, 4};
    int32_t scale = 1;        // ScaleX and ScaleY multiply by it
    int32_t frame = 0;        // pixels of frame on every side of a control
    MVector2DT<int> collapsedSize{0, 0};
    MVector2DT<int> defaultLayoutBorder{0, 0};

    // Font 0 DejaVu Sans and font 1 DejaVu Sans Bold, both at 11 points.
    TestStyle()
    {
        for (int bold = 0; bold < 2; ++bold)
            fFonts[bold].LoadFromMemory(FontFile(bold).data(), int32_t(FontFile(bold).size()));
        for (MFreeTypeFont& font : fFonts)
            font.SetSize(11, 0);
        // Icon n: an (8 + n % 5)-pixel square ring, so icons differ in size.
        for (int32_t n = 0; n < 8; ++n) {
            const int32_t side = 8 + n % 5;
            fIcons[n].SetSize({side, side});
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    fIcons[n].GetRow(y)[x] = (x < 2 || y < 2 || x >= side - 2 || y >= side - 2) ? 255 : 0;
        }
    }

    // MDrawerStyle
    MCursor* GetCursor(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MBitmap* GetBitmap(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MAlphaMask* GetIcon(int32_t id, MDrawerControl*, uint8_t) override { return &fIcons[(id < 0 ? 0 : id) % 8]; }
    MFont* GetFont(int32_t index, MDrawerControl*, uint8_t) override { return &fFonts[index == 1 ? 1 : 0]; }
    MColor GetColor(int32_t id, MDrawerControl*, uint8_t) override
    {
        static const MColor colors[] = {{0, 0, 0, 255}, {64, 64, 64, 255}, {200, 0, 0, 255}, {0, 160, 0, 255},
                                        {0, 0, 200, 255}};
        return colors[(id >= 0 && id < 5) ? id : 0];
    }
    MColor AdjustColor(const MColor& color, MDrawerControl*, uint8_t) override { return color; }
    int32_t GetMetric(int32_t id) override { return id >= 0 && id < 26 ? metrics[id] : 0; }
    int32_t ScaleX(int32_t value) override { return value * scale; }
    int32_t ScaleY(int32_t value) override { return value * scale; }
    uint8_t GetTextShadow(MDrawerControl*) override { return 0; }

    // MStyle
    void PrepareControl(MControl*, MDrawer*) override {}
    MVector2DT<int> GetMinimalSize(MControl*) override { return {2 * frame, 2 * frame}; }
    MVector2DT<int> AdjustSize(MControl*, MVector2DT<int> size, int32_t) override { return size; }
    MVector2DT<int> GetCollapsedSize(MControl*) override { return collapsedSize; }
    MVector2DT<int> GetDefaultSize(MControl*) override { return {0, 0}; }
    MVector2DT<int> GetDefaultLayoutBorder(MControl*) override { return defaultLayoutBorder; }
    int32_t InnerLength(MControl*, int32_t, int32_t outer) override { return outer - 2 * frame; }
    int32_t OuterLength(MControl*, int32_t, int32_t inner) override { return inner + 2 * frame; }
    void ComputeClientRects(MControl* control, MRectT<int>& inner, MRectT<int>& client) override
    {
        const MVector2DT<int> size = control->GetCurrentSize();
        inner = {frame, frame, size.x - 1 - frame, size.y - 1 - frame};
        client = inner;
    }
    MRectT<int> GetClientMargins(MControl*, const MRectT<int>& rect) override { return rect; }
    void ReleaseControl(MControl*) override { ++released; }
    bool IsInDragArea(MControl*, MVector2DT<int> point) override { return point.y < 20; }
    void GetWindowOutline(MControl*, MAlphaMask& outline) override { outline.Free(); }
    bool PaintControlBackground(MControl* control, MDrawer* drawer) override
    {
        const MVector2DT<int> size = control->GetCurrentSize();
        drawer->FillRectangle({0, 0, size.x - 1, size.y - 1}, {240, 240, 240, 255}, MColorOp::Copy);
        return true;
    }

    int32_t released = 0;

private:
    MFreeTypeFont fFonts[2];
    MAlphaMask fIcons[8];
};

}  // namespace gui_test
