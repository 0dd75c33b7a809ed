#pragma once
// The "Tremolo settings" window of an ADSR: depth, rate, fade-in, tempo sync,
// the stages the tremolo acts in, a random initial phase and the tremolo's
// signal-generator shape. It edits the ADSR in place (no Ok or Cancel); the
// value controls report through the ADSR editor, the behaviour switches only
// rebuild the ADSR's envelope.

#include <memory>

#include "gui/MWindow.h"
#include "values/MValueUnits.h"

class MADSR;
class MADSREditor;
class MSignalGeneratorEditor;

class MADSRTremoloShapeSettings : public MWindow {
public:
    // The rate's range and default, in log10 Hz: 0.01 Hz to 100 Hz, 6 Hz.
    static constexpr double kRateMinimum = -2;
    static constexpr double kRateMaximum = 2;
    static constexpr double kRateDefault = 0.7781512503836436;

    // valueControlKind as CreateValueControl takes it.
    MADSRTremoloShapeSettings(MADSREditor* editor, MADSR* adsr, int32_t valueControlKind);
    ~MADSRTremoloShapeSettings() override;

    MValuePercents& GetDepth() { return fDepth; }
    MValueFrequencyLog& GetRate() { return fRate; }
    MValueTimeMS& GetFadeIn() { return fFadeIn; }
    MSignalGeneratorEditor* GetShapeEditor() const { return fShape; }

private:
    void OnValueChange(MOnNotifyParams*);
    void OnBehaviourChange(MOnNotifyParams*);

    MADSREditor* fEditor;
    MADSR* fADSR;
    MValueTimeMS fFadeIn;
    MValueFrequencyLog fRate;
    MValuePercents fDepth;
    MSignalGeneratorEditor* fShape = nullptr;
};
