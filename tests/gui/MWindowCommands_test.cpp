// Window commands on the offscreen window system: sizes computed without a
// new layout, pop-ups shown at once without a modal loop, minimizing along
// the chain of modal owners, and messages forwarded between windows.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

// Its minimal size is what the test sets, and it may throw on request.
class SizedControl : public MControl {
public:
    using MControl::MControl;
    // Reports contentSize as the content's minimal size, or throws through MThrow before width and
    // height are touched when fails is set. The tests expect that exception to reach them as an
    // MException.
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        if (fails)
            MThrow("measuring failed");
        width = contentSize.x;
        height = contentSize.y;
    }
    // The first layout measures 30 x 20; the test then raises this to 70 x 45, so a second measure
    // shows up as a changed size.
    MVector2DT<int> contentSize{30, 20};
    bool fails = false;
};

// Each pass builds a fresh window and lays it out once, then sets LaidOut by hand and measures the
// child again. The flag must come out exactly as it went in, in all four combinations of a
// laid-out or not laid-out window and a measure that succeeds or throws.
TEST(WindowCommands, ComputeSizesNowOnlyRecordsAndKeepsTheLaidOutFlag)
{
    struct Case {
        const char* what;
        bool laidOut;
        bool fails;
    };
    const Case cases[] = {
        {"laid out", true, false},
        {"not laid out", false, false},
        {"laid out, measuring throws", true, true},
        {"not laid out, measuring throws", false, true},
    };
    for (const Case& c : cases) {
        // Declared first, so C++ destroys it after window and sized, which are declared later in
        // the loop body.
        gui_test::TestWindows test;
        MControl window(nullptr, "w");
        auto* sized = new SizedControl(&window, "sized");
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {200, 100}, false);
        // The first layout uses the 30 x 20 content size; position and size are saved here to
        // compare against after ComputeSizesNow.
        window.PrepareWindowForDisplay();
        const MVector2DT<int> placedAt = sized->GetPosition();
        const MVector2DT<int> placedSize = sized->GetSize();
        window.SetFlag(MControlFlag::LaidOut, c.laidOut);
        // StyleSize is set so that ComputeSizesNow has a style size to reset and measure again,
        // which the last check relies on.
        sized->SetFlag(MControlFlag::StyleSize);
        sized->contentSize = {70, 45};
        sized->fails = c.fails;
        // In the throwing cases the exception must pass out of ComputeSizesNow, and the flag check
        // after this branch still runs.
        if (c.fails) {
            EXPECT_THROW(sized->ComputeSizesNow(), MException) << c.what;
        } else {
            sized->ComputeSizesNow();
            // The check is at least 70 and not equal to 70, so a minimal size larger than the
            // content width still passes.
            EXPECT_GE(sized->GetMinimalSize().x, 70) << "the new minimal size is recorded: " << c.what;
            EXPECT_EQ(sized->GetPosition(), placedAt) << "nothing is placed anew: " << c.what;
        }
        EXPECT_EQ(window.HasFlag(MControlFlag::LaidOut), c.laidOut) << c.what;
        if (!c.fails) {
            // The size must differ from the 30 x 20 placement, since the content is now 70 x 45.
            EXPECT_NE(sized->GetSize(), placedSize) << "the style size was reset and measured again: " << c.what;
        }
    }
}

// The owner is shown with one fixed child. The popup holds a single filled swatch and is owned by
// owner at 20,20 with a size of 60 x 40.
TEST(WindowCommands, ShowPopupShowsAndPaintsAtOnceWithoutBlocking)
{
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    PlaceFixed(new MControl(&owner, ""), {0, 0}, {50, 50});
    owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
    owner.Show();
    MControl popup(nullptr, "popup");
    auto* swatch = new FilledControl(&popup, "swatch", {200, 0, 0, 255});
    PlaceFixed(swatch, {0, 0}, {40, 30});
    popup.InitAsWindow(&owner, "", 0, {20, 20}, {60, 40}, false);
    popup.ShowPopup(); // returns: nothing pumps input here
    EXPECT_TRUE(test.system.IsVisible(&popup));
    EXPECT_TRUE(popup.IsRunningModally());
    EXPECT_TRUE(popup.HasFlag(MControlFlag::NonBlocking));
    EXPECT_EQ(popup.GetOwnerWindow(), &owner) << "the current owner is kept";
    // The popup's window number must head the display order, above its owner.
    EXPECT_EQ(test.system.GetDisplay().GetOrder().front(), test.system.GetWindowNumber(&popup));
    EXPECT_GT(swatch->paints, 0) << "painted without waiting for the window tick";
    // ShowPopup has already returned, yet the owner still reports the popup as the window that
    // blocks it.
    EXPECT_EQ(owner.GetBlockingModalWindow(), &popup);
    // Close ends the run; the value 1 passed here is not checked.
    popup.Close(1);
    EXPECT_FALSE(popup.IsRunningModally());
    EXPECT_FALSE(test.system.IsVisible(&popup));
}

// Three windows form an owner chain: top owns middle, and middle owns dialog. The dialog runs
// modally without blocking, and Minimize is called on a child control of the dialog. The expected
// flags show how far up the chain minimizing reaches.
TEST(WindowCommands, MinimizeFollowsTheModalOwnerChainAndStopsAtEmbedding)
{
    struct Case {
        const char* what;
        bool middleModal;
        bool topEmbedded;
        bool minimized[3]; // top, middle, dialog
    };
    // In the second case middle is only shown, not run modally, so minimizing stops after middle
    // and top stays. In the third case top is Embedded, and nothing is minimized, not even the
    // dialog.
    const Case cases[] = {
        {"modal all the way", true, false, {true, true, true}},
        {"the chain ends at a window that does not run modally", false, false, {false, true, true}},
        {"an embedded editor and its dialogs stay", true, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MControl top(nullptr, "top");
        MControl middle(nullptr, "middle");
        MControl dialog(nullptr, "dialog");
        // inner is a plain child control, not a window, so Minimize has to find the window that
        // holds it.
        MControl* inner = new MControl(&dialog, "inner");
        PlaceFixed(inner, {0, 0}, {10, 10});
        top.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
        middle.InitAsWindow(&top, "", 0, {0, 0}, {80, 80}, false);
        dialog.InitAsWindow(&middle, "", 0, {0, 0}, {60, 60}, false);
        top.SetFlag(MControlFlag::Embedded, c.topEmbedded);
        top.Show();
        if (c.middleModal)
            middle.ShowModalNonBlocking(MControl::KeepOwner());
        else
            middle.Show();
        // KeepOwner keeps the owner that was given to InitAsWindow, so the chain stays as it was
        // built.
        dialog.ShowModalNonBlocking(MControl::KeepOwner());
        inner->Minimize();
        MControl* windows[] = {&top, &middle, &dialog};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(test.system.IsMinimized(windows[i]), c.minimized[i]) << c.what << ", window " << i;
        // The non-blocking runs are closed before the locals go out of scope, innermost first.
        // middle ran modally only when middleModal is set.
        dialog.Close(2);
        if (c.middleModal)
            middle.Close(2);
    }
}

// Records the positions of the messages it is given.
class MessageRecorder : public MControl {
public:
    using MControl::MControl;
    // Keeps a copy of wheel, mouse-move and key-down messages and answers 1 to every message; the
    // test expects ForwardMessage to pass that 1 back.
    int32_t OnMessage(MGUIMessage& message) override
    {
        if (message.kind == kMsgWheel || message.kind == kMsgMouseMove || message.kind == kMsgKeyDown)
            received.push_back(message);
        return 1;
    }
    std::vector<MGUIMessage> received;
};

// first stands at 100,200 and second at 300,50. MoveToScreenCenter is cleared on both so neither
// is moved. The forwarding control from sits at 15,25 inside first.
TEST(WindowCommands, ForwardMessageConvertsMousePositionsBetweenWindows)
{
    gui_test::TestWindows test;
    MControl first(nullptr, "first");
    MControl* from = new MControl(&first, "from");
    PlaceFixed(from, {15, 25}, {40, 40});
    first.InitAsWindow(nullptr, "", 0, {100, 200}, {120, 120}, false);
    first.SetFlag(MControlFlag::MoveToScreenCenter, false);
    PlaceFixed(&first, {100, 200}, {120, 120});
    first.PrepareWindowForDisplay();
    MessageRecorder second(nullptr, "second");
    second.InitAsWindow(nullptr, "", 0, {300, 50}, {80, 80}, false);
    second.SetFlag(MControlFlag::MoveToScreenCenter, false);
    PlaceFixed(&second, {300, 50}, {80, 80});
    second.PrepareWindowForDisplay();
    const MRectT<int> firstFrame = test.system.GetFrame(&first);
    const MRectT<int> secondFrame = test.system.GetFrame(&second);
    // With equal frames, converted and unconverted positions would coincide and the x check would
    // prove nothing.
    ASSERT_NE(firstFrame.x1, secondFrame.x1);

    struct Case {
        uint32_t kind;
        bool converted;
    };
    // Wheel and mouse-move carry mouse positions and are converted; key-down keeps x and y as they
    // were given.
    const Case cases[] = {{kMsgWheel, true}, {kMsgMouseMove, true}, {kMsgKeyDown, false}};
    for (const Case& c : cases) {
        second.received.clear();
        MGUIMessage message;
        message.kind = c.kind;
        message.x = 5;
        message.y = 7;
        EXPECT_EQ(MControl::ForwardMessage(from, &second, message), 1);
        ASSERT_EQ(second.received.size(), 1u) << c.kind;
        const MGUIMessage& got = second.received[0];
        if (c.converted) {
            // Local 5,7 in from is 20,32 in first and is then made relative to second's frame. For
            // example, with frames starting at x 100 and 300, x becomes 5 + 15 + 100 - 300 = -180.
            EXPECT_EQ(got.x, 5 + 15 + firstFrame.x1 - secondFrame.x1) << c.kind;
            EXPECT_EQ(got.y, 7 + 25 + firstFrame.y1 - secondFrame.y1) << c.kind;
        } else {
            EXPECT_EQ(got.x, 5);
            EXPECT_EQ(got.y, 7);
        }
        EXPECT_EQ(message.x, got.x) << "the record is changed in place";
    }
}

}  // namespace
