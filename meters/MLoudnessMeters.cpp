// The loudness sources and views. ProcessPixel and ProcessValue run on the
// audio thread; the rest on the main thread.
#include "meters/MLoudnessMeters.h"

#include <algorithm>

#include "gui/MMenu.h"
#include "io/MXMLItem.h"
#include "meters/MMeterMenus.h"

namespace MMeters {

// The source owns its measure through the pointer, and GetMeasure hands out a reference to it.
MSourceLoudnessEBU::MSourceLoudnessEBU() : fMeasure(std::make_unique<MLoudnessMeasure>())
{
    // Position 0 is the bottom of the scale, where FormatLoudnessPosition shows silence.
    fInitialValue = 0.0f;
}

MSourceLoudnessEBU::~MSourceLoudnessEBU() = default;

bool MSourceLoudnessEBU::HasStoredState(XMLStoreContext&)
{
    return true;
}

void MSourceLoudnessEBU::Store(XMLStoreContext& context)
{
    // Without an item nothing is read or written.
    if (!context.item)
        return;
    // The mode is only stored when modes can be chosen; on reading, a missing attribute leaves the
    // current mode unchanged.
    if (fModesSelectable) {
        if (context.IsWriting())
            context.item->SetAttribute(MString("Mode"), LoudnessModeName(fMeasure->GetMode()));
        else if (context.item->FindAttribute(MString("Mode")))
            fMeasure->SetMode(ParseLoudnessMode(context.item->GetAttribute(MString("Mode"), MString())));
    }
    // The switches are round-tripped through locals: written from the current values, or replaced
    // by what was read (prefiltering on, maximum detection off when absent). They are set back in
    // both cases; after writing they are unchanged.
    bool prefiltering = fMeasure->GetPrefiltering();
    bool detectMaximum = fDetectMaximum;
    StoreMeterSwitch(context, "Prefiltering", prefiltering, true);
    StoreMeterSwitch(context, "DetectMaximum", detectMaximum, false);
    fMeasure->SetPrefiltering(prefiltering);
    fDetectMaximum = detectMaximum;
}

void MSourceLoudnessEBU::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValue::Init(channelCount, sampleRate);
    fMeasure->Init(channelCount, sampleRate);
}

void MSourceLoudnessEBU::Reset()
{
    MSourceSingleValue::Reset();
    fMeasure->Reset();
}

MString MSourceLoudnessEBU::FormatValue(double value)
{
    return FormatLoudnessPosition(value, fRangeLow, fRangeHigh);
}

void MSourceLoudnessEBU::ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount)
{
    // Power to LU with the source's offset, then to a meter position, then into the hold logic.
    const double power = fMeasure->MeasurePower(channels, count, channelCount);
    ProcessValue(Position(LoudnessFromPower(power, fOffset)), count);
}

void MSourceLoudnessEBU::ProcessValue(double value, int32_t count)
{
    fMain.squaredLevel = value * value;
    fMain.holdCounter += count;
    // A higher value, or the hold length running out, replaces the held peak and restarts the hold
    // counter.
    if (value > fMain.heldPeak.Get() || fMain.holdCounter >= fMain.holdLength) {
        fMain.heldPeak = value;
        fMain.holdCounter = 0;
    }
    // With maximum detection the maximum only rises; without it, it follows the current value.
    fMain.maximum = fDetectMaximum ? std::max(fMain.maximum.Get(), value) : value;
}

void MSourceLoudnessRangeEBU::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValueInterval::Init(channelCount, sampleRate);
    // The base Init keeps the history rings in order; the range computer keeps the powers it has
    // collected.
    fRange.Init(channelCount, sampleRate);
}

void MSourceLoudnessRangeEBU::Reset()
{
    MSourceSingleValueInterval::Reset();
    fRange.Reset();
}

MString MSourceLoudnessRangeEBU::FormatValue(double value)
{
    // The value shown is the range width in LU, not a position.
    return FormatLoudnessRange(value);
}

void MSourceLoudnessRangeEBU::ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount)
{
    // The low and high powers only change when a 3 s window completes, so most blocks repeat the
    // last values.
    fRange.Process(channels, count, channelCount);
    const double low = LoudnessFromPower(fRange.GetLowPower(), fOffset);
    const double high = LoudnessFromPower(fRange.GetHighPower(), fOffset);
    // The maximum carries the range width in LU: a low of -12 and a high of -2 give 10.
    SetMaximum(high - low, count);
    // The lower value becomes the main channel, the upper one the upper channel.
    ProcessValue(Position(low), count);
    ProcessUpperValue(Position(high), count);
}

template <class View>
void MViewLoudnessEBUT<View>::UpdateMeterRanges()
{
    if (!this->fSource || !this->fMeter)
        return;
    // The meter's thresholds sit at -1 and +1 LU on the source's scale.
    const double low = this->fSource->fRangeLow, high = this->fSource->fRangeHigh;
    // With low -20 and high 10 the thresholds come to 19/30 = 0.633 and 21/30 = 0.7; values
    // outside the scale are clamped to 0..1.
    this->fMeter->fLowerThreshold = std::clamp((-1 - low) / (high - low), 0.0, 1.0);
    this->fMeter->fUpperThreshold = std::clamp((1 - low) / (high - low), 0.0, 1.0);
}

template <class View>
void MViewLoudnessEBUMT<View>::Create(const MString& name, const MString& title)
{
    View::Create(name, title);
    // The thresholds come from the loudness range.
    UseThreeColorRanges(*this->fMeter, this->fMeter->fLowerThreshold, this->fMeter->fUpperThreshold);
    this->UpdateMeterRanges();
}

template <class View>
void MViewLoudnessMenu<View>::FillContextMenu(MMenu* menu)
{
    if (!this->fSource)
        return;
    MLoudnessMeasure& measure = this->fSource->GetMeasure();
    // The mode items appear only on a source whose mode can be chosen.
    if (this->fSource->fModesSelectable) {
        const int32_t mode = measure.GetMode();
        AddMeterMenuCheckItem(menu, kCommandMomentary, "Momentary loudness", "Uses 0.4 seconds integration window",
                              mode == kLoudnessMomentary);
        AddMeterMenuCheckItem(menu, kCommandShortTerm, "Short-term loudness", "Uses 3 seconds integration window",
                              mode == kLoudnessShortTerm);
        AddMeterMenuCheckItem(menu, kCommandIntegrated, "Integrated loudness", "Infinite integration with gating",
                              mode == kLoudnessIntegrated);
        menu->AddSeparator();
    }
    AddMeterMenuCheckItem(menu, kCommandPrefiltering, "Loudness prefiltering",
                          "EBU standard prefiltering simulating human loudness perception", measure.GetPrefiltering());
    AddMeterMenuCheckItem(menu, kCommandDetectMaximum, "Detect maximum",
                          "Displays maximum instead of current loudness value", this->fSource->fDetectMaximum);
}

template <class View>
bool MViewLoudnessMenu<View>::OnContextMenuCommand(MMenu*, int32_t id)
{
    if (!this->fSource)
        return false;
    MLoudnessMeasure& measure = this->fSource->GetMeasure();
    switch (id) {
    case kCommandMomentary:
    case kCommandShortTerm:
    case kCommandIntegrated:
        // The mode is the offset from kCommandMomentary, so the three mode commands must follow
        // one another in the order of MLoudnessMode: 0, 1 and 2.
        measure.SetMode(id - kCommandMomentary);
        return true;
    case kCommandPrefiltering:
        measure.SetPrefiltering(!measure.GetPrefiltering());
        return true;
    case kCommandDetectMaximum:
        // Only a flag is changed; ProcessValue reads it in its next call.
        this->fSource->fDetectMaximum = !this->fSource->fDetectMaximum;
        return true;
    default:
        return false;
    }
}

// The templates are defined in this file, so only the combinations instantiated here can be used
// elsewhere; the loudness range view gets the colour ranges but no context menu.
template class MViewLoudnessEBUT<MViewMT<MSourceLoudnessEBU, MMeterClassic, MTimeGraphSingle>>;
template class MViewLoudnessEBUMT<MViewMT<MSourceLoudnessEBU, MMeterClassic, MTimeGraphSingle>>;
template class MViewLoudnessMenu<MViewLoudnessEBUMT<MViewMT<MSourceLoudnessEBU, MMeterClassic, MTimeGraphSingle>>>;
template class MViewLoudnessEBUT<MViewMT<MSourceLoudnessRangeEBU, MMeterInterval, MTimeGraphInterval>>;
template class MViewLoudnessEBUMT<MViewMT<MSourceLoudnessRangeEBU, MMeterInterval, MTimeGraphInterval>>;

}  // namespace MMeters
