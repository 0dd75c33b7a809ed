// The X11 window system on a real display (Xvfb under ./test.sh): an editor
// embedded in a host's 1x1 window, its pixels on the screen, input sent as a
// user would (XTest) against the same input injected into the headless
// system, popups, modal runs and X errors. Skipped without a display.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/MEvent.h"
#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MCursor.h"
#include "gui/MGUIMessage.h"
#include "gui/MMessageBoxes.h"
#include "gui/x11/MWindowSystemChoice.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/carbon/EventLoop.h"
#include "platform/x11/X11Display.h"
#include "platform/x11test/X11TestInput.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"
#include "tests/support/OwnHome.h"

namespace {

// Logs every message a user's input makes (moves with their position) and
// answers "handled" for none, so double clicks come as presses too.
class X11LoggingWindow : public MControl {
public:
    X11LoggingWindow() : MControl(nullptr, "x11log") {}
    int32_t OnMessage(MGUIMessage& message) override
    {
        const uint32_t kind = message.kind;
        if (kind == kMsgActivation || kind == kMsgMouseEnter || kind == kMsgMouseLeave || kind == kMsgFocusGained ||
            kind == kMsgFocusLost || kind > kMsgCharacter)
            return MControl::OnMessage(message);
        std::string entry = std::to_string(kind);
        if (kind == kMsgCharacter)
            entry += " c" + std::to_string(message.character);
        else if (kind == kMsgKeyDown || kind == kMsgKeyUp)
            entry += " k" + std::to_string(message.key);
        else
            entry += " @" + std::to_string(message.x) + "," + std::to_string(message.y);
        if (kind == kMsgWheel)
            entry += " w" + std::to_string(message.wheel);
        // The modifier keys; the held-button bits come from the GUI core's
        // own flags, which the headless system's capture leaves differently.
        entry += " s" + std::to_string(message.modifiers & 0xF0);
        log.push_back(entry);
        MControl::OnMessage(message);
        return 0;
    }
    std::vector<std::string> log;
};

// The window manager of one test over the X11 system, or nothing when no
// display opens.
struct X11Setup {
    gui_test::TemporaryHome home;
    gui_test::TestStyle style;
    std::unique_ptr<MWindowSystemX11> system = MWindowSystemX11::Create();
    std::unique_ptr<MWindows> windows;
    X11WindowId host = 0;

    X11Setup()
    {
        if (!system)
            return;
        windows = std::make_unique<MWindows>(system.get(), &style);
        // The host's 1x1 parent, as VST hosts make it before opening the editor.
        host = system->GetDisplay().CreateFloating(50, 60, 1, 1);
        system->GetDisplay().Map(host);
        system->GetDisplay().Sync();
    }
    ~X11Setup()
    {
        if (system && host)
            system->GetDisplay().Destroy(host);
    }
    void Embed(MControl& window, MVector2DT<int> size)
    {
        window.InitAsWindow(nullptr, "", 0, {0, 0}, size, true);
        gui_test::PlaceFixed(&window, {0, 0}, size);
        window.AttachToHostView(reinterpret_cast<void*>(uintptr_t(host)), 0);
        window.PrepareWindowForDisplay();
        system->Show(&window);
        // The host sizes its parent to the editor once it is open.
        system->GetDisplay().Resize(host, size.x, size.y);
        Settle();
    }
    // Until the server has answered everything and the windows are painted.
    void Settle()
    {
        for (int round = 0; round < 4; ++round) {
            system->GetDisplay().Sync();
            system->ProcessEvents(nullptr);
            MGetGlobalEventProcessor()->ProcessEvents();
            system->PaintPending();
        }
        system->GetDisplay().Sync();
    }
    X11Rect ScreenFrame(MControl& window)
    {
        X11Rect frame;
        system->GetDisplay().GetScreenFrame(system->GetWindowId(&window), frame);
        return frame;
    }
};

#define X11_SETUP_OR_SKIP(setup)                                   \
    X11Setup setup;                                                \
    if (!setup.system)                                             \
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset)";

std::string X11RunTool(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

std::string X11Hex(X11WindowId id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(id));
    return text;
}

TEST(X11WindowSystem, EmbeddedEditorIsAMappedChildAtItsSizeShowingTheBackBuffer)
{
    X11_SETUP_OR_SKIP(s);
    gui_test::FilledControl window(nullptr, "editor", {200, 40, 90, 255});
    s.Embed(window, {120, 70});
    const X11WindowId id = s.system->GetWindowId(&window);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(s.system->GetDisplay().IsMapped(id));
    // xwininfo, not our own calls, says where the window sits and how large it is.
    const std::string tree = X11RunTool("xwininfo -tree -id " + X11Hex(s.host) + " 2>&1");
    EXPECT_NE(tree.find("1 child:"), std::string::npos) << tree;
    EXPECT_NE(tree.find(X11Hex(id) + " (has no name): ()  120x70+0+0"), std::string::npos) << tree;

    MBitmap expected;
    ASSERT_TRUE(s.system->GetScreenShot(&window, expected));
    std::vector<uint32_t> shown;
    ASSERT_TRUE(s.system->GetDisplay().Read(id, 120, 70, shown));
    int32_t differing = 0;
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 120; ++x)
            differing += shown[size_t(y) * 120 + size_t(x)] != expected.GetRow(y)[x];
    EXPECT_EQ(differing, 0);
    // The colour itself reached the screen (not a blank on both sides).
    EXPECT_EQ(shown[size_t(60) * 120 + 10], 0xFF5A28C8u);
}

TEST(X11WindowSystem, ExposedAreaIsPaintedAgainAndASizeChangeFollows)
{
    X11_SETUP_OR_SKIP(s);
    gui_test::FilledControl window(nullptr, "editor", {10, 200, 30, 255});
    s.Embed(window, {64, 48});
    const int32_t paints = window.paints;
    const X11WindowId id = s.system->GetWindowId(&window);
    // Another window over it and away again: the server asks for a repaint.
    const X11WindowId cover = s.system->GetDisplay().CreateFloating(40, 50, 200, 200);
    s.system->GetDisplay().SetOverrideRedirect(cover, true);
    s.system->GetDisplay().Map(cover);
    s.Settle();
    s.system->GetDisplay().Destroy(cover);
    s.Settle();
    EXPECT_GT(window.paints, paints);
    window.SetBounds({0, 0, 99, 79});
    s.system->SetFrame(&window, {0, 0, 99, 79});
    s.Settle();
    X11Rect frame = s.ScreenFrame(window);
    EXPECT_EQ(frame.right - frame.left + 1, 100);
    EXPECT_EQ(frame.bottom - frame.top + 1, 80);
    EXPECT_TRUE(s.system->GetDisplay().IsMapped(id));
}

// One step of the input table: what XTest does at the display, and the same
// input as the headless system receives it.
struct X11InputStep {
    const char* name;
    void (*sendX11)(X11TestInput& input, int32_t x, int32_t y);
    void (*injectHeadless)(std::vector<OffscreenInput>& script);
};

void X11Click(X11TestInput& input, uint32_t button)
{
    input.Button(button, true);
    input.Button(button, false);
}

void X11Keystroke(X11TestInput& input, std::initializer_list<uint32_t> modifiers, uint32_t keysym)
{
    for (uint32_t modifier : modifiers)
        input.Key(modifier, true);
    input.Key(keysym, true);
    input.Key(keysym, false);
    for (uint32_t modifier : modifiers)
        input.Key(modifier, false);
}

OffscreenInput& X11Headless(std::vector<OffscreenInput>& script, OffscreenInput::Kind kind)
{
    OffscreenInput input;
    input.kind = kind;
    input.x = 20;
    input.y = 15;
    script.push_back(input);
    return script.back();
}

void X11HeadlessClick(std::vector<OffscreenInput>& script, int32_t button, int32_t clicks)
{
    OffscreenInput& press = X11Headless(script, OffscreenInput::Press);
    press.button = button;
    press.clicks = clicks;
    X11Headless(script, OffscreenInput::Release).button = button;
}

void X11HeadlessKey(std::vector<OffscreenInput>& script, uint32_t character, int32_t hardwareKey, uint8_t modifiers)
{
    for (OffscreenInput::Kind kind : {OffscreenInput::Key, OffscreenInput::KeyRelease}) {
        OffscreenInput& key = X11Headless(script, kind);
        key.platformCharacters = {character};
        key.hardwareKey = hardwareKey;
        key.modifiers = modifiers;
    }
}

// Keysyms (X11's keysymdef numbers).
constexpr uint32_t kX11TestShift = 0xFFE1, kX11TestControl = 0xFFE3, kX11TestAlt = 0xFFE9;

const X11InputStep kX11InputSteps[] = {
    {"move", [](X11TestInput& in, int32_t x, int32_t y) { in.MoveTo(x + 30, y + 25); },
     [](std::vector<OffscreenInput>& s) {
         OffscreenInput& move = X11Headless(s, OffscreenInput::Move);
         move.x = 30;
         move.y = 25;
     }},
    {"left click", [](X11TestInput& in, int32_t, int32_t) { X11Click(in, 1); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessClick(s, 0, 1); }},
    {"middle click", [](X11TestInput& in, int32_t, int32_t) { X11Click(in, 2); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessClick(s, 2, 1); }},
    {"right click", [](X11TestInput& in, int32_t, int32_t) { X11Click(in, 3); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessClick(s, 1, 1); }},
    {"double click", [](X11TestInput& in, int32_t, int32_t) { X11Click(in, 1), X11Click(in, 1); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessClick(s, 0, 1), X11HeadlessClick(s, 0, 2); }},
    {"wheel up and down", [](X11TestInput& in, int32_t, int32_t) { X11Click(in, 4), X11Click(in, 5); },
     [](std::vector<OffscreenInput>& s) {
         X11Headless(s, OffscreenInput::Wheel).wheel = 1;
         X11Headless(s, OffscreenInput::Wheel).wheel = -1;
     }},
    {"shift click", [](X11TestInput& in, int32_t, int32_t) {
         in.Key(kX11TestShift, true), X11Click(in, 1), in.Key(kX11TestShift, false);
     },
     [](std::vector<OffscreenInput>& s) {
         X11HeadlessClick(s, 0, 1);
         s[s.size() - 2].modifiers = 64;
         s.back().modifiers = 64;
     }},
    {"letter", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {}, 'q'); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 'q', -1, 0); }},
    {"ctrl+a", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {kX11TestControl}, 'a'); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 'a', -1, 16); }},
    {"alt+z", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {kX11TestAlt}, 'z'); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 'z', -1, 32); }},
    {"shift+tab", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {kX11TestShift}, 0xFF09); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 25, -1, 64); }},
    {"keypad plus", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {}, 0xFFAB); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, '+', 69, 0); }},
    {"keypad enter", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {}, 0xFF8D); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 13, 76, 0); }},
    {"F5", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {}, 0xFFC2); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 0xF708, -1, 0); }},
    {"left arrow", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {}, 0xFF51); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 0xF702, -1, 0); }},
    {"composed e acute", [](X11TestInput& in, int32_t, int32_t) { X11Keystroke(in, {}, 0xE9); },
     [](std::vector<OffscreenInput>& s) { X11HeadlessKey(s, 0xE9, -1, 0); }},
};

TEST(X11WindowSystem, InputSentThroughTheDisplayGivesTheMessagesOfTheSameInputInjectedHeadless)
{
    // One window manager per process: the display's run first, then the
    // headless one.
    std::vector<std::vector<std::string>> shown;
    {
        X11_SETUP_OR_SKIP(s);
        X11TestInput input(s.system->GetDisplay());
        if (!input.IsAvailable())
            GTEST_SKIP() << "the display has no XTest extension";
        X11LoggingWindow window;
        s.Embed(window, {120, 80});
        const X11Rect frame = s.ScreenFrame(window);
        for (const X11InputStep& step : kX11InputSteps) {
            // Each step starts with the pointer moved to (20, 15) of the window.
            input.MoveTo(frame.left + 21, frame.top + 15);
            input.MoveTo(frame.left + 20, frame.top + 15);
            s.Settle();
            window.log.clear();
            step.sendX11(input, frame.left, frame.top);
            s.Settle();
            shown.push_back(window.log);
        }
    }
    gui_test::TestWindows headless;
    headless.system.SetControlClickIsRightClick(false);
    X11LoggingWindow reference;
    reference.InitAsWindow(nullptr, "", 0, {0, 0}, {120, 80}, false);
    gui_test::PlaceFixed(&reference, {0, 0}, {120, 80});
    reference.SetFlag(MControlFlag::MoveToScreenCenter, false);
    reference.PrepareWindowForDisplay();
    headless.system.Show(&reference);
    const MRectT<int> place = headless.system.GetFrame(&reference);
    for (size_t i = 0; i < std::size(kX11InputSteps); ++i) {
        SCOPED_TRACE(kX11InputSteps[i].name);
        headless.system.SetMouse({place.x1 + 21, place.y1 + 15}, 0);
        std::vector<OffscreenInput> script;
        X11Headless(script, OffscreenInput::Move);
        for (OffscreenInput& event : script) {
            event.window = headless.system.GetWindowNumber(&reference);
            event.x += place.x1;
            event.y += place.y1;
        }
        headless.Deliver(script, &reference);
        reference.log.clear();
        kX11InputSteps[i].injectHeadless(script);
        for (OffscreenInput& event : script) {
            event.window = headless.system.GetWindowNumber(&reference);
            event.x += place.x1;
            event.y += place.y1;
        }
        headless.Deliver(script, &reference);
        EXPECT_FALSE(reference.log.empty());
        EXPECT_EQ(shown[i], reference.log);
    }
}

// Shown plainly, or as a menu is shown (a non-blocking modal run, which
// hides the close-when-deactivated flag while it shows the window).
TEST(X11WindowSystem, PopupBypassesTheWindowManagerAndAnOutsidePressCancelsIt)
{
    X11_SETUP_OR_SKIP(s);
    X11TestInput input(s.system->GetDisplay());
    if (!input.IsAvailable())
        GTEST_SKIP() << "the display has no XTest extension";
    for (const bool asMenu : {false, true}) {
        SCOPED_TRACE(asMenu ? "a menu's modal run" : "shown plainly");
        gui_test::FilledControl popup(nullptr, "popup", {0, 0, 255, 255});
        popup.InitAsWindow(nullptr, "", 0, {300, 300}, {80, 60}, false);
        gui_test::PlaceFixed(&popup, {300, 300}, {80, 60});
        popup.SetFlag(MControlFlag::MoveToScreenCenter, false);
        popup.SetFlag(MControlFlag::CloseWhenDeactivated, true);
        popup.PrepareWindowForDisplay();
        if (asMenu) {
            popup.SetControlType(20); // "menu"
            popup.ShowModalNonBlocking(MControl::KeepOwner());
        } else {
            popup.Show();
        }
        s.Settle();
        const X11WindowId id = s.system->GetWindowId(&popup);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(s.system->IsVisible(&popup));
        const std::string attributes = X11RunTool("xwininfo -all -id " + X11Hex(id) + " 2>&1");
        EXPECT_NE(attributes.find("Override Redirect State: yes"), std::string::npos) << attributes;
        // A press inside keeps it.
        input.MoveTo(310, 310);
        X11Click(input, 1);
        s.Settle();
        EXPECT_TRUE(s.system->IsVisible(&popup));
        // A press far outside reaches it through the grab and closes it.
        input.MoveTo(900, 900);
        X11Click(input, 1);
        s.Settle();
        EXPECT_FALSE(s.system->IsVisible(&popup));
        EXPECT_FALSE(s.system->GetDisplay().IsMapped(id));
        if (asMenu) {
            EXPECT_EQ(popup.GetModalResult(), MModalValue::Cancel);
        }
    }
}

// Under a reparenting window manager the child of the root is its frame: a
// window of ours is transient for the client inside it (the host's own
// window, which the window manager knows), whether the editor owns it or
// it has no owner and the user last pressed in the editor.
TEST(X11WindowSystem, AWindowIsTransientForTheHostsWindowInsideAWindowManagersFrame)
{
    X11_SETUP_OR_SKIP(s);
    X11TestInput input(s.system->GetDisplay());
    if (!input.IsAvailable())
        GTEST_SKIP() << "the display has no XTest extension";
    X11Display& display = s.system->GetDisplay();
    const X11WindowId frame = display.CreateFloating(40, 40, 200, 150);
    display.Map(frame);
    input.Frame(s.host, frame);
    gui_test::FilledControl editor(nullptr, "editor", {20, 120, 40, 255});
    s.Embed(editor, {60, 40});
    const X11Rect at = s.ScreenFrame(editor);
    input.MoveTo(at.left + 5, at.top + 5);
    X11Click(input, 1);
    s.Settle();
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned by the editor" : "without an owner");
        gui_test::FilledControl panel(nullptr, "panel", {9, 9, 9, 255});
        panel.InitAsWindow(owned ? &editor : nullptr, "Panel", 0, {300, 100}, {90, 50}, false);
        panel.SetFlag(MControlFlag::AutoSaveState, false);
        panel.PrepareWindowForDisplay();
        panel.Show();
        s.Settle();
        EXPECT_EQ(display.GetTransientFor(s.system->GetWindowId(&panel)), s.host);
        panel.HideWindow();
        s.Settle();
    }
    display.Reparent(s.host, display.GetRoot());
    display.Destroy(frame);
}

TEST(X11WindowSystem, RunModalOnAnEmbeddedWindowThrowsInsteadOfBlockingTheHost)
{
    X11_SETUP_OR_SKIP(s);
    gui_test::FilledControl window(nullptr, "editor", {1, 2, 3, 255});
    s.Embed(window, {40, 30});
    EXPECT_THROW(s.system->RunModal(&window), MException);
}

// The window manager's close: a modal run ends with cancel; a window that
// does not run modally is hidden and no longer counts as shown.
TEST(X11WindowSystem, WindowManagerCloseEndsAModalRunWithCancel)
{
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal);
        X11_SETUP_OR_SKIP(s);
        gui_test::FilledControl panel(nullptr, "panel", {9, 9, 9, 255});
        panel.InitAsWindow(nullptr, "Panel", 0, {100, 100}, {90, 50}, false);
        panel.SetFlag(MControlFlag::AutoSaveState, false);
        panel.PrepareWindowForDisplay();
        // What a window manager sends when its close button is pressed.
        X11TestInput(s.system->GetDisplay()).SendClose(s.system->GetWindowId(&panel));
        if (modal) {
            EXPECT_EQ(panel.ShowModal(nullptr), MModalValue::Cancel);
        } else {
            panel.Show();
            s.Settle();
        }
        EXPECT_FALSE(s.system->IsVisible(&panel));
        EXPECT_FALSE(panel.IsVisible());
        EXPECT_FALSE(panel.HasFlag(MControlFlag::Shown));
    }
}

TEST(X11WindowSystem, XErrorsAndAParentTheHostDestroyedDropTheWindowAndEndNothing)
{
    X11_SETUP_OR_SKIP(s);
    gui_test::FilledControl first(nullptr, "first", {50, 50, 50, 255});
    s.Embed(first, {40, 30});
    // The host destroys its parent window first: our child goes with it.
    s.system->GetDisplay().Destroy(s.host);
    s.host = 0;
    s.Settle();
    EXPECT_EQ(s.system->GetWindowId(&first), 0u);
    first.Invalidate();
    s.system->Paint(&first);
    EXPECT_EQ(s.system->GetDroppedWindowCount(), 1);

    // A window gone behind our back before its paint: the X error is logged
    // and the window dropped, and the process goes on.
    s.host = s.system->GetDisplay().CreateFloating(0, 0, 1, 1);
    s.system->GetDisplay().Map(s.host);
    gui_test::FilledControl second(nullptr, "second", {60, 60, 60, 255});
    s.Embed(second, {40, 30});
    const X11WindowId id = s.system->GetWindowId(&second);
    ASSERT_NE(id, 0u);
    const int32_t errors = s.system->GetDisplay().GetErrorCount();
    X11TestInput(s.system->GetDisplay()).DestroyWindow(id);
    s.system->Invalidate(&second, nullptr);
    s.system->Paint(&second);
    s.Settle();
    EXPECT_GT(s.system->GetDisplay().GetErrorCount(), errors);
    EXPECT_EQ(s.system->GetWindowId(&second), 0u);
    EXPECT_EQ(s.system->GetDroppedWindowCount(), 2);
}

TEST(X11WindowSystem, NativeAlertIsAWindowOfOursThatEndsOnReturn)
{
    X11_SETUP_OR_SKIP(s);
    X11TestInput input(s.system->GetDisplay());
    if (!input.IsAvailable())
        GTEST_SKIP() << "the display has no XTest extension";
    // A user at the display presses Return once the alert is on the screen.
    X11Display& display = s.system->GetDisplay();
    X11WindowId shown = 0;
    s.system->SetAlertShownHook([&](X11WindowId alert) {
        shown = alert;
        display.Focus(alert);
        input.Key(kX11KeysymReturn, true);
        input.Key(kX11KeysymReturn, false);
    });
    s.system->ShowNativeMessageBox("Something went wrong.\nSecond line.");
    s.system->SetAlertShownHook(nullptr);
    ASSERT_NE(shown, 0u);
    EXPECT_FALSE(display.Exists(shown));
}

TEST(X11WindowSystem, ChoiceFollowsTheEnvironment)
{
    struct Case {
        const char* forced;
        bool x11;
    };
    const bool displayOpens = X11Display::Get() != nullptr;
    const Case cases[] = {{"headless", false}, {"x11", displayOpens}, {nullptr, displayOpens}};
    for (const Case& c : cases) {
        if (c.forced)
            setenv("KESTRUNE_WINDOW_SYSTEM", c.forced, 1);
        else
            unsetenv("KESTRUNE_WINDOW_SYSTEM");
        std::unique_ptr<MWindowSystem> system = MCreateWindowSystem();
        EXPECT_EQ(dynamic_cast<MWindowSystemX11*>(system.get()) != nullptr, c.x11) << (c.forced ? c.forced : "unset");
        EXPECT_EQ(dynamic_cast<MWindowSystemOffscreen*>(system.get()) != nullptr, !c.x11);
    }
    unsetenv("KESTRUNE_WINDOW_SYSTEM");
}

TEST(X11WindowSystem, ScreenAreaIsTheRootWithoutAWorkAreaProperty)
{
    X11_SETUP_OR_SKIP(s);
    // xdpyinfo reports the screen's size independently of our calls.
    const std::string info = X11RunTool("xdpyinfo 2>&1 | grep dimensions");
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), " dimensions: %dx%d", &width, &height), 2) << info;
    const MRectT<int> area = s.system->GetCachedScreenRect(nullptr);
    EXPECT_EQ(area.x1, 0);
    EXPECT_EQ(area.y1, 0);
    EXPECT_EQ(area.x2, width - 1);
    EXPECT_EQ(area.y2, height - 1);
}

TEST(X11WindowSystem, CursorPicturesBecomeOneNativeCursorEachAndHighKindsChangeNothing)
{
    X11_SETUP_OR_SKIP(s);
    gui_test::FilledControl window(nullptr, "editor", {5, 5, 5, 255});
    s.Embed(window, {40, 30});
    MCursor cursor;
    auto picture = std::make_unique<MBitmap>();
    picture->SetSize({16, 16});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            picture->GetRow(y)[x] = (x + y) % 2 ? 0xFF0000FFu : 0x80FFFFFFu;
    cursor.SetPicture(std::move(picture), {3, 4});
    const int32_t errors = s.system->GetDisplay().GetErrorCount();
    s.system->SetCursor(&window, &cursor, 0);
    const int32_t tag = cursor.GetTags().Find(0x57334344u);
    ASSERT_GE(tag, 0);
    void* made = cursor.GetTags().GetItem(tag).tag.GetObject();
    s.system->SetCursor(&window, &cursor, 0);
    EXPECT_EQ(cursor.GetTags().GetItem(cursor.GetTags().Find(0x57334344u)).tag.GetObject(), made);
    // Standard kinds and kinds above them reach the server without an error.
    for (int32_t kind : {0, 2, 3, 4, 5, 10, 11, 12, 13, 14, -1})
        s.system->SetCursor(&window, nullptr, kind);
    s.Settle();
    EXPECT_EQ(s.system->GetDisplay().GetErrorCount(), errors);
}

TEST(X11WindowSystem, AMessageBoxIsAModalPanelThatEndsOnReturnAtTheDisplay)
{
    X11_SETUP_OR_SKIP(s);
    X11TestInput input(s.system->GetDisplay());
    if (!input.IsAvailable())
        GTEST_SKIP() << "the display has no XTest extension";
    MControl owner(nullptr, "owner");
    owner.InitAsWindow(nullptr, "Owner", 0, {100, 100}, {200, 100}, false);
    gui_test::PlaceFixed(&owner, {100, 100}, {200, 100});
    owner.Show();
    s.Settle();
    MControl* box = nullptr;
    X11WindowId transientFor = 0;
    // Inside the box's modal run, a user presses Return on it.
    gui_test::DuringModalRun user([&] {
        const MPointerList<MControl>& windows = s.windows->GetWindows();
        box = windows[windows.GetCount() - 1];
        const X11WindowId id = s.system->GetWindowId(box);
        transientFor = s.system->GetDisplay().GetTransientFor(id);
        s.system->GetDisplay().Focus(id);
        input.Key(kX11KeysymReturn, true);
        input.Key(kX11KeysymReturn, false);
    });
    // Should Return go astray, the run still ends (and the answer is No).
    EventLoopTimerRef rescue = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 3.0, 0,
                          [](EventLoopTimerRef, void* windows) {
                              const MPointerList<MControl>& list = static_cast<MWindows*>(windows)->GetWindows();
                              list[list.GetCount() - 1]->Close(MModalValue::Cancel);
                          },
                          s.windows.get(), &rescue);
    EXPECT_TRUE(AskQuestion(MContent::FromText("Replace it?"), &owner, true));
    RemoveEventLoopTimer(rescue);
    EXPECT_TRUE(user.HasRun());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(transientFor, s.system->GetWindowId(&owner));
    EXPECT_EQ(s.windows->GetWindows().GetCount(), 1);
}

TEST(X11Keys, KeysymsAndTypedTextBecomeThePlatformCharacters)
{
    struct Case {
        uint32_t keysym;
        const char* text;
        uint32_t character;
        int32_t hardwareKey;
    };
    // Keysym numbers from X11's keysymdef; texts as an input method types them.
    const Case cases[] = {
        {'a', "", 'a', -1},
        {0xE9, "", 0xE9, -1},             // eacute
        {0x10020AC, "", 0x20AC, -1},      // a Unicode keysym
        {0x100DFFF, "", 0, -1},           // a Unicode keysym of a surrogate
        {0xFF09, "", 9, -1},              // Tab
        {0xFE20, "", 25, -1},             // ISO_Left_Tab: Shift+Tab
        {0xFFBE, "", 0xF704, -1},         // F1
        {0xFFC9, "", 0xF70F, -1},         // F12
        {0xFF95, "", 0xF729, -1},         // KP_Home without Num Lock
        {0xFFB9, "", '9', 92},            // KP_9
        {0xFFAF, "", '/', 75},            // KP_Divide
        {0xFFE1, "", 0, -1},              // Shift alone types nothing
        {0, "\xE2\x82\xAC", 0x20AC, -1}, // no keysym: the text's character
        {0, "\xC0\xAF", 0, -1},           // overlong
        {0, "\xED\xA0\x80", 0, -1},      // a surrogate
        {0, "\xF4\x90\x80\x80", 0, -1}, // past Unicode
        {0, "\xE2\x28\xA1", 0, -1},      // a broken sequence
        {0, "\xE2\x82", 0, -1},           // cut short
    };
    for (const Case& c : cases) {
        uint32_t character = 1;
        int32_t hardwareKey = 0;
        X11Display::TranslateKey(c.keysym, c.text, character, hardwareKey);
        EXPECT_EQ(character, c.character) << std::hex << c.keysym << " " << c.text;
        EXPECT_EQ(hardwareKey, c.hardwareKey) << std::hex << c.keysym;
    }
}

// The child side of the lost-connection test: run in a fresh process (the
// parent starts it with the variable set), on a display that the parent
// kills once the child's window is up.
TEST(X11ConnectionLost, ChildSide)
{
    const char* ready = std::getenv("KESTRUNE_X11_LOST_READY");
    if (!ready)
        GTEST_SKIP() << "run by X11ConnectionLost.AServerThatGoesAwayEndsNothing in a process of its own";
    X11_SETUP_OR_SKIP(s);
    gui_test::FilledControl window(nullptr, "editor", {7, 7, 7, 255});
    s.Embed(window, {40, 30});
    ASSERT_NE(s.system->GetWindowId(&window), 0u);
    // Tell the parent, then pump until the server is gone.
    if (FILE* flag = std::fopen(ready, "w"))
        std::fclose(flag);
    for (int i = 0; i < 400 && !s.system->GetDisplay().IsLost(); ++i) {
        window.Invalidate();
        s.system->Pump();
        s.system->GetDisplay().Sync();
        usleep(10000);
    }
    EXPECT_TRUE(s.system->GetDisplay().IsLost());
    s.system->Pump();
    EXPECT_EQ(s.system->GetWindowId(&window), 0u);
    std::printf("the process goes on\n");
}

TEST(X11ConnectionLost, AServerThatGoesAwayEndsNothing)
{
    if (std::getenv("KESTRUNE_X11_LOST_READY"))
        GTEST_SKIP() << "the child side runs here";
    if (system("command -v Xvfb > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Xvfb to start a display of our own";
    // A display of our own, which this test ends under the child's feet.
    OwnDisplay display(320, 240);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const std::string ready = own_home::TemporaryFolder() + "/kestrune-x11-lost-" + std::to_string(getpid()) + ".ready";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string command = "DISPLAY=" + display.Name() + " KESTRUNE_X11_LOST_READY=" + ready + " " + self +
                                " --gtest_filter=X11ConnectionLost.ChildSide 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    // A child under the sanitizers on a busy machine may take long to start.
    for (int i = 0; i < 6000 && access(ready.c_str(), F_OK) != 0; ++i)
        usleep(10000);
    display.Kill();
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, child))
        output += buffer;
    const int status = pclose(child);
    std::remove(ready.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("the process goes on"), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
