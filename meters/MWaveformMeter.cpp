// The waveform source and view. ProcessPixel runs on the audio thread.
#include "meters/MWaveformMeter.h"

#include <algorithm>

namespace MMeters {

namespace {

// Line mode 1 and the band between both lines filled at full alpha.
constexpr int32_t kWaveformDrawingStyle = 33;

}  // namespace

MSourceWaveform::MSourceWaveform()
{
    fInitialValue = 0.0f;
    // It drives no bar.
    fChannelCapacity = 0;
}

void MSourceWaveform::ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount)
{
    float lo = 0, hi = 0;
    if (channels && count >= 1) {
        for (int32_t i = 0; i < channelCount; ++i) {
            const float* samples = channels[i];
            if (!samples)
                continue;
            const auto [low, high] = std::minmax_element(samples, samples + count);
            // The first channel sets both ends; the others widen them.
            lo = i == 0 ? *low : std::min(lo, *low);
            hi = i == 0 ? *high : std::max(hi, *high);
        }
    }
    ProcessValue((lo + 1.0f) * 0.5, count);
    ProcessUpperValue((hi + 1.0f) * 0.5, count);
}

void MViewWaveform::Create(const MString& name, const MString& title)
{
    MViewT<MSourceWaveform, MTimeGraphInterval>::Create(name, title);
    fGraph->fDrawingStyle = kWaveformDrawingStyle;
    fGraph->fLayer.fDrawingStyle = kWaveformDrawingStyle;
}

}  // namespace MMeters
