// The view rules as one table: platform input injected into the offscreen
// window system, and the GUI messages the window receives.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindowView.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// Logs every message but moves and activations; answers "handled" for the
// kinds in its set.
class ViewRulesWindow : public MControl {
public:
    ViewRulesWindow() : MControl(nullptr, "w") {}
    int32_t OnMessage(MGUIMessage& message) override
    {
        // Enter, leave and focus changes are skipped along with moves and activations, so the log
        // holds only clicks, keys, characters and wheel steps; these go to the base class, whose
        // answer is returned unchanged.
        if (message.kind == kMsgMouseMove || message.kind == kMsgActivation || message.kind == kMsgMouseEnter ||
            message.kind == kMsgMouseLeave || message.kind == kMsgFocusGained || message.kind == kMsgFocusLost)
            return MControl::OnMessage(message);
        // Each entry is the numeric kind, then a character, key or wheel value where the kind has
        // one, then the modifier state; an unhandled 'a' gives "15 c97 s0".
        std::string entry = std::to_string(message.kind);
        if (message.kind == kMsgCharacter)
            entry += " c" + std::to_string(message.character);
        else if (message.kind == kMsgKeyDown || message.kind == kMsgKeyUp)
            entry += " k" + std::to_string(message.key);
        else if (message.kind == kMsgWheel)
            entry += " w" + std::to_string(message.wheel);
        entry += " s" + std::to_string(message.modifiers);
        // Entries are joined by ", " with none before the first, so an empty log means nothing
        // logged reached the window.
        log += (log.empty() ? "" : ", ") + entry;
        // Answering 1 for a kind lets a case see which follow-up messages the view skips once a
        // message is taken, such as the press after a handled double click.
        return handled.count(message.kind) ? 1 : 0;
    }
    std::string log;
    std::set<uint32_t> handled;
};

// One fresh window per case: a 120 by 80 window shown on the test system, plus the input script
// that is built up first and delivered in one go.
struct ViewRulesSetup {
    gui_test::TestWindows test;
    ViewRulesWindow window;
    std::vector<OffscreenInput> script;

    ViewRulesSetup()
    {
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {120, 80}, false);
        // Add reads the frame back from the system, so input positions follow wherever the window
        // actually lands.
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        window.PrepareWindowForDisplay();
        // The window must be shown before Add runs, since Add asks the system for its number and
        // frame.
        test.system.Show(&window);
    }
    // Every input targets this window, 10 pixels right of and below the frame's top-left corner,
    // which is inside the 120 by 80 window. The returned reference is into the vector and is
    // invalidated by the next Add, so fill in each input before adding another.
    OffscreenInput& Add(OffscreenInput::Kind kind)
    {
        OffscreenInput input;
        input.kind = kind;
        input.window = test.system.GetWindowNumber(&window);
        const MRectT<int> frame = test.system.GetFrame(&window);
        input.x = frame.x1 + 10;
        input.y = frame.y1 + 10;
        script.push_back(input);
        return script.back();
    }
    // The press carries the click count; the release leaves clicks at its default. Control and
    // modifiers go on both halves so that press and release agree.
    void Click(int32_t button, int32_t clicks, bool control, uint8_t modifiers = 0)
    {
        OffscreenInput& press = Add(OffscreenInput::Press);
        press.button = button;
        press.clicks = clicks;
        press.controlKey = control;
        press.modifiers = modifiers;
        OffscreenInput& release = Add(OffscreenInput::Release);
        release.button = button;
        release.controlKey = control;
        release.modifiers = modifiers;
    }
    // Only one key-down input is made; the view itself produces the character, key and host-key
    // outcomes from the platform characters and the hardware key.
    void Key(std::vector<uint32_t> characters, int32_t hardwareKey = -1, uint8_t modifiers = 0)
    {
        OffscreenInput& down = Add(OffscreenInput::Key);
        down.platformCharacters = characters;
        down.hardwareKey = hardwareKey;
        down.modifiers = modifiers;
    }
    // Lines are logged in 120ths: 1.5 becomes w180 and -1.0 becomes w-120.
    void Wheel(double lines)
    {
        Add(OffscreenInput::Wheel).wheel = lines;
    }
};

TEST(WindowViewRules, InjectedInputBecomesMessages)
{
    struct Case {
        const char* what;
        std::set<uint32_t> handled;
        bool controlClickIsRightClick;
        // A captureless lambda converts to this function pointer, so every case can keep its
        // script inline.
        void (*script)(ViewRulesSetup&);
        const char* log;
        // The characters the view passes on to the host display because the window did not take
        // them.
        std::vector<uint32_t> hostKeys;
    };
    const Case cases[] = {
        {"a handled double click sends no press", {6}, true,
         [](ViewRulesSetup& s) { s.Click(0, 2, false); }, "6 s1, 3 s1", {}},
        {"an unhandled double click is sent as a press too", {}, true,
         [](ViewRulesSetup& s) { s.Click(0, 2, false); }, "6 s1, 0 s1, 3 s0", {}},
        {"a middle double click", {}, true, [](ViewRulesSetup& s) { s.Click(2, 2, false); }, "8 s2, 2 s2, 5 s2", {}},
        {"control-click is a right click reporting the right button", {}, true,
         [](ViewRulesSetup& s) { s.Click(0, 1, true, kModShift); }, "1 s68, 4 s68", {}},
        {"control-click with the flag off stays a left click", {}, false,
         [](ViewRulesSetup& s) { s.Click(0, 1, true); }, "0 s1, 3 s0", {}},
        {"control-click while the middle button is held", {}, true,
         [](ViewRulesSetup& s) {
             // A press with no release, so the middle button is still held during the
             // control-click that follows; the later states, 6, are the middle bit 2 combined with
             // the right bit 4.
             s.Add(OffscreenInput::Press).button = 2;
             s.Click(0, 1, true);
         },
         "2 s2, 1 s6, 4 s6", {}},
        {"the wheel in 120ths, steps below one 120th dropped", {}, true,
         [](ViewRulesSetup& s) {
             // 0.004 lines is 0.48 of a 120th, below one step, so no message results and only the
             // next two inputs are logged.
             s.Wheel(0.004);
             s.Wheel(1.5);
             s.Wheel(-1.0);
         },
         "10 w180 s0, 10 w-120 s0", {}},
        {"shift-tab is tab with shift", {}, true, [](ViewRulesSetup& s) { s.Key({25}, 48, kModShift); },
         "15 c9 s64, 13 k9 s64", {25}},
        {"a handled character sends no key down", {15}, true, [](ViewRulesSetup& s) { s.Key({'x'}, 7); },
         "15 c120 s0", {}},
        {"a letter nobody takes goes to the host, upper-cased", {}, true, [](ViewRulesSetup& s) { s.Key({'a'}, 0); },
         "15 c97 s0, 13 k65 s0", {'a'}},
        {"a main-keyboard digit nobody takes stays with the window", {}, true,
         [](ViewRulesSetup& s) { s.Key({'5'}, 23); }, "15 c53 s0, 13 k53 s0", {}},
        {"a keypad digit nobody takes goes to the host", {}, true, [](ViewRulesSetup& s) { s.Key({'5'}, 87); },
         "15 c53 s0, 13 k261 s0", {'5'}},
        {"keypad operators and enter", {13}, true,
         [](ViewRulesSetup& s) {
             // Each keypad key sends its character and then a key down with a keypad code (266 to
             // 270), while the keypad enter, character 3, ends up as key 13; key down is handled,
             // so none of these reach the host.
             s.Key({'*'}, 67);
             s.Key({'+'}, 69);
             s.Key({'-'}, 78);
             s.Key({'.'}, 65);
             s.Key({'/'}, 75);
             s.Key({3}, 76);
         },
         "15 c42 s0, 13 k266 s0, 15 c43 s0, 13 k267 s0, 15 c45 s0, 13 k268 s0, 15 c46 s0, 13 k269 s0, "
         "15 c47 s0, 13 k270 s0, 15 c3 s0, 13 k13 s0",
         {}},
        {"function keys send no character", {13}, true,
         [](ViewRulesSetup& s) {
             // Each platform character here gives only a key down, with no character message; two
             // pairs share a key, giving k1 twice and k321 twice.
             for (uint32_t c : {0xF704u, 0xF70Fu, 0xF700u, 0xF701u, 0xF702u, 0xF703u, 0xF727u, 0xF728u, 0xF729u,
                                0xF72Au, 0xF72Bu, 0xF72Cu, 0xF72Du, 0xF72Eu, 0xF738u, 0xF746u})
                 s.Key({c}, 0);
         },
         "13 k300 s0, 13 k311 s0, 13 k30 s0, 13 k31 s0, 13 k28 s0, 13 k29 s0, 13 k5 s0, 13 k127 s0, 13 k1 s0, "
         "13 k1 s0, 13 k4 s0, 13 k11 s0, 13 k12 s0, 13 k321 s0, 13 k321 s0, 13 k114 s0",
         {}},
        {"backspace, delete and escape are keys only", {13}, true,
         [](ViewRulesSetup& s) {
             // Characters 8 and 127 both end up as key 8, and escape as key 27, with no character
             // message for any of them.
             s.Key({8}, 51);
             s.Key({127}, 51);
             s.Key({27}, 53);
         },
         "13 k8 s0, 13 k8 s0, 13 k27 s0", {}},
        {"command keys type no character", {}, true, [](ViewRulesSetup& s) { s.Key({'c'}, 8, kModCommand); },
         "13 k67 s16", {'c'}},
        {"a key of two characters is not handled", {}, true, [](ViewRulesSetup& s) { s.Key({'e', 0x301}, 14); },
         "", {'e'}},
        {"a key release sends the key code only", {14}, true,
         [](ViewRulesSetup& s) {
             // A release gets no hardware key; 'q' still gives key 81, the upper-cased code.
             OffscreenInput& up = s.Add(OffscreenInput::KeyRelease);
             up.platformCharacters = {'q'};
         },
         "14 k81 s0", {}},
    };
    // A fresh setup per case, so neither the log nor the host keys carry over from an earlier
    // case.
    for (const Case& c : cases) {
        ViewRulesSetup s;
        s.window.handled = c.handled;
        // The flag is set before delivery, since the view reads it as the control-click inputs
        // arrive.
        s.test.system.SetControlClickIsRightClick(c.controlClickIsRightClick);
        c.script(s);
        s.test.Deliver(s.script, &s.window);
        EXPECT_EQ(s.window.log, c.log) << c.what;
        EXPECT_EQ(s.test.system.GetDisplay().GetHostKeys(), c.hostKeys) << c.what;
    }
}

// Held is a set of button bits (1 left, 2 middle, 4 right, per the cases); kind -1 adds no message
// bit. A control-click moves left to right: held 3 with a move gives 6, and held 1|16 gives 20.
// Higher bits pass through: 1|16|32|64 stays 113. A left up clears the left bit: held 0 gives 0.
TEST(WindowViewRules, StateBitsTable)
{
    struct Case {
        uint8_t held;
        int32_t kind;
        bool controlClick;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, kMsgLeftDown, false, 1},         {0, kMsgLeftDoubleClick, false, 1}, {0, kMsgRightDown, false, 4},
        {0, kMsgMiddleDoubleClick, false, 2}, {1, kMsgLeftDown, true, 4},        {3, kMsgMouseMove, true, 6},
        {1 | 16 | 32 | 64, -1, false, 113},  {1 | 16, -1, true, 20},             {0, kMsgLeftUp, false, 0},
        {4, kMsgLeftUp, true, 4},            {0, -1, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MWindowView::StateBits(c.held, c.kind, c.controlClick), c.expected)
            << int(c.held) << " " << c.kind << " " << c.controlClick;
}

// A small window shown modally over the owner without blocking the caller.
void ShowModalOver(MControl& popup, MControl& owner, bool closesOnOutsideClick)
{
    // The owner is the window being blocked; the popup is 40 by 30 at the origin.
    popup.InitAsWindow(&owner, "", 0, {0, 0}, {40, 30}, false);
    popup.SetFlag(MControlFlag::CloseWhenDeactivated, closesOnOutsideClick);
    // One child covers the whole popup.
    gui_test::PlaceFixed(new MControl(&popup, "ok"), {0, 0}, {40, 30});
    popup.PrepareWindowForDisplay();
    // Returns at once, so the test can still build and deliver input while the popup runs modally.
    popup.ShowModalNonBlocking(MControl::KeepOwner());
}

// A popup over the window: a press outside cancels one that closes on an
// outside click, or brings it to the front; a move is swallowed; a release
// reaches the window, whose
// core drops a release of a press it never saw, so the log shows none.
TEST(WindowViewRules, PopupTakesPressesAndMovesButNotReleases)
{
    for (const bool closesOnOutsideClick : {true, false}) {
        ViewRulesSetup s;
        MControl popup(nullptr, "popup");
        ShowModalOver(popup, s.window, closesOnOutsideClick);
        // Confirms the popup blocks the window before any input is sent.
        ASSERT_EQ(s.window.GetBlockingModalWindow(), &popup);
        s.Add(OffscreenInput::Move);
        s.Click(0, 1, false);
        // The wheel step reaches the window only once the popup has closed; while the popup stays
        // up it is blocked, so that case's log is empty.
        s.Wheel(1.0);
        s.test.Deliver(s.script, &s.window);
        EXPECT_EQ(s.window.log, closesOnOutsideClick ? "10 w120 s0" : "") << closesOnOutsideClick;
        EXPECT_EQ(s.test.system.IsVisible(&popup), !closesOnOutsideClick) << closesOnOutsideClick;
        if (closesOnOutsideClick)
            EXPECT_EQ(popup.GetModalResult(), int32_t(MModalValue::Cancel));
        else
            EXPECT_EQ(s.test.system.GetDisplay().GetOrder().front(), s.test.system.GetWindowNumber(&popup));
    }
}

// The window manager's close of a window that a modal window blocks: the
// window stays and the modal window comes to the front, still running; a
// popup that closes on an outside click goes first, as for a press, and the
// request is spent.
TEST(WindowViewRules, AWindowManagersCloseOfABlockedWindowBringsTheBlockingOneToTheFront)
{
    for (const bool closesOnOutsideClick : {true, false}) {
        SCOPED_TRACE(closesOnOutsideClick);
        ViewRulesSetup s;
        // The window is shown through its own control as well as through the system, so both views
        // of its visibility can be checked after the close.
        s.window.Show();
        MControl dialog(nullptr, "dialog");
        ShowModalOver(dialog, s.window, closesOnOutsideClick);
        // The window is put in front first, so the dialog coming to the front afterwards shows up
        // as a change in the order.
        s.test.system.BringToFront(&s.window);
        s.Add(OffscreenInput::Close);
        s.test.Deliver(s.script, &s.window);
        EXPECT_TRUE(s.window.IsVisible());
        EXPECT_TRUE(s.test.system.IsVisible(&s.window));
        // A popup that closes on an outside click has already been cancelled by the close request;
        // any other dialog keeps running.
        EXPECT_EQ(dialog.IsRunningModally(), !closesOnOutsideClick);
        if (!closesOnOutsideClick) {
            EXPECT_EQ(s.test.system.GetDisplay().GetOrder().front(), s.test.system.GetWindowNumber(&dialog));
        }
    }
}

}  // namespace
