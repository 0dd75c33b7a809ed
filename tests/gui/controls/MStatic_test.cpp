// Statics, labels, panels, containers and the progress bar: the loader's
// construction values, the label's space, and the progress bar's repaints.

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/MControlXmlLoader.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/io/XMLTestSupport.h"
#include "values/MGUIEnumerations.h"

namespace {

using basic_test::ControlsWindow;

// The control that the one element of the text makes under a root.
struct LoadedStatic {
    MXMLItem element;
    MControl root{nullptr, "root"};
    // The element is parsed inside a <w> wrapper and its children are created under the root.
    // EXPECT_TRUE lets a parse failure be reported and then show up as a missing child.
    explicit LoadedStatic(const std::string& text)
    {
        EXPECT_TRUE(LoadText(element, "<w>" + text + "</w>"));
        MControl::LoadChildrenFromXml(&root, element, false);
    }
    // Gives the last child that was created, or null when the element made nothing.
    MControl* Child() { return root.GetChildCount() ? root.GetChild(root.GetChildCount() - 1) : nullptr; }
};

// 0xFF marks a control that has no content. No case expects it, so a control of the wrong class
// fails its check.
uint8_t TextFlags(MControl* control)
{
    auto* content = dynamic_cast<MControlContent*>(control);
    return content ? content->GetContent().GetTextLayoutFlags() : 0xFF;
}

TEST(StaticsXml, ElementsMakeTheirClassesWithTheTablesConstructionValues)
{
    struct Case {
        const char* element;
        const std::type_info& type;
        std::function<bool(MControl*)> holds;
    };
    // Each row pairs an element name with the class it must make and a predicate on the
    // construction values that class sets.
    const Case cases[] = {
        {"control", typeid(MControlContainer), [](MControl* c) { return c->GetControlType() == 4; }},
        {"panel", typeid(MPanel),
         [](MControl* c) { return c->GetControlType() == 3 && !c->HasFlag(MControlFlag::TabStop); }},
        {"container", typeid(MContainer),
         [](MControl* c) {
             return c->GetControlType() == 0 && c->HasFlag(MControlFlag::UseParentHelp) &&
                    c->HasFlag(MControlFlag::DocumentationSection);
         }},
        {"static", typeid(MStatic),
         [](MControl* c) {
             return c->GetControlType() == 5 && TextFlags(c) == 24 && c->GetLayoutRatio().x == 0 &&
                    c->HasFlag(MControlFlag::Transparent);
         }},
        {"LABEL", typeid(MLabel),
         [](MControl* c) {
             return TextFlags(c) == 24 && c->GetLayoutPlacement() == 1 && c->GetLayoutRatio() == MVector2DT<int>{0, 0};
         }},
        {"multilinestatic", typeid(MStaticMultiLine),
         [](MControl* c) { return TextFlags(c) == 8 && c->GetLayoutRatio() == MVector2DT<int>{100, 100}; }},
        {"button", typeid(MButton), [](MControl* c) { return c->GetControlType() == 6; }},
        {"repeaterbutton", typeid(MRepeaterButton), [](MControl* c) { return TextFlags(c) == 24; }},
        {"progressbar", typeid(MProgressBar),
         [](MControl* c) {
             auto* bar = static_cast<MProgressBar*>(c);
             // A new bar maps 50 to 0.5, starts at value 0 and does not grow in height.
             return bar->Normalize(50) == 0.5 && bar->GetValue() == 0 && c->GetLayoutRatio().y == 0;
         }},
    };
    for (const Case& c : cases) {
        LoadedStatic loaded("<" + std::string(c.element) + "/>");
        MControl* child = loaded.Child();
        ASSERT_NE(child, nullptr) << c.element;
        // typeid of a reference gives the dynamic type, so the check demands the exact class and
        // not a base of it.
        const MControl& made = *child;
        EXPECT_EQ(typeid(made), c.type) << c.element;
        EXPECT_TRUE(c.holds(child)) << c.element;
    }
}

TEST(StaticsXml, ContentAttributesFollowTheCommonOnes)
{
    // The common attributes id and text come first, then alignment "right,center", which reads
    // back as alignment 2.
    LoadedStatic loaded("<static id=\"s\" text=\"Gain\" alignment=\"right,center\"/>");
    auto* label = dynamic_cast<MStatic*>(loaded.Child());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetId(), "s");
    EXPECT_EQ(label->GetContent().GetText(), "Gain");
    EXPECT_EQ(label->GetContent().Get().alignment, 2);
}

TEST(Statics, ALabelIsWiderThanItsStaticByTheLabelSpace)
{
    ControlsWindow w;
    MStatic plain(&w.window, "s", MContent::FromText("Frequency"));
    MLabel label(&w.window, "l", MContent::FromText("Frequency"));
    // The same label measured again after each change of the style's
    // spacing follows the new value.
    for (int32_t space : {13, 4, 0, 21}) {
        // The metric is looked up by its name "labelspace".
        w.test.style.metrics[MStdMetric::EnumFromName("labelspace")] = space;
        int32_t plainWidth = 0, plainHeight = 0, labelWidth = 0, labelHeight = 0;
        plain.GetMinimalContentSize(plainWidth, plainHeight);
        label.GetMinimalContentSize(labelWidth, labelHeight);
        EXPECT_GT(plainWidth, 20) << "the text was measured";
        // With a space of 0 the label and the static measure the same width, and the heights never
        // differ.
        EXPECT_EQ(labelWidth, plainWidth + space);
        EXPECT_EQ(labelHeight, plainHeight);
    }
}

TEST(Statics, AMultiLineStaticWraps)
{
    ControlsWindow w;
    // The flags 24 are passed in, and the constructor keeps 8 of them.
    MStaticMultiLine text(&w.window, "m", "one two three four five six seven", 24);
    EXPECT_EQ(text.GetContent().GetTextLayoutFlags(), 8) << "the single-line bit goes";
    // Measured at 40 the text comes out larger than at 400, because the words wrap onto more
    // lines.
    EXPECT_GT(text.ComputePlasticControlSize(0, 40), text.ComputePlasticControlSize(0, 400));
}

TEST(Panels, CollapsingAPanelPostsItsChange)
{
    ControlsWindow w;
    auto* panel = w.Place(new MPanel(&w.window, "p"), {10, 10}, {50, 50});
    basic_test::NotifyCounter changes;
    panel->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
    // The change is posted rather than delivered at once, so the count reaches 1 only after
    // ProcessEvents.
    panel->OnCollapsedChanged();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(changes.count, 1);
}

TEST(ColorBox, ColourAndAlpha)
{
    struct Case {
        const char* what;
        MColor explicitColor;
        uint8_t opacity;
        MColor expected; // the test style: index 2 is (200, 0, 0, 255)
    };
    // An explicit colour with alpha 0 falls back to the style colour at colorIndex, and opacity
    // becomes its alpha (128 in the second case). An explicit colour with alpha of its own keeps
    // that alpha, including 64.
    const Case cases[] = {
        {"the style's colour", {255, 255, 255, 0}, 255, {200, 0, 0, 255}},
        {"half opacity", {255, 255, 255, 0}, 128, {200, 0, 0, 128}},
        {"an explicit colour", {10, 20, 30, 255}, 255, {10, 20, 30, 255}},
        {"an explicit colour, a quarter opaque", {10, 20, 30, 64}, 255, {10, 20, 30, 64}},
    };
    for (const Case& c : cases) {
        ControlsWindow w;
        MColorBox box(&w.window, "c");
        box.colorIndex = 2;
        box.explicitColor = c.explicitColor;
        box.opacity = c.opacity;
        EXPECT_EQ(box.GetPaintColor(), c.expected) << c.what;
    }
    ControlsWindow w;
    // With empty content the minimal size is 1 x 1.
    MColorBox empty(&w.window, "e", MContent(), false);
    int32_t width = 0, height = 0;
    empty.GetMinimalContentSize(width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
}

TEST(ColorBox, PaintsInsideItsInset)
{
    ControlsWindow w;
    auto* box = w.Place(new MColorBox(&w.window, "c"), {10, 10}, {20, 20});
    box->explicitColor = {10, 20, 30, 255};
    // An inset of 3 in a 20-pixel box paints pixels 3..16 on each axis and leaves 2 and 17
    // unpainted.
    box->inset = 3;
    w.Show();
    MBitmap shot;
    ASSERT_TRUE(w.test.system.GetScreenShot(&w.window, shot));
    const MVector2DT<int> o = box->GetOrigin();
    EXPECT_EQ(shot.GetPixel(o.x + 3, o.y + 3), (MColor{10, 20, 30, 255}));
    EXPECT_EQ(shot.GetPixel(o.x + 16, o.y + 16), (MColor{10, 20, 30, 255}));
    EXPECT_NE(shot.GetPixel(o.x + 2, o.y + 10), (MColor{10, 20, 30, 255}));
    EXPECT_NE(shot.GetPixel(o.x + 17, o.y + 10), (MColor{10, 20, 30, 255}));
}

TEST(GradientPanel, EdgesThenTheGradientInside)
{
    ControlsWindow w;
    auto* panel = w.Place(new MPanelGradient(&w.window, "g"), {10, 10}, {40, 30});
    panel->leftEdgeIndex = panel->topEdgeIndex = panel->rightEdgeIndex = panel->bottomEdgeIndex = 3; // green
    // Factor 2 takes the right edge's 160 to 320, which is clamped to 255.
    panel->rightEdgeFactor = 2.0f;
    w.Show();
    MBitmap shot;
    ASSERT_TRUE(w.test.system.GetScreenShot(&w.window, shot));
    const MVector2DT<int> o = panel->GetOrigin();
    EXPECT_EQ(shot.GetPixel(o.x, o.y + 15), (MColor{0, 160, 0, 255})) << "left edge";
    EXPECT_EQ(shot.GetPixel(o.x + 20, o.y), (MColor{0, 160, 0, 255})) << "top edge";
    EXPECT_EQ(shot.GetPixel(o.x + 39, o.y + 15), (MColor{0, 255, 0, 255})) << "right edge, brightened and clamped";
    EXPECT_EQ(shot.GetPixel(o.x + 20, o.y + 29), (MColor{0, 160, 0, 255})) << "bottom edge";
    // The shape colour (64, 64, 64) times 0.8 at the first inner row, times
    // 0.2 at the last, as near as the drawer's gradient steps come.
    const auto near = [](MColor a, MColor b) {
        return std::abs(a.red - b.red) <= 1 && std::abs(a.green - b.green) <= 1 && std::abs(a.blue - b.blue) <= 1 &&
               a.alpha >= 254;
    };
    // 64 × 0.8 = 51.2 is checked against 51, and 64 × 0.2 = 12.8 against 12, both within the
    // tolerance.
    EXPECT_TRUE(near(shot.GetPixel(o.x + 20, o.y + 1), {51, 51, 51, 255}));
    EXPECT_TRUE(near(shot.GetPixel(o.x + 20, o.y + 28), {12, 12, 12, 255}));
}

TEST(GradientPanel, AClickablePanelShowsTheLinkCursorAndPostsPresses)
{
    ControlsWindow w;
    auto* panel = w.Place(new MPanelGradientBlack(&w.window, "g", MContent::FromText("Title"), true), {10, 10},
                          {80, 30});
    EXPECT_EQ(panel->GetContent().Get().colorIndex, -1) << "white text";
    EXPECT_EQ(panel->GetContent().Get().borderX, 8);
    basic_test::NotifyCounter changes;
    panel->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
    w.Show();
    MCursor* custom = nullptr;
    EXPECT_EQ(panel->HitTest({5, 5}, custom), 0) << "transparent: the window's cursor";
    // MakeClickable switches the cursor to 4 and lets a click post a change, which is counted
    // after Run.
    panel->MakeClickable();
    EXPECT_EQ(panel->HitTest({5, 5}, custom), 4);
    w.Click(panel);
    w.Run();
    EXPECT_EQ(changes.count, 1);
}

struct ProgressWindow {
    ControlsWindow w;
    // A 101 x 12 bar over the range 0..100, so the whole bar is x 0..100 and y 0..11.
    MProgressBar* bar = w.Place(new MProgressBar(&w.window, "bar", 0, 100), {10, 10}, {101, 12});
    ProgressWindow() { w.Show(); }
    // Reads the area waiting to be repainted, in the bar's own coordinates.
    MPaintingInfo Pending() { return bar->GetPaintingInfo(); }
};

TEST(ProgressBar, RepaintsAStripUnlessThePercentageChanges)
{
    struct Case {
        double from, to;
        bool pending;
        MRectT<int> rect;
    };
    const Case cases[] = {
        {10.2, 10.4, true, {10, 0, 10, 11}}, // both 10 %: the strip only
        {10.2, 10.6, true, {0, 0, 100, 11}}, // 10 % to 11 %: all of it
        {30.0, 30.0, false, {0, 0, -1, -1}}, // the same value: nothing
        {30.0, NAN, true, {0, 0, 100, 11}},  // a NaN is a change
        {40.0, 1e30, true, {0, 0, 100, 11}},
    };
    for (const Case& c : cases) {
        ProgressWindow p;
        p.bar->SetValue(c.from);
        // Settling clears the repaint left by the first value, so only the second value's repaint
        // is checked.
        p.w.Settle();
        p.bar->SetValue(c.to);
        const MPaintingInfo info = p.Pending();
        EXPECT_EQ(info.hasPending, c.pending) << c.from << " to " << c.to;
        if (c.pending) {
            EXPECT_EQ(info.pendingRect, c.rect) << c.from << " to " << c.to;
        }
    }
}

TEST(ProgressBar, PercentagesAndAnEmptyRange)
{
    MProgressBar empty(nullptr, "e", 5, 5);
    EXPECT_EQ(empty.GetNormalized(), 1.0) << "an empty range shows 100 %";
    // 10.5 % rounds up to 11, and -0.5 gives -50.
    EXPECT_EQ(MProgressBar::Percent(0.105), 11) << "halves up";
    EXPECT_EQ(MProgressBar::Percent(0.104), 10);
    EXPECT_EQ(MProgressBar::Percent(-0.5), -50);

    MXMLItem entry;
    empty.GenerateDoc(&entry);
    EXPECT_EQ(entry.GetAttribute("controlname", ""), "Progress-bar");

    // 15 within 10..20 normalizes to 0.5.
    LoadedStatic loaded("<progressbar min=\"10\" max=\"20\" value=\"15\"/>");
    auto* bar = static_cast<MProgressBar*>(loaded.Child());
    EXPECT_EQ(bar->GetNormalized(), 0.5);
}

} // namespace
