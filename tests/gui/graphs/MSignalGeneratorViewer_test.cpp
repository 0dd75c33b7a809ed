// The signal generator's viewer: dragging moves the phase by each message's
// own movement, whether or not the pointer can be put back, within -1..1; a
// double click resets it and the wheel steps it. The harmonics axis labels.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dsp/MSignalGenerator.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/graphs/MSignalGeneratorViewer.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

struct ViewerWindow : panes_test::ScriptedWindow {
    std::unique_ptr<MSignalGenerator> generator = std::make_unique<MSignalGenerator>();
    MSignalGeneratorViewer* viewer;

    ViewerWindow()
    {
        viewer = new MSignalGeneratorViewer(&window, "Viewer", generator.get());
        panes_test::PlaceAt(viewer, {0, 0}, {200, 100});
        Show();
    }
    double Width() const { return viewer->GetClientRect().x2 + 1 - viewer->GetClientRect().x1; }
};

TEST(SignalGeneratorViewer, EachDragMessageAddsOnlyItsOwnMovement)
{
    struct Case {
        const char* what;
        bool warping;
        int32_t moves[2];
    };
    // With warping the pointer is back at 60 before the second move.
    const Case cases[] = {{"the pointer is put back", true, {90, 90}}, {"the pointer stays", false, {90, 120}}};
    for (const Case& c : cases) {
        ViewerWindow w;
        w.test.system.GetDisplay().SetPointerWarping(c.warping);
        w.Press(w.viewer, {60, 50});
        w.Move(w.viewer, {c.moves[0], 50});
        w.Move(w.viewer, {c.moves[1], 50});
        w.Run();
        EXPECT_TRUE(w.viewer->IsDragging()) << c.what;
        EXPECT_NEAR(w.generator->phase, 60 / w.Width(), 1e-12) << c.what;
        w.Release(w.viewer, {c.moves[1], 50});
        w.Run();
        EXPECT_FALSE(w.viewer->IsDragging()) << c.what;
    }
}

TEST(SignalGeneratorViewer, ThePhaseStaysWithinPlusMinusOne)
{
    ViewerWindow w;
    // The pointer is put back to 2 after each move: three moves of almost a width.
    w.Press(w.viewer, {2, 50});
    for (int32_t i = 0; i < 3; ++i)
        w.Move(w.viewer, {199, 50});
    w.Run();
    EXPECT_DOUBLE_EQ(w.generator->phase, 1.0);
    w.Release(w.viewer, {199, 50});
    w.Run();
    MGUIMessage wheel;
    wheel.kind = kMsgWheel;
    wheel.wheel = -360;
    w.viewer->OnMessage(wheel);
    EXPECT_NEAR(w.generator->phase, 0.97, 1e-12);
    wheel.wheel = 50;
    w.viewer->OnMessage(wheel);
    EXPECT_NEAR(w.generator->phase, 0.98, 1e-12) << "a part of a notch is one step";
    MGUIMessage doubleClick;
    doubleClick.kind = kMsgLeftDoubleClick;
    w.viewer->OnMessage(doubleClick);
    EXPECT_DOUBLE_EQ(w.generator->phase, 0.0);
}

TEST(SignalGeneratorViewer, TheHarmonicsAxisLabels)
{
    struct Case {
        int32_t count;
        int32_t labels;
    };
    const Case cases[] = {{-1, 0}, {0, 1}, {1, 2}, {32, 33}};
    for (const Case& c : cases) {
        MAxisRendererList axis(false);
        axis.AddTextItem(0.5, "stale");
        BuildHarmonicsAxis(axis, c.count);
        EXPECT_EQ(axis.GetItemCount(), c.labels) << c.count;
        // The labels as the axis lays them out along 1000 pixels.
        panes_test::StyleDrawing drawing({1100, 40});
        MAxisLayout layout;
        axis.ComputeLabels(drawing.drawer, {0, 0, 1000, 20}, 1, layout, MAxisPaintParams{}, 0.0, 1.0);
        for (const MAxisLayout::Label& label : layout.labels)
            EXPECT_TRUE(std::isfinite(label.value) && label.value >= 0 && label.value <= 1) << c.count;
        if (c.count == 0) {
            ASSERT_EQ(layout.labels.GetCount(), 1);
            EXPECT_EQ(layout.labels[0].value, 0.0);
        }
    }
}

} // namespace
