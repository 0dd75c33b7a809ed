/*
 * A stereo pass-through plug-in that keeps its three parameters as normalized values from 0 to 1
 * and maps them to gain in decibels, polarity and a delay in samples only where each is used. The
 * nested Parameters object is the registry the base plug-in goes through, and each of its calls
 * checks the index first. A change to the delay updates the reported latency. Process runs a
 * per-channel ring buffer that InitProcessing sizes and clears, and Store saves the values as XML
 * attributes or reads them back.
 */
#include "formats/vst2/library/MPassThroughPlugin.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "io/MXMLItem.h"

namespace {

struct ParameterText {
    const char* name;
    const char* attribute;
    const char* units;
    int32_t type;
    double defaultValue;
};

// Gain spans -24 to +24 dB; the delay 0 to 1000 samples.
const ParameterText kParameters[MPassThroughPlugin::kParameterCount] = {
    {"Output gain", "gain", "dB", 1, 0.5},
    {"Polarity", "polarity", "", 4, 0.0},
    {"Delay", "delay", "smp", 2, 0.0},
};

constexpr double kDelayRange = 1000.0;

}  // namespace

MPassThroughPlugin::MPassThroughPlugin()
{
    fProductName = "Kestrune";
    fProductDisplayName = "Kestrune";
    fEditorID = "Kestrune";
    fInputChannelNames.Add("Left");
    fInputChannelNames.Add("Right");
    fOutputChannelNames.Add("Left");
    fOutputChannelNames.Add("Right");
    fChannelsPerBus = 2;
    fTotalParameterCount = kParameterCount;
    fVisibleParameterCount = kParameterCount;
    for (int32_t i = 0; i < kParameterCount; ++i)
        fValues[i] = kParameters[i].defaultValue;
    SetParameterRegistry(&fParameters);
}

void MPassThroughPlugin::CheckParameter(int32_t index)
{
    MCheckIndex(index, kParameterCount);
}

int32_t MPassThroughPlugin::DelaySamples() const noexcept
{
    // Normalized to samples: 0.25 gives 250, 1.0 gives 1000.
    return int32_t(std::lround(fValues[kDelay] * kDelayRange));
}

void MPassThroughPlugin::Store(XMLStoreContext& context)
{
    for (int32_t i = 0; i < kParameterCount; ++i) {
        if (context.IsWriting()) {
            context.item->SetAttribute(kParameters[i].attribute, MString::FromDouble(fValues[i], 17));
        } else {
            const MString text = context.item->GetAttribute(kParameters[i].attribute, MString());
            // A missing attribute falls back to the default, and a non-finite reading leaves the
            // current value in place.
            const double value = text.IsEmpty() ? kParameters[i].defaultValue : text.ToDouble();
            if (std::isfinite(value))
                fValues[i] = std::clamp(value, 0.0, 1.0);
        }
    }
    // Restored values bypass SetParameter, so the latency is updated here before the base class
    // stores its own state.
    if (!context.IsWriting())
        UpdateLatency();
    MAudioPlugin::Store(context);
}

int32_t MPassThroughPlugin::GetInternalLatency()
{
    return DelaySamples();
}

void MPassThroughPlugin::InitProcessing()
{
    MAudioPlugin::InitProcessing();
    for (MArray<float>& line : fDelayLines) {
        line.SetCount(kMaxDelay);
        for (float& sample : line)
            sample = 0.0f;
    }
    fDelayPosition = 0;
}

void MPassThroughPlugin::Process(float** inputs, float** outputs, int32_t samples)
{
    // 0.75 maps to +12 dB and a linear gain of about 3.98; values of 0.5 and above for polarity
    // invert the gain.
    const double decibels = -24.0 + 48.0 * fValues[kGain];
    float gain = float(std::pow(10.0, decibels / 20.0));
    if (fValues[kPolarity] >= 0.5)
        gain = -gain;
    const int32_t delay = DelaySamples();
    const int32_t channels = std::min(GetProcessingOutputChannels(), int32_t(2));
    int32_t position = fDelayPosition;
    for (int32_t c = 0; c < channels; ++c) {
        float* line = fDelayLines[c].GetData();
        // The lines have no data until InitProcessing sizes them, so the block is left unwritten.
        if (line == nullptr)
            return;
        const float* in = inputs[c];
        float* out = outputs[c];
        // Each channel starts from the same saved position, so both channels advance in step.
        position = fDelayPosition;
        for (int32_t i = 0; i < samples; ++i) {
            line[position] = in[i];
            int32_t read = position - delay;
            if (read < 0)
                read += kMaxDelay;
            out[i] = gain * line[read];
            position = position + 1 == kMaxDelay ? 0 : position + 1;
        }
    }
    fDelayPosition = position;
}

void MPassThroughPlugin::Parameters::SetParameter(int32_t index, uint8_t, double value)
{
    MPassThroughPlugin::CheckParameter(index);
    // The value is stored without any range check or clamping.
    fPlugin.fValues[index] = value;
    if (index == kDelay)
        fPlugin.UpdateLatency();
}

void MPassThroughPlugin::Parameters::SetParameterIfChanged(int32_t index, uint8_t quiet, double value)
{
    MPassThroughPlugin::CheckParameter(index);
    // Repeating a value already held does nothing, so the latency is not updated again.
    if (fPlugin.fValues[index] != value)
        SetParameter(index, quiet, value);
}

double MPassThroughPlugin::Parameters::GetParameter(int32_t index)
{
    MPassThroughPlugin::CheckParameter(index);
    return fPlugin.fValues[index];
}

MString MPassThroughPlugin::Parameters::GetParameterName(int32_t index)
{
    MPassThroughPlugin::CheckParameter(index);
    return kParameters[index].name;
}

MString MPassThroughPlugin::Parameters::GetParameterID(int32_t index)
{
    return GetParameterName(index);
}

MString MPassThroughPlugin::Parameters::GetParameterValueName(int32_t index)
{
    return GetParameterValueNameFrom01(index, GetParameter(index));
}

MString MPassThroughPlugin::Parameters::GetParameterValueNameFrom01(int32_t index, double value)
{
    MPassThroughPlugin::CheckParameter(index);
    switch (index) {
    case kGain:
        // 0.75 shows as 12 with a precision of one digit.
        return MString::FromDouble(-24.0 + 48.0 * value, 1);
    case kPolarity:
        // The same 0.5 threshold that Process uses to invert the gain.
        return value >= 0.5 ? "On" : "Off";
    default:
        return MString::FromInteger(std::lround(value * kDelayRange));
    }
}

double MPassThroughPlugin::Parameters::ParseParameterValueName(int32_t index, const MString& text)
{
    MPassThroughPlugin::CheckParameter(index);
    switch (index) {
    case kGain:
        // Parsing "+12" gives (12 + 24) / 48 = 0.75; values outside -24 to +24 dB are clamped to
        // the ends of the range.
        return std::clamp((text.ToDouble() + 24.0) / 48.0, 0.0, 1.0);
    case kPolarity:
        // Only the exact text "On" turns polarity on; any other text turns it off.
        return text == "On" ? 1.0 : 0.0;
    default:
        // Parsing "250" gives 0.25, and anything over 1000 is clamped to 1.
        return std::clamp(text.ToDouble() / kDelayRange, 0.0, 1.0);
    }
}

MString MPassThroughPlugin::Parameters::GetParameterUnitsName(int32_t index)
{
    MPassThroughPlugin::CheckParameter(index);
    return kParameters[index].units;
}

int32_t MPassThroughPlugin::Parameters::GetParameterType(int32_t index)
{
    MPassThroughPlugin::CheckParameter(index);
    return kParameters[index].type;
}

double MPassThroughPlugin::Parameters::GetParameterDefaultValue(int32_t index)
{
    MPassThroughPlugin::CheckParameter(index);
    return kParameters[index].defaultValue;
}
