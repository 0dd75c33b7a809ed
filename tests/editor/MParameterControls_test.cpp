// One declaration turned into its value object and control: the control
// per kind and editor mode, labels, increments, and the help's range line,
// which never disturbs the value the effect reads.

#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "editor/parameters/MParameterControls.h"
#include "gui/MLayoutGrid.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTracker.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MPluginParameterInfo.h"
#include "values/MValueNumber.h"
#include "values/MValueTexts.h"

namespace {

using Info = MPluginParameterInfo;

class ParameterControlsTest : public ::testing::Test {
protected:
    gui_test::TestWindows gui;
    MPanel parent{nullptr, "parent", false};
};

const char* const kControlsModeNames[] = {"Clean", "Warm"};

void DeclareNumber(Info& d, double minimum, double maximum, double standard, const char* help = "Help.")
{
    d.SetFloat("Gain", "gain", help, MString(), nullptr, minimum, maximum, standard);
}

// Each row builds one declaration of the given kind and asks CreateParameterControl for the
// control in the given editor mode. The row then checks three things: the control's exact class,
// whether a separate label is still wanted, and that the declaration's id is carried onto the
// control.
TEST_F(ParameterControlsTest, ControlFollowsKindAndMode)
{
    struct Case {
        const char* what;
        int32_t kind; // 1 number, 2 integer (max given), 3 list, 4 switch, 6 text
        int32_t integerMaximum; // lists and texts: their flag
        int32_t mode;
        const std::type_info& control;
        // Expected value of the label flag after the call: false where the control shows its own
        // name, as knobs and check boxes do here.
        bool label;
    };
    // Integers up to 19 get a switcher in both sliders and knobs mode, as lists do. From 20 up
    // they follow the number rows: tracker, knob, value button for modes 0, 1 and 2.
    const Case cases[] = {
        {"number, sliders", 1, 0, 0, typeid(MTracker), true},
        {"number, knobs", 1, 0, 1, typeid(MKnob), false},
        {"number, buttons", 1, 0, 2, typeid(MValueButton), true},
        {"integer 0..19 is list-like", 2, 19, 0, typeid(MSwitcher), true},
        {"integer 0..19, knobs", 2, 19, 1, typeid(MSwitcher), true},
        {"integer 0..20, sliders", 2, 20, 0, typeid(MTracker), true},
        {"integer 0..20, knobs", 2, 20, 1, typeid(MKnob), false},
        {"integer 0..20, buttons", 2, 20, 2, typeid(MValueButton), true},
        {"switch", 4, 0, 0, typeid(MCheckBox), false},
        {"text", 6, 0, 2, typeid(MEdit), true},
        {"list", 3, 0, 0, typeid(MSwitcher), true},
        {"list with the selector flag", 3, 1, 1, typeid(MSelector), true},
        {"text with the folder flag", 6, 1, 0, typeid(MDirectoryEdit), true},
    };
    for (const Case& c : cases) {
        Info d;
        // Numbers get the range 0 to 1 with default 0.5; only the control class matters here.
        if (c.kind == 1)
            DeclareNumber(d, 0, 1, 0.5);
        else if (c.kind == 2)
            d.SetInteger("Steps", "steps", "Help.", 0, c.integerMaximum, 3, MString(), nullptr);
        else if (c.kind == 4)
            d.SetBool("On", "on", "Help.", true, 0);
        else if (c.kind == 3) {
            // Two entries from kControlsModeNames, so the list has exactly the two modes shown.
            d.SetEnum("Mode", "mode", "Help.", kControlsModeNames, 2, 0, nullptr, 0);
            d.enumeration.selector = uint8_t(c.integerMaximum); // the selector flag
        } else {
            // Text has no setter call here; the kind is set directly and the remaining text fields
            // keep their defaults.
            d.kind = Info::KindText;
            d.text.folder = uint8_t(c.integerMaximum); // the folder flag
        }
        // Set after the declaring calls, which also set an id of their own, so the check below
        // sees this one on every control.
        d.id = "control";
        // Starts at the opposite of the expected value, so a passing check proves the call wrote
        // the flag rather than left it alone.
        bool label = !c.label;
        MControl* control = CreateParameterControl(&d, &parent, label, c.mode);
        // ASSERT stops the whole test at the first row without a control, since the row's
        // dereference below would fail.
        ASSERT_NE(control, nullptr) << c.what;
        // typeid on the dereferenced pointer gives the dynamic class, so a subclass of the
        // expected control would not match.
        EXPECT_EQ(typeid(*control), c.control) << c.what;
        EXPECT_EQ(label, c.label) << c.what;
        EXPECT_EQ(ToUTF8(control->GetId()), "control") << c.what;
    }
}

TEST_F(ParameterControlsTest, KindsWithoutControlGiveNothing)
{
    // None of these four kinds yields a value object or a control.
    for (Info::Kind kind : {Info::KindNone, Info::KindReserved, Info::KindGroup, Info::KindGroupBoundary}) {
        Info d;
        d.kind = kind;
        bool label = true;
        EXPECT_EQ(CreateParameterControl(&d, &parent, label, 0), nullptr) << kind;
        EXPECT_EQ(CreateParameterValue(&d), nullptr) << kind;
    }
    // The null cases must not leave a half-built child in the parent either.
    EXPECT_EQ(parent.GetChildCount(), 0);
}

TEST_F(ParameterControlsTest, NumberIncrementsFollowTheRange)
{
    Info d;
    DeclareNumber(d, 0, 1, 0.5);
    // The caller owns the returned value object; unique_ptr deletes it at the end of the test.
    std::unique_ptr<MValue> value(CreateParameterValue(&d));
    auto* number = dynamic_cast<MValueDouble*>(value.get());
    ASSERT_NE(number, nullptr);
    // For a range of width 1 the small and large steps are 0.0005 and 0.005, and the default comes
    // from the declaration.
    EXPECT_DOUBLE_EQ(number->GetIncrement(), 0.0005);
    EXPECT_DOUBLE_EQ(number->GetMaximalIncrement(), 0.005);
    EXPECT_DOUBLE_EQ(number->GetDefault(), 0.5);
    // Bound in place: the value object edits the declaration's own field.
    number->SetValue(0.25);
    EXPECT_DOUBLE_EQ(d.value, 0.25);
}

TEST_F(ParameterControlsTest, RangeLineTexts)
{
    struct Case {
        const char* what;
        // A null converter selects the built-in six-decimal formatting; otherwise the converter
        // writes each number's text.
        MParameterTextConverter converter;
        const char* expected;
    };
    // A null expected text means the expected line is built from the converter's own output, not
    // spelled out.
    const Case cases[] = {
        {"no formatter: six decimals", nullptr, "<p><range>Range: 0.000000 to 1.000000, default 0.500000</range>"},
        {"percent formatter", &ConvertPercentText, nullptr},
    };
    for (const Case& c : cases) {
        Info d;
        d.SetFloat("Gain", "gain", "Help.", MString(), c.converter, 0, 1, 0.5);
        // Sets both value and backupValue to 0.75. The range line must still show minimum, maximum
        // and default, and must leave both fields at 0.75.
        d.StoreValue(0.75);
        const MString line = FormatParameterRangeLine(d);
        if (c.expected) {
            EXPECT_EQ(ToUTF8(line), c.expected) << c.what;
        } else {
            // The formatter's own texts of 0, 1 and 0.5.
            MString low, high, standard;
            // A separate declaration is used so that storing 0, 1 and 0.5 for the formatter cannot
            // move d's value.
            Info probe;
            probe.SetFloat("Gain", "gain", "", MString(), c.converter, 0, 1, 0.5);
            probe.StoreValue(0);
            // The converter formats the declaration's current value into its first argument, which
            // is why each call is preceded by StoreValue.
            c.converter(low, probe, MString());
            probe.StoreValue(1);
            c.converter(high, probe, MString());
            probe.StoreValue(0.5);
            c.converter(standard, probe, MString());
            EXPECT_EQ(ToUTF8(line), "<p><range>Range: " + ToUTF8(low) + " to " + ToUTF8(high) + ", default " +
                                        ToUTF8(standard) + "</range>")
                << c.what;
        }
        EXPECT_EQ(d.value, 0.75) << c.what << ": the live value never moved";
        // The backup copy is checked too, since storing and restoring through it would also leave
        // value at 0.75.
        EXPECT_EQ(d.backupValue, 0.75) << c.what;
    }
}

// With help text, the help is that text directly followed by the range line; with empty help, the
// control gets no help at all, not a range line on its own.
TEST_F(ParameterControlsTest, HelpCarriesRangeLineOnlyWithHelpText)
{
    Info helped;
    DeclareNumber(helped, 0, 1, 0.5, "Gain of the track.");
    Info silent;
    DeclareNumber(silent, 0, 1, 0.5, "");
    bool label = false;
    MControl* withHelp = CreateParameterControl(&helped, &parent, label, 0);
    MControl* withoutHelp = CreateParameterControl(&silent, &parent, label, 0);
    EXPECT_EQ(ToUTF8(withHelp->GetHelp()), "Gain of the track." + ToUTF8(FormatParameterRangeLine(helped)));
    EXPECT_TRUE(withoutHelp->GetHelp().IsEmpty());
}

// CreateParameterControlWithLabel creates the label and the control on the parent and places them
// into the grid. The label's id is the declaration's id followed by "Label", so "gain" gives
// "gainLabel".
TEST_F(ParameterControlsTest, LabelGoesBeforeTheControlInTheGrid)
{
    Info d;
    DeclareNumber(d, 0, 1, 0.5);
    auto* grid = new MLayoutGrid(&parent, 2, 0);
    // Mode 0 gives a tracker, which needs a label, so two children are expected.
    MControl* control = CreateParameterControlWithLabel(&d, &parent, grid, 0);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(parent.GetChildCount(), 2);
    // The label is found through the control's companion rather than by searching the parent.
    MControl* label = control->GetCompanion();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ToUTF8(label->GetId()), "gainLabel");
    EXPECT_NE(dynamic_cast<MLabel*>(label), nullptr);
    // A knob labels itself: no separate label.
    Info k;
    DeclareNumber(k, 0, 1, 0.5);
    k.id = "knob";
    // Mode 1 gives a knob, so only one child is added: the count goes from 2 to 3 and there is no
    // companion.
    MControl* knob = CreateParameterControlWithLabel(&k, &parent, grid, 1);
    EXPECT_EQ(knob->GetCompanion(), nullptr);
    EXPECT_EQ(parent.GetChildCount(), 3);
}

}  // namespace
