/*
 * Checks the parameter selector end to end: FillParameterSelector splits each parameter identifier
 * at " - " into nested groups and a final entry, leaving out those marked "Reserved", and
 * SelectItemByTag turns a parameter index back into a group and a row. A stub plug-in supplies the
 * identifiers and a helper reads the rows the list shows. The modal tests run
 * LetUserSelectParameter and act on its window from inside the modal run, then check the index it
 * returns; the last test compares a rendered window with a golden image.
 */
#include "modulation/editors/MParameterSelector.h"

#include "core/MException.h"
#include "gui/controls/MSplitter.h"
#include "gui/lists/MTreeControl.h"
#include "modulation/editors/MStringListBoxWithTree.h"
#include "plugin/MAudioPlugin.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A plug-in whose parameters have the given identifiers.
class SelectorTestPlugin : public MAudioPlugin {
public:
    // The position of an identifier in the vector is its parameter index.
    explicit SelectorTestPlugin(std::vector<std::string> ids) : fIds(std::move(ids)) {}
    int32_t GetParameterCount() override { return static_cast<int32_t>(fIds.size()); }
    MString GetParameterID(int32_t index) override { return FromUTF8(fIds[size_t(index)]); }

private:
    std::vector<std::string> fIds;
};

// The texts of the rows the box shows now, in display order.
std::vector<std::string> SelectorShown(MStringListBoxWithTree& box)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < box.GetShownCount(); ++i)
        texts.push_back(ToUTF8(box.GetShownText(i)));
    return texts;
}

// Nested groups are keyed by their parts joined with '#', as "a#B" for the group made by "A - B".
MTreeControlItem* SelectorGroup(MStringListBoxWithTree& box, const char* key)
{
    return box.FindGroup(key);
}

struct ParameterSelectorFixture : ::testing::Test {
    // Kept for each test's whole run, so windows can be created and shown headless.
    gui_test::TestWindows test;
};

TEST_F(ParameterSelectorFixture, IdentifiersBecomeGroupsAndEntries)
{
    // The identifiers cover three parts, the same path in other letter case, reserved names in
    // both cases, a trailing separator, an empty first part and a reserved middle part.
    SelectorTestPlugin plugin({"A - B - X", "A - Y", "Reserved 1", "Filter - reserved 2", "a - b - Z", "Gain",
                               "Solo - ", " - Lead", "Mix - Reserved  - W"});
    MStringListBoxWithTreeWindow window("ParameterSelector", "Select parameter", "Global");
    FillParameterSelector(window, plugin, -1);

    // Groups A, A#B (shared by "a - b"), Filter, Solo's none (a trailing
    // separator makes no empty entry: "Solo" is an entry of the root) and
    // the empty group of " - Lead".
    EXPECT_EQ(window.GetGroupCount(), 4);
    MTreeControlItem* a = SelectorGroup(window, "A");
    MTreeControlItem* ab = SelectorGroup(window, "a#B");
    ASSERT_TRUE(a && ab);
    EXPECT_EQ(ab->parent, a);
    EXPECT_EQ(ToUTF8(a->content.GetText()), "A");
    EXPECT_EQ(a->parent, window.GetTree()->GetRoot());
    ASSERT_NE(SelectorGroup(window, ""), nullptr) << "an empty part is a group with an empty name";
    EXPECT_EQ(SelectorGroup(window, "Mix"), nullptr) << "a reserved parameter adds no group";

    struct Case {
        const char* what;
        MTreeControlItem* group;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"B shows its own entries, in order, across letter case", ab, {"X", "Z"}},
        {"A shows Y, not its sub-group's entries", a, {"Y"}},
        {"Global holds what has no group", window.GetTree()->GetRoot(), {"Gain", "Solo"}},
        {"lower-case reserved is listed", SelectorGroup(window, "Filter"), {"reserved 2"}},
        {"no group selected: nothing", nullptr, {}},
    };
    for (const Case& c : cases) {
        // Selecting a group and calling Actualise refills the list; selecting no group leaves it
        // empty.
        window.GetTree()->SetSelectedItem(c.group, false);
        window.Actualise();
        EXPECT_EQ(SelectorShown(window), c.shown) << c.what;
    }
    window.UpdatePlacement();
    // When there are groups, the list beside the tree is the one shown.
    EXPECT_EQ(window.GetVisibleList(), window.GetList());
}

TEST_F(ParameterSelectorFixture, WithoutGroupsOnlyTheSingleListShows)
{
    SelectorTestPlugin plugin({"Gain", "Mix", "Reserved x"});
    MStringListBoxWithTreeWindow window("ParameterSelector", "Select parameter", "Global");
    // Current index 1 is "Mix", so it comes back as the selected tag.
    FillParameterSelector(window, plugin, 1);
    window.UpdatePlacement();
    EXPECT_EQ(window.GetGroupCount(), 0);
    EXPECT_FALSE(window.GetSplitter()->HasFlag(MControlFlag::Visible));
    EXPECT_TRUE(window.GetSingleList()->HasFlag(MControlFlag::Visible));
    EXPECT_EQ(window.GetVisibleList(), window.GetSingleList());
    // "Reserved x" is left out, so only two rows show.
    EXPECT_EQ(SelectorShown(window), (std::vector<std::string>{"Gain", "Mix"}));
    EXPECT_EQ(window.GetSelectedTag(), 1);
}

TEST_F(ParameterSelectorFixture, SelectingByTag)
{
    // Indices 0 and 2 share the text "G - Same"; index 3 is reserved and gets no row.
    SelectorTestPlugin plugin({"G - Same", "G - Other", "G - Same", "Reserved z"});
    MStringListBoxWithTreeWindow window("ParameterSelector", "Select parameter", "Global");
    FillParameterSelector(window, plugin, -1);
    EXPECT_EQ(window.GetSelectedTag(), -1) << "-1 selects nothing";

    // -1, the reserved 3 and the out-of-range 77 each throw the same MException.
    for (int64_t missing : {int64_t(-1), int64_t(3), int64_t(77)}) {
        try {
            window.SelectItemByTag(missing);
            ADD_FAILURE() << missing;
        } catch (const MException& e) {
            EXPECT_EQ(ToUTF8(e.GetMessage()), "Unknown item to set.");
        }
    }
    // Two entries of one group with the same text: the first is marked.
    window.SelectItemByTag(2);
    EXPECT_EQ(window.GetTree()->GetSelectedItem(), window.FindGroup("G"));
    // Tag 2 selects row 0 and reads back as tag 0, since the first row with that text is marked.
    EXPECT_EQ(window.GetList()->GetCurrentIndex(), 0);
    EXPECT_EQ(window.GetSelectedTag(), 0);
    window.SelectItemByTag(1);
    EXPECT_EQ(window.GetSelectedTag(), 1);
}

// Runs the selector and acts on its window from inside the modal run.
int32_t SelectorRun(SelectorTestPlugin& plugin, int32_t current, std::function<void(MStringListBoxWithTreeWindow&)> act)
{
    // The script runs once the modal loop is under way, acts on the first selector window found
    // and fails the test if none is open.
    gui_test::DuringModalRun script([&] {
        for (MControl* window : MWindows::Get()->GetWindows()) {
            if (auto* selector = dynamic_cast<MStringListBoxWithTreeWindow*>(window)) {
                act(*selector);
                return;
            }
        }
        ADD_FAILURE() << "no selector window";
    });
    return LetUserSelectParameter(plugin, nullptr, current);
}

TEST_F(ParameterSelectorFixture, TheDialogReturnsTheChosenIndexOnlyOnOK)
{
    SelectorTestPlugin plugin({"Reserved 0", "Amp - Gain", "Amp - Mix", "Out"});
    auto close = [](int32_t result) {
        return [result](MStringListBoxWithTreeWindow& w) { w.Close(result); };
    };
    // A close result of 1 is OK; 2 is Cancel and gives -1 whatever is selected.
    const int32_t cancel = 2;
    struct Case {
        const char* what;
        int32_t current;
        std::function<void(MStringListBoxWithTreeWindow&)> act;
        int32_t result;
    };
    // Indices: 0 is reserved, 1 is Amp - Gain, 2 is Amp - Mix, 3 is Out. Choosing row 1 in Amp
    // from current 1 returns 2.
    const Case cases[] = {
        {"OK keeps the current parameter", 2, close(1), 2},
        {"OK without a choice", -1, close(1), -1},
        {"a skipped current parameter selects nothing", 0, close(1), -1},
        {"Cancel with a selection", 2, close(cancel), -1},
        {"choosing another entry",
         1,
         [](MStringListBoxWithTreeWindow& w) {
             w.GetList()->SetSelected(1, true);
             MGetGlobalEventProcessor()->ProcessEvents();
             w.Close(1);
         },
         2},
        {"a double-click without a valid item does not close; one on an item accepts",
         -1,
         [](MStringListBoxWithTreeWindow& w) {
             MOnClickParams click;
             w.GetList()->OnDoubleClick.Fire(click);
             EXPECT_EQ(w.GetModalResult(), 0) << "still open";
             w.GetTree()->SetSelectedItem(w.FindGroup("Amp"), true);
             MGetGlobalEventProcessor()->ProcessEvents();
             w.GetList()->OnDoubleClick.Fire(click);
             EXPECT_EQ(w.GetModalResult(), 0) << "a group's first row is no choice";
             // After selecting row 1 and then row 0, Gain (index 1) is selected, so this
             // double-click closes the dialog with 1.
             w.GetList()->SetSelected(1, true);
             w.GetList()->SetSelected(0, true);
             MGetGlobalEventProcessor()->ProcessEvents();
             w.GetList()->OnDoubleClick.Fire(click);
         },
         1},
    };
    // Each case opens its own modal dialog on the same plug-in.
    for (const Case& c : cases)
        EXPECT_EQ(SelectorRun(plugin, c.current, c.act), c.result) << c.what;
}

TEST_F(ParameterSelectorFixture, LooksAsItShould)
{
    SelectorTestPlugin plugin({"Global gain", "Filter - Low - Frequency", "Filter - Low - Q", "Filter - Mix",
                               "Delay - Time", "Delay - Feedback", "Reserved 1"});
    test.style.metrics[10] = 16; // tree rows
    test.style.metrics[11] = 10; // check boxes
    MStringListBoxWithTreeWindow window("ParameterSelector", "Select parameter", "Global");
    FillParameterSelector(window, plugin, 1);
    // Prepared, shown, events processed and a timer tick run before the shot is taken.
    window.PrepareWindowForDisplay();
    test.system.Show(&window);
    MGetGlobalEventProcessor()->ProcessEvents();
    test.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(test.system.GetScreenShot(&window, shot));
    // The shot is compared with the stored "parameter_selector" image.
    gui_test::ExpectMatchesGolden(shot, "parameter_selector");
}

} // namespace
