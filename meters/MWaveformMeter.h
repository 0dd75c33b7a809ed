#pragma once
// The waveform view: per time-graph pixel the smallest and the largest
// sample of all channels, drawn as a band from -1 (bottom) to +1 (top). No
// bar meter and no menu. ProcessPixel runs on the audio thread.

#include "meters/MIntervalMeters.h"
#include "meters/MMeterView.h"

namespace MMeters {

class MSourceWaveform : public MSourceSingleValueInterval {
public:
    MSourceWaveform();
    void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount) override;
};

class MViewWaveform : public MViewT<MSourceWaveform, MTimeGraphInterval> {
public:
    // The graph (named by the title) fills the band: drawing style 33.
    void Create(const MString& name, const MString& title) override;
};

}  // namespace MMeters
