// The progress window's entry points: clamped steps, later steps reset,
// Cancel seen at the next report (also when it arrives while a step's text
// is set), and the info line's default.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MProgressWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Three steps from 0 to 10, starting at 2.
struct ProgressFixture {
    // Declared before the window, so the test windows exist when the window is built and shown.
    gui_test::TestWindows test;
    MProgressWindow window;

    explicit ProgressFixture(bool cancellable = true, const MString& info = MString())
        : window(MContent::FromText("Analysing"), nullptr, cancellable, 3, info, 0, 10, 2)
    {
        // Shown so that the visibility checks and the queued clicks have an on-screen window to
        // act on.
        window.Show();
    }
    // A click on the Cancel button, queued for the window.
    void QueueCancelClick()
    {
        const MRectT<int> frame = test.system.GetFrame(&window);
        const MVector2DT<int> origin = window.GetCancelButton()->GetOrigin();
        const MVector2DT<int> size = window.GetCancelButton()->GetCurrentSize();
        // Activate, move, press and release together make one full click.
        for (OffscreenInput::Kind kind :
             {OffscreenInput::Activate, OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}) {
            OffscreenInput input;
            input.kind = kind;
            input.window = test.system.GetWindowNumber(&window);
            // Screen position of the button's centre: the window frame's corner, plus the button's
            // origin, plus half its size.
            input.x = frame.x1 + origin.x + size.x / 2;
            input.y = frame.y1 + origin.y + size.y / 2;
            test.system.GetDisplay().PostInput(input);
        }
    }
    // True only for an MException carrying the cancel message. A report that does not throw gives
    // false, and other exception types pass through.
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

TEST(ProgressWindow, StepsAreClampedAndLaterStepsStartAgain)
{
    struct Case {
        double value;
        double stored;
    };
    // Out-of-range values are clamped to the 0 to 10 range: -3 is stored as 0 and 12.5 as 10. The
    // end values 0 and 10 are kept as given.
    const Case cases[] = {{5, 5}, {-3, 0}, {12.5, 10}, {10, 10}, {0, 0}};
    for (const Case& c : cases) {
        ProgressFixture f;
        // Step 2 is set first so that the change to step 1 can be seen to reset it.
        f.window.SetProgress(2, 7);
        f.window.SetProgress(1, c.value);
        EXPECT_DOUBLE_EQ(f.window.GetProgress(1), c.stored) << c.value;
        EXPECT_DOUBLE_EQ(f.window.GetStepBar(1)->GetValue(), c.stored) << c.value;
        EXPECT_DOUBLE_EQ(f.window.GetProgress(2), 0) << "the later step starts again";
        EXPECT_DOUBLE_EQ(f.window.GetProgress(0), 2) << "an earlier step keeps its value";
    }
}

TEST(ProgressWindow, AddProgressAddsToTheCurrentValue)
{
    ProgressFixture f;
    // Starting from 2, the steps go 2 + 3 + 3 = 8. The third add reaches 11, which is clamped to
    // 10.
    f.window.AddProgress(0, 3);
    f.window.AddProgress(0, 3);
    EXPECT_DOUBLE_EQ(f.window.GetProgress(0), 8);
    f.window.AddProgress(0, 3);
    EXPECT_DOUBLE_EQ(f.window.GetProgress(0), 10);
    // The window has steps 0 to 2, so index 3 is out of range.
    EXPECT_THROW(f.window.AddProgress(3, 1), MException) << "a step outside the window";
}

TEST(ProgressWindow, CancelIsSeenAtTheNextReport)
{
    ProgressFixture f;
    f.window.GetStepLabel(0)->SetContent(MContent::FromText("before"));
    // The click is only queued here; it takes effect when the window next handles input.
    f.QueueCancelClick();
    // Setting a text delivers the queued click; the text is set first.
    f.window.SetStepText(MContent::FromText("reading"), 0);
    EXPECT_EQ(Text(f.window.GetStepLabel(0)->GetContent().GetText()), "reading");
    EXPECT_TRUE(f.window.IsCancelled());
    // Cancellation stays set, so every later report throws, whether it adds progress, sets
    // progress or sets a step's text.
    EXPECT_TRUE(f.ThrowsCancelled([&] { f.window.AddProgress(0, 1); }));
    EXPECT_TRUE(f.ThrowsCancelled([&] { f.window.SetProgress(0, 1); }));
    EXPECT_TRUE(f.ThrowsCancelled([&] { f.window.SetStepText(MContent::FromText("later"), 0); }));
    EXPECT_EQ(Text(f.window.GetStepLabel(0)->GetContent().GetText()), "reading")
        << "a cancelled window throws before it changes the label";
    EXPECT_TRUE(f.test.system.IsVisible(&f.window)) << "Cancel does not close the window itself";
}

TEST(ProgressWindow, WithoutCancellingNoCancel)
{
    ProgressFixture f(false);
    EXPECT_FALSE(f.window.GetCancelButton()->IsVisible());
    // Without a Cancel button, neither Cancel nor CloseIfAllowed marks the window cancelled or
    // closes it.
    f.window.Cancel();
    f.window.CloseIfAllowed();
    EXPECT_NO_THROW(f.window.CheckCancelled());
    EXPECT_TRUE(f.test.system.IsVisible(&f.window));
}

TEST(ProgressWindow, ClosingByEscapeOrCaptionCancels)
{
    ProgressFixture f;
    // Closing a cancellable window leaves it shown but marks it cancelled, so the next check
    // throws.
    f.window.CloseIfAllowed();
    EXPECT_TRUE(f.test.system.IsVisible(&f.window));
    EXPECT_TRUE(f.ThrowsCancelled([&] { f.window.CheckCancelled(); }));
}

TEST(ProgressWindow, InfoLine)
{
    struct Case {
        const char* given;
        const char* shown;
    };
    // An empty info text is shown as the default line; any other text is shown as given.
    for (const Case& c : {Case{"", "Wait please..."}, Case{"Scanning folders", "Scanning folders"}}) {
        ProgressFixture f(true, c.given);
        EXPECT_EQ(Text(f.window.GetInfoLine()->GetContent().GetText()), c.shown);
    }
}

}  // namespace
