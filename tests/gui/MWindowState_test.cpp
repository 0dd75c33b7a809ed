// Window state files in a temporary home: what a closing window writes (a
// document xmllint accepts), what a window reads back the first time it is
// prepared, and a write that fails leaving the previous file whole.

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "gui/MControl.h"
#include "io/MXMLItem.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::PlaceFixed;

// Converts the path to UTF-8 and reads the whole file as bytes. If the file cannot be opened, the
// stream yields nothing and the result is empty.
std::string ReadText(const MString& path)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    std::ifstream in(std::string(bytes.GetPointer(), size_t(bytes.GetCount())), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const MString& path, const std::string& text)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    // The temporary ofstream is closed at the end of the statement, so the file is complete before
    // the caller goes on.
    std::ofstream(std::string(bytes.GetPointer(), size_t(bytes.GetCount())), std::ios::binary) << text;
}

std::string Native(const MString& path)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    return std::string(bytes.GetPointer(), size_t(bytes.GetCount()));
}

// A control that counts SetToDefault and keeps one number of its own.
class Keeper : public MControl {
public:
    using MControl::MControl;
    // Saves the base state first, then adds kept to the same item. LoadState reads it back with
    // "0" as the fallback, so an element without kept gives 0.
    bool SaveState(MXMLItem& item) override
    {
        MControl::SaveState(item);
        item.SetAttribute("kept", kept);
        return true;
    }
    void LoadState(MXMLItem& item) override
    {
        MControl::LoadState(item);
        kept = int32_t(item.GetAttribute("kept", "0").ToInteger());
    }
    // Counts calls instead of resetting anything; the tests use the count to see when a missing
    // element made the keeper reset.
    void SetToDefault() override { ++defaults; }
    int32_t kept = 0;
    int32_t defaults = 0;
};

// A window that may grow either way.
class ResizableWindow : public MControl {
public:
    using MControl::MControl;
    int32_t GetResizeMode() override { return 3; }
};

// A window "Editor" with a collapsable panel and a keeper.
struct StateWindow {
    // window is declared first, so it is constructed before panel and keeper, which take it as
    // their parent.
    ResizableWindow window{nullptr, "Editor"};
    MControl* panel = new MControl(&window, "panel");
    Keeper* keeper = new Keeper(&window, "keeper");

    StateWindow()
    {
        PlaceFixed(panel, {0, 0}, {200, 100});
        PlaceFixed(keeper, {0, 100}, {200, 50});
        // panel can collapse to 200 x 10 from its placed 200 x 100.
        panel->SetFlag(MControlFlag::Collapsable);
        panel->SetCollapsedSize({200, 10});
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 150}, false);
    }
};

// The kept value of 7, the moved position 300,200 and panel's collapsed state of 0 must all be in
// the file. With --noout, xmllint exits with 0 only for a well-formed document.
TEST(WindowState, AClosingWindowWritesAFileThatXmllintAccepts)
{
    gui_test::TestWindows test;
    StateWindow w;
    w.keeper->kept = 7;
    w.window.Show();
    w.window.MoveWindowTo({300, 200});
    w.window.CloseWindow();
    const MString path = w.window.GetStateFilePath();
    const std::string text = ReadText(path);
    ASSERT_NE(text.find("ControlState"), std::string::npos) << text;
    // The path is put in single quotes so the shell takes it as one word.
    EXPECT_EQ(std::system(("xmllint --noout '" + Native(path) + "'").c_str()), 0) << text;
    MXMLItem root;
    root.LoadFromFile(path);
    EXPECT_EQ(root.name, MString("ControlState"));
    EXPECT_EQ(root.GetAttribute("windowposx", ""), MString("300"));
    EXPECT_EQ(root.GetAttribute("windowposy", ""), MString("200"));
    ASSERT_NE(root.FindFirstSubItem("panel"), nullptr);
    EXPECT_EQ(root.FindFirstSubItem("panel")->GetAttribute("collapsed", ""), MString("0"));
    ASSERT_NE(root.FindFirstSubItem("keeper"), nullptr);
    EXPECT_EQ(root.FindFirstSubItem("keeper")->GetAttribute("kept", ""), MString("7"));
}

// With the window 200 wide, the cases trace as follows: an x of -50 moves to 0, and a width of
// 3000 shrinks to 1920 with x at 0. Maximized fills the work area, 1080 - 25 = 1055 high from y
// 25. An x of 5000 is dropped and the window is centred at (1920 - 200) / 2 = 860. The last column
// counts SetToDefault calls made when the keeper has no element.
TEST(WindowState, AReopenedWindowTakesItsFileBackWithinTheScreen)
{
    // The main screen: 1920 x 1080, work area from y = 25.
    struct Case {
        const char* what;
        const char* file;
        MRectT<int> frame; // x1, y1, width, height; width 0: not checked
        bool maximized;
        bool panelCollapsed;
        int32_t kept;
        int32_t defaults;
    };
    const Case cases[] = {
        {"left of the screen", R"(<ControlState windowposx="-50" windowposy="300"><keeper kept="3"/></ControlState>)",
         {0, 300, 0, 0}, false, true, 3, 0},
        {"wider than the screen", R"(<ControlState windowposx="10" windowposy="40" windowsizex="3000"/>)",
         {0, 40, 1920, 0}, false, true, 0, 1},
        {"maximized", R"(<ControlState windowposx="10" windowposy="40" maximized="1"/>)", {0, 25, 1920, 1055}, true,
         true, 0, 1},
        {"a collapsable child without collapsed expands",
         R"(<ControlState windowposx="10" windowposy="40"><panel/><keeper/></ControlState>)", {10, 40, 0, 0}, false,
         false, 0, 0},
        {"collapsed", R"(<ControlState windowposx="10" windowposy="40"><panel collapsed="1"/></ControlState>)",
         {10, 40, 0, 0}, false, true, 0, 1},
        {"far outside: centred instead", R"(<ControlState windowposx="5000" windowposy="40"/>)", {860, 0, 0, 0},
         false, true, 0, 1},
        {"damaged", R"(<ControlState windowposx="10" windowposy=)", {860, 0, 0, 0}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        StateWindow w;
        // Without this, every case would start expanded, and a file that leaves the panel alone
        // could not be told apart from one that expands it.
        w.panel->SetCollapsed(true); // as a description may leave it
        // Without an element the panel keeps its state: only its element's
        // lack of "collapsed" expands it.
        WriteText(w.window.GetStateFilePath(), c.file);
        w.window.Show();
        const MRectT<int> frame = test.system.GetFrame(&w.window);
        EXPECT_EQ(frame.x1, c.frame.x1) << c.what;
        // A y1 of 0 in a case means the value is not checked; the centred cases leave y unchecked.
        if (c.frame.y1 > 0) {
            EXPECT_EQ(frame.y1, c.frame.y1) << c.what;
        }
        if (c.frame.x2 > 0) {
            EXPECT_EQ(frame.x2 + 1 - frame.x1, c.frame.x2) << c.what;
        }
        if (c.frame.y2 > 0) {
            EXPECT_EQ(frame.y2 + 1 - frame.y1, c.frame.y2) << c.what;
        }
        EXPECT_EQ(w.window.IsMaximized(), c.maximized) << c.what;
        // For the damaged file, only the position and the maximized state are compared.
        if (std::string(c.what) != "damaged") {
            EXPECT_EQ(w.panel->IsCollapsed(), c.panelCollapsed) << c.what;
            EXPECT_EQ(w.keeper->kept, c.kept) << c.what;
            EXPECT_EQ(w.keeper->defaults, c.defaults) << "a missing element resets to the defaults: " << c.what;
        }
    }
}

// Collects the text of every debug report while the hook below is installed.
std::string gReported;
void WindowStateRecordReport(const MString& text) { gReported += Native(text); }

TEST(WindowState, AFailedWriteLeavesThePreviousFileWholeAndIsReported)
{
    gui_test::TestWindows test;
    StateWindow w;
    w.window.Show();
    const MString path = w.window.GetStateFilePath();
    WriteText(path, "<ControlState windowposx=\"1\"/>");
    const std::string previous = ReadText(path);
    // Files may not grow past 16 bytes: the new state cannot be written.
    struct rlimit saved;
    // The current limit is saved so it can be put back. SIGXFSZ is ignored, so a write past the
    // limit fails instead of ending the process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    gReported.clear();
    // The old hook and limit are restored before any check, so a failing check does not leave them
    // changed.
    const MDebugReportHook oldHook = SetDebugReportHook(WindowStateRecordReport);
    w.window.SaveStateFile();
    SetDebugReportHook(oldHook);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // An unchanged previous file shows the save did not write over it in place.
    EXPECT_EQ(ReadText(path), previous);
    EXPECT_NE(gReported.find("The window state could not be saved"), std::string::npos) << gReported;
}

}  // namespace
