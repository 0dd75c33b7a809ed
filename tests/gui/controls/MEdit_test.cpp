// The edit control driven through the offscreen window system: typing,
// caret moves, selection and the clipboard by injected keys, the line
// table, the limits and the filters, the XML form and the saved state.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MBuffer.h"
#include "core/MCharFilter.h"
#include "core/MEvent.h"
#include "graphics/MFont.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MGUIMessage.h"
#include "gui/lists/MMenu.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MScrollBar.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "platform/pasteboard/Pasteboard.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::PlaceFixed;

// A window holding one edit at (10, 10); the edit has the focus once the
// first click reached it.
struct EditWindow {
    // The offscreen window system that shows the window, reports its frame and delivers the queued
    // inputs in Run.
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MEdit* edit;
    // Queued inputs for Run; Input takes each new entry's position from the last queued one, so
    // keys land where the pointer last was.
    std::vector<OffscreenInput> script;
    // The counts Counter raises: changes through OnChange, which the constructor hooks, and enters
    // only once a test hooks enterCounter to OnEnter itself.
    int32_t changes = 0;
    int32_t enters = 0;

    // An event target whose Count adds one to the integer that count points at, so count must be
    // set before any notification reaches it.
    struct Counter : MEventTarget {
        int32_t* count;
        void Count(MOnNotifyParams*) { ++*count; }
    } changeCounter, enterCounter;

    // The window is the edit's size plus 40 each way, so the edit placed at (10, 10) keeps a
    // margin; a false last argument gives an edit without the keyboard button, as
    // EditKeyboardButton shows.
    explicit EditWindow(bool multiLine = false, MVector2DT<int> size = {200, 60})
    {
        edit = multiLine ? new MMultiLineEdit(&window, "edit", "", false) : new MEdit(&window, "edit", "", false);
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {size.x + 40, size.y + 40}, false);
        // Keeps the window at the place InitAsWindow gave it rather than moving it to the screen
        // centre.
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        PlaceFixed(edit, {10, 10}, size);
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        changeCounter.count = &changes;
        enterCounter.count = &enters;
        edit->OnChange.AddHandler(&changeCounter, &Counter::Count);
        // Clears pasteboard failures injected by an earlier test; the destructor clears them again
        // so none outlive this window.
        PasteboardStandIn::ClearFailures();
    }
    ~EditWindow() { PasteboardStandIn::ClearFailures(); }

    // With an empty script the position is the frame corner plus 12, the edit's offset of 10 plus
    // 2, the same point Click(2, 2) hits; otherwise it copies the last queued input.
    OffscreenInput Input(OffscreenInput::Kind kind)
    {
        OffscreenInput input;
        input.kind = kind;
        input.window = test.system.GetWindowNumber(&window);
        const MRectT<int> frame = test.system.GetFrame(&window);
        input.x = script.empty() ? frame.x1 + 12 : script.back().x;
        input.y = script.empty() ? frame.y1 + 12 : script.back().y;
        return input;
    }
    // A click at a pixel of the edit.
    void Click(int32_t dx, int32_t dy, uint8_t modifiers = 0, int32_t clicks = 1, int32_t button = 0)
    {
        // Edit pixels become screen pixels through the edit's offset of 10 in the window: Click(2,
        // 2) lands at frame.x1 + 12, frame.y1 + 12.
        const MRectT<int> frame = test.system.GetFrame(&window);
        // A move comes first so the pointer is over the edit before the press; press and release
        // reuse its position, and clicks = 2 marks the press as the second of a double click.
        OffscreenInput input = Input(OffscreenInput::Move);
        input.x = frame.x1 + 10 + dx;
        input.y = frame.y1 + 10 + dy;
        script.push_back(input);
        input.kind = OffscreenInput::Press;
        input.clicks = clicks;
        input.modifiers = modifiers;
        input.button = button;
        script.push_back(input);
        input.kind = OffscreenInput::Release;
        script.push_back(input);
    }
    // A key-down and its key-release at the pointer's last position; a character of 0 is used for
    // keys that bring no character, such as the arrows or Home.
    void Key(uint32_t key, uint32_t character = 0, uint8_t modifiers = 0)
    {
        OffscreenInput input = Input(OffscreenInput::Key);
        input.key = key;
        input.character = character;
        input.modifiers = modifiers;
        script.push_back(input);
        input.kind = OffscreenInput::KeyRelease;
        script.push_back(input);
    }
    // Lower-case letters send the upper-case key code (ASCII minus 32) with the typed character:
    // 'a' (97) goes as key 65 with character 97; other characters use the same value for both.
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            Key(uint32_t(*c >= 'a' && *c <= 'z' ? *c - 32 : *c), uint32_t(*c));
    }
    void Run()
    {
        test.Deliver(script, &window);
    }
    std::string Text() { return gui_test::Utf8(edit->GetText()); }
    // Reads as "start..end" with end the last selected character, inclusive, and "-1..-1" when
    // nothing is selected, as the tests below expect.
    std::string Selection()
    {
        int32_t start = 0, end = 0;
        edit->GetSelection(start, end);
        return std::to_string(start) + ".." + std::to_string(end);
    }
    // The pixel width of a text in the edit's font.
    int32_t Width(const char* text) { return MEditText::Width(*edit->GetFont(), text, 0, int32_t(strlen(text))); }
};

// Each line prints as {start,count}; "ab\ncd" gives {0,2}{3,2}, so the line feed at index 2 is
// counted in neither line.
std::string Lines(MEdit& edit)
{
    std::string lines;
    for (int32_t i = 0; i < edit.GetLineCount(); ++i)
        lines += "{" + std::to_string(edit.GetLine(i).start) + "," + std::to_string(edit.GetLine(i).count) + "}";
    return lines;
}

// Each case runs in a fresh window whose first click at (2, 2) gives the edit the focus before any
// key is queued.
TEST(EditTyping, KeysEditTheTextAndMoveTheCaret)
{
    struct Case {
        const char* what;
        void (*script)(EditWindow&);
        const char* text;
        int32_t cursor;
        const char* selection;
    };
    // Shift-left from the end of "hello" selects the single character 4, shown as "4..4";
    // command-A on "abc" reads "0..2" because the reported end is inclusive.
    const Case cases[] = {
        {"typing", [](EditWindow& w) { w.Type("abc"); }, "abc", 3, "-1..-1"},
        {"backspace", [](EditWindow& w) { w.Type("abc"); w.Key(kKeyBackspace); }, "ab", 2, "-1..-1"},
        {"home and forward delete",
         [](EditWindow& w) { w.Type("abc"); w.Key(kKeyHome); w.Key(kKeyDelete); }, "bc", 0, "-1..-1"},
        {"left then typing inserts",
         [](EditWindow& w) { w.Type("ac"); w.Key(kKeyLeft); w.Type("b"); }, "abc", 2, "-1..-1"},
        {"shift-left selects the character before the caret",
         [](EditWindow& w) { w.Type("hello"); w.Key(kKeyLeft, 0, kModShift); }, "hello", 4, "4..4"},
        {"left without shift drops the selection at its start",
         [](EditWindow& w) { w.Type("hello"); w.Key(kKeyLeft, 0, kModShift); w.Key(kKeyLeft); }, "hello", 4,
         "-1..-1"},
        {"command-left goes to the start of the word",
         [](EditWindow& w) { w.Type("one two"); w.Key(kKeyLeft, 0, kModCommand); }, "one two", 4, "-1..-1"},
        {"command-A selects all", [](EditWindow& w) { w.Type("abc"); w.Key('A', 0, kModCommand); }, "abc", 3,
         "0..2"},
        {"typing replaces the selection",
         [](EditWindow& w) { w.Type("abc"); w.Key('A', 0, kModCommand); w.Type("x"); }, "x", 1, "-1..-1"},
        {"shift-home selects to the start",
         [](EditWindow& w) { w.Type("abc"); w.Key(kKeyHome, 0, kModShift); }, "abc", 0, "0..2"},
        {"backspace removes the selection",
         [](EditWindow& w) { w.Type("abcd"); w.Key(kKeyLeft, 0, kModShift); w.Key(kKeyLeft, 0, kModShift);
             w.Key(kKeyBackspace); }, "ab", 2, "-1..-1"},
    };
    for (const Case& c : cases) {
        EditWindow w;
        w.Click(2, 2);
        c.script(w);
        w.Run();
        EXPECT_EQ(w.Text(), c.text) << c.what;
        EXPECT_EQ(w.edit->GetCursorPos(), c.cursor) << c.what;
        EXPECT_EQ(w.Selection(), c.selection) << c.what;
    }
}

// Three typed characters post three changes; the Left key only moves the caret and posts none.
TEST(EditTyping, EachTypedCharacterPostsOneChange)
{
    EditWindow w;
    w.Click(2, 2);
    w.Type("abc");
    w.Key(kKeyLeft);
    w.Run();
    EXPECT_EQ(w.changes, 3);
}

TEST(EditTyping, ReturnAndTabKeyDownsStillRunAfterTheirCharacters)
{
    // Return: the edit leaves the character unhandled, so the key-down posts OnEnter.
    EditWindow w;
    // The constructor hooks only OnChange, so OnEnter is hooked here for this test.
    w.edit->OnEnter.AddHandler(&w.enterCounter, &EditWindow::Counter::Count);
    // A second control gives the tab ring somewhere to go; the ring is built after it is added so
    // it includes it.
    MControl* next = new MControl(&w.window, "next");
    gui_test::PlaceFixed(next, {10, 80}, {20, 10});
    w.window.BuildTabRing();
    w.Click(2, 2);
    w.Type("ab");
    // The Return key comes with character 13; the single-line edit keeps its text as "ab" and the
    // key-down posts OnEnter once.
    w.Key(kKeyReturn, 13);
    w.Run();
    EXPECT_EQ(w.enters, 1);
    EXPECT_EQ(w.Text(), "ab");
    // Tab: its key-down moves the focus on.
    w.Key(kKeyTab, 9);
    w.Run();
    // Tab's key-down moves the focus from the edit to "next", and the tab character is not
    // inserted.
    EXPECT_EQ(w.window.GetFocusedControl(), next);
    EXPECT_EQ(w.Text(), "ab");
}

// In a multi-line edit Return (character 13) inserts a line feed and command-Tab inserts a tab,
// giving "ab\n\t".
TEST(EditTyping, MultiLineReturnAndCommandTabInsertTheirCharacters)
{
    EditWindow w(true);
    w.Click(2, 2);
    w.Type("ab");
    w.Key(kKeyReturn, 13);
    w.Key(kKeyTab, 9, kModCommand);
    w.Run();
    EXPECT_EQ(w.Text(), "ab\n\t");
}

// The integer filter turns "-1.5x" into "-15": the minus and digits pass, '.' and 'x' are refused.
TEST(EditTyping, ReadOnlyMaximumAndFilterStopTyping)
{
    struct Case {
        const char* what;
        void (*setup)(MEdit&);
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {"read-only", [](MEdit& e) { e.SetReadOnly(true); }, "ab", ""},
        {"maximum length", [](MEdit& e) { e.SetMaxLength(2); }, "abc", "ab"},
        {"integer filter", [](MEdit& e) { e.SetFilter(&MCharFilter::IntegerFilter::Get()); }, "-1.5x", "-15"},
    };
    for (const Case& c : cases) {
        EditWindow w;
        c.setup(*w.edit);
        w.Click(2, 2);
        w.Type(c.typed);
        w.Run();
        EXPECT_EQ(w.Text(), c.text) << c.what;
    }
}

// With the maximum of 3 reached, typing 'x' over a one-character selection is still refused rather
// than replacing it.
TEST(EditTyping, AFullEditTakesNoTypingEvenOverASelection)
{
    EditWindow w;
    w.edit->SetMaxLength(3);
    w.Click(2, 2);
    w.Type("abc");
    w.Key(kKeyLeft, 0, kModShift);
    w.Type("x");
    w.Run();
    EXPECT_EQ(w.Text(), "abc");
}

// Two shift-lefts from the end of "hello" select "lo"; command-C copies it, End moves the caret to
// 5 and drops the selection, and command-V appends it, giving "hellolo".
TEST(EditClipboard, CopyPasteAndCutThroughKeysAndCalls)
{
    EditWindow w;
    w.Click(2, 2);
    w.Type("hello");
    w.Key(kKeyLeft, 0, kModShift);
    w.Key(kKeyLeft, 0, kModShift);
    w.Key('C', 0, kModCommand);
    w.Key(kKeyEnd);
    w.Key('V', 0, kModCommand);
    w.Run();
    EXPECT_EQ(gui_test::Utf8(MClipboard::GetText()), "lo");
    EXPECT_EQ(w.Text(), "hellolo");

    // Cut copies, then deletes.
    w.edit->SetSelection(0, 2);
    // SetSelection takes an exclusive end, so (0, 2) cuts "he" from "hellolo" and leaves "llolo".
    w.edit->CutToClipboard();
    EXPECT_EQ(gui_test::Utf8(MClipboard::GetText()), "he");
    EXPECT_EQ(w.Text(), "llolo");
}

TEST(EditClipboard, AFailingClipboardLeavesTheEditAsItWas)
{
    EditWindow w;
    w.edit->SetText("hello");
    MClipboard::SetText("xyz");
    w.edit->SetSelection(0, 2);
    // A failure in the pasteboard's Clear call makes the cut leave the text whole.
    PasteboardStandIn::InjectFailure(PasteboardStandIn::Call::Clear, -1);
    w.edit->CutToClipboard();
    EXPECT_EQ(w.Text(), "hello");
    PasteboardStandIn::ClearFailures();
    PasteboardStandIn::InjectFailure(PasteboardStandIn::Call::CopyItemFlavorData, -1);
    // A failing data read makes the paste change nothing; the selection set as (0, 2) still reads
    // "0..1".
    w.edit->PasteFromClipboard();
    EXPECT_EQ(w.Text(), "hello");
    EXPECT_EQ(w.Selection(), "0..1");
}

TEST(EditClipboard, AClipboardFailureShowsAnErrorBoxOverTheEdit)
{
    EditWindow w;
    w.edit->SetText("hello");
    w.edit->SetSelection(0, 2);
    PasteboardStandIn::InjectFailure(PasteboardStandIn::Call::Clear, -1);
    int32_t boxes = 0;
    // The callback runs while a modal loop is running and records how many windows the edit's
    // window owns then; one owned window is the error box.
    gui_test::DuringModalRun watch([&] { boxes = w.window.GetOwnedWindowCount(); });
    w.edit->CopyToClipboard();
    EXPECT_TRUE(watch.HasRun());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(w.Text(), "hello");
}

// A table of pastes: anchor is the caret position, end is -1 for no selection, and filter names a
// filter through FromEditAttribute.
TEST(EditClipboard, PastingKeepsToTheMaximumTheModeAndTheFilter)
{
    struct Case {
        const char* what;
        bool multiLine;
        const char* text;
        int32_t maximum;
        int32_t anchor, end; // selection, end -1 for none
        const char* pasted;
        const char* filter;
        const char* result;
        int32_t changes;
    };
    // "abcd" at maximum 4 with (1, 3) selected replaces the two characters "bc" with the first two
    // of "wxyz", giving "awxd"; "ab" at maximum 4 takes only "wx", the two characters of room
    // left.
    const Case cases[] = {
        {"a full edit takes nothing", false, "abc", 3, 3, -1, "xy", "", "abc", 0},
        {"over a selection, as much as was selected", false, "abcd", 4, 1, 3, "wxyz", "", "awxd", 1},
        {"the rest of the room", false, "ab", 4, 2, -1, "wxyz", "", "abwx", 1},
        {"single-line: a tab becomes a blank", false, "", 100, 0, -1, "a\tb", "", "a b", 1},
        {"multi-line: the tab stays", true, "", 100, 0, -1, "a\tb", "", "a\tb", 1},
        {"the integer filter", false, "", 100, 0, -1, "-12.5x", "int", "-125", 1},
    };
    for (const Case& c : cases) {
        EditWindow w(c.multiLine);
        w.edit->SetText(c.text);
        w.edit->SetMaxLength(c.maximum);
        w.edit->SetFilter(&MCharFilter::FromEditAttribute(c.filter));
        // The caret is set and any selection dropped first, so a case without a selection pastes
        // at the anchor.
        w.edit->SetCursorPos(c.anchor);
        w.edit->ClearSelection();
        if (c.end >= 0)
            w.edit->SetSelection(c.anchor, c.end);
        MClipboard::SetText(c.pasted);
        w.edit->PasteFromClipboard();
        // Posted change notifications are handled here so the counter is up to date before it is
        // checked; a full edit posts none.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(w.Text(), c.result) << c.what;
        EXPECT_EQ(w.changes, c.changes) << c.what;
    }
}

// "abc" and "ABC" differ only in case, yet the text is replaced, so the comparison with the
// current text is case-sensitive.
TEST(EditText, SetTextComparesExactly)
{
    EditWindow w;
    w.edit->SetText("abc");
    w.edit->SetText("ABC");
    EXPECT_EQ(w.Text(), "ABC");
    w.edit->SetText("ABCD");
    EXPECT_EQ(w.Text(), "ABCD");
}

// The caret at 6 is pulled back to 2, the new text's length, and the selection is dropped.
TEST(EditText, SetTextClampsTheCaretAndDropsTheSelection)
{
    EditWindow w;
    w.edit->SetText("abcdef");
    w.edit->SetCursorPos(6);
    w.edit->SetSelection(1, 4);
    w.edit->SetText("ab");
    EXPECT_EQ(w.edit->GetCursorPos(), 2);
    EXPECT_EQ(w.Selection(), "-1..-1");
}

// Lowering the maximum to 3 cuts "abcdef" to "abc"; raising it afterwards does not bring the cut
// characters back.
TEST(EditText, MaximumLengthCutsALongerText)
{
    EditWindow w;
    w.edit->SetText("abcdef");
    w.edit->SetMaxLength(3);
    EXPECT_EQ(w.Text(), "abc");
    w.edit->SetMaxLength(10);
    EXPECT_EQ(w.Text(), "abc");
}

// A reversed range (5, 2) is put in order and read as "2..4"; an end of 50 is clipped to the last
// character, 5.
TEST(EditText, SelectionIsReportedAsFirstAndLastCharacter)
{
    EditWindow w;
    w.edit->SetText("abcdef");
    EXPECT_EQ(w.Selection(), "-1..-1");
    w.edit->SetSelection(5, 2);
    EXPECT_EQ(w.Selection(), "2..4");
    w.edit->SetSelection(2, 50);
    EXPECT_EQ(w.Selection(), "2..5");
}

// The display character stands in for every character of a single-line edit; switching to
// multi-line shows the real text again.
TEST(EditText, PasswordCharacterShowsInSingleLineOnly)
{
    EditWindow w;
    w.edit->SetText("abc");
    w.edit->SetDisplayChar(u'*');
    EXPECT_EQ(gui_test::Utf8(w.edit->GetDisplayText()), "***");
    w.edit->SetMultiLine(true);
    EXPECT_EQ(gui_test::Utf8(w.edit->GetDisplayText()), "abc");
}

TEST(EditLines, TheLineTableOfMultiLineTexts)
{
    EditWindow w(true, {200, 60});
    struct Case {
        const char* text;
        const char* lines;
    };
    // An empty text still has one empty line {0,0}; a trailing line feed ends with an empty line
    // {4,0}; "a\n\nb" has an empty middle line at index 2.
    for (const Case& c : {Case{"", "{0,0}"}, Case{"abc\n", "{0,3}{4,0}"}, Case{"ab\ncd", "{0,2}{3,2}"},
                          Case{"a\n\nb", "{0,1}{2,0}{3,1}"}}) {
        w.edit->SetText(c.text);
        w.edit->RebuildLines();
        EXPECT_EQ(Lines(*w.edit), c.lines) << c.text;
    }
}

TEST(EditLines, WrappingBreaksAtTheBlankAndCutsLongWords)
{
    // A text area one pixel wider than "hello wo": the first eight characters fit.
    EditWindow probe(true);
    // The second edit's width is built from the width of "hello wo"; "hello world" then breaks at
    // the blank at index 5, which belongs to neither line, so "world" starts at 6.
    const int32_t eight = probe.Width("hello wo");
    EditWindow w(true, {eight + 1 + 1, 60});
    w.edit->SetText("hello world");
    EXPECT_EQ(Lines(*w.edit), "{0,5}{6,5}");

    // A word wider than the area is cut where it stops fitting; nothing is lost.
    w.edit->SetText("abcdefghijklmnopqrstuvwxyz");
    // Each line must start where the one before ended, and the counts must add up to all 26
    // letters, so no character is dropped or repeated.
    int32_t shown = 0;
    for (int32_t i = 0; i < w.edit->GetLineCount(); ++i) {
        EXPECT_EQ(w.edit->GetLine(i).start, shown);
        shown += w.edit->GetLine(i).count;
    }
    EXPECT_EQ(shown, 26);
    EXPECT_GT(w.edit->GetLineCount(), 1);
}

TEST(EditLines, NarrowAndEmptyAreas)
{
    // Narrower than one character: one character a line, and it finishes.
    EditWindow narrow(true, {2, 60});
    narrow.edit->SetText("abc");
    EXPECT_EQ(Lines(*narrow.edit), "{0,1}{1,1}{2,1}");
    // Width 0: no lines at all.
    EditWindow none(true, {0, 60});
    none.edit->SetText("abc");
    EXPECT_EQ(none.edit->GetLineCount(), 0);
}

TEST(EditLines, UpDownAndPageKeysKeepTheColumn)
{
    EditWindow w(true, {200, 60});
    // Lines start at 0, 5 and 8; from the caret at 3 (column 3), Down reaches the end of "xy" at 5
    // + 2 = 7.
    w.edit->SetText("abcd\nxy\nlmnop");
    w.Click(2, 2);
    w.Run();
    w.edit->SetCursorPos(3); // before "d"
    w.Key(kKeyDown);
    w.Run();
    EXPECT_EQ(w.edit->GetCursorPos(), 7); // the end of "xy"
    w.Key(kKeyDown);
    w.Run();
    // The next Down lands at 8 + 2 = 10, the column the caret had at the end of "xy", not its
    // first column of 3.
    EXPECT_EQ(w.edit->GetCursorPos(), 10); // column of the end of "xy" in "lmnop"
    w.Key(kKeyUp, 0, kModShift);
    w.Run();
    EXPECT_EQ(w.edit->GetCursorPos(), 7);
    // Shift-Up from 10 back to 7 selects indices 7 to 9: the line feed, 'l' and 'm'.
    EXPECT_EQ(w.Selection(), "7..9");
    w.Key(kKeyHome);
    w.Run();
    // Home goes to 5, the start of the line "xy".
    EXPECT_EQ(w.edit->GetCursorPos(), 5);
}

TEST(EditMouse, ClicksDoubleClicksAndShiftClicks)
{
    EditWindow w;
    w.edit->SetText("abc def");
    // A click on the right half of a character puts the caret before it.
    const int32_t a = w.Width("a"), ab = w.Width("ab");
    w.Click(a + (ab - a) * 3 / 4, 5);
    w.Run();
    EXPECT_EQ(w.edit->GetCursorPos(), 1);
    // A shift-click one pixel past "abc de" extends the selection from the caret at 1; it reads
    // "1..5".
    w.Click(w.Width("abc de") + 1, 5, kModShift);
    w.Run();
    EXPECT_EQ(w.Selection(), "1..5");
    // A double click on the second letter selects the word and keeps the caret.
    w.Click(a + 1, 5);
    w.Click(a + 1, 5, 0, 2);
    w.Run();
    EXPECT_EQ(w.Selection(), "0..2");
    EXPECT_EQ(w.edit->GetCursorPos(), 1);
}

TEST(EditMouse, ACentredEditKeepsItsCaretOnClicks)
{
    EditWindow w;
    w.edit->SetText("abcdef");
    w.edit->SetCenterText(true);
    w.edit->SetCursorPos(2);
    // The click lands 150 pixels into the centred edit, and the caret set at 2 stays where it was.
    w.Click(150, 5);
    w.Run();
    EXPECT_EQ(w.edit->GetCursorPos(), 2);
}

TEST(EditMouse, TheCursorIsTheIBeamEverywhere)
{
    EditWindow w;
    MCursor* custom = nullptr;
    // HitTest gives the same result, 3, at the top-left corner and at a point well inside.
    EXPECT_EQ(w.edit->HitTest({0, 0}, custom), 3);
    EXPECT_EQ(w.edit->HitTest({150, 50}, custom), 3);
}

TEST(EditCaret, FocusStartsTheBlinkAndLossStopsIt)
{
    EditWindow w;
    // The click gives the focus, which shows the caret and starts its timer; one timer tick then
    // hides the caret.
    w.Click(2, 2);
    w.Run();
    EXPECT_TRUE(w.edit->IsCaretShown());
    EXPECT_TRUE(w.edit->IsRunning());
    w.edit->OnCaretTimer();
    EXPECT_FALSE(w.edit->IsCaretShown());
    MGUIMessage lost;
    lost.kind = kMsgFocusLost;
    // A focus-lost message both hides the caret and stops the timer.
    w.edit->OnMessage(lost);
    EXPECT_FALSE(w.edit->IsCaretShown());
    EXPECT_FALSE(w.edit->IsRunning());
}

// XML cases checked against text, selection and caret after loading.
TEST(EditXml, AttributesAreAppliedInTableOrder)
{
    struct Case {
        const char* xml;
        const char* text;
        const char* selection;
        int32_t cursor;
    };
    // selectionstart 2 and selectionend 5 read back as "2..4"; with maxlength 3 given first, the
    // text still loads whole, and cursorpos 9 ends at 6, the text's length.
    const Case cases[] = {
        {"<edit text=\"abcdef\" selectionstart=\"2\" selectionend=\"5\"/>", "abcdef", "2..4", 0},
        {"<edit maxlength=\"3\" text=\"abcdef\" cursorpos=\"9\"/>", "abcdef", "-1..-1", 6},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MXMLItem element;
        // The element is wrapped in a root so LoadChildrenFromXml makes it the single child of
        // root.
        ASSERT_TRUE(LoadText(element, std::string("<ui>") + c.xml + "</ui>"));
        MControl root(nullptr, "root");
        MControl::LoadChildrenFromXml(&root, element, false);
        ASSERT_EQ(root.GetChildCount(), 1) << c.xml;
        MEdit* edit = dynamic_cast<MEdit*>(root.GetChild(0));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(gui_test::Utf8(edit->GetText()), c.text) << c.xml;
        int32_t start = 0, end = 0;
        edit->GetSelection(start, end);
        EXPECT_EQ(std::to_string(start) + ".." + std::to_string(end), c.selection) << c.xml;
        EXPECT_EQ(edit->GetCursorPos(), c.cursor) << c.xml;
    }
}

TEST(EditXml, ModesFilterAndShowChar)
{
    gui_test::TestWindows test;
    MXMLItem element;
    // showchar "#x" yields '#' as the display character; filter "FLOAT" selects the float filter,
    // checked by address.
    ASSERT_TRUE(LoadText(element, "<ui><multilineedit wraplines=\"0\" readonly=\"1\" centertext=\"1\" "
                                  "showchar=\"#x\" filter=\"FLOAT\"/></ui>"));
    MControl root(nullptr, "root");
    MControl::LoadChildrenFromXml(&root, element, false);
    MEdit* edit = dynamic_cast<MMultiLineEdit*>(root.GetChild(0));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsMultiLine());
    EXPECT_FALSE(edit->IsWrapLines());
    EXPECT_TRUE(edit->IsReadOnly());
    EXPECT_TRUE(edit->IsCenterText());
    EXPECT_EQ(edit->GetDisplayChar(), u'#');
    EXPECT_EQ(edit->GetFilter(), &MCharFilter::FloatFilter::Get());
    EXPECT_EQ(edit->GetLayoutRatio().y, 100);
}

TEST(EditState, TheTextIsSavedAndRestored)
{
    EditWindow w;
    w.edit->SetText("kept");
    MXMLItem item;
    // SaveState writes the text as the "text" attribute of the item.
    EXPECT_TRUE(w.edit->SaveState(item));
    EXPECT_EQ(gui_test::Utf8(item.GetAttribute("text", "")), "kept");
    w.edit->SetText("other");
    int32_t restored = 0;
    EditWindow::Counter counter;
    counter.count = &restored;
    w.edit->OnRestore.AddHandler(&counter, &EditWindow::Counter::Count);
    // LoadState puts the saved text back over "other" and fires OnRestore once.
    w.edit->LoadState(item);
    EXPECT_EQ(w.Text(), "kept");
    EXPECT_EQ(restored, 1);
}

} // namespace

namespace {

TEST(EditContextMenu, EntriesAreEnabledByTheEditsState)
{
    struct Case {
        const char* what;
        bool readOnly, clipboard, selection;
        const char* text;
        const char* enabled; // copy, paste, cut, clear
    };
    // The enabled string lists copy, paste, cut and clear in menu order: without a selection copy
    // and cut are off, read-only leaves only copy, no clipboard leaves only clear, and an empty
    // edit leaves only paste.
    const Case cases[] = {
        {"plain with a selection", false, true, true, "abc", "1111"},
        {"no selection", false, true, false, "abc", "0101"},
        {"read-only", true, true, true, "abc", "1000"},
        {"no clipboard", false, false, true, "abc", "0001"},
        {"empty", false, true, false, "", "0100"},
    };
    for (const Case& c : cases) {
        EditWindow w;
        w.edit->SetText(c.text);
        w.edit->SetReadOnly(c.readOnly);
        w.edit->SetClipboardAllowed(c.clipboard);
        if (c.selection)
            w.edit->SetSelection(0, 2);
        w.Click(5, 5, 0, 1, 1); // a right click leaves the selection alone
        w.Run();
        // The right click has opened the context menu, which holds the four entries.
        MMenu* menu = w.edit->GetContextMenu();
        ASSERT_NE(menu, nullptr) << c.what;
        ASSERT_EQ(menu->GetItemCount(), 4) << c.what;
        std::string enabled;
        for (int32_t i = 0; i < 4; ++i)
            enabled += menu->GetItem(i)->IsEnabled() ? "1" : "0";
        EXPECT_EQ(enabled, c.enabled) << c.what;
    }
}

TEST(EditContextMenu, ChosenEntriesActOnTheEdit)
{
    struct Case {
        int32_t entry;
        const char* text;
        const char* clipboard;
        int32_t changes;
    };
    // Each case starts from "hello" with "he" selected and "clip" on the clipboard: copy only
    // fills the clipboard, paste puts "clip" over "he", cut moves "he" to the clipboard, and clear
    // leaves the text empty.
    const Case cases[] = {
        {MEdit::kMenuCopy, "hello", "he", 0},
        {MEdit::kMenuPaste, "clipllo", "clip", 1},
        {MEdit::kMenuCut, "llo", "he", 1},
        {MEdit::kMenuClear, "", "clip", 1},
    };
    for (const Case& c : cases) {
        EditWindow w;
        w.edit->SetText("hello");
        MClipboard::SetText("clip");
        w.edit->SetSelection(0, 2);
        w.edit->ShowContextMenu();
        ASSERT_TRUE(ChooseMenuItem(*w.edit->GetContextMenu(), c.entry)) << c.entry;
        // Posted change notifications are handled before the change count is checked.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(w.Text(), c.text) << c.entry;
        EXPECT_EQ(gui_test::Utf8(MClipboard::GetText()), c.clipboard) << c.entry;
        EXPECT_EQ(w.changes, c.changes) << c.entry;
    }
}

TEST(EditContextMenu, ClosingWithoutAChoiceChangesNothing)
{
    EditWindow w;
    w.edit->SetText("hello");
    w.edit->ShowContextMenu();
    MMenu* first = w.edit->GetContextMenu();
    // Closing the menu without a choice leaves the text unchanged, and the menu can be shown again
    // afterwards.
    first->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(w.Text(), "hello");
    w.edit->ShowContextMenu();
    EXPECT_NE(w.edit->GetContextMenu(), nullptr);
}

TEST(EditKeyboardButton, ItSitsRightOfTheTextAndHidesWhenReadOnly)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "w");
    // A true last argument gives the edit its keyboard button.
    MEdit* edit = new MEdit(&window, "edit", "", true);
    window.InitAsWindow(nullptr, "", 0, {100, 100}, {240, 100}, false);
    PlaceFixed(edit, {10, 10}, {200, 30});
    window.PrepareWindowForDisplay();
    MButton* key = edit->GetKeyboardButton();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetId(), "Key");
    EXPECT_FALSE(key->HasFlag(MControlFlag::TabStop));
    // The button starts at or right of the client area's right edge and is left out of the tab
    // order.
    EXPECT_LE(edit->GetClientRect().x2, key->GetPosition().x);
    edit->SetReadOnly(true);
    EXPECT_FALSE(key->IsVisible());
    edit->SetReadOnly(false);
    EXPECT_TRUE(key->IsVisible());
    // A parentless edit built with false has no keyboard button.
    EXPECT_EQ(MEdit(nullptr, "plain", "", false).GetKeyboardButton(), nullptr);
}

} // namespace

namespace {

// A multi-line edit three lines high holding ten lines.
struct ScrollingEdit : EditWindow {
    // Three line heights tall, so three of the ten one-character lines show at once.
    ScrollingEdit() : EditWindow(true, {200, 3 * LineHeight()})
    {
        edit->SetText("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    }
    // Static because it is needed in the base-class initializer before the edit exists; it reads
    // the line height of font 0 from a fresh test style.
    static int32_t LineHeight()
    {
        gui_test::TestStyle style;
        return style.GetFont(0, nullptr, 0)->GetLineHeight();
    }
};

// A single-line edit hides both bars; a multi-line edit shows the vertical one, and the horizontal
// one only once wrapping is turned off.
TEST(EditScrolling, TheScrollBarsFollowTheModes)
{
    EditWindow single;
    EXPECT_FALSE(single.edit->GetVerticalScrollBar()->IsVisible());
    EXPECT_FALSE(single.edit->GetHorizontalScrollBar()->IsVisible());
    EditWindow multi(true);
    EXPECT_TRUE(multi.edit->GetVerticalScrollBar()->IsVisible());
    EXPECT_FALSE(multi.edit->GetHorizontalScrollBar()->IsVisible());
    multi.edit->SetWrapLines(false);
    EXPECT_TRUE(multi.edit->GetHorizontalScrollBar()->IsVisible());
}

TEST(EditScrolling, TheCaretIsKeptInViewAndTheBarFollows)
{
    ScrollingEdit w;
    // Three lines show, and the vertical bar's maximum is 9 for the ten lines.
    EXPECT_EQ(w.edit->GetVisibleLines(), 3);
    EXPECT_EQ(w.edit->GetVerticalScrollBar()->GetMaximum(), 9);
    w.Click(2, 2);
    w.Key(kKeyEnd, 0, kModCommand);
    for (int i = 0; i < 5; ++i)
        w.Key(kKeyDown);
    w.Run();
    EXPECT_EQ(w.edit->GetCursorLine(), 5);
    EXPECT_EQ(w.edit->GetFirstVisibleLine(), 3);
    EXPECT_EQ(w.edit->GetVerticalScrollBar()->GetPosition(), 3);
    w.Key(kKeyPageUp);
    w.Key(kKeyPageUp);
    w.Run();
    EXPECT_EQ(w.edit->GetCursorLine(), 0);
    EXPECT_EQ(w.edit->GetFirstVisibleLine(), 0);
}

TEST(EditScrolling, TheWheelGoesToTheVerticalBar)
{
    ScrollingEdit w;
    MGUIMessage wheel;
    wheel.kind = kMsgWheel;
    wheel.wheel = -120;
    // The wheel message goes straight to the edit; it scrolls down, and the first visible line
    // follows the bar's position.
    w.edit->OnMessage(wheel);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_GT(w.edit->GetVerticalScrollBar()->GetPosition(), 0);
    EXPECT_EQ(w.edit->GetFirstVisibleLine(), w.edit->GetVerticalScrollBar()->GetPosition());
}

} // namespace

namespace {

// A drawer that records the text and the inverted rectangles it is given.
class RecordingDrawer : public MDrawer {
public:
    // Keeps only drawn texts and inverted fills; other fills are ignored and the clip starts large
    // enough not to cut anything.
    explicit RecordingDrawer(MControl& control) : fControl(control) {}

    struct Text {
        std::string text;
        MRectT<int> rect;
        uint8_t format;
        MFont* font;
    };
    std::vector<Text> texts;
    std::vector<MRectT<int>> inverted;

    // Fonts come from the control's style, so a test can compare the painted font with GetFont(2)
    // by address.
    MFont* GetFont(int32_t index) override { return fControl.GetStyle()->GetFont(index, &fControl, 0); }
    MRectT<int> GetClipRect() override { return fClip; }
    void SetClipRect(const MRectT<int>& rect) override { fClip = rect; }
    // Only inverted fills are kept, which is how the selection and the caret are drawn.
    void FillRectangle(MRectT<int> rect, const MColor&, MColorOp op) override
    {
        if (op == MColorOp::Invert)
            inverted.push_back(rect);
    }
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t format, const MColor&,
                         MColorOp) override
    {
        texts.push_back({gui_test::Utf8(text), rect, format, &font});
    }

private:
    MControl& fControl;
    MRectT<int> fClip{0, 0, 10000, 10000};
};

// Prints a rectangle as "x1,y1,x2,y2" so a failed comparison shows both rectangles plainly.
std::string Rect(const MRectT<int>& r)
{
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2) + "," + std::to_string(r.y2);
}

TEST(EditPainting, SingleLineTextSelectionAndCaret)
{
    EditWindow w;
    w.edit->SetText("hello");
    w.edit->SetSelection(1, 3);
    w.edit->SetCursorPos(3);
    w.Click(2, 2, 0); // the focus, so the caret blinks on
    w.Run();
    // Set again after the click, so the painted selection and caret are the ones chosen here.
    w.edit->SetSelection(1, 3);
    w.edit->SetCursorPos(3);
    ASSERT_TRUE(w.edit->IsCaretShown());
    RecordingDrawer drawer(*w.edit);
    w.edit->Paint(&drawer);
    const MRectT<int> r = w.edit->GetClientRect();
    ASSERT_EQ(drawer.texts.size(), 1u);
    EXPECT_EQ(drawer.texts[0].text, "hello");
    EXPECT_EQ(drawer.texts[0].format, 24);
    // Selection (1, 3) inverts "el" from x1 + width of "h" to x1 + width of "hel" - 1; the caret
    // at 3 is a one-pixel column at x1 + width of "hel", full height.
    ASSERT_EQ(drawer.inverted.size(), 2u);
    const int32_t h = w.Width("h"), hel = w.Width("hel");
    EXPECT_EQ(Rect(drawer.inverted[0]), Rect({r.x1 + h, r.y1, r.x1 + hel - 1, r.y2})); // "el"
    EXPECT_EQ(Rect(drawer.inverted[1]), Rect({r.x1 + hel, r.y1, r.x1 + hel, r.y2}));   // the caret
}

TEST(EditPainting, ReadOnlyPasswordAndHint)
{
    {
        EditWindow w;
        w.edit->SetText("abc");
        w.edit->SetDisplayChar(u'*');
        w.edit->SetReadOnly(true);
        // Even with the caret shown, a read-only edit paints no inverted rectangle.
        w.edit->ShowCaret();
        RecordingDrawer drawer(*w.edit);
        w.edit->Paint(&drawer);
        ASSERT_EQ(drawer.texts.size(), 1u);
        EXPECT_EQ(drawer.texts[0].text, "***");
        EXPECT_TRUE(drawer.inverted.empty()) << "a read-only edit draws no caret";
    }
    {
        EditWindow w;
        // An empty, unfocused edit paints its hint in font 2 of its style.
        w.edit->SetHint("Search");
        RecordingDrawer drawer(*w.edit);
        w.edit->Paint(&drawer);
        ASSERT_EQ(drawer.texts.size(), 1u);
        EXPECT_EQ(drawer.texts[0].text, "Search");
        EXPECT_EQ(drawer.texts[0].font, drawer.GetFont(2)) << "the italic font";
        // With the focus the hint goes.
        w.Click(2, 2);
        w.Run();
        RecordingDrawer focused(*w.edit);
        w.edit->Paint(&focused);
        for (const auto& text : focused.texts)
            EXPECT_NE(text.text, "Search");
    }
}

TEST(EditPainting, MultiLineDrawsEachVisibleLineOneLineHeightApart)
{
    EditWindow w(true);
    w.edit->SetText("ab\ncd\nef");
    w.edit->SetSelection(1, 4); // "b", the line feed, "c"
    RecordingDrawer drawer(*w.edit);
    w.edit->Paint(&drawer);
    const MRectT<int> r = w.edit->GetClientRect();
    const int32_t lineHeight = w.edit->GetFont()->GetLineHeight();
    ASSERT_EQ(drawer.texts.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        // Each line is drawn one line height below the one before, starting at the client area's
        // top.
        EXPECT_EQ(drawer.texts[i].rect.y1, r.y1 + i * lineHeight);
        EXPECT_EQ(drawer.texts[i].format, 16);
    }
    EXPECT_EQ(drawer.texts[1].text, "cd");
    ASSERT_EQ(drawer.inverted.size(), 2u);
    EXPECT_EQ(Rect(drawer.inverted[0]), Rect({r.x1 + w.Width("a"), r.y1, r.x1 + w.Width("ab") - 1, r.y1 + lineHeight - 1}));
    EXPECT_EQ(Rect(drawer.inverted[1]),
              Rect({r.x1, r.y1 + lineHeight, r.x1 + w.Width("c") - 1, r.y1 + 2 * lineHeight - 1}));
}

} // namespace
