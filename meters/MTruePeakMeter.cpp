// The true-peak source. MeasureChannel runs on the audio thread.
#include "meters/MTruePeakMeter.h"

namespace MMeters {

void MSourceTruePeak::Init(int32_t channelCount, double sampleRate)
{
    MSourcePeak::Init(channelCount, sampleRate);
    fMeasure.Init(sampleRate);
}

float MSourceTruePeak::MeasureChannel(int32_t channel, const float* samples, int32_t count)
{
    if (!samples)
        return fInitialValue;
    return fMeasure.MeasureChannel(channel, samples, count);
}

}  // namespace MMeters
