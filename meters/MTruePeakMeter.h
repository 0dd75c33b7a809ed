#pragma once
// The true-peak meter: the peak source measuring each channel's block after
// oversampling to at least 192 kHz, as a bar without history.
// MeasureChannel runs on the audio thread.

#include "meters/MMeterView.h"
#include "meters/MTruePeakMeasure.h"

namespace MMeters {

class MSourceTruePeak : public MSourcePeak {
public:
    void Init(int32_t channelCount, double sampleRate) override;
    float MeasureChannel(int32_t channel, const float* samples, int32_t count) override;

    MTruePeakMeasure fMeasure;
};

using MViewTruePeak = MViewM<MSourceTransformLog1<MSourceTruePeak>, MMeterClassic>;

}  // namespace MMeters
