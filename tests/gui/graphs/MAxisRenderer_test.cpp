// The axis renderers' label lists, the layout that keeps only labels that
// fit, the ticks, and the painting of a static axis.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/graphs/MAxisRenderer.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/PanesTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using panes_test::StyleDrawing;
using panes_test::Utf8;

// The texts and positions of a renderer's labels, read through a layout on
// an axis so long that every label fits.
struct AxisLabelDump {
    // Label texts in the order the layout returns them, read back as UTF-8.
    std::vector<std::string> texts;
    // Each label's value field from the layout; with the 0..1 value range used by the dump, these
    // are the renderer's own positions, from 0 at the axis start to 1 at its end.
    std::vector<double> values;
};

// Lays the renderer's labels out on an axis 1000001 pixels long with spacing 0, so no label is
// dropped for lack of room and the dump holds the renderer's whole list.
AxisLabelDump DumpAxisLabels(MAxisRenderer& renderer)
{
    StyleDrawing drawing;
    MAxisLayout layout;
    MAxisPaintParams params;
    params.spacing = 0;
    // The 1 selects the horizontal layout (the vertical test passes 2), and the range 0..1 maps
    // each value onto itself; ValueRangeMapsOntoTheAxis shows how another range shifts it.
    renderer.ComputeLabels(drawing.drawer, {0, 0, 1000000, 20}, 1, layout, params, 0.0, 1.0);
    AxisLabelDump dump;
    for (const MAxisLayout::Label& label : layout.labels) {
        dump.texts.push_back(Utf8(label.text.GetText()));
        dump.values.push_back(label.value);
    }
    return dump;
}

// From -120 dB to 0 dB in 6 dB steps is 120 / 6 + 1 = 21 labels; "silence" at value 0 makes the 22
// checked here.
TEST(AxisRendererLabels, VolumeAxisRunsFromSilenceInSixDecibelSteps)
{
    MAxisRendererVolumedB volume(0.0);
    const AxisLabelDump dump = DumpAxisLabels(volume);
    ASSERT_EQ(dump.texts.size(), 22u);
    EXPECT_EQ(dump.texts[0], "silence");
    EXPECT_EQ(dump.values[0], 0.0);
    EXPECT_EQ(dump.texts[1], "-120 dB");
    EXPECT_NEAR(dump.values[1], 0.001, 1e-12);
    EXPECT_EQ(dump.texts[21], "0 dB");
    EXPECT_NEAR(dump.values[21], 1.0, 1e-12);

    // With -130 as the constructor argument, no decibel label is left and only "silence" remains.
    MAxisRendererVolumedB quiet(-130.0);
    EXPECT_EQ(DumpAxisLabels(quiet).texts, std::vector<std::string>{"silence"});
}

TEST(AxisRendererLabels, ValueAxesPutALabelOnZero)
{
    struct Case {
        int32_t step;
        const char* units;
        double minimum, maximum;
        std::vector<std::string> texts;
    };
    // Labels fall on multiples of the step inside the range, so -75..0 in steps of 10 starts at
    // -70, not at -75; a range with no extent gives no labels.
    const Case cases[] = {
        {3, "LU", -18, 9, {"-18 LU", "-15 LU", "-12 LU", "-9 LU", "-6 LU", "-3 LU", "0 LU", "3 LU", "6 LU", "9 LU"}},
        {10, "dB", -75, 0, {"-70 dB", "-60 dB", "-50 dB", "-40 dB", "-30 dB", "-20 dB", "-10 dB", "0 dB"}},
        {5, "", 0.4, 10.5, {"0", "5", "10"}},
        {10, "dB", 0, 0, {}},
        // A step of 0 gives the first value only instead of looping forever.
        {0, "dB", -10, 0, {"-10 dB"}},
    };
    for (const Case& c : cases) {
        MAxisRendererVolumedBValues values(c.step, c.units, c.minimum, c.maximum);
        EXPECT_EQ(DumpAxisLabels(values).texts, c.texts) << c.step << " " << c.minimum;
    }
    MAxisRendererVolumedBValues lu(3, "LU", -18, 9);
    const AxisLabelDump dump = DumpAxisLabels(lu);
    // The second LU label, -15, lies (-15 - -18) / (9 - -18) = 3 / 27 along the axis, and the
    // last, 9, lies at 1.
    EXPECT_NEAR(dump.values[1], 3.0 / 27.0, 1e-12);
    EXPECT_EQ(dump.values.back(), 1.0);
}

TEST(AxisRendererLabels, FrequencyAxisHasTenDecadeLabelsWithMinorTicks)
{
    // Both ends are given as log10 of the frequency, so the axis spans log10(20000) - log10(20) =
    // 3 decades.
    MAxisRendererFrequencyLog frequency(std::log10(20.0), std::log10(20000.0));
    const AxisLabelDump dump = DumpAxisLabels(frequency);
    EXPECT_EQ(dump.texts,
              (std::vector<std::string>{"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"}));
    // "1k" is the sixth label; its position is (log10(1000) - log10(20)) / 3.
    EXPECT_NEAR(dump.values[5], (3.0 - std::log10(20.0)) / 3.0, 1e-12);

    // Nothing is dropped on a long axis, so the ticks are the minor ticks:
    // 30 and 40, 60 to 90, 300 and 400, ... and none between 1k and 2k.
    StyleDrawing drawing;
    MAxisLayout layout;
    // Positions become pixels by multiplying by 30000 (x2 - x1); the test relies on this scale at
    // the tick checks below.
    frequency.ComputeLabels(drawing.drawer, {0, 0, 30000, 20}, 1, layout, MAxisPaintParams(), 0.0, 1.0);
    // Per decade, 2 ticks between the 2 and 5 labels and 4 between the 5 and 10 labels, over three
    // decades: 18 in all. ticks[6] is therefore 300 and ticks[12] is 3000.
    ASSERT_EQ(layout.ticks.GetCount(), 2 + 4 + 2 + 4 + 2 + 4);
    // One decade covers a third of the 30000-pixel span.
    const double third = 30000.0 / 3.0;
    EXPECT_NEAR(layout.ticks[0].pixel, (std::log10(30.0) - std::log10(20.0)) * third, 1e-6);
    EXPECT_NEAR(layout.ticks[6].pixel, (std::log10(300.0) - std::log10(20.0)) * third, 1e-6);
    EXPECT_NEAR(layout.ticks[12].pixel, (std::log10(3000.0) - std::log10(20.0)) * third, 1e-6);
}

TEST(AxisRendererLabels, IntegerAndPercentRanges)
{
    struct Case {
        bool percent;
        int32_t first, last, step;
        std::vector<std::string> texts;
        std::vector<double> values;
    };
    // A value's position is (value - first) / (last - first); a range that ends below its start
    // gives nothing, and a step of 0 stops after the first value.
    const Case cases[] = {
        {false, 0, 10, 5, {"0", "5", "10"}, {0.0, 0.5, 1.0}},
        {true, 0, 100, 25, {"0%", "25%", "50%", "75%", "100%"}, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {false, 5, 4, 1, {}, {}},
        // One value: its label sits at the axis start, not at a division by zero.
        {false, 7, 7, 1, {"7"}, {0.0}},
        {true, 50, 50, 10, {"50%"}, {0.0}},
        {false, 3, 9, 0, {"3"}, {0.0}},
    };
    for (const Case& c : cases) {
        MAxisRendererPercents percents;
        MAxisRendererIntegers integers;
        // The percent renderer binds to a reference to the integer renderer, so one dump call
        // serves both kinds.
        MAxisRendererIntegers& renderer = c.percent ? percents : integers;
        if (c.percent)
            percents.SetRange(c.first, c.last, c.step);
        else
            integers.SetRange(c.first, c.last, c.step);
        const AxisLabelDump dump = DumpAxisLabels(renderer);
        EXPECT_EQ(dump.texts, c.texts) << c.first << ".." << c.last;
        EXPECT_EQ(dump.values, c.values) << c.first << ".." << c.last;
    }
}

TEST(AxisRendererLabels, PercentAxesOfTheirUsers)
{
    struct Case {
        int32_t from, to, step;
        std::vector<std::string> texts;
        std::vector<double> values;
    };
    // With -100..100 in steps of 50, the value 0 lies at (0 + 100) / 200 = 0.5. A negative step
    // yields only the first value.
    const Case cases[] = {
        {0, 100, 20, {"0%", "20%", "40%", "60%", "80%", "100%"}, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {-100, 100, 50, {"-100%", "-50%", "0%", "50%", "100%"}, {0.0, 0.25, 0.5, 0.75, 1.0}},
        // The last step overshoots: the labels stop below the end.
        {0, 90, 40, {"0%", "40%", "80%"}, {0.0, 40.0 / 90, 80.0 / 90}},
        {10, 20, -5, {"10%"}, {0.0}},
        // The full integer range, without overflowing the running value.
        {-2147483647 - 1, 2147483647, 2147483647, {"-2147483648%", "-1%", "2147483646%"}, {0.0, 2147483647.0 / 4294967295.0, 4294967294.0 / 4294967295.0}},
    };
    for (const Case& c : cases) {
        MAxisRendererPercents percents(c.from, c.to, c.step);
        const AxisLabelDump dump = DumpAxisLabels(percents);
        EXPECT_EQ(dump.texts, c.texts) << c.from << ".." << c.to;
        // This assert keeps the index loop below from reading past the end of dump.values.
        ASSERT_EQ(dump.values.size(), c.values.size()) << c.from << ".." << c.to;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(dump.values[i], c.values[i], 1e-12) << c.from << ".." << c.to << " #" << i;
    }
}

TEST(AxisRendererLabels, TheIntegerConstructorFillsTheRange)
{
    // The constructor fills the same list as SetRange: -2..2 in steps of 2 gives three labels, and
    // the one-value range 4..4 gives one label at 0.
    MAxisRendererIntegers even(-2, 2, 2);
    EXPECT_EQ(DumpAxisLabels(even).texts, (std::vector<std::string>{"-2", "0", "2"}));
    MAxisRendererIntegers one(4, 4, 1);
    EXPECT_EQ(DumpAxisLabels(one).values, std::vector<double>{0.0});
}

TEST(AxisRendererLabels, SetRangeReplacesTheLabels)
{
    MAxisRendererIntegers integers;
    // The second SetRange must replace the eleven labels of 0..10 rather than add to them.
    integers.SetRange(0, 10, 1);
    integers.SetRange(0, 2, 1);
    EXPECT_EQ(DumpAxisLabels(integers).texts, (std::vector<std::string>{"0", "1", "2"}));
}

// The labels kept on a 400-pixel horizontal axis with 10 pixels spacing.
TEST(AxisRendererLayout, EndLabelsArePinnedAndTheOthersKeepTheirSpacing)
{
    StyleDrawing drawing;
    MAxisRendererVolumedB volume(0.0);
    MAxisLayout layout;
    MAxisPaintParams params;
    // From x 10 to 409 is 400 pixels, too short for all 22 volume labels side by side.
    const MRectT<int> rect{10, 5, 409, 24};
    volume.ComputeLabels(drawing.drawer, rect, 1, layout, params, 0.0, 1.0);
    ASSERT_GE(layout.labels.GetCount(), 3);
    EXPECT_LT(layout.labels.GetCount(), 22) << "not every label fits on 400 pixels";
    const MAxisLayout::Label& first = layout.labels[0];
    const MAxisLayout::Label& last = layout.labels[layout.labels.GetCount() - 1];
    EXPECT_EQ(Utf8(first.text.GetText()), "silence");
    // The first label is pinned to the left edge: it starts at x1 and ends width - 1 pixels later.
    EXPECT_EQ(first.rect.x1, 10);
    EXPECT_EQ(first.rect.x2, 10 + drawing.Width(first.text) - 1);
    EXPECT_EQ(Utf8(last.text.GetText()), "0 dB");
    // The last label is pinned to the right edge and ends exactly at x2.
    EXPECT_EQ(last.rect.x2, 409);
    EXPECT_EQ(last.rect.x1, 409 - drawing.Width(last.text) + 1);
    for (int32_t i = 0; i < layout.labels.GetCount(); ++i) {
        EXPECT_EQ(layout.labels[i].rect.y1, 5);
        EXPECT_EQ(layout.labels[i].rect.y2, 24);
        if (i > 0) {
            // x1 - previous x2 - 1 counts the blank pixels between neighbours; at least 10 must
            // remain.
            EXPECT_GE(layout.labels[i].rect.x1 - layout.labels[i - 1].rect.x2 - 1, 10) << i;
        }
    }
    // Each dropped label left a tick where it would have been.
    EXPECT_EQ(layout.ticks.GetCount(), 22 - layout.labels.GetCount());
    EXPECT_TRUE(layout.keepDroppedAsTicks);
}

TEST(AxisRendererLayout, VerticalAxesCountFromTheBottom)
{
    StyleDrawing drawing;
    MAxisRendererIntegers integers;
    integers.SetRange(0, 2, 1);
    MAxisLayout layout;
    // The axis runs from y 10 to 209, which is 200 rows; the 2 selects the vertical layout.
    const MRectT<int> rect{0, 10, 30, 209};
    integers.ComputeLabels(drawing.drawer, rect, 2, layout, MAxisPaintParams(), 0.0, 1.0);
    ASSERT_EQ(layout.labels.GetCount(), 3);
    const int32_t height = drawing.Height(MContent::FromText("0"));
    // Sorted by position before the flip: "0" at the bottom, "2" at the top.
    EXPECT_EQ(Utf8(layout.labels[0].text.GetText()), "0");
    EXPECT_EQ(layout.labels[0].rect.y2, 209);
    EXPECT_EQ(layout.labels[0].rect.y1, 209 - height + 1);
    EXPECT_EQ(Utf8(layout.labels[2].text.GetText()), "2");
    // The top label "2" starts at 209 - 199 = 10, the first row of the rectangle. Vertical labels
    // span the rectangle's full width, from 0 to 30.
    EXPECT_EQ(layout.labels[2].rect.y1, 209 - 199);
    EXPECT_EQ(layout.labels[2].rect.x1, 0);
    EXPECT_EQ(layout.labels[2].rect.x2, 30);
    // The middle label's position 0.5 maps to 209 - 0.5 × 199 = 109.5, counted up from the bottom
    // row.
    EXPECT_DOUBLE_EQ(layout.labels[1].pixel, 209 - 99.5);
    EXPECT_EQ(layout.ticks.GetCount(), 0) << "integers keep no dropped labels";
}

TEST(AxisRendererLayout, ValueRangeMapsOntoTheAxis)
{
    StyleDrawing drawing;
    MAxisRendererIntegers integers;
    integers.SetRange(0, 1, 1);
    MAxisLayout layout;
    // Values -1..3: the label at value 0 lies a quarter along, the one at 1 half.
    integers.ComputeLabels(drawing.drawer, {0, 0, 400, 20}, 1, layout, MAxisPaintParams(), -1.0, 3.0);
    ASSERT_EQ(layout.labels.GetCount(), 2);
    EXPECT_DOUBLE_EQ(layout.labels[0].normalised, 0.25);
    EXPECT_DOUBLE_EQ(layout.labels[0].pixel, 100.0);
    EXPECT_DOUBLE_EQ(layout.labels[1].pixel, 200.0);
}

TEST(AxisRendererLayout, LevelAxisPassesToTheRendererOfItsType)
{
    struct Case {
        const char* name;
        MAxisRendererLevelGeneralizedType type;
        const char* firstText;
    };
    const Case cases[] = {
        {"none", MAxisRendererLevelGeneralizedType::None, nullptr},
        {"dB", MAxisRendererLevelGeneralizedType::dB, "silence"},
        {"-80DB", MAxisRendererLevelGeneralizedType::Minus80dB, "-80 dB"},
        {"-40dB", MAxisRendererLevelGeneralizedType::Minus40dB, "-40 dB"},
        {"ebu +9", MAxisRendererLevelGeneralizedType::EBU9, "-18 LU"},
        {"EBU +18", MAxisRendererLevelGeneralizedType::EBU18, "-36 LU"},
        {"EBU +27", MAxisRendererLevelGeneralizedType::EBU27, "-54 LU"},
        {"unknown", MAxisRendererLevelGeneralizedType::None, nullptr},
        {"", MAxisRendererLevelGeneralizedType::None, nullptr},
    };
    for (const Case& c : cases) {
        MAxisRendererLevelGeneralized level;
        // Names are matched without regard to case ("-80DB", "ebu +9"). Unknown and empty names
        // give None, whose axis has no labels.
        EXPECT_EQ(ParseLevelGeneralizedType(c.name), c.type) << c.name;
        level.SetType(ParseLevelGeneralizedType(c.name));
        const AxisLabelDump dump = DumpAxisLabels(level);
        if (c.firstText)
            EXPECT_EQ(dump.texts.at(0), c.firstText) << c.name;
        else
            EXPECT_TRUE(dump.texts.empty()) << c.name;
    }
    // Converting the type back gives the canonical spelling, whatever case was parsed.
    EXPECT_EQ(Utf8(LevelGeneralizedTypeName(MAxisRendererLevelGeneralizedType::EBU18)), "EBU +18");
}

TEST(AxisRendererLayout, LevelTypeIsStoredByName)
{
    MAxisRendererLevelGeneralized level;
    level.SetType(MAxisRendererLevelGeneralizedType::EBU9);
    MXMLItem item;
    // true writes the type under the attribute name as its text; false reads it back.
    level.StoreType(true, item, "yaxis");
    EXPECT_EQ(Utf8(item.GetAttribute("yaxis", "")), "EBU +9");
    MAxisRendererLevelGeneralized read;
    read.StoreType(false, item, "yaxis");
    EXPECT_EQ(read.GetType(), MAxisRendererLevelGeneralizedType::EBU9);
    read.StoreType(false, item, "missing");
    EXPECT_EQ(read.GetType(), MAxisRendererLevelGeneralizedType::EBU9) << "an absent attribute changes nothing";

    struct Case {
        MAxisRendererLevelGeneralizedType type;
        double minimum, maximum, value;
        const char* text;
    };
    const Case cases[] = {
        {MAxisRendererLevelGeneralizedType::Minus80dB, -80, 0, -12.5, "-12.50 dB"},
        {MAxisRendererLevelGeneralizedType::EBU18, -36, 18, 3.25, "3.25 LU"},
        {MAxisRendererLevelGeneralizedType::EBU27, -54, 27, -1, "-1.00 LU"},
    };
    for (const Case& c : cases) {
        // Zeroed first so that a range the call leaves unset fails the checks.
        double minimum = 0, maximum = 0;
        MAxisRendererLevelGeneralized::GetTypeRange(c.type, minimum, maximum);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        // Values are formatted with two decimals and the type's unit, dB or LU.
        EXPECT_EQ(Utf8(MAxisRendererLevelGeneralized::FormatValue(c.type, c.value)), c.text);
    }
}

// The "shape" colour at about half alpha over the white bitmap.
bool IsTickPixel(const MBitmap& bitmap, int32_t x, int32_t y)
{
    const MColor pixel = bitmap.GetPixel(x, y);
    // Between 100 and 200 in red, which matches neither the white background nor full-strength
    // ink.
    return pixel.red < 200 && pixel.red > 100;
}

TEST(StaticAxisPainting, OrientationFollowsTheShape)
{
    struct Case {
        MVector2DT<int> size;
        bool horizontal;
    };
    // The shape decides the orientation: 200 × 20 is painted as a horizontal axis and 20 × 200 as
    // a vertical one.
    const Case cases[] = {{{200, 20}, true}, {{20, 200}, false}};
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MControl window(nullptr, "w");
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {300, 300}, false);
        MAxisRendererIntegers integers;
        integers.SetRange(0, 1, 1);
        auto* axis = new MStaticAxis(&window, "axis", &integers);
        EXPECT_EQ(axis->GetControlType(), 5);
        EXPECT_EQ(axis->GetFontId(), 3);
        EXPECT_FALSE(axis->HasFlag(MControlFlag::TabStop));
        EXPECT_TRUE(axis->HasFlag(MControlFlag::Transparent));
        // Both flags are cleared before sizing, so the minimal and stored sizes below take c.size
        // as given.
        axis->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
        axis->SetFlag(MControlFlag::StyleSize, false);
        axis->SetMinimalSize(c.size);
        axis->StoreSize(c.size);
        // The client rectangles are recomputed after the size change so that Paint uses the new
        // size.
        axis->ComputeClientRects();
        MBitmap bitmap(c.size);
        bitmap.Fill({255, 255, 255, 255});
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(axis, &test.style);
        drawer.SetTarget(&bitmap);
        axis->Paint(&drawer);
        // The last pixel along the axis, where the label at value 1 puts its tick.
        const int32_t far = (c.horizontal ? c.size.x : c.size.y) - 1;
        if (c.horizontal) {
            // Ticks two pixels long at the bottom edge, at both ends.
            EXPECT_TRUE(IsTickPixel(bitmap, 0, 19));
            EXPECT_TRUE(IsTickPixel(bitmap, 0, 18));
            EXPECT_FALSE(IsTickPixel(bitmap, 0, 17));
            EXPECT_TRUE(IsTickPixel(bitmap, far, 19));
        } else {
            // Value 0 at the bottom, ticks on the right edge.
            EXPECT_TRUE(IsTickPixel(bitmap, 19, far));
            EXPECT_TRUE(IsTickPixel(bitmap, 18, far));
            EXPECT_FALSE(IsTickPixel(bitmap, 17, far));
            EXPECT_TRUE(IsTickPixel(bitmap, 19, 0));
        }
    }
}

} // namespace
