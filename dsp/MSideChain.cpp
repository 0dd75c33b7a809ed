// The level follower's side chain. ProcessSideChain runs on the audio thread.
#include "dsp/MDynamicsProcessorFollower.h"

#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace MAudioFilters;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A side-chain low-pass or high-pass at the follower's rate, or false when
// its corner is the default or at or above the Nyquist frequency.
bool DesignCorner(Filter<double>& filter, int32_t type, double frequency, double defaultFrequency, double Q,
                  double fs)
{
    // A corner within 1 Hz of its default counts as off. For example, a maxFrequency of 20000.4
    // against the default 20000 gives no low-pass.
    if (std::fabs(frequency - defaultFrequency) < 1)
        return false;
    // The test is a negated >= so a NaN frequency is also rejected. At 44100 the limit is about
    // 22050 Hz, so a 30000 Hz corner stays off.
    if (!(0.499999999 * fs >= frequency))
        return false;
    filter.type = type;
    filter.frequency = frequency;
    filter.sampleRate = fs;
    filter.Q = Q;
    filter.gain = 0;
    // For 1000 Hz at 48000, w is about 0.1309 rad. The gain is 0 because these are plain passes.
    const double w = kTwoPi * frequency / fs;
    filter.cosW = std::cos(w);
    filter.alpha = std::sin(w) / (2 * Q);
    ComputeFilterCoefficients(filter, 1.0);
    return true;
}

// Unlike StoreOptionalFlag, this is always written and read only when present, so a missing
// attribute keeps the current value.
void StoreFlag(MXMLItem& item, bool writing, const char* name, bool& value)
{
    if (writing)
        item.SetAttribute(name, value ? 1 : 0);
    else if (item.HasAttribute(name))
        value = item.GetCachedAttribute().ToInteger(10) != 0;
}

} // namespace

MDynamicsProcessorFollower::MDynamicsProcessorFollower() : equalizer(true, true)
{
    std::memset(scratchA, 0, sizeof(scratchA));
    std::memset(scratchB, 0, sizeof(scratchB));
    std::memset(scratchWork, 0, sizeof(scratchWork));
}

void MDynamicsProcessorFollower::SetSampleRate(double fs)
{
    sampleRate = fs;
    // When the side chain is disabled, both corners are off whatever their settings.
    if (!enabled) {
        lowPassActive = highPassActive = false;
        return;
    }
    // The low-pass uses maxFrequency with Q resonance, and the high-pass uses minFrequency with Q
    // maxQ. Their defaults (20000, 20) match SetDefaultSideChain, so default settings design no
    // filter.
    lowPassActive = DesignCorner(lowPass, kFilterLowPass, maxFrequency, 20000, resonance, fs);
    highPassActive = DesignCorner(highPass, kFilterHighPass, minFrequency, 20, maxQ, fs);
}

void MDynamicsProcessorFollower::ResetState(MSideChainChannelState&) {}

void SetDefaultSideChain(MDynamicsProcessorFollower& follower)
{
    follower.enabled = false;
    follower.minFrequency = 20;
    follower.maxFrequency = 20000;
    follower.resonance = 0.707;
    follower.maxQ = 0.5;
    follower.psychoAcoustic = false;
    follower.threePhase = false;
    follower.eqEnabled = false;
}

void StoreSideChain(MDynamicsProcessorFollower& follower, XMLStoreContext& context, bool withFrequencies)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreFlag(item, writing, "EnabledSideChain", follower.enabled);
    // Without frequencies, the four numbers are left untouched in both directions.
    if (withFrequencies) {
        StoreNumber(item, writing, "SideChainMinF", follower.minFrequency);
        StoreNumber(item, writing, "SideChainMaxF", follower.maxFrequency);
        StoreNumber(item, writing, "SideChainResonance", follower.resonance);
        StoreNumber(item, writing, "SideChainMaxQ", follower.maxQ);
        if (!writing) {
            // A Q of 0 or a corner of 0 Hz would design a filter of NaNs.
            follower.minFrequency = ClampToRange(follower.minFrequency, 1, 1e6);
            follower.maxFrequency = ClampToRange(follower.maxFrequency, 1, 1e6);
            follower.resonance = ClampToRange(follower.resonance, 0.01, 100);
            follower.maxQ = ClampToRange(follower.maxQ, 0.01, 100);
        }
    }
    StoreFlag(item, writing, "DynamicsPsychoAcousticPrefiltering", follower.psychoAcoustic);
    StoreFlag(item, writing, "ThreePhaseFiltering", follower.threePhase);
    StoreFlag(item, writing, "SideChainEqEnabled", follower.eqEnabled);
    // When reading finds no SideChainEq item, every band is disabled instead.
    MXMLItem* eq = writing ? item.GetOrCreateSubItem("SideChainEq") : item.FindFirstSubItem("SideChainEq");
    if (eq != nullptr) {
        XMLStoreContext eqContext{context.mode, eq};
        follower.equalizer.StoreSettings(eqContext);
    } else {
        for (int32_t i = 0; i < follower.equalizer.bandPoints.GetCount(); ++i)
            follower.equalizer.bandPoints[i].enabled = false;
    }
}

void InitSideChain(MDynamicsProcessorFollower& follower, double fs)
{
    follower.sampleRate = fs;
    // Capped at 4 sections, the same cap ProcessSideChain uses. The corners are designed by
    // SetSampleRate, not here.
    DesignFixedSections(follower.psychoSections, std::min<int32_t>(follower.psychoSectionCount, 4),
                        kSideChainWeightingSections, fs);
    InitPhaseSplitter(follower.phaseSplitter, 0);
    MEqualizerProcessInfo info;
    info.sampleRate = fs;
    follower.equalizer.SetProcessInfo(info);
}

bool IsSideChainActive(const MDynamicsProcessorFollower& follower)
{
    return follower.psychoAcoustic || follower.threePhase || follower.lowPassActive || follower.highPassActive ||
           follower.eqEnabled;
}

void ProcessSideChain(MDynamicsProcessorFollower& follower, MSideChainChannelState& state, const float* in, float* out,
                      int n, bool allowSmoothing) noexcept
{
    // The first active stage reads from in and writes to out, and later stages filter out in
    // place. current always points at the latest result.
    const float* current = in;
    if (follower.psychoAcoustic) {
        const int32_t count = std::min(follower.psychoSectionCount, 4);
        for (int32_t i = 0; i < count; ++i) {
            RunFilterSection(state.psychoAcoustic[i], follower.psychoSections[i], current, out, n);
            current = out;
        }
    }
    if (follower.lowPassActive) {
        RunFilterSection(state.lowPass, follower.lowPass, current, out, n);
        current = out;
    }
    if (follower.highPassActive) {
        RunFilterSection(state.highPass, follower.highPass, current, out, n);
        current = out;
    }
    if (follower.eqEnabled) {
        follower.equalizer.ProcessSections(state.equalizer, current, out, n);
        current = out;
    }
    // With smoothing disallowed, the splitter is skipped and its state does not advance.
    if (allowSmoothing && follower.threePhase) {
        // The splitter's branches differ by about 90 degrees: the rectified
        // sum of four rotations is an envelope rather than the waveform.
        float* A = follower.scratchA;
        float* B = follower.scratchB;
        // Works in chunks because A and B hold kScratchLength values. For example, n of 2.5
        // scratch lengths runs as two full chunks and a half one.
        for (int done = 0; done < n; done += MDynamicsProcessorFollower::kScratchLength) {
            const int count = std::min(MDynamicsProcessorFollower::kScratchLength, n - done);
            ProcessPhaseSplitter(follower.phaseSplitter, state.phaseSplitter, current + done, A, B, count);
            float* target = out + done;
            for (int i = 0; i < count; ++i) {
                // The four terms are the pair projected at 45, -45, 0 and 90 degrees. For A = 1, B
                // = 0, the magnitudes sum to 2.4142 and scale to 0.8536. The same point turned 45
                // degrees (A = B = 0.7071) gives the same 0.8536.
                const float sum = 0.70710677f * (A[i] + B[i]);
                const float difference = 0.70710677f * A[i] - 0.70710677f * B[i];
                float value = std::fabs(sum);
                value += std::fabs(difference);
                value += std::fabs(A[i]);
                value += std::fabs(B[i]);
                target[i] = value * 0.35355338f;
            }
        }
        // The chunks wrote straight into out, so the final copy is skipped.
        return;
    }
    // current is still in only when no stage ran. A negative n copies nothing.
    if (current != out)
        std::memcpy(out, current, sizeof(float) * static_cast<size_t>(n > 0 ? n : 0));
}

// Frees every per-channel filter state that ProcessSideChain runs.
void FreeSideChainStates(MDynamicsProcessorFollower& follower, MSideChainChannelState& state)
{
    FreeIIRFilter(state.lowPass);
    FreeIIRFilter(state.highPass);
    follower.equalizer.FreeStates(state.equalizer);
    for (FilterState& section : state.psychoAcoustic)
        FreeIIRFilter(section);
    FreePhaseSplitterStates(state.phaseSplitter);
}

void UpdateSideChainEq(MDynamicsProcessorFollower& follower)
{
    follower.equalizer.UpdateSections();
}
