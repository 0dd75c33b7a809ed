// The vector editor: normalisation on every way in, values that are not
// finite refused, state and XML, the line it paints, presses that point it
// at the mouse; and the XML elements of the colour and vector controls.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MDrawer.h"
#include "gui/MControlXmlLoader.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MColorEditor.h"
#include "gui/controls/MVector2DEditor.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using basic_test::ControlsWindow;
using Vector = MVector2DT<double>;

// The components of a unit vector along a diagonal, e.g. (1, 1) or (1e200, 1e200) after
// normalisation, written out to double precision.
constexpr double kHalfRoot2 = 0.70710678118654752;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// Compares each component within 1e-12, because normalising divides by a square root and results
// such as 0.6 and 0.8 are not exact in binary; `what` labels any failure.
void ExpectVector(Vector got, Vector expected, const std::string& what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-12) << what;
}

// Each case builds an editor on `start`, sets `set` and checks the result: (3, 4) has length 5 and
// gives (0.6, 0.8); the zero vector stays zero instead of dividing by zero; (1e200, 1e200) squares
// to infinity, yet the expected result is the diagonal, so the length must be found without
// overflowing; NaN or infinity leaves the start (0, 1) untouched.
TEST(VectorEditorValue, SetValueNormalisesAndRefusesNonFinite)
{
    struct Case {
        const char* what;
        Vector start, set, expected;
    };
    const Case cases[] = {
        {"3,4", {1, 0}, {3, 4}, {0.6, 0.8}},
        {"zero stays zero", {1, 0}, {0, 0}, {0, 0}},
        {"negative", {1, 0}, {0, -2}, {0, -1}},
        {"squares that overflow", {1, 0}, {1e200, 1e200}, {kHalfRoot2, kHalfRoot2}},
        {"not a number", {0, 1}, {kNaN, 1}, {0, 1}},
        {"infinite", {0, 1}, {kInfinity, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        // Each case gets its own TestWindows, made before the editor and destroyed after it at the
        // end of the iteration.
        gui_test::TestWindows test;
        MVector2DEditor editor(nullptr, "v", MVector2DBinding::Set(c.start));
        editor.SetValue(MVector2DBinding::Set(c.set));
        ExpectVector(editor.GetValue(), c.expected, c.what);
    }
}

// With an External binding the editor reads and writes the test's own variable instead of a copy
// it holds.
TEST(VectorEditorValue, AnOutsideVariableIsEditedInPlace)
{
    gui_test::TestWindows test;
    Vector owners{0, 5};
    MVector2DEditor editor(nullptr, "v", MVector2DBinding::External(&owners));
    // The outside (0, 5) is taken as it is at construction: y is still 5, not the 1 a normalised
    // vector would have.
    EXPECT_EQ(editor.GetValue().y, 5.0) << "bound at construction as it is";
    // Setting a held value keeps the external binding and writes the normalised (-1, 0) into
    // `owners`.
    editor.SetValue(MVector2DBinding::Set({-3, 0}));
    ExpectVector(owners, {-1, 0}, "written through");
    Vector other{2, 0};
    // Binding another variable normalises that variable in place, so `other` itself turns from (2,
    // 0) into (1, 0).
    editor.SetValue(MVector2DBinding::External(&other));
    ExpectVector(other, {1, 0}, "a newly bound variable is normalised");
}

// Starting from (0, 1), each attribute is used only when present and finite, then the vector is
// normalised: x "1" with y kept at 1 gives (1, 1), normalised to the diagonal; "1e999" overflows
// to infinity when read and is refused; "-INF" is refused in capitals too; "inf","0" keeps x at 0
// and reads y as 0, so the zero vector results.
TEST(VectorEditorState, LoadedCoordinatesThatAreMissingOrNotFiniteKeepTheCurrentOnes)
{
    struct Case {
        const char* x;
        const char* y;
        Vector expected;
    };
    const Case cases[] = {
        {"1", nullptr, {kHalfRoot2, kHalfRoot2}}, // y stays 1
        {"0", "-2", {0, -1}},
        {"nan", "nan", {0, 1}},
        {"inf", "0", {0, 0}}, // x kept at 0, y read
        {"1e999", nullptr, {0, 1}},
        {nullptr, "-INF", {0, 1}},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MVector2DEditor editor(nullptr, "v", MVector2DBinding::Set({0, 1}));
        MXMLItem state;
        // A null coordinate leaves its attribute absent, which is the missing case.
        if (c.x)
            state.SetAttribute("x", c.x);
        if (c.y)
            state.SetAttribute("y", c.y);
        editor.LoadState(state);
        const Vector got = editor.GetValue();
        // Whatever the text, the loaded vector must not hold NaN or infinity.
        EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y));
        ExpectVector(got, c.expected, std::string(c.x ? c.x : "-") + " " + (c.y ? c.y : "-"));
    }
    // A held (3, 4) is already normalised once the constructor returns, and SaveState writes those
    // normalised components as the x and y attributes.
    gui_test::TestWindows test;
    MVector2DEditor editor(nullptr, "v", MVector2DBinding::Set({3, 4}));
    ExpectVector(editor.GetValue(), {0.6, 0.8}, "a held vector is normalised from the start");
    MXMLItem saved;
    EXPECT_TRUE(editor.SaveState(saved));
    EXPECT_DOUBLE_EQ(saved.GetAttribute("x", MString()).ToDouble(), 0.6);
    EXPECT_DOUBLE_EQ(saved.GetAttribute("y", MString()).ToDouble(), 0.8);
}

// A drawer that keeps the lines and circles it is given.
class VectorRecorder : public MDrawer {
public:
    // Any colour index gets the same opaque colour, so the checks can tell the line's colour from
    // the circle's faded copy of it.
    MColor GetColor(int32_t) override { return {10, 20, 30, 255}; }
    void Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color) override
    {
        // Every line is kept, but only the last line's colour.
        lines.push_back({from, to});
        lineColor = color.color;
    }
    void Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp) override
    {
        // The circle reuses Segment: `from` is its centre and `to.x` its radius.
        circle = {center, {radius, 0}};
        circleColor = color;
    }
    struct Segment {
        MVector2DT<int> from, to;
    };
    std::vector<Segment> lines;
    Segment circle;
    MColor lineColor, circleColor;
};

// The editor's size adds two frame widths to 100 by 60, so its client rectangle is 100 by 60
// whatever frame the test style draws; OnChange events are counted.
struct VectorWindow {
    ControlsWindow w;
    MVector2DEditor* editor;
    basic_test::NotifyCounter changes;
    VectorWindow()
    {
        const int32_t frame = w.test.style.frame;
        editor = w.Place(new MVector2DEditor(&w.window, "v"), {20, 20}, {100 + 2 * frame, 60 + 2 * frame});
        editor->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
        w.Show();
    }
    // The client point (0, 0 is the client rectangle's corner) in the editor.
    MVector2DT<int> Client(int32_t x, int32_t y) const
    {
        return {editor->GetClientRect().x1 + x, editor->GetClientRect().y1 + y};
    }
};

// The line runs from the centre to centre + value × 30: (1, 0) ends at 49 + 30 = 79, (0, 1) at y
// 29 + 30 = 59 with y pointing down, and flipped at 29 − 30 = −1; the zero vector draws a line of
// zero length at the centre.
TEST(VectorEditorPaint, TheLineEndsOnTheCircle)
{
    struct Case {
        Vector value;
        bool flip;
        MVector2DT<int> end; // client coordinates
    };
    // Client 100 by 60: centre (49, 29), radius 30.
    const Case cases[] = {
        {{1, 0}, false, {79, 29}}, {{0, 1}, false, {49, 59}}, {{0, 1}, true, {49, -1}}, {{0, 0}, false, {49, 29}},
        {{-1, 0}, false, {19, 29}},
    };
    for (const Case& c : cases) {
        VectorWindow v;
        // Guards the layout that every expected end depends on: an x2 − x1 of 99 for the client
        // width of 100.
        ASSERT_EQ(v.editor->GetClientRect().x2 - v.editor->GetClientRect().x1, 99);
        v.editor->SetValue(MVector2DBinding::Set(c.value));
        v.editor->SetFlipVertical(c.flip);
        VectorRecorder recorder;
        v.editor->Paint(&recorder);
        ASSERT_EQ(recorder.lines.size(), 1u);
        const MVector2DT<int> centre = v.Client(49, 29);
        EXPECT_EQ(recorder.lines[0].from, centre);
        EXPECT_EQ(recorder.lines[0].to, v.Client(c.end.x, c.end.y)) << c.value.x << "," << c.value.y;
        EXPECT_EQ(recorder.circle.from, centre);
        EXPECT_EQ(recorder.circle.to.x, 30);
        EXPECT_EQ(recorder.lineColor, MColor(10, 20, 30, 255));
        EXPECT_EQ(recorder.circleColor, MColor(10, 20, 30, 120)) << "faded to ((255 + 1) * 120) >> 8";
    }
}

// A press points the vector from the centre (49, 29) to the mouse and normalises it: (79, 29)
// gives (30, 0), so (1, 0); (49, 50) gives (0, 21), so (0, 1), or (0, −1) when flipped; the centre
// itself gives zero. A drag from (79, 29) to (49, 0) ends at (0, −29), so (0, −1), and changes
// twice, once for the press and once for the move.
TEST(VectorEditorInput, PressesAndDragsPointAtTheMouse)
{
    struct Case {
        const char* what;
        bool flip;
        std::vector<MVector2DT<int>> points; // press at the first, drag through the rest
        Vector expected;
        int32_t changes;
    };
    const Case cases[] = {
        {"right of the centre", false, {{79, 29}}, {1, 0}, 1},
        {"the centre itself gives zero", false, {{49, 29}}, {0, 0}, 1},
        {"below, y down", false, {{49, 50}}, {0, 1}, 1},
        {"below, flipped", true, {{49, 50}}, {0, -1}, 1},
        {"a drag", false, {{79, 29}, {49, 0}}, {0, -1}, 2},
    };
    for (const Case& c : cases) {
        VectorWindow v;
        v.editor->SetFlipVertical(c.flip);
        for (size_t i = 0; i < c.points.size(); ++i) {
            const MVector2DT<int> p = v.Client(c.points[i].x, c.points[i].y);
            // The first point is pressed and the later ones are moves with the button still down.
            if (i == 0)
                v.w.Press(v.editor, p.x, p.y);
            else
                v.w.Move(v.editor, p.x, p.y);
        }
        // The whole script is queued before Run delivers it, so the value is checked only after
        // all input is in.
        v.w.Release();
        v.w.Run();
        ExpectVector(v.editor->GetValue(), c.expected, c.what);
        EXPECT_EQ(v.changes.count, c.changes) << c.what;
    }
    // SetValue plus a move with no button down leave the counter at 0, so neither one raises
    // OnChange.
    VectorWindow v;
    v.editor->SetValue(MVector2DBinding::Set({1, 0}));
    v.w.Move(v.editor, 50, 5);
    v.w.Run();
    ExpectVector(v.editor->GetValue(), {1, 0}, "a move without the button changes nothing");
    EXPECT_EQ(v.changes.count, 0);
}

// Each snippet becomes exactly one child of `root`, which is cast to the expected control and
// checked: "0.5;0.5" and "3,4" show that ';' and ',' both separate the components, and both are
// normalised; "nan,1" gives (0, 0), not the direction of (0, 1); "FF800080" is read as red, green,
// blue, alpha in that order, and six digits such as "00ff00" give alpha 255.
TEST(SmallEditorsXml, ElementsMakeTheControlsWithTheirAttributes)
{
    struct Case {
        const char* xml;
        void (*check)(MControl&);
    };
    const Case cases[] = {
        {R"(<root><vector2deditor value="0.5;0.5"/></root>)",
         [](MControl& c) { ExpectVector(dynamic_cast<MVector2DEditor&>(c).GetValue(), {kHalfRoot2, kHalfRoot2}, ";"); }},
        {R"(<root><vector2deditor value="3,4"/></root>)",
         [](MControl& c) { ExpectVector(dynamic_cast<MVector2DEditor&>(c).GetValue(), {0.6, 0.8}, ","); }},
        {R"(<root><vector2deditor value="nan,1"/></root>)",
         [](MControl& c) { ExpectVector(dynamic_cast<MVector2DEditor&>(c).GetValue(), {0, 0}, "nan ignored"); }},
        {R"(<root><coloreditor color="FF800080"/></root>)",
         [](MControl& c) { EXPECT_EQ(dynamic_cast<MColorEditor&>(c).GetColor(), MColor(255, 128, 0, 128)); }},
        {R"(<root><colorselectbutton color="00ff00"/></root>)",
         [](MControl& c) { EXPECT_EQ(dynamic_cast<MColorSelectButton&>(c).GetColor(), MColor(0, 255, 0, 255)); }},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, c.xml)) << c.xml;
        MControl root(nullptr, "root");
        MControl::LoadChildrenFromXml(&root, element, false);
        // Checked first so that GetChild(0) is never called on a parent without children.
        ASSERT_EQ(root.GetChildCount(), 1) << c.xml;
        c.check(*root.GetChild(0));
    }
}

} // namespace
