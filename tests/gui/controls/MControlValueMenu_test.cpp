// The value controls' pickers: which picker a step list opens, how the
// grouped window's rows and buttons are made, the popup menu's items and
// columns, and the change protocol when a step is chosen or text typed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/dialogs/MEditTextDialog.h"
#include "gui/lists/MMenu.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MValueStepList.h"
#include "tests/gui/ModalScript.h"
#include "values/MGUIEnumerations.h"
#include "tests/gui/controls/ValueControlTestSupport.h"
#include "tests/support/gui/MenuTestSupport.h"

namespace {

using values_test::ChangeWatch;
using values_test::MakeListValue;
using values_test::Utf8;
using values_test::ValueWindow;

// Calls name with 0, 1, ... count - 1 in order and collects the results; a count of 0 gives an
// empty list.
std::vector<std::string> NumberedSteps(int32_t count, const std::function<std::string(int32_t)>& name)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back(name(i));
    return names;
}

// The list value is held by the unique_ptr and deleted on return; the current step defaults to 0.
std::vector<MValueStep> StepsOf(const std::vector<std::string>& names, int32_t current = 0)
{
    std::unique_ptr<MValue> value(MakeListValue(names, current));
    return MBuildValueSteps(*value);
}

// The rule the cases pin down: 19 steps of one word open no grouped window and 20 do; among 30
// steps a run of five with one word is enough; runs of four, as in the 40-step case, are not;
// words differing only in case still form one run; a leading number never counts as a word.
TEST(ValueMenuChoice, GroupedWindowOnlyForLongRunsOfOneWord)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        bool grouped;
    };
    const Case cases[] = {
        {"19 steps of one word", NumberedSteps(19, [](int32_t i) { return "Sine " + std::to_string(i); }), false},
        {"20 steps of one word", NumberedSteps(20, [](int32_t i) { return "Sine " + std::to_string(i); }), true},
        {"40 steps, the word changing every fourth",
         NumberedSteps(40, [](int32_t i) { return "W" + std::to_string(i / 4) + " " + std::to_string(i); }), false},
        {"a run of five in the middle",
         NumberedSteps(30, [](int32_t i) { return (i >= 10 && i < 15 ? "Saw " : "x" + std::to_string(i) + " ") +
                                                   std::to_string(i); }),
         true},
        {"words differing in case still run",
         NumberedSteps(20, [](int32_t i) { return (i % 2 ? "SINE " : "sine ") + std::to_string(i); }), true},
        {"numbers never group", NumberedSteps(25, [](int32_t i) { return "1 " + std::to_string(i); }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MValueStepsWantGroupedWindow(StepsOf(c.names)), c.grouped) << c.what;
}

// The group word is the first space-separated token, or empty when the text begins with a digit or
// a minus sign, as for "1 kHz" and "-3 dB", or when the text is empty. A text of one word is its
// own word.
TEST(ValueMenuChoice, GroupWords)
{
    struct Case {
        const char* text;
        const char* word;
    };
    const Case cases[] = {{"Sine 1", "Sine"}, {"Sine", "Sine"}, {"1 kHz", ""}, {"-3 dB", ""}, {"", ""},
                          {"Major C", "Major"}, {"zeta one two", "zeta"}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(MValueGroupWord(MString(c.text))), c.word) << c.text;
}

// With current index 1, step 1 carries font 1 and colour 2 and its neighbours do not.
TEST(ValueMenuChoice, TheCurrentStepIsBoldRed)
{
    const std::vector<MValueStep> steps = StepsOf({"a", "b", "c"}, 1);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].content.Get().fontId, 1);
    EXPECT_EQ(steps[1].content.Get().colorIndex, 2);
    EXPECT_NE(steps[0].content.Get().fontId, 1);
    EXPECT_NE(steps[2].content.Get().colorIndex, 2);
}

// Renders rows as "[label: b1 b2]" in order. Since the label is followed directly by a colon, the
// expected strings show a lone space where a row's label is a single space.
std::string DescribeRows(const std::vector<MValueMenuRow>& rows)
{
    std::string text;
    for (const MValueMenuRow& row : rows) {
        text += "[" + Utf8(row.label) + ":";
        for (const MContent& button : row.buttons)
            text += " " + Utf8(button.GetText());
        text += "]";
    }
    return text;
}

// Traced with case three: "Sine 1" and "Sine 2" form the row "Sine" with buttons "1" and "2"; "Saw
// 1" stands alone, so it joins a row with a cleared label and keeps its full text; "Noise A" and
// "Noise B" form "Noise" with "A" and "B". In case two, "Sine wave" keeps its whole text because a
// lower-case letter follows the word.
TEST(ValueMenuRows, GroupsGetALabelAndShortenedButtons)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        const char* rows;
    };
    const Case cases[] = {
        {"a group word before capitals and digits is cut",
         {"Sine 1", "Sine 2", "Major C", "Major D"}, "[Sine: 1 2][Major: C D]"},
        {"a lower-case letter after the word keeps the text",
         {"Sine wave", "Sine saw", "Square"}, "[Sine: Sine wave Sine saw][ : Square]"},
        {"a single step joins the row before it with its word cleared",
         {"Sine 1", "Sine 2", "Saw 1", "Noise A", "Noise B"}, "[Sine: 1 2][ : Saw 1][Noise: A B]"},
        {"a lone step after a lone step shares its row",
         {"Alpha 1", "Beta 2", "Gamma 3"}, "[ : Alpha 1 Beta 2][ : Gamma 3]"},
        {"digits never group", {"1 a", "1 b", "2 c"}, "[ : 1 a 1 b][ : 2 c]"},
    };
    for (const Case& c : cases) {
        std::vector<MValueStep> steps = StepsOf(c.names);
        EXPECT_EQ(DescribeRows(MPlanValueMenuRows(steps)), c.rows) << c.what;
    }
}

// A control on a shown window, bound to a list value it does not own.
struct MenuFixture {
    // The window is declared first and owns the knob, which is created on it.
    ValueWindow w;
    // The fixture, not the knob, owns the value.
    std::unique_ptr<MValue> value;
    MKnob* knob;
    int32_t counter = 0;

    explicit MenuFixture(const std::vector<std::string>& names, int32_t current = 0)
        : value(MakeListValue(names, current))
    {
        // Mode 0 means the knob does not own the value, so the unique_ptr alone deletes it.
        knob = new MKnob(&w.window, "k", value.get(), 0);
        // Giving the counter lets ChangeWatch see its value while OnChange runs.
        knob->SetChangeCounter(&counter);
        w.Show(knob, {120, 40});
    }
    // Null when no menu window is open, and also when the open window is not an MMenu, as for the
    // grouped window.
    MMenu* Menu() { return dynamic_cast<MMenu*>(knob->GetValueMenuWindow()); }
};

TEST(ValueMenuPopup, ItemsColumnsAndTheChoice)
{
    struct Case {
        int32_t steps;
        int32_t columns;
    };
    // Columns by item count: 3, 33 and 63 items fit one column, 64 need two and 99 need three.
    const Case cases[] = {{3, 1}, {33, 1}, {63, 1}, {64, 2}, {99, 3}};
    for (const Case& c : cases) {
        // Steps named "0", "1", ... with index 1 current, so item 1 is the bold one checked below.
        MenuFixture f(NumberedSteps(c.steps, [](int32_t i) { return std::to_string(i); }), 1);
        ChangeWatch watch(*f.knob, &f.counter);
        f.knob->ShowValueMenu();
        MMenu* menu = f.Menu();
        ASSERT_TRUE(menu != nullptr) << c.steps;
        EXPECT_EQ(menu->GetItemCount(), c.steps);
        EXPECT_EQ(menu->GetColumnCount(), c.columns) << c.steps;
        EXPECT_EQ(menu->GetItem(1)->content.Get().fontId, 1);
        // Choosing item 2 is delivered by the event processing that follows; afterwards the value,
        // its display text and the knob's text all read "2".
        EXPECT_TRUE(ChooseMenuItem(*menu, 2));
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(MGetValueStepIndex(*f.value), 2) << c.steps;
        // One change, seen while the counter stood at 1.
        EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1}) << c.steps;
        EXPECT_EQ(Utf8(f.value->GetDisplayText()), "2");
        EXPECT_EQ(Utf8(f.knob->GetContent().GetText()), "2");
    }
}

TEST(ValueMenuPopup, ClosingWithoutAChoiceChangesNothingAndReopeningReplacesTheMenu)
{
    MenuFixture f({"a", "b", "c"}, 1);
    ChangeWatch watch(*f.knob, &f.counter);
    f.knob->ShowValueMenu();
    MMenu* first = f.Menu();
    ASSERT_TRUE(first != nullptr);
    // Closing with a result of 2 is not a choice, so the value stays at index 1 and no change is
    // reported.
    first->Close(2);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(watch.count, 0);
    EXPECT_EQ(MGetValueStepIndex(*f.value), 1);
    f.knob->ShowValueMenu();
    EXPECT_NE(f.Menu(), nullptr);
    // Two windows: the test window and the new menu.
    EXPECT_EQ(MWindows::Get()->GetWindows().GetCount(), 2); // the first menu is gone
}

// A stepped value opens no menu once kMenuOfSteps is cleared, and a continuous value opens none at
// all.
TEST(ValueMenuPopup, OnlyForSteppedValuesWithTheMenuBit)
{
    MenuFixture f({"a", "b"});
    f.knob->SetMode(MControlValue::kMenuOfSteps, false);
    f.knob->ShowValueMenu();
    EXPECT_EQ(f.Menu(), nullptr);
    // kOwnsValue hands the recording value to the control, which has no parent.
    MControlValue continuous(nullptr, "c", new values_test::RecordingValue(0), MControlValue::kOwnsValue);
    continuous.ShowValueMenu();
    EXPECT_EQ(continuous.GetValueMenuWindow(), nullptr);
}

// The grouped window runs modally: a button of it is clicked from inside
// the run.
TEST(ValueMenuGrouped, AButtonSetsItsStepBeforeTheMenuReturns)
{
    // Twelve "Sine" steps then twelve "Saw" steps: two groups, so the grouped window runs modally.
    MenuFixture f(NumberedSteps(24, [](int32_t i) { return (i < 12 ? "Sine " : "Saw ") + std::to_string(i); }));
    ChangeWatch watch(*f.knob, &f.counter);
    std::string labels;
    // The callback runs inside the modal run started by ShowValueMenu below and finds the grouped
    // window by its id "kMenu".
    gui_test::DuringModalRun choose([&] {
        MControl* menu = nullptr;
        for (MControl* window : MWindows::Get()->GetWindows())
            if (window->GetId() == "kMenu")
                menu = window;
        ASSERT_TRUE(menu != nullptr);
        // One child per row: "Sine" and "Saw".
        ASSERT_EQ(menu->GetChildCount(), 2);
        for (int32_t r = 0; r < menu->GetChildCount(); ++r)
            labels += Utf8(dynamic_cast<MControlContent*>(menu->GetChild(r)->GetChild(0))->GetContent().GetText()) +
                      ";";
        // Row 1 holds the label at child 0 and then "Saw 12", "Saw 13", "Saw 14", so child 3 is
        // step 14, shown cut to "14".
        auto* button = dynamic_cast<MButton*>(menu->GetChild(1)->GetChild(3)); // "Saw 14"
        ASSERT_TRUE(button != nullptr);
        EXPECT_EQ(Utf8(button->GetContent().GetText()), "14");
        // The click sets step 14 and ends the run, so the value is already set when ShowValueMenu
        // returns.
        button->Click(0, 0);
    });
    f.knob->ShowValueMenu();
    EXPECT_TRUE(choose.HasRun());
    EXPECT_EQ(labels, "Sine;Saw;");
    EXPECT_EQ(MGetValueStepIndex(*f.value), 14);
    EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1});
}

TEST(ValueMenuGrouped, ClosedByOtherMeansChangesNothing)
{
    // Twenty "Sine" steps with index 3 current; with no scripted input the modal run ends with
    // cancel.
    MenuFixture f(NumberedSteps(20, [](int32_t i) { return "Sine " + std::to_string(i); }), 3);
    ChangeWatch watch(*f.knob, &f.counter);
    f.knob->ShowValueMenu(); // the input runs out: the run ends with cancel
    EXPECT_EQ(MGetValueStepIndex(*f.value), 3);
    EXPECT_EQ(watch.count, 0);
}

TEST(ValueTextEntry, TypedTextSetsTheValueOrTheMaximum)
{
    struct Case {
        bool maximum;
        const char* typed;
        int32_t lower, upper;
    };
    // The first case types 42 for the value (the lower end) and keeps the upper at 90; the second
    // types 55 for the maximum and keeps the lower at 10.
    const Case cases[] = {{false, "42", 42, 90}, {true, "55", 10, 55}};
    for (const Case& c : cases) {
        ValueWindow w;
        auto* lower = new MValueInt(MValueBinding<int>::Own(10), 0, 100);
        auto* upper = new MValueInt(MValueBinding<int>::Own(90), 0, 100);
        // A range control: it owns the lower value, and the upper one is passed after it.
        auto* tracker = new MControlValue(&w.window, "t", lower, MControlValue::kOwnsValue, upper, true);
        int32_t counter = 0;
        tracker->SetChangeCounter(&counter);
        w.Show(tracker, {120, 20});
        ChangeWatch watch(*tracker, &counter);
        tracker->EditValueAsText(c.maximum);
        auto* dialog = dynamic_cast<MEditTextDialog*>(tracker->GetTextEditor());
        ASSERT_TRUE(dialog != nullptr);
        // The dialog opens holding the current number of the end being edited.
        EXPECT_EQ(Utf8(dialog->GetText()), c.maximum ? "90" : "10");
        EXPECT_EQ(Utf8(dialog->GetEditor()->GetCaption()), c.maximum ? "Enter new maximum value" : "Enter new value")
            << "a plain-text title is the edit's caption";
        dialog->GetEditor()->SetText(MString(c.typed));
        // Closing with Ok applies the typed text once events are processed, with a single change
        // seen at counter 1.
        dialog->Close(MModalValue::Ok);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(lower->GetValue(), c.lower);
        EXPECT_EQ(upper->GetValue(), c.upper);
        EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1});
    }
}

TEST(ValueTextEntry, AShiftClickOnTheKnobTextOpensTheEntryOrTheMenu)
{
    struct Case {
        const char* what;
        int32_t steps; // 0: continuous
        bool menu;
    };
    // A continuous value and one of 99 steps open the text entry; two steps open the menu.
    const Case cases[] = {{"continuous: text", 0, false}, {"two steps: menu", 2, true}, {"many steps: text", 99, false}};
    for (const Case& c : cases) {
        ValueWindow w;
        MValue* value = c.steps ? MakeListValue(NumberedSteps(c.steps, [](int32_t i) { return std::to_string(i); }))
                                : new values_test::RecordingValue(0);
        auto* knob = new MKnob(&w.window, "k", value, MControlValue::kOwnsValue);
        w.Show(knob, {120, 40});
        // Shift on both the press and the release; in every case exactly one of menu and editor
        // opens and no drag starts.
        w.Press(knob, {10, 20}, 0, kModShift);
        w.Release(0, kModShift);
        w.Run();
        EXPECT_EQ(knob->GetValueMenuWindow() != nullptr, c.menu) << c.what;
        EXPECT_EQ(knob->GetTextEditor() != nullptr, !c.menu) << c.what;
        EXPECT_FALSE(knob->IsDragging()) << c.what;
    }
}

} // namespace

namespace {

TEST(ValueMenuGrouped, NineteenGroupedStepsOpenThePopupTwentyTheWindow)
{
    struct Case {
        int32_t steps;
        bool popup;
    };
    // Nineteen grouped steps stay under the grouped window's threshold and open the popup; twenty
    // run the grouped window, which is closed by then, so Menu() returns null.
    const Case cases[] = {{19, true}, {20, false}};
    for (const Case& c : cases) {
        MenuFixture f(NumberedSteps(c.steps, [](int32_t i) { return "Sine " + std::to_string(i); }));
        f.knob->ShowValueMenu(); // the grouped window's run ends with cancel: no input
        EXPECT_EQ(f.Menu() != nullptr, c.popup) << c.steps;
    }
}

} // namespace
