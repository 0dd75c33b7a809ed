/*
 * Provides the plug-in object that the adapters create, and the count of live adapters. The object
 * is a two-channel pass-through: the output is the input scaled by a level and optionally
 * sign-inverted. It has two parameters that hold their own values, stores them to XML and echoes
 * incoming notes as MIDI output. Adding to the count makes sure the module instance exists, and
 * removing from it releases the module once the count falls to 0 or below.
 */
#include "formats/vst3/MPluginInstanceStandIn.h"

#include <cmath>

#include "core/MException.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioPlugin.h"

namespace {

// A plain int, not atomic. It counts MAddPluginInstance calls minus MRemovePluginInstance calls.
int32_t gInstanceCount = 0;

// One parameter of the pass-through effect: its value lives here.
class MPassThroughParameter : public MAutomationAdapter {
public:
    MPassThroughParameter(const char* name, bool onOff, double defaultValue)
        : fName(name), fOnOff(onOff), fDefault(defaultValue), fValue(defaultValue)
    {
    }

    // On/off values snap at 0.5: 0.7 gives 1.0, and exactly 0.5 gives 0.0. Other values are stored
    // unclamped. The index and the uint8_t argument are ignored.
    void SetParameter(int32_t, uint8_t, double value) override { fValue = fOnOff ? (value > 0.5 ? 1.0 : 0.0) : value; }
    double GetParameter(int32_t) override { return fValue; }
    MString GetParameterName(int32_t) override { return fName; }
    MString GetParameterValueNameFrom01(int32_t, double value) override
    {
        if (fOnOff)
            return value > 0.5 ? MString("On") : MString("Off");
        // The percent is rounded half up: 0.456 gives floor(45.6 + 0.5) = 46, shown as "46 %".
        return MString::FromInteger(int64_t(std::floor(value * 100.0 + 0.5))) + MString(" %");
    }
    double ParseParameterValueName(int32_t, const MString& text) override
    {
        if (fOnOff)
            return text == MString("On") ? 1.0 : 0.0;
        const double percent = text.ToDouble() / 100.0;
        // Percent text is clamped into 0..1: "150" gives 1.0 and "-5" gives 0.0.
        return percent < 0.0 ? 0.0 : percent > 1.0 ? 1.0 : percent;
    }
    int32_t GetParameterType(int32_t) override { return fOnOff ? 4 : 1; }
    double GetParameterDefaultValue(int32_t) override { return fDefault; }

    double Value() const noexcept { return fValue; }

private:
    MString fName;
    bool fOnOff;
    double fDefault;
    double fValue;
};

// Output = input times the level, sign-inverted with the phase switch.
// Notes are echoed to the MIDI output at the sample they were played.
class MPassThroughPlugin : public MAudioPlugin {
public:
    MPassThroughPlugin()
    {
        fInputChannelNames.Add(MString("Left In"));
        fInputChannelNames.Add(MString("Right In"));
        fOutputChannelNames.Add(MString("Left Out"));
        fOutputChannelNames.Add(MString("Right Out"));
        fAcceptsMIDIInput = 1;
        fProducesMIDIOutput = 1;
        // The plug-in owns and deletes its adapters.
        AddAutomationAdapter(fLevel);
        AddAutomationAdapter(fPhase);
        InitializeAutomationAdapters();
    }

    void Store(XMLStoreContext& context) override
    {
        MXMLItem& item = *context.item;
        if (context.IsWriting()) {
            // Phase is written as 0 or 1 using the same 0.5 threshold that SetParameter uses.
            item.SetAttribute("level", fLevel->Value());
            item.SetAttribute("phase", fPhase->Value() > 0.5 ? 1 : 0);
        } else {
            // Missing attributes read as level 1 and phase 0. Reading goes through SetParameter,
            // so phase snaps to 0 or 1.
            fLevel->SetParameter(0, 1, item.GetAttribute("level", MString("1")).ToDouble());
            fPhase->SetParameter(0, 1, item.GetAttribute("phase", MString("0")).ToDouble());
        }
        MAudioPlugin::Store(context);
    }

    // Resetting here makes fBlockPosition count samples from the start of each block.
    void BeginBlockProcessing(float**, float**, int32_t, int32_t) override { fBlockPosition = 0; }

    void Process(float** inputs, float** outputs, int32_t samples) override
    {
        // For example, level 0.5 with phase on gives a gain of -0.5. Exactly two channels are
        // processed.
        const float gain = float(fLevel->Value()) * (fPhase->Value() > 0.5 ? -1.0f : 1.0f);
        for (int32_t c = 0; c < 2; ++c) {
            const float* in = inputs[c];
            float* out = outputs[c];
            for (int32_t i = 0; i < samples; ++i)
                out[i] = in[i] * gain;
        }
        fBlockPosition += samples;
    }

    void ProcessNote(const MMIDINoteEvent& note) override
    {
        MMIDIEvent echo;
        // A note-on on channel 3 gives status 0x93.
        echo.status = uint8_t((note.on ? 0x90 : 0x80) | (note.channel & 15));
        echo.data1 = uint8_t(note.note & 127);
        // Velocity bytes 1..127 arrive as 0..1: the byte is given back.
        echo.data2 = uint8_t(note.velocity > 0.0 ? std::floor(note.velocity * 127.0 + 0.5) + 1.0 : 0.0);
        // Each echoed note takes as its offset the number of samples already processed in this
        // block.
        echo.sampleOffset = fBlockPosition;
        GenerateMIDIEvent(echo);
    }

private:
    MPassThroughParameter* fLevel = new MPassThroughParameter("Level", false, 1.0);
    MPassThroughParameter* fPhase = new MPassThroughParameter("Phase Invert", true, 0.0);
    int32_t fBlockPosition = 0;
};

}  // namespace

MAudioPlugin* CreatePluginInstance()
{
    MAudioPlugin* plugin = new MPassThroughPlugin();
    plugin->fProductName = "Kestrune";
    plugin->fEditorID = "Kestrune";
    plugin->fProductDisplayName = "Kestrune";
    plugin->fMakerName = "Vantrel";
    // getSize falls back on this stored 100 by 100 size while the editor reports none.
    plugin->fEditorSize = MEditorSize{100, 100};
    plugin->fVersionText = "8.10";
    plugin->fVersionNumber = 0x080a00;
    plugin->fProductPage = "https://www.vantrel.com/kestrune";
    return plugin;
}

void MAddPluginInstance()
{
    EnsureModuleInstance();
    ++gInstanceCount;
}

void MRemovePluginInstance() noexcept
{
    --gInstanceCount;
    // Release happens at 0 or below, so a surplus removal also releases the module.
    if (gInstanceCount <= 0)
        ReleaseModuleInstance();
}

int32_t MGetPluginInstanceCount() noexcept
{
    return gInstanceCount;
}
