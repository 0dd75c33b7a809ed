// The scroller moves its container by its bars' positions; the viewer picks
// a size for its text from the screen; the viewer window has an "Ok" button.

#include <gtest/gtest.h>

#include "gui/controls/MButton.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/PanesTestSupport.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using panes_test::PlaceAt;
using panes_test::ScriptedWindow;

// A scroller whose client area (inside its bars) is 100 x 100, holding a
// container of at least 300 x 200.
struct ScrollerWindow : ScriptedWindow {
    MScroller* scroller;
    explicit ScrollerWindow(int32_t bars, MVector2DT<int> inside = {300, 200})
    {
        // The bars value is passed on as it stands. With 3, both bars are in use; with 2, the
        // horizontal bar is hidden, as the tests below check.
        scroller = new MScroller(&window, "scroller", bars, 0);
        scroller->GetContainer()->SetMinimalClientSize(inside);
        PlaceAt(scroller, {0, 0}, {100, 100});
        Show();
        // Widen it by what the bars take, so that 100 x 100 stay inside.
        const MRectT<int>& client = scroller->GetClientRect();
        // The first placement shows how much the bars take. If they took 16 pixels, the client
        // would be 84, and the new size 200 - 84 = 116 leaves a client of 100.
        PlaceAt(scroller, {0, 0}, {200 - (client.x2 + 1 - client.x1), 200 - (client.y2 + 1 - client.y1)});
        window.PrepareWindowForDisplay();
    }
    MVector2DT<int> ClientSize()
    {
        const MRectT<int>& client = scroller->GetClientRect();
        // The client rectangle's x2 and y2 are its last pixels, hence the + 1.
        return {client.x2 + 1 - client.x1, client.y2 + 1 - client.y1};
    }
};

TEST(ScrollerPlacement, BarsScrollALargerContainer)
{
    ScrollerWindow w(3);
    ASSERT_EQ(w.ClientSize(), (MVector2DT<int>{100, 100}));
    MScrollBar* h = w.scroller->GetHorizontalBar();
    MScrollBar* v = w.scroller->GetVerticalBar();
    // Each bar's maximum is the container's extent on its axis, and its page is the client's: 300
    // and 200 against 100.
    EXPECT_EQ(h->GetMaximum(), 300);
    EXPECT_EQ(h->GetPageSize(), 100);
    EXPECT_EQ(v->GetMaximum(), 200);
    EXPECT_EQ(v->GetPageSize(), 100);
    h->SetPosition(50, true);
    v->SetPosition(20, true);
    w.Run();
    // The offset is the negated bar positions: the container moves left by 50 and up by 20.
    EXPECT_EQ(w.scroller->GetContainer()->GetScrollOffset(), (MVector2DT<int>{-50, -20}));
    EXPECT_EQ(w.scroller->GetContainer()->GetSize(), (MVector2DT<int>{300, 200}));
}

TEST(ScrollerPlacement, AContainerThatFitsClearsTheBars)
{
    // A 60 x 50 container fits the 100 x 100 client. The bars are disabled at 0, and the container
    // is stretched to the client's size.
    ScrollerWindow w(3, {60, 50});
    MScrollBar* h = w.scroller->GetHorizontalBar();
    EXPECT_FALSE(h->IsEnabled());
    EXPECT_EQ(h->GetPosition(), 0);
    EXPECT_EQ(w.scroller->GetContainer()->GetScrollOffset(), (MVector2DT<int>{0, 0}));
    EXPECT_EQ(w.scroller->GetContainer()->GetSize(), w.ClientSize());
}

TEST(ScrollerPlacement, WithoutAHorizontalBarTheWidthIsSqueezed)
{
    ScrollerWindow w(2);
    EXPECT_FALSE(w.scroller->GetHorizontalBar()->IsVisible());
    EXPECT_EQ(w.scroller->GetContainer()->GetSize().x, w.ClientSize().x);
    // Without a horizontal bar, the width is cut to the client's while the height keeps its 200.
    // GetMinimalContentSize then reports the container's minimal width and a height of 0.
    EXPECT_EQ(w.scroller->GetContainer()->GetSize().y, 200);
    int32_t width = 0, height = 0;
    w.scroller->GetMinimalContentSize(width, height);
    EXPECT_EQ(width, w.scroller->GetContainer()->GetMinimalSize().x);
    EXPECT_GE(width, 300);
    EXPECT_EQ(height, 0);
}

TEST(ScrollerInput, TheWheelScrollsVerticallyEvenWithTheBarHidden)
{
    ScrollerWindow w(3);
    w.scroller->GetVerticalBar()->SetVisible(false);
    // Range 0..200 with page 100 leaves room to move even though the bar is hidden.
    w.scroller->GetVerticalBar()->SetRange(0, 200, 0, 100, false);
    const int32_t before = w.scroller->GetVerticalBar()->GetPosition();
    w.Wheel(w.scroller, {50, 50}, -1.0);
    w.Run();
    EXPECT_NE(w.scroller->GetVerticalBar()->GetPosition(), before);
}

TEST(ScrollerXml, BarsShownOrHiddenByAttributes)
{
    gui_test::TestWindows test;
    MControl root(nullptr, "root");
    MScroller scroller(&root, "s", 3, 0);
    MXMLItem element;
    // hscrollbar="0" hides only the horizontal bar; the vertical one keeps its state from the
    // constructor.
    ASSERT_TRUE(LoadText(element, "<scroller hscrollbar=\"0\"/>"));
    scroller.LoadFromXml(element);
    EXPECT_FALSE(scroller.GetHorizontalBar()->IsVisible());
    EXPECT_TRUE(scroller.GetVerticalBar()->IsVisible());
}

TEST(ViewerFit, TheTextGetsASizeThatSuitsTheScreen)
{
    struct Case {
        const char* what;
        MVector2DT<int> extent;
        int32_t heightAtWrap; // of the text wrapped to the width asked
        MVector2DT<int> size;
    };
    // The wrapped text uses 10 pixels less than it is given.
    const Case cases[] = {
        {"wide and tall: wrapped to half the screen, cut to half its height", {3000, 20}, 800, {950, 540}},
        {"short: the screen's eighth", {100, 20}, 20, {230, 20}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> asked;
        // The callback records each width asked and reports 10 pixels less as used. The expected
        // sizes show that FitToScreen keeps the used width: 950 from 960.
        const MVector2DT<int> size = MViewer::FitToScreen(c.extent, {1920, 1080}, [&](int32_t width, int32_t& used) {
            asked.push_back(width);
            used = width - 10;
            return c.heightAtWrap;
        });
        EXPECT_EQ(size, c.size) << c.what;
        ASSERT_FALSE(asked.empty());
    }
    // sqrt(960 x 2000 / 540) = 59 is below 1920 / 8.
    std::vector<int32_t> asked;
    MViewer::FitToScreen({100, 20}, {1920, 1080}, [&](int32_t width, int32_t& used) {
        asked.push_back(width);
        used = width;
        return 20;
    });
    EXPECT_EQ(asked, std::vector<int32_t>{240});
}

TEST(ViewerWindow, AnEmptyCaptionReadsInformation)
{
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
    // The empty MString as caption is what gives "Information". The 1 passed last comes back as
    // the viewer's control type.
    MViewerWindow window(&owner, "help", MContent::FromText("Some help text."), MString(), 1);
    EXPECT_EQ(panes_test::Utf8(window.GetCaption()), "Information");
    ASSERT_NE(window.GetViewer(), nullptr);
    EXPECT_EQ(window.GetClientControl(), window.GetViewer());
    EXPECT_EQ(window.GetViewer()->GetControlType(), 1);
    EXPECT_FALSE(window.GetViewer()->GetHorizontalBar()->IsVisible());
    ASSERT_NE(window.GetButtons().okButton, nullptr);
    EXPECT_EQ(window.GetButtons().cancelButton, nullptr);
    EXPECT_EQ(panes_test::Utf8(window.GetButtons().okButton->GetId()), "okbutton");
    EXPECT_TRUE(window.GetButtons().okButton->HasFlag(MControlFlag::Default));
    EXPECT_EQ(panes_test::Utf8(window.GetViewer()->GetStatic()->GetContent().GetText()), "Some help text.");
    // A short text wrapped to the screen's eighth keeps its own width.
    panes_test::StyleDrawing drawing;
    // StyleDrawing measures the text in the test style. The static inside has the same minimal
    // client size as the viewer, so the viewer adds nothing around it.
    EXPECT_EQ(window.GetViewer()->GetMinimalClientSize().x, drawing.Width(MContent::FromText("Some help text.")));
    EXPECT_EQ(window.GetViewer()->GetStatic()->GetMinimalClientSize(), window.GetViewer()->GetMinimalClientSize());
}

} // namespace
