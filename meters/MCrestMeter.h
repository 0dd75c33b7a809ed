#pragma once
// The crest meter: how far a signal's peaks stand above its RMS, per
// channel and overall, as a bar hanging from the top of a -40..0 dB scale
// and its history. The context menu chooses the RMS window and switches the
// prefilter. MeasureChannel and ProcessValue run on the audio thread.

#include "meters/MCrestMeasure.h"
#include "meters/MMeterView.h"

namespace MMeters {

class MSourceCrest : public MSourceSingleValueMultiChannelMinimize {
public:
    MSourceCrest();

    bool HasStoredState(XMLStoreContext& context) override;
    // "Prefiltering" (0 only when off; on when absent) and "RMSLength"
    // (only when not 0.1; clamped to 1 ms .. 1 s when read).
    void Store(XMLStoreContext& context) override;
    void Init(int32_t channelCount, double sampleRate) override;
    float MeasureChannel(int32_t channel, const float* samples, int32_t count) override;
    // The crest factor of the smallest channel result, held for the hold
    // length like a peak.
    void ProcessValue(double value, int32_t count) override;
    // The held value: the bar's text shows it.
    double GetMax() override;

    MCrestMeasure fMeasure;
};

class MMeterCrest : public MMeterFromTop {
public:
    explicit MMeterCrest(const MString& name);
    // From the top; shape-coloured below 0.75, green to 0.85, red above.
    void SetBar(int32_t channel, double value, double heldPeak) override;
};

class MViewCrest : public MViewMT<MSourceTransformLog2<MSourceCrest>, MMeterCrest, MTimeGraphSingle> {
public:
    static constexpr int32_t kCommandWindow1ms = 100;
    static constexpr int32_t kCommandWindow1000ms = 103;
    static constexpr int32_t kCommandPrefiltering = 110;

    void Create(const MString& name, const MString& title) override;
    void FillContextMenu(MMenu* menu) override;
    bool OnContextMenuCommand(MMenu* menu, int32_t id) override;
};

}  // namespace MMeters
