// Threads measuring at once, each with fonts of its own, some inside layouts
// (memos, nested) and some not: the kept table serves one of them at a time
// and every answer is the layout's own.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MTextLayout.h"
#include "gui/MContentDrawing.h"
#include "tests/graphics/TextSourceTestSupport.h"

namespace {

using graphics_test::FixedWidthFont;

TEST(TextMeasureMemoConcurrency, ThreadsMeasuringAtOnceGetTheLayoutsAnswers)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong, &go] {
            // A font per thread, each of another width, remade now and then
            // (likely at the same address).
            auto font = std::make_unique<FixedWidthFont>(8, 12, 5 + t);
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                if (round % 50 == 49)
                    font = std::make_unique<FixedWidthFont>(8, 12, 5 + t + round % 7);
                std::unique_ptr<MTextMeasureMemo> layout(round % 3 == 0 ? nullptr : new MTextMeasureMemo);
                std::unique_ptr<MTextMeasureMemo> inner(round % 3 == 2 ? new MTextMeasureMemo : nullptr);
                for (int i = 0; i < 20; ++i) {
                    const MString text = MString::FromInteger(i * (t + 1)) + " words to wrap";
                    const int32_t width = 40 + 10 * (i % 4);
                    int32_t widest = 0;
                    const int32_t height = MTextMeasure::HeightForWidth(text, *font, width, 0, &widest);
                    MPlainTextIterator iterator(text, *font);
                    MTextLayout layout;
                    LayoutTextLines(layout, {0, 0, width - 1, 2147483646}, iterator, 0);
                    if (height != layout.totalHeight || widest != layout.widestLine)
                        ++wrong;
                }
                if (round % 100 == 0)
                    MTextMeasureMemo::ForgetKept();
            }
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
