#pragma once
// The EBU loudness views: momentary, short-term or integrated loudness as a
// bar and a history in LU on a -36..+18 LU scale (0 LU = -23 LUFS), and the
// loudness range as an interval bar and band with its width as the value
// text. ProcessPixel and ProcessValue run on the audio thread.

#include <memory>

#include "meters/MIntervalMeters.h"
#include "meters/MLoudnessMeasure.h"
#include "meters/MMeterView.h"

namespace MMeters {

// A loudness L (LU) is shown as max(0, (L - low) / (high - low)).
template <class Base>
class MSourceLoudnessEBUBaseT : public Base {
public:
    double Position(double loudness) const noexcept { return LoudnessPosition(loudness, fRangeLow, fRangeHigh); }

    double fRangeLow = -36.0;
    double fRangeHigh = 18.0;
    double fOffset = 0.0;
};

class MSourceLoudnessEBU : public MSourceLoudnessEBUBaseT<MSourceSingleValue> {
public:
    MSourceLoudnessEBU();
    ~MSourceLoudnessEBU() override;

    bool HasStoredState(XMLStoreContext& context) override;
    // "Mode" by name, "Prefiltering" (0 only when off), "DetectMaximum" (1
    // only when on).
    void Store(XMLStoreContext& context) override;
    void Init(int32_t channelCount, double sampleRate) override;
    // Also empties the windows and starts a new integration.
    void Reset() override;
    // "silence", or the loudness in LU with one digit.
    MString FormatValue(double value) override;
    void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount) override;
    void ProcessValue(double value, int32_t count) override;

    MLoudnessMeasure& GetMeasure() noexcept { return *fMeasure; }

    const bool fModesSelectable = true;
    MRelaxed<bool> fDetectMaximum{false};

private:
    // Large (the integrated loudness keeps an hour of block powers).
    std::unique_ptr<MLoudnessMeasure> fMeasure;
};

class MSourceLoudnessRangeEBU : public MSourceLoudnessEBUBaseT<MSourceSingleValueInterval> {
public:
    void Init(int32_t channelCount, double sampleRate) override;
    void Reset() override;
    // "silence", or the range in LU with one digit.
    MString FormatValue(double value) override;
    void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount) override;

private:
    MLoudnessRangeMeasure fRange;
};

// Views over a loudness source: the bar is green between -1 and +1 LU.
template <class View>
class MViewLoudnessEBUT : public View {
public:
    virtual void UpdateMeterRanges();
};

template <class View>
class MViewLoudnessEBUMT : public MViewLoudnessEBUT<View> {
public:
    void Create(const MString& name, const MString& title) override;
};

// The mode, prefilter and detect-maximum menu.
template <class View>
class MViewLoudnessMenu : public View {
public:
    static constexpr int32_t kCommandMomentary = 100;
    static constexpr int32_t kCommandShortTerm = 101;
    static constexpr int32_t kCommandIntegrated = 102;
    static constexpr int32_t kCommandPrefiltering = 110;
    static constexpr int32_t kCommandDetectMaximum = 111;

    void FillContextMenu(MMenu* menu) override;
    bool OnContextMenuCommand(MMenu* menu, int32_t id) override;
};

using MViewLoudnessEBU =
    MViewLoudnessMenu<MViewLoudnessEBUMT<MViewMT<MSourceLoudnessEBU, MMeterClassic, MTimeGraphSingle>>>;

class MViewLoudnessRangeEBU
    : public MViewLoudnessEBUMT<MViewMT<MSourceLoudnessRangeEBU, MMeterInterval, MTimeGraphInterval>> {};

extern template class MViewLoudnessEBUT<MViewMT<MSourceLoudnessEBU, MMeterClassic, MTimeGraphSingle>>;
extern template class MViewLoudnessEBUMT<MViewMT<MSourceLoudnessEBU, MMeterClassic, MTimeGraphSingle>>;
extern template class MViewLoudnessMenu<MViewLoudnessEBUMT<MViewMT<MSourceLoudnessEBU, MMeterClassic, MTimeGraphSingle>>>;
extern template class MViewLoudnessEBUT<MViewMT<MSourceLoudnessRangeEBU, MMeterInterval, MTimeGraphInterval>>;
extern template class MViewLoudnessEBUMT<MViewMT<MSourceLoudnessRangeEBU, MMeterInterval, MTimeGraphInterval>>;

}  // namespace MMeters
