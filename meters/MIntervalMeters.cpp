// Interval sources, bars and graphs. ProcessValue, ProcessUpperValue,
// SetMaximum and PushHistory run on the audio thread.
#include "meters/MIntervalMeters.h"

#include <algorithm>
#include <cmath>


namespace MMeters {

void MSourceSingleValueInterval::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValue::Init(channelCount, sampleRate);
    // As the base does with the lower ring: one that is not in plain order
    // is discarded.
    if (fUpper.ring.position != 0) {
        fUpper.ring.values.clear();
        fUpper.ring.position = 0;
    }
    fUpper.Init(sampleRate);
}

void MSourceSingleValueInterval::Reset()
{
    MSourceSingleValue::Reset();
    fUpper.Reset(fInitialValue);
}

void MSourceSingleValueInterval::ClearHistory()
{
    MSourceSingleValue::ClearHistory();
    // OnUpperRing swaps the two rings around the call, so the base's main-ring operation runs once
    // on the lower ring and once on the upper one, keeping the two histories the same length and
    // position.
    OnUpperRing([&] { MSourceSingleValue::ClearHistory(); });
}

void MSourceSingleValueInterval::SetHistoryPosition(int32_t position)
{
    MSourceSingleValue::SetHistoryPosition(position);
    OnUpperRing([&] { MSourceSingleValue::SetHistoryPosition(position); });
}

void MSourceSingleValueInterval::SetHistoryLength(int32_t length)
{
    MSourceSingleValue::SetHistoryLength(length);
    OnUpperRing([&] { MSourceSingleValue::SetHistoryLength(length); });
}

double MSourceSingleValueInterval::GetPeakHold()
{
    // The upper value stands in for the peak hold, so the upper end of the bar and the bar's text
    // come from it.
    return std::sqrt(fUpper.squaredLevel.Get());
}

int32_t MSourceSingleValueInterval::GetIntervalHistory(int32_t which, std::vector<float>& list)
{
    if (which == 0)
        return GetHistory(list);
    int32_t position = 0;
    // The position the base returns for the swapped ring is the upper ring's start index.
    OnUpperRing([&] { position = MSourceSingleValue::GetHistory(list); });
    return position;
}

// Only the current lower value is stored; there is no hold and the count is not used, since the
// range computer already delivers settled values.
void MSourceSingleValueInterval::ProcessValue(double value, int32_t)
{
    fMain.squaredLevel = value * value;
}

void MSourceSingleValueInterval::ProcessUpperValue(double value, int32_t)
{
    fUpper.squaredLevel = value * value;
}

void MSourceSingleValueInterval::SetMaximum(double value, int32_t)
{
    // The maximum is set rather than accumulated; the loudness range source passes the range width
    // here.
    fMain.maximum = value;
}

void MSourceSingleValueInterval::PushHistory()
{
    MSourceSingleValue::PushHistory();
    // The base has already pushed the lower value; the upper one is transformed the same way so
    // both lines share one scale.
    const double upper = TransformForGraph(GetPeakHold());
    MHistoryRing& ring = fUpper.ring;
    // A ring without room is skipped, which also keeps the modulo below from dividing by zero.
    if (ring.Length() == 0)
        return;
    ring.values[ring.position] = static_cast<float>(upper);
    // The position wraps: with a length of 4, position 3 moves on to 0.
    ring.position = (ring.position + 1) % ring.Length();
}

void MSourceSingleValueInterval::ReserveUpperHistory(int32_t length, MSynchronizer* lock)
{
    ReserveRing(fUpper.ring, length, lock);
}

void MMeterInterval::SetBar(int32_t channel, double value, double heldPeak)
{
    // Channels outside 0..7 are ignored.
    if (channel < 0 || channel >= 8)
        return;
    // Each enabled colour style gets the span from the lower value to the upper value.
    if (fTwoColorRanges)
        SetRangeSpan(fBars2[channel], value, heldPeak);
    if (fThreeColorRanges)
        SetRangeSpan(fBars3[channel], value, heldPeak);
}

MTimeGraphInterval::MTimeGraphInterval(const MString& name) : MTimeGraph(name)
{
    // The layer draws two lines, the second one holding the lower history.
    fLayer.fHasSecond = true;
}

void MTimeGraphInterval::PrepareWidth(int32_t width, MSynchronizer* lock)
{
    MTimeGraph::PrepareWidth(width, lock);
    // Only an interval source has an upper ring; for any other source just the local list is
    // reserved.
    if (auto* source = dynamic_cast<MSourceSingleValueInterval*>(fSource))
        source->ReserveUpperHistory(width, lock);
    fUpperValues.reserve(width);
}

void MTimeGraphInterval::Update(int32_t width)
{
    if (!fSource)
        return;
    // Setting the length first resizes both rings together, so the two histories read back below
    // have equal lengths.
    fSource->SetHistoryLength(width);
    fStartIndex = fSource->GetIntervalHistory(0, fValues);
    fUpperStartIndex = fSource->GetIntervalHistory(1, fUpperValues);
    // The layer draws its first list as the upper line and its second one
    // as the lower line.
    Unroll(fUpperValues, fUpperStartIndex, fLayer.fDrawing);
    Unroll(fValues, fStartIndex, fLayer.fSecondDrawing);
}

}  // namespace MMeters
