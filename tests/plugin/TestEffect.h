/*
 * MTestEffect is a gain effect with eleven parameter declarations: float, curved float, integer,
 * enum, bool, group with switch, group end, text and non-automatable. It also keeps counters of
 * Initialize, ApplyParameterChanges and Process calls that tests read directly.
 * TestEffectInterface is its product interface function: given no object it creates one, unless a
 * static switch makes creation fail, and then handles or dispatches the code. The static counter
 * and switches are shared by every instance and every test, so a test that sets a switch has to
 * clear it again. TestProductDescription supplies the identity the tests build their plug-in
 * objects with.
 */
#pragma once
// A small effect of our own behind the product interface: a gain stage with
// a handful of declarations of every kind, counters of what the host asked
// of it, and switches that make its creation fail.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plugin/MPlugin.h"
#include "plugin/MProductDescription.h"
#include "values/MPluginParameterInfo.h"

class MTestEffect : public MAudioEffectPlugin {
public:
    enum Index : int32_t {
        kGain = 0,
        kMix,
        kSteps,
        kMode,
        kFilter,
        kCutoff,
        kBandOn,
        kFilterEnd,
        kComment,
        kHidden,
        kDrive,
        kCount
    };

    // Instances alive; switches for the failing creation paths.
    static int& LiveCount()
    {
        static int count = 0;
        return count;
    }
    static bool& FailCreation()
    {
        static bool fail = false;
        return fail;
    }
    static bool& HideDescription()
    {
        static bool hide = false;
        return hide;
    }

    MTestEffect()
    {
        // Raised here and lowered in the destructor, so it is back to zero once every instance
        // made through the interface has been deleted.
        ++LiveCount();
        static const char* const kModes[] = {"Clean", "Warm", "Hot"};
        fParameters[kGain].SetFloat("Gain", "Gain", "Output gain", "", nullptr, -24.0, 24.0, 0.0);
        fParameters[kMix].SetFloat("Mix", "Mix", "Dry/wet", "", nullptr, 0.0, 100.0, 100.0);
        fParameters[kMix].curve = MPluginParameterInfo::CurveSquare;
        fParameters[kSteps].SetInteger("Steps", "Steps", "", 1, 16, 4, "", nullptr);
        fParameters[kMode].SetEnum("Mode", "Mode", "", kModes, 3, 1, nullptr, 0);
        // The group header's switch writes to fFilterOn with default 1; Cutoff and Band are
        // declared between it and the kFilterEnd marker.
        MPluginParameterInfo& filter = fParameters[kFilter];
        filter.kind = MPluginParameterInfo::KindGroup;
        filter.name = "Filter";
        filter.id = "Filter";
        filter.groupSwitch.onOff = &fFilterOn;
        filter.groupSwitch.defaultValue = 1;
        filter.SetFlag(MPluginParameterInfo::FlagStoresCollapsed, true);
        fParameters[kCutoff].SetFloat("Cutoff", "Cutoff", "", "", nullptr, 20.0, 20000.0, 1000.0);
        fParameters[kCutoff].SetFlag(MPluginParameterInfo::FlagMarksEffect, false);
        fParameters[kBandOn].SetBool("Band", "Band", "", false, 0);
        MPluginParameterInfo& end = fParameters[kFilterEnd];
        end.kind = MPluginParameterInfo::KindGroup;
        end.name = "Filter end";
        end.id = "FilterEnd";
        end.SetFlag(MPluginParameterInfo::FlagGroupEnd, true);
        fParameters[kComment].kind = MPluginParameterInfo::KindText;
        fParameters[kComment].name = "Comment";
        fParameters[kComment].id = "Comment";
        fParameters[kHidden].SetFloat("Hidden", "Hidden", "", "", nullptr, 0.0, 1.0, 0.25);
        fParameters[kHidden].SetFlag(MPluginParameterInfo::FlagAutomatable, false);
        fParameters[kDrive].SetFloat("Drive", "Drive", "", "", nullptr, 0.0, 1.0, 0.5);
        fDescription.parameters = fParameters;
        // kCount is 11, one past kDrive.
        fDescription.parameterCount = kCount;
    }
    ~MTestEffect() override { --LiveCount(); }

    void Initialize() override { ++fInitializeCount; }
    void ParameterChanged(int32_t index) override { fLastChanged = index; }
    void ApplyParameterChanges() override
    {
        ++fApplyCount;
        // Converts the Gain value from decibels to a factor: 0 dB gives 1.0, +6 dB about 1.995,
        // -24 dB about 0.063.
        fGainFactor = std::pow(10.0, fParameters[kGain].value / 20.0);
    }
    int32_t InitProcessing(uint32_t channels, double sampleRate) override
    {
        fChannels = channels;
        fSampleRate = sampleRate;
        return 0;
    }
    void Process(MPluginProcessInfo* info, float** inputs, float** outputs, uint32_t samples) override
    {
        // A null info leaves a default-constructed record.
        fLastInfo = info ? *info : MPluginProcessInfo();
        fProcessedSamples += samples;
        ++fProcessCalls;
        // Only channels 0 and 1 are touched, whatever fChannels holds.
        for (uint32_t c = 0; c < 2; ++c) {
            // Rendered as an instrument (no inputs at all): silence.
            if (!inputs && outputs[c])
                std::fill(outputs[c], outputs[c] + samples, 0.0f);
            // A channel with a missing input or output buffer is skipped, so its output keeps
            // whatever it held.
            if (!inputs || !inputs[c] || !outputs[c])
                continue;
            for (uint32_t i = 0; i < samples; ++i)
                outputs[c][i] = static_cast<float>(inputs[c][i] * fGainFactor);
        }
    }
    int32_t GetLatency() override { return fLatency; }
    // A fixed tail of 7 samples, while the latency follows fLatency, which tests set directly.
    int32_t GetTailSize() override { return 7; }

    MPluginParameterInfo fParameters[kCount];
    uint8_t fFilterOn = 1;
    int32_t fInitializeCount = 0;
    int32_t fApplyCount = 0;
    int32_t fLastChanged = -100;
    uint32_t fChannels = 0;
    double fSampleRate = 0;
    double fGainFactor = 1.0;
    int64_t fProcessedSamples = 0;
    int32_t fProcessCalls = 0;
    int32_t fLatency = 0;
    MPluginProcessInfo fLastInfo;
};

// The identity the tests make their plug-in objects with: a product of its
// own whose every name, number and code differs from the shipped product's,
// so a test sees where each value a host gets comes from.
inline const MProductDescription& TestProductDescription()
{
    // Built once as a compile-time constant, so every call returns the same object.
    static constexpr MProductDescription kDescription{
        .name = "Testrune",
        .maker = "Testmaker",
        .versionText = "1.2",
        .versionNumber = 0x010200,
        .productPage = "https://example.com/testrune",
        .makerPage = "https://example.com",
        .makerEmail = "mailto:test@example.com",
        .vst2UniqueID = MFourCharacters("Tst1"),
        .vst3ClassID = "TestmakrTst1Tst1",
        .vst3SubCategories = "Fx|Test",
        .auType = MFourCharacters("aufx"),
        .auSubtype = MFourCharacters("Tst1"),
        .auManufacturer = MFourCharacters("Tstm"),
        .auCocoaViewClass = "TestruneCocoaView",
        .aaxManufacturerID = MFourCharacters("Tstm"),
        .aaxProductID = MFourCharacters("Tst1"),
        .aaxNativeTypeID = MFourCharacters("Tstn"),
        .aaxSecondTypeID = MFourCharacters("Tsts"),
    };
    return kDescription;
}

// The product interface function of the test effect.
inline int64_t TestEffectInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    if (!object) {
        // With FailCreation set, 0 is returned before anything is allocated.
        if (MTestEffect::FailCreation())
            return 0;
        object = static_cast<MPlugin*>(new MTestEffect());
    }
    // Code 8 answers with the object pointer itself, without Dispatch; code 2 returns 0 while
    // HideDescription is set; every other code goes to MPlugin::Dispatch.
    if (code == 8)
        return reinterpret_cast<intptr_t>(object);
    MPlugin* plugin = static_cast<MPlugin*>(object);
    if (code == 2 && MTestEffect::HideDescription())
        return 0;
    return plugin->Dispatch(code, arguments);
}
