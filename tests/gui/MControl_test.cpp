/*
 * Tests for MControl as a tree, a property holder and a platform window, run against the offscreen
 * window system that TestWindows sets up. Plain tree tests build controls with no window system at
 * all. Tests that call InitAsWindow create a TestWindows first, so the control is registered with
 * its manager (test.windows) and its offscreen platform (test.system). The attachment and shortcut
 * tests run their body under SweepAllocationFailures, which reports how many runs failed and which
 * run, if any, left blocks held. Ids from unnamed controls come from one shared counter, so tests
 * compare numbers relative to one they have read rather than fixed values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::TestWindows;

TEST(ControlTree, ControlsWithoutIdTakeTheCounterAndNamedOnesDoNot)
{
    // The test never deletes the children made with new below; they hang under root for the length
    // of the test.
    MControl root(nullptr, "root");
    MControl* first = new MControl(&root, "");
    MControl* named = new MControl(&root, "named");
    MControl* second = new MControl(&root, "");
    // The counter is shared by every unnamed control in the run, so its value is read from the
    // first control and the second is expected one higher; the named control made between them
    // takes no number.
    const int64_t n = first->GetId().ToInteger(10);
    EXPECT_EQ(first->GetId(), MString::FromInteger(n));
    EXPECT_EQ(second->GetId(), MString::FromInteger(n + 1));
    EXPECT_EQ(named->GetId(), MString("named"));
    EXPECT_EQ(root.GetChildCount(), 3);
    // A control that is not a window itself reports its root as its window.
    EXPECT_EQ(second->GetWindow(), &root);
}

// An unnamed control's id text is made when it is first read: the number
// is still the one of its making, whatever the order of reading, and a name
// given before any read replaces it without moving later numbers.
TEST(ControlTree, UnnamedControlsKeepTheNumberOfTheirMakingWhenReadLate)
{
    MControl root(nullptr, "root");
    MControl* first = new MControl(&root, "");
    MControl* renamed = new MControl(&root, "");
    MControl* third = new MControl(&root, "");
    renamed->SetId("renamed");
    // Reading the third control's id before the first's still gives the third the last of the
    // three numbers. For example, if last is 57, the first control reads 55 and the renamed one
    // keeps its name.
    const int64_t last = third->GetId().ToInteger(10);
    EXPECT_EQ(first->GetId(), MString::FromInteger(last - 2));
    EXPECT_EQ(renamed->GetId(), MString("renamed"));
    EXPECT_EQ(third->GetId(), MString::FromInteger(last));
    MControl* fourth = new MControl(&root, "");
    EXPECT_EQ(fourth->GetId(), MString::FromInteger(last + 1));
    // A name set after the number was read replaces it too.
    first->SetId("named late");
    EXPECT_EQ(first->GetId(), MString("named late"));
    // The path reads the ids the same way.
    MControl* child = new MControl(fourth, "");
    // Continuing the example with last at 57: fourth took 58 and its child 59, so the path reads
    // "root_58_59".
    EXPECT_EQ(child->GetIdPath(100),
              MString("root_") + MString::FromInteger(last + 1) + "_" + MString::FromInteger(last + 2));
}

TEST(ControlTree, IdPathCutsEachIdAndJoinsThemFromTheRoot)
{
    MControl main(nullptr, "Main");
    MControl* panel = new MControl(&main, "Panel");
    MControl* button = new MControl(panel, "Button");
    // Each id is cut to the given length before joining, so 3 gives Mai, Pan and But. A root alone
    // has no separator at all.
    EXPECT_EQ(button->GetIdPath(3), MString("Mai_Pan_But"));
    EXPECT_EQ(button->GetIdPath(100), MString("Main_Panel_Button"));
    EXPECT_EQ(main.GetIdPath(2), MString("Ma"));
}

TEST(ControlTree, ARootHasNoLockUntilItBecomesAWindow)
{
    // TestWindows must exist before InitAsWindow so the window is counted by its manager and gets
    // a number from the offscreen system.
    TestWindows test;
    MControl window(nullptr, "w");
    EXPECT_EQ(window.GetLock(), nullptr);
    EXPECT_FALSE(window.IsWindow());
    // Becoming a window is what gives the root its lock; before this call GetLock is null.
    window.InitAsWindow(nullptr, "Title", 0, {10, 20}, {100, 50}, false);
    ASSERT_NE(window.GetLock(), nullptr);
    EXPECT_TRUE(window.IsWindow());
    EXPECT_EQ(test.windows.GetWindows().GetCount(), 1);
    EXPECT_NE(test.system.GetWindowNumber(&window), 0);
    MControl* child = new MControl(&window, "c");
    // A child has no lock of its own and hands out its window's lock.
    EXPECT_EQ(child->GetLock(), window.GetLock());
    // Operations nest: a caption change refreshes under the same lock.
    window.SetCaption("Other", 1);
    EXPECT_EQ(test.system.GetDisplay().Find(test.system.GetWindowNumber(&window))->title, "Other");
    // The caption change takes the lock and refreshes while holding it. No write hold is left once
    // both steps have finished.
    EXPECT_EQ(window.GetLock()->GetWriteHolds(), 0);
}

TEST(ControlTree, AWindowLeavesTheManagerAndThePlatformWhenDeleted)
{
    TestWindows test;
    auto window = std::make_unique<MControl>(nullptr, "w");
    window->InitAsWindow(nullptr, "", 0, {0, 0}, {10, 10}, false);
    const int32_t number = test.system.GetWindowNumber(window.get());
    // Destroying the control removes it both from the manager's window list and from the offscreen
    // display.
    window.reset();
    EXPECT_EQ(test.windows.GetWindows().GetCount(), 0);
    EXPECT_EQ(test.system.GetDisplay().Find(number), nullptr);
}

// One row of the DeleteChildren table: the index from which children are deleted, and the ids
// expected to remain.
struct DeleteCase {
    int32_t firstIndex;
    const char* survivors; // ids of the children left, in order
};

TEST(ControlTree, DeleteChildrenKeepsTheFirstOnesAndTheKeptOnes)
{
    // Children are a, b, c (Kept) and d. From 0 even c goes. From 1, b and d go while c stays. Row
    // 2 also marks b Kept, so only d goes. From 3 only d goes.
    const DeleteCase cases[] = {{1, "a c"}, {0, ""}, {2, "a b c"}, {3, "a b c"}};
    for (const DeleteCase& c : cases) {
        MControl parent(nullptr, "p");
        new MControl(&parent, "a");
        new MControl(&parent, "b");
        MControl* kept = new MControl(&parent, "c");
        kept->SetFlag(MControlFlag::Kept);
        new MControl(&parent, "d");
        // A layout and a client control are set on each run so the test can check that
        // DeleteChildren clears both whatever index it is given.
        MLayoutLeft* layout = new MLayoutLeft(&parent);
        layout->AddControl(parent.GetChild(0));
        parent.SetClientControl(parent.GetChild(1));
        if (c.firstIndex == 2)
            parent.GetChild(1)->SetFlag(MControlFlag::Kept);
        parent.DeleteChildren(c.firstIndex);
        MString ids;
        for (int32_t i = 0; i < parent.GetChildCount(); ++i)
            ids += (i ? " " : "") + parent.GetChild(i)->GetId();
        EXPECT_EQ(ids, MString(c.survivors)) << "first index " << c.firstIndex;
        // Every row loses the layouts and the client control, and a surviving first child no
        // longer carries PlacedByLayout.
        EXPECT_EQ(parent.GetLayoutCount(), 0) << "first index " << c.firstIndex;
        EXPECT_EQ(parent.GetClientControl(), nullptr);
        if (parent.GetChildCount() > 0) {
            EXPECT_FALSE(parent.GetChild(0)->HasFlag(MControlFlag::PlacedByLayout));
        }
    }
}

TEST(ControlTree, DeletingTheFocusedControlLeavesTheWindowWithoutFocus)
{
    struct Case {
        bool focusInside;
    };
    for (Case c : {Case{true}, Case{false}}) {
        MControl window(nullptr, "w");
        MControl* stays = new MControl(&window, "stays");
        MControl* panel = new MControl(&window, "panel");
        MControl* edit = new MControl(panel, "edit");
        window.SetFocusedControl(c.focusInside ? edit : stays);
        // DeleteChildren returns whether the focused control went with the deleted children. That
        // includes edit, a grandchild under panel, in which case focus becomes null. Focus on the
        // surviving child is left as it was.
        EXPECT_EQ(window.DeleteChildren(1), c.focusInside);
        EXPECT_EQ(window.GetFocusedControl(), c.focusInside ? nullptr : stays);
        EXPECT_EQ(window.GetChildCount(), 1);
    }
}

TEST(ControlTree, ReparentMovesChildrenLayoutsAndClientAfterClearingTheTarget)
{
    TestWindows test;
    MControl source(nullptr, "s");
    MControl target(nullptr, "t");
    new MControl(&target, "old");
    MControl* a = new MControl(&source, "a");
    MControl* b = new MControl(&source, "b");
    new MLayoutTop(&source);
    source.SetClientControl(b);
    // With true, the target's own child "old" is removed first, so the target ends with exactly a
    // and b in their order. The client control and the layout move with them, and the source is
    // left empty.
    source.ReparentChildren(&target, true);
    ASSERT_EQ(target.GetChildCount(), 2);
    EXPECT_EQ(target.GetChild(0), a);
    EXPECT_EQ(a->GetParent(), &target);
    EXPECT_EQ(a->GetWindow(), &target);
    EXPECT_EQ(target.GetClientControl(), b);
    EXPECT_EQ(target.GetLayoutCount(), 1);
    EXPECT_EQ(source.GetChildCount(), 0);
    EXPECT_EQ(source.GetLayoutCount(), 0);
}

TEST(ControlTree, TheTabRingIsThePreOrderAndClosesOnItself)
{
    MControl lonely(nullptr, "lonely");
    // A control with no children forms a ring of one, pointing to itself in both directions.
    lonely.BuildTabRing();
    EXPECT_EQ(lonely.GetNextInTabRing(), &lonely);
    EXPECT_EQ(lonely.GetPreviousInTabRing(), &lonely);

    MControl window(nullptr, "w");
    MControl* a = new MControl(&window, "a");
    MControl* a1 = new MControl(a, "a1");
    MControl* b = new MControl(&window, "b");
    window.BuildTabRing();
    // The ring follows pre-order: window, a, a's child a1, then b, and back to window. The loop
    // checks each of the four links forwards and backwards.
    const MControl* order[] = {&window, a, a1, b, &window};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(order[i]->GetNextInTabRing(), order[i + 1]) << i;
        EXPECT_EQ(order[i + 1]->GetPreviousInTabRing(), order[i]) << i;
    }
}

TEST(ControlProperties, DisablingAControlDisablesItsCompanion)
{
    MControl window(nullptr, "w");
    MControl* value = new MControl(&window, "value");
    MControl* label = new MControl(&window, "label");
    // The companion follows the control's enabled state both when disabled and when enabled again.
    value->SetCompanion(label);
    value->SetEnabled(false);
    EXPECT_FALSE(label->IsEnabled());
    value->SetEnabled(true);
    EXPECT_TRUE(label->IsEnabled());
    EXPECT_TRUE(value->IsEnabled());
}

TEST(ControlProperties, CaptionContentReplacesTheTextAndIsSingleLine)
{
    MControl control(nullptr, "c");
    control.SetCaption("plain", 2);
    MContent shown = control.GetCaptionContent();
    EXPECT_EQ(shown.GetText(), MString("plain"));
    // A plain caption reports layout flags 24. Content given explicitly keeps its own flags with
    // 16 or-ed into the stored copy, so 1 becomes 17, while the caller's object still reads 1.
    EXPECT_EQ(shown.GetTextLayoutFlags(), 24);
    MContent given(MString("given"));
    given.SetTextLayoutFlags(1);
    control.SetCaptionContent(given);
    EXPECT_EQ(control.GetCaptionContent().GetText(), MString("given"));
    EXPECT_EQ(control.GetCaptionContent().GetTextLayoutFlags(), 1 | 16);
    EXPECT_EQ(given.GetTextLayoutFlags(), 1);
    control.SetCaption("plain", 2); // drops the content
    EXPECT_EQ(control.GetCaptionContent().GetText(), MString("plain"));
}

TEST(ControlProperties, CaptionButtonsAreOwnedInOrderAndInsertionIsClamped)
{
    MControl control(nullptr, "c");
    auto* close = new MCaptionButton(MContent(MString("x")), false);
    auto* help = new MCaptionButton(MContent(MString("?")), false);
    auto* pin = new MCaptionButton(MContent(MString("p")), true);
    control.AddCaptionButton(close);
    // Insertion indexes are clamped: -5 puts help at the front and 99 puts pin at the end, giving
    // help, close, pin.
    control.InsertCaptionButton(-5, help);
    control.InsertCaptionButton(99, pin);
    ASSERT_EQ(control.GetCaptionButtonCount(), 3);
    EXPECT_EQ(control.GetCaptionButton(0), help);
    EXPECT_EQ(control.GetCaptionButton(2), pin);
    // Adding a caption button makes the control its owner.
    EXPECT_EQ(pin->GetOwnerControl(), &control);
    EXPECT_TRUE(pin->IsSwitch());
    control.ClearCaptionButtons();
    EXPECT_EQ(control.GetCaptionButtonCount(), 0);
}

// An MObject that counts its live instances in a shared int, so tests can see exactly when
// attachments are deleted.
struct Counted : MObject {
    explicit Counted(int& alive) : fAlive(alive) { ++fAlive; }
    ~Counted() override { --fAlive; }
    int& fAlive;
};

TEST(ControlAttachments, TagsWrapAroundTheSixteenEntriesAndOwnedOnesAreDeleted)
{
    int alive = 0;
    {
        MControl control(nullptr, "c");
        // Tags 5, 21, 37 ... all start at entry 5 and take the next free ones.
        for (uint32_t i = 0; i < 16; ++i)
            ASSERT_TRUE(control.SetAttachment(5 + 16 * i, new Counted(alive), true)) << i;
        // All sixteen entries are now taken, so any further tag, such as 999, is refused.
        EXPECT_EQ(alive, 16);
        EXPECT_FALSE(control.SetAttachment(999, new Counted(alive), true));
        EXPECT_EQ(alive, 16); // the refused object was not kept
        EXPECT_NE(control.GetAttachment(5 + 16 * 15), nullptr);
        // Removing an owned attachment deletes its object at once, and the tag then reads null.
        control.RemoveAttachment(5 + 16 * 3);
        EXPECT_EQ(alive, 15);
        EXPECT_EQ(control.GetAttachment(5 + 16 * 3), nullptr);
        EXPECT_EQ(control.GetAttachment(77), nullptr);
        // This object is stored as not owned and lives on the stack. The control must leave it
        // alone when it is destroyed at the end of the block.
        Counted borrowed(alive);
        ASSERT_TRUE(control.SetAttachment(77, &borrowed, false));
        EXPECT_EQ(control.GetAttachment(77), &borrowed);
    }
    // Zero means the control deleted each of its remaining owned objects and the borrowed one was
    // destroyed by its own scope.
    EXPECT_EQ(alive, 0);
}

// A control without attachments answers every question, and the first
// attachment stored, whether an object or a plain value, is found again.
TEST(ControlAttachments, FirstAttachmentOfEachKindAndReadsBeforeAny)
{
    int alive = 0;
    for (const bool value : {false, true}) {
        SCOPED_TRACE(value ? "value" : "object");
        MControl control(nullptr, "c");
        EXPECT_EQ(control.GetAttachment(3), nullptr);
        // Reading a value from an empty table returns the caller's default.
        EXPECT_EQ(control.GetAttachmentValue(3, -7), -7);
        // Removing from a control with no attachments must not fail, since this happens before the
        // table exists.
        control.RemoveAttachment(3);
        if (value) {
            ASSERT_TRUE(control.SetAttachmentValue(3, 42));
            EXPECT_EQ(control.GetAttachmentValue(3, -7), 42);
        } else {
            ASSERT_TRUE(control.SetAttachment(3, new Counted(alive), true));
            EXPECT_NE(control.GetAttachment(3), nullptr);
            EXPECT_EQ(alive, 1);
        }
        EXPECT_EQ(control.GetAttachmentValue(19, -7), -7); // same entry, other tag
        control.RemoveAttachment(3);
        EXPECT_EQ(control.GetAttachment(3), nullptr);
        EXPECT_EQ(control.GetAttachmentValue(3, -7), -7);
        // Removing the owned object brought the count back to zero within the same run.
        EXPECT_EQ(alive, 0);
    }
}

// The control owns an owned attachment from the call on: when storing it
// fails for memory, the object is deleted once and nothing is left behind.
TEST(ControlAttachments, AFailedStoreDeletesTheOwnedObjectOnce)
{
    int alive = 0;
    const FailureSweep sweep = SweepAllocationFailures([&] {
        MControl control(nullptr, "c");
        // Both results are ignored: under a failed allocation either store may fail, and the owned
        // object must still be deleted exactly once.
        control.SetAttachment(3, new Counted(alive), true);
        control.SetAttachmentValue(4, 9);
    });
    EXPECT_GT(sweep.failedRuns, 0);
    EXPECT_EQ(sweep.leakingRun, 0) << sweep.heldBlocks << " blocks held";
    // Each run built and destroyed its own control, so every Counted object is gone whether its
    // store succeeded or not.
    EXPECT_EQ(alive, 0);
}

// A listener whose handler does nothing; only its registration matters here.
struct ControlTestShortcutListener : MEventTarget {
    void Fired(MOnKeyboardShortcutParams*) {}
};

// A control's first shortcut makes its event's handler list: when memory
// fails on the way, either the shortcut is registered whole (handler and
// release entry) or not at all, and nothing is left behind.
TEST(ControlShortcuts, AFailedFirstShortcutRegistersAllOrNothing)
{
    ControlTestShortcutListener listener;
    MKeyboardShortcut shortcut;
    shortcut.key = 'S';
    const FailureSweep sweep = SweepAllocationFailures([&] {
        MControl control(nullptr, "c");
        try {
            control.OnKeyboardShortcut.AddShortcut(&listener, &ControlTestShortcutListener::Fired, shortcut);
        } catch (...) {
        }
        // The release entry for 'S' exists exactly when the one handler was registered, whichever
        // allocation failed.
        EXPECT_EQ(control.OnKeyboardShortcut.HasReleaseEntry('S', 0, false),
                  control.OnKeyboardShortcut.GetHandlerCount() == 1);
    });
    EXPECT_GT(sweep.failedRuns, 0);
    EXPECT_EQ(sweep.leakingRun, 0) << sweep.heldBlocks << " blocks held";
    // No registration stays counted on the listener once each run's control is destroyed.
    EXPECT_EQ(listener.GetEventCount(), 0);
}

TEST(ControlServices, APlasticSizeWithoutTheServiceThrowsNotImplemented)
{
    MControl control(nullptr, "c");
    try {
        // No plastic-size service is installed, so the call throws an MException with code 1
        // naming the service.
        control.ComputePlasticControlSize(0, 100);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.GetMessage(), MString("Service \"compute plastic control size\" is not implemented."));
        EXPECT_EQ(e.GetCode(), 1);
    }
}

}  // namespace

namespace {

// A handler that always throws: a std::runtime_error when standardError is set, otherwise an
// MException.
struct ThrowingHandler : MEventTarget {
    bool standardError = false;
    int calls = 0;
    void OnChange(MOnNotifyParams*)
    {
        ++calls;
        if (standardError)
            throw std::runtime_error("broken");
        throw MException(MString(), "refused", 0);
    }
};

// Holds the last text passed to the debug report hook; it is cleared before each case.
MString gLastReport;
void RecordReport(const MString& text) { gLastReport = text; }

TEST(ControlEvents, ExecuteOnChangeKeepsHandlerExceptionsInside)
{
    for (bool standardError : {false, true}) {
        MControl control(nullptr, "c");
        ThrowingHandler handler;
        handler.standardError = standardError;
        control.OnChange.AddHandler(&handler, &ThrowingHandler::OnChange);
        gLastReport = MString();
        // The previous hook is saved and put back right after the call, so later tests report as
        // before.
        const MDebugReportHook previous = SetDebugReportHook(&RecordReport);
        EXPECT_NO_THROW(control.ExecuteOnChange());
        SetDebugReportHook(previous);
        EXPECT_EQ(handler.calls, 1);
        // A standard exception is reported with its method's name, while an MException leaves no
        // report. Neither escapes ExecuteOnChange.
        EXPECT_EQ(gLastReport, standardError ? MString("SYSTEM EXCEPTION! ExecuteOnChange") : MString());
    }
}

}  // namespace

namespace {

// A property change repaints only when something changed: the offscreen
// system collects what was invalidated.
TEST(ControlProperties, TheSameCaptionDoesNotRefresh)
{
    TestWindows test;
    MControl window(nullptr, "w");
    window.InitAsWindow(nullptr, "", 0, {10, 40}, {200, 100}, false);
    auto* top = new MLayoutTop(&window);
    MControl* label = new MControl(&window, "label");
    // The label gets a fixed size and ratio inside a top layout, so it has a place in the shown
    // window that a caption change can invalidate.
    label->StoreSize({50, 20});
    label->SetLayoutRatio({0, 0});
    top->AddControl(label);
    window.PrepareWindowForDisplay();
    struct Step {
        const char* text;
        int32_t type;
        bool repaints;
    };
    // Repeating the same text and type must not repaint. A new type with the same text repaints,
    // and so does new text.
    const Step steps[] = {{"Delay", 2, true}, {"Delay", 2, false}, {"Delay", 3, true}, {"Offset", 3, true}};
    MBitmap ignored;
    for (const Step& step : steps) {
        test.system.GetScreenShot(&window, ignored); // forgets the dirty region
        label->SetCaption(step.text, step.type);
        test.windows.OnTimer(); // the tick hands the dirty region to the window system
        EXPECT_EQ(!test.system.GetInvalidRect(&window).IsEmpty(), step.repaints) << step.text << " " << step.type;
    }
}

TEST(OffscreenWindowSystem, WindowsMaximizeToTheirScreenAndComeBack)
{
    TestWindows test;
    // Two screens of 800 by 600 side by side, each given as a pair of rectangles.
    test.system.GetDisplay().SetScreens(
        {{{0, 0, 799, 599}, {0, 20, 799, 599}}, {{800, 0, 1599, 599}, {800, 0, 1599, 599}}});
    MControl first(nullptr, "first");
    first.InitAsWindow(nullptr, "First", 0, {900, 100}, {200, 100}, false);
    MControl second(nullptr, "second");
    second.InitAsWindow(nullptr, "Second", 0, {50, 50}, {100, 100}, false);
    test.system.Show(&first);
    test.system.Show(&second);
    EXPECT_TRUE(test.system.IsVisible(&first));
    auto order = test.system.GetDisplay().GetOrder();
    ASSERT_EQ(order.size(), 2u);
    // The window shown last is at the front of the order until BringToFront moves the first one
    // there.
    EXPECT_EQ(order[0], test.system.GetWindowNumber(&second));
    test.system.BringToFront(&first);
    EXPECT_EQ(test.system.GetDisplay().GetOrder()[0], test.system.GetWindowNumber(&first));

    // The first window starts at x 900, which lies on the second screen, so maximizing fills
    // 800..1599. Inclusive corners make that 800 by 600.
    test.system.Maximize(&first);
    EXPECT_TRUE(test.system.IsMaximized(&first));
    EXPECT_EQ(test.system.GetFrame(&first), (MRectT<int>{800, 0, 1599, 599}));
    EXPECT_EQ(first.GetSize(), (MVector2DT<int>{800, 600}));
    test.system.Restore(&first);
    EXPECT_FALSE(test.system.IsMaximized(&first));
    // Restore returns the frame it had before: 900,100 to 1099,199, the 200 by 100 size given to
    // InitAsWindow.
    EXPECT_EQ(test.system.GetFrame(&first), (MRectT<int>{900, 100, 1099, 199}));

    test.system.EndModal(&second, 2);
    test.system.EndModal(&second, 1);
    // The first EndModal result is kept; the second call does not replace it.
    EXPECT_EQ(test.system.GetModalResult(&second), 2);
    test.system.Close(&second);
    EXPECT_FALSE(test.system.IsVisible(&second));
}

}  // namespace

namespace {

// The window's record frees its platform window after the system is gone;
// the sanitizer build sees any use of freed memory here.
TEST(OffscreenWindowSystem, AWindowMayOutliveItsWindowSystem)
{
    // The window system is held in a unique_ptr so it can be destroyed while the window still
    // exists.
    auto test = std::make_unique<TestWindows>();
    auto window = std::make_unique<MControl>(nullptr, "w");
    window->InitAsWindow(nullptr, "", 0, {0, 40}, {10, 10}, false);
    // InitAsWindow leaves an attachment under this tag on the window.
    EXPECT_NE(window->GetAttachment(0x57335744u), nullptr);
    test.reset();
    // Destroying TestWindows unregisters the global window system.
    EXPECT_EQ(MWindows::Get(), nullptr);
    window.reset(); // its record goes with it, without the system
}

}  // namespace
