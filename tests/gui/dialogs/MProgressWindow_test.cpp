// The progress window: clamped stages, inner stages folded into the outer
// bars, the statistics on the virtual clock, the restarted clock counting
// from the outer bar's fraction, and "Cancel" asking first.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MGUIMessage.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MProgressWindow.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/ModalScript.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// The virtual clock for one test.
struct ProgressVirtualClock {
    ProgressVirtualClock() { MainEventLoopSetVirtualTime(true); }
    ~ProgressVirtualClock() { MainEventLoopSetVirtualTime(false); }
};

// Members are built in declaration order and destroyed in reverse. The virtual clock and the test
// windows therefore exist before the progress window is made, and they outlive it. The caption
// also comes before the window, because the window's constructor can write back into it, as the
// caption test shows.
struct ProgressFixture {
    ProgressVirtualClock clock;
    gui_test::TestWindows test;
    MString caption{"Analysing"};
    MProgressWindow window;

    // By default the window has three stages and a Cancel button, and each stage runs from 0 to
    // 10. The minimum is passed a second time as the last argument. Show is called so that the
    // visibility checks and the modal question have a shown window to work with.
    explicit ProgressFixture(int32_t stages = 3, bool withCancel = true, double minimum = 0, double maximum = 10)
        : window(MContent::FromText("Reading"), nullptr, withCancel, stages, caption, minimum, maximum, minimum)
    {
        window.Show();
    }
    // Turns the statistics label's content into a std::string, so the tests can compare it with
    // literal text.
    std::string Statistics() { return Text(window.GetStatisticsText()->GetContent().GetText()); }
    // Returns true only when the call throws an MException whose message is exactly the cancel
    // text. It returns false when nothing is thrown. Exceptions of other types are not caught
    // here.
    bool ThrowsCancelled(const std::function<void()>& report)
    {
        try {
            report();
        } catch (const MException& e) {
            return Text(e.GetMessage()) == "Processing has been cancelled.";
        }
        return false;
    }
};

// A stage count below 1 becomes 1, and 7 is cut to 4. Each bar and each info line with an index
// below the shown count is visible, and the rest up to kMaximalStageCount are hidden.
TEST(ProgressWindowFull, StageCountIsClamped)
{
    struct Case {
        int32_t asked;
        int32_t shown;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{7, 4}, Case{-2, 1}}) {
        ProgressFixture f(c.asked);
        EXPECT_EQ(f.window.GetStageCount(), c.shown) << c.asked;
        for (int32_t k = 0; k < MProgressWindow::kMaximalStageCount; ++k) {
            EXPECT_EQ(f.window.GetStageBar(k)->IsVisible(), k < c.shown) << c.asked << " stage " << k;
            EXPECT_EQ(f.window.GetStageInfo(k)->IsVisible(), k < c.shown) << c.asked << " stage " << k;
        }
    }
}

// Bar 0 shows the clamped outer value plus the inner stage's fraction of its 0..10 range. For
// example, 3 plus 5/10 gives 3.5, and 3 plus 10/10 gives 4. An outer value of -3 clamps to 0 and
// then gains 0.5. A value of 12.5 clamps to 10, and an inner 0 adds nothing. The inner bar keeps
// its own value.
TEST(ProgressWindowFull, ValuesAreClampedAndInnerStagesFolded)
{
    struct Case {
        const char* what;
        double outer, inner;
        double outerBar, innerBar;
    };
    const Case cases[] = {
        {"3 and half of the inner stage", 3, 5, 3.5, 5},
        {"the inner stage at its end", 3, 10, 4, 10},
        {"clamped below", -3, 5, 0.5, 5},
        {"clamped above", 12.5, 0, 10, 0},
    };
    for (const Case& c : cases) {
        ProgressFixture f(2);
        // The outer stage is set first, because setting an outer stage resets the inner ones.
        f.window.SetProgress(0, c.outer);
        f.window.SetProgress(1, c.inner);
        EXPECT_DOUBLE_EQ(f.window.GetStageBar(0)->GetValue(), c.outerBar) << c.what;
        EXPECT_DOUBLE_EQ(f.window.GetStageBar(1)->GetValue(), c.innerBar) << c.what;
    }
}

// Setting stage 0 zeroes stages 1 and 2. AddProgress adds to the current value, so 2 + 3 gives 5.
// Stage index 4 is outside a three-stage window and throws.
TEST(ProgressWindowFull, AnOuterStageResetsTheInnerOnes)
{
    ProgressFixture f(3);
    f.window.SetProgress(1, 4);
    f.window.SetProgress(2, 7);
    f.window.SetProgress(0, 2);
    EXPECT_DOUBLE_EQ(f.window.GetProgress(1), 0);
    EXPECT_DOUBLE_EQ(f.window.GetProgress(2), 0);
    f.window.AddProgress(0, 3);
    EXPECT_DOUBLE_EQ(f.window.GetProgress(0), 5);
    EXPECT_THROW(f.window.SetProgress(4, 1), MException) << "a stage outside the window";
}

// The estimate is elapsed time divided by the fraction done. At 60 s and 5/10 it gives 120 s,
// leaving 60 s. At 7200 s and 2.5/10 it gives 28800 s, which is 8 hours, leaving 6. At fraction 0,
// Estimated and Remaining stay empty. From an hour up, the text shows hours and minutes instead of
// minutes and seconds.
TEST(ProgressWindowFull, StatisticsOnTheVirtualClock)
{
    struct Case {
        const char* what;
        double advance;
        double outer;
        const char* statistics;
    };
    const Case cases[] = {
        {"at the start", 0, 0, "Elapsed: 0 min, 0 sec\nEstimated: \nRemaining: "},
        {"half way after 60 s", 60, 5, "Elapsed: 1 min, 0 sec\nEstimated: 2 min, 0 sec\nRemaining: 1 min, 0 sec"},
        {"a quarter after 2 hours", 7200, 2.5,
         "Elapsed: 2 hours, 0 min\nEstimated: 8 hours, 0 min\nRemaining: 6 hours, 0 min"},
    };
    for (const Case& c : cases) {
        ProgressFixture f(1);
        f.window.Stop(); // hours of once-a-second ticks would only repeat the text
        // The virtual clock moves forward this many seconds with no real waiting.
        MainEventLoopAdvance(c.advance);
        f.window.SetProgress(0, c.outer);
        // The statistics are refreshed by hand, since the window's timer was stopped.
        f.window.UpdateStatistics();
        EXPECT_EQ(f.Statistics(), c.statistics) << c.what;
    }
}

TEST(ProgressWindowFull, ARestartedClockCountsFromTheOuterFraction)
{
    ProgressFixture f(2);
    f.window.SetProgress(0, 5);
    f.window.SetProgress(1, 4);
    // These 500 s are not counted later, because resetting the inner stage restarts the clock.
    MainEventLoopAdvance(500);
    // The inner stage starts again: the clock restarts at the outer 5 of 10.
    f.window.SetProgress(1, 0);
    EXPECT_DOUBLE_EQ(f.window.GetStartFraction(), 0.5);
    MainEventLoopAdvance(60);
    f.window.SetProgress(0, 7.5);
    // By now the fraction is 0.75, up from the restart's 0.5. That is 0.25 of the 0.5 left, or
    // half, done in 60 s. So the estimate is 120 s and 60 s remain.
    f.window.UpdateStatistics();
    EXPECT_EQ(f.Statistics(), "Elapsed: 1 min, 0 sec\nEstimated: 2 min, 0 sec\nRemaining: 1 min, 0 sec")
        << "half of what was left is done in 60 s";
}

// The 90 s pass, but setting stage 0 to its minimum restarts the clock. Elapsed time reads 0 and
// there is no estimate.
TEST(ProgressWindowFull, StageZeroAtItsMinimumRestartsTheClock)
{
    ProgressFixture f(1);
    MainEventLoopAdvance(90);
    f.window.SetProgress(0, 0);
    f.window.UpdateStatistics();
    EXPECT_EQ(f.Statistics(), "Elapsed: 0 min, 0 sec\nEstimated: \nRemaining: ");
}

TEST(ProgressWindowFull, CancelAsksFirst)
{
    struct Case {
        const char* what;
        int32_t answer;
        bool cancelled;
    };
    const Case cases[] = {{"No: the operation goes on", MModalValue::No, false},
                          {"Yes: the next report throws", MModalValue::Yes, true}};
    for (const Case& c : cases) {
        ProgressFixture f;
        std::string question;
        // The script runs inside the confirmation box's modal loop. It takes the newest window as
        // the message box, records its question and closes it with the case's answer. A failed
        // ASSERT only returns from the lambda.
        gui_test::DuringModalRun script([&] {
            const MPointerList<MControl>& windows = f.test.windows.GetWindows();
            auto* box = dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1]);
            ASSERT_NE(box, nullptr);
            question = Text(static_cast<MStatic*>(box->GetInfo())->GetContent().GetText());
            box->Close(c.answer);
        });
        // The click opens the question modally. It returns once the script has closed the box.
        f.window.GetCancelButton()->Click(0, 0);
        EXPECT_EQ(question, "Are you sure you want to cancel the operation?") << c.what;
        EXPECT_EQ(f.window.IsCancelled(), c.cancelled) << c.what;
        // After Yes, both SetProgress and SetStepText throw the cancel exception. After No,
        // neither does.
        EXPECT_EQ(f.ThrowsCancelled([&] { f.window.SetProgress(0, 1); }), c.cancelled) << c.what;
        EXPECT_EQ(f.ThrowsCancelled([&] { f.window.SetStepText(MContent::FromText("later"), 0); }), c.cancelled)
            << c.what;
        EXPECT_TRUE(f.test.system.IsVisible(&f.window)) << "cancelling does not close the window: " << c.what;
    }
}

// The cancel flag is already true. While the window is not cancellable, CheckCancelled stays
// silent but IsCancelled still reports true. Making the window cancellable again turns the same
// flag into a throw.
TEST(ProgressWindowFull, NotCancellableRemembersButDoesNotThrow)
{
    ProgressFixture f;
    bool flag = true;
    f.window.SetCancelFlag(&flag);
    f.window.SetCancellable(false);
    EXPECT_NO_THROW(f.window.CheckCancelled());
    EXPECT_TRUE(f.window.IsCancelled());
    f.window.SetCancellable(true);
    EXPECT_TRUE(f.ThrowsCancelled([&] { f.window.CheckCancelled(); }));
}

// An empty caption is replaced by "Wait please...", and the replacement is written back into the
// caller's MString. Without a Cancel button, the button is hidden.
TEST(ProgressWindowFull, CaptionAndCancelButton)
{
    struct Case {
        const char* given;
        const char* shown;
        bool withCancel;
    };
    for (const Case& c : {Case{"", "Wait please...", true}, Case{"Scanning folders", "Scanning folders", false}}) {
        // The same construction order as the fixture is built inline, because the caption text and
        // the Cancel choice vary per case.
        ProgressVirtualClock clock;
        gui_test::TestWindows test;
        MString caption(c.given);
        MProgressWindow window(MContent(), nullptr, c.withCancel, 1, caption, 0, 1, 0);
        EXPECT_EQ(Text(caption), c.shown) << "written back into the caller's string";
        EXPECT_EQ(Text(window.GetCaption()), c.shown);
        EXPECT_EQ(window.GetCancelButton()->IsVisible(), c.withCancel);
    }
}

}  // namespace
