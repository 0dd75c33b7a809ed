// A GUI description that throws part way leaves what was made so far to
// the window, which frees it: nothing leaks (the sanitizer build's leak
// check sees every case), and the window still lays out. What a
// description makes shares one budget, its menus included.

#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <pthread.h>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MLayoutGrid.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MSplitter.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuBar.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Panels, statics, buttons and value controls around the failing element.
std::string Description(const std::string& failing)
{
    return "<window caption=\"Settings\"><top><panel id=\"p1\"><grid columns=\"2\">"
           "<static text=\"Gain\"/><knob id=\"gain\"><value type=\"double\" min=\"0\" max=\"1\"/></knob>"
           "<button text=\"Apply\"/><tracker><value type=\"int\" min=\"0\" max=\"10\"/></tracker>"
           "</grid><left><panel id=\"deep\"><vertical><static text=\"a\"/>" +
           failing +
           "<button text=\"never made\"/></vertical></panel></left></panel></top>"
           "<bottom><button text=\"Close\"/></bottom></window>";
}

// Loads the description into the window: the message of what it threw,
// empty when it loaded.
std::string LoadMessage(MControl& window, const MXMLItem& element)
{
    try {
        window.LoadFromXml(element);
    } catch (const MException& e) {
        return Text(e.GetMessage());
    }
    return std::string();
}

// A description of one element repeated between an opening and a close.
std::string Repeated(const char* open, const char* element, int count, const char* close)
{
    std::string text = open;
    for (int i = 0; i < count; ++i)
        text += element;
    return text + close;
}

TEST(GuiXmlLoad, AThrowMidLoadLeavesAWholeTree)
{
    struct Case {
        const char* failing;
        const char* message;
    };
    const Case cases[] = {
        {"<static layoutplacement=\"sideways\" text=\"b\"/>", "Invalid MAlignment identifier to parse (sideways)."},
        {"<knob layoutplacement=\"nowhere\"><value type=\"double\"/></knob>",
         "Invalid MAlignment identifier to parse (nowhere)."},
        {"<corner><static target=\"middle\"/></corner>", "Invalid target for corner layout."},
        {"<button text=\"x\" alignment=\"diagonal\"/>", "Invalid MAlignment identifier to parse (diagonal)."},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, Description(c.failing))) << c.failing;
        MControl window(nullptr, "loaded");
        const std::string message = LoadMessage(window, element);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.failing << ": " << message;
        EXPECT_GT(window.GetChildCount(), 0) << c.failing;
        window.SetFlag(MControlFlag::AutoSaveState, false);
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {1, 1}, false);
        EXPECT_NO_THROW(window.PrepareWindowForDisplay()) << c.failing;
        for (int32_t i = 0; i < window.GetChildCount(); ++i) {
            const MVector2DT<int> minimal = window.GetChild(i)->GetMinimalSize();
            EXPECT_GE(minimal.x, 0) << c.failing;
            EXPECT_GE(minimal.y, 0) << c.failing;
        }
    }
}

// The most rows and cells any grid or splitter below the control holds.
struct Records {
    int32_t rows = 0;
    int32_t cells = 0;
};

void CountRecords(const MControl& control, Records& records)
{
    for (int32_t i = 0; i < control.GetLayoutCount(); ++i)
        if (const auto* grid = dynamic_cast<const MLayoutGrid*>(control.GetLayout(i))) {
            records.rows = std::max(records.rows, grid->GetRows());
            records.cells = std::max(records.cells, grid->GetRows() * grid->GetColumns());
        }
    if (const auto* splitter = dynamic_cast<const MSplitter*>(&control)) {
        records.rows = std::max({records.rows, splitter->GetRowCount(), splitter->GetColumnCount()});
        records.cells = std::max(records.cells, splitter->GetRowCount() * splitter->GetColumnCount());
    }
    for (int32_t i = 0; i < control.GetChildCount(); ++i)
        CountRecords(*control.GetChild(i), records);
}

TEST(GuiXmlLoad, CountsAboveTheirLimitsAreRefusedBeforeAnyRecordIsMade)
{
    struct Case {
        const char* failing;
        const char* message; // empty: loads
        Records most;
    };
    const Case cases[] = {
        {"<panel><grid rows=\"1000000\"/></panel>", "\"rows\" is 1000000, more than the limit of 256.", {0, 0}},
        {"<panel><grid rows=\"257\"/></panel>", "\"rows\" is 257, more than the limit of 256.", {0, 0}},
        {"<panel><grid rows=\"256\"/></panel>", "", {256, 256}},
        // One column: every skipped cell would append a row.
        {"<panel><grid><static hspan=\"1000000\"/></grid></panel>", "\"hspan\" is 1000000, more than the limit of 1.",
         {1, 1}},
        {"<panel><grid columns=\"3\"><static/><static hspan=\"24444444444444\"/></grid></panel>",
         "\"hspan\" is 2147483647, more than the limit of 3.", {1, 3}},
        {"<panel><grid columns=\"3\"><static hspan=\"3\"/><static/></grid></panel>", "", {2, 6}},
        {"<panel><grid columns=\"2\"><static vspan=\"70000\"/></grid></panel>",
         "\"vspan\" is 70000, more than the limit of 256.", {1, 2}},
        // The column count has its own fallback: held to the row record.
        {"<panel><grid columns=\"1000000\"><static/></grid></panel>", "", {1, MLayoutGrid::kMaximalColumns}},
        {"<splitter columns=\"3000\" rows=\"3000\"/>", "\"columns\" is 3000, more than the limit of 256.", {0, 0}},
        {"<splitter columns=\"2\" rows=\"300\"/>", "\"rows\" is 300, more than the limit of 256.", {0, 0}},
        {"<splitter columns=\"256\" rows=\"256\"/>", "", {256, 65536}},
        {"<listbox minvisiblerows=\"1000000\"/>", "\"minvisiblerows\" is 1000000, more than the limit of 256.", {0, 0}},
        // A row height far beyond any screen is held, so the list's minimal
        // height (rows times height) stays within 32 bits.
        {"<listbox itemheight=\"2000000000\" minvisiblerows=\"256\"/>", "", {0, 0}},
        {"<treecontrol itemheight=\"-5\" minvisiblerows=\"-3\"/>", "", {0, 0}},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, Description(c.failing))) << c.failing;
        MControl window(nullptr, "loaded");
        const std::string message = LoadMessage(window, element);
        EXPECT_EQ(message, c.message) << c.failing;
        Records most;
        CountRecords(window, most);
        // The description's own grid of four controls counts two rows.
        EXPECT_EQ(most.rows, std::max(c.most.rows, 2)) << c.failing;
        EXPECT_EQ(most.cells, std::max(c.most.cells, 4)) << c.failing;
        window.SetFlag(MControlFlag::AutoSaveState, false);
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {1, 1}, false);
        EXPECT_NO_THROW(window.PrepareWindowForDisplay()) << c.failing;
        for (int32_t i = 0; i < window.GetChildCount(); ++i) {
            const MVector2DT<int> minimal = window.GetChild(i)->GetMinimalSize();
            EXPECT_GE(minimal.x, 0) << c.failing;
            EXPECT_GE(minimal.y, 0) << c.failing;
        }
    }
}

// One budget for the whole description: splitters each within their own
// limits are refused together once their cells pass it, at once and holding
// a few megabytes (1,500 of them once took 20 s and 2.3 GB). The next
// description starts with a whole budget.
TEST(GuiXmlLoad, TheRecordsOfADescriptionShareOneBudget)
{
    const char* const budgetMessage = "The GUI description makes more than 300000 rows, cells and controls.";
    struct Case {
        int splitters;
        bool refused;
    };
    // Four fit; the fifth passes the budget. The last case shows the reset.
    const Case cases[] = {{1500, true}, {4, false}};
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, Repeated("<window><panel>", "<splitter columns=\"256\" rows=\"256\"/>",
                                               c.splitters, "</panel></window>")))
            << c.splitters;
        const size_t heldBefore = HeldHeapBytes();
        const auto start = std::chrono::steady_clock::now();
        MControl window(nullptr, "loaded");
        const std::string message = LoadMessage(window, element);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t held = HeldHeapBytes() - std::min(heldBefore, HeldHeapBytes());
        EXPECT_EQ(message, c.refused ? budgetMessage : "") << c.splitters;
        Records most;
        CountRecords(window, most);
        EXPECT_EQ(most.cells, 65536) << c.splitters;
        int32_t full = 0;
        const MControl* panel = window.GetChildCount() == 1 ? window.GetChild(0) : nullptr;
        for (int32_t i = 0; panel && i < panel->GetChildCount(); ++i)
            if (const auto* splitter = dynamic_cast<const MSplitter*>(panel->GetChild(i)))
                full += splitter->GetRowCount() * splitter->GetColumnCount() == 65536;
        EXPECT_EQ(full, 4) << c.splitters;
        EXPECT_LT(seconds, 1.0) << c.splitters;
        EXPECT_LT(held, size_t(100) << 20) << c.splitters;
    }
}

}  // namespace

// A menu is a window of its own: a description's menu bar, its menus and
// their items are charged to its budget like its controls, and no window's
// lock takes one of the process's 1,024 thread-local keys, so a description
// of 1,100 sub-menus (once refused, and 1,000 left the host 23 keys) loads
// and leaves the host its keys.
TEST(GuiXmlLoad, MenusAreChargedToTheBudgetAndTakeNoThreadKey)
{
    // The bar (1), its entry (1) and the entry's menu (8), then per
    // sub-menu its item (1), its window (8) and the item in it (1).
    constexpr int64_t kBar = 1 + 1 + kXmlMenuRecords;
    constexpr int64_t kSubMenu = 1 + kXmlMenuRecords + 1;
    struct Case {
        int64_t spent; // by the description's other records before the bar
        int subMenus;
        const char* message;
    };
    const Case cases[] = {
        {0, 1100, ""},
        {kXmlMaximalRecords - kBar - 5 * kSubMenu, 5, ""},
        {kXmlMaximalRecords - kBar - 5 * kSubMenu, 6,
         "The GUI description makes more than 300000 rows, cells and controls."},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, Repeated("<window><menubar><item text=\"Menu\">",
                                               "<item text=\"Sub\"><item text=\"Leaf\"/></item>", c.subMenus,
                                               "</item></menubar></window>")));
        MControl window(nullptr, "loaded");
        const MXmlRecordBudget budget;
        ChargeXmlRecords(c.spent);
        EXPECT_EQ(LoadMessage(window, element), c.message) << c.subMenus;
        auto* bar = window.GetChildCount() == 1 ? dynamic_cast<MMenuBar*>(window.GetChild(0)) : nullptr;
        ASSERT_NE(bar, nullptr);
        // A refused menu is not made.
        MMenu* menu = bar->GetItemCount() == 1 ? bar->GetItem(0)->menu : nullptr;
        EXPECT_EQ(menu ? menu->GetItemCount() : 0, c.message[0] ? 0 : c.subMenus) << c.subMenus;
        pthread_key_t key;
        ASSERT_EQ(pthread_key_create(&key, nullptr), 0) << c.subMenus;
        pthread_key_delete(key);
    }
}
