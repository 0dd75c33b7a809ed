/*
 * Paints the meter as LED segments. Paint draws the whole scale dim, has each enabled range copy
 * its from and to from its bound sources, then lets each range call PaintRange once per colour
 * band. PaintRange maps values onto 0 to 1 of the scale, and PaintSegments turns those into rows
 * or columns of segments along the bar's longer side. With text, the button's clicks are fired
 * again as onNotify.
 */
#include "gui/controls/MBarMeter.h"

#include <algorithm>
#include <cmath>

#include "graphics/MDrawer.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"

namespace {

constexpr int32_t kBarMeterNoBackground = 1; // MControlType "nobackground"
constexpr int32_t kBarMeterShapeColor = 1;   // MStdColor "shape"
constexpr int32_t kBarMeterMaximalSpan = 9999;

// Halves go up.
int32_t RoundBarPosition(double x)
{
    // Example: 2.5 gives 3, and -2.5 gives -2, since floor is -3 and the remainder 0.5 rounds up.
    const double whole = std::floor(x);
    return int32_t(x - whole >= 0.5 ? whole + 1 : whole);
}

// The explicit colour when it has alpha, else the standard one.
MColor BarRangeColor(MDrawer& drawer, MColor explicitColour, int32_t styleColour)
{
    // The ranges' colours start with alpha 0, so an unset explicit colour falls back to the style
    // colour.
    return explicitColour.alpha != 0 ? explicitColour : drawer.GetColor(styleColour);
}

} // namespace

void MBarMeter::RangeBase::Update()
{
    from = fromSource.Get();
    to = toSource.Get();
}

void MBarMeter::Range2Colors::Paint(MBarMeter& bar, MDrawer& drawer)
{
    // Example: from 0, to 0.8, threshold 0.5 paints 0 to 0.5 in the first colour and 0.5 to 0.8 in
    // the second; with from above the threshold, PaintRange drops the first band because from
    // exceeds its end.
    bar.PaintRange(drawer, BarRangeColor(drawer, colour1, styleColour1), from, std::min(threshold, to));
    if (to > threshold)
        bar.PaintRange(drawer, BarRangeColor(drawer, colour2, styleColour2), std::max(from, threshold), to);
}

void MBarMeter::Range3Colors::Paint(MBarMeter& bar, MDrawer& drawer)
{
    bar.PaintRange(drawer, BarRangeColor(drawer, colour1, styleColour1), from, std::min(threshold1, to));
    // The middle band is threshold1 to threshold2, each end clipped to the range's from and to.
    if (to > threshold1)
        bar.PaintRange(drawer, BarRangeColor(drawer, colour2, styleColour2), std::max(from, threshold1),
                       std::min(to, threshold2));
    if (to > threshold2)
        bar.PaintRange(drawer, BarRangeColor(drawer, colour3, styleColour3), std::max(from, threshold2), to);
}

MBarMeter::MBarMeter(MControl* parent, const MString& id, bool withText, bool textBeside, int32_t font,
                     int32_t minimalWidth, int32_t minimalHeight)
    : MControl(parent, id)
{
    SetControlType(kBarMeterNoBackground);
    SetFlag(MControlFlag::TabStop, false);
    if (!withText)
        return;
    textButton = new MButton(this, "text", MContent());
    textButton->SetControlType(kBarMeterNoBackground);
    textButton->ApplyStyleDefaults();
    textButton->SetFont(font);
    textButton->SetLayoutRatio({0, 0});
    textButton->SetLayoutData(0);
    if (textBeside) {
        // Beside the bar the text keeps its own height and takes the given width; below it keeps
        // its own width and takes the given height.
        textButton->SetMinimalClientSize({minimalWidth, textButton->GetMinimalClientSize().y});
        (new MLayoutRight(this))->AddControl(textButton);
    } else {
        textButton->SetMinimalClientSize({textButton->GetMinimalClientSize().x, minimalHeight});
        (new MLayoutBottom(this))->AddControl(textButton);
    }
    textButton->OnButtonClick.AddHandler(this, &MBarMeter::OnTextClick);
}

MBarMeter::~MBarMeter() = default;

void MBarMeter::OnTextClick(MOnClickParams* params)
{
    onNotify.Fire(MOnNotifyParams(params ? params->processor : nullptr, this));
}

void MBarMeter::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    width = 10;
    height = 10;
}

MColor MBarMeter::ShadeOf(MColor colour)
{
    // Example: (200,100,0) has m 200 and m2 168, giving (168,84,0); (50,0,0) has m2 82, giving
    // (82,0,0). Black has no scale to multiply, so it becomes a fixed dark grey.
    const int32_t m = std::max({colour.red, colour.green, colour.blue});
    if (m == 0)
        return MColor(32, 32, 32, colour.alpha);
    const int32_t m2 = m >= 128 ? m - 32 : m + 32;
    return MColor(uint8_t(colour.red * m2 / m), uint8_t(colour.green * m2 / m), uint8_t(colour.blue * m2 / m),
                  colour.alpha);
}

void MBarMeter::Paint(MDrawer* drawer)
{
    MColor dim = drawer->GetColor(kBarMeterShapeColor);
    // Roughly an eighth of the shape colour's alpha: 255 becomes 32.
    dim.alpha = uint8_t(((dim.alpha + 1) * 32) >> 8);
    // An empty or inverted scale has no positions for the ranges: only the
    // dim scale shows.
    if (!(maximum > minimum)) {
        PaintSegments(*drawer, dim, 0.0, 1.0);
        return;
    }
    PaintRange(*drawer, dim, minimum, maximum);
    // Every range reads its values before any range paints.
    for (RangeBase* range : ranges)
        if (range->enabled)
            range->Update();
    for (RangeBase* range : ranges)
        if (range->enabled)
            range->Paint(*this, *drawer);
}

void MBarMeter::PaintRange(MDrawer& drawer, MColor colour, double from, double to)
{
    if (from > to || !(maximum > minimum))
        return;
    const double span = maximum - minimum;
    // Example: scale 0 to 10, from 2.5, to 7.5 gives a 0.25, b 0.75. A range starting above the
    // top or ending at or below the bottom paints nothing.
    double a = (from - minimum) / span;
    if (a - 1e-20 > 1.0)
        return;
    double b = (to - minimum) / span;
    if (b <= 1e-20 || std::isnan(a) || std::isnan(b))
        return;
    PaintSegments(drawer, colour, std::clamp(a, 0.0, 1.0), std::clamp(b, 0.0, 1.0));
}

void MBarMeter::PaintSegments(MDrawer& drawer, MColor colour, double a, double b)
{
    // A size below 1 draws nothing, which also keeps the division for n away from zero.
    const int32_t size = segmentSize;
    if (size < 1)
        return;
    const MRectT<int>& r = GetClientRect();
    const int32_t w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    const MColor shade = ShadeOf(colour);
    const MColorOp op = MColorOp::Alphablend;
    // A tall bar fills upward from its bottom edge r.y2.
    if (h >= w) {
        // Example: h 31, size 3 gives n 10; a 0, b 0.5 put ya at y2 and yb at y2-15, so six
        // segments are drawn at y2-15, y2-12 and on down to y2.
        const int32_t n = (h - 1) / size;
        const int32_t ya = r.y2 - RoundBarPosition(a * n) * size;
        const int32_t yb = r.y2 - RoundBarPosition(b * n) * size;
        // A span of more than 9999 pixels is skipped whole rather than drawn.
        if (ya - yb > kBarMeterMaximalSpan)
            return;
        const int32_t xLow = std::min(r.x1, r.x2), xHigh = std::max(r.x1, r.x2);
        for (int32_t y = yb; y <= ya; y += size) {
            // Size 4 draws three one-pixel lines, shade, colour, shade; size 2 draws one line;
            // other sizes draw a gradient of size-1 rows ending at y, leaving one row of gap.
            if (size == 4) {
                drawer.FillRectangle({xLow, y - 2, xHigh, y - 2}, shade, op);
                drawer.FillRectangle({xLow, y - 1, xHigh, y - 1}, colour, op);
                drawer.FillRectangle({xLow, y, xHigh, y}, shade, op);
            } else if (size == 2) {
                drawer.FillRectangle({xLow, y, xHigh, y}, colour, op);
            } else {
                drawer.FillRectangleGradient({r.x1, y + 2 - size, r.x2, y}, colour, shade, 0, op);
            }
        }
        return;
    }
    // A wide bar fills rightward from r.x1, each segment a gradient across size-1 columns.
    const int32_t n = (w - 1) / size;
    const int32_t xa = r.x1 + RoundBarPosition(a * n) * size;
    const int32_t xb = r.x1 + RoundBarPosition(b * n) * size;
    if (xb - xa > kBarMeterMaximalSpan)
        return;
    const int32_t yLow = std::min(r.y1, r.y2), yHigh = std::max(r.y1, r.y2);
    for (int32_t x = xa; x <= xb; x += size) {
        if (size == 2)
            drawer.FillRectangle({x, yLow, x, yHigh}, colour, op);
        else
            drawer.FillRectangleGradient({x, r.y1, x + size - 2, r.y2}, colour, shade, 1, op);
    }
}
