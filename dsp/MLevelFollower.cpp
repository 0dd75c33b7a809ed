// The attack and release processor. Process runs on the audio thread.
#include "dsp/MDynamicsProcessorFollower.h"

#include "core/MNameHashTable.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"

#include <algorithm>
#include <cmath>

using Processor = MAttackReleaseProcessor;

namespace {

constexpr double e = MAudioFilters::kCoefficientOffset;

// Index i names the kernel pair at index i in the two tables below, so the orders must agree.
const char* const kModeNames[] = {"Slowest", "Slow",   "Medium", "Fast",
                                  "Fastest", "Extreme", "Custom", "Custom (logarithmic)"};
const char* const kReleaseTimeModeNames[] = {"Manual", "Automatic", "Automatic fast", "Linear 1", "Linear 2", "Opto"};

// exp(-1 / samples), 0 for a time too short to smooth.
double Coefficient(double samples)
{
    // For example, 0.01 s at 48 kHz is 480 samples, giving exp(-1/480) ≈ 0.99792.
    return std::fabs(samples) < 1e-20 ? 0 : std::exp(-1 / samples);
}

// Moves the envelope geometrically by the fraction k towards v.
inline double Geometric(double envelope, double v, double k)
{
    // Interpolates in the log domain: k = 0 keeps the envelope and k = 1 reaches v. k = 0.5 gives
    // about the geometric mean, so 0.01 and 1 give 0.1 (ignoring e).
    return std::exp((1 - k) * std::log(envelope + e) + k * std::log(v + e));
}

inline double CurveValue(MEnvelopeComputer& curve, double x)
{
    curve.FindSegmentBackward(x);
    return curve.FindSegmentForward(x);
}

// The kernels; the attack table runs when v > envelope, the release table
// otherwise.
void RootMeanSquareStep(MAttackReleaseState& s, double v, double c)
{
    // Smooths the square. With c = 0.5, envelope 1 and v 0 give sqrt(0.5) ≈ 0.707, where
    // LinearStep would give 0.5.
    s.envelope = std::sqrt((s.envelope * s.envelope - v * v) * c + v * v);
}
void SquareRootStep(MAttackReleaseState& s, double v, double c)
{
    // Smooths in the square-root domain; the same example gives 0.25.
    const double r = (std::sqrt(s.envelope) - std::sqrt(v)) * c + std::sqrt(v);
    s.envelope = r * r;
}
void LinearStep(MAttackReleaseState& s, double v, double c)
{
    s.envelope = (s.envelope - v) * c + v;
}
void GeometricStep(MAttackReleaseState& s, double v, double c)
{
    s.envelope = Geometric(s.envelope, v, 1 - c);
}
void MediumAttack(MAttackReleaseState& s, double v, double c)
{
    // The step fraction grows with how far v exceeds the envelope, and is capped at 1. For
    // example, a jump of 0.1 with c = 0.9 gives (0.1 + 0.9)·0.1 = 0.1.
    s.envelope = Geometric(s.envelope, v, std::min(1.0, (v - s.envelope + 0.9) * (1 - c)));
}
void FastestRelease(MAttackReleaseState& s, double v, double c)
{
    s.envelope = Geometric(s.envelope, v, std::min(1.0, (s.envelope - v + 0.9) * (1 - c)));
}
void ExtremeAttack(MAttackReleaseState& s, double v, double c)
{
    s.envelope = Geometric(s.envelope, v, std::min(1.0, (4 * (v - s.envelope) + 0.9) * (1 - c)));
}
void ExtremeRelease(MAttackReleaseState& s, double v, double c)
{
    // t is at least 0.9 and grows with the size of the drop. Its square scales the step, so large
    // falls release faster.
    const double t = std::max(0.9, 2.1 * (s.envelope - v) + 0.7);
    s.envelope = Geometric(s.envelope, v, std::min(1.0, t * t * (1 - c)));
}
void CustomAttack(MAttackReleaseState& s, double v, double c)
{
    const double d = v - s.envelope;
    const double shape = CurveValue(s.processor->attackShapeCurve, d);
    // The shape curve is read at the gap d and scales the step. The 1e-10 term keeps some movement
    // even where the curve reads 0.
    s.envelope += std::min(1.0, (shape * shape + 1e-10) * (1 - c)) * d;
}
void CustomRelease(MAttackReleaseState& s, double v, double c)
{
    const double d = s.envelope - v;
    const double shape = CurveValue(s.processor->releaseShapeCurve, d);
    s.envelope -= std::min(1.0, (shape * shape + 1e-10) * (1 - c)) * d;
}
void CustomLogarithmicAttack(MAttackReleaseState& s, double v, double c)
{
    const double shape = CurveValue(s.processor->attackShapeCurve, v - s.envelope);
    s.envelope = Geometric(s.envelope, v, std::min(1.0, (shape * shape + 1e-10) * (1 - c)));
}
void CustomLogarithmicRelease(MAttackReleaseState& s, double v, double c)
{
    const double shape = CurveValue(s.processor->releaseShapeCurve, s.envelope - v);
    s.envelope = Geometric(s.envelope, v, std::min(1.0, (shape * shape + 1e-10) * (1 - c)));
}

// Indexed by the validated mode; each position must match kModeNames and the release table.
const Processor::Kernel kAttackKernels[Processor::kModeCount] = {
    GeometricStep, SquareRootStep, MediumAttack, LinearStep, RootMeanSquareStep, ExtremeAttack,
    CustomAttack,  CustomLogarithmicAttack,
};
const Processor::Kernel kReleaseKernels[Processor::kModeCount] = {
    RootMeanSquareStep, LinearStep, SquareRootStep, GeometricStep, FastestRelease, ExtremeRelease,
    CustomRelease,      CustomLogarithmicRelease,
};

// The release-time updates act every 16th sample. a[0] .. a[5] as Configure
// sets them; the threshold is a[4].
inline bool SixteenthSample(MAttackReleaseState& s)
{
    // Fires on the 16th call and then restarts, so a state whose counter is 0 first updates after
    // 16 samples.
    if (++s.updateCounter < 16)
        return false;
    s.updateCounter = 0;
    return true;
}

void NoReleaseUpdate(const double*, MAttackReleaseState&) {}

void AutomaticRelease(const double* a, MAttackReleaseState& s)
{
    if (!SixteenthSample(s))
        return;
    // The release time drifts by a[1]·(envelope − threshold) per update. Above the threshold it
    // grows up to a[3]; below it, it shrinks down to a[2]. For example, speed 1 gives a[1] = 16,
    // so an envelope of 0.6 against a threshold of 0.5 adds 1.6 samples.
    const double step = a[1] * (s.envelope - a[4]);
    s.releaseTime = s.envelope > a[4] ? std::min(a[3], s.releaseTime + step) : std::max(a[2], s.releaseTime + step);
    s.releaseCoefficient = Coefficient(s.releaseTime);
}

void AutomaticFastRelease(const double* a, MAttackReleaseState& s)
{
    if (!SixteenthSample(s))
        return;
    // Fixed steps instead of proportional ones: +a[1] above the threshold, and a[0] (−16·speed)
    // below it.
    s.releaseTime = s.envelope > a[4] ? std::min(a[3], s.releaseTime + a[1]) : std::max(a[2], s.releaseTime + a[0]);
    s.releaseCoefficient = Coefficient(s.releaseTime);
}

void Linear1Release(const double* a, MAttackReleaseState& s)
{
    if (!SixteenthSample(s))
        return;
    // The release time in seconds grows from a[2] with the square root of the normalised excess
    // over the threshold, reaching a[3] at envelope 1. Multiplying by a[5], the sample rate, turns
    // it into samples.
    const double T = s.envelope > a[4] ? (a[2] + a[1] * std::sqrt((s.envelope - a[4]) * a[0])) * a[5] : a[2] * a[5];
    s.releaseCoefficient = Coefficient(T);
}

void ThresholdRelease(const double* a, MAttackReleaseState& s)
{
    if (!SixteenthSample(s))
        return;
    // The excess is capped at 1 and the time floored at 0.0001 s before converting to samples.
    const double T = s.envelope > a[4] ? std::max(a[2] + a[0] * std::min(s.envelope - a[4], 1.0), 0.0001) * a[5]
                                       : std::max(a[2], 0.0001) * a[5];
    s.releaseCoefficient = Coefficient(T);
}

void ThresholdFreeRelease(const double* a, MAttackReleaseState& s)
{
    if (!SixteenthSample(s))
        return;
    // With no threshold, the envelope itself, capped at 1, sets the time.
    s.releaseCoefficient = Coefficient((a[2] + a[0] * std::min(s.envelope, 1.0)) * a[5]);
}

int32_t ValidMode(int32_t mode)
{
    // Out-of-range modes fall back to the fast mode, which keeps the kernel and name table
    // indexing in bounds.
    return mode < 0 || mode >= Processor::kModeCount ? static_cast<int32_t>(Processor::kFast) : mode;
}

} // namespace

MAttackReleaseProcessor::MAttackReleaseProcessor()
{
    SetDefaultShapes(*this);
}

void SetDefaultSettings(MAttackReleaseSettings& settings)
{
    // Everything except the sample rate returns to its default.
    const double rate = settings.sampleRate;
    settings = MAttackReleaseSettings();
    settings.sampleRate = rate;
}

void SetDefaultShapes(MAttackReleaseProcessor& processor)
{
    for (MEnvelope* shape : {&processor.attackShape, &processor.releaseShape}) {
        // Both shapes are emptied and rebuilt on x 0..4 with the default points.
        shape->points.ClearPointerArray(false, true);
        shape->minX = 0;
        shape->maxX = 4;
        AddDefaultPoints(*shape, 1, 1);
    }
}

int32_t ModeFromName(const MString& name)
{
    static MNameHashTableT<8> table(kModeNames);
    return EnumFromName(table, name, Processor::kFast);
}

int32_t ReleaseTimeModeFromName(const MString& name)
{
    static MNameHashTableT<6> table(kReleaseTimeModeNames);
    return EnumFromName(table, name, kReleaseManual);
}

const char* GetModeName(int32_t mode)
{
    return kModeNames[ValidMode(mode)];
}

const char* GetReleaseTimeModeName(int32_t mode)
{
    // Out-of-range release-time modes are written as "Manual".
    return kReleaseTimeModeNames[mode < 0 || mode > kReleaseOpto ? 0 : mode];
}

void StoreSettings(MAttackReleaseSettings& settings, XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreNumber(item, writing, "Attack", settings.attack);
    StoreNumber(item, writing, "Release", settings.release);
    StoreNumber(item, writing, "AutoReleaseSpeed", settings.autoReleaseSpeed);
    StoreNumber(item, writing, "Threshold", settings.threshold);
    StoreNumber(item, writing, "RMSLength", settings.rmsLength);
    StoreNumber(item, writing, "PeakHold", settings.peakHold);
    if (writing) {
        // TrueRMS is always written, while TrueHold is only written when it is set.
        item.SetAttribute("TrueRMS", settings.trueRMS ? 1 : 0);
        if (settings.trueHold)
            item.SetAttribute("TrueHold", 1);
        else
            item.RemoveAttribute("TrueHold");
        item.SetAttribute("ReleaseTimeMode", GetReleaseTimeModeName(settings.releaseTimeMode));
        item.SetAttribute("AttackMode", GetModeName(settings.attackMode));
        item.SetAttribute("ReleaseMode", GetModeName(settings.releaseMode));
        return;
    }
    if (item.HasAttribute("TrueRMS"))
        settings.trueRMS = item.GetCachedAttribute().ToInteger(10) != 0;
    // A missing TrueHold reads as off, whereas a missing TrueRMS keeps the current value.
    settings.trueHold = item.HasAttribute("TrueHold") && item.GetCachedAttribute().ToInteger(10) != 0;
    if (item.HasAttribute("ReleaseTimeMode"))
        settings.releaseTimeMode = ReleaseTimeModeFromName(item.GetCachedAttribute());
    if (item.HasAttribute("AttackMode"))
        settings.attackMode = ModeFromName(item.GetCachedAttribute());
    if (item.HasAttribute("ReleaseMode"))
        settings.releaseMode = ModeFromName(item.GetCachedAttribute());
    // Negative times would make growing recursions, huge ones windows that
    // do not fit in memory, a threshold of 1 a division by zero.
    settings.attack = ClampToRange(settings.attack, 0, 60);
    settings.release = ClampToRange(settings.release, 0, 60);
    settings.autoReleaseSpeed = ClampToRange(settings.autoReleaseSpeed, 0, 100);
    // At 0.999, the 1/(1 − threshold) terms in Configure reach 1000.
    settings.threshold = ClampToRange(settings.threshold, 0, 0.999);
    settings.rmsLength = ClampToRange(settings.rmsLength, 0, 10);
    settings.peakHold = ClampToRange(settings.peakHold, 0, 10);
}

void Configure(MAttackReleaseProcessor& processor, const MAttackReleaseSettings& settings)
{
    const double fs = settings.sampleRate;
    double* a = processor.autoRelease;
    processor.sampleRate = fs;
    processor.trueRMS = settings.trueRMS;
    // attack is in seconds; multiplying by fs gives samples for Coefficient.
    processor.attackCoefficient = Coefficient(settings.attack * fs);
    a[0] = a[1] = 0;
    // a[2] and a[3] hold the attack (at least 1 ms) and the release in seconds. The automatic
    // modes overwrite them below with values in samples.
    a[2] = std::max(settings.attack, 0.001);
    a[3] = settings.release;
    a[4] = settings.threshold;
    a[5] = fs;

    processor.rmsSamples = settings.rmsLength * fs;
    // An RMS length of 0 turns averaging off.
    processor.noAveraging = std::fabs(processor.rmsSamples) < 1e-20;
    if (!settings.trueRMS && !processor.noAveraging) {
        // This one-pole power average is only used when trueRMS is off. For example, 0.01 s at 48
        // kHz gives r ≈ 0.99792 and an input weight of about 0.00208.
        const double r = std::exp(-1 / processor.rmsSamples);
        processor.rmsInput = 1 - r;
        processor.rmsDecay = r;
    }
    const double h = settings.peakHold * fs;
    processor.holdDecay = Coefficient(h);
    // Rounds half up: a hold of 2.5 samples becomes 3, and 2.4 becomes 2.
    processor.holdSamples = static_cast<int32_t>(h - std::floor(h) >= 0.5 ? std::floor(h) + 1 : std::floor(h));
    // Without true hold, or with at most one sample, any positive holdSamples makes Process apply
    // a decaying peak instead.
    processor.holdActive = settings.trueHold && processor.holdSamples > 1;

    const int32_t attackMode = ValidMode(settings.attackMode);
    const int32_t releaseMode = ValidMode(settings.releaseMode);
    // Only the custom modes read the shape curves, so only they rebuild them.
    if (attackMode >= Processor::kCustom)
        processor.attackShapeCurve.Build(processor.attackShape);
    if (releaseMode >= Processor::kCustom)
        processor.releaseShapeCurve.Build(processor.releaseShape);
    processor.attackKernel = kAttackKernels[attackMode];
    processor.releaseKernel = kReleaseKernels[releaseMode];

    processor.releaseTimeMode = settings.releaseTimeMode;
    const double threshold = settings.threshold;
    const bool thresholdFree = std::fabs(threshold) < 1e-20;
    switch (settings.releaseTimeMode) {
    case kReleaseAutomatic:
    case kReleaseAutomaticFast:
        // The automatic modes work in samples: a[2] and a[3] bound the time, and the steps are
        // ±16·speed per update. The update runs every 16 samples, so this amounts to speed per
        // sample.
        a[3] = settings.release * fs;
        a[1] = 16 * settings.autoReleaseSpeed;
        a[0] = -16 * settings.autoReleaseSpeed;
        a[2] = fs * std::max(settings.attack, 0.001);
        processor.releaseUpdate =
            settings.releaseTimeMode == kReleaseAutomatic ? AutomaticRelease : AutomaticFastRelease;
        break;
    case kReleaseLinear1:
        a[0] = 1 / (1 - threshold);
        a[1] = a[3] - a[2];
        processor.releaseUpdate = Linear1Release;
        break;
    case kReleaseLinear2:
        a[0] = (a[3] - a[2]) / (1 - threshold);
        processor.releaseUpdate = thresholdFree ? ThresholdFreeRelease : ThresholdRelease;
        break;
    case kReleaseOpto:
        // For example, with attack 0.01 s, release 0.5 s and threshold 0.5, a[0] = −0.98. The time
        // is 0.5 s at the threshold and 0.01 s at envelope 1.
        a[0] = (a[2] - a[3]) / (1 - threshold);
        a[2] = a[3];
        processor.releaseUpdate = thresholdFree ? ThresholdFreeRelease : ThresholdRelease;
        break;
    default:
        // Unknown modes are treated as manual, with a fixed coefficient from the release time that
        // PrepareState copies into each state.
        processor.releaseTimeMode = kReleaseManual;
        processor.releaseUpdate = NoReleaseUpdate;
        processor.manualReleaseCoefficient = Coefficient(settings.release * fs);
        break;
    }
}

void ClearState(MAttackReleaseState& state)
{
    // The processor pointer, the RMS window and the hold buffer are left as they are.
    state.updateCounter = 0;
    state.smoothed = 0;
    state.envelope = 0;
    state.blockPeak = 0;
    state.releaseCoefficient = 0;
    state.releaseTime = 0;
}

void PrepareState(MAttackReleaseProcessor& processor, MAttackReleaseState& state)
{
    state.updateCounter = 0;
    state.processor = &processor;
    // The window lengths come from the processor as last configured. A Configure that changes
    // rmsLength or peakHold therefore needs another PrepareState before the states match it.
    if (!processor.noAveraging && processor.trueRMS)
        SetSlidingWindowLength(state.rmsWindow, processor.rmsSamples);
    if (processor.holdActive)
        SetSlidingMaximumLength(state.holdMaximum, processor.holdSamples);
    // In the other modes releaseCoefficient is first set by the update function after 16 samples.
    // Until then it keeps its earlier value, which is 0 after ClearState.
    if (processor.releaseTimeMode == kReleaseManual)
        state.releaseCoefficient = processor.manualReleaseCoefficient;
}

void Process(MAttackReleaseProcessor& processor, MAttackReleaseState& state, float* x, int n) noexcept
{
    // An empty block or a processor with no attack kernel writes nothing and zeroes the block
    // peak.
    if (n <= 0 || processor.attackKernel == nullptr) {
        state.blockPeak = 0;
        return;
    }
    const bool decayingPeak = processor.holdSamples > 0 && !processor.holdActive;
    const double holdDecay = processor.holdDecay;
    // 1. Averaging and hold in the power domain.
    if (processor.noAveraging) {
        if (decayingPeak) {
            double smoothed = state.smoothed;
            for (int i = 0; i < n; ++i) {
                // Without averaging, the decaying peak keeps the larger of the input and the
                // previous value times holdDecay.
                smoothed = std::max(static_cast<double>(x[i]), smoothed * holdDecay);
                x[i] = static_cast<float>(smoothed);
            }
            state.smoothed = smoothed;
        }
    } else if (processor.trueRMS && state.rmsWindow.GetLength() > 0) {
        MSlidingWindow& window = state.rmsWindow;
        float* ring = window.values.GetData();
        const int32_t length = window.GetLength();
        double smoothed = state.smoothed;
        for (int i = 0; i < n; ++i) {
            window.sum = window.sum - ring[window.position] + x[i];
            ring[window.position] = x[i];
            if (++window.position == length)
                window.position = 0;
            double mean = std::max(0.0, window.sum * window.inverseLength);
            if (decayingPeak)
                mean = std::max(mean, smoothed * holdDecay);
            smoothed = mean;
            x[i] = static_cast<float>(mean);
        }
        state.smoothed = std::max(0.0, smoothed);
    } else if (!processor.trueRMS) {
        const float input = static_cast<float>(processor.rmsInput);
        double smoothed = state.smoothed;
        for (int i = 0; i < n; ++i) {
            // One-pole average of the power, optionally held by the decaying peak.
            double value = smoothed * processor.rmsDecay + x[i] * input;
            if (decayingPeak)
                value = std::max(value, smoothed * holdDecay);
            smoothed = value;
            x[i] = static_cast<float>(value);
        }
        state.smoothed = smoothed;
    }
    // 2. Amplitude, 3. true hold.
    for (int i = 0; i < n; ++i)
        x[i] = std::sqrt(std::max(x[i], 0.0f)) + 1e-15f;
    if (processor.holdActive && state.holdMaximum.length > 0) {
        for (int i = 0; i < n; ++i)
            x[i] = PushSlidingMaximum(state.holdMaximum, x[i]);
    }
    // 4. The envelope.
    state.envelope += 1e-15;
    const Processor::Kernel attack = processor.attackKernel;
    const Processor::Kernel release = processor.releaseKernel;
    const Processor::ReleaseUpdate update = processor.releaseUpdate;
    float peak = 0;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        if (v > state.envelope)
            attack(state, v, processor.attackCoefficient);
        else
            release(state, v, state.releaseCoefficient);
        // The release update runs after every sample, whether it was an attack or a release, so
        // its 16-sample counter counts all samples.
        update(processor.autoRelease, state);
        x[i] = static_cast<float>(state.envelope);
        // The block peak is the largest envelope value written in this block.
        peak = i == 0 ? x[i] : std::max(peak, x[i]);
    }
    state.blockPeak = peak;
}
