// The help page behind F1 and the caption's "Help" button: what it lists,
// which control it is about, when it shows nothing, the caption's help
// marker, and the "Display in web browser" road to the package.

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MBuffer.h"
#include "core/MEvent.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "gui/MGUIMessage.h"
#include "gui/MHelpPopup.h"
#include "gui/MSTMLContent.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "platform/files/Files.h"
#include "platform/windowsystem/OffscreenWindows.h"
#include "gui/MLayout.h"
#include "gui/MLayouts.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "tests/gui/DocumentationTestSupport.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

std::string HelpUtf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}

// Every expected page that is not empty starts with these tag sets. The test compares whole pages,
// so any change to their text or order shows up in every case.
const std::string kTags =
    "<tagset name=\"name\"><b><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset>";
// The separator that comes before each help text listed on an expected page.
const std::string kSpacer = "<justify><s/></justify>";
// The expected pages that list plain help texts end with this hint. The pages that end in a usage
// section have no hint.
const std::string kHint =
    "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is "
    "captured by another application, try using Ctrl+F1 or Ctrl+H.</cgreen></i></p>";
// The heading put before a control's own help, but only when a usage section follows it, as in the
// knob case.
const std::string kMeaning = "<center invert=1 singleline=1><l2>Control meaning</l2></center>";
// The heading of the usage section that a control's generated documentation adds to its page.
const std::string kUsage = "<center invert=1 singleline=1><l2>General control usage</l2></center>";

// A filled control whose generated documentation adds a usage text and two usage items. This makes
// the assembled page end with a "General control usage" section.
class UsageControl : public FilledControl {
public:
    UsageControl(MControl* parent, const MString& id) : FilledControl(parent, id, {0, 0, 0, 255}) {}
    // Calls the base first, so whatever it writes stays on the item, then adds the usage text.
    // Each kControlItem sub-item comes out on the page as one <li>, in the order added: Drag, then
    // Wheel.
    void GenerateDoc(MXMLItem* item) override
    {
        MControl::GenerateDoc(item);
        item->SetAttribute(MDocumentationNames::kControl, "Knobs turn.");
        item->AddSubItem(MDocumentationNames::kControlItem)->text = "Drag.";
        item->AddSubItem(MDocumentationNames::kControlItem)->text = "Wheel.";
    }
};

// One record for each help window that the watch reads.
struct HelpCall {
    // "stml" when the content carries an STML page, which is the case for real help. Otherwise it
    // is the plain text as UTF-8, such as the sorry message.
    std::string page; // "stml" for a page, else the plain text
    bool withButton;
    // The help window's minimal client width. The F1 case expects 400.
    int32_t minimalWidth;
    // Whether the help window has the AutoSaveState flag set.
    bool savesState;
    // The button ids joined by commas. It stays empty when the window has no button layout.
    std::string buttonRow; // the ids of the button row, in order
};

// Reads the help window of the next modal run and, when asked, presses its
// "Display in web browser" button with the mouse.
class HelpWindowWatch {
public:
    // fRun is declared last, so it is built after the references and fPress that Read uses. Read
    // runs during the next modal run. fPress is copied here, so changing the presenter's flag
    // after this has no effect on this watch.
    HelpWindowWatch(gui_test::TestWindows& test, std::vector<HelpCall>& calls, bool press)
        : fTest(test), fCalls(calls), fPress(press), fRun([this] { Read(); })
    {
    }

private:
    // Reads the newest window and records its page, width, flag and buttons. It then optionally
    // clicks "Generate", the button whose id marks the browser button.
    void Read()
    {
        const MPointerList<MControl>& windows = fTest.windows.GetWindows();
        // The help window is taken to be the last one in the window list, the one opened by the
        // modal run.
        auto* window = dynamic_cast<MViewerWindow*>(windows[windows.GetCount() - 1]);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetId(), "help");
        const MContent content = window->GetViewer()->GetStatic()->GetContent();
        HelpCall call{GetContentSTML(content) ? "stml" : HelpUtf8(content.GetText()), false,
                      window->GetMinimalClientSize().x, window->HasFlag(MControlFlag::AutoSaveState), ""};
        MControl* generate = nullptr;
        // The row is walked in layout order. The F1 case relies on this to see "Generate" before
        // "okbutton".
        if (MLayout* row = window->GetButtons().layout) {
            for (int32_t i = 0; i < row->GetControlCount(); ++i) {
                call.buttonRow += (i ? "," : "") + HelpUtf8(row->GetControl(i)->GetId());
                if (row->GetControl(i)->GetId() == "Generate")
                    generate = row->GetControl(i);
            }
        }
        // A sorry page has no "Generate" button, so withButton is false there.
        call.withButton = generate != nullptr;
        fCalls.push_back(call);
        // The click is only posted when asked. The modal loop then handles it as a mouse click on
        // the button.
        if (generate && fPress) {
            const MRectT<int> frame = fTest.system.GetFrame(window);
            OffscreenInput input;
            input.window = fTest.system.GetWindowNumber(window);
            // The point lands 3 pixels inside the button's top-left corner. For example, a frame
            // at x 100 and a button origin of 250 give x 353.
            input.x = frame.x1 + generate->GetOrigin().x + 3;
            input.y = frame.y1 + generate->GetOrigin().y + 3;
            // Move comes first, so the pointer is already over the button when the press and
            // release arrive.
            for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}) {
                input.kind = kind;
                fTest.system.GetDisplay().PostInput(input);
            }
        }
    }

    gui_test::TestWindows& fTest;
    std::vector<HelpCall>& fCalls;
    bool fPress;
    gui_test::DuringModalRun fRun;
};

// Each case pairs a control with the whole page that AssembleHelpPage must build for it. An empty
// string means there is no page.
TEST(HelpPage, ListsWhatThePartExamplesShow)
{
    struct Case {
        const char* what;
        std::string page;
    };
    gui_test::TestWindows test;
    MControl window(nullptr, "w");
    // A knob panel with help whose label uses it.
    MControl* panel = new MControl(&window, "panel");
    panel->SetHelp("Panel help.");
    MControl* label = new MControl(panel, "label");
    label->SetHelp("Label help.");
    // With UseParentHelp, the page lists the parent's help first and then the label's own help,
    // each after a spacer.
    label->SetFlag(MControlFlag::UseParentHelp);
    // A panel without help: its children's help, then the hint.
    MControl* quiet = new MControl(&window, "quiet");
    // A child without help adds nothing to its parent's page.
    new MControl(quiet, "none");
    (new MControl(quiet, "one"))->SetHelp("One.");
    MControl* hidden = new MControl(quiet, "hidden");
    hidden->SetHelp("Hidden.");
    // A hidden child's help is left out of the page.
    hidden->SetVisible(false);
    MControl* group = new MControl(quiet, "group");
    // For a help container, its children's help is listed but its own is not.
    group->SetFlag(MControlFlag::HelpContainer);
    group->SetHelp("Group's own help is not listed.");
    (new MControl(group, "inner"))->SetHelp("Inner.");
    // A knob with a usage text and two items.
    MControl* knob = new UsageControl(&window, "knob");
    knob->SetHelp("Knob help.");
    // A usage control without help of its own: the page is only the tags and the usage section,
    // with no meaning heading and no hint.
    MControl* bare = new UsageControl(&window, "bare");
    // Nothing at all.
    MControl* empty = new MControl(&window, "empty");
    // Caption buttons: shown with help, shown without, hidden with help.
    MControl* captioned = new MControl(&window, "captioned");
    // Three caption buttons. Only the first one's help, "Presets.", appears on the page: the
    // second has no text, and the third is the hidden case.
    for (const auto& [help, flags] : {std::pair{"Presets.", 5}, {"", 5}, {"Not shown.", 4}}) {
        auto* button = new MCaptionButton(MContent("b"), false);
        button->SetHelp(help);
        button->SetFlags(uint8_t(flags));
        captioned->AddCaptionButton(button);
    }
    // The usage section as expected: the usage text, then each item wrapped in <li>, inside one
    // table row.
    const std::string usage = kUsage + "<tr><td><justify></justify>Knobs turn.<li>Drag.</li><li>Wheel.</li></td></tr>";

    const std::pair<MControl*, Case> cases[] = {
        {label, {"use parent help", kTags + kSpacer + "Panel help." + kSpacer + "Label help." + kHint}},
        {quiet, {"children's help", kTags + kSpacer + "One." + kSpacer + "Inner." + kHint}},
        {knob, {"usage", kTags + kMeaning + kSpacer + "Knob help.<p/>" + usage}},
        {bare, {"usage alone", kTags + usage}},
        {empty, {"nothing", ""}},
        {captioned, {"caption buttons", kTags + kSpacer + "Presets." + kHint}},
    };
    // Pages are compared as UTF-8 text, and the case name is printed on a mismatch.
    for (const auto& [control, c] : cases)
        EXPECT_EQ(HelpUtf8(AssembleHelpPage(control)), c.page) << c.what;
}

// A window at (100, 100) with a control "helped" (help text) and "silent"
// (none) side by side.
struct HelpWindow {
    gui_test::VirtualMainLoopTime time;
    gui_test::TestWindows test;
    struct {
        std::vector<HelpCall> calls;
        bool pressBrowserButton = false;
    } presenter;
    std::unique_ptr<HelpWindowWatch> watch;
    // window is declared after test and time, so it is destroyed before them.
    MControl window{nullptr, "HelpWindow"};
    FilledControl* helped = new FilledControl(&window, "helped", {0, 0, 200, 255});
    FilledControl* silent = new FilledControl(&window, "silent", {0, 200, 0, 255});

    // The help texts and places are set before InitAsWindow. Screen centring is switched off so
    // the window stays at (100, 100). LaunchRecordsTake empties the launch records, so each test
    // sees only the launches it causes.
    HelpWindow()
    {
        // The help uses a <name> tag, so the page comes out as STML rather than plain text.
        helped->SetHelp("<name>Helped</name> does things.");
        helped->SetControlType(6);
        PlaceFixed(helped, {10, 10}, {40, 20});
        PlaceFixed(silent, {60, 10}, {40, 20});
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {120, 60}, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        PlaceFixed(&window, {100, 100}, {120, 60});
        window.PrepareWindowForDisplay();
        window.Show();
        LaunchRecordsTake();
    }
    // Watches the next help window.
    void Arm() { watch = std::make_unique<HelpWindowWatch>(test, presenter.calls, presenter.pressBrowserButton); }
    // Arms a fresh watch, puts the pointer 2 pixels inside the control, and presses and releases
    // F1. ProcessEvents then runs the events, so any help window opens and is read within this
    // call.
    void F1Over(MControl* control)
    {
        Arm();
        const MRectT<int> frame = test.system.GetFrame(&window);
        OffscreenInput input;
        input.window = test.system.GetWindowNumber(&window);
        input.kind = OffscreenInput::Move;
        // For example, a frame at x 100 and the helped control's origin at 10 give x 112.
        input.x = frame.x1 + control->GetOrigin().x + 2;
        input.y = frame.y1 + control->GetOrigin().y + 2;
        test.system.GetDisplay().PostInput(input);
        input.kind = OffscreenInput::Key;
        input.key = kKeyF1;
        test.system.GetDisplay().PostInput(input);
        input.kind = OffscreenInput::KeyRelease;
        test.system.GetDisplay().PostInput(input);
        test.system.ProcessEvents(&window);
    }
};

TEST(HelpPopup, F1ShowsThePageOfTheControlUnderThePointerOrNothing)
{
    HelpWindow w;
    // The helped control has help, so exactly one help window is read, with the browser button and
    // the OK button.
    w.F1Over(w.helped);
    ASSERT_EQ(w.presenter.calls.size(), 1u);
    EXPECT_EQ(w.presenter.calls[0].page, "stml");
    EXPECT_TRUE(w.presenter.calls[0].withButton);
    EXPECT_EQ(w.presenter.calls[0].buttonRow, "Generate,okbutton") << "the browser button comes first";
    EXPECT_EQ(w.presenter.calls[0].minimalWidth, 400);
    EXPECT_FALSE(w.presenter.calls[0].savesState);
    EXPECT_EQ(w.test.windows.GetWindows().GetCount(), 1) << "the help window is gone";
    // A new watch is armed, but no help window opens for a control without help, so the call count
    // stays at one.
    w.F1Over(w.silent);
    EXPECT_EQ(w.presenter.calls.size(), 1u) << "F1 over a control without help shows nothing";
    EXPECT_TRUE(LaunchRecordsTake().empty()) << "closing the help window opens nothing";
}

TEST(HelpPopup, TheCaptionButtonSaysSorryWhereThereIsNoHelp)
{
    HelpWindow w;
    // With the only child's help cleared, nothing in the window has help. The caption button then
    // shows the plain sorry text, with no browser button.
    w.helped->SetHelp("");
    w.Arm();
    MControl::OnHelpCaptionButtonClick(&w.window);
    ASSERT_EQ(w.presenter.calls.size(), 1u);
    EXPECT_FALSE(w.presenter.calls[0].withButton);
    EXPECT_EQ(w.presenter.calls[0].page, "Sorry, no help is defined for this control.");
    // The keyboard path does not show the sorry text, so no second call is recorded.
    w.window.ShowHelp(0, &w.window);
    EXPECT_EQ(w.presenter.calls.size(), 1u) << "from the keyboard nothing is shown";
}

TEST(HelpPopup, TheBrowserButtonWritesThePackageAndOpensIt)
{
    HelpWindow w;
    w.presenter.pressBrowserButton = true;
    w.F1Over(w.helped);
    // Only the ICLaunchURL records matter here. Other launch calls are skipped.
    const std::vector<LaunchRecord> records = LaunchRecordsTake();
    std::vector<std::string> urls;
    for (const LaunchRecord& record : records)
        if (record.call == "ICLaunchURL")
            urls.push_back(record.argument);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].rfind("file://", 0), 0u);
    // The last 17 characters are exactly "/helped/index.htm": the package folder is named after
    // the control's id.
    EXPECT_EQ(urls[0].substr(urls[0].size() - 17), "/helped/index.htm");
    EXPECT_TRUE(std::filesystem::exists(urls[0].substr(7)));
}

TEST(HelpPopup, AFailedBrowserPackageShowsTheErrorBoxAndOpensNothing)
{
    HelpWindow w;
    w.presenter.pressBrowserButton = true;
    // A file where the documentation folder of the control should be.
    std::ofstream(std::filesystem::path(HelpUtf8(GetDocumentationsFolder())) / "helped") << "in the way";
    // Records the texts of the error boxes shown while it lives.
    gui_test::ErrorBoxWatch errors(w.test);
    w.F1Over(w.helped);
    ASSERT_EQ(errors.GetTexts().size(), 1u);
    // The error text names the control whose package failed.
    EXPECT_NE(errors.GetTexts()[0].find("helped"), std::string::npos) << errors.GetTexts()[0];
    // When writing the package fails, no URL launch is recorded at all.
    for (const LaunchRecord& record : LaunchRecordsTake())
        EXPECT_NE(record.call, "ICLaunchURL");
}

// Each case builds a window, sets the show-help flag and prepares it for display. It then checks
// whether preparing kept the flag.
TEST(HelpPopup, TheHelpMarkerIsDroppedWhereThereIsNothingToShow)
{
    struct Case {
        const char* what;
        void (*build)(MControl& window);
        bool keeps;
    };
    const Case cases[] = {
        {"no help anywhere", [](MControl& window) { new MControl(&window, "child"); }, false},
        {"own help", [](MControl& window) { window.SetHelp("Help."); }, true},
        {"a child with help", [](MControl& window) { (new MControl(&window, "c"))->SetHelp("C."); }, true},
        {"a hidden child with help",
         [](MControl& window) {
             MControl* child = new MControl(&window, "c");
             child->SetHelp("C.");
             child->SetVisible(false);
         },
         false},
        {"a help container child", [](MControl& window) { (new MControl(&window, "c"))->SetFlag(MControlFlag::HelpContainer); },
         true},
        {"a shown caption button with help",
         [](MControl& window) {
             auto* button = new MCaptionButton(MContent("?"), false);
             button->SetHelp("Button.");
             window.AddCaptionButton(button);
         },
         true},
        {"a hidden caption button with help",
         [](MControl& window) {
             auto* button = new MCaptionButton(MContent("?"), false);
             button->SetHelp("Button.");
             button->SetFlags(MCaptionButton::Documented);
             window.AddCaptionButton(button);
         },
         false},
        {"a help container itself",
         [](MControl& window) {
             window.SetFlag(MControlFlag::HelpContainer);
             (new MControl(&window, "c"))->SetHelp("C.");
         },
         false},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MControl window(nullptr, "w");
        c.build(window);
        window.SetCaptionType(2);
        // The flag is set before PrepareWindowForDisplay, so what the test reads afterwards is
        // what preparing decided to keep.
        window.SetHelpFlags(window.GetHelpFlags() | MControl::kShowHelpFlag);
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {50, 50}, false);
        window.PrepareWindowForDisplay();
        EXPECT_EQ((window.GetHelpFlags() & MControl::kShowHelpFlag) != 0, c.keeps) << c.what;
    }
}

// Shows what the caption's help button does under modifier combinations, both inside and outside
// documentation mode.
TEST(HelpPopup, CaptionButtonModifiersMakeThePDFOrTheScreenshot)
{
    HelpWindow w;
    const uint8_t command = kModCommand, option = kModOption, shift = kModShift;
    auto errors = std::make_unique<gui_test::ErrorBoxWatch>(w.test);
    // PATH is saved and pointed at a folder under the test home, so the PDF converter cannot be
    // found. It is restored at the end of the PDF part.
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", (w.test.home.GetRoot() / "no-converter").c_str(), 1);

    // Command, option and shift are all held for the PDF part.
    w.test.system.GetDisplay().SetButtonsAndModifiers(command | option | shift);
    w.Arm();
    // Outside documentation mode, the modifiers make no difference and the ordinary help page is
    // shown.
    MControl::OnHelpCaptionButtonClick(&w.window);
    EXPECT_EQ(w.presenter.calls.size(), 1u) << "outside documentation mode: the help page";
    w.test.windows.SetDocumentationMode(true);
    // The watch is dropped. In documentation mode no help window is expected, so the call count
    // must stay at one.
    w.watch.reset();
    MControl::OnHelpCaptionButtonClick(&w.window);
    EXPECT_EQ(w.presenter.calls.size(), 1u);
    // The PDF attempt fails without a converter and shows exactly one error box.
    EXPECT_EQ(errors->GetTexts().size(), 1u) << "the PDF was attempted without a converter";
    // The error watch is ended before documentation mode is switched off again.
    errors.reset();
    w.test.windows.SetDocumentationMode(false);
    setenv("PATH", saved.c_str(), 1);

    const std::filesystem::path shots = w.test.home.GetRoot() / "data";
    // Counts .png files anywhere under the data folder whose parent folder is named SCREENSHOTS.
    auto pictures = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(shots))
            count += entry.path().extension() == ".png" && entry.path().parent_path().filename() == "SCREENSHOTS";
        return count;
    };
    // With command, option and shift held, a right click makes no screenshot.
    MControl::OnHelpCaptionButtonRightClick(&w.window);
    EXPECT_EQ(pictures(), 0) << "command, option and shift: no screenshot";
    // With command and shift held, a right click makes exactly one screenshot.
    w.test.system.GetDisplay().SetButtonsAndModifiers(command | shift);
    MControl::OnHelpCaptionButtonRightClick(&w.window);
    EXPECT_EQ(pictures(), 1);
    // Modifiers are cleared so that later input in this display is not affected.
    w.test.system.GetDisplay().SetButtonsAndModifiers(0);
}

}  // namespace
