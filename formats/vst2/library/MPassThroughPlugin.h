#pragma once

#include <cstdint>

#include "core/MArray.h"
#include "plugin/MAudioPlugin.h"

// The effect the library carries until the product's own is built in: a
// stereo pass-through with output gain, polarity and a delay reported as
// latency, enough for a host to exercise every road of the adapter.
class MPassThroughPlugin final : public MAudioPlugin {
public:
    enum : int32_t { kGain, kPolarity, kDelay, kParameterCount };
    static constexpr int32_t kMaxDelay = 4096;

    MPassThroughPlugin();

    void Store(XMLStoreContext& context) override;
    int32_t GetInternalLatency() override;
    void InitProcessing() override;
    void Process(float** inputs, float** outputs, int32_t samples) override;

private:
    // The host parameter road: the plug-in object's own operations clamp and
    // guard, then reach these.
    class Parameters final : public MAudioPluginParameterRegistry {
    public:
        explicit Parameters(MPassThroughPlugin& plugin) noexcept : fPlugin(plugin) {}
        void SetParameter(int32_t index, uint8_t quiet, double value) override;
        void SetParameterIfChanged(int32_t index, uint8_t quiet, double value) override;
        double GetParameter(int32_t index) override;
        MString GetParameterName(int32_t index) override;
        MString GetParameterID(int32_t index) override;
        MString GetParameterValueName(int32_t index) override;
        MString GetParameterValueNameFrom01(int32_t index, double value) override;
        double ParseParameterValueName(int32_t index, const MString& text) override;
        MString GetParameterUnitsName(int32_t index) override;
        int32_t GetParameterType(int32_t index) override;
        double GetParameterDefaultValue(int32_t index) override;
        int32_t GetAdapterCount() override { return 0; }
        double GetAdapterParameter(int32_t, int32_t) override { return 0.0; }
        void SetAdapterParameter(int32_t, int32_t, uint8_t, double) override {}
        void SetAdapterParameterInterpolation(int32_t, int32_t, bool) override {}

    private:
        MPassThroughPlugin& fPlugin;
    };

    static void CheckParameter(int32_t index);
    int32_t DelaySamples() const noexcept;

    double fValues[kParameterCount];
    Parameters fParameters{*this};
    MArray<float> fDelayLines[2];
    int32_t fDelayPosition = 0;
};
