// The GPU settings window run modally on the headless system: scripted clicks
// on its boxes and its Close button, what it shows, the level and "GPU.xml"
// it leaves, and the information box that reports a change.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlContent.h"
#include "platform/carbon/EventLoop.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Only the low byte of each character is kept, which is enough for the ASCII ids, titles and texts
// compared here.
std::string GPUWindowText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += char(text.GetChar(i) & 0xFF);
    return out;
}

// Watches the modal runs from a timer of the main loop: on the GPU window's
// first step it records what the window shows and queues the clicks; on an
// information box it records the box's text (the box then ends when the
// input runs out). The loop runs on virtual time, so the timer fires at
// every step of a modal run.
class GPUWindowScript {
public:
    // Virtual time is switched on before the timer is installed, so it fires at each step of the
    // modal run rather than on wall-clock time.
    GPUWindowScript(gui_test::TestWindows& test, std::vector<std::string> clicks, bool close)
        : fTest(test), fClicks(std::move(clicks)), fClose(close)
    {
        MainEventLoopSetVirtualTime(true);
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0.025, &Step, this, &fTimer);
    }
    ~GPUWindowScript()
    {
        // The timer is removed before virtual time is switched off, because it holds a pointer to
        // this object.
        RemoveEventLoopTimer(fTimer);
        MainEventLoopSetVirtualTime(false);
    }
    // Copies are deleted because the timer is registered with this object's address.
    GPUWindowScript(const GPUWindowScript&) = delete;
    GPUWindowScript& operator=(const GPUWindowScript&) = delete;

    // The boxes' ids top to bottom and the ids of those checked.
    std::vector<std::string> boxes, checked;
    std::string caption;
    bool hasCloseButton = false;
    std::vector<std::string> infoTexts;

private:
    static void Step(EventLoopTimerRef, void* self) { static_cast<GPUWindowScript*>(self)->Look(); }

    // The topmost window is the last one in the list; an information box on top is recorded once,
    // and the GPU window is scripted only the first time it is found on top.
    void Look()
    {
        const MPointerList<MControl>& windows = fTest.windows.GetWindows();
        MControl* top = windows.GetCount() > 0 ? windows[windows.GetCount() - 1] : nullptr;
        if (auto* box = dynamic_cast<MMessageDialogWindow*>(top)) {
            if (box != fSeenBox) {
                fSeenBox = box;
                infoTexts.push_back(GPUWindowText(dynamic_cast<MControlContent*>(box->GetInfo())->GetContent().GetText()));
            }
            return;
        }
        if (!top || GPUWindowText(top->GetId()) != "GPU" || fScripted)
            return;
        // Set before any click is queued, so later timer steps do not queue the clicks a second
        // time.
        fScripted = true;
        caption = fTest.system.GetRecord(top)->title;
        MButton* close = nullptr;
        std::vector<MCheckBox*> found;
        for (int32_t i = 0; i < top->GetChildCount(); ++i) {
            MControl* child = top->GetChild(i);
            if (auto* box = dynamic_cast<MCheckBoxWithInfo*>(child))
                found.push_back(box);
            else if (GPUWindowText(child->GetId()) == "closebutton")
                close = dynamic_cast<MButton*>(child);
        }
        // Sorting by vertical origin gives the top-to-bottom order that the test expects as Full,
        // Basic, Disabled.
        std::sort(found.begin(), found.end(),
                  [](MControl* a, MControl* b) { return a->GetOrigin().y < b->GetOrigin().y; });
        for (MCheckBox* box : found) {
            boxes.push_back(GPUWindowText(box->GetId()));
            if (box->GetState() == 1)
                checked.push_back(boxes.back());
        }
        hasCloseButton = close != nullptr;
        // Clicks are queued in the order given, so the last box clicked is the one left checked;
        // ids that match no box are skipped.
        for (const std::string& id : fClicks)
            for (MCheckBox* box : found)
                if (GPUWindowText(box->GetId()) == id)
                    Click(top, box);
        // Close is clicked after the boxes; without it the input runs out and the window ends as a
        // cancel.
        if (fClose && close)
            Click(top, close);
    }
    // Move, press and release are posted 3 pixels inside the control's origin, offset by the
    // window's frame, and are queued on the display for the modal run to take in turn.
    void Click(MControl* window, MControl* control)
    {
        const MRectT<int> frame = fTest.system.GetFrame(window);
        for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}) {
            OffscreenInput input;
            input.kind = kind;
            input.window = fTest.system.GetWindowNumber(window);
            input.x = frame.x1 + control->GetOrigin().x + 3;
            input.y = frame.y1 + control->GetOrigin().y + 3;
            fTest.system.GetDisplay().PostInput(input);
        }
    }

    gui_test::TestWindows& fTest;
    std::vector<std::string> fClicks;
    bool fClose;
    bool fScripted = false;
    MMessageDialogWindow* fSeenBox = nullptr;
    EventLoopTimerRef fTimer = nullptr;
};

struct GPUWindowCase {
    const char* what;
    int32_t levelBefore;
    std::vector<std::string> clicks;
    bool close; // false: the input runs out (cancel)
    std::vector<std::string> checkedShown;
    // The value ShowGPUSettings returns.
    bool changed;
    int32_t levelAfter;
    // The expected text of the information box.
    const char* info; // null: no box, no file
};

// Lets gtest print a failing case by its description instead of as raw bytes.
void PrintTo(const GPUWindowCase& c, std::ostream* out) { *out << c.what; }

const char* const kGPUDisabledText = "GPU acceleration has been disabled. Please restart your host. Note that "
                                     "non-accelerated graphics will require much more CPU power and will probably "
                                     "look slightly different.";
const char* const kGPUBasicText = "Basic GPU acceleration has been enabled. Please restart your host.";
const char* const kGPUFullText = "GPU acceleration has been enabled. Please restart your host.";

const GPUWindowCase kGPUWindowCases[] = {
    {"full to disabled", 1, {"Disabled"}, true, {"Full"}, true, 0, kGPUDisabledText},
    {"disabled to basic", 0, {"Basic"}, true, {"Disabled"}, true, 2, kGPUBasicText},
    {"basic to full, closed by the input running out", 2, {"Full"}, false, {"Basic"}, true, 1, kGPUFullText},
    {"the last box clicked wins", 0, {"Full", "Disabled", "Basic"}, true, {"Disabled"}, true, 2, kGPUBasicText},
    {"the level already set", 2, {"Basic"}, true, {"Basic"}, false, 2, nullptr},
    {"nothing clicked", 1, {}, true, {"Full"}, false, 1, nullptr},
    // A hand-edited level outside 0..2 checks no box; closing without a
    // choice keeps it and writes nothing.
    {"a level outside 0..2, no choice", 7, {}, true, {}, false, 7, nullptr},
    {"a level outside 0..2, a choice", 7, {"Full"}, true, {}, true, 1, kGPUFullText},
};

class WindowsGPUSettingsWindow : public ::testing::TestWithParam<GPUWindowCase> {};

TEST_P(WindowsGPUSettingsWindow, ChoiceByScriptedClicks)
{
    const GPUWindowCase& c = GetParam();
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    gui_test::PlaceFixed(new MControl(&owner, "field"), {0, 0}, {60, 30});
    owner.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
    owner.Show();
    // The level is set directly, with no file, before the window is opened.
    MWindows::SetGPULevel(c.levelBefore);
    const std::filesystem::path file(GPUWindowText(test.windows.GetGPUSettingsPath()));
    bool changed = false;
    {
        GPUWindowScript script(test, c.clicks, c.close);
        // Runs the window modally until it closes; the script's timer is what supplies the clicks
        // during the run.
        changed = test.windows.ShowGPUSettings(&owner);
        EXPECT_EQ(script.caption, "GPU settings");
        EXPECT_EQ(script.boxes, (std::vector<std::string>{"Full", "Basic", "Disabled"}));
        EXPECT_TRUE(script.hasCloseButton);
        EXPECT_EQ(script.checked, c.checkedShown);
        EXPECT_EQ(script.infoTexts, c.info ? std::vector<std::string>{c.info} : std::vector<std::string>{});
    }
    // The level is read before being reset to 0, so the next case starts from 0 whatever the
    // expectations below find.
    const int32_t levelAfter = MWindows::GetGPULevel();
    MWindows::SetGPULevel(0);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(levelAfter, c.levelAfter);
    // Only a change writes the file, so the file exists exactly when an information box was
    // expected.
    EXPECT_EQ(std::filesystem::exists(file), c.info != nullptr);
    if (c.info) {
        std::ifstream in(file);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(written.find("Enable=\"" + std::to_string(c.levelAfter) + "\""), std::string::npos) << written;
    }
    // Only the owner should remain once the modal run is over.
    EXPECT_EQ(test.windows.GetWindows().GetCount(), 1) << "the window and the box are gone";
}

// The case descriptions become test names, with every character that is not a letter or digit
// turned into '_': "full to disabled" becomes full_to_disabled.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsGPUSettingsWindow, ::testing::ValuesIn(kGPUWindowCases),
                         [](const ::testing::TestParamInfo<GPUWindowCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
