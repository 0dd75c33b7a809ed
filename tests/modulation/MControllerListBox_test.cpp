/*
 * Tests the list boxes that show a real plug-in's MIDI controller assignments and note controllers
 * as checkable rows. A row reads its name and check state from the assignment at its index each
 * time it is used. Checking a row writes the assignment's Enabled switch, not the item's flag
 * bits. Rows are rebuilt only by Actualise, so rows past a shortened list stay empty and inert
 * until then. Posted check events, state loading and painting are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/lists/MControllerListBox.h"
#include "gui/lists/MListItems.h"
#include "io/MXMLItem.h"
#include "modulation/MMIDIControllers.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Keeps the flags each check box was painted with.
struct CheckRecordingStyle : gui_test::TestStyle {
    // Each PaintItemCheckBox call appends its flags, so the vector's order is the drawing order.
    std::vector<uint8_t> checkFlags;
    void PaintItemCheckBox(MControl*, MDrawer*, uint8_t flags, const MRectT<int>&) override
    {
        checkFlags.push_back(flags);
    }
};

// Rows over the assignments of a real plug-in: three controller assignments
// and two note controllers.
class ControllerListBoxes : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        plugin = MakeWithControllers(3, 2);
        controllers = EngineOf(*plugin).controllers.get();
        for (int32_t i = 0; i < 3; ++i)
            controllers->assignments[i]->parameterName = FromUTF8("Param " + std::to_string(i));
        controllers->noteControllers[1]->parameterName = "Note target";
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {200, 200}, false);
        list = new MControllerListBox(&window, "Controllers");
        notes = new MNoteControllerListBox(&window, "NoteControllers");
        // Check boxes are switched on for both boxes, which is why row 0's flags include
        // kListItemHasCheckBox.
        for (MListBoxBase* box : {static_cast<MListBoxBase*>(list), static_cast<MListBoxBase*>(notes)})
            box->SetListFlag(MListFlag::ItemChecks, true);
        list->SetSource(controllers);
        notes->SetSource(controllers);
    }
    // Reads the text from the item content at each call, so a rename of the assignment shows here
    // without the rows being rebuilt.
    std::string Name(MControllerListBox& box, int32_t index) { return ToUTF8(box.GetItem(index)->GetItemContent().GetText()); }
    // This is the raw byte of the assignment's Enabled record, the value that a row's check
    // writes.
    uint8_t Enabled(int32_t index) { return controllers->assignments[index]->enabledRecord.onOff.value; }

    gui_test::TestWindows windows;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    MMIDIControllers* controllers = nullptr;
    MControl window{nullptr, "midi"};
    MControllerListBox* list = nullptr;
    MNoteControllerListBox* notes = nullptr;
};

TEST_F(ControllerListBoxes, RowsShowTheAssignmentsNamesAndSwitches)
{
    ASSERT_EQ(list->GetItemCount(), 3);
    ASSERT_EQ(notes->GetItemCount(), 2);
    EXPECT_EQ(Name(*list, 1), "Param 1");
    EXPECT_EQ(ToUTF8(notes->GetItem(1)->GetItemContent().GetText()), "Note target");
    EXPECT_EQ(list->GetItem(1)->GetItemContent().GetTextLayoutFlags(), 24);
    EXPECT_EQ(list->GetItem(0)->flags, kListItemEnabled | kListItemHasCheckBox);

    // The check state is the assignment's, whatever the item's flags hold.
    controllers->assignments[2]->SetEnabled(true);
    EXPECT_EQ(list->GetItem(2)->GetOutsideCheck(), 1);
    // The item's own check bits stay 0, because the state lives only in the assignment.
    EXPECT_EQ(list->GetItem(2)->flags & kListItemCheckMask, 0);

    // Renaming shows at the next use, with no change to the item.
    controllers->assignments[1]->parameterName = "Renamed";
    EXPECT_EQ(Name(*list, 1), "Renamed");

    struct Case {
        const char* what;
        int32_t state;
        uint8_t enabled;
    };
    // Any non-zero state switches the assignment on, so states 1, 2 and 3 all store 1 and only 0
    // stores 0.
    const Case cases[] = {{"on", 1, 1}, {"third state is stored as on", 2, 1}, {"off", 0, 0}, {"3 is on", 3, 1}};
    for (const Case& c : cases) {
        list->SetItemCheck(0, c.state, false);
        EXPECT_EQ(Enabled(0), c.enabled) << c.what;
    }
    // The last case left row 0 on, so the two toggles go to 0 and then back to 1.
    list->ToggleItemCheck(0, false);
    EXPECT_EQ(Enabled(0), 0);
    list->ToggleItemCheck(0, false);
    EXPECT_EQ(Enabled(0), 1);
    notes->SetItemCheck(1, 1, false);
    EXPECT_TRUE(controllers->noteControllers[1]->IsEnabled());
    EXPECT_FALSE(controllers->noteControllers[0]->IsEnabled());

    // Clearing the rows' states switches every assignment off.
    list->ClearItemStates();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Enabled(i), 0) << i;
}

TEST_F(ControllerListBoxes, ToggleReachesTheAssignmentAndPostsTheItem)
{
    std::vector<MControllerListBoxItem*> checked;
    struct Listener : MEventTarget {
        std::vector<MControllerListBoxItem*>* seen;
        void OnCheck(MOnItemParams<MControllerListBoxItem*>* params) { seen->push_back(params->item); }
    } listener;
    listener.seen = &checked;
    list->OnItemCheck.AddHandler(&listener, &Listener::OnCheck);
    controllers->assignments[1]->SetEnabled(true);
    // Selecting row 1 makes it the current index that the toggle uses.
    list->SetSelected(1, false);
    list->ToggleItemCheck(list->GetCurrentIndex(), true);
    EXPECT_EQ(Enabled(1), 0);
    // Enabled changed before any events were processed; after processing, the listener has
    // received exactly row 1's item.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(checked, std::vector<MControllerListBoxItem*>{list->GetItem(1)});
}

TEST_F(ControllerListBoxes, LoadingStateNeverClearsAnAssignment)
{
    controllers->assignments[0]->SetEnabled(true);
    controllers->assignments[2]->SetEnabled(true);
    MXMLItem state;
    state.name = "Controllers";
    MXMLItem* item = state.AddSubItem("item");
    item->SetAttribute("id", "");
    item->SetAttribute("check", 0);
    // The saved item asks for check 0, yet assignments 0 and 2 stay on and 1 stays off.
    list->LoadState(state);
    EXPECT_EQ(Enabled(0), 1);
    EXPECT_EQ(Enabled(1), 0);
    EXPECT_EQ(Enabled(2), 1);
}

TEST_F(ControllerListBoxes, RowsFollowTheListsLength)
{
    // Removing index 2 before index 1 keeps the second index valid, which leaves only assignment
    // 0.
    controllers->assignments.RemoveAt(2, false, true);
    controllers->assignments.RemoveAt(1, false, true);
    // Until the rows are rebuilt, rows past the end show nothing and switch
    // nothing.
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Name(*list, 2), "");
    EXPECT_EQ(list->GetItem(2)->GetOutsideCheck(), 0);
    // Checking a row past the end must change nothing and must not fail.
    list->SetItemCheck(2, 1, false);
    // Actualise rebuilds the rows to the current count: 1 here, then 4 after Create(4, 2).
    list->Actualise();
    EXPECT_EQ(list->GetItemCount(), 1);
    controllers->Create(4, 2);
    list->Actualise();
    EXPECT_EQ(list->GetItemCount(), 4);
    list->SetItemCheck(3, 1, false);
    EXPECT_EQ(Enabled(3), 1);
}

} // namespace

namespace {

TEST_F(ControllerListBoxes, CheckBoxesArePaintedFromTheAssignments)
{
    CheckRecordingStyle style;
    list->SetStyle(&style);
    window.Show();
    MDrawer* drawer = windows.system.GetDrawer(&window);
    ASSERT_NE(drawer, nullptr);
    controllers->assignments[1]->SetEnabled(true);
    list->GetItem(0)->flags |= 1; // an item's own check bits count for nothing
    for (int32_t i = 0; i < 3; ++i)
        list->DrawItem(drawer, {0, 0, 50, 9}, i);
    ASSERT_EQ(style.checkFlags.size(), 3u);
    EXPECT_EQ(style.checkFlags[0] & kListItemCheckMask, 0);
    EXPECT_EQ(style.checkFlags[1] & kListItemCheckMask, 1);
    EXPECT_EQ(style.checkFlags[2] & kListItemCheckMask, 0);
    // The style is a local, so the list is set back to no style before the style goes out of
    // scope.
    list->SetStyle(nullptr);
}

} // namespace
