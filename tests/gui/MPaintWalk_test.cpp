// The paint walk's shortcuts: a child is asked only for its own visibility
// once its parent is known to be shown, and a control that paints nothing
// hands no area down. What a pass paints must stay exactly what the dirty
// areas and the visibility of every ancestor ask for.

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MRenderer.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

using PaintWalkCall = std::pair<MControl*, MRectT<int>>;

// Records what the walk asks to paint, apart from the window itself.
class PaintWalkSpy : public MRenderer_MBitmap {
public:
    explicit PaintWalkSpy(std::vector<PaintWalkCall>& calls) : fCalls(calls) {}
    void PaintControl(MControl* control, const MRectT<int>& rect) override
    {
        if (!control->IsWindow())
            fCalls.emplace_back(control, rect);
        MRenderer_MBitmap::PaintControl(control, rect);
    }

private:
    std::vector<PaintWalkCall>& fCalls;
};

// A panel at (20, 30) of 100 x 80 holding `a` at (10, 10) and `b` at
// (30, 30), both 30 x 30 and overlapping, and `c` at (70, 50) of 20 x 20
// with `d` at (5, 5) of 10 x 10 inside it.
struct PaintWalkWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    FilledControl* panel = new FilledControl(&window, "panel", {0, 0, 200, 255});
    FilledControl* a = new FilledControl(panel, "a", {200, 0, 0, 255});
    FilledControl* b = new FilledControl(panel, "b", {0, 200, 0, 255});
    FilledControl* c = new FilledControl(panel, "c", {200, 200, 0, 255});
    FilledControl* d = new FilledControl(c, "d", {0, 200, 200, 255});
    std::vector<PaintWalkCall> calls;

    PaintWalkWindow()
    {
        // Painted controls, each with a bitmap of its own.
        for (MControl* control : {(MControl*)panel, (MControl*)a, (MControl*)b, (MControl*)c, (MControl*)d})
            control->SetControlType(4);
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 150}, false);
        window.SetRenderer(new PaintWalkSpy(calls));
        PlaceFixed(panel, {20, 30}, {100, 80});
        PlaceFixed(a, {10, 10}, {30, 30});
        PlaceFixed(b, {30, 30}, {30, 30});
        PlaceFixed(c, {70, 50}, {20, 20});
        PlaceFixed(d, {5, 5}, {10, 10});
        window.PrepareWindowForDisplay();
        Pass();
        calls.clear();
    }
    void Pass()
    {
        test.windows.OnTimer();
        test.system.Paint(&window);
    }
};

TEST(PaintWalk, ADirtyParentRepaintsExactlyTheChildrenItCovers)
{
    PaintWalkWindow w;
    w.panel->InvalidateRect({0, 0, 44, 44});
    // Recorded on `d` alone: the window's area stays the panel's.
    w.d->MarkDirty({2, 2, 3, 3});
    w.Pass();
    const std::vector<PaintWalkCall> expected = {
        {w.panel, {0, 0, 44, 44}},
        {w.a, {0, 0, 29, 29}}, // wholly inside
        {w.b, {0, 0, 14, 14}}, // partly inside, over a
        {w.d, {2, 2, 3, 3}},   // its own change, under `c`, which paints nothing
    };
    EXPECT_EQ(w.calls, expected);
}

TEST(PaintWalk, NothingUnderAnUnshownAncestorPaints)
{
    struct Case {
        const char* what;
        void (*unshow)(PaintWalkWindow&);
        bool panelPaints;
    };
    const Case cases[] = {
        {"hidden panel", [](PaintWalkWindow& w) { w.panel->SetVisible(false); }, false},
        {"panel of no width", [](PaintWalkWindow& w) { w.panel->StoreSize({0, 80}); }, false},
        {"hidden parent of d", [](PaintWalkWindow& w) { w.c->SetVisible(false); }, true},
    };
    for (const Case& c : cases) {
        PaintWalkWindow w;
        c.unshow(w);
        w.Pass();
        w.calls.clear();
        // Dirty areas recorded without asking for visibility, under a
        // repaint of the whole window.
        w.d->MarkDirty({0, 0, 9, 9});
        w.panel->MarkDirty({0, 0, 99, 79});
        w.window.InvalidateRect(w.window.GetVisibleRect());
        w.Pass();
        bool panelPainted = false;
        for (const PaintWalkCall& call : w.calls) {
            EXPECT_NE(call.first, w.d) << c.what;
            EXPECT_NE(call.first, w.c) << c.what;
            panelPainted = panelPainted || call.first == w.panel;
        }
        EXPECT_EQ(panelPainted, c.panelPaints) << c.what;
    }
}

} // namespace
