// A relayout measures again only the controls whose sizes may have changed
// since the last layout, and the paths to them. Whatever changed, the
// window must come out as a full measuring of every control gives it.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "gui/lists/MListBox.h"
#include "tests/gui/ContentSizeProbe.h"
#include "tests/gui/controls/ValueControlTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::ContentSizeProbe;
using gui_test::TestWindows;

using IncrementalCountingProbe = gui_test::CountingContentSizeProbe;

// A window of the usual controls: a label, an edit, a value button, a list,
// and a panel holding a probe beside a nested panel of two probes (one
// hidden); an unchanged probe at the bottom.
struct IncrementalWindow {
    MControl window{nullptr, "w"};
    MLabel* label;
    MEdit* edit;
    MValueButton* value;
    MListBox* list;
    MControl* panel;
    MControl* inner;
    IncrementalCountingProbe* beside;
    IncrementalCountingProbe* nested;
    IncrementalCountingProbe* hidden;
    IncrementalCountingProbe* sibling;
    MLayoutVertical* innerStack;

    IncrementalWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {10, 10}, {40, 40}, false);
        auto* stack = new MLayoutVertical(&window);
        label = new MLabel(&window, "label", MContent::FromText("Name"));
        edit = new MEdit(&window, "edit", "abc", false);
        value = new MValueButton(&window, "value", values_test::MakeListValue({"a", "a much longer step name"}),
                                 MControlValue::kOwnsValue);
        list = new MListBox(&window, "list");
        list->AddTextItem("one");
        panel = new MControl(&window, "panel");
        sibling = new IncrementalCountingProbe(&window, "sibling", {24, 6});
        for (MControl* control : {static_cast<MControl*>(label), static_cast<MControl*>(edit),
                                  static_cast<MControl*>(value), static_cast<MControl*>(list), panel,
                                  static_cast<MControl*>(sibling)})
            stack->AddControl(control);
        auto* row = new MLayoutHorizontal(panel);
        beside = new IncrementalCountingProbe(panel, "beside", {30, 10});
        inner = new MControl(panel, "inner");
        row->AddControl(beside);
        row->AddControl(inner);
        innerStack = new MLayoutVertical(inner);
        nested = new IncrementalCountingProbe(inner, "nested", {20, 12});
        hidden = new IncrementalCountingProbe(inner, "hidden", {50, 50});
        hidden->SetVisible(false);
        innerStack->AddControl(nested);
        innerStack->AddControl(hidden);
    }
};

// Every control's sizes and place, in tree order.
void IncrementalDump(MControl* control, std::ostringstream& out, int depth = 0)
{
    const MVector2DT<int> minimal = control->GetMinimalSize(), size = control->GetSize(),
                          position = control->GetPosition();
    const MRectT<int> visible = control->GetVisibleRect();
    out << std::string(depth * 2, ' ') << control->GetId().ToUTF8(true).GetBytes() << (control->IsVisible() ? "" : " hidden")
        << " min " << minimal.x << "x" << minimal.y << " size " << size.x << "x" << size.y << " at " << position.x
        << "," << position.y << " visible " << visible.x1 << "," << visible.y1 << "," << visible.x2 << ","
        << visible.y2 << "\n";
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
        IncrementalDump(control->GetChild(i), out, depth + 1);
}

std::string IncrementalDump(MControl& window)
{
    std::ostringstream out;
    IncrementalDump(&window, out);
    return out.str();
}

struct IncrementalCase {
    const char* what;
    // Made the same way on every window it is given.
    std::function<void(IncrementalWindow&, TestWindows&)> change;
    // A control that does not stretch keeps the size it was placed at:
    // that window's minimal sizes follow its history.
    bool sameAsBuiltAnew = true;
};

const IncrementalCase kIncrementalCases[] = {
    {"a label's text", [](IncrementalWindow& w, TestWindows&) {
         w.label->SetContent(MContent::FromText("A much longer label than before"));
     }},
    {"an edit's text", [](IncrementalWindow& w, TestWindows&) { w.edit->SetText("a longer text in the edit box"); }},
    {"a value control's value", [](IncrementalWindow& w, TestWindows&) {
         w.value->GetValue()->StepBy(1);
         w.value->Actualise();
     }},
    {"a list's items", [](IncrementalWindow& w, TestWindows&) {
         w.list->AddTextItem("a second item, a good deal wider than the first");
     }},
    {"a nested probe's content", [](IncrementalWindow& w, TestWindows&) { w.nested->SetContent({90, 44}); }},
    {"a hidden child shown", [](IncrementalWindow& w, TestWindows&) { w.hidden->SetVisible(true); }},
    {"a child hidden", [](IncrementalWindow& w, TestWindows&) { w.beside->SetVisible(false); }},
    {"a child added", [](IncrementalWindow& w, TestWindows&) {
         w.innerStack->AddControl(new ContentSizeProbe(w.inner, "added", {120, 30}));
     }},
    {"a child removed", [](IncrementalWindow& w, TestWindows&) { delete w.beside; }},
    {"a style metric", [](IncrementalWindow& w, TestWindows& test) {
         for (int32_t index : {0, 1, 2, 4, 5})
             test.style.metrics[index] = 7;
         w.window.RecomputeSize();
     }},
    {"a font", [](IncrementalWindow& w, TestWindows&) { w.label->SetFont(1); }},
    {"a layout ratio", [](IncrementalWindow& w, TestWindows&) { w.nested->SetLayoutRatio({0, 0}); }, false},
};

TEST(IncrementalSizes, ARelayoutAfterAChangeEqualsAFullMeasuring)
{
    for (const IncrementalCase& c : kIncrementalCases) {
        // The same history twice: once relaid incrementally, once with
        // every control measured again.
        TestWindows test;
        IncrementalWindow changed, full;
        for (IncrementalWindow* w : {&changed, &full}) {
            w->window.PrepareWindowForDisplay();
            w->window.Refresh();
        }
        c.change(changed, test);
        c.change(full, test);
        // Twice: what the first placing changed is measured in the second.
        for (int round = 0; round < 2; ++round) {
            changed.window.Refresh();
            MControl::NoteAllSizesMayChange();
            full.window.Refresh();
            EXPECT_EQ(IncrementalDump(changed.window), IncrementalDump(full.window)) << c.what << ", round " << round;
        }

        // And the minimal sizes are those of a window built with the change.
        if (!c.sameAsBuiltAnew)
            continue;
        IncrementalWindow anew;
        c.change(anew, test);
        anew.window.PrepareWindowForDisplay();
        EXPECT_EQ(changed.window.GetMinimalSize(), anew.window.GetMinimalSize()) << c.what;
        EXPECT_EQ(changed.inner->GetMinimalSize(), anew.inner->GetMinimalSize()) << c.what;
    }
}

TEST(IncrementalSizes, AnUnchangedSiblingIsNotMeasuredAgain)
{
    TestWindows test;
    IncrementalWindow w;
    w.window.PrepareWindowForDisplay();
    // The first relayout follows what the first placing stretched.
    w.window.Refresh();
    const int siblingBefore = w.sibling->measured, besideBefore = w.beside->measured,
              nestedBefore = w.nested->measured;

    w.window.Refresh();
    EXPECT_EQ(w.nested->measured, nestedBefore) << "nothing changed";
    EXPECT_EQ(w.sibling->measured, siblingBefore) << "nothing changed";

    w.nested->SetContent({70, 30});
    w.window.Refresh();
    EXPECT_EQ(w.nested->measured, nestedBefore + 1);
    EXPECT_EQ(w.beside->measured, besideBefore) << "beside the changed panel";
    EXPECT_EQ(w.sibling->measured, siblingBefore) << "in another branch";
    EXPECT_EQ(w.nested->GetMinimalSize(), (MVector2DT<int>{70, 30}));
    EXPECT_GE(w.window.GetMinimalSize().x, 30 + 70);

    // A change no control records measures everything again.
    MControl::NoteAllSizesMayChange();
    w.window.Refresh();
    EXPECT_EQ(w.sibling->measured, siblingBefore + 1);
    EXPECT_EQ(w.beside->measured, besideBefore + 1);
}

// Placing gives a filling child that does not stretch the larger cell of
// a window made larger, and its panel's measuring reads that child's size:
// the panel is measured again though no content changed.
TEST(IncrementalSizes, ASizeChangedByPlacingIsMeasuredAgain)
{
    struct Filled {
        MControl window{nullptr, "w"};
        MControl* panel;
        ContentSizeProbe* filler;
        Filled()
        {
            window.InitAsWindow(nullptr, "", 0, {10, 10}, {40, 40}, false);
            panel = new MControl(&window, "panel");
            (new MLayoutVertical(&window))->AddControl(panel);
            filler = new ContentSizeProbe(panel, "filler", {20, 10});
            filler->SetLayoutRatio({0, 0});
            filler->SetLayoutPlacement(16);
            (new MLayoutVertical(panel))->AddControl(filler);
            (new MLayoutBottom(&window))->AddControl(new ContentSizeProbe(&window, "band", {30, 8}));
        }
    };
    TestWindows test;
    Filled changed, full;
    for (Filled* w : {&changed, &full}) {
        w->window.PrepareWindowForDisplay();
        w->window.Refresh();
        w->window.SetSize({w->window.GetSize().x + 40, w->window.GetSize().y + 30});
    }
    for (int round = 0; round < 2; ++round) {
        changed.window.Refresh();
        MControl::NoteAllSizesMayChange();
        full.window.Refresh();
        EXPECT_EQ(IncrementalDump(changed.window), IncrementalDump(full.window)) << "round " << round;
    }
}

// A control whose measuring reads its window's size, as caption bars do:
// it is measured on every relayout, as its window's size may change
// without any change of its own.
class IncrementalWindowReader : public IncrementalCountingProbe {
public:
    IncrementalWindowReader(MControl* parent, const MString& id) : IncrementalCountingProbe(parent, id, {}) {}
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        content = {GetWindow()->GetSize().x / 4, 4};
        IncrementalCountingProbe::GetMinimalContentSize(width, height);
    }
};

TEST(IncrementalSizes, AControlThatReadsOutsideItsSubtreeIsMeasuredEachTime)
{
    TestWindows test;
    IncrementalWindow w;
    auto* reader = new IncrementalWindowReader(w.inner, "reader");
    w.innerStack->AddControl(reader);
    w.window.PrepareWindowForDisplay();
    w.window.Refresh();
    const int before = reader->measured, nestedBefore = w.nested->measured;
    w.window.Refresh();
    EXPECT_GT(reader->measured, before);
    EXPECT_EQ(w.nested->measured, nestedBefore);

    // The window made wider: the reader follows.
    w.window.SetSize({w.window.GetSize().x + 100, w.window.GetSize().y});
    w.window.Refresh();
    EXPECT_EQ(reader->GetMinimalSize().x, w.window.GetSize().x / 4);
}

}  // namespace
