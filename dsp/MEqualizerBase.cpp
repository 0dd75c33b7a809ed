#include "dsp/MEqualizerBase.h"

#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"

#include <atomic>
#include <cmath>

using namespace MAudioFilters;

namespace {

std::atomic<MEqualizerBase::EditorFactory> gEditorFactory{nullptr};

const double kTwoPi = 6.283185307179586;

// The band list as the equaliser's graph keeps it.
void StoreBand(MXMLItem& item, bool writing, MEqualizerBand& band)
{
    StoreOptionalFlag(item, writing, "Enabled", band.on, false);
    if (writing) {
        item.SetAttribute("Type", GetFilterTypeName(band.type));
    } else if (item.HasAttribute("Type")) {
        const MString name = item.GetCachedAttribute();
        // The settings text "AllPass" is not among the names a type is read from.
        band.type = MString::CompareNoCase(name, MString("AllPass")) == 0 ? kFilterAllPass : FilterTypeFromName(name);
    }
    StoreNumber(item, writing, "Frequency", band.frequency);
    StoreNumber(item, writing, "Gain", band.gain);
    StoreNumber(item, writing, "Q", band.Q);
    StoreNumber(item, writing, "Width", band.width);
    if (!writing) {
        band.frequency = ClampToRange(band.frequency, 1, 100000);
        band.gain = ClampToRange(band.gain, -96, 96);
        band.Q = ClampToRange(band.Q, 0.01, 100);
        band.width = ClampToRange(band.width, 0, 1);
    }
}

void StoreCutFrequency(MXMLItem& item, bool writing, const char* name, double& value, double defaultValue)
{
    if (writing) {
        if (std::fabs(value - defaultValue) < 1e-20)
            item.RemoveAttribute(name);
        else
            item.SetAttribute(name, value);
    } else {
        value = item.HasAttribute(name) ? item.GetCachedAttribute().ToDouble() : defaultValue;
        value = ClampToRange(value, 0, 5.5);
    }
}

} // namespace

MEqualizerBase::MEqualizerBase(bool withHighPass, bool withLowPass) : hasHighPass(withHighPass), hasLowPass(withLowPass)
{
    ResetBands();
}

void MEqualizerBase::ResetBands()
{
    static const double kFrequencies[kBandCount] = {60, 200, 600, 2000, 6000, 15000};
    for (int32_t i = 0; i < kBandCount; ++i) {
        bands[i] = MEqualizerBand();
        bands[i].frequency = kFrequencies[i];
    }
}

void MEqualizerBase::SetSampleRate(double rate)
{
    sampleRate = rate;
    UpdateSections();
}

void MEqualizerBase::UpdateBands()
{
    highPassActive = hasHighPass && highPassF >= std::log10(21.0);
    if (highPassActive)
        DesignFilterCascade(highPassCascade, kFilterHighPass, highPassSlope, std::pow(10.0, highPassF), sampleRate);
    lowPassActive = hasLowPass && lowPassF <= std::log10(19999.0);
    if (lowPassActive)
        SetLowPassCascade(lowPassCascade, lowPassSlope, std::pow(10.0, lowPassF), sampleRate);
    // A corner at or above the Nyquist frequency would make no filter.
    highPassActive = highPassActive && std::pow(10.0, highPassF) < 0.499999999 * sampleRate;
    lowPassActive = lowPassActive && std::pow(10.0, lowPassF) < 0.499999999 * sampleRate;
}

int32_t MEqualizerBase::AppendBandSections(int32_t band, Filter<double>* target)
{
    const MEqualizerBand& b = bands[band];
    if (b.frequency >= 0.499999999 * sampleRate) {
        SetPassThrough(*target);
        return 1;
    }
    ComputeEqualizerBandResponse(*target, b.type, b.gain * amount, b.frequency, sampleRate, b.Q);
    return 1;
}

void MEqualizerBase::UpdateSections()
{
    MLockGuard guard(lock);
    UpdateBands();
    sectionCount = 0;
    int32_t first = 0;
    int32_t last = kBandCount - 1;
    if (autoListenEnabled != 0 && selectedBand >= 0) {
        first = last = selectedBand > kBandCount - 1 ? kBandCount - 1 : selectedBand;
    }
    if (listening) {
        const int32_t band = selectedBand < 0 ? 0 : selectedBand > kBandCount - 1 ? kBandCount - 1 : selectedBand;
        Filter<double>& section = sections[0];
        section.type = kFilterBandPass;
        section.frequency = bands[band].frequency;
        section.sampleRate = sampleRate;
        section.Q = 20 - 19.95 * std::pow(ClampToRange(bands[band].width, 0, 1), 0.25);
        section.gain = 0;
        const double w = kTwoPi * section.frequency / sampleRate;
        section.cosW = std::cos(w);
        section.alpha = std::sin(w) / (2 * section.Q);
        ComputeFilterCoefficients(section, 1.0);
        sectionCount = 1;
    } else if (amount > 1e-20) {
        for (int32_t band = first; band <= last; ++band) {
            if (bands[band].on)
                sectionCount += AppendBandSections(band, sections + sectionCount);
        }
    }
    changed = true;
}

void MEqualizerBase::ProcessSections(MEqualizerChannelState& states, const float* in, float* out, int n) noexcept
{
    const float* current = in;
    if (processing && sectionCount > 0) {
        for (int32_t i = 0; i < sectionCount; ++i) {
            RunFilterSection(states.sections[i], sections[i], current, out, n);
            current = out;
        }
    }
    if (current != out) {
        for (int i = 0; i < n; ++i)
            out[i] = current[i];
    }
    RunCutFilters(states, out, n);
}

void MEqualizerBase::RunCutFilters(MEqualizerChannelState& states, float* out, int n) noexcept
{
    if (listening)
        return;
    if (highPassActive) {
        for (int32_t i = 0; i < highPassCascade.count; ++i)
            RunFilterSection(states.highPass[i], highPassCascade.sections[i], out, out, n);
    }
    if (lowPassActive) {
        for (int32_t i = 0; i < lowPassCascade.count; ++i)
            RunFilterSection(states.lowPass[i], lowPassCascade.sections[i], out, out, n);
    }
}

void MEqualizerBase::FreeStates(MEqualizerChannelState& states) noexcept
{
    states = MEqualizerChannelState();
}

void MEqualizerBase::StoreGraph(XMLStoreContext& context)
{
    MXMLItem& graph = *context.item;
    const bool writing = context.IsWriting();
    if (writing) {
        graph.RemoveSubItems("Band");
        for (MEqualizerBand& band : bands)
            StoreBand(*graph.AddSubItem("Band"), true, band);
        return;
    }
    int32_t index = 0;
    for (int32_t i = 0; i < graph.GetSubItemCount() && index < kBandCount; ++i) {
        MXMLItem& item = *graph.GetSubItem(i);
        if (MString::CompareNoCase(item.name, MString("Band")) == 0)
            StoreBand(item, false, bands[index++]);
    }
}

void MEqualizerBase::StoreAreas(XMLStoreContext&) {}

void MEqualizerBase::StoreSettings(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    if (!writing) {
        for (MEqualizerBand& band : bands)
            band.on = false;
    }
    for (const char* name : {"Graph", "Areas"}) {
        MXMLItem* element = writing ? item.GetOrCreateSubItem(name) : item.FindFirstSubItem(name);
        if (element == nullptr)
            continue;
        XMLStoreContext elementContext{context.mode, element};
        if (name[0] == 'G')
            StoreGraph(elementContext);
        else
            StoreAreas(elementContext);
    }
    StoreOptionalInteger(item, writing, "AutoListenEnabled", autoListenEnabled, 0);
    if (hasHighPass) {
        StoreCutFrequency(item, writing, "HighPassF", highPassF, kDefaultHighPassF);
        if (writing)
            item.SetAttribute("HighPassType", GetHighPassSlopeName(highPassSlope));
        else if (item.HasAttribute("HighPassType"))
            highPassSlope = HighPassSlopeFromName(item.GetCachedAttribute());
    }
    if (hasLowPass) {
        StoreCutFrequency(item, writing, "LowPassF", lowPassF, kDefaultLowPassF);
        if (writing)
            item.SetAttribute("LowPassType", GetLowPassSlopeName(lowPassSlope));
        else if (item.HasAttribute("LowPassType"))
            lowPassSlope = LowPassSlopeFromName(item.GetCachedAttribute());
    }
}

MObject* MEqualizerBase::CreateEditor(MObject* parent)
{
    const EditorFactory factory = gEditorFactory.load();
    MObject* made = factory != nullptr ? factory(*this, parent) : nullptr;
    MLockGuard guard(lock);
    editor = made;
    return made;
}

void MEqualizerBase::SetEditorFactory(EditorFactory factory) noexcept
{
    gEditorFactory.store(factory);
}
