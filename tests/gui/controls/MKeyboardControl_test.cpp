// The on-screen keyboard: which blocks and keys a filter gives, the
// capitals it types into its edit, its editing keys, and the edit's
// keyboard window.

#include <string>

#include <gtest/gtest.h>

#include "core/MCharFilter.h"
#include "core/MEvent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKeyboardControl.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/gui/controls/PanesTestSupport.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using panes_test::FindById;

// The key that types a character, or null.
MButton* FindKey(MControl* root, int32_t code)
{
    // Searches depth first through the whole subtree, so a key inside a nested block is found. The
    // first button whose key-code attachment equals the code wins. The default of -1 means a
    // button without the tag never matches any of the character codes these tests use.
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        MControl* child = root->GetChild(i);
        if (auto* button = dynamic_cast<MButton*>(child);
            button && button->GetAttachmentValue(MKeyboardControl::kKeyCodeTag, -1) == code)
            return button;
        if (MButton* found = FindKey(child, code))
            return found;
    }
    return nullptr;
}

void Press(MButton* key)
{
    // An ASSERT in a void helper ends only this helper, so a missing key fails the test while the
    // caller goes on to its own checks.
    ASSERT_NE(key, nullptr);
    key->Click(1, 1);
    // Events are processed right after the click so that whatever the click sets off reaches the
    // edit before the caller reads its text.
    MGetGlobalEventProcessor()->ProcessEvents();
}

TEST(KeyboardControl, TheFilterChoosesTheBlocksAndKeys)
{
    // Each case gives a filter and the expected layout: whether the letters block and with it the
    // space bar exist, whether the numbers block exists, and whether the Tab/Enter pair exists.
    // Two strings follow, and every character in them must name an existing key in the given
    // enabled state.
    struct Case {
        const char* what;
        const MCharFilter::Interface* filter;
        bool multiLine;
        bool letters, numbers, tab;
        const char* enabled;  // keys that must be enabled
        const char* disabled; // keys that must be disabled
    };
    const Case cases[] = {
        {"integers", &MCharFilter::IntegerFilter::Get(), false, false, true, false, "-0789", "."},
        {"hexadecimal", &MCharFilter::IntegerHexaFilter::Get(), false, true, true, false, "ABCDEF09", "GQZ"},
        {"no filter", nullptr, true, true, true, true, "QZM.-09", ""},
    };
    for (const Case& c : cases) {
        // A fresh test window system per case, so each keyboard is built and destroyed against its
        // own.
        gui_test::TestWindows test;
        MKeyboardControl keyboard(nullptr, "kb", c.filter, c.multiLine);
        EXPECT_EQ(FindById(&keyboard, "Letters") != nullptr, c.letters) << c.what;
        EXPECT_EQ(FindById(&keyboard, "Spacebar") != nullptr, c.letters) << c.what;
        MControl* numbers = FindById(&keyboard, "Numbers");
        ASSERT_EQ(numbers != nullptr, c.numbers) << c.what;
        if (numbers) {
            // Alone, the numbers block asks for a minimal client width of 150; beside the letters
            // it asks for 0. For example, the integer case expects 150, and hexadecimal and no
            // filter expect 0.
            EXPECT_EQ(numbers->GetMinimalClientSize().x, c.letters ? 0 : 150) << c.what;
        }
        // BackSpace and Delete must exist under every filter. Tab and Enter appear only in the
        // unfiltered multi-line case, the one case where multiLine is true.
        EXPECT_NE(FindById(&keyboard, "BackSpace"), nullptr) << c.what;
        EXPECT_NE(FindById(&keyboard, "Delete"), nullptr) << c.what;
        EXPECT_EQ(FindById(&keyboard, "Tab") != nullptr, c.tab) << c.what;
        EXPECT_EQ(FindById(&keyboard, "Enter") != nullptr, c.tab) << c.what;
        // For integers, '-' and the digits are enabled and '.' exists but is disabled. For
        // hexadecimal, A to F are enabled and G, Q and Z are disabled.
        for (const char* k = c.enabled; *k; ++k) {
            MButton* key = FindKey(&keyboard, *k);
            ASSERT_NE(key, nullptr) << c.what << " " << *k;
            EXPECT_TRUE(key->IsEnabled()) << c.what << " " << *k;
        }
        for (const char* k = c.disabled; *k; ++k) {
            MButton* key = FindKey(&keyboard, *k);
            ASSERT_NE(key, nullptr) << c.what << " " << *k;
            EXPECT_FALSE(key->IsEnabled()) << c.what << " " << *k;
        }
    }
}

// A keyboard typing into an edit of its own window.
struct KeyboardTarget {
    // Declared first, so the test window system is built before the window and edit and destroyed
    // after them.
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MEdit* edit = new MEdit(&window, "edit", "", false);
    MKeyboardControl* keyboard;

    // Multi-line mode is set before CreateKeyboard, so the keyboard built from the edit sees it.
    // The window is then made 300x200 at 100,100, with the edit fixed at 10,10 and sized 200x60,
    // before it is prepared for display.
    explicit KeyboardTarget(bool multiLine = false)
    {
        edit->SetMultiLine(multiLine);
        keyboard = edit->CreateKeyboard(&window);
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {300, 200}, false);
        gui_test::PlaceFixed(edit, {10, 10}, {200, 60});
        window.PrepareWindowForDisplay();
    }
    // The edit's text as UTF-8, for comparison with plain literals.
    std::string Text() { return gui_test::Utf8(edit->GetText()); }
};

TEST(KeyboardControl, AutoCapitalsLookAtTheTextBeforeTheCaret)
{
    // Each case sets text, caret and an optional selection, then presses the 'A' key in the
    // default mode. After an empty text, "End. " or "Why? " it types a capital. After a letter or
    // "Hi, " it types a small letter. In "ab cd" the selection 1..3 ("b ") is replaced: the
    // character before it is 'a', so it types 'a', giving "aacd".
    struct Case {
        const char* text;
        int32_t cursor;
        int32_t anchor, end; // a selection when end >= 0
        const char* result;
    };
    const Case cases[] = {
        {"", 0, 0, -1, "A"},
        {"End. ", 5, 0, -1, "End. A"},
        {"word", 4, 0, -1, "worda"},
        {"Hi, ", 4, 0, -1, "Hi, a"},
        {"Why? ", 5, 0, -1, "Why? A"},
        {"ab cd", 5, 1, 3, "aacd"}, // the selection starts after a letter
    };
    for (const Case& c : cases) {
        KeyboardTarget t;
        t.edit->SetText(c.text);
        t.edit->SetCursorPos(c.cursor);
        // Only the selection the case itself sets may be present when the key is pressed.
        t.edit->ClearSelection();
        if (c.end >= 0)
            t.edit->SetSelection(c.anchor, c.end);
        Press(FindKey(t.keyboard, 'A'));
        EXPECT_EQ(t.Text(), c.result) << c.text;
    }
}

TEST(KeyboardControl, DigitsAndTheSpaceBarAreTypedAsTheyAre)
{
    KeyboardTarget t;
    Press(FindKey(t.keyboard, '7'));
    // 32 is the space bar's code. Digits, the space and '-' come through unchanged whatever the
    // capitals mode.
    Press(FindKey(t.keyboard, 32));
    Press(FindKey(t.keyboard, '-'));
    EXPECT_EQ(t.Text(), "7 -");
}

TEST(KeyboardControl, EditingKeysSendKeyDownAndUp)
{
    // A multi-line target, so Enter types a line feed. Trace: "abc" with the caret at 3; backspace
    // gives "ab"; tab gives "ab\t"; enter gives "ab\t\n". The caret then moves to 0, and forward
    // delete removes 'a', leaving "b\t\n".
    KeyboardTarget t(true);
    t.edit->SetText("abc");
    t.edit->SetCursorPos(3);
    Press(FindKey(t.keyboard, 8));   // backspace
    Press(FindKey(t.keyboard, 9));   // tab: typed, since command is added
    Press(FindKey(t.keyboard, 13));  // enter: a line feed in a multi-line edit
    t.edit->SetCursorPos(0);
    Press(FindKey(t.keyboard, 127)); // forward delete
    EXPECT_EQ(t.Text(), "b\t\n");
}

TEST(EditKeyboardWindow, ItCoversTheEditAndBringsTheTextBack)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "w");
    MEdit* edit = new MEdit(&window, "edit", "abc", true);
    window.InitAsWindow(nullptr, "", 0, {100, 100}, {640, 120}, false);
    // The window keeps its given position, so the expected keyboard frame follows from known
    // coordinates.
    window.SetFlag(MControlFlag::MoveToScreenCenter, false);
    gui_test::PlaceFixed(edit, {200, 10}, {300, 24});
    window.PrepareWindowForDisplay();
    test.system.Show(&window);
    int32_t changes = 0;
    // Counts the outer edit's change notifications; exactly one must arrive by the end.
    struct Counter : MEventTarget {
        int32_t* count = nullptr;
        void Count(MOnNotifyParams*) { ++*count; }
    } counter;
    counter.count = &changes;
    edit->OnChange.AddHandler(&counter, &Counter::Count);

    // Clicking the edit's keyboard button opens a keyboard window whose inner edit starts with the
    // edit's text and runs modally.
    edit->GetKeyboardButton()->Click(1, 1);
    MGetGlobalEventProcessor()->ProcessEvents();
    MKeyboardControl* kb = edit->GetKeyboardWindow();
    ASSERT_NE(kb, nullptr);
    MEdit* inner = edit->GetKeyboardEdit();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(gui_test::Utf8(inner->GetText()), "abc");
    EXPECT_TRUE(kb->IsRunningModally());
    EXPECT_NE(FindById(kb, "Close"), nullptr);

    // Centred on the edit and top-aligned with it, unless the screen pushes it.
    const MRectT<int> frame = test.system.GetFrame(&window);
    const MRectT<int> keyboardFrame = test.system.GetFrame(kb);
    const MRectT<int> area = window.GetScreenArea();
    // The edit's centre is the window's left edge plus the edit's x of 200 plus half its 300
    // width. For example, a frame starting at 100 gives 450, and a 400-wide keyboard then starts
    // at 250.
    const int32_t editCentre = frame.x1 + 200 + 150;
    // Frame coordinates are inclusive, hence the +1 in the width.
    const int32_t width = keyboardFrame.x2 + 1 - keyboardFrame.x1;
    // Exact centring is checked only when the centred frame fits the screen area; in every case
    // the frame must stay inside it.
    if (editCentre - width / 2 >= area.x1 && editCentre - width / 2 + width - 1 <= area.x2) {
        EXPECT_EQ(keyboardFrame.x1, editCentre - width / 2);
    }
    EXPECT_GE(keyboardFrame.x1, area.x1);
    EXPECT_LE(keyboardFrame.x2, area.x2);
    // The top matches the edit's top (frame.y1 + 10) unless that would cross the area's bottom. In
    // that case the frame is lifted so its last row is area.y2. For example, with area.y2 767 and
    // a height of 300, the top is at most 468.
    EXPECT_EQ(keyboardFrame.y1, std::min(frame.y1 + 10, area.y2 + 1 - (keyboardFrame.y2 + 1 - keyboardFrame.y1)));

    // With the caret after "abc", 'D' follows a letter in auto-capitals mode and is typed as 'd'.
    // Closing the window must bring back "abcd" with the caret at 4.
    inner->SetCursorPos(3);
    Press(FindKey(kb, 'D'));
    kb->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(gui_test::Utf8(edit->GetText()), "abcd");
    EXPECT_EQ(edit->GetCursorPos(), 4);
    EXPECT_EQ(changes, 1);
}

} // namespace

namespace {

TEST(KeyboardControl, TheRightPanelHoldsTheModesAndSymbols)
{
    struct Case {
        const char* what;
        const MCharFilter::Interface* filter;
        bool panel, modes, symbols;
    };
    // Integers get no right panel. Hexadecimal gets the panel with the mode boxes but no symbols.
    // No filter gets both, and the '@' key exists only with the symbols block.
    const Case cases[] = {
        {"integers", &MCharFilter::IntegerFilter::Get(), false, false, false},
        {"hexadecimal", &MCharFilter::IntegerHexaFilter::Get(), true, true, false},
        {"no filter", nullptr, true, true, true},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MKeyboardControl keyboard(nullptr, "kb", c.filter, false);
        EXPECT_EQ(FindById(&keyboard, "RightPanel") != nullptr, c.panel) << c.what;
        EXPECT_EQ(FindById(&keyboard, "AutoCapsLock") != nullptr, c.modes) << c.what;
        EXPECT_EQ(FindById(&keyboard, "SpecChar") != nullptr, c.symbols) << c.what;
        EXPECT_EQ(FindKey(&keyboard, '@') != nullptr, c.symbols) << c.what;
        if (c.modes) {
            // With mode boxes present, auto-capitals is the mode selected at first.
            EXPECT_EQ(keyboard.GetModeGroup().GetSelection(), FindById(&keyboard, "AutoCapsLock")) << c.what;
        }
    }
}

TEST(KeyboardControl, TheModeBoxesChooseTheCapitals)
{
    struct Case {
        const char* box;
        const char* typed; // "A" pressed twice, then "7"
    };
    // Caps lock types "AA", no caps lock types "aa", and auto-capitals types a capital at the
    // empty start and then a small letter after it. The digit comes through unchanged in all three
    // modes.
    for (const Case& c : {Case{"CapsLock", "AA7"}, Case{"NoCapsLock", "aa7"}, Case{"AutoCapsLock", "Aa7"}}) {
        KeyboardTarget t;
        auto* box = dynamic_cast<MCheckBox*>(FindById(t.keyboard, c.box));
        ASSERT_NE(box, nullptr) << c.box;
        // The mode is chosen through the keyboard's mode group rather than by clicking the box.
        t.keyboard->GetModeGroup().Select(box);
        Press(FindKey(t.keyboard, 'A'));
        Press(FindKey(t.keyboard, 'A'));
        Press(FindKey(t.keyboard, '7'));
        EXPECT_EQ(t.Text(), c.typed) << c.box;
    }
}

} // namespace
