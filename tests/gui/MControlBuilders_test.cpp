// The helpers that give windows built in code their common shapes.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "tests/gui/ModalScript.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueNumber.h"

namespace {

// Linear search of the direct children only; returns the first one with the id, or nullptr when
// none has it.
MControl* ChildById(MControl& parent, const char* id)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i)
        if (parent.GetChild(i)->GetId() == MString(id))
            return parent.GetChild(i);
    return nullptr;
}

TEST(ControlBuilders, OkCancelRow)
{
    for (bool withCancel : {true, false}) {
        gui_test::TestWindows test;
        MWindow window(nullptr, "dialog", "", 1);
        MOkCancelButtons record;
        CreateOkCancelButtons(record, &window, withCancel);
        ASSERT_NE(record.layout, nullptr);
        // The row's layout is added as the window's last layout, and the OK button belongs to it.
        EXPECT_EQ(window.GetLayout(window.GetLayoutCount() - 1), record.layout);
        ASSERT_NE(record.okButton, nullptr);
        EXPECT_EQ(record.okButton->GetId(), MString("okbutton"));
        EXPECT_EQ(Text(record.okButton->GetContent().GetText()), "Ok");
        EXPECT_EQ(record.okButton->GetModalValue(), MModalValue::Ok);
        EXPECT_TRUE(record.okButton->HasFlag(MControlFlag::Default));
        EXPECT_GE(record.okButton->GetMinimalClientSize().y, 24);
        EXPECT_EQ(record.okButton->GetOwningLayout(), record.layout);
        if (withCancel) {
            ASSERT_NE(record.cancelButton, nullptr);
            EXPECT_EQ(record.cancelButton->GetId(), MString("cancelbutton"));
            EXPECT_EQ(record.cancelButton->GetModalValue(), MModalValue::Cancel);
            EXPECT_FALSE(record.cancelButton->HasFlag(MControlFlag::Default));
        } else {
            EXPECT_EQ(record.cancelButton, nullptr);
            // Without Cancel, the OK button is the window's only child.
            EXPECT_EQ(window.GetChildCount(), 1);
        }
    }
}

TEST(ControlBuilders, DialogButtonsArrangeFirstAndAnswerReturnUnlessToldNot)
{
    struct Case {
        bool withoutDefault;
        int32_t resultOfReturn;
    };
    // Return closes the dialog through its default button: OK when the buttons are defaults,
    // Cancel otherwise.
    for (const Case& c : {Case{false, MModalValue::Ok}, Case{true, MModalValue::Cancel}}) {
        gui_test::TestWindows test;
        MWindow window(nullptr, "dialog", "", 1);
        window.SetFlag(MControlFlag::AutoSaveState, false);
        // A layout added before the buttons; after AddDialogButtons it must sit at index 1, behind
        // the button row at index 0.
        MLayoutTop* earlier = new MLayoutTop(&window);
        // A field that takes the focus first: Return reaches a button only
        // as the window's default.
        MControl* field = new MControl(&window, "field");
        field->SetFlag(MControlFlag::AcceptsInput);
        field->SetMinimalClientSize({40, 20});
        earlier->AddControl(field);
        AddDialogButtons(&window, c.withoutDefault);
        ASSERT_EQ(window.GetLayoutCount(), 2);
        EXPECT_NE(dynamic_cast<MLayoutBottom*>(window.GetLayout(0)), nullptr) << "the row arranges first";
        EXPECT_EQ(window.GetLayout(1), earlier);
        auto* ok = static_cast<MButton*>(ChildById(window, "buttonok"));
        auto* cancel = static_cast<MButton*>(ChildById(window, "buttoncancel"));
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->GetModalValue(), MModalValue::Ok);
        EXPECT_EQ(cancel->GetModalValue(), MModalValue::Cancel);
        EXPECT_GE(ok->GetMinimalClientSize().y, 24);
        // OK has a minimal height of at least 24; Cancel keeps 0.
        EXPECT_EQ(cancel->GetMinimalClientSize().y, 0) << "only OK has the height floor";
        EXPECT_EQ(ok->HasFlag(MControlFlag::Default), !c.withoutDefault);
        EXPECT_EQ(cancel->HasFlag(MControlFlag::Default), !c.withoutDefault);
        EXPECT_EQ(ok->GetContent().Get().pictureKind, MContentData::PictureStdIcon);
        EXPECT_EQ(ok->GetContent().Get().pictureId, 49);
        EXPECT_EQ(cancel->GetContent().Get().pictureId, 50);

        // The key press is queued from inside the modal run, so ShowModal has a loop to deliver it
        // to.
        gui_test::DuringModalRun script([&] { gui_test::QueueKeyPress(test.system, &window, kKeyReturn); });
        EXPECT_EQ(window.ShowModal(nullptr), c.resultOfReturn) << c.withoutDefault;
        // Return did not move the focus off the field; the dialog was closed by the default
        // button.
        EXPECT_EQ(window.GetFocusedControl(), field);
    }
}

TEST(ControlBuilders, CloseRow)
{
    gui_test::TestWindows test;
    MWindow window(nullptr, "tool", "", 1);
    MCloseButtonLayout record;
    AddCloseButtonLayout(record, &window);
    ASSERT_TRUE(record.layout && record.button);
    EXPECT_EQ(record.button->GetId(), MString("closebutton"));
    EXPECT_EQ(Text(record.button->GetContent().GetText()), "Close");
    EXPECT_EQ(record.button->GetModalValue(), MModalValue::Cancel);
    EXPECT_TRUE(record.button->HasFlag(MControlFlag::Default));
    EXPECT_EQ(record.button->GetOwningLayout(), record.layout);
}

TEST(ControlBuilders, LabeledControlsFillOneGridRowByRow)
{
    gui_test::TestWindows test;
    MWindow window(nullptr, "settings", "", 1);
    MControl* gain = new MControl(&window, "Gain");
    MControl* mix = new MControl(&window, "Mix");
    // Both calls share one two-column grid: label in column 0, control in column 1, one row per
    // call. The label's id is the control's id plus "Label".
    MLabel* gainLabel = CreateLabeledControl(&window, "Gain", gain);
    MLabel* mixLabel = CreateLabeledControl(&window, "Mix", mix);
    ASSERT_EQ(window.GetLayoutCount(), 1) << "one grid for both";
    auto* grid = dynamic_cast<MLayoutGrid*>(window.GetLayout(0));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumns(), 2);
    ASSERT_EQ(grid->GetRows(), 2);
    EXPECT_EQ(grid->GetCell(0, 0), gainLabel);
    EXPECT_EQ(grid->GetCell(1, 0), gain);
    EXPECT_EQ(grid->GetCell(0, 1), mixLabel);
    EXPECT_EQ(grid->GetCell(1, 1), mix);
    EXPECT_EQ(gainLabel->GetId(), MString("GainLabel"));
    EXPECT_EQ(Text(gainLabel->GetContent().GetText()), "Gain");
    EXPECT_EQ(gainLabel->GetLayoutRatio(), (MVector2DT<int>{0, 0}));
    EXPECT_EQ(gain->GetLayoutRatio().x, 100);
    // The label has no layout ratio of its own and follows its control's enabled and visible
    // states.
    gain->SetEnabled(false);
    EXPECT_FALSE(gainLabel->IsEnabled()) << "the label follows its control";
    mix->SetVisible(false);
    EXPECT_FALSE(mixLabel->IsVisible());
}

TEST(ControlBuilders, ForEachOnLists)
{
    gui_test::TestWindows test;
    MWindow window(nullptr, "w", "", 1);
    MPointerList<MControl> list;
    for (const char* id : {"a", "b", "c"})
        list.Add(new MControl(&window, id));
    ForEachControlSetEnabled(list, false);
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_FALSE(list[i]->IsEnabled());
    ForEachControlSetEnabled(list, true);
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_TRUE(list[i]->IsEnabled());
}

TEST(ControlBuilders, ValueControlsByKind)
{
    struct Case {
        const char* what;
        bool labeled;  // CreateLabeledValueControl instead of CreateValueControl
        int32_t kind;
        const char* expectedClass;  // null: nothing made
        bool separateLabel;
        int32_t columnSpan;
    };
    // Kind 1 gives a knob from CreateValueControl, with no separate label and a span of two
    // columns, but a value button from CreateLabeledValueControl. Kinds outside the known ones
    // make no control and add no child.
    const Case cases[] = {
        {"tracker", false, 0, "tracker", true, 1},
        {"knob, its label on the dial", false, 1, "knob", false, 2},
        {"value button", false, 2, "valuebutton", true, 1},
        {"unknown kind", false, 3, nullptr, false, 0},
        {"labelled tracker", true, 0, "tracker", true, 1},
        {"labelled kind 1 is a value button", true, 1, "valuebutton", true, 1},
        {"labelled unknown kind", true, -1, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MValueInt value(MValueBinding<int>::Own(5), 0, 10);
        MControl panel(nullptr, "panel");
        MControl* control = c.labeled ? CreateLabeledValueControl(&panel, c.kind, "Gain", "Gain", &value, 0)
                                      : CreateValueControl(&panel, c.kind, "Gain", "Gain", &value, 0);
        if (!c.expectedClass) {
            EXPECT_EQ(control, nullptr) << c.what;
            EXPECT_EQ(panel.GetChildCount(), 0) << c.what;
            continue;
        }
        ASSERT_NE(control, nullptr) << c.what;
        const std::string kind = c.expectedClass;
        const bool rightClass = kind == "tracker"   ? dynamic_cast<MTracker*>(control) != nullptr
                                : kind == "knob"    ? dynamic_cast<MKnob*>(control) != nullptr
                                                    : dynamic_cast<MValueButton*>(control) != nullptr;
        EXPECT_TRUE(rightClass) << c.what;
        EXPECT_EQ(control->GetId(), MString("Gain")) << c.what;
        EXPECT_EQ(ChildById(panel, "GainLabel") != nullptr, c.separateLabel) << c.what;
        ASSERT_EQ(panel.GetLayoutCount(), 1) << c.what;
        EXPECT_NE(dynamic_cast<MLayoutGrid*>(panel.GetLayout(0)), nullptr) << c.what;
        // Only the knob's span of 2 is checked exactly; the other kinds need only not span 2.
        EXPECT_EQ(control->GetColumnSpan() == 2, c.columnSpan == 2) << c.what;
    }
}

TEST(ControlBuilders, ValueControlOnlyTakesNoLayout)
{
    gui_test::TestWindows test;
    MValueInt value(MValueBinding<int>::Own(5), 0, 10);
    MControl panel(nullptr, "panel");
    // Here kind 1 gives a value button. Kind 7 returns null and adds no child, so the panel has
    // two children and no layout.
    EXPECT_NE(dynamic_cast<MTracker*>(CreateValueControlOnly(&panel, 0, "t", &value, 0)), nullptr);
    EXPECT_NE(dynamic_cast<MValueButton*>(CreateValueControlOnly(&panel, 1, "b", &value, 0)), nullptr);
    EXPECT_EQ(CreateValueControlOnly(&panel, 7, "x", &value, 0), nullptr);
    EXPECT_EQ(panel.GetChildCount(), 2);
    EXPECT_EQ(panel.GetLayoutCount(), 0);
}

}  // namespace

namespace {

// A control whose wanted width the test changes behind the layout's back,
// so a new layout shows in its size.
class DynamicsWideningControl : public MControl {
public:
    using MControl::MControl;
    // Read at each measure, so raising it and then laying out again widens the control.
    int32_t wantedWidth = 10;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        width = wantedWidth;
        height = 10;
    }
};

struct DynamicsLookRecorder : MDisabledLookTarget {
    std::vector<bool> looks;
    void SetDisabledLook(bool disabledLook) override { looks.push_back(disabledLook); }
};

struct DynamicsChangeCounter : MEventTarget {
    int32_t count = 0;
    void Changed(MOnNotifyParams*) { ++count; }
};

} // namespace

TEST(DynamicsSettingsHandlers, ShapeEditorsAreEnabledOnlyForTheCustomShapes)
{
    gui_test::TestWindows test;
    MWindow window(nullptr, "advanced", "", 1);
    auto* attack = new MControl(&window, "AttackShape");
    auto* release = new MControl(&window, "ReleaseShape");
    // The fourth field is the disabled-look target, left null because only the shape editors are
    // tested here.
    const MDynamicsSettingsControls controls{&window, attack, release, nullptr};
    struct Case {
        int32_t attackMode, releaseMode;
        bool attackEnabled, releaseEnabled;
    };
    // In this order each editor goes from enabled to disabled and back.
    const Case cases[] = {{6, 7, true, true}, {5, 8, false, false}, {7, 0, true, false},
                          {0, 6, false, true}, {-1, 1, false, false}, {6, 6, true, true}};
    for (const Case& c : cases) {
        OnDynamicsShapeModeChanged(controls, c.attackMode, c.releaseMode);
        EXPECT_EQ(attack->IsEnabled(), c.attackEnabled) << c.attackMode;
        EXPECT_EQ(release->IsEnabled(), c.releaseEnabled) << c.releaseMode;
    }
    // Editors that are not there are left out.
    OnDynamicsShapeModeChanged({&window, nullptr, release, nullptr}, 6, 0);
    EXPECT_FALSE(release->IsEnabled());
}

TEST(DynamicsSettingsHandlers, EqualizerEnableSetsTheLookRefreshesAndPostsOnce)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "advanced");
    window.SetFlag(MControlFlag::AutoSaveState, false);
    window.InitAsWindow(nullptr, "", 0, {0, 0}, {1, 1}, false);
    auto* editor = new DynamicsWideningControl(&window, "EqEditor");
    window.PrepareWindowForDisplay();
    const int32_t before = editor->GetCurrentSize().x;
    DynamicsLookRecorder look;
    DynamicsChangeCounter changes;
    window.OnChange.AddHandler(&changes, &DynamicsChangeCounter::Changed);
    const MDynamicsSettingsControls controls{&window, nullptr, nullptr, &look};

    editor->wantedWidth = 90;
    // Turning the equalizer off asks for the disabled look (true) and lays the window out again at
    // once, so the new wanted width of 90 shows. The change notice waits in the event queue until
    // ProcessEvents.
    OnDynamicsEqualizerEnableChanged(controls, false);
    EXPECT_EQ(look.looks, std::vector<bool>{true});
    EXPECT_GT(editor->GetCurrentSize().x, before) << "the window was laid out again";
    EXPECT_EQ(changes.count, 0) << "posted, not sent";
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(changes.count, 1);

    // Turning it back on records false, and its notice is delivered on the next ProcessEvents, one
    // per call.
    OnDynamicsEqualizerEnableChanged(controls, true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(look.looks, (std::vector<bool>{true, false}));
    EXPECT_EQ(changes.count, 2);
}
