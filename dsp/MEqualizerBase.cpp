/*
 * Ties the filter sections to this equaliser's own band list and cut corners, stores its settings
 * and hands out its graph editor. The constructor points the base's band and cut-frequency
 * pointers at this object's members. A missing high-pass or low-pass is left as a null pointer, so
 * it is neither designed nor stored. SetSampleRate, UpdateBands and Update all go through
 * UpdateSections, which rebuilds under the lock and raises changed. ProcessSections then chains
 * the band sections and the cut filters through out.
 */
#include "dsp/MEqualizerBase.h"

#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"

#include <atomic>
#include <cmath>

using namespace MAudioFilters;

namespace {

// Process-wide: one factory serves every equaliser. It is atomic because installing it and reading
// it in CreateEditor need not happen on the same thread.
std::atomic<MEqualizerBase::EditorFactory> gEditorFactory{nullptr};

void StoreCutFrequency(MXMLItem& item, bool writing, const char* name, double& value, double defaultValue)
{
    if (writing) {
        // A value within 1e-20 of the default is written as no attribute at all, so a later read
        // falls back to that same default.
        if (std::fabs(value - defaultValue) < 1e-20)
            item.RemoveAttribute(name);
        else
            item.SetAttribute(name, value);
    } else {
        value = item.HasAttribute(name) ? item.GetCachedAttribute().ToDouble() : defaultValue;
        // Read corners are clamped to 0..5.5 in log10 Hz, which is 1 Hz up to about 316 kHz.
        value = ClampToRange(value, 0, 5.5);
    }
}

void StoreCutType(MXMLItem& item, bool writing, const char* name, int32_t& type, const char* (*nameOf)(int32_t),
                  int32_t (*fromName)(const MString&))
{
    // On read, a missing attribute leaves the type unchanged. The frequency works differently: a
    // missing one falls back to its default.
    if (writing)
        item.SetAttribute(name, nameOf(type));
    else if (item.HasAttribute(name))
        type = fromName(item.GetCachedAttribute());
}

} // namespace

MEqualizerBase::MEqualizerBase(bool hasHighPass, bool hasLowPass)
{
    bands = &bandPoints;
    highPassFrequency = hasHighPass ? &highPassF : nullptr;
    lowPassFrequency = hasLowPass ? &lowPassF : nullptr;
}

void MEqualizerBase::SetSampleRate(double rate)
{
    sampleRate = rate;
    UpdateSections();
}

void MEqualizerBase::UpdateBands()
{
    UpdateSections();
}

void MEqualizerBase::UpdateSections()
{
    MLockGuard guard(lock);
    MEqualizerFilterSections::Update();
    changed = true;
}

void MEqualizerBase::Update()
{
    UpdateSections();
}

void MEqualizerBase::ProcessSections(MEqualizerChannelState& states, const float* in, float* out, int n) noexcept
{
    const float* source = in;
    // With processing off, only the cut filters run, and they read straight from in.
    if (processing) {
        for (int32_t i = 0; i < bandSectionCount; ++i) {
            RunFilterSection(states.sections[i], bandSections[i], source, out, n);
            // After the first section the chain works in place on out.
            source = out;
        }
    }
    ProcessCutFilters(states.cut, source, out, n);
}

void MEqualizerBase::FreeStates(MEqualizerChannelState& states) noexcept
{
    for (FilterState& state : states.sections)
        FreeIIRFilter(state);
    for (FilterState& state : states.cut.highPass)
        FreeIIRFilter(state);
    for (FilterState& state : states.cut.lowPass)
        FreeIIRFilter(state);
}

void MEqualizerBase::StoreSettings(XMLStoreContext& context)
{
    StoreEqualizerGraphSettings(context, bandPoints, areas);
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreOptionalInteger(item, writing, "AutoListenEnabled", autoListen, false);
    if (highPassFrequency) {
        StoreCutFrequency(item, writing, "HighPassF", highPassF, kDefaultHighPassF);
        StoreCutType(item, writing, "HighPassType", highPassType, &GetHighPassSlopeName, &HighPassSlopeFromName);
    }
    if (lowPassFrequency) {
        StoreCutFrequency(item, writing, "LowPassF", lowPassF, kDefaultLowPassF);
        StoreCutType(item, writing, "LowPassType", lowPassType, &GetLowPassSlopeName, &LowPassSlopeFromName);
    }
}

MObject* MEqualizerBase::CreateEditor(MObject* parent)
{
    const EditorFactory factory = gEditorFactory.load();
    // The factory runs outside the lock; only the assignment of editor is guarded.
    MObject* made = factory != nullptr ? factory(*this, parent) : nullptr;
    MLockGuard guard(lock);
    editor = made;
    return made;
}

void MEqualizerBase::SetEditorFactory(EditorFactory factory) noexcept
{
    gEditorFactory.store(factory);
}
