// The piano: which key lies under a point, clicks on keys, the current note,
// scrolling with buttons, bar and wheel, and the keys' colours.

#include <gtest/gtest.h>

#include "gui/controls/MButton.h"
#include "gui/controls/MPiano.h"
#include "gui/controls/MScrollBar.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/PanesTestSupport.h"

namespace {

using panes_test::ChangeCounter;
using panes_test::PlaceAt;
using panes_test::ScriptedWindow;

// A piano 56 pixels high (key area rows 0..42, its upper two thirds rows
// 0..28) at the test style's 100 % scale.
struct PianoWindow : ScriptedWindow {
    MPiano* piano;
    explicit PianoWindow(bool buttons, int32_t width = 1100) : ScriptedWindow({1200, 200})
    {
        piano = new MPiano(&window, "piano", buttons);
        PlaceAt(piano, {0, 0}, {width, 56});
        Show();
    }
};

struct NoteCounter : MEventTarget {
    explicit NoteCounter(MPiano* piano) { piano->OnNote.AddHandler(this, &NoteCounter::Noted); }
    void Noted(MOnNotifyParams*) { ++notes; }
    int32_t notes = 0;
};

TEST(PianoKeys, KeysUnderPoints)
{
    PianoWindow w(false);
    struct Case {
        int32_t x, y, key;
    };
    const Case cases[] = {
        {5, 5, 0},       // C, upper part
        {12, 5, 1},      // C sharp's wide upper part
        {11, 35, 0},     // below C sharp: C
        {14, 35, 1},     // the gap between the lower parts of C and D: C sharp
        {20, 35, 2},     // D
        {47, 35, 5},     // F
        {115, 5, 12},    // the next octave's C
        {1098, 35, 119}, // the last B
        {1099, 35, -1},  // a key's right edge belongs to the next one: none here
        {5, 29, 0},      // first row of the lower part
        {5, 50, -1},     // the label strip
        {1150, 35, -1},  // past the keyboard
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.piano->KeyAt(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST(PianoKeys, AClickPicksTheNoteAndAlwaysPostsTheNoteEvent)
{
    PianoWindow w(false);
    ChangeCounter changes(w.piano);
    NoteCounter notes(w.piano);
    w.Click(w.piano, {20, 35});
    w.Run();
    EXPECT_EQ(w.piano->GetNote(), 2);
    EXPECT_EQ(changes.changes, 1);
    EXPECT_EQ(notes.notes, 1);
    w.Click(w.piano, {20, 35});
    w.Click(w.piano, {5, 50});
    w.Run();
    EXPECT_EQ(w.piano->GetNote(), 2);
    EXPECT_EQ(changes.changes, 1) << "the same key and the label strip change nothing";
    EXPECT_EQ(notes.notes, 3);
}

TEST(PianoKeys, WithASelectionClicksToggleKeys)
{
    PianoWindow w(false);
    auto* keys = new uint8_t[120]();
    w.piano->SetSelection(keys, true);
    ChangeCounter changes(w.piano);
    w.Click(w.piano, {20, 35});
    w.Run();
    EXPECT_EQ(keys[2], 1);
    w.Click(w.piano, {20, 35});
    w.Run();
    EXPECT_EQ(keys[2], 0);
    EXPECT_EQ(changes.changes, 2);
    EXPECT_EQ(w.piano->GetNote(), 0);
}

TEST(PianoKeys, SetNoteByValueOrByBinding)
{
    PianoWindow w(false);
    w.piano->ClearChanged();
    w.piano->SetNote({30, nullptr, true});
    EXPECT_EQ(w.piano->GetNote(), 30);
    EXPECT_TRUE(w.piano->IsChanged());
    int32_t owners = 100;
    w.piano->SetNote({0, &owners, false});
    EXPECT_EQ(w.piano->GetNote(), 100);
    // Linked: a click edits the owner's integer.
    w.Click(w.piano, {20, 35});
    w.Run();
    EXPECT_EQ(owners, 2 + 12 * (w.piano->GetScrollPosition() / 110));
    w.piano->SetNote({0, nullptr, false});
    EXPECT_EQ(w.piano->GetNote(), 30);
}

TEST(PianoScrolling, ButtonModeClampsAtTheKeyboardsEnd)
{
    PianoWindow w(true, 400);
    ASSERT_NE(w.piano->GetLeftButton(), nullptr);
    EXPECT_EQ(w.piano->GetScrollBar(), nullptr);
    // The arrow buttons take their bands: widen the piano until the keys
    // show 400 pixels.
    const int32_t buttons = 400 - (w.piano->GetInnerRect().x2 + 1 - w.piano->GetInnerRect().x1);
    EXPECT_GT(buttons, 0);
    PlaceAt(w.piano, {0, 0}, {400 + buttons, 56});
    w.window.PrepareWindowForDisplay();
    ASSERT_EQ(w.piano->GetInnerRect().x2 + 1 - w.piano->GetInnerRect().x1, 400);
    struct Case {
        int32_t wanted, position;
    };
    const Case cases[] = {{10000, 700}, {700, 700}, {699, 699}, {-5, 0}, {300, 300}};
    for (const Case& c : cases) {
        w.piano->SetScrollPosition(c.wanted);
        EXPECT_EQ(w.piano->GetScrollPosition(), c.position) << c.wanted;
    }
    w.piano->SetScrollPosition(0);
    w.Click(w.piano->GetRightButton(), {2, 2});
    w.Run();
    EXPECT_EQ(w.piano->GetScrollPosition(), 55);
}

TEST(PianoScrolling, TheWheelScrollsTwentyPixelsAStep)
{
    struct Case {
        double lines; // 120 units a line
        int32_t position;
    };
    const Case cases[] = {{0.5, 220}, {2.0, 240}, {-0.5, 180}, {-3.0, 140}};
    for (const Case& c : cases) {
        PianoWindow w(true, 400);
        w.piano->SetScrollPosition(200);
        w.Wheel(w.piano, {100, 20}, c.lines);
        w.Run();
        EXPECT_EQ(w.piano->GetScrollPosition(), c.position) << c.lines;
    }
}

TEST(PianoScrolling, TheBarCoversTheKeyboardAndScrollToNoteCentres)
{
    PianoWindow w(false, 400);
    MScrollBar* bar = w.piano->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMaximum(), 1100);
    EXPECT_EQ(bar->GetPageSize(), 400);
    w.piano->ScrollToNote(12);
    EXPECT_EQ(w.piano->GetScrollPosition(), 0) << "a visible key does not scroll";
    w.piano->ScrollToNote(60);
    EXPECT_EQ(w.piano->GetScrollPosition(), 550 - 200);
}

TEST(PianoPainting, TheCurrentNoteIsDrawnInTheSelectedColour)
{
    PianoWindow w(false);
    w.piano->SetNote({2, nullptr, true});
    panes_test::StyleDrawing drawing({1100, 56});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(w.piano, &w.test.style);
    drawer.SetTarget(&drawing.bitmap);
    w.piano->Paint(&drawer);
    const MColor d = drawing.bitmap.GetPixel(20, 35);
    EXPECT_GT(d.red, 150);
    EXPECT_LT(d.green, 60);
    const MColor c = drawing.bitmap.GetPixel(5, 20);
    EXPECT_GT(c.green, 200) << "an unselected white key";
    const MColor sharp = drawing.bitmap.GetPixel(12, 20);
    EXPECT_LT(sharp.green, 60) << "a black key";
}

TEST(PianoHelp, TheDocumentationNamesThePiano)
{
    PianoWindow w(false, 400);
    MXMLItem doc;
    w.piano->GenerateDoc(&doc);
    EXPECT_EQ(panes_test::Utf8(doc.GetAttribute("controlname", "")), "Piano");
    EXPECT_EQ(doc.GetSubItemCount(), 2);
}

} // namespace
