// The knob family's own parts, the tracker, the switcher and the selector,
// driven by messages and injected input against their tables.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MContentDrawing.h"
#include "gui/MControlXmlLoader.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTracker.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/ValueControlTestSupport.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using values_test::ChangeWatch;
using values_test::MakeListValue;
using values_test::RecordingValue;
using values_test::Utf8;
using values_test::ValueWindow;

// Builds an owned integer value ranged 0 to 100 that starts at start, with defaultValue set as its
// default.
MValueInt* Percent(int32_t start, int32_t defaultValue = 0)
{
    auto* value = new MValueInt(MValueBinding<int>::Own(start), 0, 100);
    value->SetDefault(defaultValue);
    return value;
}

// --- Knob, rotator, value button ------------------------------------------------

TEST(ValueKnobFamily, ConstructionLooks)
{
    MControl parent(nullptr, "p");
    auto* knob = new MKnob(&parent, "k");
    auto* rotator = new MRotator(&parent, "r");
    auto* asButton = new MValueButton(&parent, "b", nullptr, 0, true);
    auto* asEdit = new MValueButton(&parent, "e");
    // Two kinds of value button: with true as the last argument it reports type 6, and by default
    // type 14. Only these two show a value bar, at opacity 50, while the knob shows none.
    EXPECT_EQ(knob->GetControlType(), 11);
    EXPECT_EQ(knob->GetLayoutRatio().y, 0);
    EXPECT_EQ(knob->GetLayoutRatio().x, 100);
    EXPECT_EQ(rotator->GetControlType(), 10);
    EXPECT_EQ(rotator->GetFontId(), 5);
    EXPECT_EQ(asButton->GetControlType(), 6);
    EXPECT_EQ(asEdit->GetControlType(), 14);
    EXPECT_EQ(asButton->GetValueBarOpacity(), 50);
    EXPECT_EQ(asEdit->GetValueBarOpacity(), 50);
    EXPECT_EQ(knob->GetValueBarOpacity(), 0);
}

TEST(ValueKnobFamily, LoadsItsValueAndLabelFromXml)
{
    MXMLItem element;
    // Five children: an upper-case KNOB tag that still loads as a knob, a bare rotator, a value
    // button with no value, a tracker given a maxvalue, and a switcher over a three-step int.
    ASSERT_TRUE(LoadText(element, "<root><KNOB label=\"Gain\"><value type=\"int\" min=\"0\" max=\"10\" value=\"7\"/>"
                                  "</KNOB><rotator/><valuebutton/><tracker><value type=\"int\" min=\"0\" max=\"9\"/>"
                                  "<maxvalue type=\"int32\" min=\"0\" max=\"9\" value=\"5\"/></tracker>"
                                  "<switcher><value type=\"int\" min=\"0\" max=\"2\"/></switcher></root>"));
    MControl root(nullptr, "root");
    MControl::LoadChildrenFromXml(&root, element, false);
    ASSERT_EQ(root.GetChildCount(), 5);
    auto* knob = dynamic_cast<MKnob*>(root.GetChild(0));
    ASSERT_TRUE(knob != nullptr);
    EXPECT_EQ(Utf8(knob->GetLabel().GetText()), "Gain");
    EXPECT_EQ(knob->GetLabel().GetTextLayoutFlags(), 25);
    ASSERT_TRUE(knob->GetValue() != nullptr);
    EXPECT_EQ(Utf8(knob->GetContent().GetText()), "7");
    // A value read from XML is owned by the control that loaded it.
    EXPECT_TRUE(knob->GetMode() & MControlValue::kOwnsValue);
    EXPECT_TRUE(dynamic_cast<MRotator*>(root.GetChild(1)) != nullptr);
    auto* button = dynamic_cast<MValueButton*>(root.GetChild(2));
    ASSERT_TRUE(button != nullptr);
    // Without a value sub-element the value button stays valueless and takes type 14, its default
    // kind.
    EXPECT_EQ(button->GetValue(), nullptr);
    EXPECT_EQ(button->GetControlType(), 14);
    auto* tracker = dynamic_cast<MTracker*>(root.GetChild(3));
    ASSERT_TRUE(tracker != nullptr);
    ASSERT_TRUE(tracker->GetMaximum() != nullptr);
    // The value has no value attribute and reads 0; with a maximum of 5 the tracker shows both
    // ends as "0 .. 5".
    EXPECT_EQ(Utf8(tracker->GetContent().GetText()), "0 .. 5");
    auto* switcher = dynamic_cast<MSwitcher*>(root.GetChild(4));
    ASSERT_TRUE(switcher != nullptr);
    EXPECT_TRUE(switcher->GetRightArrow() != nullptr);
    // An int value from 0 to 2 counts as stepped, and the switcher has its arrow buttons.
    EXPECT_TRUE(switcher->IsStepped());
}

TEST(ValueKnobFamily, MinimalSizeTakesTheBoldLabelAndTheValueText)
{
    ValueWindow w;
    auto* plain = new MKnob(&w.window, "plain", Percent(100), MControlValue::kOwnsValue);
    auto* labelled = new MKnob(&w.window, "labelled", Percent(100), MControlValue::kOwnsValue);
    labelled->SetLabel(MContent::FromText("A rather long label"));
    // Only plain is placed by Show, but labelled sits in the same window and can be measured there
    // too.
    w.Show(plain, {120, 40});
    int32_t plainWidth = 0, plainHeight = 0, labelWidth = 0, labelHeight = 0;
    plain->GetMinimalContentSize(plainWidth, plainHeight);
    labelled->GetMinimalContentSize(labelWidth, labelHeight);
    EXPECT_GT(plainWidth, 0);
    EXPECT_GT(labelWidth, plainWidth);
    EXPECT_EQ(labelled->GetFontId(), 0); // the bold font was only borrowed

    // The same label measured in the regular font is narrower: the label is bold.
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(labelled, &w.test.style);
    int32_t regularWidth = 0, regularHeight = 0;
    // This measures the label text with the knob's own, regular font (id 0); the knob's minimal
    // width must exceed it.
    GetContentExtent(MContent::FromText("A rather long label"), drawer, regularWidth, regularHeight);
    EXPECT_GT(labelWidth, regularWidth);
}

TEST(ValueKnobFamily, TheValueButtonBarShowsThePosition)
{
    struct Case {
        int32_t value;
        int32_t lastBarPixel; // of a 101-pixel-wide inner rectangle
    };
    // In a 101-pixel-wide rectangle, value v fills pixels 0 to v of the top row: 0 marks only
    // pixel 0, and 100 fills the whole row.
    const Case cases[] = {{0, 0}, {50, 50}, {100, 100}};
    for (const Case& c : cases) {
        ValueWindow w;
        auto* button = new MValueButton(&w.window, "b", Percent(c.value), MControlValue::kOwnsValue);
        w.Show(button, {101, 20});
        MBitmap bitmap({101, 20});
        // A white fill makes any pixel the bar paints differ from 0xFFFFFFFF.
        bitmap.Fill(MColor{255, 255, 255, 255});
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(button, &w.test.style);
        drawer.SetTarget(&bitmap);
        button->Paint(&drawer);
        // The bar sits at the top row, clear of the text.
        const uint32_t* row = bitmap.GetPixels();
        EXPECT_NE(row[c.lastBarPixel], 0xFFFFFFFFu) << c.value;
        // At 100 the bar reaches the last pixel, so there is no pixel to its right to check.
        if (c.lastBarPixel < 100) {
            EXPECT_EQ(row[c.lastBarPixel + 1], 0xFFFFFFFFu) << c.value;
        }
    }
}

// --- Tracker -----------------------------------------------------------------------

// Percentages whose steps are recorded.
struct TrackerFixture {
    ValueWindow w;
    // The tests below rely on this value reading 40 before any input and 30 after a right-click
    // reset; its steps vector records every step applied.
    RecordingValue* value = new RecordingValue(101, 40, 100, 30);
    RecordingValue* maximum = nullptr;
    MTracker* tracker;
    // The tracker updates this change counter; ChangeWatch records the counter seen at each
    // change.
    int32_t counter = 0;

    explicit TrackerFixture(bool interval = false)
    {
        // Only interval trackers get a maximum, which reads 90 before any input.
        if (interval)
            maximum = new RecordingValue(101, 90, 100, 80);
        tracker = new MTracker(&w.window, "t", value, MControlValue::kOwnsValue, maximum, interval);
        tracker->SetChangeCounter(&counter);
        w.Show(tracker, {101, 20}); // x is the percentage
    }
};

TEST(ValueTracker, PressesAndDragsFollowThePointerAndClamp)
{
    struct Case {
        int32_t press, move;
        int32_t after;
    };
    // A press sets the value to the pointer's x, and a drag follows it with clamping: -20 gives 0
    // and 160 gives 100.
    const Case cases[] = {{0, 0, 0}, {100, 100, 100}, {25, 75, 75}, {50, -20, 0}, {50, 160, 100}};
    for (const Case& c : cases) {
        TrackerFixture f;
        ChangeWatch watch(*f.tracker, &f.counter);
        f.w.Press(f.tracker, {c.press, 10});
        // Run processes the queued input before the value is read.
        f.w.Run();
        EXPECT_EQ(f.value->GetValue(), c.press);
        f.w.Move(f.tracker, {c.move, 10}, kModLeftButton);
        f.w.Release();
        f.w.Run();
        EXPECT_EQ(f.value->GetValue(), c.after) << c.press << " to " << c.move;
        ASSERT_FALSE(watch.countersSeen.empty());
        // By the first reported change, the counter has already been raised to 1.
        EXPECT_EQ(watch.countersSeen.front(), 1);
    }
}

TEST(ValueTracker, EscapeRestoresTheValueAtThePressDuringTheDragOnly)
{
    TrackerFixture f;
    // Press at 60, then drag to 70 and 80; Escape during the drag puts back 40, the value from
    // before the press.
    f.w.Press(f.tracker, {60, 10});
    f.w.Move(f.tracker, {70, 10}, kModLeftButton);
    f.w.Move(f.tracker, {80, 10}, kModLeftButton);
    f.w.Key(kKeyEscape);
    f.w.Run();
    EXPECT_EQ(f.value->GetValue(), 40); // before the press
    f.w.Release();
    f.w.Run();
    // After the release, Escape no longer belongs to the tracker. CloseOnEscape is off, so the
    // window handles the key without closing: the call returns 0 and the value stays.
    f.w.window.SetFlag(MControlFlag::CloseOnEscape, false);
    EXPECT_EQ(ValueWindow::Send(f.tracker, kMsgKeyDown, {0, 0}, 0, kKeyEscape), 0); // the window's
    EXPECT_EQ(f.value->GetValue(), 40);
}

TEST(ValueTracker, RightClickResetsAPlainTrackerAndMovesTheUpperEnd)
{
    TrackerFixture plain;
    // A right-click on a plain tracker resets it to 30. On an interval tracker the lower end stays
    // at 40 and the upper end moves to the clicked 70.
    EXPECT_EQ(ValueWindow::Send(plain.tracker, kMsgRightDown, {70, 10}), 1);
    EXPECT_EQ(plain.value->GetValue(), 30);

    TrackerFixture interval(true);
    EXPECT_EQ(ValueWindow::Send(interval.tracker, kMsgRightDown, {70, 10}), 1);
    EXPECT_EQ(interval.value->GetValue(), 40);
    EXPECT_EQ(interval.maximum->GetValue(), 70);
    EXPECT_EQ(Utf8(interval.tracker->GetContent().GetText()), "40 .. 70");
}

TEST(ValueTracker, WheelKeysAndOptionChooseTheTarget)
{
    struct Case {
        const char* what;
        bool interval;
        uint32_t kind;
        uint32_t key;
        int32_t wheel;
        uint8_t modifiers;
        std::vector<int32_t> lowerSteps, upperSteps;
        int32_t lower, upper; // -1: not checked
    };
    // A single wheel message of 119 already gives one step, and -240 gives two steps down. Arrow
    // keys step by 10, and Command makes it 1. Option targets the upper end only on an interval
    // tracker. End with Option sets the upper end to 100, and Home sets the lower end to 0, each
    // leaving the other end alone.
    const Case cases[] = {
        {"wheel 119", false, kMsgWheel, 0, 119, 0, {1}, {}, -1, -1},
        {"wheel 120", false, kMsgWheel, 0, 120, 0, {1}, {}, -1, -1},
        {"wheel -240", false, kMsgWheel, 0, -240, 0, {-2}, {}, -1, -1},
        {"option on a plain tracker", false, kMsgWheel, 0, 120, kModOption, {1}, {}, -1, -1},
        {"option on an interval: the upper end", true, kMsgWheel, 0, 120, kModOption, {}, {1}, -1, -1},
        {"up arrow", false, kMsgKeyDown, kKeyUp, 0, 0, {10}, {}, -1, -1},
        {"left arrow with command", false, kMsgKeyDown, kKeyLeft, 0, kModCommand, {-1}, {}, -1, -1},
        {"down arrow with option", true, kMsgKeyDown, kKeyDown, 0, kModOption, {}, {-10}, -1, -1},
        {"End with option", true, kMsgKeyDown, kKeyEnd, 0, kModOption, {}, {}, 40, 100},
        {"Home", true, kMsgKeyDown, kKeyHome, 0, 0, {}, {}, 0, 90},
    };
    for (const Case& c : cases) {
        TrackerFixture f(c.interval);
        ChangeWatch watch(*f.tracker, &f.counter);
        MGUIMessage message;
        message.kind = c.kind;
        message.key = c.key;
        message.wheel = c.wheel;
        message.modifiers = c.modifiers;
        // The message is placed at the tracker's origin, so the pointer lies on the control.
        message.x = f.tracker->GetOrigin().x;
        message.y = f.tracker->GetOrigin().y;
        EXPECT_EQ(f.tracker->OnMessage(message), 1) << c.what;
        // Each steps vector lists the deltas applied to that end; an empty vector means that end
        // was not stepped.
        EXPECT_EQ(f.value->steps, c.lowerSteps) << c.what;
        if (f.maximum) {
            EXPECT_EQ(f.maximum->steps, c.upperSteps) << c.what;
        }
        if (c.lower >= 0) {
            EXPECT_EQ(f.value->GetValue(), c.lower) << c.what;
        }
        if (c.upper >= 0) {
            EXPECT_EQ(f.maximum->GetValue(), c.upper) << c.what;
        }
        // Every case makes exactly one change, and the counter reads 1 when it is seen.
        EXPECT_EQ(watch.countersSeen, std::vector<int32_t>{1}) << c.what;
    }
}

TEST(ValueTracker, ShiftClickAndDoubleClickEditAsTextWithoutMoving)
{
    TrackerFixture f;
    // Shift-click at 80 opens the text editor without moving the value from 40; a double-click
    // does the same below.
    f.w.Press(f.tracker, {80, 10}, 0, kModShift);
    f.w.Release(0, kModShift);
    f.w.Run();
    EXPECT_EQ(f.value->GetValue(), 40);
    EXPECT_TRUE(f.tracker->GetTextEditor() != nullptr);

    TrackerFixture twice;
    EXPECT_EQ(ValueWindow::Send(twice.tracker, kMsgLeftDoubleClick, {80, 10}), 1);
    EXPECT_EQ(twice.value->GetValue(), 40);
    EXPECT_TRUE(twice.tracker->GetTextEditor() != nullptr);
}

TEST(ValueTracker, FineDragStepsOncePerPixelAndCursorsShowTheDrag)
{
    TrackerFixture f;
    MCursor* custom = nullptr;
    // A middle press starts a fine drag, during which the hit test returns cursor 13. Moving up
    // from y 10 to y 7, three pixels, gives a single step of 3, one per pixel.
    EXPECT_EQ(ValueWindow::Send(f.tracker, kMsgMiddleDown, {50, 10}), 1);
    EXPECT_EQ(f.tracker->HitTest({50, 10}, custom), 13);
    EXPECT_EQ(ValueWindow::Send(f.tracker, kMsgMouseMove, {50, 7}), 1);
    EXPECT_EQ(f.value->steps, std::vector<int32_t>{3});
    EXPECT_EQ(ValueWindow::Send(f.tracker, kMsgMiddleUp, {50, 7}), 1);
    // After the middle release, a left press at 20 no longer shows the drag cursor; the hit test
    // returns 0.
    EXPECT_EQ(ValueWindow::Send(f.tracker, kMsgLeftDown, {20, 10}), 1);
    EXPECT_EQ(f.tracker->HitTest({20, 10}, custom), 0);
}

// --- Switcher --------------------------------------------------------------------

TEST(ValueSwitcher, WheelKeysAndArrowsStepWithoutTheCounter)
{
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t key;
        int32_t wheel;
        int32_t from, to;
        int32_t changes;
    };
    // On a five-item list, a wheel of 60 already makes one step, and 360 from index 0 reaches
    // index 3. At the last index, index 4, stepping up stays put and reports no change.
    const Case cases[] = {
        {"wheel 60", kMsgWheel, 0, 60, 1, 2, 1},       {"wheel -60", kMsgWheel, 0, -60, 1, 0, 1},
        {"wheel 360", kMsgWheel, 0, 360, 0, 3, 1},     {"up", kMsgKeyDown, kKeyUp, 0, 1, 2, 1},
        {"down", kMsgKeyDown, kKeyDown, 0, 1, 0, 1},   {"up at the end", kMsgKeyDown, kKeyUp, 0, 4, 4, 0},
        {"wheel up at the end", kMsgWheel, 0, 120, 4, 4, 0},
    };
    for (const Case& c : cases) {
        // The unique_ptr owns the value and the switcher only borrows it. Declared before the
        // parent, it outlives the switcher.
        std::unique_ptr<MValue> value(MakeListValue({"a", "b", "c", "d", "e"}, c.from));
        MControl parent(nullptr, "p");
        auto* switcher = new MSwitcher(&parent, "s", value.get());
        int32_t counter = 0;
        switcher->SetChangeCounter(&counter);
        ChangeWatch watch(*switcher, &counter);
        EXPECT_EQ(ValueWindow::Send(switcher, c.kind, {0, 0}, 0, c.key, c.wheel), 1) << c.what;
        EXPECT_EQ(MGetValueStepIndex(*value), c.to) << c.what;
        EXPECT_EQ(watch.count, c.changes) << c.what;
        // Any changes the switcher makes leave the change counter at 0.
        for (int32_t seen : watch.countersSeen)
            EXPECT_EQ(seen, 0) << c.what;
    }
}

TEST(ValueSwitcher, TheArrowButtonsStep)
{
    ValueWindow w;
    std::unique_ptr<MValue> value(MakeListValue({"a", "b", "c"}, 1));
    auto* switcher = new MSwitcher(&w.window, "s", value.get());
    w.Show(switcher, {120, 20});
    // The arrows are created as children Right and then Left, in that order.
    ASSERT_EQ(switcher->GetChildCount(), 2);
    EXPECT_EQ(Utf8(switcher->GetChild(0)->GetId()), "Right");
    EXPECT_EQ(Utf8(switcher->GetChild(1)->GetId()), "Left");
    switcher->GetRightArrow()->Click(0, 0);
    // The clicks only queue events, and ProcessEvents applies them: one Right click goes from 1 to
    // 2, and two Left clicks bring it back to 0.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(MGetValueStepIndex(*value), 2);
    switcher->GetLeftArrow()->Click(0, 0);
    switcher->GetLeftArrow()->Click(0, 0);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(MGetValueStepIndex(*value), 0);

    // With false as the last argument, no arrow buttons are made.
    MSwitcher bare(nullptr, "bare", nullptr, 0, false);
    EXPECT_EQ(bare.GetChildCount(), 0);
}

TEST(ValueSwitcher, TheMenuOpensOnAReleaseInsideForSteppedValuesOnly)
{
    struct Case {
        const char* what;
        bool stepped;
        uint32_t kind;
        uint32_t key;
        MVector2DT<int> point;
        int32_t result;
        bool menu;
    };
    // Only a release inside the 120-pixel switcher, or Return, opens the menu, and only for a
    // stepped value. A release at x 200 is outside and returns 0. A press never opens it. A
    // continuous value never gets a menu, and hit-test cursor 4 is shown only when stepped.
    const Case cases[] = {
        {"release inside", true, kMsgLeftUp, 0, {10, 10}, 1, true},
        {"release outside", true, kMsgLeftUp, 0, {200, 10}, 0, false},
        {"return", true, kMsgKeyDown, kKeyReturn, {0, 0}, 1, true},
        {"press", true, kMsgLeftDown, 0, {10, 10}, 0, false},
        {"continuous: release", false, kMsgLeftUp, 0, {10, 10}, 0, false},
        {"continuous: return", false, kMsgKeyDown, kKeyReturn, {0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        ValueWindow w;
        // The switcher owns the value in both branches, via kOwnsValue.
        MValue* value = c.stepped ? MakeListValue({"a", "b", "c"}) : static_cast<MValue*>(new RecordingValue(0));
        auto* switcher = new MSwitcher(&w.window, "s", value, MControlValue::kOwnsValue, false);
        w.Show(switcher, {120, 20});
        EXPECT_EQ(ValueWindow::Send(switcher, c.kind, c.point, 0, c.key), c.result) << c.what;
        EXPECT_EQ(switcher->GetValueMenuWindow() != nullptr, c.menu) << c.what;
        MCursor* custom = nullptr;
        EXPECT_EQ(switcher->HitTest({10, 10}, custom) == 4, c.stepped) << c.what;
    }
}

// --- Selector --------------------------------------------------------------------

TEST(ValueSelector, ItemsFromAValueAndTheArrowKeys)
{
    std::unique_ptr<MValue> value(MakeListValue({"a", "b", "c"}, 2));
    MControl parent(nullptr, "p");
    auto* selector = new MSelector(&parent, "s", value.get());
    EXPECT_EQ(selector->GetItemCount(), 3);
    EXPECT_EQ(selector->GetSelection(), 2);
    // Right at the last item, index 2, stays there. Left moves the selection to 1 and writes it
    // into the value.
    EXPECT_EQ(ValueWindow::Send(selector, kMsgKeyDown, {0, 0}, 0, kKeyRight), 1);
    EXPECT_EQ(selector->GetSelection(), 2);
    EXPECT_EQ(ValueWindow::Send(selector, kMsgKeyDown, {0, 0}, 0, kKeyLeft), 1);
    EXPECT_EQ(selector->GetSelection(), 1);
    EXPECT_EQ(MGetValueStepIndex(*value), 1);
    EXPECT_EQ(ValueWindow::Send(selector, kMsgKeyUp, {0, 0}, 0, kKeyLeft), 1);
    EXPECT_EQ(selector->GetItem(0).Get().alignment, 0);
}

TEST(ValueSelector, ClicksSelectAndPostOnChange)
{
    ValueWindow w;
    std::unique_ptr<MValue> value(MakeListValue({"a", "b", "c", "d"}));
    auto* selector = new MSelector(&w.window, "s", value.get());
    ChangeWatch watch(*selector, nullptr);
    w.Show(selector, {100, 20});
    // With four items across 100 pixels, each takes 25, so x 60 falls in item 2 (pixels 50 to 74).
    // The click selects it, leaves it hovered, and posts one change.
    w.Press(selector, {60, 10});
    w.Release();
    w.Run();
    EXPECT_EQ(selector->GetSelection(), 2);
    EXPECT_EQ(MGetValueStepIndex(*value), 2);
    EXPECT_EQ(watch.count, 1);
    EXPECT_EQ(selector->GetHovered(), 2);
    MCursor* custom = nullptr;
    EXPECT_EQ(selector->HitTest({0, 0}, custom), 4);
}

TEST(ValueSelector, GridRectanglesAndEmptySizes)
{
    ValueWindow w;
    auto* selector = new MSelector(&w.window, "s");
    int32_t width = 0, height = 0;
    // With no items, the minimal size is 2 by 2.
    selector->GetMinimalContentSize(width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    // Selection 3 with no items is clamped to 0.
    selector->SetSelectionRef(MSelectionBinding::Set(3), false);
    EXPECT_EQ(selector->GetSelection(), 0);
    for (const char* item : {"1", "2", "3", "4", "5"})
        selector->AddItem(MContent::FromText(item));
    // Five items in two columns make three rows of 20 in the 60-pixel height. Item 4 is in row 2,
    // column 0: x 0 to 49, y 40 to 59.
    selector->SetMode(MSelector::kGrid, true);
    selector->SetColumns(2);
    w.Show(selector, {100, 60});
    EXPECT_EQ(selector->GetResizeMode(), 3);
    const MRectT<int> last = selector->GetItemRect(4);
    EXPECT_EQ(last.x1, 0);
    EXPECT_EQ(last.x2, 49);
    EXPECT_EQ(last.y1, 40);
    EXPECT_EQ(last.y2, 59);
    // Index 5 is past the last item, and its rectangle comes back with x2 set to -1.
    const MRectT<int> outside = selector->GetItemRect(5);
    EXPECT_EQ(outside.x2, -1);
    // Point (75, 5) is row 0, column 1, which is item 1; point (75, 45) is row 2, column 1, which
    // would be index 5.
    EXPECT_EQ(selector->HitItem(75, 5), 1);
    EXPECT_EQ(selector->HitItem(75, 45), -1); // no sixth item
}

TEST(ValueSelector, SavedSelectionIsClampedAndBindingsWriteTheOutsideInteger)
{
    struct Case {
        int32_t stored;
        int32_t selected;
    };
    // Stored 7 clamps to the last index, 2, and -1 clamps to 0. The saved state holds the clamped
    // selection.
    const Case cases[] = {{7, 2}, {-1, 0}, {1, 1}};
    MControl parent(nullptr, "p");
    for (const Case& c : cases) {
        auto* selector = new MSelector(&parent, "s");
        for (const char* item : {"x", "y", "z"})
            selector->AddItem(MContent::FromText(item));
        MXMLItem state;
        state.SetAttribute("selected", c.stored);
        selector->LoadState(state);
        EXPECT_EQ(selector->GetSelection(), c.selected) << c.stored;
        MXMLItem saved;
        EXPECT_TRUE(selector->SaveState(saved));
        EXPECT_EQ(Utf8(saved.GetAttribute("selected", "")), std::to_string(c.selected));
    }
    auto* selector = new MSelector(&parent, "bound");
    for (const char* item : {"x", "y", "z"})
        selector->AddItem(MContent::FromText(item));
    int32_t outside = 1;
    // The external binding reads outside's 1. Setting 2 afterwards writes it into outside, even
    // though the binding passed is a set one.
    selector->SetSelectionRef(MSelectionBinding::External(&outside), false);
    EXPECT_EQ(selector->GetSelection(), 1);
    selector->SetSelectionRef(MSelectionBinding::Set(2), false);
    EXPECT_EQ(outside, 2);
}

} // namespace

namespace {

// --- Documentation entries ------------------------------------------------------------

int32_t ValueDocItems(MControl& control)
{
    // Generates the control's documentation entry and counts its controlitem sub-elements.
    MXMLItem entry;
    control.GenerateDoc(&entry);
    return entry.CountSubItems("controlitem");
}

TEST(ValueDocumentation, EntriesFollowTheKindAndTheTypingBit)
{
    MControl parent(nullptr, "p");
    auto* knob = new MKnob(&parent, "k");
    // A knob lists six items. Clearing kEditAsText removes one, leaving five.
    EXPECT_EQ(ValueDocItems(*knob), 6);
    knob->SetMode(MControlValue::kEditAsText, false);
    EXPECT_EQ(ValueDocItems(*knob), 5);
    MXMLItem entry;
    knob->GenerateDoc(&entry);
    EXPECT_EQ(Utf8(entry.GetAttribute("controlname", "")), "Knob");

    auto* plain = new MTracker(&parent, "t", Percent(1), MControlValue::kOwnsValue);
    auto* interval = new MTracker(&parent, "i", Percent(1), MControlValue::kOwnsValue, Percent(2), true);
    // An interval tracker lists one item more than a plain one, seven against six, and is named
    // "Interval tracker".
    EXPECT_EQ(ValueDocItems(*plain), 6);
    EXPECT_EQ(ValueDocItems(*interval), 7);
    MXMLItem intervalEntry;
    interval->GenerateDoc(&intervalEntry);
    EXPECT_EQ(Utf8(intervalEntry.GetAttribute("controlname", "")), "Interval tracker");

    auto* switcher = new MSwitcher(&parent, "s", nullptr, 0, false);
    // A switcher with no value and no arrows lists two items.
    EXPECT_EQ(ValueDocItems(*switcher), 2);
    auto* button = new MValueButton(&parent, "b");
    MXMLItem buttonEntry;
    button->GenerateDoc(&buttonEntry);
    EXPECT_EQ(Utf8(buttonEntry.GetAttribute("controlname", "")), "Value button");
}

} // namespace

namespace {

// A "value" sub-element replaces the value: an owned one is deleted (the
// sanitizer build sees a leak otherwise), a borrowed one is left to its
// owner; an unknown type keeps what the control had.
TEST(ValueXml, TheValueSubElementReplacesTheValue)
{
    struct Case {
        const char* what;
        const char* element;
        bool owned;
        const char* text;
    };
    const Case cases[] = {
        {"owned, replaced", "<knob><value type=\"int\" min=\"0\" max=\"9\" value=\"4\"/></knob>", true, "4"},
        {"borrowed, replaced", "<knob><value type=\"int\" min=\"0\" max=\"9\" value=\"6\"/></knob>", false, "6"},
        {"unknown type: kept", "<knob><value type=\"nosuch\"/></knob>", true, "77"},
        {"no sub-element: kept", "<knob label=\"x\"/>", false, "77"},
    };
    for (const Case& c : cases) {
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, c.element));
        // A stack value at 77 is made fresh on each pass; when it is borrowed, loading must leave
        // it to the loop.
        MValueInt borrowed(MValueBinding<int>::Own(77), 0, 100);
        MValue* value = c.owned ? Percent(77) : &borrowed;
        MControl parent(nullptr, "p");
        auto* knob = new MKnob(&parent, "k", value, c.owned ? MControlValue::kOwnsValue : 0);
        knob->LoadFromXml(element); // the document element is the knob
        EXPECT_EQ(Utf8(knob->GetContent().GetText()), c.text) << c.what;
        // The borrowed value is never written, whether the knob's value is replaced or kept.
        EXPECT_EQ(borrowed.GetValue(), 77) << c.what;
    }
}

} // namespace
