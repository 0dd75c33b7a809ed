/*
 * Lays out and drives the classic bar meters. CreatePanel builds a panel with a name, an optional
 * value button and up to eight MBarMeter controls, each holding the addresses of this meter's
 * range objects. Update reads the source, maps its values through TransformForMeter and
 * AdjustValue, and SetBar writes them into those ranges, so invalidated bars redraw them.
 * UpdateLayout pushes visibility, size and thresholds into the same ranges. MMeterFromTop and
 * MMeterFromZero override SetBar to fill from the top or from the zero position, using the range
 * helpers at the end.
 */
#include "meters/MMeterBars.h"

#include <algorithm>

#include "gui/MGUIMessage.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "io/MXMLItem.h"
#include "meters/MMeterSources.h"
#include "meters/MMetersContainer.h"

namespace MMeters {

MMeterBase::MMeterBase(const MString& name) : fName(name) {}
MMeterBase::~MMeterBase() = default;

// The base keeps only the count and ignores the sample rate.
void MMeterBase::SetChannelCount(int32_t channelCount, double)
{
    fChannelCount = channelCount;
}

void MMeterBase::SetVisible(bool visible)
{
    fVisible = visible;
}

void MMeterBase::ResetSource()
{
    if (fSource)
        fSource->Reset();
}

MString MMeterBase::FormatValue(double value)
{
    return fSource ? fSource->FormatValue(value) : MString();
}

void MMeterBase::Store(XMLStoreContext& context)
{
    // Nothing is written or read when there is no source or item, or when the source reports no
    // state of its own.
    if (!fSource || !context.item || !fSource->HasStoredState(context))
        return;
    // The sub-context keeps the read or write mode. Its item is the "Source" child, created when
    // writing; when reading, an absent child leaves the source's current settings alone.
    XMLStoreContext sourceContext{context.mode, nullptr};
    if (context.IsWriting()) {
        sourceContext.item = context.item->GetOrCreateSubItem("Source");
    } else {
        sourceContext.item = context.item->FindFirstSubItem("Source");
        if (!sourceContext.item)
            return;
    }
    fSource->Store(sourceContext);
}

// --- MMeterClassic ------------------------------------------------------------------------------

MMeterClassic::MMeterClassic(const MString& name) : MMeter(name)
{
    // The second colour index of the three-colour ranges starts at 3. BuildPanel sets all three
    // indices again when three-colour ranges are on.
    for (int32_t i = 0; i < 8; ++i) {
        fBars3[i].styleColour2 = 3;
        fMarks3[i].styleColour2 = 3;
    }
}

MMeterClassic::~MMeterClassic() = default;

MBarMeter* MMeterClassic::GetBar(int32_t channel) const noexcept
{
    // Null for a channel outside 0..7, or for one BuildPanel did not create because the source has
    // fewer channels.
    return channel >= 0 && channel < 8 ? fBarControls[channel] : nullptr;
}

MPanel* MMeterClassic::CreatePanel(MControl* parent)
{
    fPanel = new MPanel(parent, fName, false);
    BuildPanel();
    return fPanel;
}

void MMeterClassic::BuildPanel()
{
    // Without a container the panel gets a value text, vertical bars, and an 80-wide name in the
    // horizontal case. Per-channel texts need a container asking for them and a source with more
    // than one channel.
    const bool horizontal = fContainer && fContainer->fHorizontalBars;
    const bool valueText = !fContainer || fContainer->fValueText;
    const int32_t capacity = fSource ? fSource->GetChannelCapacity() : 1;
    const bool perChannelTexts = fContainer && fContainer->fPerChannelValueTexts && capacity > 1;
    if (!fName.IsEmpty()) {
        auto* name = new MStatic(fPanel, "name", MContent::FromText(fName));
        if (horizontal) {
            name->SetMinimalSize({fContainer ? fContainer->fNameWidth : 80, 0});
            (new MLayoutLeft(fPanel))->AddControl(name);
        } else {
            (new MLayoutTop(fPanel))->AddControl(name);
        }
    }
    // There is a shared value button only when per-channel texts are off; otherwise each bar gets
    // its own text through its constructor flag.
    if (valueText && !perChannelTexts) {
        fValueButton = new MButton(fPanel, "Content", MContent::FromText(" "));
        fValueButton->SetMinimalSize({40, 16});
        if (!horizontal)
            fValueButton->SetLayoutRatio({100, 0});
        // A plain click refreshes the views and a Command-click resets the source; a right click
        // fires fNotify.
        fValueButton->OnClick.AddHandler(this, &MMeterClassic::OnValueClick);
        fValueButton->OnRightClick.AddHandler(this, &MMeterClassic::OnValueRightClick);
        if (horizontal)
            (new MLayoutRight(fPanel))->AddControl(fValueButton);
        else
            (new MLayoutBottom(fPanel))->AddControl(fValueButton);
    }
    // Horizontal bars stack vertically, and vertical bars stand side by side.
    MLayout* bars = horizontal ? static_cast<MLayout*>(new MLayoutVertical(fPanel))
                               : static_cast<MLayout*>(new MLayoutHorizontal(fPanel));
    // One bar is made per source channel, up to eight, and bars beyond fChannelCount start hidden.
    // Each bar is given the addresses of this channel's ranges, so later SetBar calls only change
    // those members.
    for (int32_t i = 0; i < std::min(capacity, int32_t(8)); ++i) {
        auto* bar = new MBarMeter(fPanel, MString("Channel") + MString::FromInteger(i), perChannelTexts, horizontal,
                                  0, horizontal ? 40 : 0, horizontal ? 0 : 16);
        fBarControls[i] = bar;
        bar->OnRightClick.AddHandler(this, &MMeterClassic::OnBarRightClick);
        bar->SetVisible(i < fChannelCount);
        if (fTwoColorRanges) {
            bar->ranges.Add(&fBars2[i]);
            bar->ranges.Add(&fMarks2[i]);
        }
        if (fThreeColorRanges) {
            // The bar and its held-peak mark both get colour indices 1, 3 and 2.
            for (MBarMeter::Range3Colors* range : {&fBars3[i], &fMarks3[i]}) {
                range->styleColour1 = 1;
                range->styleColour2 = 3;
                range->styleColour3 = 2;
                bar->ranges.Add(range);
            }
        }
        bars->AddControl(bar);
    }
}

void MMeterClassic::OnBarRightClick(MOnClickParams*)
{
    fNotify.Fire(MOnNotifyParams(nullptr, this));
}

void MMeterClassic::OnValueRightClick(MOnClickParams*)
{
    fNotify.Fire(MOnNotifyParams(nullptr, this));
}

void MMeterClassic::OnValueClick(MOnClickParams*)
{
    if (fValueButton && (fValueButton->GetKeyModifiers() & kModCommand))
        ResetSource();
    else if (fContainer)
        fContainer->RefreshMeterViews();
}

void MMeterClassic::UpdateLayout()
{
    if (!fPanel)
        return;
    // A disabled meter hides its whole panel.
    fPanel->SetVisible(fEnabled);
    const int32_t capacity = fSource ? fSource->GetChannelCapacity() : 1;
    // The panel gets 50 per shown channel, but at least 100. For example, 5 channels give 250 and
    // 2 channels give 100; a one-channel source always gives 100.
    const int32_t size = std::max(int32_t(100), std::min(capacity, fChannelCount) * 50);
    const bool horizontal = fContainer && fContainer->fHorizontalBars;
    fPanel->SetMinimalSize(horizontal ? MVector2DT<int>{0, size} : MVector2DT<int>{size, 0});
    for (int32_t i = 0; i < 8; ++i) {
        if (!fBarControls[i])
            continue;
        fBarControls[i]->SetVisible(i < fChannelCount);
        // Thresholds reach the ranges only here, so a change to fLowerThreshold or fUpperThreshold
        // shows after the next UpdateLayout.
        fBars2[i].threshold = fMarks2[i].threshold = fUpperThreshold;
        fBars3[i].threshold1 = fMarks3[i].threshold1 = fLowerThreshold;
        fBars3[i].threshold2 = fMarks3[i].threshold2 = fUpperThreshold;
    }
}

void MMeterClassic::Update()
{
    if (!fSource)
        return;
    const int32_t capacity = fSource->GetChannelCapacity();
    if (capacity < 1)
        return;
    // A one-channel source drives bar 0 from its joined value and held peak. A source of two or
    // more channels drives each shown bar from its channel getters instead.
    if (capacity == 1) {
        SetBar(0, AdjustValue(fSource->TransformForMeter(fSource->GetValue())),
               AdjustValue(fSource->TransformForMeter(fSource->GetPeakHold())));
    }
    // The value button shows the formatted overall maximum, not the current level.
    if ((!fContainer || fContainer->fValueText) && fValueButton)
        fValueButton->SetContent(MContent::FromText(FormatValue(fSource->GetMax())));
    if (capacity >= 2) {
        for (int32_t i = 0; i < std::min(fChannelCount, int32_t(8)); ++i) {
            SetBar(i, AdjustValue(fSource->TransformForMeter(fSource->GetChannelValue(i))),
                   AdjustValue(fSource->TransformForMeter(fSource->GetChannelPeakHold(i))));
        }
    }
    if (fContainer && fContainer->fPerChannelValueTexts) {
        for (int32_t i = 0; i < std::min(fChannelCount, int32_t(8)); ++i) {
            if (fBarControls[i] && fBarControls[i]->textButton)
                fBarControls[i]->textButton->SetContent(
                    MContent::FromText(fSource->FormatValue(fSource->GetChannelMax(i))));
        }
    }
    // Every created bar is invalidated, whether shown or hidden.
    for (MBarMeter* bar : fBarControls) {
        if (bar)
            bar->Invalidate();
    }
}

void MMeterClassic::SetBar(int32_t channel, double value, double heldPeak)
{
    if (channel < 0 || channel >= 8)
        return;
    // In position mode the range starts and ends at the value, so only the spot at the value is
    // lit; a filled bar runs from 0.
    const double start = fBarMode == kBarPosition ? value : 0.0;
    if (fTwoColorRanges) {
        fBars2[channel].fromSource.own = start;
        fBars2[channel].toSource.own = value;
        // The held peak is drawn as a zero-width range at heldPeak.
        fMarks2[channel].fromSource.own = heldPeak;
        fMarks2[channel].toSource.own = heldPeak;
    }
    if (fThreeColorRanges) {
        fBars3[channel].fromSource.own = start;
        fBars3[channel].toSource.own = value;
        fMarks3[channel].fromSource.own = heldPeak;
        fMarks3[channel].toSource.own = heldPeak;
    }
}

// The colour indices of a range, the explicit colours off.
void SetRangeColours(MBarMeter::Range2Colors& range, int32_t first, int32_t second)
{
    range.styleColour1 = first;
    range.styleColour2 = second;
    range.colour1.alpha = range.colour2.alpha = 0;
}

void SetRangeColours(MBarMeter::Range3Colors& range, int32_t first, int32_t second, int32_t third)
{
    range.styleColour1 = first;
    range.styleColour2 = second;
    range.styleColour3 = third;
    range.colour1.alpha = range.colour2.alpha = range.colour3.alpha = 0;
}

void SetRangeSpan(MBarMeter::RangeBase& range, double from, double to)
{
    range.fromSource.own = from;
    range.toSource.own = to;
}

void UseThreeColorRanges(MMeterClassic& meter, double lower, double upper)
{
    // Two-colour ranges are switched off because SetBar and BuildPanel fill both kinds when both
    // flags are set. The thresholds reach the ranges at the next UpdateLayout.
    meter.fTwoColorRanges = false;
    meter.fThreeColorRanges = true;
    meter.fLowerThreshold = lower;
    meter.fUpperThreshold = upper;
}

void SetThreeColorRangeColours(MMeterClassic& meter, int32_t channel, int32_t first, int32_t second, int32_t third)
{
    // A channel outside 0..7 is ignored.
    if (channel < 0 || channel >= 8)
        return;
    SetRangeColours(meter.fBars3[channel], first, second, third);
    SetRangeColours(meter.fMarks3[channel], first, second, third);
}

void MMeterFromTop::SetBar(int32_t channel, double value, double heldPeak)
{
    if (channel < 0 || channel >= 8)
        return;
    if (fTwoColorRanges) {
        SetRangeColours(fBars2[channel], 2, 1);
        // The filled part runs from 0.01 above the value to 1.01, past the top of the scale, so
        // the bar hangs down from the top. For example, value 0.7 lights 0.71..1.01.
        SetRangeSpan(fBars2[channel], value + 0.01, 1.01);
        SetRangeColours(fMarks2[channel], 2, 1);
        SetRangeSpan(fMarks2[channel], heldPeak + 0.01, heldPeak + 0.01);
    }
    if (fThreeColorRanges) {
        SetRangeColours(fBars3[channel], 2, 4, 1);
        SetRangeSpan(fBars3[channel], value + 0.01, 1.01);
        SetRangeColours(fMarks3[channel], 2, 4, 1);
        SetRangeSpan(fMarks3[channel], heldPeak + 0.01, heldPeak + 0.01);
    }
}

MMeterFromZero::MMeterFromZero(const MString& name) : MMeterClassic(name)
{
    fThreeColorRanges = true;
}

void MMeterFromZero::UpdateLayout()
{
    // The zero position is the source's initial value on the 0..1 scale. The thresholds sit at
    // half of it and at its mirror: zero 0.6 gives 0.3 and 0.7.
    const double zero = fSource ? fSource->fInitialValue : 0.0;
    fZeroPosition = zero;
    fLowerThreshold = 0.5 * zero;
    fUpperThreshold = 1.0 - 0.5 * zero;
    // The base then copies these thresholds into the ranges and applies visibility and size.
    MMeterClassic::UpdateLayout();
}

void MMeterFromZero::SetBar(int32_t channel, double value, double heldPeak)
{
    if (channel < 0 || channel >= 8 || !fThreeColorRanges)
        return;
    SetRangeColours(fBars3[channel], 2, 1, 2);
    // Below zero the bar runs from just above the value up to zero; above zero it runs from zero
    // to just below the value. With zero 0.6, value 0.3 gives 0.31..0.6 and value 0.8 gives
    // 0.6..0.79.
    if (fZeroPosition > value)
        SetRangeSpan(fBars3[channel], value + 0.01, fZeroPosition);
    else
        SetRangeSpan(fBars3[channel], fZeroPosition, value - 0.01);
    SetRangeColours(fMarks3[channel], 2, 1, 2);
    // The held-peak mark is a zero-width range exactly at heldPeak, without the 0.01 offset.
    SetRangeSpan(fMarks3[channel], heldPeak, heldPeak);
}

}  // namespace MMeters
