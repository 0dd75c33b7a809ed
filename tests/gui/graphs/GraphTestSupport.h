#pragma once
// Helpers of the graph tests: a drawer of the test style over a bitmap that
// records the lines, texts, circles and polylines drawn through it, and a
// shown window holding one graph editor whose graph rectangle has a chosen
// size.

#include <string>
#include <vector>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/PanesTestSupport.h"
#include "tests/io/XMLTestSupport.h"

namespace graphs_test {

struct RecordedLine {
    MVector2DT<int> from, to;
    MColor color;
    MColorOp op = MColorOp::Alphablend;
};
struct RecordedText {
    MRectT<int> rect;
    std::string text;
    uint8_t alignment;
};
struct RecordedCircle {
    MVector2DT<int> center;
    int32_t radius;
    MColor color;
    bool filled;
};

class RecordingDrawer : public MDrawerUsingStyle<MDrawerToMBitmap> {
public:
    RecordingDrawer(MControl* control, MDrawerStyle* style, MVector2DT<int> size)
        : MDrawerUsingStyle<MDrawerToMBitmap>(control, style), bitmap(size)
    {
        SetTarget(&bitmap);
    }
    void Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color) override
    {
        lines.push_back({from, to, color.color, color.op});
        MDrawerUsingStyle<MDrawerToMBitmap>::Line(from, to, color);
    }
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override
    {
        texts.push_back({rect, panes_test::Utf8(text), alignment});
        MDrawerUsingStyle<MDrawerToMBitmap>::DrawAlignedText(font, rect, text, alignment, color, op);
    }
    void FillCircle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op) override
    {
        circles.push_back({center, radius, color, true});
        MDrawerUsingStyle<MDrawerToMBitmap>::FillCircle(center, radius, color, op);
    }
    void Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op) override
    {
        circles.push_back({center, radius, color, false});
        MDrawerUsingStyle<MDrawerToMBitmap>::Circle(center, radius, color, op);
    }
    void LineToF(const MVector2DT<double>& point, const MDrawColor& color) override
    {
        if (polylines.empty() || polylineEnded)
            polylines.emplace_back();
        polylineEnded = false;
        polylines.back().push_back(point);
        MDrawerUsingStyle<MDrawerToMBitmap>::LineToF(point, color);
    }
    void EndLineTo() override
    {
        polylineEnded = true;
        MDrawerUsingStyle<MDrawerToMBitmap>::EndLineTo();
    }
    void Clear()
    {
        lines.clear();
        texts.clear();
        circles.clear();
        polylines.clear();
        polylineEnded = true;
    }

    MBitmap bitmap;
    std::vector<RecordedLine> lines;
    std::vector<RecordedText> texts;
    std::vector<RecordedCircle> circles;
    std::vector<std::vector<MVector2DT<double>>> polylines;
    bool polylineEnded = true;
};

// A shown window with one graph editor whose graph rectangle is the wanted
// size (the editor is grown by what its margins and zoomers take).
struct EditorWindow : panes_test::ScriptedWindow {
    MGraphEditor* editor;

    explicit EditorWindow(MVector2DT<int> graphSize = {200, 150}, uint32_t clearedOptions = 0)
        : panes_test::ScriptedWindow({graphSize.x + 200, graphSize.y + 200})
    {
        editor = new MGraphEditor(&window, "graph");
        editor->SetOption(clearedOptions, false);
        panes_test::PlaceAt(editor, {10, 10}, {graphSize.x + 100, graphSize.y + 100});
        Show();
        const MRectT<int>& g = editor->GetGraphRect();
        const MVector2DT<int> size{graphSize.x + 100 + graphSize.x - (g.x2 + 1 - g.x1),
                                   graphSize.y + 100 + graphSize.y - (g.y2 + 1 - g.y1)};
        editor->SetMinimalSize(size);
        editor->StoreSize(size);
        editor->UpdatePlacementRecursive();
    }
    // The editor's picture through a recording drawer.
    void Paint(RecordingDrawer& drawer) { editor->Paint(&drawer); }
    RecordingDrawer MakeDrawer() { return RecordingDrawer(editor, &test.style, editor->GetSize()); }
    // A message at a point of the editor (its own coordinates).
    MGUIMessage Message(uint32_t kind, MVector2DT<int> point, uint8_t modifiers = 0)
    {
        MGUIMessage message;
        message.kind = kind;
        message.x = point.x + editor->GetOrigin().x;
        message.y = point.y + editor->GetOrigin().y;
        message.modifiers = modifiers;
        return message;
    }
    int32_t Send(uint32_t kind, MVector2DT<int> point, uint8_t modifiers = 0)
    {
        MGUIMessage message = Message(kind, point, modifiers);
        return editor->OnMessage(message);
    }
};

// The first control the XML GUI loader makes under root from a window
// element's text, or null.
inline MControl* LoadFirstControl(MControl& root, const std::string& text)
{
    MXMLItem element;
    if (!LoadText(element, text))
        return nullptr;
    MControl::LoadChildrenFromXml(&root, element, false);
    return root.GetChildCount() > 0 ? root.GetChild(0) : nullptr;
}

} // namespace graphs_test
