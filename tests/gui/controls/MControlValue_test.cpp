// The value controls' editing through injected input: vertical drags with
// their pixel scale and remainder, the wheel, keys, Escape during a drag,
// right clicks, cyclic stepping, the change protocol (OnChange and the
// owner's change counter), cursors, ranges and saved state.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/controls/MKnob.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/ValueControlTestSupport.h"

namespace {

using values_test::ChangeWatch;
using values_test::MakeListValue;
using values_test::RecordingValue;
using values_test::ValueWindow;

// The control's shown text as UTF-8, for comparing with literals.
std::string ValueDragText(MControlValue& control) { return values_test::Utf8(control.GetContent().GetText()); }

TEST(ValueDragging, PixelsPerStepFollowTheStepCount)
{
    struct Case {
        int32_t steps;
        int32_t pixels;
    };
    // Pixels per step by step count: one step takes 10, 2 to 20 take 9, 36 take 8, 99 and 100 take
    // 1, and a continuous value (0 steps) takes 1.
    const Case cases[] = {{1, 10}, {2, 9}, {5, 9}, {6, 9}, {20, 9}, {36, 8}, {99, 1}, {100, 1}, {0, 1}};
    for (const Case& c : cases) {
        RecordingValue value(c.steps);
        MKnob knob(nullptr, "k", &value, 0);
        EXPECT_EQ(knob.GetPixelsPerStep(), c.pixels) << c.steps << " steps";
    }
}

// The anchor stays at the press: each move is measured from it, and the
// pointer is put back there.
TEST(ValueDragging, NinePixelsAStepKeepsTheRemainder)
{
    // The window owns the knob, and the knob owns the value through kOwnsValue.
    ValueWindow w;
    auto* value = new RecordingValue(2);
    auto* knob = new MKnob(&w.window, "k", value, MControlValue::kOwnsValue);
    w.Show(knob, {120, 40});
    ASSERT_EQ(knob->GetPixelsPerStep(), 9);

    struct Case {
        int32_t y; // pointer y after the move, the press having been at 30
        std::vector<int32_t> steps;
        int32_t remainder;
    };
    // With the press at 30 and 9 pixels a step: moving to 10 is 20 up, 2 steps with remainder 2;
    // moving to 35 adds 5 down, 2 - 5 = -3, no step; moving to 37 adds 7 down, -3 - 7 = -10, one
    // step down with remainder -1.
    const Case cases[] = {{10, {2}, 2}, {35, {}, -3}, {37, {-1}, -1}};
    w.Press(knob, {10, 30});
    w.Run();
    ASSERT_TRUE(knob->IsDragging());
    for (const Case& c : cases) {
        value->steps.clear();
        w.Move(knob, {10, c.y}, kModLeftButton);
        w.Run();
        EXPECT_EQ(value->steps, c.steps) << "to y " << c.y;
        EXPECT_EQ(knob->GetDragRemainder(), c.remainder) << "to y " << c.y;
    }
    w.Release();
    w.Run();
    EXPECT_FALSE(knob->IsDragging());
}

TEST(ValueDragging, ContinuousValuesMoveFourStepsAPixelUnlessFine)
{
    struct Case {
        const char* what;
        int32_t button;
        uint8_t modifiers;
        int32_t steps;
    };
    // The pointer moves 3 pixels up: a left drag gives 12 steps (4 a pixel), while command or the
    // middle button give 3 (1 a pixel).
    const Case cases[] = {{"left drag", 0, 0, 12}, {"with command", 0, kModCommand, 3}, {"middle button", 2, 0, 3}};
    for (const Case& c : cases) {
        ValueWindow w;
        auto* value = new RecordingValue(0);
        auto* knob = new MKnob(&w.window, "k", value, MControlValue::kOwnsValue);
        w.Show(knob, {120, 40});
        // A left press with command would be a right press with the control
        // key; command reaches the move only.
        w.Press(knob, {10, 30}, c.button);
        w.Move(knob, {10, 27}, c.modifiers);
        w.Run();
        ASSERT_EQ(value->steps.size(), 1u) << c.what;
        EXPECT_EQ(value->steps[0], c.steps) << c.what;
    }
}

TEST(ValueDragging, WheelStepsByNotches)
{
    struct Case {
        int32_t amount;
        std::vector<int32_t> steps;
    };
    // 120 is a notch; 119 and -60 still move one step in their direction, 240 and -360 move two
    // and three, and 0 moves nothing.
    const Case cases[] = {{119, {1}}, {120, {1}}, {240, {2}}, {-360, {-3}}, {-60, {-1}}, {0, {}}};
    for (const Case& c : cases) {
        RecordingValue value(0);
        MKnob knob(nullptr, "k", &value, 0);
        // Send returns 1 when the knob handles the message.
        EXPECT_EQ(ValueWindow::Send(&knob, kMsgWheel, {0, 0}, 0, 0, c.amount), 1);
        EXPECT_EQ(value.steps, c.steps) << c.amount;
    }
}

TEST(ValueDragging, KeysStepSetEndsAndRaiseTheCounterAroundOnChange)
{
    struct Case {
        uint32_t key;
        uint8_t modifiers;
        std::vector<int32_t> steps;
        int32_t expected;
    };
    // Up and Down step by 10, Right and Left with command by 1; Home and End step nothing and set
    // the ends 0 and 1000. An expected value of -1 skips the value check.
    const Case cases[] = {{kKeyUp, 0, {10}, -1},         {kKeyRight, kModCommand, {1}, -1},
                          {kKeyDown, 0, {-10}, -1},      {kKeyLeft, kModCommand, {-1}, -1},
                          {kKeyHome, 0, {}, 0},          {kKeyEnd, 0, {}, 1000}};
    for (const Case& c : cases) {
        RecordingValue value(0);
        MKnob knob(nullptr, "k", &value, 0);
        int32_t counter = 0;
        knob.SetChangeCounter(&counter);
        ChangeWatch watch(knob, &counter);
        EXPECT_EQ(ValueWindow::Send(&knob, kMsgKeyDown, {0, 0}, c.modifiers, c.key), 1);
        EXPECT_EQ(value.steps, c.steps) << c.key;
        if (c.expected >= 0) {
            EXPECT_EQ(value.GetValue(), c.expected) << c.key;
        }
        EXPECT_EQ(watch.count, 1) << c.key;
        // Each key makes one change, seen with the counter at 1, and the counter is back at 0
        // afterwards.
        EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1}) << c.key;
        EXPECT_EQ(counter, 0) << c.key;
        // The matching key up is handled too.
        EXPECT_EQ(ValueWindow::Send(&knob, kMsgKeyUp, {0, 0}, c.modifiers, c.key), 1) << c.key;
    }
}

TEST(ValueDragging, EscapeRestoresTheValueAtThePressAndKeepsDragging)
{
    ValueWindow w;
    auto* value = new RecordingValue(0, 300);
    auto* knob = new MKnob(&w.window, "k", value, MControlValue::kOwnsValue);
    int32_t counter = 0;
    knob->SetChangeCounter(&counter);
    w.Show(knob, {120, 40});
    w.Press(knob, {10, 30});
    // Continuous value at 4 steps a pixel: 5 pixels up gives 20 steps and 10 pixels up gives 40.
    w.Move(knob, {10, 25}, kModLeftButton);
    w.Move(knob, {10, 20}, kModLeftButton);
    w.Run();
    EXPECT_EQ(value->steps, (std::vector<int32_t>{20, 40})); // each move measured from the press
    EXPECT_NE(value->GetValue(), 300);
    ChangeWatch watch(*knob, &counter);
    // Escape during the drag puts back 300, the value at the press, reports one change and leaves
    // the drag going.
    w.Key(kKeyEscape);
    w.Run();
    EXPECT_EQ(value->GetValue(), 300);
    EXPECT_TRUE(knob->IsDragging());
    EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1});
    EXPECT_EQ(ValueDragText(*knob), "300");
}

TEST(ValueDragging, EscapeWithoutADragIsLeftToTheWindow)
{
    RecordingValue value(0);
    MControl parent(nullptr, "p");
    // With the parent's CloseOnEscape cleared, a return of 0 shows the knob itself leaves an
    // Escape that comes without a drag unhandled.
    parent.SetFlag(MControlFlag::CloseOnEscape, false);
    auto* knob = new MKnob(&parent, "k", &value, 0);
    EXPECT_EQ(ValueWindow::Send(knob, kMsgKeyDown, {0, 0}, 0, kKeyEscape), 0);
    EXPECT_EQ(ValueWindow::Send(knob, kMsgKeyUp, {0, 0}, 0, kKeyEscape), 0);
    EXPECT_TRUE(value.steps.empty());
}

TEST(ValueDragging, RightClickResetsOrStepsBackInCyclicMode)
{
    struct Case {
        const char* what;
        uint8_t mode;
        uint8_t modifiers;
        int32_t expected;
    };
    // Three steps at index 1; the default is index 0.
    const Case cases[] = {{"plain: default", 0, 0, 0},
                          {"cyclic: back one", MControlValue::kClickStepsCyclic, 0, 0},
                          {"cyclic from 0 wraps", MControlValue::kClickStepsCyclic, 0, 2},
                          {"cyclic with command: default", MControlValue::kClickStepsCyclic, kModCommand, 0}};
    for (const Case& c : cases) {
        // The cases starting at index 0 are picked out by "from 0" in their label; the others
        // start at index 1.
        const bool fromZero = std::string(c.what).find("from 0") != std::string::npos;
        std::unique_ptr<MValue> value(MakeListValue({"a", "b", "c"}, 0));
        value->SetStep(fromZero ? 0 : 1);
        MKnob knob(nullptr, "k", value.get(), 0);
        knob.SetMode(c.mode, true);
        int32_t counter = 0;
        knob.SetChangeCounter(&counter);
        ChangeWatch watch(knob, &counter);
        // Each right press is handled, makes one change and shows the counter at 1.
        EXPECT_EQ(ValueWindow::Send(&knob, kMsgRightDown, {0, 0}, c.modifiers), 1);
        EXPECT_EQ(MGetValueStepIndex(*value), c.expected) << c.what;
        EXPECT_EQ(watch.count, 1) << c.what;
        EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1}) << c.what;
    }
}

TEST(ValueCyclic, StepCyclicWrapsBothWays)
{
    struct Case {
        int32_t from;
        int32_t delta;
        int32_t to;
    };
    // Four steps wrap modulo 4: 3 + 1 gives 0, 0 - 1 gives 3, 2 - 300 stays at 2 and 0 - 400 stays
    // at 0, both deltas being multiples of 4.
    const Case cases[] = {{3, 1, 0}, {0, -1, 3}, {1, 1, 2}, {2, -300, 2}, {0, -400, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<MValue> value(MakeListValue({"a", "b", "c", "d"}));
        value->SetStep(c.from);
        MControlValue control(nullptr, "v", value.get(), 0);
        control.StepCyclic(c.delta);
        EXPECT_EQ(MGetValueStepIndex(*value), c.to) << c.from << " by " << c.delta;
    }
}

TEST(ValueDragging, CursorsFollowTheModes)
{
    struct Case {
        const char* what;
        uint8_t setMode;
        uint8_t clearMode;
        MVector2DT<int> point;
        int32_t cursor;
    };
    // A knob 40 high and 120 wide: right of x = 40 is the text.
    const Case cases[] = {
        {"dial", 0, 0, {20, 20}, 11},
        {"text", 0, 0, {60, 20}, 4},
        {"dragging on the dial", MControlValue::kDragging, 0, {20, 20}, 13},
        {"no typing: the text drags", 0, MControlValue::kEditAsText, {60, 20}, 11},
        {"no typing, dragging", MControlValue::kDragging, MControlValue::kEditAsText, {60, 20}, 13},
        {"menu mode", MControlValue::kClickShowsMenu, 0, {20, 20}, 4},
        {"cyclic mode", MControlValue::kClickStepsCyclic, 0, {20, 20}, 4},
    };
    for (const Case& c : cases) {
        ValueWindow w;
        // No value is bound; the cursor depends only on the modes and the point.
        auto* knob = new MKnob(&w.window, "k", nullptr, 0);
        w.Show(knob, {120, 40});
        knob->SetMode(c.setMode, true);
        knob->SetMode(c.clearMode, false);
        MCursor* custom = nullptr;
        EXPECT_EQ(knob->HitTest(c.point, custom), c.cursor) << c.what;
    }
}

TEST(ValueKnob, APressOnTheTextEditsInsteadOfDragging)
{
    struct Case {
        int32_t x;
        bool edits;
    };
    // Up to x = 40 is the dial and a press starts a drag; from 41 it is the text and a press edits
    // instead.
    const Case cases[] = {{30, false}, {40, false}, {41, true}, {60, true}, {119, true}};
    for (const Case& c : cases) {
        ValueWindow w;
        auto* knob = new MKnob(&w.window, "k", new RecordingValue(0), MControlValue::kOwnsValue);
        w.Show(knob, {120, 40});
        EXPECT_EQ(knob->IsEditPoint({c.x, 20}), c.edits) << c.x;
        w.Press(knob, {c.x, 20});
        w.Run();
        EXPECT_EQ(knob->IsDragging(), !c.edits) << c.x;
    }
}

TEST(ValueRange, AValueAboveItsMaximumIsSwapped)
{
    // The lower value, 80, starts above the upper, 20.
    auto* lower = new MValueInt(MValueBinding<int>::Own(80), 0, 100);
    auto* upper = new MValueInt(MValueBinding<int>::Own(20), 0, 100);
    MControlValue range(nullptr, "range", nullptr, 0, upper, true);
    int32_t counter = 0;
    range.SetChangeCounter(&counter);
    ChangeWatch watch(range, &counter);
    // Setting the lower value swaps the two, leaving 20 .. 80, with one change reported and no
    // steps.
    range.SetValue(lower, true);
    EXPECT_EQ(lower->GetValue(), 20);
    EXPECT_EQ(upper->GetValue(), 80);
    EXPECT_EQ(values_test::Utf8(range.GetContent().GetText()), "20 .. 80");
    EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1});
    EXPECT_FALSE(range.IsStepped());
}

TEST(ValueControl, WithoutAValueNothingChangesAndTheTextIsEmpty)
{
    // With no value every edit is ignored: the counter never moves and the text stays empty.
    MControlValue control(nullptr, "v", nullptr, 0);
    int32_t counter = 0;
    control.SetChangeCounter(&counter);
    control.StepValue(3);
    control.SetNormalizedValue(false, 0.5);
    control.SetNormalizedValue(true, 0.5);
    control.StepCyclic(1);
    EXPECT_EQ(counter, 0);
    EXPECT_TRUE(control.GetContent().GetText().IsEmpty());
    EXPECT_FALSE(control.IsStepped());
}

TEST(ValueControl, StepValueFiresOnChangeEvenWithoutAChange)
{
    // The value starts at its maximum, 100.
    auto* value = new MValueInt(MValueBinding<int>::Own(100), 0, 100);
    MControlValue control(nullptr, "v", value, MControlValue::kOwnsValue);
    int32_t counter = 0;
    control.SetChangeCounter(&counter);
    ChangeWatch watch(control, &counter);
    // A step of 1 leaves the value at 100 yet still reports a change.
    control.StepValue(1);
    control.StepValue(0); // no count: nothing at all
    EXPECT_EQ(watch.count, 1);
    EXPECT_EQ(value->GetValue(), 100);
}

// A value control that counts the changes of what it shows.
class ShownChangeCountingControl : public MControlValue {
public:
    using MControlValue::MControlValue;
    void OnContentChanged(MContent&) override { ++changes; }
    int32_t changes = 0;
};

// Placing a value again keeps the shown record while the text is the same,
// and shows every change of the number, the pattern or the content at once:
// in the same record while no other handle shares it, in a new one (the
// sharer keeping what it showed) while one does.
TEST(ValueShownRecord, KeptWhileUnchangedAndRefilledOnEveryChange)
{
    int number = 5;
    // Bound to a variable, so changing the number is seen at the next Actualise.
    auto* value = new MValueInt(MValueBinding<int>::Variable(number), 0, 100);
    ShownChangeCountingControl control(nullptr, "v", value, MControlValue::kOwnsValue);
    struct Step {
        const char* what;
        void (*change)(int& number, MValueInt& value, MControlValue& control);
        const char* shown;
        bool changes;
        bool shared; // another handle holds the record meanwhile
    };
    const Step steps[] = {
        {"unchanged", [](int&, MValueInt&, MControlValue&) {}, "5", false, false},
        {"owner's variable", [](int& n, MValueInt&, MControlValue&) { n = 6; }, "6", true, false},
        {"unchanged again", [](int&, MValueInt&, MControlValue&) {}, "6", false, false},
        {"pattern", [](int&, MValueInt& v, MControlValue&) { v.SetFormat("{0} st"); }, "6 st", true, false},
        {"font edited in place", [](int&, MValueInt&, MControlValue& c) { c.GetContentRef()->Edit().fontId = 3; },
         "6 st", true, false},
        {"text edited in place", [](int&, MValueInt&, MControlValue& c) { c.GetContentRef()->Edit().SetText("x"); },
         "6 st", true, false},
        {"unchanged while shared", [](int&, MValueInt&, MControlValue&) {}, "6 st", false, true},
        {"owner's variable while shared", [](int& n, MValueInt&, MControlValue&) { n = 7; }, "7 st", true, true},
    };
    // A first Actualise settles the shown record, so each step's "before" comes from a current
    // record.
    control.Actualise();
    for (const Step& step : steps) {
        step.change(number, *value, control);
        // The record held before the step, to tell whether Actualise kept it or replaced it.
        const MContentData* before = control.GetContentRef()->GetData();
        MContent sharer;
        // Copying the handle makes the record shared, so a change must go to a new record.
        if (step.shared)
            sharer = *control.GetContentRef();
        const MString sharerText = sharer.GetText();
        control.changes = 0;
        control.Actualise();
        const MContent shown = control.GetContent();
        EXPECT_EQ(values_test::Utf8(shown.GetText()), step.shown) << step.what;
        // Font edits do not survive: Actualise refills the record, so fontId returns to -1 after
        // being set to 3.
        EXPECT_EQ(shown.Get().fontId, -1) << step.what;
        EXPECT_EQ(control.changes, step.changes ? 1 : 0) << step.what;
        // Only a change while another handle shares the record produces a new record.
        const bool newRecord = step.changes && step.shared;
        EXPECT_EQ(control.GetContentRef()->GetData() != before, newRecord) << step.what;
        EXPECT_TRUE(sharer.GetText() == sharerText) << step.what << ": the sharer keeps what it showed";
    }
}

TEST(ValueState, RoundTripsAndTheSelectedEntry)
{
    auto* lower = new MValueInt(MValueBinding<int>::Own(10), 0, 100);
    auto* upper = new MValueInt(MValueBinding<int>::Own(70), 0, 100);
    lower->SetName("Low");
    upper->SetName("High");
    MControl parent(nullptr, "p"); // a root would restore its window frame too
    auto& saved = *new MControlValue(&parent, "s", lower, MControlValue::kOwnsValue, upper, true);
    MXMLItem state;
    // Saving writes the maximum under a "MaxValue" sub-item.
    EXPECT_TRUE(saved.SaveState(state));
    EXPECT_TRUE(state.FindFirstSubItem("MaxValue") != nullptr);

    auto* lower2 = new MValueInt(MValueBinding<int>::Own(0), 0, 100);
    auto* upper2 = new MValueInt(MValueBinding<int>::Own(0), 0, 100);
    // The same names as the saved values, so loading can find the saved numbers.
    lower2->SetName("Low");
    upper2->SetName("High");
    auto& loaded = *new MControlValue(&parent, "l", lower2, MControlValue::kOwnsValue, upper2, true);
    int32_t restores = 0;
    // Counts each OnRestore the loaded control fires.
    struct RestoreCount : MEventTarget {
        int32_t* count;
        void Restored(MOnNotifyParams*) { ++*count; }
    } watcher;
    watcher.count = &restores;
    loaded.OnRestore.AddHandler(&watcher, &RestoreCount::Restored);
    // Loading sets 10 and 70 and fires OnRestore once.
    loaded.LoadState(state);
    EXPECT_EQ(lower2->GetValue(), 10);
    EXPECT_EQ(upper2->GetValue(), 70);
    EXPECT_EQ(restores, 1);

    // "selected" sets the step and leaves the maximum alone.
    MXMLItem selected;
    // "selected" picks step 2, "c"; the "MaxValue" entry is ignored because this control has no
    // maximum.
    selected.SetAttribute("selected", 2);
    selected.GetOrCreateSubItem("MaxValue")->SetAttribute("High", 5);
    std::unique_ptr<MValue> list(MakeListValue({"a", "b", "c"}));
    auto& stepped = *new MControlValue(&parent, "st", list.get(), 0);
    stepped.LoadState(selected);
    EXPECT_EQ(MGetValueStepIndex(*list), 2);
    EXPECT_EQ(values_test::Utf8(stepped.GetContent().GetText()), "c");

    // Back to the default, 0, which fires OnRestore a second time.
    loaded.SetToDefault();
    EXPECT_EQ(lower2->GetValue(), 0);
    EXPECT_EQ(restores, 2);
}

} // namespace
