// The bar graph under injected mouse messages and painted on a black bitmap:
// the value under the cursor (continuous and quantised, half-way taking the
// upper level), the right button's base, drags, clicks beside the bars,
// narrow and wide bars, and graphs that can show nothing.

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/MSignalGenerator.h"
#include "gui/MGUIMessage.h"
#include "gui/graphs/MBarGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MHarmonicsBarGraph.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

using graphs_test::EditorWindow;
using graphs_test::RecordingDrawer;

// Passed as the window flags in every bar graph test here; with them the graph rectangle is the
// window's own size, which the first test checks.
constexpr uint32_t kBarGraphNoZoomers = MGraphEditor::ShowZoomerX | MGraphEditor::ShowZoomerY;

struct BarGraphChanges : MEventTarget {
    std::vector<int32_t> indices;
    // Records the item index of each change event, in the order the events arrive.
    void Changed(MOnItemParams<int>* params) { indices.push_back(params->item); }
};

// 8 steps over -1..1 in a graph 160 x 200 pixels: 20 pixels a step, 100 a unit.
struct BarGraphFixture {
    EditorWindow w{{160, 200}, kBarGraphNoZoomers};
    // Storage for 32 bars. count lives apart from it, so a test can set a count larger or smaller
    // than the storage.
    float values[32] = {};
    int32_t count = 8;
    MBarGraph<MStepSequencerGraphBase> graph;
    BarGraphChanges changes;

    BarGraphFixture()
    {
        // The graph keeps pointers to both, so later writes to values or count (as in f.count = 4)
        // take effect without a new SetStorage.
        graph.SetStorage(values, &count);
        graph.SetRange(-1.0, 1.0);
        graph.OnChange.AddHandler(&changes, &BarGraphChanges::Changed);
        w.editor->AddGraph(&graph, true);
    }
    // Runs before the members are destroyed, so the graph leaves the editor while both still
    // exist.
    ~BarGraphFixture() { w.editor->RemoveGraph(&graph); }
    const MRectT<int>& Rect() const { return w.editor->GetGraphRect(); }
    // A message at (step's middle, row from the top of the graph).
    int32_t Mouse(uint32_t kind, int32_t step, int32_t row, uint8_t modifiers = 0)
    {
        // x lands mid-step, e.g. step 3 at x1 + 70; the row is counted from the graph's top edge.
        MGUIMessage message = w.Message(kind, {Rect().x1 + step * 20 + 10, Rect().y1 + row}, modifiers);
        // Returns the graph's answer: 1 when it took the message and 0 when it did not.
        return graph.OnMouse(w.editor, message);
    }
};

TEST(BarGraph, TheGraphRectangleIsTheFixtureSize)
{
    BarGraphFixture f;
    EXPECT_EQ(f.Rect().x2 + 1 - f.Rect().x1, 160);
    EXPECT_EQ(f.Rect().y2 + 1 - f.Rect().y1, 200);
}

TEST(BarGraph, ALeftClickTakesTheHeightQuantisedWithHalfWayGoingUp)
{
    struct Case {
        int32_t quantisation;
        int32_t row; // from the top: value 1 - row / 100
        double value;
    };
    // q 5 gives levels 0.5 apart, 50 rows each. Row 75 is 0.25, halfway between 0.5 and 0, and
    // goes up to 0.5; row 76 is 0.24 and gives 0. With q 3, row 50 is halfway and gives 1. Rows
    // outside the graph are clamped to 1 or -1.
    const Case cases[] = {
        {1, 0, 1.0},    {1, 50, 0.5},   {1, 150, -0.5}, {1, 260, -1.0}, {1, -30, 1.0},
        {5, 24, 1.0},   {5, 26, 0.5},   {5, 75, 0.5},   {5, 76, 0.0},   {5, 125, 0.0},
        {5, 126, -0.5}, {5, 199, -1.0}, {5, 250, -1.0}, {3, 50, 1.0},   {3, 51, 0.0},
    };
    for (const Case& c : cases) {
        BarGraphFixture f;
        f.graph.SetQuantisation(c.quantisation);
        EXPECT_EQ(f.Mouse(kMsgLeftDown, 3, c.row), 1);
        EXPECT_NEAR(f.values[3], c.value, 1e-6) << "q " << c.quantisation << " row " << c.row;
        // A single click sends exactly one change event, for step 3 only.
        EXPECT_EQ(f.changes.indices, std::vector<int32_t>{3});
        for (int32_t i = 0; i < 8; ++i) {
            if (i != 3) {
                EXPECT_EQ(f.values[i], 0.0f) << i;
            }
        }
    }
}

TEST(BarGraph, QuantisationFiveGivesOnlyItsFiveLevels)
{
    BarGraphFixture f;
    f.graph.SetQuantisation(5);
    std::set<float> seen;
    // Every row of the graph on step 0 must yield one of the five levels, and all five must
    // appear.
    for (int32_t row = 0; row < 200; ++row) {
        f.Mouse(kMsgLeftDown, 0, row);
        seen.insert(f.values[0]);
    }
    EXPECT_EQ(seen, (std::set<float>{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}));
}

TEST(BarGraph, TheRightButtonRestoresTheBaseAndDragsPaintEveryStepCrossed)
{
    BarGraphFixture f;
    for (float& v : f.values)
        v = 0.75f;
    f.graph.SetBaseValue(-1.0);
    // The right button writes the base value (-1) whatever the height of the click.
    EXPECT_EQ(f.Mouse(kMsgRightDown, 2, 10), 1);
    EXPECT_EQ(f.values[2], -1.0f) << "the base, not the height";
    // A move without a button does nothing; with the left button it sets,
    // with the right one it resets.
    EXPECT_EQ(f.Mouse(kMsgMouseMove, 4, 100), 0);
    EXPECT_EQ(f.values[4], 0.75f);
    // Row 100 is value 1 - 100 / 100 = 0, written to every step the drag crosses.
    for (int32_t step = 4; step < 7; ++step)
        EXPECT_EQ(f.Mouse(kMsgMouseMove, step, 100, kModLeftButton), 1);
    for (int32_t step = 4; step < 7; ++step)
        EXPECT_NEAR(f.values[step], 0.0, 1e-6) << step;
    EXPECT_EQ(f.Mouse(kMsgMouseMove, 7, 100, kModRightButton), 1);
    EXPECT_EQ(f.values[7], -1.0f);
    // The move without a button sent no event, so it does not appear in this list.
    EXPECT_EQ(f.changes.indices, (std::vector<int32_t>{2, 4, 5, 6, 7}));
    // Other messages are not the graph's.
    EXPECT_EQ(f.Mouse(kMsgLeftUp, 1, 10), 0);
    EXPECT_EQ(f.Mouse(kMsgLeftDoubleClick, 1, 10), 0);
    EXPECT_EQ(f.values[1], 0.75f);
}

TEST(BarGraph, AClickBesideTheStepsIsSwallowedWithoutAChange)
{
    BarGraphFixture f;
    // 160 pixels over 4 steps gives 40 pixels a step, so the steps fill the whole width with none
    // left over.
    f.count = 4; // the steps cover the whole width: 40 pixels each
    const MRectT<int> r = f.Rect();
    for (int32_t x : {r.x1 - 1, r.x1 - 30}) {
        MGUIMessage message = f.w.Message(kMsgLeftDown, {x, r.y1 + 10});
        EXPECT_EQ(f.graph.OnMouse(f.w.editor, message), 1) << x;
    }
    MGUIMessage right = f.w.Message(kMsgLeftDown, {r.x2 + 1, r.y1 + 10});
    // Clicks left or right of the rectangle still return 1, so they are taken, but they write no
    // value and send no event.
    EXPECT_EQ(f.graph.OnMouse(f.w.editor, right), 1);
    for (float v : f.values)
        EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(f.changes.indices.empty());
    // The last pixel of the last step is still the last step.
    MGUIMessage last = f.w.Message(kMsgLeftDown, {r.x2, r.y1});
    EXPECT_EQ(f.graph.OnMouse(f.w.editor, last), 1);
    // Row y1 is the top row, value 1.
    EXPECT_EQ(f.values[3], 1.0f);
}

TEST(BarGraph, CountsBeyondTheStorageAreHeldToIt)
{
    BarGraphFixture f;
    f.count = 1000;
    // The count is clamped to the 32-slot storage; the rightmost pixel then maps to step 31. A
    // negative count gives 0 bars.
    EXPECT_EQ(f.graph.GetBarCount(), 32);
    const MRectT<int> r = f.Rect();
    MGUIMessage message = f.w.Message(kMsgLeftDown, {r.x2, r.y1});
    EXPECT_EQ(f.graph.OnMouse(f.w.editor, message), 1);
    EXPECT_EQ(f.values[31], 1.0f);
    f.count = -5;
    EXPECT_EQ(f.graph.GetBarCount(), 0);
}

// Nothing to show or edit: no bars, a range without extent, fewer pixels
// than steps, no storage.
TEST(BarGraph, DegenerateGraphsPaintAndEditNothing)
{
    struct Case {
        const char* what;
        int32_t count;
        double minimum, maximum;
        bool storage;
    };
    const Case cases[] = {
        {"no steps", 0, -1, 1, true},
        {"minimum = maximum", 8, 0.5, 0.5, true},
        {"maximum below minimum", 8, 1, -1, true},
        {"not a number", 8, std::nan(""), 1, true},
        {"more steps than pixels", 32, -1, 1, true},
        {"no storage", 8, -1, 1, false},
    };
    for (const Case& c : cases) {
        // In the 32-step case the width is 31 pixels, fewer pixels than steps.
        EditorWindow w({c.count == 32 ? 31 : 160, 100}, kBarGraphNoZoomers);
        float values[32] = {};
        int32_t count = c.count;
        MBarGraph<MStepSequencerGraphBase> graph;
        if (c.storage)
            graph.SetStorage(values, &count);
        graph.SetRange(c.minimum, c.maximum);
        // Pure red on black, so any pixel the graph painted would show.
        graph.SetOwnColor({255, 0, 0, 255});
        w.editor->AddGraph(&graph, true);
        RecordingDrawer drawer = w.MakeDrawer();
        drawer.bitmap.Fill({0, 0, 0, 255});
        graph.Paint(w.editor, &drawer);
        bool untouched = true;
        for (int32_t y = 0; y < drawer.bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < drawer.bitmap.GetWidth(); ++x)
                untouched = untouched && drawer.bitmap.GetPixel(x, y) == MColor(0, 0, 0, 255);
        EXPECT_TRUE(untouched) << c.what;
        const MRectT<int>& r = w.editor->GetGraphRect();
        MGUIMessage message = w.Message(kMsgLeftDown, {r.x1 + 2, r.y1 + 2});
        // Unlike a click beside the bars, these graphs return 0 and leave the message to others.
        EXPECT_EQ(graph.OnMouse(w.editor, message), 0) << c.what;
        for (float v : values)
            EXPECT_EQ(v, 0.0f) << c.what;
        w.editor->RemoveGraph(&graph);
    }
}

// 32 steps of 2 or 3 pixels, all at 1 over a base of 0, on black.
TEST(BarGraph, NarrowBarsAreSolidWideOnesTranslucentWithAnOutlineAlternating)
{
    for (int32_t width : {2, 3}) {
        // The width is 32 × width, so each step is exactly width pixels.
        EditorWindow w({32 * width, 100}, kBarGraphNoZoomers);
        float values[32];
        for (float& v : values)
            v = 1.0f;
        int32_t count = 32;
        MBarGraph<MStepSequencerGraphBase> graph;
        graph.SetStorage(values, &count);
        graph.SetRange(-1.0, 1.0);
        const MColor color(200, 100, 40, 255);
        graph.SetOwnColor(color);
        w.editor->AddGraph(&graph, true);
        RecordingDrawer drawer = w.MakeDrawer();
        drawer.bitmap.Fill({0, 0, 0, 255});
        graph.Paint(w.editor, &drawer);
        const MRectT<int>& r = w.editor->GetGraphRect();
        // The base 0 is the row 100 - 50 from the bottom; the bars reach the top.
        const int32_t inner = r.y1 + 20;
        for (int32_t step = 0; step < 32; ++step) {
            const int32_t x0 = r.x1 + step * width;
            if (width == 2) {
                EXPECT_EQ(drawer.bitmap.GetPixel(x0, inner), color) << step;
                EXPECT_EQ(drawer.bitmap.GetPixel(x0 + 1, inner), color) << step;
                continue;
            }
            // With 3 pixels, the outer columns are the full-colour outline and the middle one is
            // translucent: alpha 100 on even steps and 80 on odd ones, e.g. red 200 × 100 / 255 ≈
            // 78 on black.
            EXPECT_EQ(drawer.bitmap.GetPixel(x0, inner), color) << "outline " << step;
            EXPECT_EQ(drawer.bitmap.GetPixel(x0 + 2, inner), color) << "outline " << step;
            const MColor middle = drawer.bitmap.GetPixel(x0 + 1, inner);
            const int32_t alpha = (step % 2 == 0) ? 100 : 80;
            EXPECT_NEAR(middle.red, 200 * alpha / 255, 2) << step;
            EXPECT_NEAR(middle.green, 100 * alpha / 255, 2) << step;
        }
        // Below the base nothing is drawn.
        EXPECT_EQ(drawer.bitmap.GetPixel(r.x1 + 1, r.y2 - 10), MColor(0, 0, 0, 255));
        w.editor->RemoveGraph(&graph);
    }
}

TEST(BarGraph, AStepSetWithATypeSelectedTakesTheTypeAndTellsTheOwner)
{
    BarGraphFixture f;
    // stepTypes of every step starts as 2, so a stamped step shows as 5 and an untouched one as 2.
    MSignalGeneratorEditor& owner = *new MSignalGeneratorEditor(&f.w.window, "generator");
    MSignalGenerator& generator = owner.GetGenerator();
    for (int32_t i = 0; i < 32; ++i)
        generator.stepTypes[i] = 2;
    struct TypeEvents : MEventTarget {
        std::vector<int32_t> steps;
        void Typed(MOnItemParams<int>* params) { steps.push_back(params->item); }
    } events;
    owner.OnItem[MSignalGeneratorEditor::kItemStepType].AddHandler(&events, &TypeEvents::Typed);
    f.graph.SetGenerator(&generator, &owner);
    // Step 0 keeps type 2 and sends no type event, as the expected list (no 0) shows.
    f.Mouse(kMsgLeftDown, 0, 10); // no type selected: the type stays
    f.graph.SetCurrentType(5);
    for (int32_t step = 1; step <= 3; ++step)
        f.Mouse(kMsgMouseMove, step, 10, kModLeftButton);
    f.Mouse(kMsgRightDown, 6, 10); // a reset stamps too
    // Steps 1 to 3 (the drag) and 6 (the reset) took type 5; steps 0, 4, 5 and 7 still have 2.
    const uint8_t expected[8] = {2, 5, 5, 5, 2, 2, 5, 2};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(generator.stepTypes[i], expected[i]) << i;
    EXPECT_EQ(events.steps, (std::vector<int32_t>{1, 2, 3, 6}));
    f.graph.SetGenerator(nullptr, nullptr);
}

// One channel of a colour blended over another at an alpha, give or take
// the blender's rounding.
int32_t BarGraphBlend(int32_t under, int32_t over, int32_t alpha) { return under + (over - under) * alpha / 255; }

// 16 harmonics bars of 10 pixels at level 1 on black: octaves (harmonics 1,
// 2, 4, 8, 16) brighter and marked blue over the whole column; the index's
// parity, not the harmonic number, picks between the two levels.
TEST(HarmonicsBarGraph, OctavesAreBrighterAndMarkedAndParityPicksTheLevel)
{
    // 16 bars across 160 pixels gives 10 pixels a bar.
    EditorWindow w({160, 100}, kBarGraphNoZoomers);
    // 256 slots, the most the harmonics graph holds (see the count of 300 below).
    float values[256];
    for (float& v : values)
        v = 1.0f;
    int32_t count = 16;
    MHarmonicsBarGraph graph;
    graph.SetStorage(values, &count);
    const MColor color(240, 120, 60, 255);
    graph.SetOwnColor(color);
    w.editor->AddGraph(&graph, true);
    RecordingDrawer drawer = w.MakeDrawer();
    drawer.bitmap.Fill({0, 0, 0, 255});
    graph.Paint(w.editor, &drawer);
    // The drawer's colour 4 is the colour the octave marker is painted with.
    const MColor blue = drawer.GetColor(4);
    // For alpha 255: 256 × 50 / 256 = 50; the mask keeps the result below 128.
    const int32_t markerAlpha = ((blue.alpha + 1) * 50 / 256) & 0x7f;
    const MRectT<int>& r = w.editor->GetGraphRect();
    struct Case {
        int32_t index;
        int32_t alpha;
        bool octave;
    };
    // Index i is harmonic i + 1, so octaves fall at indices 0, 1, 3, 7 and 15. The other bars take
    // 100 on even indices and 80 on odd ones.
    const Case cases[] = {{0, 180, true},  {1, 150, true},  {2, 100, false}, {3, 150, true},
                          {4, 100, false}, {5, 80, false},  {6, 100, false}, {7, 150, true},
                          {9, 80, false},  {11, 80, false}, {15, 150, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(MSignalGeneratorEditor::BarGraphArrayBase::IsOctave(c.index), c.octave) << c.index;
        EXPECT_EQ(graph.GetBarColor(c.index, color).alpha, c.alpha) << c.index;
        // The middle of the bar's column, row 50 of 100: bar fill under the marker.
        const MColor middle = drawer.bitmap.GetPixel(r.x1 + c.index * 10 + 5, r.y1 + 50);
        int32_t red = BarGraphBlend(0, color.red, c.alpha);
        // Octave columns get the marker blended over the bar fill.
        if (c.octave)
            red = BarGraphBlend(red, blue.red, markerAlpha);
        EXPECT_NEAR(middle.red, red, 3) << c.index;
        // The bars stand on 0 at the bottom and reach the top: the marker is
        // on the outline's top row too, nothing else is on black.
        const MColor outline = drawer.bitmap.GetPixel(r.x1 + c.index * 10, r.y1);
        // The column's top-left pixel is the outline: full colour, with the marker blended over it
        // for octaves.
        EXPECT_NEAR(outline.red, c.octave ? BarGraphBlend(color.red, blue.red, markerAlpha) : color.red, 3) << c.index;
    }
    // The level's alpha scales with the colour's own alpha: index 2 gives 100 at alpha 255 and 50
    // at alpha 127.
    EXPECT_EQ(graph.GetBarColor(2, MColor(240, 120, 60, 127)).alpha, 50) << "(127 + 1) * 100 / 256";
    w.editor->RemoveGraph(&graph);
}

TEST(HarmonicsBarGraph, ARightClickSetsTheBaseNotTheMinimum)
{
    EditorWindow w({160, 100}, kBarGraphNoZoomers);
    float values[256] = {};
    values[2] = 0.8f;
    int32_t count = 16;
    MHarmonicsBarGraph graph;
    graph.SetStorage(values, &count);
    graph.SetRange(-1.0, 1.0);
    w.editor->AddGraph(&graph, true);
    const MRectT<int>& r = w.editor->GetGraphRect();
    // x1 + 25 falls in bar 2 (pixels 20 to 29); row 80 is below the value 0.8, which plays no part
    // for a right click.
    MGUIMessage message = w.Message(kMsgRightDown, {r.x1 + 25, r.y1 + 80});
    EXPECT_EQ(graph.OnMouse(w.editor, message), 1);
    // 0, the base, not -1, the range's minimum.
    EXPECT_EQ(values[2], 0.0f);
    count = 300; // held to the 256 bars there are
    EXPECT_EQ(graph.GetBarCount(), 256);
    w.editor->RemoveGraph(&graph);
}

TEST(HarmonicsBarGraph, TheGeneratorEditorShowsLevelsAndPhasesOfItsHarmonics)
{
    panes_test::ScriptedWindow w{{600, 500}};
    auto* owner = new MSignalGeneratorEditor(&w.window, "generator");
    MSignalGenerator& generator = owner->GetGenerator();
    struct Notified : MEventTarget {
        int32_t values = 0;
        std::vector<int32_t> levels, phases;
        void Changed(MOnNotifyParams*) { ++values; }
        void Level(MOnItemParams<int>* params) { levels.push_back(params->item); }
        void Phase(MOnItemParams<int>* params) { phases.push_back(params->item); }
    } notified;
    owner->OnNotify[MSignalGeneratorEditor::kNotifyValues].AddHandler(&notified, &Notified::Changed);
    owner->OnItem[MSignalGeneratorEditor::kItemHarmonicLevel].AddHandler(&notified, &Notified::Level);
    owner->OnItem[MSignalGeneratorEditor::kItemHarmonicPhase].AddHandler(&notified, &Notified::Phase);
    // In the order of i: index 0 is the level bars and index 1 the phase bars.
    float* const storage[] = {generator.magnitudes, generator.phases};
    for (int32_t i = 0; i < 2; ++i) {
        MHarmonicsBarGraph& bars = owner->GetHarmonicsBars(i);
        ASSERT_EQ(owner->GetHarmonicsEditor(i)->GetGraphCount(), 1);
        EXPECT_EQ(owner->GetHarmonicsEditor(i)->GetGraph(0), &bars);
        EXPECT_EQ(bars.GetValues(), storage[i]);
        generator.harmonicCount = 12 + i;
        // The bar count comes from the generator's harmonicCount, clamped to 256.
        EXPECT_EQ(bars.GetBarCount(), 12 + i) << "the generator's count";
        generator.harmonicCount = 1000;
        EXPECT_EQ(bars.GetBarCount(), 256);
        generator.harmonicCount = 32;
        // Fires each graph's change event directly with item 3 + i, i.e. 3 for levels and 4 for
        // phases.
        bars.OnChange.Fire(MOnItemParams<int>(nullptr, static_cast<MBarGraphBaseClass*>(&bars), 3 + i));
    }
    // Each bar reports its own harmonic, and the shape's values stay unsent.
    EXPECT_EQ(notified.levels, std::vector<int32_t>{3});
    EXPECT_EQ(notified.phases, std::vector<int32_t>{4});
    EXPECT_EQ(notified.values, 0);
}

} // namespace
