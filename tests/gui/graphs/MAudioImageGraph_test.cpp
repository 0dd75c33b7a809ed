// The audio image graph: rendered at the graph rectangle's size over the
// visible frames, re-rendered on a view change or a new size only, the
// amplitude range by orientation and absolute flag, and the bitmap holder.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/MAudioSample.h"
#include "gui/controls/MZoomer.h"
#include "gui/graphs/MAudioImageGraph.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

using graphs_test::EditorWindow;

MAudioSample MakeImageSample(int frames, float firstHalf, float secondHalf)
{
    MAudioSample sample;
    sample.SetFormat(1, frames, true, 44100);
    for (int i = 0; i < frames; ++i)
        sample.GetChannel(0)[i] = i < frames / 2 ? firstHalf : secondHalf;
    return sample;
}

// Whether any pixel of the band of rows (or, by column, columns) holds ink.
bool InkInRows(MBitmap& bitmap, int from, int to, int firstColumn = 0)
{
    for (int y = std::max(from, 0); y <= std::min(to, bitmap.GetHeight() - 1); ++y)
        for (int x = firstColumn; x < bitmap.GetWidth(); ++x)
            if (bitmap.GetPixel(x, y).alpha >= 64)
                return true;
    return false;
}

// The mean position of the strongly inked pixels along the value axis, past
// the first pixels of the time axis (which join the picture to 0).
double InkCentre(MBitmap& bitmap, bool byColumn)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < bitmap.GetHeight() - (byColumn ? 2 : 0); ++y)
        for (int x = byColumn ? 0 : 2; x < bitmap.GetWidth(); ++x)
            if (bitmap.GetPixel(x, y).alpha >= 128) {
                sum += byColumn ? x : y;
                ++count;
            }
    return count ? sum / count : -1;
}

} // namespace

TEST(AudioImageGraph, WithoutSourceNothingIsRenderedOrDrawn)
{
    EditorWindow w({200, 100});
    MAudioImageGraph graph;
    w.editor->AddGraph(&graph, false);
    auto drawer = w.MakeDrawer();
    drawer.bitmap.Fill({1, 2, 3, 255});
    graph.Paint(w.editor, &drawer);
    w.Paint(drawer);
    EXPECT_EQ(graph.GetRenderCount(), 0);
    EXPECT_EQ(graph.GetBitmap().GetWidth(), 0);
    auto alone = w.MakeDrawer();
    alone.bitmap.Fill({1, 2, 3, 255});
    graph.Paint(w.editor, &alone);
    for (int y = 0; y < alone.bitmap.GetHeight(); ++y)
        for (int x = 0; x < alone.bitmap.GetWidth(); ++x)
            ASSERT_EQ(alone.bitmap.GetPixel(x, y), (MColor{1, 2, 3, 255})) << x << "," << y;
    EXPECT_FALSE(graph.HasFlag(MAudioImageGraph::kVerticalTime));
    EXPECT_EQ(graph.GetBlitAlpha(), 200);
}

TEST(AudioImageGraph, RendersOnceAtTheGraphSizeAndAgainOnlyForANewSize)
{
    EditorWindow w({200, 100});
    const MAudioSample sample = MakeImageSample(1000, 0.5f, 0.5f);
    MAudioImageGraph graph;
    graph.SetSource(&sample);
    w.editor->AddGraph(&graph, false);
    EXPECT_EQ(graph.GetRenderCount(), 1);
    EXPECT_EQ(graph.GetBitmap().GetWidth(), 200);
    EXPECT_EQ(graph.GetBitmap().GetHeight(), 100);
    EXPECT_TRUE(graph.GetBitmap().IsModified());
    auto drawer = w.MakeDrawer();
    drawer.bitmap.Fill({255, 255, 255, 255});
    w.Paint(drawer);
    w.Paint(drawer);
    EXPECT_EQ(graph.GetRenderCount(), 1);
    // The mono waveform is black: the ink row a quarter down is darkened on
    // screen, the bottom quarter is not.
    const MRectT<int>& g = w.editor->GetGraphRect();
    EXPECT_LT(drawer.bitmap.GetPixel(g.x1 + 100, g.y1 + 25).red, 128);
    EXPECT_GT(drawer.bitmap.GetPixel(g.x1 + 100, g.y1 + 80).red, 200);

    // A new source frees the picture; the next paint renders it anew.
    graph.SetSource(&sample);
    EXPECT_EQ(graph.GetBitmap().GetWidth(), 0);
    w.Paint(drawer);
    EXPECT_EQ(graph.GetRenderCount(), 2);
    EXPECT_EQ(graph.GetBitmap().GetWidth(), 200);

    const MVector2DT<int> size = w.editor->GetSize();
    w.editor->StoreSize({size.x + 40, size.y});
    w.editor->UpdatePlacementRecursive();
    w.Paint(drawer);
    EXPECT_EQ(graph.GetRenderCount(), 3);
    EXPECT_EQ(graph.GetBitmap().GetWidth(), 240);
}

TEST(AudioImageGraph, ShowsTheFramesOfTheVisibleRange)
{
    EditorWindow w({200, 100});
    // First half +0.5 (a quarter down), second half -0.5 (three quarters down).
    const MAudioSample sample = MakeImageSample(1000, 0.5f, -0.5f);
    MAudioImageGraph graph;
    graph.SetSource(&sample);
    w.editor->AddGraph(&graph, false);
    EXPECT_TRUE(InkInRows(graph.GetBitmap(), 20, 30));
    EXPECT_TRUE(InkInRows(graph.GetBitmap(), 70, 80));

    w.editor->GetZoomerX()->SetViewSize(false, 0.5);
    w.editor->GetZoomerX()->SetViewStart(false, 0.5);
    w.editor->OnZoomersChanged();
    EXPECT_EQ(graph.GetRenderCount(), 2) << "one view change renders once";
    // The first columns join the picture to 0; past them only the second half.
    EXPECT_FALSE(InkInRows(graph.GetBitmap(), 0, 45, 3));
    EXPECT_TRUE(InkInRows(graph.GetBitmap(), 70, 80, 3));
}

TEST(AudioImageGraph, AmplitudeRangeFollowsOrientationAndAbsoluteFlag)
{
    struct Case {
        bool vertical;
        bool absolute;
        double centre; // along the value axis of a 200 x 100 picture
    };
    // +0.5 over -1..1 lies a quarter from the top (row 25) or, across the
    // width that grows to the right, three quarters from the left (column
    // 150); over 0..1 it lies halfway.
    const Case cases[] = {
        {false, false, 25},
        {false, true, 50},
        {true, false, 150},
        {true, true, 100},
    };
    const MAudioSample sample = MakeImageSample(2000, 0.5f, 0.5f);
    for (const Case& c : cases) {
        EditorWindow w({200, 100});
        MAudioImageGraph graph;
        graph.SetFlag(MAudioImageGraph::kVerticalTime, c.vertical);
        graph.SetAbsoluteAmplitude(c.absolute);
        graph.SetSource(&sample);
        w.editor->AddGraph(&graph, false);
        EXPECT_NEAR(InkCentre(graph.GetBitmap(), c.vertical), c.centre, 1.5)
            << "vertical " << c.vertical << " absolute " << c.absolute;
    }
}

TEST(AudioImageGraph, BitmapHolderChoosesTheBitmapInUse)
{
    EditorWindow w({200, 100});
    const MAudioSample sample = MakeImageSample(1000, 0.5f, 0.5f);
    MAudioImageGraph graph;
    MBitmap external({7, 7});
    graph.SetSource(&sample, {&external, false});
    EXPECT_TRUE(graph.HasExternalBitmap());
    EXPECT_EQ(&graph.GetBitmap(), &external);
    EXPECT_EQ(external.GetWidth(), 0); // freed for the next paint
    w.editor->AddGraph(&graph, false);
    EXPECT_EQ(external.GetWidth(), 200);

    MBitmap original({5, 5});
    graph.SetSource(&sample, {&original, true});
    EXPECT_FALSE(graph.HasExternalBitmap());
    EXPECT_NE(&graph.GetBitmap(), &original);
    EXPECT_EQ(original.GetWidth(), 5); // the caller's bitmap is left alone

    graph.SetSource(&sample);
    EXPECT_FALSE(graph.HasExternalBitmap());
    EXPECT_NE(&graph.GetBitmap(), &external);
    w.editor->RemoveGraph(&graph);
}
