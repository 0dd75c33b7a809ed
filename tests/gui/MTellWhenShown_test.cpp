// What waits to be told until a window of ours shows: nothing while no
// window shows, then every text queued, in the order queued, one box after
// the other over the window shown, each from a turn of the main loop.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MTellWhenShown.h"
#include "platform/carbon/EventLoop.h"
#include "tests/support/gui/MessageBoxTexts.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/support/gui/VirtualMainLoopTime.h"

namespace {

// Turns of the main loop 10 ms apart, as a host's idle runs them.
void TellWhenShownTurns(int32_t turns)
{
    for (int32_t i = 0; i < turns; ++i) {
        MainEventLoopAdvance(0.01);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
}

TEST(TellWhenShown, TextsWaitForAShownWindowAndComeInTheirOrderOverIt)
{
    gui_test::TestWindows test;
    // A box's modal run steps the clock 25 ms at a time, at each of which
    // the reader of boxes looks.
    gui_test::VirtualMainLoopTime virtualTime;
    ASSERT_EQ(MCountWaitingUntilShown(), 0);
    MControl window(nullptr, "window");
    gui_test::PlaceFixed(new MControl(&window, "field"), {0, 0}, {60, 30});
    window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
    std::vector<MControl*> owners;
    gui_test::MessageBoxTexts boxes(test.windows,
                                    [&](MMessageDialogWindow& box) { owners.push_back(box.GetOwnerWindow()); });

    MTellWhenShown("The style file \"/home/user/Styles/Default.mstyle\" could not be opened.");
    MTellWhenShown("A second text.");
    TellWhenShownTurns(10);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "told while no window showed";
    EXPECT_EQ(MCountWaitingUntilShown(), 2);

    window.Show();
    TellWhenShownTurns(1);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "The style file \"/home/user/Styles/Default.mstyle\" could not be opened.",
                               "A second text."}));
    EXPECT_EQ(owners, (std::vector<MControl*>{&window, &window}));
    EXPECT_EQ(MCountWaitingUntilShown(), 0);
    window.HideWindow();
}

}  // namespace
