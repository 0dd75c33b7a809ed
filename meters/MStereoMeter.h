#pragma once
// The stereo meter: how wide the output's stereo image is, from mono (0)
// through full stereo (0.75) to out of phase (1), from the peaks of the mid
// and the side signal, optionally K-weighted. ProcessPixel and ProcessValue
// run on the audio thread.

#include "dsp/MSlidingWindow.h"
#include "meters/MMeterView.h"
#include "meters/MRelaxed.h"

namespace MMeters {

class MSourceStereo : public MSourceSingleValue {
public:
    MSourceStereo();

    bool HasStoredState(XMLStoreContext& context) override;
    // "Prefiltering": 0 only when off, on when absent.
    void Store(XMLStoreContext& context) override;
    void Init(int32_t channelCount, double sampleRate) override;
    // "mono", a percentage of full stereo, or "out".
    MString FormatValue(double value) override;
    // Nothing with fewer than two channels.
    void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount) override;
    // The level is the RMS of the pixel values over 0.4 s.
    void ProcessValue(double value, int32_t count) override;

    // Written on the main thread, read once per pixel.
    MRelaxed<bool> fPrefiltering{true};

private:
    MStereoWidthMeasure fWidth;
    MSlidingWindow fWindow;
};

class MMeterStereo : public MMeterClassic {
public:
    explicit MMeterStereo(const MString& name);
    // Green to 0.5, blue to 0.75, red above.
    void SetBar(int32_t channel, double value, double heldPeak) override;
};

class MViewStereo : public MViewMT<MSourceStereo, MMeterStereo, MTimeGraphSingle> {
public:
    static constexpr int32_t kCommandPrefiltering = 110;

    void FillContextMenu(MMenu* menu) override;
    bool OnContextMenuCommand(MMenu* menu, int32_t id) override;
};

}  // namespace MMeters
