// Buttons driven by scripted input: clicks, switching, radio groups and
// their repaints, default and standard buttons in modal runs, saved state,
// and the repeater's clicks on the virtual clock.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "gui/MDocumentation.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/io/XMLTestSupport.h"
#include "values/MGUIEnumerations.h"

namespace {

using basic_test::ControlsWindow;

// Counts the button's click events and notes whether it was switched on
// when each one ran.
struct ClickLog : MEventTarget {
    // `IsSwitched` is read when the handler runs, so the log shows the state the handlers see,
    // after any toggle.
    MButton* button = nullptr;
    std::vector<bool> switched;
    void Clicked(MOnClickParams*) { switched.push_back(button->IsSwitched()); }
    void Attach(MButton* to)
    {
        button = to;
        to->OnButtonClick.AddHandler(this, &ClickLog::Clicked);
    }
};

struct ButtonWindow {
    ControlsWindow w;
    // Default member initialisers run in declaration order, so `w` exists before the button and
    // `other` are placed in its window.
    MButton* button = w.Place(new MButton(&w.window, "b", MContent::FromText("Go")), {10, 10}, {60, 20});
    MControl* other = w.Place(new MControl(&w.window, "o"), {100, 10}, {60, 20});
    ClickLog log;
    // Attached once the button exists. `log.switched.size()` is the number of clicks.
    ButtonWindow() { log.Attach(button); }
};

TEST(ButtonInput, AClickNeedsThePressAndTheReleaseOnTheButton)
{
    struct Case {
        const char* what;
        void (*script)(ButtonWindow&);
        size_t clicks;
    };
    // A click needs both the press and the release on the button. From the keyboard only Return
    // clicks, and only on its release; `Key(kKeyReturn, false)` queues the press alone.
    const Case cases[] = {
        {"press and release inside", [](ButtonWindow& b) { b.w.Click(b.button); }, 1},
        {"released outside", [](ButtonWindow& b) { b.w.Press(b.button); b.w.Move(b.other); b.w.Release(); }, 0},
        {"Return with the focus", [](ButtonWindow& b) { b.button->SetFocus(); b.w.Key(kKeyReturn); }, 1},
        {"space does nothing", [](ButtonWindow& b) { b.button->SetFocus(); b.w.Key(kKeySpace); }, 0},
        {"the key down alone", [](ButtonWindow& b) { b.button->SetFocus(); b.w.Key(kKeyReturn, false); }, 0},
    };
    for (const Case& c : cases) {
        ButtonWindow b;
        b.w.Show();
        c.script(b);
        b.w.Run();
        EXPECT_EQ(b.log.switched.size(), c.clicks) << c.what;
    }
}

TEST(ButtonInput, PressModesLastFromThePressToTheRelease)
{
    ButtonWindow b;
    b.w.Show();
    b.w.Press(b.button);
    b.w.Run();
    EXPECT_TRUE(b.button->GetMode() & MButton::kMousePressed);
    EXPECT_TRUE(b.button->GetPaintState() & 8) << "painted pressed";
    // The record keeps every cursor set; the last one is the cursor shown while pressed.
    EXPECT_EQ(b.w.test.system.GetRecord(&b.w.window)->cursors.back(), 4) << "the link cursor";
    // Moving off before the release: the pressed mode and pressed painting both end at the
    // release, without a click.
    b.w.Move(b.other);
    b.w.Release();
    b.w.Run();
    EXPECT_FALSE(b.button->GetMode() & MButton::kMousePressed);
    EXPECT_FALSE(b.button->GetPaintState() & 8);
}

TEST(ButtonInput, ASwitchableButtonTogglesBeforeItsHandlersRun)
{
    ButtonWindow b;
    b.button->SetMode(MButton::kSwitchable, true);
    basic_test::NotifyCounter changes;
    b.button->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
    b.w.Show();
    for (int32_t i = 0; i < 3; ++i) {
        b.w.Click(b.button);
        b.w.Run();
    }
    // Switched on, off, on: each handler already sees the new state, so the toggle happens before
    // the handlers run.
    EXPECT_EQ(b.log.switched, (std::vector<bool>{true, false, true}));
    // `OnChange` fires once for each toggle.
    EXPECT_EQ(changes.count, 3);
    EXPECT_TRUE(b.button->GetPaintState() & 8) << "a switched button is painted pressed";
}

TEST(ButtonInput, ReturnOnTheWindowClicksTheDefaultButtonOnKeyUp)
{
    ButtonWindow b;
    b.button->MakeDefault();
    b.w.Show();
    b.other->SetFocus();
    // The focus is on the other control, so the window routes Return to the default button. The
    // key down only sets `kKeyPressed`.
    b.w.Key(kKeyReturn, false);
    b.w.Run();
    EXPECT_TRUE(b.log.switched.empty()) << "nothing on the key down";
    EXPECT_TRUE(b.button->GetMode() & MButton::kKeyPressed);
    // Queues another down and up; the click comes with the key up.
    b.w.Key(kKeyReturn);
    b.w.Run();
    EXPECT_FALSE(b.log.switched.empty()) << "clicked on the key up";
}

// Three buttons with switched values 0, 1 and 2 sharing one group value.
struct RadioWindow {
    ControlsWindow w;
    // Starts at 0, so button 0 (switched value 0) is the selected one from the start.
    int32_t group = 0;
    MButton* buttons[3];
    RadioWindow()
    {
        for (int32_t i = 0; i < 3; ++i) {
            buttons[i] = w.Place(new MButton(&w.window, MString::FromInteger(i)), {10 + 70 * i, 10}, {60, 20});
            buttons[i]->SetSwitchedValue(i);
            buttons[i]->SetMode(MButton::kSwitchable, true);
            buttons[i]->SetRadioGroup(&group);
        }
        w.Show();
    }
    // Which buttons have a repaint pending, in button order.
    std::vector<bool> Pending()
    {
        std::vector<bool> pending;
        for (MButton* button : buttons)
            pending.push_back(button->GetPaintingInfo().hasPending);
        return pending;
    }
};

TEST(RadioButtons, SelectingAButtonRepaintsTheOneDeselected)
{
    RadioWindow r;
    EXPECT_TRUE(r.buttons[0]->IsSwitched());
    r.w.Click(r.buttons[2]);
    r.w.Run();
    EXPECT_EQ(r.group, 2);
    // Both the newly selected button 2 and the deselected button 0 wait for a repaint; button 1
    // did not change and has none.
    EXPECT_EQ(r.Pending(), (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(r.buttons[0]->IsSwitched());
    EXPECT_FALSE(r.buttons[0]->GetPaintState() & 8) << "painted raised again";

    // Clears the pending repaints and paints, so the next click starts from a clean window.
    r.w.Settle();
    r.w.Click(r.buttons[2]);
    r.w.Run();
    EXPECT_EQ(r.group, 2) << "a second click keeps the selection";

    // Once unswitchable, a click on the selected button switches it off, and the group takes -1:
    // no selection.
    r.buttons[2]->SetMode(MButton::kUnswitchable, true);
    r.w.Click(r.buttons[2]);
    r.w.Run();
    EXPECT_EQ(r.group, -1) << "an unswitchable selection switches off";
}

TEST(RadioButtons, TheRingSurvivesAMemberDying)
{
    RadioWindow r;
    // Deleting button 1 takes it out of the ring; the ring then links 0 and 2 to each other.
    delete r.buttons[1];
    // Selecting 2 outside any input still marks the deselected button 0 for a repaint.
    r.buttons[2]->SetSwitched(true);
    EXPECT_EQ(r.group, 2);
    EXPECT_TRUE(r.buttons[0]->GetPaintingInfo().hasPending);
    EXPECT_EQ(r.buttons[0]->GetNextInGroup(), r.buttons[2]);
    EXPECT_EQ(r.buttons[2]->GetNextInGroup(), r.buttons[0]);
    // With 0 leaving the group, 2 is alone, and its ring points back to itself.
    r.buttons[0]->SetRadioGroup(nullptr);
    EXPECT_EQ(r.buttons[2]->GetNextInGroup(), r.buttons[2]);
}

TEST(StandardButtons, CloseTheirModalRunWithTheirValue)
{
    struct Case {
        MButton::StandardKind kind;
        const char* text;
        int32_t result;
    };
    // Close ends the run as Cancel; each other kind ends it with its own value.
    const Case cases[] = {
        {MButton::kOk, "Ok", MModalValue::Ok},    {MButton::kCancel, "Cancel", MModalValue::Cancel},
        {MButton::kClose, "Close", MModalValue::Cancel}, {MButton::kYes, "Yes", MModalValue::Yes},
        {MButton::kNo, "No", MModalValue::No},
    };
    for (const Case& c : cases) {
        // A fresh window manager for each case.
        gui_test::TestWindows test;
        MControl dialog(nullptr, "dialog");
        auto* button = new MButton(&dialog, "b", c.kind);
        gui_test::PlaceFixed(button, {0, 0}, {60, 30});
        button->MakeDefault();
        // The window is made after the button is added, with the button as its default.
        dialog.InitAsWindow(nullptr, "", 0, {100, 100}, {80, 40}, false);
        EXPECT_EQ(button->GetContent().GetText(), c.text);
        // A standard button asks for at least 24 pixels of height.
        EXPECT_GE(button->GetMinimalClientSize().y, 24);
        OffscreenInput key;
        key.kind = OffscreenInput::Key;
        key.window = test.system.GetWindowNumber(&dialog);
        key.key = kKeyReturn;
        // The press and release are posted before `ShowModal`, so the modal loop reads them. The
        // default button then ends the run with its modal value.
        test.system.GetDisplay().PostInput(key);
        key.kind = OffscreenInput::KeyRelease;
        test.system.GetDisplay().PostInput(key);
        EXPECT_EQ(dialog.ShowModal(nullptr), c.result) << c.text;
    }
}

TEST(StandardButtons, ProcessDoesNotCloseItsWindow)
{
    ControlsWindow w;
    auto* process = w.Place(new MButton(&w.window, "p", MButton::kProcess), {10, 10}, {60, 30});
    EXPECT_EQ(process->GetContent().GetText(), "Process");
    w.Show();
    w.Click(process);
    w.Run();
    // Still shown after the click: Process does not end its window.
    EXPECT_TRUE(w.test.system.IsVisible(&w.window));
}

TEST(Buttons, SwitchedContentShowsOnlyWhileSwitchedOnCentred)
{
    MButton button(nullptr, "b", MContent::FromText("off"));
    button.SetSwitchedContent(MContent::FromText("on"));
    EXPECT_EQ(button.GetContent().GetText(), "off");
    button.SetSwitched(true);
    EXPECT_EQ(button.GetContent().GetText(), "on");
    EXPECT_EQ(button.GetContent().Get().alignment, MAlignment::CenterCenter);
    // Clearing the switched content brings back the normal content, though the button is still
    // switched.
    button.ClearSwitchedContent();
    EXPECT_EQ(button.GetContent().GetText(), "off");
}

// Measuring reads what the button reports: the switched content while on.
TEST(Buttons, SwitchedContentIsMeasuredWhileSwitchedOn)
{
    ControlsWindow w;
    auto* button = w.Place(new MButton(&w.window, "b", MContent::FromText("i")), {10, 10}, {40, 30});
    button->SetSwitchedContent(MContent::FromText("WWWWWW"));
    button->SetMode(MButton::kSwitchable, true);
    w.Show();
    auto measuredWidth = [&] {
        int32_t width = 0, height = 0;
        // Reports the switched content's size while switched, so "WWWWWW" measures wider than "i".
        button->GetMinimalContentSize(width, height);
        return width;
    };
    const int32_t off = measuredWidth();
    button->SetSwitched(true);
    EXPECT_GT(measuredWidth(), off);
    button->SetSwitched(false);
    EXPECT_EQ(measuredWidth(), off);
}

// What a switched button paints is what it reports: its switched content.
TEST(Buttons, SwitchedContentIsPaintedWhileSwitchedOn)
{
    ControlsWindow w;
    // Empty text when off, so any glyph of "WWW" changes the pixels when on.
    auto* button = w.Place(new MButton(&w.window, "b", MContent::FromText(MString())), {10, 10}, {40, 30});
    button->SetSwitchedContent(MContent::FromText("WWW"));
    button->SetMode(MButton::kSwitchable, true);
    // Shows and ticks on each call, so any pending invalidation is repainted. It then reads the
    // button's 40 by 30 area row by row from its origin.
    auto shot = [&] {
        w.Show();
        w.test.windows.OnTimer();
        MBitmap picture;
        EXPECT_TRUE(w.test.system.GetScreenShot(&w.window, picture));
        std::vector<uint32_t> pixels;
        const MVector2DT<int> o = button->GetOrigin();
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                pixels.push_back(picture.GetRow(o.y + y)[o.x + x]);
        return pixels;
    };
    const std::vector<uint32_t> off = shot();
    button->SetSwitched(true);
    // Switching alone is not relied on to repaint: the invalidation makes sure the next tick
    // paints the new content.
    button->Invalidate();
    const std::vector<uint32_t> on = shot();
    EXPECT_NE(on, off) << "the switched content shows";
    button->SetSwitched(false);
    button->Invalidate();
    // Back to the exact pixels of the first shot.
    EXPECT_EQ(shot(), off);
}

TEST(ButtonsXml, AttributesAndSavedState)
{
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, "<w><button text=\"B\" switchable=\"1\" switched=\"1\" modalvalue=\"YES\" "
                                  "showbackground=\"0\" switchedvalue=\"3\"/></w>"));
    MControl root(nullptr, "root");
    MControl::LoadChildrenFromXml(&root, element, false);
    auto* button = dynamic_cast<MButton*>(root.GetChild(0));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsSwitched());
    EXPECT_EQ(button->GetModalValue(), MModalValue::Yes);
    // `showbackground="0"` shows up as control type 1.
    EXPECT_EQ(button->GetControlType(), 1) << "nobackground";
    EXPECT_EQ(button->GetSwitchedValue(), 3);
    EXPECT_EQ(button->GetContent().GetText(), "B");

    MXMLItem state;
    EXPECT_TRUE(button->SaveState(state));
    // The saved state holds the switched flag as the attribute "1".
    EXPECT_EQ(state.GetAttribute("switched", ""), "1");
    button->SetSwitched(false);
    button->LoadState(state);
    EXPECT_TRUE(button->IsSwitched()) << "round trip";
    MXMLItem empty;
    // An item without the attribute leaves the switched state as it was.
    button->LoadState(empty);
    EXPECT_TRUE(button->IsSwitched()) << "a missing attribute keeps the state";

    auto* plain = new MButton(&root, "p");
    MXMLItem plainState;
    // `SaveState` returns false here: nothing of the button's own to save.
    EXPECT_FALSE(plain->SaveState(plainState)) << "a plain button saves nothing of its own";
}

TEST(ButtonsXml, AGroupButtonLoadsItsSelection)
{
    int32_t group = 0;
    MButton first(nullptr, "a"), second(nullptr, "b");
    second.SetSwitchedValue(1);
    first.SetRadioGroup(&group);
    second.SetRadioGroup(&group);
    MXMLItem state;
    state.SetAttribute("switched", 1);
    // Loading `switched=1` on the button with switched value 1 selects it, so the shared group
    // takes 1.
    second.LoadState(state);
    EXPECT_EQ(group, 1);
    second.LoadState(state);
    EXPECT_EQ(group, 1) << "already selected: stays";
}

TEST(Buttons, WithoutBackgroundTheyPaintTheirOwnHighlight)
{
    // The test style: shape (64, 64, 64, 255) over a window of (240, 240, 240).
    const auto blend = [](MColor over, int32_t alpha) {
        // Weighted by `alpha` out of 255 over the window grey of 240. Faint case: (64 × 10 + 240 ×
        // 245) / 255 = 233. The ±2 tolerance of `near` absorbs rounding between this and the drawn
        // blend.
        const auto channel = [alpha](int32_t top, int32_t bottom) {
            return (top * alpha + bottom * (255 - alpha)) / 255;
        };
        return MColor(uint8_t(channel(over.red, 240)), uint8_t(channel(over.green, 240)),
                      uint8_t(channel(over.blue, 240)), 255);
    };
    const auto near = [](MColor a, MColor b) {
        return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
    };
    MColor contrasting{64, 64, 64, 255};
    // The pressed highlight is drawn in the contrasting colour of the shape, so the expectation
    // uses it too.
    MColor::MakeContrasting(contrasting);
    struct Case {
        const char* what;
        uint8_t mode;
        bool pressed;
        MColor expected;
    };
    const Case cases[] = {
        {"idle: nothing", 0, false, {240, 240, 240, 255}},
        {"faint background: 10/256 of the shape", MButton::kFaintBackground, false, blend({64, 64, 64, 255}, 10)},
        {"pressed: the contrasting shape at 230/256", 0, true, blend(contrasting, 230)},
        {"pressed without press highlight", MButton::kNoPressHighlight, true, {240, 240, 240, 255}},
    };
    for (const Case& c : cases) {
        ControlsWindow w;
        auto* button = w.Place(new MButton(&w.window, "b"), {10, 10}, {40, 20});
        button->SetShowBackground(false);
        gui_test::PlaceFixed(button, {10, 10}, {40, 20});
        button->SetMode(c.mode, true);
        w.Show();
        if (c.pressed) {
            w.Press(button);
            w.Run();
        }
        w.Settle();
        MBitmap shot;
        ASSERT_TRUE(w.test.system.GetScreenShot(&w.window, shot));
        const MVector2DT<int> o = button->GetOrigin();
        // The pixel one in from the button's corner, inside the area the highlight covers.
        EXPECT_TRUE(near(shot.GetPixel(o.x + 1, o.y + 1), c.expected)) << c.what;
        // True only while pressed with press highlighting on.
        EXPECT_EQ(button->HasContrastHighlight(), c.pressed && !(c.mode & MButton::kNoPressHighlight)) << c.what;
    }
}

TEST(Buttons, WithInfoMarkupHasTheIconCellTheBoldTitleAndTheText)
{
    struct Case {
        int32_t icon;
        const char* title;
        const char* text;
        const char* markup;
    };
    // The icon is named in the expected markup. Without an icon the first cell stays empty but
    // present, and the title and text are copied as given.
    const Case cases[] = {
        {119, "Randomize", "Modifies Y coordinates slightly.",
         "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX padding=3>"
         "<img icon=randomize align=center valign=center></td><td valign=center autosize=1><p><b>Randomize</b>"
         "<p>Modifies Y coordinates slightly.</td></tr>"},
        // No icon: the first cell stays, empty, so the rows keep their layout.
        {-1, "Clear", "Deletes all points.",
         "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX padding=3></td>"
         "<td valign=center autosize=1><p><b>Clear</b><p>Deletes all points.</td></tr>"},
        // Title and text go in as given: a caller's markup stays markup.
        {17, "A <i>b</i>", "x<p>y",
         "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX padding=3>"
         "<img icon=delete align=center valign=center></td><td valign=center autosize=1><p><b>A <i>b</i></b>"
         "<p>x<p>y</td></tr>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ButtonWithInfoMarkup(c.icon, c.title, c.text), MString(c.markup)) << c.icon;
}

TEST(Buttons, WithInfoShowsMarkupLeftAndCentred)
{
    MButtonWithInfo button(nullptr, "b", 3, "Load", "Opens a preset.");
    EXPECT_NE(GetContentSTML(button.GetContent()), nullptr);
    // Unlike switched content, which is centred, the info button's markup is aligned left.
    EXPECT_EQ(button.GetContent().Get().alignment, MAlignment::Left);
}

struct DocumentationLog : MEventTarget {
    void* sender = nullptr;
    MDocumentationContext* context = nullptr;
    int32_t resets = 0;
    void Documented(MOnItemParams<MDocumentationContext*>* params)
    {
        sender = params->sender;
        context = params->item;
    }
    void Reset(MOnNotifyParams*) { ++resets; }
};

TEST(Buttons, TheOwnerDocumentsTheButtonAndHearsItsReset)
{
    MButton button(nullptr, "b");
    DocumentationLog log;
    button.OnGenerateDoc.AddHandler(&log, &DocumentationLog::Documented);
    button.OnReset.AddHandler(&log, &DocumentationLog::Reset);
    MDocumentationContext context(nullptr);
    // Raises `OnGenerateDoc` with the button as sender and the same context passed through.
    button.GenerateDocCallback(&context);
    EXPECT_EQ(log.sender, &button);
    EXPECT_EQ(log.context, &context);
    // Raises `OnReset` once.
    button.ResetState();
    EXPECT_EQ(log.resets, 1);
}

// Notes the virtual time of every click, in milliseconds after the press.
class TimedRepeater : public MRepeaterButton {
public:
    using MRepeaterButton::MRepeaterButton;
    void Click(int32_t x, int32_t y) override
    {
        // Virtual seconds since `start`, rounded to whole milliseconds, noted before the base
        // click runs.
        times.push_back(static_cast<int32_t>(std::lround((GetCurrentEventTime() - start) * 1000.0)));
        // Calls the base class as well, so the clicks keep repeating.
        MRepeaterButton::Click(x, y);
    }
    EventTime start = 0;
    std::vector<int32_t> times;
};

TEST(RepeaterButton, ClicksFasterAndFasterWhileHeld)
{
    // The clock only moves through `MainEventLoopAdvance`, so the times are exact. It is switched
    // back off after the inner block, once the window is gone.
    MainEventLoopSetVirtualTime(true);
    {
        ControlsWindow w;
        auto* repeater = w.Place(new TimedRepeater(&w.window, "r"), {10, 10}, {60, 20});
        w.Show();
        // Taken after `Show`, so times count from the press.
        repeater->start = GetCurrentEventTime();
        w.Press(repeater);
        w.Run();
        for (int32_t ms = 0; ms < 1000; ++ms)
            MainEventLoopAdvance(0.001);
        const std::vector<int32_t> first(repeater->times.begin(), repeater->times.begin() + 7);
        // Gaps of 200, 180, 162, 145, 130 and 117 ms: each about nine tenths of the one before.
        EXPECT_EQ(first, (std::vector<int32_t>{0, 200, 380, 542, 687, 817, 934}));
        w.Release();
        w.Run();
        // The click count at the release; advancing 2 seconds more must not add to it.
        const size_t held = repeater->times.size();
        for (int32_t ms = 0; ms < 2000; ++ms)
            MainEventLoopAdvance(0.001);
        EXPECT_EQ(repeater->times.size(), held) << "a release stops it without a click";
        EXPECT_FALSE(repeater->IsRunning());
        // Held long enough, it clicks every 40 ms.
        w.Press(repeater);
        w.Run();
        // Three held seconds: enough for the gap to fall to its 40 ms floor.
        for (int32_t ms = 0; ms < 3000; ++ms)
            MainEventLoopAdvance(0.001);
        const std::vector<int32_t>& t = repeater->times;
        // The last two clicks are 40 ms apart, matching the period the repeater reports.
        EXPECT_EQ(t[t.size() - 1] - t[t.size() - 2], 40);
        EXPECT_EQ(repeater->GetPeriod(), 40);
        w.Release();
        w.Run();
    }
    MainEventLoopSetVirtualTime(false);
}

} // namespace
