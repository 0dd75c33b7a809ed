// Windows and modal runs on the offscreen window system: a modal run pumps
// the queued input and the main loop's clock until the window is closed, and
// ends with cancel when the input runs out, so no test can hang.

#include <memory>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

using gui_test::PlaceFixed;

// A dialog that closes with ok and then with cancel on the key O, which
// its focused control leaves to the window.
class TwiceClosingDialog : public MControl {
public:
    using MControl::MControl;
    // Closes twice in a row on the key O, and the run must end with the first value, Ok, not the
    // later Cancel. Other keys, Escape among them, go to the base class.
    int32_t ProcessWindowMessage(MGUIMessage& message) override
    {
        if (message.kind == kMsgKeyDown && message.key == 'O') {
            Close(MModalValue::Ok);
            Close(MModalValue::Cancel);
            return 1;
        }
        return MControl::ProcessWindowMessage(message);
    }
};

// A shown window with one fixed child, made a window of the test's system.
void MakeWindow(MControl& window, MControl* owner)
{
    // The child is 60 x 30 at the origin, inside an 80 x 40 window placed at 100,100.
    PlaceFixed(new MControl(&window, ""), {0, 0}, {60, 30});
    window.InitAsWindow(owner, "", 0, {100, 100}, {80, 40}, false);
}

// Posts one key press addressed to the window's number. It waits on the offscreen display until a
// modal run or a wait pumps input.
void QueueKey(gui_test::TestWindows& test, MControl& window, uint32_t key)
{
    OffscreenInput input;
    input.kind = OffscreenInput::Key;
    input.window = test.system.GetWindowNumber(&window);
    input.key = key;
    test.system.GetDisplay().PostInput(input);
}

// Each case queues at most one key for the dialog. With no key queued, the run runs out of input
// and ends with Cancel instead of waiting.
TEST(WindowModal, RunsEndWithTheFirstResultOrCancel)
{
    struct Case {
        const char* what;
        uint32_t key; // 0: no input at all
        int32_t result;
    };
    const Case cases[] = {
        {"ok, then cancel", 'O', MModalValue::Ok},
        {"Escape", kKeyEscape, MModalValue::Cancel},
        {"the input runs out", 0, MModalValue::Cancel},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MControl owner(nullptr, "owner");
        MakeWindow(owner, nullptr);
        owner.Show();
        TwiceClosingDialog dialog(nullptr, "dialog");
        MakeWindow(dialog, &owner);
        // A key of 0 means nothing is queued.
        if (c.key)
            QueueKey(test, dialog, c.key);
        EXPECT_EQ(dialog.ShowModal(MControl::KeepOwner()), c.result) << c.what;
        EXPECT_FALSE(dialog.IsRunningModally()) << c.what;
        EXPECT_FALSE(test.system.IsVisible(&dialog)) << c.what;
        // The order is read only after the dialog has closed; the owner is still shown, so the
        // order must not be empty.
        const std::vector<int32_t> order = test.system.GetDisplay().GetOrder();
        ASSERT_FALSE(order.empty()) << c.what;
        EXPECT_EQ(order.front(), test.system.GetWindowNumber(&owner)) << "the owner comes to the front: " << c.what;
    }
}

// KeepOwner leaves the owner from InitAsWindow in place, so owner counts one owned window. Passing
// nullptr detaches the dialog, so the count is 0.
TEST(WindowModal, OwnerArgumentsNullAndKeep)
{
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    MakeWindow(owner, nullptr);
    struct Case {
        MControl* argument;
        MControl* ownerAfter;
    };
    const Case cases[] = {{MControl::KeepOwner(), &owner}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        // A fresh dialog is made in each pass and owned by owner. The second case's count of 0
        // also needs the first dialog to have left owner's list when it was destroyed.
        MControl dialog(nullptr, "dialog");
        MakeWindow(dialog, &owner);
        // No input is queued, so the run ends at once; its result is not checked here.
        dialog.ShowModal(c.argument);
        EXPECT_EQ(dialog.GetOwnerWindow(), c.ownerAfter);
        EXPECT_EQ(owner.GetOwnedWindowCount(), c.ownerAfter ? 1 : 0);
    }
}

// A box its caller gave no owner blocks every other window while it runs,
// as a run for the whole application does, but not a window it owns; of
// two such runs, the newer blocks the older.
TEST(WindowModal, ARunWithoutAnOwnerBlocksEveryWindowButItsOwn)
{
    gui_test::TestWindows test;
    MControl editor(nullptr, "editor"), box(nullptr, "box"), boxPanel(nullptr, "panel"), inner(nullptr, "inner");
    MakeWindow(editor, nullptr);
    MakeWindow(box, nullptr);
    MakeWindow(boxPanel, &box);
    MakeWindow(inner, nullptr);
    editor.Show();
    bool nestedRan = false;
    // The checks inside expect box's run to be in progress: editor is blocked by box, while box,
    // having no owner, is blocked by nothing.
    gui_test::DuringModalRun during([&] {
        EXPECT_EQ(editor.GetBlockingModalWindow(), &box);
        EXPECT_EQ(box.GetBlockingModalWindow(), nullptr);
        // boxPanel is owned by box, so showing it during box's run leaves it unblocked.
        boxPanel.Show();
        EXPECT_EQ(boxPanel.GetBlockingModalWindow(), nullptr);
        gui_test::DuringModalRun nested([&] {
            EXPECT_EQ(editor.GetBlockingModalWindow(), &inner);
            EXPECT_EQ(box.GetBlockingModalWindow(), &inner);
            EXPECT_EQ(inner.GetBlockingModalWindow(), nullptr);
        });
        // inner, also run without an owner, starts a second run inside the first. During that run
        // inner blocks both editor and box.
        inner.ShowModal(nullptr);
        // HasRun is read here because nested is destroyed when this function returns.
        nestedRan = nested.HasRun();
    });
    box.ShowModal(nullptr);
    EXPECT_TRUE(during.HasRun());
    EXPECT_TRUE(nestedRan);
    EXPECT_EQ(editor.GetBlockingModalWindow(), nullptr) << "the run is over";
}

// hidden was never shown, so showing owner again must leave it hidden. Only a window that was
// visible when its owner was hidden comes back with it.
TEST(WindowModal, OwnedWindowsFollowTheirOwner)
{
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    MakeWindow(owner, nullptr);
    MControl shown(nullptr, "shown"), hidden(nullptr, "hidden");
    MakeWindow(shown, &owner);
    MakeWindow(hidden, &owner);
    owner.Show();
    shown.Show();
    owner.HideWindow();
    EXPECT_FALSE(test.system.IsVisible(&owner));
    EXPECT_FALSE(test.system.IsVisible(&shown));
    owner.Show();
    EXPECT_TRUE(test.system.IsVisible(&shown)) << "shown before: shown again with its owner";
    EXPECT_FALSE(test.system.IsVisible(&hidden));
}

// first is taken off the manager's list before it becomes an owner, so it holds the link without
// counting window. Moving window to second and back, then destroying it while first still owns it,
// must not throw.
TEST(WindowModal, AWindowMissingFromItsOwnersListChangesOwnerAndDiesQuietly)
{
    gui_test::TestWindows test;
    MControl first(nullptr, "first"), second(nullptr, "second");
    MakeWindow(first, nullptr);
    MakeWindow(second, nullptr);
    auto window = std::make_unique<MControl>(nullptr, "w");
    MakeWindow(*window, nullptr);
    // An owner the manager does not list takes the link but no list entry.
    test.windows.RemoveWindow(&first);
    window->SetOwnerWindow(&first);
    ASSERT_EQ(window->GetOwnerWindow(), &first);
    ASSERT_EQ(first.GetOwnedWindowCount(), 0);
    EXPECT_NO_THROW(window->SetOwnerWindow(&second));
    EXPECT_EQ(window->GetOwnerWindow(), &second);
    EXPECT_EQ(second.GetOwnedWindowCount(), 1);
    // Moving window back to first takes it off second's list.
    window->SetOwnerWindow(&first);
    EXPECT_EQ(second.GetOwnedWindowCount(), 0);
    EXPECT_NO_THROW(window.reset());
}

// Virtual time lets MainEventLoopAdvance move the clock by exact amounts, so the 25 ms tick can be
// bracketed. Twenty milliseconds after the invalidation no native invalidation has happened, and
// thirty milliseconds after it exactly one has.
TEST(WindowModal, TheWindowTickRunsEvery25MillisecondsOfTheMainLoop)
{
    MainEventLoopSetVirtualTime(true);
    {
        gui_test::TestWindows test;
        MControl window(nullptr, "w");
        MakeWindow(window, nullptr);
        window.Show();
        MainEventLoopAdvance(0.05); // the first layout reaches the system
        MBitmap shot;
        test.system.GetScreenShot(&window, shot);
        // The count is taken after the first layout, so only the invalidation below is measured.
        const int32_t before = test.system.GetInvalidationCount(&window);
        window.GetChild(0)->Invalidate();
        MainEventLoopAdvance(0.020);
        const int32_t early = test.system.GetInvalidationCount(&window) - before;
        MainEventLoopAdvance(0.010);
        const int32_t after = test.system.GetInvalidationCount(&window) - before;
        EXPECT_EQ(early, 0) << "no tick yet";
        EXPECT_EQ(after, 1) << "one native invalidation within a tick";
    }
    // Checked outside the block, after TestWindows and the window have been destroyed.
    EXPECT_EQ(MainEventLoopTimerCount(), 0) << "the manager removes its timer";
    // Virtual time is switched off again, so later tests run on the real clock.
    MainEventLoopSetVirtualTime(false);
}

// A request of 10 x 300 becomes 16 x 300 and 40 x 5 becomes 40 x 16, whether the window comes from
// InitAsWindow or from CreateEditorWindow.
TEST(WindowModal, PlatformWindowsAreAtLeastSixteenPixels)
{
    struct Case {
        bool editor;
        MVector2DT<int> size;
        MVector2DT<int> native;
    };
    const Case cases[] = {
        {false, {10, 300}, {16, 300}},
        {true, {10, 300}, {16, 300}},
        {true, {40, 5}, {40, 16}},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MControl window(nullptr, "w");
        if (c.editor) {
            window.StoreSize(c.size);
            window.CreateEditorWindow(0, false);
            window.CreateEditorWindow(0, false); // once only
        } else {
            window.InitAsWindow(nullptr, "", 0, {0, 40}, c.size, false);
        }
        const MRectT<int> frame = test.system.GetFrame(&window);
        // x2 and y2 are inclusive, so the width is x2 + 1 - x1.
        EXPECT_EQ((MVector2DT<int>{frame.x2 + 1 - frame.x1, frame.y2 + 1 - frame.y1}), c.native);
        EXPECT_NE(window.GetRenderer(), nullptr);
        EXPECT_EQ(IndexOfPointer(test.windows.GetWindows(), &window) >= 0, true);
        // A count of 1 shows that the repeated CreateEditorWindow call did not add a second
        // window.
        EXPECT_EQ(test.windows.GetWindows().GetCount(), 1);
    }
}

// Under virtual time, a wait of 2500 ms must end between 2.5 and 2.52 seconds. The queued Tab must
// be delivered meanwhile, and the window tick must invalidate at least once.
TEST(WindowModal, WaitingProcessesEventsEveryTenMilliseconds)
{
    MainEventLoopSetVirtualTime(true);
    {
        gui_test::TestWindows test;
        MControl window(nullptr, "w");
        MakeWindow(window, nullptr);
        window.Show();
        const EventTime start = GetCurrentEventTime();
        const int32_t before = test.system.GetInvalidationCount(&window);
        QueueKey(test, window, kKeyTab);
        window.WaitWhileProcessing(2500);
        // WaitWhileProcessing takes milliseconds while EventTime counts seconds, hence 2500
        // against 2.5.
        const EventTime waited = GetCurrentEventTime() - start;
        EXPECT_GE(waited, 2.5);
        EXPECT_LT(waited, 2.52);
        EXPECT_EQ(test.system.GetDisplay().GetPendingInputCount(), 0u) << "the window's input was delivered";
        EXPECT_GE(test.system.GetInvalidationCount(&window) - before, 1) << "the window tick ran meanwhile";
    }
    MainEventLoopSetVirtualTime(false);
}

}  // namespace
