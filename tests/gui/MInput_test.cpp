// Scripted input through the offscreen window system and the view rules:
// each case queues platform events and checks where focus, capture, hover
// and the cursor end, and which messages and events the controls saw.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MArray.h"
#include "core/MBuffer.h"
#include "core/MEvent.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindow.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::PlaceFixed;

// Converts an MString to std::string through its UTF-8 buffer. A null pointer gives an empty
// string, and the length comes from the buffer's count.
std::string Utf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// Coordinates left at zero are filled in by InputWindow::Queue from the input queued before.
OffscreenInput Input(OffscreenInput::Kind kind, int32_t x = 0, int32_t y = 0)
{
    OffscreenInput input;
    input.kind = kind;
    input.x = x;
    input.y = y;
    return input;
}

// A control that logs what reaches it: the message kinds it handles or
// sees, its posted click events, drops, help and files.
class InputProbe : public MControl {
public:
    // The click handlers log the posted click events. These run after the script, so they appear
    // at the end of the log.
    InputProbe(MControl* parent, const MString& id, std::string& log) : MControl(parent, id), fLog(log)
    {
        OnClick.AddHandler(this, &InputProbe::Clicked);
        OnRightClick.AddHandler(this, &InputProbe::RightClicked);
        OnDoubleClick.AddHandler(this, &InputProbe::DoubleClicked);
    }
    // Logs every message kind except mouse move and activation. When handlesCharacters is set, a
    // character message returns 1 before the base sees it, and the log then shows no key down (13)
    // after the character (15).
    int32_t OnMessage(MGUIMessage& message) override
    {
        if (message.kind != kMsgMouseMove && message.kind != kMsgActivation)
            Note(std::to_string(message.kind));
        if (message.kind == kMsgCharacter && handlesCharacters)
            return 1;
        // A move with the left button held starts a drag from this control. The message still goes
        // on to the base handler.
        if (message.kind == kMsgMouseMove && dragsOnMove && (message.modifiers & kModLeftButton))
            StartDragDrop();
        return MControl::OnMessage(message);
    }
    // Logs the source and answers with acceptsDrops. The source's OnDragFinished then logs
    // "accepted" or "refused".
    bool OnDrop(MControl* source, MVector2DT<int>) override
    {
        Note("drop from " + Utf8(source->GetId()));
        return acceptsDrops;
    }
    void OnDragFinished(MControl* target, MVector2DT<int>, bool accepted) override
    {
        Note("finished on " + Utf8(target->GetId()) + (accepted ? " accepted" : " refused"));
    }
    // Logs the request instead of opening a help window, so F1 can be checked in the log.
    void ShowHelp(int32_t, MControl* control) override { Note("help for " + Utf8(control->GetId())); }
    // Logs the count and the first path, and always accepts. The paths must not be empty, since
    // paths[0] is read.
    bool AcceptFiles(const MArray<MString>& paths) override
    {
        Note("files " + std::to_string(paths.GetCount()) + " " + Utf8(paths[0]));
        return true;
    }

    // These three switches are set by a case's script before Run.
    bool handlesCharacters = false;
    bool dragsOnMove = false;
    bool acceptsDrops = false;

private:
    // Entries are "id:what" joined by ", ". WithoutFocusMessages splits the log on this same
    // separator.
    void Note(const std::string& what) { fLog += (fLog.empty() ? "" : ", ") + Utf8(GetId()) + ":" + what; }
    void Clicked(MOnClickParams*) { Note("click"); }
    void RightClicked(MOnClickParams*) { Note("right click"); }
    void DoubleClicked(MOnClickParams*) { Note("double click"); }

    // All probes share one log, so it shows the order across controls.
    std::string& fLog;
};

// A window with two buttons a and b side by side, and a panel p (no tab
// stop) holding an edit e, a disabled control d and a file list f with a
// label l on it.
struct InputWindow {
    // test is declared first, so it outlives the window and the probes.
    gui_test::TestWindows test;
    std::string log;
    InputProbe window{nullptr, "w", log};
    InputProbe* a = new InputProbe(&window, "a", log);
    InputProbe* b = new InputProbe(&window, "b", log);
    InputProbe* p = new InputProbe(&window, "p", log);
    InputProbe* e = new InputProbe(p, "e", log);
    InputProbe* d = new InputProbe(p, "d", log);
    InputProbe* f = new InputProbe(p, "f", log);
    InputProbe* l = new InputProbe(f, "l", log);
    std::vector<OffscreenInput> script;

    // The window and its children are placed before display. p, f and l are not tab stops and d is
    // disabled, so tab moves only among a, b and e. An Activate input starts every script.
    InputWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 160}, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        PlaceFixed(a, {10, 10}, {40, 20});
        PlaceFixed(b, {60, 10}, {40, 20});
        PlaceFixed(p, {10, 50}, {180, 100});
        PlaceFixed(e, {5, 5}, {30, 20});
        PlaceFixed(d, {40, 5}, {30, 20});
        PlaceFixed(f, {80, 5}, {60, 60});
        PlaceFixed(l, {5, 5}, {30, 20});
        a->SetFlag(MControlFlag::PressEvent);
        p->SetFlag(MControlFlag::TabStop, false);
        f->SetFlag(MControlFlag::TabStop, false);
        l->SetFlag(MControlFlag::TabStop, false);
        f->SetFlag(MControlFlag::AcceptsFiles);
        d->SetEnabled(false);
        window.PrepareWindowForDisplay();
        window.SetFlag(MControlFlag::ResizableHorizontally);
        window.SetFlag(MControlFlag::ResizableVertically);
        test.system.Show(&window);
        Queue(Input(OffscreenInput::Activate));
    }

    // The screen point of a control's pixel.
    MVector2DT<int> At(MControl* control, int32_t dx = 2, int32_t dy = 2)
    {
        // The control's origin and offset are added to the window's frame corner. With the
        // defaults, a's point is 12 pixels right of and below the frame corner.
        const MRectT<int> frame = test.system.GetFrame(&window);
        return {frame.x1 + control->GetOrigin().x + dx, frame.y1 + control->GetOrigin().y + dy};
    }
    // Stamps the window number. An input at (0, 0) takes the previous queued point, so a press or
    // release without coordinates lands where the pointer is. The first input of an empty script
    // keeps (0, 0).
    void Queue(OffscreenInput input)
    {
        input.window = test.system.GetWindowNumber(&window);
        if (input.x == 0 && input.y == 0 && !script.empty()) {
            input.x = script.back().x;
            input.y = script.back().y;
        }
        script.push_back(input);
    }
    void Move(MControl* control, int32_t dx = 2, int32_t dy = 2)
    {
        const MVector2DT<int> point = At(control, dx, dy);
        Queue(Input(OffscreenInput::Move, point.x, point.y));
    }
    // Moves onto the control first, so the press lands on it. controlKey with the left button acts
    // as a right press.
    void Press(MControl* control, int32_t button = 0, int32_t clicks = 1, bool controlKey = false)
    {
        Move(control);
        OffscreenInput input = Input(OffscreenInput::Press);
        input.button = button;
        input.clicks = clicks;
        input.controlKey = controlKey;
        Queue(input);
    }
    void Release(int32_t button = 0)
    {
        OffscreenInput input = Input(OffscreenInput::Release);
        input.button = button;
        Queue(input);
    }
    // Queues a press and then a release carrying the same key, character and modifiers.
    void Key(uint32_t key, uint32_t character = 0, uint8_t modifiers = 0)
    {
        OffscreenInput input = Input(OffscreenInput::Key);
        input.key = key;
        input.character = character;
        input.modifiers = modifiers;
        Queue(input);
        input.kind = OffscreenInput::KeyRelease;
        Queue(input);
    }
    void Run()
    {
        test.Deliver(script, &window);
    }
    std::string Focus() { return window.GetFocusedControl() ? Utf8(window.GetFocusedControl()->GetId()) : "-"; }
    // The end of the capture chain, "-" for none.
    std::string Capture()
    {
        MControl* control = &window;
        while (control->GetCaptureChild())
            control = control->GetCaptureChild();
        return control == &window ? "-" : Utf8(control->GetId());
    }
    // Follows hover children down to the last one, the same way as Capture.
    std::string Hover()
    {
        MControl* control = &window;
        while (control->GetHoverChild())
            control = control->GetHoverChild();
        return control == &window ? "-" : Utf8(control->GetId());
    }
    // The last cursor the offscreen system recorded for the window. -2 means none was set, a value
    // no case expects.
    int32_t Cursor()
    {
        const std::vector<int32_t>& cursors = test.system.GetRecord(&window)->cursors;
        return cursors.empty() ? -2 : cursors.back();
    }
};

// One scripted case: the script, where focus, capture and hover must end, the last cursor, and the
// filtered log.
struct InputCase {
    const char* what;
    std::function<void(InputWindow&)> script;
    const char* focus;
    const char* capture;
    const char* hover;
    int32_t cursor;
    const char* log; // what the controls saw, focus messages left out
};

// The log without focus gained and lost (16, 17), which every press adds.
// Posted click events run after the script, at the end of the log.
std::string WithoutFocusMessages(const std::string& log)
{
    std::string kept, item;
    size_t start = 0;
    // The condition uses <=, so the last entry is read. start then passes the size by two and the
    // loop ends.
    while (start <= log.size()) {
        const size_t end = std::min(log.find(", ", start), log.size());
        item = log.substr(start, end - start);
        if (!item.empty() && item.find(":16") == std::string::npos && item.find(":17") == std::string::npos)
            kept += (kept.empty() ? "" : ", ") + item;
        start = end + 2;
    }
    return kept;
}

TEST(ScriptedInput, RoutingFocusCaptureHoverAndCursors)
{
    const InputCase cases[] = {
        {"a click", [](InputWindow& w) { w.Press(w.a); w.Release(); }, "a", "-", "a", 4,
         "w:11, a:11, a:0, a:3, a:click"},
        {"press, leave, release outside: no click",
         [](InputWindow& w) { w.Press(w.a); w.Move(w.b); w.Release(); w.Move(w.b, 3, 3); }, "a", "-", "b", 0,
         "w:11, a:11, a:0, a:3, a:12, b:11"},
        {"moves go to the control holding the capture", [](InputWindow& w) { w.Press(w.a); w.Move(w.b); },
         "a", "a", "a", 4, "w:11, a:11, a:0"},
        {"a press on a disabled child goes to its parent", [](InputWindow& w) { w.Press(w.d); w.Release(); },
         "-", "-", "d", 0, "w:11, p:11, p:0, p:3, p:click"},
        {"a disabled panel passes a press to its live caption bar",
         [](InputWindow& w) {
             // p is disabled, but InputWhileParentClosed still lets the file list f and its label
             // l take the press. The log shows the press passing p and f to reach l.
             w.p->SetEnabled(false);
             w.f->SetFlag(MControlFlag::InputWhileParentClosed);
             w.Press(w.l);
             w.Release();
         },
         "-", "-", "l", 0, "w:11, p:11, f:11, l:11, l:0, l:3, l:click"},
        {"a disabled panel's other controls and its own area take no press",
         [](InputWindow& w) {
             w.p->SetEnabled(false);
             w.f->SetFlag(MControlFlag::InputWhileParentClosed);
             w.Press(w.e);
             w.Release();
             // The point (150, 90) in p lies right of f, which spans x 80 to 140, so it is p's own
             // area. The disabled p hands the press to the window.
             w.Move(w.p, 150, 90);
             w.Queue(Input(OffscreenInput::Press));
             w.Release();
         },
         "-", "-", "p", 0, "w:11, w:0, w:3, w:0, w:3, w:click, w:click"},
        {"control and left press is a right press",
         [](InputWindow& w) { w.Press(w.b, 0, 1, true); w.Release(1); }, "b", "-", "b", 0,
         "w:11, b:11, b:1, b:4, b:right click"},
        {"an unhandled double click is sent as a press too",
         [](InputWindow& w) { w.Press(w.b); w.Release(); w.Press(w.b, 0, 2); w.Release(); }, "b", "-", "b", 0,
         "w:11, b:11, b:0, b:3, b:6, w:6, b:0, b:3, b:click, b:double click, w:double click, b:click"},
        {"a handled character has no key down",
         [](InputWindow& w) { w.e->handlesCharacters = true; w.Press(w.e); w.Release(); w.Key('X', 'x'); },
         "e", "-", "e", 0, "w:11, p:11, e:11, e:0, e:3, e:15, e:14, e:click"},
        {"an unhandled character is followed by its key down",
         [](InputWindow& w) { w.Press(w.e); w.Release(); w.Key('X', 'x'); }, "e", "-", "e", 0,
         "w:11, p:11, e:11, e:0, e:3, e:15, e:13, e:14, e:click"},
        {"tab goes in pre-order and wraps",
         [](InputWindow& w) { w.Press(w.b); w.Release(); w.Key(kKeyTab); w.Key(kKeyTab); }, "a", "-", "b", -1,
         "w:11, b:11, b:0, b:3, b:15, b:13, e:14, e:15, e:13, a:14, b:click"},
        {"shift and tab go backwards and wrap",
         [](InputWindow& w) { w.Press(w.a); w.Release(); w.Key(kKeyTab, 0, kModShift); }, "e", "-", "a", -1,
         "w:11, a:11, a:0, a:3, a:15, a:13, e:14, a:click"},
        {"escape ends a drag and leaves the window open",
         [](InputWindow& w) {
             // The move with the button held starts a drag. Escape then ends it as refused on e,
             // and the window stays open.
             w.e->dragsOnMove = true;
             w.Press(w.e);
             w.Move(w.e, 5, 5);
             w.Key(kKeyEscape);
         },
         "e", "-", "e", 0, "w:11, p:11, e:11, e:0, e:13, e:finished on e refused, e:14"},
        {"a drag dropped on another control",
         [](InputWindow& w) {
             // The drop on b is accepted, so e hears that its drag finished on b as accepted.
             w.e->dragsOnMove = true;
             w.b->acceptsDrops = true;
             w.Press(w.e);
             w.Move(w.e, 5, 5);
             w.Move(w.b);
             w.Release();
         },
         "e", "-", "b", 0, "w:11, p:11, e:11, e:0, e:12, p:12, b:11, b:drop from e, e:finished on b accepted"},
        {"F1 asks the control under the pointer for help", [](InputWindow& w) { w.Move(w.b); w.Key(kKeyF1); },
         "-", "-", "b", 0, "w:11, b:11, w:13, b:help for b, w:14"},
        {"the window's edge shows the resize cursor", [](InputWindow& w) { w.Move(&w.window, 1, 80); }, "-", "-",
         "-", 12, "w:11"},
    };
    // Each case gets a fresh window, so focus, capture, hover, cursor and log start clean.
    for (const InputCase& c : cases) {
        InputWindow w;
        c.script(w);
        w.Run();
        EXPECT_EQ(w.Focus(), c.focus) << c.what;
        EXPECT_EQ(w.Capture(), c.capture) << c.what;
        EXPECT_EQ(w.Hover(), c.hover) << c.what;
        EXPECT_EQ(w.Cursor(), c.cursor) << c.what;
        EXPECT_EQ(WithoutFocusMessages(w.log), c.log) << c.what;
        // No scripted input may close or hide the window.
        EXPECT_TRUE(w.test.system.IsVisible(&w.window)) << c.what;
    }
}

TEST(ScriptedInput, FilesGoToTheFirstAcceptingControlUnlessAModalWindowBlocks)
{
    struct Case {
        const char* what;
        bool overLabel;
        bool modalOpen;
        const char* log;
    };
    const Case cases[] = {
        {"on a label inside the file list", true, false, "f:files 1 /tmp/a é.wav"},
        {"on a control without an accepting ancestor", false, false, ""},
        {"under a modal dialog", true, true, ""},
    };
    for (const Case& c : cases) {
        InputWindow w;
        // A small dialog owned by the window. It only blocks when it is shown modal.
        MControl dialog(nullptr, "dialog");
        dialog.InitAsWindow(&w.window, "", 0, {0, 0}, {50, 50}, false);
        PlaceFixed(new MControl(&dialog, "ok"), {0, 0}, {50, 20});
        if (c.modalOpen)
            dialog.ShowModalNonBlocking(MControl::KeepOwner());
        const MVector2DT<int> point = w.At(c.overLabel ? w.l : w.a);
        OffscreenInput drop = Input(OffscreenInput::Files, point.x, point.y);
        // The path holds a two-byte UTF-8 character, which checks that the path reaches
        // AcceptFiles unchanged.
        drop.files = {"/tmp/a \xC3\xA9.wav"};
        w.Queue(drop);
        w.Run();
        std::string files;
        // Runs at most once. It takes the log from the start of the entry holding "files" to the
        // end, or leaves "" when no entry has it.
        for (size_t at = w.log.find("files"); at != std::string::npos; at = std::string::npos)
            files = w.log.substr(w.log.rfind(", ", at) == std::string::npos ? 0 : w.log.rfind(", ", at) + 2);
        EXPECT_EQ(files, c.log) << c.what;
    }
}

}  // namespace

namespace {

// Logs the shortcuts that reach it, with the data of the handler record.
class ShortcutListener : public MEventTarget {
public:
    explicit ShortcutListener(std::string& log) : fLog(log) {}
    // Logs the key's code and the record's data. For example, 'S' with data 1 logs "shortcut
    // 83/1".
    void Fired(MOnKeyboardShortcutParams* params)
    {
        fLog += (fLog.empty() ? "" : ", ") + std::string("shortcut ") + std::to_string(params->key) + "/" +
                std::to_string(params->data);
    }

private:
    std::string& fLog;
};

// Builds a shortcut record, turning the two bools into the record's 0 or 1 fields.
MKeyboardShortcut Shortcut(uint32_t key, uint8_t modifiers, bool allowMore, bool preDispatch, uint32_t data)
{
    MKeyboardShortcut shortcut;
    shortcut.key = key;
    shortcut.modifiers = modifiers;
    shortcut.allowMoreModifiers = allowMore ? 1 : 0;
    shortcut.preDispatch = preDispatch ? 1 : 0;
    shortcut.data = data;
    return shortcut;
}

TEST(ScriptedInput, KeyboardShortcutsBeforeAndAfterTheFocusedControl)
{
    struct Case {
        const char* what;
        std::vector<MKeyboardShortcut> shortcuts; // on the window
        uint8_t modifiers;
        bool buttonHeld;
        const char* log; // what e saw of the key, then the shortcuts that ran
    };
    const Case cases[] = {
        {"command+S after the focused control", {Shortcut('S', kModCommand, false, false, 1)}, kModCommand, false,
         "e:13, e:14, shortcut 83/1"},
        {"shift too: no match", {Shortcut('S', kModCommand, false, false, 1)}, kModCommand | kModShift, false,
         "e:13, e:14"},
        {"shift too, more modifiers allowed", {Shortcut('S', kModCommand, true, false, 1)}, kModCommand | kModShift,
         false, "e:13, e:14, shortcut 83/1"},
        {"before the focused control: it never sees the key", {Shortcut('S', 0, false, true, 2)}, 0, false,
         "shortcut 83/2"},
        {"two handlers run in order", {Shortcut('S', 0, false, true, 1), Shortcut('S', 0, false, true, 2)}, 0, false,
         "shortcut 83/1, shortcut 83/2"},
        {"a held button: posted, but the release passes", {Shortcut('S', 0, false, true, 3)}, 0, true,
         "e:14, shortcut 83/3"},
    };
    for (const Case& c : cases) {
        InputWindow w;
        ShortcutListener listener(w.log);
        // Handlers are added in vector order. The two-handler case checks that they run in that
        // order.
        for (const MKeyboardShortcut& shortcut : c.shortcuts)
            w.window.OnKeyboardShortcut.AddShortcut(&listener, &ShortcutListener::Fired, shortcut);
        // The press focuses e. In the held-button case there is no release, so the button is still
        // down when the key comes.
        w.Press(w.e);
        if (!c.buttonHeld)
            w.Release();
        w.Run();
        // The log is cleared after the focusing run, so it keeps only what the key caused.
        w.log.clear();
        w.Key('S', 0, c.modifiers);
        w.Run();
        EXPECT_EQ(WithoutFocusMessages(w.log), c.log) << c.what;
    }
}

}  // namespace

namespace {

TEST(ScriptedInput, TheOverrideCursorWinsAndHidingIsAnnounced)
{
    InputWindow w;
    // The wait override wins over a's own cursor, which gives 1. After SetNone, a's own cursor 4
    // shows again.
    CursorOverride::SetWait();
    w.Move(w.a);
    w.Run();
    EXPECT_EQ(w.Cursor(), 1) << "the wait cursor over a link control";
    CursorOverride::SetNone();
    w.Move(w.a, 3, 3);
    w.Run();
    EXPECT_EQ(w.Cursor(), 4);
    w.log.clear();
    // Hiding p announces message 20 to p first and then to its descendants in pre-order: e, d, f,
    // and then f's label l.
    w.p->SetVisible(false);
    EXPECT_EQ(WithoutFocusMessages(w.log), "p:20, e:20, d:20, f:20, l:20") << "parents before children";
}

}  // namespace

namespace {

TEST(ScriptedInput, TheCaptionMovesTheWindowAndTheEdgeResizesIt)
{
    struct Case {
        const char* what;
        MVector2DT<int> grab; // window coordinates
        MVector2DT<int> by;
        MRectT<int> change; // added to the frame's edges
    };
    const Case cases[] = {
        {"caption: a move", {150, 10}, {30, 20}, {30, 20, 30, 20}},
        // The right edge lands just left of the pointer: 188 + 25 - 1.
        {"right edge: a resize", {188, 40}, {25, 0}, {0, 0, 23, 0}},
        {"client area: nothing", {150, 40}, {30, 20}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        InputWindow w;
        w.window.SetFlag(MControlFlag::KeepWindowSize); // may grow past its content
        const MRectT<int> before = w.test.system.GetFrame(&w.window);
        // grab is in window coordinates and is turned into a screen point from the frame corner.
        const MVector2DT<int> start{before.x1 + c.grab.x, before.y1 + c.grab.y};
        w.Queue(Input(OffscreenInput::Move, start.x, start.y));
        w.Queue(Input(OffscreenInput::Press, start.x, start.y));
        // A halfway move comes before the final move, so the drag sees an intermediate position.
        w.Queue(Input(OffscreenInput::Move, start.x + c.by.x / 2, start.y + c.by.y / 2));
        w.Queue(Input(OffscreenInput::Move, start.x + c.by.x, start.y + c.by.y));
        w.Queue(Input(OffscreenInput::Release, start.x + c.by.x, start.y + c.by.y));
        w.Run();
        const MRectT<int> after = w.test.system.GetFrame(&w.window);
        // Each edge's change is checked. A move shifts all four edges by the same amount, and a
        // resize moves only the dragged edge.
        EXPECT_EQ((MRectT<int>{after.x1 - before.x1, after.y1 - before.y1, after.x2 - before.x2, after.y2 - before.y2}),
                  c.change)
            << c.what;
        // After the release, the window is no longer dragging and the offscreen system no longer
        // holds the capture.
        EXPECT_FALSE(w.window.HasFlag(MControlFlag::Dragging)) << c.what;
        EXPECT_FALSE(w.test.system.GetRecord(&w.window)->captured) << c.what;
    }
}

}  // namespace
