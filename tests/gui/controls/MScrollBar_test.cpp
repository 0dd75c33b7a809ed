// The scroll bar: its clamping, the thumb's extent, and input by mouse,
// wheel and keys through the offscreen window system. A press on an arrow
// or the track steps once; holding it repeats on the virtual clock.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/controls/MScrollBar.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using basic_test::ControlsWindow;

// A vertical bar 16 by 200 at (10, 10): arrows of 16 (the plain style's),
// a track of 168 pixels. Range 0..100, page 10, line step 1.
struct ScrollWindow {
    ControlsWindow w;
    // Every test's bar has the default range 0..100, page 10 and line step 1, which the expected
    // positions below rely on.
    MScrollBar* bar = w.Place(new MScrollBar(&w.window, "bar"), {10, 10}, {16, 200});
    basic_test::NotifyCounter changes;
    ScrollWindow()
    {
        bar->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
        w.Show();
    }
};

TEST(ScrollBar, ClampsPositionAndPage)
{
    struct Case {
        const char* what;
        void (*change)(MScrollBar&);
        int32_t position, pageSize;
        bool enabled;
    };
    // With range 0..100 and page 10, the last position is 100 + 1 - 10 = 91. End, PageDown at the
    // end and a position of 500 all settle on 91. A page of 50 over the ten values 0..9 is cut to
    // 10 and leaves nothing to scroll, so the bar is disabled. With maximum 3 below minimum 5, the
    // position falls to the minimum and the page to 0.
    const Case cases[] = {
        {"End", [](MScrollBar& b) { b.End(false); }, 91, 10, true},
        {"PageDown at the end", [](MScrollBar& b) { b.End(false); b.PageDown(false); }, 91, 10, true},
        {"Home after PageDown", [](MScrollBar& b) { b.PageDown(false); b.Home(false); }, 0, 10, true},
        {"range with position 500", [](MScrollBar& b) { b.SetRange(0, 100, 500, 10, false); }, 91, 10, true},
        {"page larger than the range", [](MScrollBar& b) { b.SetRange(0, 9, 3, 50, false); }, 0, 10, false},
        {"maximum below minimum", [](MScrollBar& b) { b.SetRange(5, 3, 4, 2, false); }, 5, 0, false},
        {"Clear", [](MScrollBar& b) { b.Clear(false); }, 0, 100, false},
        {"line step 0", [](MScrollBar& b) { b.SetLineStep(0); b.LineDown(false); }, 0, 10, true},
    };
    for (const Case& c : cases) {
        // A bar with no parent and no window is enough for range calls alone.
        MScrollBar bar(nullptr, "bar");
        c.change(bar);
        EXPECT_EQ(bar.GetPosition(), c.position) << c.what;
        EXPECT_EQ(bar.GetPageSize(), c.pageSize) << c.what;
        EXPECT_EQ(bar.IsEnabled(), c.enabled) << c.what;
    }
}

TEST(ScrollBar, ThumbExtents)
{
    struct Case {
        const char* what;
        int32_t length, minimum, maximum, position, page;
        int32_t start, end;
    };
    // The track is what the two 16-pixel arrows leave, 200 - 32 = 168 pixels, starting at 16. A
    // page of 10 out of 101 values takes about 168 * 10 / 101 ≈ 17 of them, hence 16..33. With a
    // length of 40, only 8 track pixels remain, and the thumb fills them (16..24).
    const Case cases[] = {
        {"page of 10 in 101 at the start", 200, 0, 100, 0, 10, 16, 33},
        {"a thin thumb is widened around its centre", 200, 0, 1000, 500, 1, 95, 106},
        {"and pushed back in at the start", 200, 0, 1000, 0, 1, 16, 27},
        {"and at the end", 200, 0, 1000, 1000, 1, 173, 184},
        {"a track shorter than the minimal thumb", 40, 0, 100, 50, 10, 16, 24},
        {"maximum below minimum: the whole track", 200, 5, 3, 5, 0, 16, 184},
    };
    for (const Case& c : cases) {
        MScrollBar bar(nullptr, "bar");
        // StoreSize gives the bar its length without a layout, and ComputeThumb works from that
        // length.
        bar.StoreSize({16, c.length});
        bar.SetRange(c.minimum, c.maximum, c.position, c.page, false);
        bar.ComputeThumb(16, 12);
        EXPECT_EQ(bar.GetThumbStart(), c.start) << c.what;
        EXPECT_EQ(bar.GetThumbEnd(), c.end) << c.what;
    }
}

TEST(ScrollBar, NotifiesOnlyChangesOfPositionButAlwaysOnSetRange)
{
    ScrollWindow s;
    // The position is already 0, so nothing is posted and no repaint is queued.
    s.bar->SetPosition(0, true);
    // Runs pending events, so any posted notification is counted before the check.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(s.changes.count, 0);
    EXPECT_FALSE(s.bar->GetPaintingInfo().hasPending) << "an unchanged position does not repaint";
    // The same values as before, yet SetRange notifies anyway.
    s.bar->SetRange(0, 100, 0, 10, true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(s.changes.count, 1);
}

TEST(ScrollBarInput, APressOnAnArrowOrTheTrackStepsOnce)
{
    struct Case {
        const char* what;
        int32_t y; // along the bar, in control coordinates
        int32_t start, after;
    };
    // Arrows step by the line step, 1, and the track steps by the page, 10. After each press the
    // pointer moves over both arrows while the button is held. The single change and the lack of
    // repeating show that those moves neither step nor start a repeat.
    const Case cases[] = {
        {"last arrow", 195, 50, 51},
        {"first arrow", 3, 50, 49},
        {"track after the thumb", 170, 0, 10},
        {"track before the thumb", 20, 50, 40},
    };
    for (const Case& c : cases) {
        ScrollWindow s;
        s.bar->SetPosition(c.start, false);
        s.w.Settle(); // paints the thumb where the position puts it
        s.w.Press(s.bar, 8, c.y);
        s.w.Move(s.bar, 8, 195); // over the last arrow while held
        s.w.Move(s.bar, 8, 3);   // and the first
        s.w.Move(s.bar, 8, c.y);
        s.w.Release();
        s.w.Run();
        EXPECT_EQ(s.bar->GetPosition(), c.after) << c.what;
        EXPECT_EQ(s.changes.count, 1) << c.what;
        EXPECT_FALSE(s.bar->IsRepeating()) << c.what;
    }
}

TEST(ScrollBarInput, AHeldArrowRepeatsOnATimer)
{
    // With virtual time, MainEventLoopAdvance is the only clock, so timer steps land on exact
    // milliseconds. It is switched back off after the inner block has destroyed the window.
    MainEventLoopSetVirtualTime(true);
    {
        ScrollWindow s;
        s.w.Press(s.bar, 8, 195);
        s.w.Run();
        EXPECT_EQ(s.bar->GetPosition(), 1);
        // The delay is in milliseconds and MainEventLoopAdvance takes seconds. This stops 1 ms
        // short of the first repeat.
        MainEventLoopAdvance(0.001 * (MScrollBar::kRepeatFirstDelay - 1));
        EXPECT_EQ(s.bar->GetPosition(), 1) << "nothing before the first delay";
        // 1 + 4 periods more brings the total to the first delay plus 4 periods. That gives one
        // step at the delay and one at the end of each period, so the position goes 1 → 2 → 6.
        for (int32_t ms = 0; ms < 1 + 4 * MScrollBar::kRepeatPeriod; ++ms)
            MainEventLoopAdvance(0.001);
        EXPECT_EQ(s.bar->GetPosition(), 6);
        s.w.Release();
        s.w.Run();
        // Half a second of further ticks brings no step after the release.
        for (int32_t ms = 0; ms < 500; ++ms)
            MainEventLoopAdvance(0.001);
        EXPECT_EQ(s.bar->GetPosition(), 6) << "the release stops it";
    }
    MainEventLoopSetVirtualTime(false);
}

TEST(ScrollBarInput, AHeldTrackPagesUntilTheThumbReachesThePointer)
{
    MainEventLoopSetVirtualTime(true);
    {
        ScrollWindow s;
        s.w.Settle();
        s.w.Press(s.bar, 8, 100); // the middle of the track
        s.w.Run();
        for (int32_t ms = 0; ms < 2000; ++ms) {
            MainEventLoopAdvance(0.001);
            if (ms % 25 == 0)
                s.w.Settle(); // the thumb follows as painted
        }
        // The pointer at y 100 is about halfway along the track 16..184. Paging moves by 10, so
        // the thumb stops within a band around the middle rather than at one exact position.
        const int32_t position = s.bar->GetPosition();
        EXPECT_GT(position, 30);
        EXPECT_LT(position, 70) << "stops where the thumb covers the pointer";
        s.w.Release();
        s.w.Run();
    }
    MainEventLoopSetVirtualTime(false);
}

TEST(ScrollBarInput, TheThumbFollowsTheDragFromAMinimumAboveZero)
{
    ScrollWindow s;
    // With range 10..110, page 10 and position 10, the thumb sits at the top of the track.
    s.bar->SetRange(10, 110, 10, 10, false);
    s.w.Settle();
    ASSERT_EQ(s.bar->GetThumbStart(), 16);
    s.w.Press(s.bar, 8, 18); // 2 pixels into the thumb
    s.w.Move(s.bar, 8, 100);
    s.w.Run();
    EXPECT_TRUE(s.bar->IsDragging());
    // The pointer at 100, minus the track start 16 and the 2-pixel grab, is 82 pixels into the
    // 168-pixel track. Scaled to 101 values, 82 * 101 / 168 = 49, and adding the minimum 10 gives
    // 59.
    EXPECT_EQ(s.bar->GetPosition(), 10 + (100 - 16 - 2) * 101 / 168);
    // 9 is also the cursor GetCursorAt returns over the thumb in CursorsAlongTheBar.
    EXPECT_EQ(s.w.test.system.GetRecord(&s.w.window)->cursors.back(), 9) << "the move cursor";
    s.w.Release();
    // A move after the release must leave the position where the drag put it.
    s.w.Move(s.bar, 8, 150);
    s.w.Run();
    EXPECT_FALSE(s.bar->IsDragging());
    EXPECT_EQ(s.bar->GetPosition(), 10 + (100 - 16 - 2) * 101 / 168) << "the drag ended";
}

TEST(ScrollBarInput, CursorsAlongTheBar)
{
    MScrollBar bar(nullptr, "bar");
    bar.StoreSize({16, 200});
    // With the default range and page, the thumb lands mid-track, and its ends are read back for
    // the cases.
    bar.SetPosition(50, false);
    bar.ComputeThumb(16, 12);
    const int32_t start = bar.GetThumbStart(), end = bar.GetThumbEnd();
    struct Case {
        int32_t y, cursor;
    };
    // Points on the arrows (0, 15, 185) give 4, the thumb from its start to its end gives 9, and
    // the track just outside the thumb gives 0.
    const Case cases[] = {{0, 4}, {15, 4}, {185, 4}, {start - 1, 0}, {start, 9}, {end, 9}, {end + 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(bar.GetCursorAt(16, {8, c.y}), c.cursor) << "at " << c.y;
}

TEST(ScrollBarInput, WheelAndKeys)
{
    struct Case {
        const char* what;
        bool horizontal;
        void (*input)(ScrollWindow&);
        int32_t after; // from 50, line step 3
    };
    // Wheel notches are turned into line steps of 3, and up goes toward the minimum on a vertical
    // bar: 2 notches take 50 to 44, and -3 take it to 59. Half a notch still moves one whole step.
    // Page keys move by the page of 10, and End goes to 91.
    const Case cases[] = {
        {"half a notch up: one line toward the minimum", false, [](ScrollWindow& s) { s.w.Wheel(s.bar, 0.5); }, 47},
        {"two notches up", false, [](ScrollWindow& s) { s.w.Wheel(s.bar, 2); }, 44},
        {"1.5 notches: 4.5 lines, halves up", false, [](ScrollWindow& s) { s.w.Wheel(s.bar, 1.5); }, 45},
        {"three notches down", false, [](ScrollWindow& s) { s.w.Wheel(s.bar, -3); }, 59},
        {"horizontal: up goes toward the maximum", true, [](ScrollWindow& s) { s.w.Wheel(s.bar, 1); }, 53},
        {"Home", false, [](ScrollWindow& s) { s.w.Key(kKeyHome); }, 0},
        {"End", false, [](ScrollWindow& s) { s.w.Key(kKeyEnd); }, 91},
        {"Page up", false, [](ScrollWindow& s) { s.w.Key(kKeyPageUp); }, 40},
        {"Page down", false, [](ScrollWindow& s) { s.w.Key(kKeyPageDown); }, 60},
        {"Right", false, [](ScrollWindow& s) { s.w.Key(kKeyRight); }, 53},
        {"Down", false, [](ScrollWindow& s) { s.w.Key(kKeyDown); }, 53},
        {"Left", true, [](ScrollWindow& s) { s.w.Key(kKeyLeft); }, 47},
        {"Up", true, [](ScrollWindow& s) { s.w.Key(kKeyUp); }, 47},
    };
    for (const Case& c : cases) {
        ScrollWindow s;
        if (c.horizontal) {
            // The bar is turned, resized to 200 by 16, and the window laid out again so the new
            // shape is in place before the input.
            s.bar->SetOrientation(MScrollBar::kHorizontal);
            gui_test::PlaceFixed(s.bar, {10, 10}, {200, 16});
            s.w.window.PrepareWindowForDisplay();
        }
        s.bar->SetLineStep(3);
        s.bar->SetPosition(50, false);
        s.bar->SetFlag(MControlFlag::TabStop);
        s.bar->SetFocus();
        c.input(s);
        s.w.Run();
        EXPECT_EQ(s.bar->GetPosition(), c.after) << c.what;
        // Each input gives exactly one change notification, however many lines it moves.
        EXPECT_EQ(s.changes.count, 1) << c.what;
    }
}

TEST(ScrollBarXml, AttributesAreStoredUnclampedUntilTheNextChange)
{
    struct Case {
        const char* element;
        bool horizontal;
        int32_t position;
    };
    // The third element's tag differs in case from the others and still loads as a scroll bar. Its
    // position of 500 is kept beyond the range.
    const Case cases[] = {
        {"<scrollbar/>", false, 0},
        {"<scrollbar vertical=\"0\"/>", true, 0},
        {"<ScrollBar vertical=\"1\" mmax=\"100\" position=\"500\"/>", false, 500},
    };
    for (const Case& c : cases) {
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, "<w>" + std::string(c.element) + "</w>"));
        MControl root(nullptr, "root");
        MControl::LoadChildrenFromXml(&root, element, false);
        auto* bar = dynamic_cast<MScrollBar*>(root.GetChild(0));
        ASSERT_NE(bar, nullptr) << c.element;
        EXPECT_EQ(bar->IsHorizontal(), c.horizontal) << c.element;
        // The layout ratio stretches the bar along its length only: x for a horizontal bar, y for
        // a vertical one.
        const MVector2DT<int> ratio = c.horizontal ? MVector2DT<int>{100, 0} : MVector2DT<int>{0, 100};
        EXPECT_EQ(bar->GetLayoutRatio(), ratio) << c.element;
        EXPECT_EQ(bar->GetPosition(), c.position) << c.element;
        bar->LineDown(false);
        // 91 is 100 + 1 - 10 with the default page, the highest position the first step can leave.
        EXPECT_LE(bar->GetPosition(), 91) << "the next step clamps: " << c.element;
    }
}

TEST(ScrollBarState, RoundTripAndAPositionAlone)
{
    MControl root(nullptr, "root");
    auto* bar = new MScrollBar(&root, "bar");
    // Every value differs from the defaults set next, so the checks after LoadState can only pass
    // if the state carried all four values.
    bar->SetRange(-20, 300, 77, 30, false);
    MXMLItem state;
    EXPECT_TRUE(bar->SaveState(state));
    bar->SetRange(0, 100, 0, 10, false);
    bar->LoadState(state);
    EXPECT_EQ(bar->GetMinimum(), -20);
    EXPECT_EQ(bar->GetMaximum(), 300);
    EXPECT_EQ(bar->GetPosition(), 77);
    EXPECT_EQ(bar->GetPageSize(), 30);

    MXMLItem positionOnly;
    // A state holding only pos keeps the range and page already set. 1000 is clamped to 300 + 1 -
    // 30 = 271.
    positionOnly.SetAttribute("pos", 1000);
    bar->LoadState(positionOnly);
    EXPECT_EQ(bar->GetMinimum(), -20);
    EXPECT_EQ(bar->GetPageSize(), 30);
    EXPECT_EQ(bar->GetPosition(), 271) << "clamped into the range";
}

} // namespace
