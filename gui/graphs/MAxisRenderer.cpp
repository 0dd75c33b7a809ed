/*
 * Lays out and paints axis labels. MAxisRendererList keeps heap items whose values are positions
 * on the axis. Under the list's lock, ComputeLabels measures each text with the drawer, maps the
 * values through minimum..maximum to pixels and pins labels at 0 and 1 to the axis ends. It then
 * walks from the top down, keeps only labels that leave the spacing free, and copies the kept ones
 * into an MAxisLayout sorted by pixel. Paint lays out over 0..1 and draws ticks and texts. The
 * subclasses fill the list once, in a constructor or in FillRange, and
 * MAxisRendererLevelGeneralized passes calls on to one of its six inner lists, chosen by its type.
 */
#include "gui/graphs/MAxisRenderer.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/graphs/MGraphEditor.h"
#include "core/MStringFormatter.h"
#include "io/MXMLItem.h"
#include "values/MEnumeration.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueTexts.h"

namespace {

// Tolerance for deciding whether a position sits at an axis end or whether a range is empty;
// values this close count as equal.
constexpr double kAxisEpsilon = 1e-20;

bool AxisNear(double a, double b)
{
    return std::fabs(a - b) < kAxisEpsilon;
}

// Nearest integer, halves up.
int32_t AxisRoundHalfUp(double value)
{
    // Unlike a plain cast, which cuts toward zero: -2.5 has floor -3 and a fraction of 0.5, so it
    // gives -2, while 2.5 gives 3.
    const double below = std::floor(value);
    return static_cast<int32_t>(value - below >= 0.5 ? below + 1 : below);
}

// A copy that shares nothing with the original: strings and contents count
// their references in plain integers, and a layout leaves the renderer's
// lock while another thread may be refilling the labels.
MString AxisOwnText(const MString& text)
{
    // Only a string with units gets a fresh buffer of its length; one without units is returned as
    // it is.
    return text.GetUnits() ? MString(text.GetUnits(), text.GetLength()) : text;
}

MContent AxisOwnContent(const MContent& source)
{
    // CopyFrom takes every field of the source data, then the text alone is replaced by a copy
    // with its own units, as AxisOwnText makes it.
    MContent copy;
    MContentData& data = copy.Edit();
    data.CopyFrom(source.Get());
    data.text = AxisOwnText(source.Get().text);
    return copy;
}

// One candidate label during layout. pixel is its offset from the axis start, counted upward on a
// vertical axis, and start..end is the inclusive pixel span its text covers in that same
// direction.
struct AxisPlacedLabel {
    const MAxisRendererList::Item* item;
    double pixel;
    double normalised;
    int32_t start;
    int32_t end;
};

} // namespace

// --- MAxisRendererList ---------------------------------------------------------

void MAxisRendererList::AddItem(Item* item)
{
    MLockGuard guard(fLock);
    fLabels.Add(item);
}

MAxisRendererList::Item* MAxisRendererList::AddTextItem(double position, const MString& text)
{
    Item* item = new Item(position);
    item->text = MContent::FromText(text);
    AddItem(item);
    return item;
}

void MAxisRendererList::Clear()
{
    MLockGuard guard(fLock);
    fLabels.ClearPointerArray(false, true);
}

int32_t MAxisRendererList::GetItemCount()
{
    MLockGuard guard(fLock);
    return fLabels.GetCount();
}

void MAxisRendererList::ComputeLabels(MDrawer& drawer, const MRectT<int>& rect, int32_t orientation,
                                      MAxisLayout& layout, const MAxisPaintParams& params, double minimum,
                                      double maximum)
{
    // The lock is held through both measuring and placing, because the loop below writes each
    // item's extent and a refill must not swap the list in between.
    MLockGuard guard(fLock);
    // The layout is emptied first, so an empty list leaves no labels or ticks from an earlier
    // call.
    layout.labels.Clear(false, false);
    layout.ticks.Clear(false, false);
    layout.keepDroppedAsTicks = fKeepDroppedAsTicks;
    const int32_t count = fLabels.GetCount();
    if (count == 0)
        return;

    // With the range 0..1 the values are used unchanged; otherwise value v becomes (v - minimum) /
    // (maximum - minimum), e.g. minimum -1 and maximum 1 turn 0 into 0.5.
    const bool identity = std::fabs(minimum) < kAxisEpsilon && std::fabs(maximum - 1) < kAxisEpsilon;
    const double offset = identity ? 0.0 : -minimum;
    const double scale = identity ? 1.0 : 1.0 / (maximum - minimum);
    // A horizontal axis counts pixels from rect.x1; a vertical one counts from 0 up to its height
    // and is turned into rows above y2 only when the layout is written.
    const bool horizontal = orientation == 1;
    const double start = horizontal ? rect.x1 : 0.0;
    const double length = horizontal ? rect.x2 - rect.x1 : rect.y2 - rect.y1;
    // E.g. a horizontal rect with x1 10 and x2 110 puts normalised 0.5 at 10 + 100 * 0.5 = 60.
    const auto pixelOf = [&](double value, double& normalised) {
        normalised = (value + offset) * scale;
        return length * normalised + start;
    };

    // Every text is measured along the axis direction: its width when horizontal, its height when
    // vertical.
    for (Item* item : fLabels) {
        int32_t width = 0, height = 0;
        GetContentExtent(item->text, drawer, width, height);
        item->extent = horizontal ? width : height;
    }

    MArray<AxisPlacedLabel> kept;
    MArray<double> dropped;
    // upper and lower bound the pixels still free; they start unbounded and narrow as labels are
    // kept.
    int32_t upper = std::numeric_limits<int32_t>::max();
    int32_t lower = std::numeric_limits<int32_t>::min();
    int32_t last = count - 1;
    int32_t first = 0;
    const auto place = [&](const Item* item) {
        AxisPlacedLabel label{item, 0, 0, 0, 0};
        label.pixel = pixelOf(item->value, label.normalised);
        return label;
    };

    // A label at 1 is pinned to the axis end: its span ends at the pixel instead of being centred,
    // so it stays inside the rect. With pixel 110, extent 20 and spacing 10 it covers 91..110, and
    // later labels must end by 80.
    if (AxisNear(fLabels[last]->value, 1.0)) {
        AxisPlacedLabel label = place(fLabels[last]);
        const int32_t p = static_cast<int32_t>(label.pixel);
        label.start = p - label.item->extent + 1;
        label.end = p;
        kept.Add(label);
        upper = p - label.item->extent - params.spacing;
        --last;
    }
    bool firstPinned = false;
    AxisPlacedLabel firstLabel{};
    // A label at 0, when there are two or more items, is pinned to the axis start the same way,
    // its span beginning at the pixel; lower keeps the spacing above it, and the label joins kept
    // only after the walk.
    if (count >= 2 && AxisNear(fLabels[0]->value, 0.0)) {
        firstLabel = place(fLabels[0]);
        const int32_t p = static_cast<int32_t>(firstLabel.pixel);
        firstLabel.start = p;
        firstLabel.end = p + firstLabel.item->extent - 1;
        lower = p + firstLabel.item->extent + params.spacing;
        firstPinned = true;
        first = 1;
    }
    // The walk goes from the highest item down, so on a crowded axis higher labels win. It relies
    // on the items being in ascending order, as every list in this file adds them, since each kept
    // label only moves upper below its own start by the spacing.
    for (int32_t i = last; i >= first; --i) {
        AxisPlacedLabel label = place(fLabels[i]);
        // Middle labels are centred: pixel 60 with extent 21 covers 50..70.
        label.start = static_cast<int32_t>(label.pixel) - label.item->extent / 2;
        label.end = label.start + label.item->extent - 1;
        if (label.start < lower || label.end > upper) {
            // A dropped label becomes a tick only when its mapped position lies in 0..1 with the
            // end excluded, so no tick lands beyond the axis.
            if (fKeepDroppedAsTicks && (identity || (label.normalised >= 0 && label.normalised < 1)))
                dropped.Add(label.item->value);
            continue;
        }
        kept.Add(label);
        upper = label.start - 1 - params.spacing;
    }
    if (firstPinned)
        kept.Add(firstLabel);
    // The walk ran backwards and the pinned first label came last, so sorting by pixel gives the
    // layout in ascending order.
    kept.QuickSort([](const AxisPlacedLabel& a, const AxisPlacedLabel& b) { return a.pixel < b.pixel ? -1 : a.pixel > b.pixel ? 1 : 0; });

    for (const AxisPlacedLabel& placed : kept) {
        MAxisLayout::Label label;
        // Texts are copied with their own strings so the layout stays usable after the lock is
        // released.
        label.text = AxisOwnContent(placed.item->text);
        label.value = placed.item->value;
        label.normalised = placed.normalised;
        label.extent = placed.item->extent;
        if (horizontal) {
            label.pixel = placed.pixel;
            label.rect = {placed.start, rect.y1, placed.end, rect.y2};
        } else {
            // A vertical label is turned into screen rows counted up from y2: with y2 100, a span
            // 10..30 becomes rows 70..90.
            label.pixel = rect.y2 - placed.pixel;
            label.rect = {rect.x1, rect.y2 - placed.end, rect.x2, rect.y2 - placed.start};
        }
        layout.labels.Add(label);
    }

    // Only lists built with keepDroppedAsTicks produce ticks at all.
    if (!fKeepDroppedAsTicks)
        return;
    const auto addTick = [&](double value) {
        double normalised = 0;
        const double pixel = pixelOf(value, normalised);
        layout.ticks.Add({horizontal ? pixel : rect.y2 - pixel, value});
    };
    // Dropped labels, when there are any, become the ticks; otherwise the minor ticks of the kept
    // labels are used, mapped through the same range.
    if (!dropped.IsEmpty()) {
        for (double value : dropped)
            addTick(value);
    } else {
        for (const AxisPlacedLabel& placed : kept)
            for (double value : placed.item->minorTicks)
                addTick(value);
    }
}

// --- Painting ----------------------------------------------------------------------

void MAxisRenderer::Paint(MAxisRenderer& renderer, MDrawer& drawer, const MRectT<int>& rect, int32_t orientation,
                          const MAxisPaintParams& params)
{
    // Paint always lays out over the full 0..1 range and draws the labels, each with a
    // one-pixel-wide tick line.
    MAxisLayout layout;
    renderer.ComputeLabels(drawer, rect, orientation, layout, params, 0.0, 1.0);
    MColor tick = drawer.GetColor(1);
    // Half the alpha of the drawer's colour 1, rounded: 255 gives (255 * 128 + 128) >> 8 = 128.
    tick.alpha = static_cast<uint8_t>((tick.alpha * 128 + 128) >> 8);
    const int32_t length = params.tickLength;
    for (const MAxisLayout::Label& label : layout.labels) {
        const int32_t p = static_cast<int32_t>(label.pixel);
        MContent text = label.text;
        // A horizontal axis puts its ticks along the bottom edge, or along the top when flipSide
        // is set.
        if (orientation == 1) {
            if (params.drawTicks) {
                const MRectT<int> line = params.flipSide ? MRectT<int>{p, rect.y1, p, rect.y1 + length - 1}
                                                         : MRectT<int>{p, rect.y2 - length + 1, p, rect.y2};
                drawer.FillRectangle(line, tick, MColorOp::Alphablend);
            }
        } else if (!params.flipSide) {
            // A vertical axis puts its ticks at the right edge with right-aligned text, so the
            // text ends next to them; flipSide moves the ticks to the left edge and keeps the
            // text's own alignment.
            if (params.drawTicks)
                drawer.FillRectangle({rect.x2 - length + 1, p, rect.x2, p}, tick, MColorOp::Alphablend);
            text.Edit().alignment = MAlignment::Right;
        } else if (params.drawTicks) {
            drawer.FillRectangle({rect.x1, p, rect.x1 + length - 1, p}, tick, MColorOp::Alphablend);
        }
        DrawContent(text, drawer, label.rect);
    }
}

// --- The label lists -----------------------------------------------------------------

MAxisRendererVolumedB::MAxisRendererVolumedB(double maximumdB) : MAxisRendererList(true)
{
    // Each d dB, from -120 in steps of 6 while d is at most maximumdB, sits at the square root of
    // its amplitude relative to the maximum's. With maximumdB 0, top is 1 and -6 dB lands at
    // sqrt(0.501), about 0.708.
    AddTextItem(0.0, "silence");
    // Below -120 dB not even the first step fits, so "silence" stays the only label.
    if (maximumdB < -120)
        return;
    const double top = std::pow(10.0, maximumdB * 0.05);
    for (int32_t d = -120; d <= maximumdB; d += 6)
        AddTextItem(std::sqrt(std::pow(10.0, d * 0.05) / top), MString::FromInteger(d) + " dB");
}

MAxisRendererVolumedBValues::MAxisRendererVolumedBValues(int32_t step, const MString& units, double minimum,
                                                         double maximum)
    : MAxisRendererList(false)
{
    // A range no wider than the tolerance gives no labels.
    if (!(maximum - kAxisEpsilon > minimum))
        return;
    // A step below 1 would never reach the end; it gives the first label only.
    const int32_t stride = step >= 1 ? step : std::numeric_limits<int32_t>::max();
    int32_t first = AxisRoundHalfUp(minimum);
    const int32_t last = AxisRoundHalfUp(maximum);
    // When the range crosses zero, first moves up so that zero falls on a step: first -7 with step
    // 3 becomes -6, giving -6, -3, 0, 3 and so on.
    if (first < 0 && last >= 0 && step >= 1)
        first += (-first) % step;
    // Counting in int64 keeps i += stride from overflowing when stride is the int32 maximum.
    for (int64_t i = first; i <= last; i += stride) {
        // The last integer goes exactly to 1.0 so ComputeLabels pins it to the axis end; the
        // others are spread linearly, e.g. minimum -18 and maximum 9 put 0 at 18 / 27, about
        // 0.667.
        const double position = i == last ? 1.0 : (i - minimum) / (maximum - minimum);
        AddTextItem(position, units.IsEmpty() ? MString::FromInteger(i) : MString::FromInteger(i) + " " + units);
    }
}

MAxisRendererFrequencyLog::MAxisRendererFrequencyLog(double log10Minimum, double log10Maximum)
    : MAxisRendererList(true)
{
    // The ten fixed frequencies are placed on a log scale between the two exponents, and those
    // beyond the range plus the tolerance are skipped. With exponents log10(20) and log10(20000),
    // 200 Hz lands at 1/3.
    static const double kFrequencies[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    static const char* const kTexts[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    // Minor ticks per gap to the next frequency: 3 splits 20..50 linearly at 30 and 40, 5 splits
    // 50..100 at 60, 70, 80 and 90, and 1 gives none; each tick is then placed on the same log
    // scale.
    static const int32_t kSubdivisions[] = {3, 5, 1, 3, 5, 1, 3, 5, 1};
    const double span = log10Maximum - log10Minimum;
    const auto positionOf = [&](double frequency) { return (std::log10(frequency) - log10Minimum) / span; };
    for (int32_t k = 0; k < 10; ++k) {
        const double f = kFrequencies[k];
        const double logF = std::log10(f);
        if (logF < log10Minimum - kAxisEpsilon || logF > log10Maximum + kAxisEpsilon)
            continue;
        Item* item = new Item(positionOf(f));
        item->text = MContent::FromText(kTexts[k]);
        // The 20k entry has no next frequency, hence k < 9.
        if (k < 9 && kSubdivisions[k] >= 2) {
            const double next = kFrequencies[k + 1];
            for (int32_t n = 1; n < kSubdivisions[k]; ++n)
                item->minorTicks.Add(positionOf(f + (next - f) * n / kSubdivisions[k]));
        }
        AddItem(item);
    }
}

void MAxisRendererIntegers::FillRange(int32_t first, int32_t last, int32_t step, const char* suffix)
{
    // Held across the refill (the lock is recursive), so a painter sees the
    // old list or the new one, never a part.
    MLockGuard guard(fLock);
    Clear();
    // An inverted range leaves the list empty after the Clear.
    if (last < first)
        return;
    // A step below 1 would never end: the first value alone.
    const int64_t stride = step >= 1 ? step : int64_t(last) - first + 1;
    // Counting in int64 keeps v += stride from overflowing near the int32 limits. A last value the
    // step skips past gets no label: 0..10 with step 3 gives 0, 3, 6 and 9; 0..100 with step 25
    // puts five labels at 0, 0.25, 0.5, 0.75 and 1.
    for (int64_t v = first; v <= last; v += stride) {
        // A range of one value has its label at the axis start.
        const double position = last == first ? 0.0 : double(v - first) / double(int64_t(last) - first);
        AddTextItem(position, MString::FromInteger(v) + suffix);
    }
}

void MAxisRendererIntegers::SetRange(int32_t first, int32_t last, int32_t step)
{
    FillRange(first, last, step, "");
}

void MAxisRendererPercents::SetRange(int32_t first, int32_t last, int32_t step)
{
    FillRange(first, last, step, "%");
}

// --- The generalised level axis -----------------------------------------------------

namespace {

// The names are in the enum's order, so a name's index is its type.
const char* const kLevelGeneralizedNames[] = {"None", "dB", "-80dB", "-40dB", "EBU +9", "EBU +18", "EBU +27"};

} // namespace

MAxisRendererLevelGeneralizedType ParseLevelGeneralizedType(const MString& name)
{
    for (int32_t i = 0; i < 7; ++i)
        if (MString::CompareNoCase(name, MString(kLevelGeneralizedNames[i])) == 0)
            return static_cast<MAxisRendererLevelGeneralizedType>(i);
    return MAxisRendererLevelGeneralizedType::None;
}

MString LevelGeneralizedTypeName(MAxisRendererLevelGeneralizedType type)
{
    const int32_t index = static_cast<int32_t>(type);
    // An index outside the seven gives "None".
    return MString(kLevelGeneralizedNames[index >= 0 && index < 7 ? index : 0]);
}

const MEnumDescription& LevelGeneralizedTypeDescription()
{
    static MEnumDescriptionT<7> description(kLevelGeneralizedNames, 0);
    return description;
}

// fValues[i] serves type i + 2 with the step, units and range of its level scale; fVolume, built
// with a 0 dB maximum, serves dB.
MAxisRendererLevelGeneralized::MAxisRendererLevelGeneralized()
    : fValues{{10, "dB", -80, 0}, {10, "dB", -40, 0}, {3, "LU", -18, 9}, {6, "LU", -36, 18}, {9, "LU", -54, 27}}
{
}

// Type 1 is dB and 2..6 are the scales in fValues; None and any other value give null.
MAxisRenderer* MAxisRendererLevelGeneralized::GetRenderer()
{
    const int32_t type = static_cast<int32_t>(fType);
    if (type == 1)
        return &fVolume;
    if (type >= 2 && type <= 6)
        return &fValues[type - 2];
    return nullptr;
}

void MAxisRendererLevelGeneralized::ComputeLabels(MDrawer& drawer, const MRectT<int>& rect, int32_t orientation,
                                                  MAxisLayout& layout, const MAxisPaintParams& params,
                                                  double minimum, double maximum)
{
    // With "None" nothing is laid out and the layout is left as it was.
    if (MAxisRenderer* renderer = GetRenderer())
        renderer->ComputeLabels(drawer, rect, orientation, layout, params, minimum, maximum);
}

void MAxisRendererLevelGeneralized::StoreType(bool writing, MXMLItem& item, const MString& attribute)
{
    if (writing)
        item.SetAttribute(attribute, LevelGeneralizedTypeName(fType));
    else if (const MAttribute* stored = item.FindAttribute(attribute))
        fType = ParseLevelGeneralizedType(stored->value);
}

void MAxisRendererLevelGeneralized::GetTypeRange(MAxisRendererLevelGeneralizedType type, double& minimum,
                                                 double& maximum)
{
    // Rows follow the enum order; the index is clamped so an out-of-range type takes the first or
    // the last row.
    static const double kRanges[7][2] = {{0, 1}, {0, 1}, {-80, 0}, {-40, 0}, {-18, 9}, {-36, 18}, {-54, 27}};
    const int32_t index = std::clamp(static_cast<int32_t>(type), 0, 6);
    minimum = kRanges[index][0];
    maximum = kRanges[index][1];
}

MString MAxisRendererLevelGeneralized::FormatValue(MAxisRendererLevelGeneralizedType type, double value)
{
    switch (type) {
    case MAxisRendererLevelGeneralizedType::dB:
        // The dB axis places a level at the square root of its amplitude, so squaring the value
        // gives the amplitude back: 0.708 gives about 0.501, the ratio of -6 dB.
        return AmplitudeToDecibelText(value * value);
    case MAxisRendererLevelGeneralizedType::Minus80dB:
    case MAxisRendererLevelGeneralizedType::Minus40dB:
        return MStringFormatter::Format("{+0.2} dB", value);
    case MAxisRendererLevelGeneralizedType::EBU9:
    case MAxisRendererLevelGeneralizedType::EBU18:
    case MAxisRendererLevelGeneralizedType::EBU27:
        return MString::FromDouble(value, 2) + " LU";
    default:
        return MString::FromDouble(value, 2);
    }
}

namespace {

using AxisTextFunction = MString (*)(double value);

// The value texts of a type, as a graph takes them: one plain function each.
AxisTextFunction LevelTypeTextFunction(MAxisRendererLevelGeneralizedType type)
{
    using Type = MAxisRendererLevelGeneralizedType;
    // Captureless lambdas convert to plain function pointers; types that format alike share one
    // lambda, and None gets null, which restores the graph's default.
    switch (type) {
    case Type::dB:
        return [](double value) { return MAxisRendererLevelGeneralized::FormatValue(Type::dB, value); };
    case Type::Minus80dB:
    case Type::Minus40dB:
        return [](double value) { return MAxisRendererLevelGeneralized::FormatValue(Type::Minus80dB, value); };
    case Type::EBU9:
    case Type::EBU18:
    case Type::EBU27:
        return [](double value) { return MAxisRendererLevelGeneralized::FormatValue(Type::EBU9, value); };
    default:
        return nullptr;
    }
}

} // namespace

void MAxisRendererLevelGeneralized::AttachToGraph(MGraphEditor* graph, bool vertical)
{
    if (!graph)
        return;
    // Stored first, so SetValueFormatter below targets the axis just attached.
    fAttachedVertical = vertical;
    MAxisRenderer* const current = vertical ? graph->GetYAxisRenderer() : graph->GetXAxisRenderer();
    if (fType == MAxisRendererLevelGeneralizedType::None) {
        // The axis is cleared only when this renderer is the one on it, so another renderer there
        // is kept.
        if (current == this)
            vertical ? graph->SetYAxisRenderer(nullptr) : graph->SetXAxisRenderer(nullptr);
        return;
    }
    double minimum = 0, maximum = 1;
    GetTypeRange(fType, minimum, maximum);
    if (vertical) {
        graph->SetYAxisRenderer(this);
        graph->SetRangeY(minimum, maximum);
    } else {
        graph->SetXAxisRenderer(this);
        graph->SetRangeX(minimum, maximum);
    }
    SetValueFormatter(graph, LevelTypeTextFunction(fType));
}

void MAxisRendererLevelGeneralized::SetValueFormatter(MGraphEditor* graph, MString (*function)(double value))
{
    if (!graph)
        return;
    // Null puts the graph's own default back.
    if (fAttachedVertical)
        graph->SetYTextFunction(function);
    else
        graph->SetXTextFunction(function);
}

// --- MStaticAxis --------------------------------------------------------------------------

MStaticAxis::MStaticAxis(MControl* parent, const MString& id, MAxisRenderer* renderer)
    : MControl(parent, id), fRenderer(renderer)
{
    SetControlType(5); // "static"
    SetFont(3);        // "small"
    SetMinimalClientSize({12, 12});
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent, true);
    SetFlag(MControlFlag::UpperCase, false);
    ApplyStyleDefaults();
}

void MStaticAxis::Paint(MDrawer* drawer)
{
    if (!fRenderer || !drawer)
        return;
    const MRectT<int>& inner = GetInnerRect();
    // A square rect counts as vertical.
    const int32_t orientation = inner.x2 - inner.x1 > inner.y2 - inner.y1 ? 1 : 2;
    MAxisRenderer::Paint(*fRenderer, *drawer, inner, orientation, fParams);
}
