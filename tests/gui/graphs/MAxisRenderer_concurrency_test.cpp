// An axis renderer's label list refilled from another thread while the GUI
// thread lays it out and paints it.

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "gui/graphs/MAxisRenderer.h"
#include "tests/gui/controls/PanesTestSupport.h"

namespace {

TEST(AxisRendererConcurrency, LabelsAreRefilledWhilePainting)
{
    panes_test::StyleDrawing drawing({300, 40});
    MAxisRendererIntegers integers;
    integers.SetRange(0, 10, 1);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> refills{0};
    std::thread other([&] {
        for (int32_t round = 0; !stop.load(); ++round) {
            integers.SetRange(0, 5 + round % 20, 1 + round % 3);
            refills.fetch_add(1);
            // Lets the painter in between refills rather than after a long
            // run of them.
            std::this_thread::yield();
        }
    });
    while (refills.load() == 0)
        std::this_thread::yield();
    MAxisPaintParams params;
    int32_t laidOut = 0;
    // At least 200 passes, and on until the other thread has refilled a few
    // times more (a fast painter can finish 200 before it is scheduled again).
    const int32_t firstRefills = refills.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int32_t pass = 0; pass < 200 || (refills.load() < firstRefills + 3 && std::chrono::steady_clock::now() < deadline);
         ++pass) {
        MAxisRenderer::Paint(integers, drawing.drawer, {0, 0, 299, 39}, 1, params);
        MAxisLayout layout;
        integers.ComputeLabels(drawing.drawer, {0, 0, 299, 39}, 1, layout, params, 0.0, 1.0);
        // Every layout comes from one whole list: it starts at "0" and its
        // labels never overlap.
        if (layout.labels.GetCount() > 0) {
            ++laidOut;
            EXPECT_EQ(panes_test::Utf8(layout.labels[0].text.GetText()), "0");
            for (int32_t i = 1; i < layout.labels.GetCount(); ++i)
                EXPECT_GT(layout.labels[i].rect.x1, layout.labels[i - 1].rect.x2);
        }
    }
    stop = true;
    other.join();
    EXPECT_GT(laidOut, 0);
    EXPECT_GT(refills.load(), 1);
}

} // namespace
