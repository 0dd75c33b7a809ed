// A list box of 100,000 items against the same list of 1,000: its hit test,
// a page scroll and a page paint should each cost at most 1.2 times as
// much, since a fixed-height grid visits only the page. The anchor of the
// paint is drawing the page's row texts straight through the drawer: the
// list's page paint should stay within 1.5 times that.

#include <cstdio>

#include <benchmark/benchmark.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/MContentDrawing.h"
#include "gui/lists/MListBox.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// A shown window with one list of 20 px rows on a 400 px page.
struct BenchList {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MListBox* list;
    MBitmap target;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer;

    explicit BenchList(int32_t count) : list(new MListBox(&window, "list")), drawer(nullptr, &test.style)
    {
        gui_test::PlaceFixed(list, {0, 0}, {300, 400});
        list->SetItemHeight(20);
        list->SetListFlag(MListFlag::AbsoluteItemHeight, true);
        // Texts of one length at every size ("000500", "050000"), so that a
        // page paints the same glyphs whatever the item count.
        for (int32_t i = 0; i < count; ++i) {
            char text[16];
            const int length = std::snprintf(text, sizeof text, "%06d", int(i));
            list->AddTextItem(MString::From8Bit(text, length));
        }
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {300, 400}, false);
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        list->SetFirstVisible(count / 2);
        target.SetSize({300, 400});
        drawer.SetTarget(&target);
    }
};

void BM_ListHitTest(benchmark::State& state)
{
    BenchList b(int32_t(state.range(0)));
    int32_t y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.list->GetItemIndexAt(40, y));
        y = (y + 7) % 400;
    }
}
BENCHMARK(BM_ListHitTest)->Arg(1000)->Arg(100000);

void BM_ListPageScroll(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    BenchList b(count);
    const int32_t page = b.list->GetFullPageCount();
    bool down = true;
    for (auto _ : state) {
        b.list->SetFirstVisible(count / 2 + (down ? page : 0));
        down = !down;
    }
}
BENCHMARK(BM_ListPageScroll)->Arg(1000)->Arg(100000);

void BM_ListPagePaint(benchmark::State& state)
{
    BenchList b(int32_t(state.range(0)));
    for (auto _ : state) {
        b.list->Paint(&b.drawer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ListPagePaint)->Arg(1000)->Arg(100000);

// The anchor: the same row texts of the page, drawn through the drawer.
void BM_RowTextsThroughDrawer(benchmark::State& state)
{
    BenchList b(1000);
    const int32_t first = b.list->GetFirstVisible(), page = b.list->GetPageCount();
    for (auto _ : state) {
        for (int32_t k = 0; k < page; ++k) {
            const MRectT<int> row{2, 20 * k, 280, 20 * k + 19};
            DrawContent(b.list->GetItem(first + k)->content, b.drawer, row);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RowTextsThroughDrawer);

} // namespace
