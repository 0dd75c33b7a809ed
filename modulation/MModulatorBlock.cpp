// The modulator block evaluation. Runs on the audio thread.
#include "modulation/MModulatorBlock.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "modulation/MLFO.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginDescription.h"
#include "values/MValueTexts.h"

namespace {

// These log10 bounds decide whether the follower's band-pass runs, and they are the pitch range
// used when the recognised range is empty.
constexpr double kLog10Of20Hz = 1.3010299956639813;
constexpr double kLog10Of20kHz = 4.301029995663981;
// The pitch conversion treats this frequency as note 60, and converts back with the same constant.
constexpr double kNote60Hz = 523.2511306011972;
// Per-sample work goes through the block in pieces of this size, on the stack.
constexpr int32_t kPiece = 256;

double Clamp(double x, double low, double high) noexcept
{
    return x < low ? low : x > high ? high : x;
}

// The shape's wave table at the fraction of the phase: 8192 points, linear
// interpolation, wrapping.
double ShapeAt(const MSignalGenerator& shape, double phase) noexcept
{
    const float* table = shape.GetTable();
    const int32_t size = MSignalGenerator::kTableSize;
    // Only the fractional part of the phase counts, so -0.25 reads like 0.75, at position 6144.
    // The index clamp catches rounding up to the table size, and the next index wraps to 0 at the
    // last point.
    const double position = (phase - std::floor(phase)) * size;
    int32_t i = static_cast<int32_t>(position);
    if (i >= size)
        i = size - 1;
    const double f = position - i;
    const double a = table[i];
    const double b = table[(i + 1) % size];
    return a + (b - a) * f;
}

// The mode value of a projecting mode: the shape at phaseShift + x × interval.
double Project(const MLFO& modulator, double x, MLFORecord phase, MLFORecord interval) noexcept
{
    return ShapeAt(modulator.shape, modulator.EffectiveValue(phase) + x * modulator.EffectiveValue(interval));
}

// The channel pointers a mode listens to: the side-chain bus (from slot 8)
// when asked for and present, else the main inputs.
struct Inputs {
    float* const* channels = nullptr;
    int32_t count = 0;
};

Inputs SelectInputs(const MLFO& modulator, const MModulatorBlockContext& context, bool sideChain) noexcept
{
    Inputs in;
    if (context.inputs == nullptr)
        return in;
    // Non-positive or missing channel counts give no channels. After the per-bus limit, the count
    // stops at the first null pointer and at kChannels. For example, with 2 per bus, 4 inputs and
    // channels[1] null, one channel is used.
    const int32_t perBus = std::clamp(context.channelsPerBus, int32_t(1), int32_t(8));
    const bool fromSideChain =
        sideChain && modulator.records[LFOSideChain].onOff.value != 0 && context.sideChainAvailable;
    // The side-chain bus carries as many channels as the main bus.
    in.channels = fromSideChain ? context.inputs + 8 : context.inputs;
    in.count = std::min(perBus, std::max(context.inputChannels, int32_t(0)));
    int32_t present = 0;
    while (present < in.count && in.channels[present] != nullptr)
        ++present;
    in.count = std::min(present, int32_t(MLFORunState::kChannels));
    return in;
}

// --- Phase ---------------------------------------------------------------------------------------

double PhaseIncrement(MLFO& modulator, const MModulatorBlockContext& context, double rate) noexcept
{
    // Cycles per sample: 2 Hz at 48000 Hz gives 1/24000. The sync may then replace the phase, the
    // increment and the rate through the pointers it is given.
    double increment = modulator.EffectiveValue(LFOFrequency) / rate;
    if (modulator.hiSpeed)
        increment *= 10.0;
    modulator.sync.UpdateFactor();
    modulator.sync.ComputeRate(context.info, &modulator.runState.phase, &increment, &rate);
    return increment;
}

void ApplyPhaseSync(MLFO& modulator, double& increment, MModulatorSyncTable* groups) noexcept
{
    const int32_t g = modulator.phaseSyncGroup;
    // Group 0, a group above kGroups, or no table means no phase sync.
    if (groups == nullptr || g < 1 || g > MModulatorSyncTable::kGroups)
        return;
    MModulatorSyncTable::Entry& entry = groups->entries[g - 1];
    // The first modulator of a group evaluated in a block, or one with a different increment,
    // becomes the leader and records its phase. Later members with the same increment adopt that
    // phase, so evaluation order decides the leader.
    if (entry.block != groups->block || std::fabs(entry.increment - increment) >= 1e-20) {
        entry.block = groups->block;
        entry.increment = increment;
        entry.phase = modulator.runState.phase;
        return;
    }
    increment = entry.increment;
    modulator.runState.phase = entry.phase;
}

// --- Follower ---------------------------------------------------------------------------------------

bool BandPassActive(double low, double high) noexcept
{
    // The filter runs only when the lower edge is above 20 Hz or the upper edge is below 20 kHz,
    // with a 1e-9 tolerance.
    return low > kLog10Of20Hz + 1e-9 || high < kLog10Of20kHz - 1e-9;
}

double FollowerValue(MLFO& modulator, const MModulatorBlockContext& context, int32_t n) noexcept
{
    MLFORunState& run = modulator.runState;
    const double previousLevel = run.followerLevel;
    const Inputs in = SelectInputs(modulator, context, true);
    const double low = modulator.EffectiveValue(FollowerBandpassMin);
    const double high = modulator.EffectiveValue(FollowerBandpassMax);
    const double q = modulator.EffectiveValue(FollowerBandpassQ);
    const bool filtered = BandPassActive(low, high);
    // Coefficients are recomputed only when a setting moved. The centre is the geometric mean of
    // the edges (100 Hz and 10 kHz give 1000 Hz), the upper edge is raised to the lower one, and Q
    // is at least 0.01.
    if (filtered && (low != run.bandPassMin || high != run.bandPassMax || q != run.bandPassQ)) {
        const double fLow = std::pow(10.0, low);
        const double fHigh = std::pow(10.0, std::max(high, low));
        for (auto& filter : run.bandPass)
            ComputeEqualizerBandResponse(filter, MAudioFilters::kFilterBandPass, 0, std::sqrt(fLow * fHigh),
                                         modulator.sampleRate, std::max(q, 0.01));
        run.bandPassMin = low;
        run.bandPassMax = high;
        run.bandPassQ = q;
    }
    // With no input the previous level holds.
    if (in.count == 0)
        return 2.0 * previousLevel - 1.0;

    // In mode 3 the level is the midpoint of the smallest and largest samples over all channels,
    // with no filter or smoothing.
    const bool direct = modulator.followerMode == 3;
    const double threshold = modulator.EffectiveValue(FollowerThreshold);
    double level = previousLevel;
    float sum[kPiece];
    float filteredPiece[kPiece];
    double smallest = 1e300;
    double largest = -1e300;
    // Pieces of at most 256 samples keep the buffers on the stack. Each sample becomes the channel
    // mean of its squared, optionally filtered value; with maximize, each square becomes 0 or 1
    // against the threshold.
    for (int32_t start = 0; start < n; start += kPiece) {
        const int32_t m = std::min(kPiece, n - start);
        std::fill(sum, sum + m, 0.0f);
        for (int32_t c = 0; c < in.count; ++c) {
            const float* x = in.channels[c] + start;
            if (direct) {
                for (int32_t i = 0; i < m; ++i) {
                    smallest = std::min(smallest, double(x[i]));
                    largest = std::max(largest, double(x[i]));
                }
                continue;
            }
            if (filtered) {
                RunFilterSection(run.bandPassState[c], run.bandPass[c], x, filteredPiece, m);
                x = filteredPiece;
            }
            for (int32_t i = 0; i < m; ++i) {
                float squared = x[i] * x[i];
                if (modulator.maximize)
                    squared = squared >= threshold ? 1.0f : 0.0f;
                sum[i] += squared;
            }
        }
        if (direct)
            continue;
        const float scale = 1.0f / static_cast<float>(in.count);
        for (int32_t i = 0; i < m; ++i)
            sum[i] *= scale;
        Process(modulator.followerProcessor, run.levelState, sum, m);
        // After smoothing, the last sample of the piece is the level.
        level = sum[m - 1];
    }
    if (direct)
        level = (smallest + largest) * 0.5;
    // The newly measured level is only stored; the value returned comes from the previous
    // sub-block's level, so the follower lags by one sub-block.
    run.followerLevel = Clamp(MapFollowerLevel(level, modulator.followerMode,
                                               modulator.EffectiveValue(FollowerLevelMin),
                                               modulator.EffectiveValue(FollowerLevelMax)),
                              0.0, 1.0);
    if (modulator.followerProjection)
        return Project(modulator, previousLevel, FollowerPhase, FollowerIntervalSize);
    // Maps the 0 .. 1 level to -1 .. 1.
    return Clamp(2.0 * previousLevel - 1.0, -1.0, 1.0);
}

// --- Envelope -----------------------------------------------------------------------------------------

// What the envelope's own tremolo takes off the level for n samples: its
// shape at the voice's tremolo phase times the depth and the voice's ramp.
// The phase then advances; the ramp rises by the fade-in step while the
// voice runs and falls by the release step once it is released.
double StepTremolo(MADSR& envelope, MADSRVoiceState& voice, int32_t n, bool released) noexcept
{
    // The amount uses the phase and ramp from before this step, and the phase then wraps into 0 ..
    // 1.
    const double amount = ShapeAt(envelope.GetTremoloShape(), voice.tremoloPhase) * envelope.tremoloDepthInUse *
                          voice.tremoloGain;
    voice.tremoloPhase += envelope.tremoloRatePerSample * n;
    voice.tremoloPhase -= std::floor(voice.tremoloPhase);
    if (released)
        voice.tremoloGain = std::max(voice.tremoloGain - voice.releaseStep * n, 0.0);
    else
        voice.tremoloGain = std::min(voice.tremoloGain + voice.tremoloFadeInStep * n, 1.0);
    return amount;
}

// The envelope voice over n samples: started, held at its sustain point,
// released from the level it has reached; the tremolo from the decay stage
// on when it starts late, and into the release when it is kept there.
double StepEnvelopeVoice(MADSR& envelope, MADSRVoiceState& voice, int32_t n) noexcept
{
    // A finished voice, or one whose position is at or below -1e20, gives 0.
    if (voice.finished || voice.position <= -1e20)
        return 0.0;
    // A negative position counts up by n on each call and gives 0 until it reaches 0.
    if (voice.position < 0) {
        voice.position += n;
        return 0.0;
    }
    if (!voice.released) {
        double value = envelope.GetLevel(voice);
        if (envelope.tremoloActive && (!envelope.tremoloInDecayStage || voice.position >= voice.t[2]))
            value = std::max(value - StepTremolo(envelope, voice, n, false), 0.0);
        // An unreleased voice never moves past the sustain point t[3].
        if (voice.position < envelope.t[3])
            voice.position = std::min(voice.position + n, envelope.t[3]);
        if (voice.releasePending) {
            voice.releaseCountdown -= n;
            if (voice.releaseCountdown < 0) {
                const double current =
                    envelope.tremoloActive && envelope.tremoloInReleaseStage ? value : envelope.GetLevel(voice);
                voice.released = 1;
                voice.releasePending = 0;
                voice.position = envelope.t[3];
                const double atRelease = envelope.GetLevel(voice);
                // The release continues from the level already reached. For example, a level of
                // 0.4 against 0.8 at t[3] gives a gain of 0.5; a level at t[3] of 1e-5 or less
                // gives a gain of 1 instead of a division.
                voice.releaseGain = atRelease <= 1e-5 ? 1.0 : current / atRelease;
            }
        }
        return std::max(value, 0.0);
    }
    voice.position += n;
    // The voice is finished once its position reaches t[5].
    if (voice.position >= envelope.t[5])
        voice.finished = 1;
    double value = envelope.GetLevel(voice);
    if (envelope.tremoloActive && envelope.tremoloInReleaseStage)
        value -= StepTremolo(envelope, voice, n, true);
    return std::max(value, 0.0);
}

void RunEnvelopeAction(MLFO& modulator, uint32_t action, int32_t offset) noexcept
{
    MADSRVoiceState& voice = modulator.runState.voice;
    switch (action) {
    case 0: // "Start single"
    case 1: // "Start"
        modulator.envelope.StartNote(voice, offset);
        break;
    // Clears the release and finished flags and the gain before starting, even on a running voice.
    case 2: // "Start forced"
        voice.position = -1e50;
        voice.released = voice.releasePending = voice.finished = 0;
        voice.releaseGain = 1;
        modulator.envelope.StartNote(voice, offset);
        break;
    case 3: // "Stop single"
    case 4: // "Stop"
        modulator.envelope.Release(voice, true, offset);
        break;
    default: // "Ignore"
        break;
    }
}

double EnvelopeValue(MLFO& modulator, const MModulatorBlockContext& context, int32_t n) noexcept
{
    MLFORunState& run = modulator.runState;
    // With source 1, the summed channel power is smoothed per sample with k = exp(-1 / (time ×
    // rate)); for 0.01 s at 48000 Hz, k ≈ 0.9979. The gate opens above "on" and closes below "off"
    // (hysteresis), and each change fires its action at sample offset i. With any other source,
    // the voice only steps here.
    if (modulator.envelopeSource == 1) {
        const Inputs in = SelectInputs(modulator, context, true);
        const double time = std::max(modulator.EffectiveValue(EnvelopeRMSLength), 1e-6);
        const double k = std::exp(-1.0 / (time * modulator.sampleRate)) + 1e-15;
        const double on = modulator.EffectiveValue(EnvelopeThresholdOn);
        const double off = modulator.EffectiveValue(EnvelopeThresholdOff);
        for (int32_t i = 0; i < n && in.count > 0; ++i) {
            double power = 0;
            for (int32_t c = 0; c < in.count; ++c)
                power += double(in.channels[c][i]) * in.channels[c][i];
            run.gatePower = k * run.gatePower + (1.0 - k) * power;
            if (!run.gateOpen && run.gatePower > on) {
                run.gateOpen = true;
                RunEnvelopeAction(modulator, modulator.actionOn, i);
            } else if (run.gateOpen && run.gatePower < off) {
                run.gateOpen = false;
                RunEnvelopeAction(modulator, modulator.actionOff, i);
            }
        }
    }
    // The voice steps over the whole block after any actions, whatever their sample offsets.
    const double e = Clamp(StepEnvelopeVoice(modulator.envelope, run.voice, n), 0.0, 1.0);
    run.envelopeValue = e;
    if (modulator.envelopeProjection)
        return Project(modulator, e, EnvelopePhase, EnvelopeIntervalSize);
    return Clamp(2.0 * e - 1.0, -1.0, 1.0);
}

// --- Random and pitch -------------------------------------------------------------------------------

double RandomValue(MLFO& modulator, const MModulatorBlockContext& context, int32_t n) noexcept
{
    MLFORunState& run = modulator.runState;
    // The speed is 2^RandomSpeed. The random time advances 2 units per second; for example, 24000
    // samples at 48000 Hz add 1. u is taken before the advance.
    const double speed = std::exp2(modulator.EffectiveValue(RandomSpeed));
    double u;
    if (modulator.syncToLFO) {
        u = run.phase * 2.0 * speed;
    } else if (context.info != nullptr && context.info->musicalPosition >= 0) {
        u = context.info->musicalPosition * speed;
    } else {
        u = run.randomTime * speed;
        run.randomTime += n / (modulator.sampleRate * 0.5);
    }
    const double r = ModulatorRandomCurve(u, modulator.EffectiveValue(RandomSmoothness), modulator.randomMode == 1);
    if (modulator.randomProjection)
        return Project(modulator, r, RandomPhase, RandomIntervalSize);
    // The curve is never below 0, so only the top needs clamping.
    return std::min(2.0 * r - 1.0, 1.0);
}

// The detector follows its records; each derived value is renewed only
// when its setting moved.
void ConfigurePitchDetector(const MLFO& modulator, MPitchDetectorFFT& detector) noexcept
{
    // The records are log10 Hz: 2 means 100 Hz.
    const double lowest = std::pow(10.0, modulator.EffectiveValue(PitchMinFrequency));
    const double highest = std::pow(10.0, modulator.EffectiveValue(PitchMaxFrequency));
    if (lowest != detector.lowestFrequency || highest != detector.highestFrequency) {
        detector.lowestFrequency = lowest;
        detector.highestFrequency = highest;
        detector.UpdateFrequencyRange();
    }
    const double stabilization = modulator.EffectiveValue(PitchStabilization);
    const double slowness = 1.0 - modulator.EffectiveValue(PitchSpeed);
    const double hold = stabilization * stabilization;
    // speed runs from 0.995 at PitchSpeed 1 down to 0.7 at PitchSpeed 0.
    const double speed = 0.995 - 0.295 * slowness * slowness;
    if (hold != detector.holdTime || speed != detector.speed) {
        detector.holdTime = hold;
        detector.speed = speed;
        detector.UpdateHoldCount();
        detector.UpdateSpeed();
    }
    detector.threshold = modulator.EffectiveValue(PitchThreshold);
}

double PitchValue(MLFO& modulator, const MModulatorBlockContext& context, int32_t n) noexcept
{
    MLFORunState& run = modulator.runState;
    const Inputs in = SelectInputs(modulator, context, true);
    // With no input, or no pitch of at least 20 Hz (NaN included), the last value holds. Only the
    // first channel is analysed.
    if (in.count == 0)
        return run.lastPitchValue;
    MPitchDetectorFFT& detector = run.pitchDetector;
    ConfigurePitchDetector(modulator, detector);
    detector.ProcessBlock(in.channels[0], n);
    double f = detector.pitch;
    if (!(f >= 20.0))
        return run.lastPitchValue;
    if (modulator.autoTuneEnable) {
        AutoTuneState& tune = run.autoTune;
        tune.speed = modulator.EffectiveValue(PitchAutoTuneSpeed);
        tune.depth = modulator.EffectiveValue(PitchAutoTuneDepth);
        if (tune.speed != run.autoTuneSpeed || tune.depth != run.autoTuneDepth) {
            run.autoTuneSpeed = tune.speed;
            run.autoTuneDepth = tune.depth;
            UpdateSmoothingCoefficients(tune);
        }
        AutoTuneStep(tune, n, 60.0 + 12.0 * std::log2(f / kNote60Hz));
        f = kNote60Hz * std::exp2((tune.outputNote - 60.0) / 12.0);
    }
    // For example, 1 octave plus 7 semitones multiplies f by 2^(19/12).
    f *= std::exp2(modulator.EffectiveValue(PitchShiftOctaves) + modulator.EffectiveValue(PitchShiftSemitones) / 12.0 +
                   modulator.EffectiveValue(PitchShiftCents) / 1200.0);
    double lo = modulator.EffectiveValue(PitchMinRecognizedFrequency);
    double hi = modulator.EffectiveValue(PitchMaxRecognizedFrequency);
    // An empty or invalid recognised range falls back to 20 Hz .. 20 kHz.
    if (!(hi > lo)) {
        lo = kLog10Of20Hz;
        hi = kLog10Of20kHz;
    }
    const double x = (std::log10(f) - lo) / (hi - lo);
    // Below the range gives -1, above it +1, linear between. With the fallback range, 632 Hz gives
    // about 0.
    run.lastPitchValue = x < 0 ? -1.0 : 2.0 * std::min(x, 1.0) - 1.0;
    return run.lastPitchValue;
}

// The value of each mode other than "Normal" and the record of how much of
// the shape it mixes back in ("LFOModulation").
struct ModeEvaluation {
    double (*value)(MLFO& modulator, const MModulatorBlockContext& context, int32_t n) noexcept;
    MLFORecord blend;
};

// The entry for mode m is at index m - 1: 1 follower, 2 envelope, 3 random, 4 pitch.
constexpr ModeEvaluation kModes[] = {
    {FollowerValue, FollowerLFOModulation},
    {EnvelopeValue, EnvelopeLFOModulation},
    {RandomValue, RandomLFOModulation},
    {PitchValue, PitchLFOModulation},
};

// --- Targets ------------------------------------------------------------------------------------------

void WriteTargets(MLFO& modulator, MAudioEffectPluginToAudioPluginAdapter& plugin, double value) noexcept
{
    // The editor holds the target lock only briefly; a block that meets it
    // busy leaves the targets to the next sub-block rather than wait.
    MHeldLock lock(modulator.targets.GetLock(), 0);
    if (!lock.IsHeld() || modulator.targets.GetCount() == 0)
        return;
    // The first target supplies the range for any target with useFirstRange.
    const MLFOParameter& first = modulator.targets[0];
    for (int32_t i = 0; i < modulator.targets.GetCount(); ++i) {
        MLFOParameter& target = modulator.targets[i];
        if (!target.parameterEnabled)
            continue;
        double w = value;
        if (target.shapeEnabled)
            w = 2.0 * target.shapeCurve.GetValueAt((w + 1.0) * 0.5) - 1.0;
        plugin.SetModulationTarget(target.parameterIndex, target.MapSignal(w, first));
    }
}

}  // namespace

double ModulatorRandomValue(int64_t k) noexcept
{
    // The same k always gives the same value in 0 .. 1, in steps of 1/65535, so the random curve
    // depends only on u.
    const uint64_t h = static_cast<uint64_t>(k) * 0x7f902c850237d73dull;
    return static_cast<double>(((h >> 37) ^ (h >> 19) ^ h) & 0xffff) / 65535.0;
}

double ModulatorRandomCurve(double u, double smoothness, bool steps) noexcept
{
    const double whole = std::floor(u);
    // Clamping keeps the conversion of floor(u) to int64 in range.
    const int64_t k = static_cast<int64_t>(Clamp(whole, -9e18, 9e18));
    const double t = u - whole;
    if (steps) {
        double r = ModulatorRandomValue(k);
        if (std::fabs(smoothness - 1.0) >= 1e-20) {
            // Step values are quantised unless smoothness is 1, to max(round(smoothness × 100) -
            // 1, 1) levels. For example, smoothness 0.05 gives 4 levels, and r = 0.3 becomes 0.25.
            const double levels = std::max(RoundHalfUp(smoothness * 100.0) - 1.0, 1.0);
            r = std::floor(r * levels + 0.5) / levels;
        }
        return r;
    }
    const double p0 = ModulatorRandomValue(k);
    const double p1 = ModulatorRandomValue(k + 1);
    const double p2 = ModulatorRandomValue(k + 2);
    const double p3 = ModulatorRandomValue(k + 3);
    const double linear = p1 + (p2 - p1) * t;
    // A Catmull-Rom cubic through the four neighbouring cell values. Smoothness blends from linear
    // at 0 to cubic at 1, and an undershoot below 0 is cut.
    const double cubic =
        0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
               (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
    return std::max((1.0 - smoothness) * linear + smoothness * cubic, 0.0);
}

double MapFollowerLevel(double level, uint32_t mode, double levelMin, double levelMax) noexcept
{
    // levelMin and levelMax are in dB, and the span is kept at least 1 dB wide.
    const double top = std::max(levelMax, levelMin + 1.0);
    const double lo = std::pow(10.0, levelMin / 20.0);
    const double hi = std::pow(10.0, top / 20.0);
    double x;
    switch (mode) {
    case 0:
        x = (level - lo) / (hi - lo);
        break;
    case 1:
        x = std::sqrt(Clamp((level - lo) / (hi - lo), 0.0, 1.0));
        break;
    case 2:
        // For example, with -60 .. 0 dB, a level of 0.1 (-20 dB) maps to (−20 + 60) / 60 ≈ 0.667.
        x = level > 0 ? (20.0 * std::log10(level) - levelMin) / (top - levelMin) : 0.0;
        break;
    default:
        // The default case, used by the direct midpoint mode, offsets the signed level by lo.
        x = (level + lo) / (hi + lo);
        break;
    }
    return Clamp(x, 0.0, 1.0);
}

double EvaluateModulator(MLFO& modulator, const MModulatorBlockContext& context, int32_t samples) noexcept
{
    return MEntryPoint(
        "MAudioEffectPluginToAudioPluginAdapter::MLFO::Process",
        [&]() -> double {
            MLFORunState& run = modulator.runState;
            // A negative sample count advances nothing.
            const int32_t n = std::max(samples, int32_t(0));
            double value;
            // When writing is also on, the modulator computes its value instead of reading it
            // back.
            if (modulator.automationRead && !modulator.automationWrite) {
                // The host's automation of the modulator's own value drives it.
                run.automationValue = Clamp(modulator.EffectiveValue(LFOAutomatedValue), 0.0, 1.0);
                value = 2.0 * run.automationValue - 1.0;
            } else {
                // A sample rate that is not positive falls back to 44100 Hz.
                const double rate = modulator.sampleRate > 0 ? modulator.sampleRate : 44100.0;
                double increment = PhaseIncrement(modulator, context, rate);
                ApplyPhaseSync(modulator, increment, context.groups);
                // The shape is sampled at the phase from before this block's advance.
                const double s = ShapeAt(modulator.shape, run.phase);
                double v = s;
                double m = 1.0;
                if (modulator.mode >= 1 && modulator.mode <= 4) {
                    const ModeEvaluation& evaluation = kModes[modulator.mode - 1];
                    v = evaluation.value(modulator, context, n);
                    m = modulator.EffectiveValue(evaluation.blend);
                }
                // In "Normal" mode m is 1, so the value is the shape alone. Otherwise, for
                // example, m = 0.25, v = 0.8 and s = -0.2 give 0.55.
                value = (1.0 - m) * v + m * s;
                run.phase += n * increment;
                run.phase -= std::floor(run.phase);
                if (modulator.automationWrite) {
                    // The value is mapped to 0 .. 1 for the record and the host.
                    run.automationValue = (value + 1.0) * 0.5;
                    modulator.records[LFOAutomatedValue].value = run.automationValue;
                    if (MAutomationAdapter* parameter = modulator.automatedValueParameter)
                        parameter->SendAutomationValue(0, run.automationValue);
                }
            }
            run.value = value;
            // Targets are written only when a plug-in is given; the value is stored and returned
            // either way.
            if (context.plugin != nullptr)
                WriteTargets(modulator, *context.plugin, value);
            return value;
        },
        0.0);
}
