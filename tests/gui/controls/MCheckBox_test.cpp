// Check boxes driven by scripted input: the state cycles, Return, presses
// outside, radio groups, bindings, the clamp of states from outside, XML
// and saved state, and painting a box whose state came in out of range.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MCheckBox.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using basic_test::ControlsWindow;

// Each box is 80 x 20 and placed 30 pixels below the previous one, at y 10, 40 and 70. All three
// report to one NotifyCounter, so changes.count is the sum of OnChange calls from every box.
struct CheckBoxWindow {
    ControlsWindow w;
    MCheckBox* boxes[3];
    basic_test::NotifyCounter changes;
    CheckBoxWindow()
    {
        for (int32_t i = 0; i < 3; ++i) {
            // The boxes are named "0", "1" and "2" from their index, and all three show the same
            // text.
            boxes[i] = w.Place(new MCheckBox(&w.window, MString::FromInteger(i), MContent::FromText("Box")),
                               {10, 10 + 30 * i}, {80, 20});
            boxes[i]->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
        }
        w.Show();
    }
    // The states are returned in box order, so {1, 0, 0} means only the first box is on.
    std::vector<int32_t> States()
    {
        std::vector<int32_t> states;
        for (MCheckBox* box : boxes)
            states.push_back(box->GetState());
        return states;
    }
};

TEST(CheckBoxInput, ClicksCycleTheStates)
{
    struct Case {
        const char* what;
        bool threeState;
        int32_t start;
        std::vector<int32_t> after; // the state after each click
    };
    // In a two-state box, the grayed state 2 is left on the first click to 0, and the cycle then
    // alternates 0 and 1. A three-state box runs through 0, 1, 2 and back to 0.
    const Case cases[] = {
        {"two states", false, 0, {1, 0, 1}},
        {"a grayed two-state box", false, 2, {0, 1}},
        {"three states", true, 0, {1, 2, 0, 1}},
    };
    // Each case gets a fresh window, so the change count and the cursor record start empty.
    for (const Case& c : cases) {
        CheckBoxWindow b;
        MCheckBox* box = b.boxes[0];
        box->SetMode(MCheckBox::kThreeState, c.threeState);
        // The expected change count equals the number of clicks, so this SetChecked must not be
        // counted by changes.
        box->SetChecked(c.start);
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.after.size(); ++i) {
            b.w.Click(box);
            b.w.Run();
            seen.push_back(box->GetState());
        }
        EXPECT_EQ(seen, c.after) << c.what;
        EXPECT_EQ(b.changes.count, int32_t(c.after.size())) << c.what;
        // The test expects the last cursor recorded for the window to be 4, which its message
        // calls the link cursor.
        EXPECT_EQ(b.w.test.system.GetRecord(&b.w.window)->cursors.back(), 4) << c.what << ": the link cursor";
    }
}

TEST(CheckBoxInput, ReturnTogglesOnKeyDownSpaceDoesNot)
{
    CheckBoxWindow b;
    b.boxes[0]->SetFocus();
    // Space alone must leave the box at 0.
    b.w.Key(kKeySpace);
    b.w.Run();
    EXPECT_EQ(b.boxes[0]->GetState(), 0);
    // This call passes false as the second argument, and the box must toggle to 1 here. The next
    // full Return press then toggles only once more, back to 0.
    b.w.Key(kKeyReturn, false);
    b.w.Run();
    EXPECT_EQ(b.boxes[0]->GetState(), 1) << "on the key down";
    b.w.Key(kKeyReturn);
    b.w.Run();
    EXPECT_EQ(b.boxes[0]->GetState(), 0) << "the key up is swallowed, the next down toggles";
}

TEST(CheckBoxInput, APressOutsideTheBoxIsSwallowed)
{
    CheckBoxWindow b;
    MGUIMessage press;
    press.kind = kMsgLeftDown;
    press.x = 200; // window coordinates, outside every box
    press.y = 150;
    // OnMessage returning 1 means the press is consumed even though it lies outside the box, and
    // the state stays 0.
    EXPECT_EQ(b.boxes[0]->OnMessage(press), 1);
    EXPECT_EQ(b.boxes[0]->GetState(), 0);
}

TEST(CheckBoxGroups, TheLastChosenBoxIsOnAndTheOneSwitchedOffRepaints)
{
    CheckBoxWindow b;
    // Two boxes are on before grouping, which checks how Add resolves a conflict: the first box
    // added keeps its selection.
    b.boxes[0]->SetChecked(1);
    b.boxes[1]->SetChecked(1);
    MCheckBoxGroup group;
    group.Init();
    for (MCheckBox* box : b.boxes)
        group.Add(box);
    EXPECT_EQ(b.States(), (std::vector<int32_t>{1, 0, 0})) << "added while the first is on";
    EXPECT_EQ(group.GetSelection(), b.boxes[0]);
    EXPECT_TRUE(b.boxes[1]->IsRadioLook());
    // Pending paints are settled here, so hasPending below reflects only what the click caused.
    b.w.Settle();

    b.w.Click(b.boxes[1]);
    b.w.Run();
    EXPECT_EQ(b.States(), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_TRUE(b.boxes[0]->GetPaintingInfo().hasPending) << "the box switched off repaints";
    EXPECT_FALSE(b.boxes[2]->GetPaintingInfo().hasPending);
    // A second click on the current selection keeps it on and still fires OnChange. That makes two
    // notifications, one per click.
    b.w.Click(b.boxes[1]);
    b.w.Run();
    EXPECT_EQ(b.States(), (std::vector<int32_t>{0, 1, 0})) << "clicking the selection keeps it on";
    EXPECT_EQ(b.changes.count, 2) << "and fires again";

    // Switching the selected box off is undone by the group. Switching off a box that is already
    // off leaves the selection where it was.
    b.boxes[1]->SetChecked(0);
    EXPECT_EQ(b.boxes[1]->GetState(), 1) << "the group selects it again";
    b.boxes[2]->SetChecked(0);
    EXPECT_EQ(group.GetSelection(), b.boxes[1]) << "a box already off selects nothing";
}

TEST(CheckBoxes, StatesOutOfRangeAreClampedWhereTheyEnter)
{
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        int32_t (*state)();
        int32_t expected;
    };
    // The variable is static so the capture-free lambdas can reach it.
    static uint8_t outside = 0;
    // Every entry point clamps to the range 0..2. Bound values 7 and 9 become 2 and -1 becomes 0.
    // The outside byte 200 is rewritten to 2 at construction, 77 is rewritten to 2 when it is
    // bound later, and SetChecked(5) gives 2.
    const Case cases[] = {
        {"bound value 7", [] { return MCheckBox(nullptr, "c", MContent(), MCheckBoxBinding::Set(7)).GetState(); }, 2},
        {"bound value -1", [] { return MCheckBox(nullptr, "c", MContent(), MCheckBoxBinding::Set(-1)).GetState(); }, 0},
        {"default follows",
         [] { return MCheckBox(nullptr, "c", MContent(), MCheckBoxBinding::Set(9)).GetDefaultState(); }, 2},
        {"outside byte 200",
         [] {
             outside = 200;
             MCheckBox box(nullptr, "c", MContent(), MCheckBoxBinding::External(&outside));
             return int32_t(outside);
         },
         2},
        {"outside byte bound later",
         [] {
             outside = 77;
             MCheckBox box(nullptr, "c");
             box.SetCheckedRef(MCheckBoxBinding::External(&outside));
             return int32_t(outside);
         },
         2},
        {"set to 5",
         [] {
             MCheckBox box(nullptr, "c");
             box.SetChecked(5);
             return box.GetState();
         },
         2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.state(), c.expected) << c.what;
}

TEST(CheckBoxes, ABoundByteIsReadAndWrittenInPlace)
{
    // The box reads and writes this byte directly. A write to the byte from outside shows up in
    // GetState, and Toggle writes 0 into it.
    uint8_t setting = 1;
    MCheckBox box(nullptr, "c", MContent(), MCheckBoxBinding::External(&setting));
    EXPECT_EQ(box.GetState(), 1);
    box.Toggle();
    EXPECT_EQ(setting, 0);
    setting = 1;
    EXPECT_EQ(box.GetState(), 1);
    // After rebinding to the box's own state, Toggle no longer touches the byte.
    box.SetCheckedRef(MCheckBoxBinding::Own());
    box.Toggle();
    EXPECT_EQ(setting, 1) << "back on its own state";
}

TEST(CheckBoxes, StateImagesAndTheirRange)
{
    MCheckBox box(nullptr, "c");
    // A null result means no image of the box's own is set for that state.
    EXPECT_EQ(box.GetStateImage(1), nullptr) << "the style's own picture";
    box.SetStateImage(1, MContent::FromText("x"));
    ASSERT_NE(box.GetStateImage(1), nullptr);
    EXPECT_EQ(box.GetStateImage(1)->GetText(), "x");
    // The valid states are 0..2, so 3 must throw an MException with exactly this message.
    try {
        box.GetStateImage(3);
        ADD_FAILURE() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid checkbox state to get image to.");
    }
}

TEST(CheckBoxes, WithInfoShowsMarkupAndKeepsItsBinding)
{
    uint8_t setting = 1;
    // The info box builds STML content from the title and the explanation. It still honours the
    // external binding, so the state reads 1 from the byte.
    MCheckBoxWithInfo box(nullptr, "c", "Oversampling", "Costs processing time.",
                          MCheckBoxBinding::External(&setting));
    EXPECT_NE(GetContentSTML(box.GetContent()), nullptr);
    EXPECT_EQ(box.GetContent().Get().alignment, MAlignment::Left);
    EXPECT_EQ(box.GetState(), 1);
}

TEST(CheckBoxesXml, AttributesStateFilesAndPainting)
{
    MXMLItem element;
    // check="9" is above the three states and must come out as 2.
    ASSERT_TRUE(LoadText(element, "<w><checkbox text=\"Bypass\" threestate=\"1\" default=\"2\" check=\"9\" "
                                  "radiobutton=\"1\"/></w>"));
    ControlsWindow w;
    MControl::LoadChildrenFromXml(&w.window, element, false);
    auto* box = dynamic_cast<MCheckBox*>(w.window.GetChild(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetContent().GetText(), "Bypass");
    EXPECT_EQ(box->GetMode(), MCheckBox::kThreeState | MCheckBox::kRadioLook);
    EXPECT_EQ(box->GetDefaultState(), 2);
    EXPECT_EQ(box->GetState(), 2) << "\"check\" 9 clamped";

    // SaveState writes the current state as the "check" attribute, and LoadState reads it back.
    MXMLItem state;
    box->SetChecked(1);
    EXPECT_TRUE(box->SaveState(state));
    EXPECT_EQ(state.GetAttribute("check", ""), "1");
    box->SetChecked(0);
    box->LoadState(state);
    EXPECT_EQ(box->GetState(), 1) << "round trip";

    MXMLItem damaged;
    // The value 300 stands for a corrupted saved state. It must be clamped like any other input.
    damaged.SetAttribute("check", 300);
    box->LoadState(damaged);
    EXPECT_EQ(box->GetState(), 2) << "a damaged state file is clamped";
    // The clamped state must still be a valid image index. Painting the shown window then runs
    // with that state.
    EXPECT_NO_THROW(box->GetStateImage(box->GetState()));
    gui_test::PlaceFixed(box, {10, 10}, {80, 20});
    w.Show();
    w.window.PaintNow();

    // An item without a "check" attribute restores the default state, 2 here. SetToDefault must
    // give the same result.
    MXMLItem missing;
    box->SetChecked(0);
    box->LoadState(missing);
    EXPECT_EQ(box->GetState(), 2) << "a missing \"check\" restores the default";
    box->SetChecked(0);
    box->SetToDefault();
    EXPECT_EQ(box->GetState(), 2);
}

} // namespace
