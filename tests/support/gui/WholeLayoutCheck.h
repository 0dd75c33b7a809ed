#pragma once

// Whether a laid-out window shows whole: every shown control lies inside its
// parent, none is smaller than its minimal size, and no text a control draws
// puts a glyph outside the area the control may paint (a cut caption, a
// halved label). Each fault is one line naming the control by its path of
// ids, so a failing test says where.

#include <string>
#include <vector>

#include "core/MString.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextLayout.h"
#include "gui/MControl.h"
#include "gui/MControlFlags.h"
#include "gui/MRects.h"
#include "tests/support/Utf8Text.h"

namespace gui_test {

inline std::string RectText(const MRectT<int>& r)
{
    return "(" + std::to_string(r.x1) + "," + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + "," +
           std::to_string(r.y2) + ")";
}

// Records each text that has a glyph outside the clip it is drawn under.
class CutTextDrawer : public MDrawerUsingStyle<MDrawerToMBitmap> {
public:
    using MDrawerUsingStyle<MDrawerToMBitmap>::MDrawerUsingStyle;
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override
    {
        struct Painter : MGlyphPainter {
            MRectT<int> clip;
            int32_t glyphs = 0, outside = 0;
            void PaintGlyph(const MRectT<int>& glyph, const MAlphaMask&) override
            {
                ++glyphs;
                if (glyph.x1 < clip.x1 || glyph.y1 < clip.y1 || glyph.x2 > clip.x2 || glyph.y2 > clip.y2)
                    ++outside;
            }
        };
        // Laid out in the rectangle it is given, and without limits: a line
        // the rectangle ends early shows fewer glyphs.
        auto lay = [&](const MRectT<int>& area) {
            MPlainTextIterator iterator(text, font);
            MTextLayout layout;
            LayoutTextLines(layout, area, iterator, alignment);
            Painter painter;
            painter.clip = GetClipRect();
            PaintTextGlyphs(layout, painter);
            return painter;
        };
        const Painter shown = lay(rect);
        const Painter whole = lay({rect.x1, rect.y1, rect.x1 + 100000, rect.y1 + 100000});
        if (shown.outside > 0 || shown.glyphs < whole.glyphs) {
            const MRectT<int> clip = GetClipRect();
            cut.push_back(ToUTF8(text) + "\" in " + RectText(rect) + " under " + RectText(clip) + " (" +
                          std::to_string(shown.glyphs - shown.outside) + " of " + std::to_string(whole.glyphs) +
                          " glyphs)");
        }
        textsDrawn += 1;
        MDrawerUsingStyle<MDrawerToMBitmap>::DrawAlignedText(font, rect, text, alignment, color, op);
    }

    std::vector<std::string> cut;
    int32_t textsDrawn = 0;
};

inline std::string ControlPath(const MControl& control)
{
    std::string path = "\"" + ToUTF8(control.GetId()) + "\"";
    for (const MControl* up = control.GetParent(); up; up = up->GetParent())
        path = "\"" + ToUTF8(up->GetId()) + "\"/" + path;
    return path;
}

struct WholeLayoutReport {
    std::vector<std::string> faults;
    int32_t textsDrawn = 0;
};

namespace whole_layout_detail {

inline std::string SizeText(MVector2DT<int> size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

inline bool IsCaptionBar(const MControl& control) { return control.GetId() == MString("CaptionPanel"); }

inline void Check(MControl& control, WholeLayoutReport& report)
{
    const MVector2DT<int> size = control.GetCurrentSize();
    const MVector2DT<int> minimal = control.GetMinimalSize();
    // A caption bar and its buttons are as tall as the style's caption.
    const MControl* parent = control.GetParent();
    const bool inCaption = IsCaptionBar(control) || (parent && IsCaptionBar(*parent));
    if (!control.IsCollapsed() && control.HasFlag(MControlFlag::PlacedByLayout) &&
        (size.x < minimal.x || (!inCaption && size.y < minimal.y)))
        report.faults.push_back(ControlPath(control) + " is " + SizeText(size) + ", below its minimal " +
                                SizeText(minimal));
    if (parent && !control.HasFlag(MControlFlag::Overlay)) {
        const MRectT<int> bounds = control.GetBoundsInParent();
        const MVector2DT<int> outer = parent->GetCurrentSize();
        if (bounds.x1 < 0 || bounds.y1 < 0 || bounds.x2 >= outer.x || bounds.y2 >= outer.y)
            report.faults.push_back(ControlPath(control) + " at " + std::to_string(bounds.x1) + "," +
                                    std::to_string(bounds.y1) + " size " + SizeText(size) + " lies outside its " +
                                    SizeText(outer) + " parent");
    }
    // Painted alone, under the area it is shown in.
    const MRectT<int>& visible = control.GetVisibleRect();
    if (size.x > 0 && size.y > 0 && !visible.IsEmpty()) {
        MBitmap picture(size);
        CutTextDrawer drawer(&control, control.GetStyle());
        drawer.SetTarget(&picture);
        drawer.SetClipRect(Intersect(visible, MRectT<int>{0, 0, size.x - 1, size.y - 1}));
        control.PaintWithBackground(&drawer);
        for (const std::string& text : drawer.cut)
            report.faults.push_back(ControlPath(control) + " " + SizeText(size) + " cuts the text \"" + text);
        report.textsDrawn += drawer.textsDrawn;
    }
    for (int32_t i = 0; i < control.GetChildCount(); ++i) {
        MControl& child = *control.GetChild(i);
        // A closed panel shows its caption only.
        if (child.IsVisible() && !(control.IsCollapsed() && child.GetVisibleRect().IsEmpty()))
            Check(child, report);
    }
}

} // namespace whole_layout_detail

// The faults of a shown, laid-out window.
inline WholeLayoutReport CheckWholeLayout(MControl& window)
{
    WholeLayoutReport report;
    whole_layout_detail::Check(window, report);
    return report;
}

} // namespace gui_test
