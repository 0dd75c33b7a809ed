/*
 * Turns the envelope settings into breakpoints and a compiled computer that voices share, and
 * drives each voice's note start and release from them. UpdateEnvelope derives six stage times in
 * samples, builds the points, compiles fComputer and stamps it with a fresh build number.
 * StartNote compares that number with the voice's own and clones the computer only when they
 * differ. Store reads and writes the settings as XML and, after reading, rebuilds everything.
 */
#include "dsp/MADSR.h"

#include "core/MRandom.h"
#include "core/MSynchronizer.h"
#include "dsp/MSignalGenerator.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"
#include "values/MModulationEnumerations.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Counts from 1, so no build ever equals a voice's 0; relaxed ordering suffices because only
// distinct values matter.
uint64_t NextComputerBuild() noexcept
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

constexpr double kTremoloRateDefault = 0.7781512503836436;

void StoreEnvelopeElement(MXMLItem& item, bool writing, const char* name, MEnvelope& envelope)
{
    MXMLItem* element = item.GetOrCreateSubItem(name);
    // Clearing first makes the written points replace the old ones instead of adding to them.
    if (writing)
        element->RemoveAllSubItems();
    XMLStoreContext context{static_cast<uint8_t>(writing ? 1 : 0), element};
    envelope.Store(context);
}

MEnvelopePoint CurvePoint(double x, double y, double curvature, double smoothX1, double smoothX2)
{
    MEnvelopePoint point(x, y);
    point.c = curvature;
    point.SmoothX1 = smoothX1;
    point.SmoothX2 = smoothX2;
    return point;
}

} // namespace

double TempoSyncCyclesPerWholeNote(int32_t index)
{
    // Indices come in pairs over twelve bases: an odd index gives the base, the even one after it
    // 1.5 times the base. Example: 11 gives kBase[5] = 1, 12 gives 1.5, and 24 gives 64 × 1.5 =
    // 96.
    static const double kBase[12] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 4, 8, 16, 32, 64};
    if (index < 1 || index > 24)
        return 0;
    const double base = kBase[(index - 1) / 2];
    return (index - 1) % 2 == 1 ? base * 1.5 : base;
}

MADSR::MADSR() : fTremoloShape(std::make_unique<MSignalGenerator>())
{
    AddDefaultPoints(attackEnvelope, 0, 0.5);
    attackEnvelope.points.InsertAt(1, new MEnvelopePoint(0.5, 1, PointFlagLockSides | PointFlagProportional));
    AddDefaultPoints(releaseEnvelope, 1, 0);
    fPresetIdentity.SetOwner(this, "MADSR", 0);
}

MADSR::MADSR(const MADSR& other) : fTremoloShape(std::make_unique<MSignalGenerator>(*other.fTremoloShape))
{
    CopySettings(other);
    fPresetIdentity.SetOwner(this, "MADSR", 0);
}

MADSR& MADSR::operator=(const MADSR& other)
{
    if (this != &other) {
        *fTremoloShape = *other.fTremoloShape;
        CopySettings(other);
    }
    return *this;
}

MADSR::~MADSR() = default;

void MADSR::CopySettings(const MADSR& other)
{
    delay = other.delay;
    attack = other.attack;
    hold = other.hold;
    decay = other.decay;
    release = other.release;
    tremoloFadeIn = other.tremoloFadeIn;
    sustain = other.sustain;
    smoothing = other.smoothing;
    holdLevel = other.holdLevel;
    tremolo = other.tremolo;
    attackShape = other.attackShape;
    decayShape = other.decayShape;
    releaseShape = other.releaseShape;
    tremoloRate = other.tremoloRate;
    tempoSync = other.tempoSync;
    customShape = other.customShape;
    attackEnvelope = other.attackEnvelope;
    releaseEnvelope = other.releaseEnvelope;
    immediateRelease = other.immediateRelease;
    tremoloInDecayStage = other.tremoloInDecayStage;
    tremoloInReleaseStage = other.tremoloInReleaseStage;
    tremoloRandomPhase = other.tremoloRandomPhase;
    sampleRate = other.sampleRate;
    std::copy(std::begin(other.t), std::end(other.t), std::begin(t));
    tremoloFadeInStep = other.tremoloFadeInStep;
    releaseStep = other.releaseStep;
    tempo = other.tempo;
    tremoloRatePerSample = other.tremoloRatePerSample;
    tremoloDepthInUse = other.tremoloDepthInUse;
    tremoloActive = other.tremoloActive;
    envelope = other.envelope;
    fComputer = other.fComputer;
    // The copy gets a new build number rather than the source's, so a voice holding clones of the
    // source's items clones again before using this copy's.
    fComputerBuild = NextComputerBuild();
    fLock = other.fLock;
}

void MADSR::UpdateEnvelope()
{
    MSynchronizerGuard guard(fLock);
    const double T = sampleRate;
    envelope.points.ClearPointerArray(false, true);
    if (!customShape) {
        // Ends of delay, attack, hold and decay, then the release start 50 ms later and the
        // release end. Example at 30000 Hz with the defaults: 0, 300, 300, 600, 2100, 3600.
        t[0] = delay * T;
        t[1] = t[0] + attack * T;
        t[2] = t[1] + hold * T;
        t[3] = t[2] + decay * T;
        t[4] = t[3] + 0.05 * T;
        t[5] = t[4] + release * T;
        envelope.AddPoint(CurvePoint(0, 0, -attackShape, 0, 0));
        if (t[0] > 0)
            envelope.AddPoint(CurvePoint(t[0], 0, -attackShape, smoothing, smoothing));
        envelope.AddPoint(CurvePoint(t[1], 1, decayShape, smoothing, smoothing));
        if (t[2] - 1e-20 > t[1])
            envelope.AddPoint(CurvePoint(t[2], holdLevel, decayShape, smoothing, smoothing));
        // With sustain and holdLevel both at 1 the level stays at 1, so no decay-end point is
        // added.
        if (std::fabs(sustain - 1) >= 1e-20 || std::fabs(holdLevel - 1) >= 1e-20)
            envelope.AddPoint(CurvePoint(t[3], sustain, 0, smoothing, 0));
        envelope.AddPoint(CurvePoint(t[4] - 1e-10, sustain, releaseShape, 0, 0));
        // With sustain below 1e-5 the release segment starts from 0.5 at t[4] instead of from the
        // sustain level.
        if (sustain < 1e-5)
            envelope.AddPoint(CurvePoint(t[4], 0.5, releaseShape, 0, 0));
        envelope.AddPoint(CurvePoint(t[5], 0, 0, 0, 0));
        envelope.minX = 0;
        envelope.maxX = t[5];
    } else {
        // A drawn shape has no delay, hold or decay: t[1] to t[3] all mark the end of the attack.
        t[0] = 0;
        t[1] = t[2] = t[3] = attack * T;
        t[4] = t[1] + 0.05 * T;
        const double releaseLength = release * T;
        t[5] = t[4] + releaseLength;
        envelope.CopyPointsAndRanges(attackEnvelope);
        envelope.minX *= t[1];
        envelope.maxX *= t[1];
        for (MEnvelopePoint* point : envelope.points)
            point->x *= t[1];
        envelope.minX = 0;
        envelope.maxX = t[5];
        MEnvelope releaseCopy;
        releaseCopy.CopyPointsAndRanges(releaseEnvelope);
        releaseCopy.minX *= releaseLength;
        releaseCopy.maxX *= releaseLength;
        for (MEnvelopePoint* point : releaseCopy.points)
            point->x = point->x * releaseLength + t[4];
        // Rescales the release's levels so its first point meets the attack's last level. Example:
        // an attack ending at 0.8 and a release starting at 0.5 give a ratio of 1.6. A level under
        // 1e-5 on either side skips this and so avoids dividing by near zero.
        if (releaseCopy.GetCount() > 0 && envelope.GetCount() > 0) {
            const double first = releaseCopy[0].y;
            const double last = envelope[envelope.GetCount() - 1].y;
            if (first >= 1e-5 && last >= 1e-5) {
                const double ratio = last / first;
                releaseCopy.minY *= ratio;
                releaseCopy.maxY *= ratio;
                for (MEnvelopePoint* point : releaseCopy.points)
                    point->y *= ratio;
            }
        }
        NormalizePointLevels(releaseCopy);
        for (const MEnvelopePoint* point : releaseCopy.points)
            envelope.AddPoint(*point);
        ValidateEnvelopePoints(envelope);
    }
    fComputer.Build(envelope);
    fComputerBuild = NextComputerBuild();
    tremoloActive = tremolo > 1e-5;
    UpdateTremoloTiming(tempo);
    // Must follow UpdateTremoloTiming, which sets releaseStep to 1 when the tremolo is off.
    // Example: a 0.05 s release at 30000 Hz lasts 1500 samples, a step of 1/1500; a release under
    // one sample takes one step.
    releaseStep = release * T < 1 ? 1 : 1 / (release * T);
}

void MADSR::UpdateTremoloTiming(double newTempo)
{
    tempo = newTempo;
    const double T = sampleRate;
    if (!tremoloActive) {
        tremoloRatePerSample = 0;
        tremoloDepthInUse = 0;
        tremoloFadeInStep = 1;
        releaseStep = 1;
        return;
    }
    double rate;
    // Tempo sync needs a non-negative tempo and a sync index; whole notes per second are tempo /
    // 240. Example: index 11 (one cycle per whole note) at tempo 120 and 30000 Hz gives 120 /
    // 7,200,000 = 1/60000 cycles per sample, 0.5 Hz. Otherwise tremoloRate is log10 of the rate in
    // Hz.
    if (tempo >= 0 && tempoSync != 0)
        rate = TempoSyncCyclesPerWholeNote(tempoSync) * tempo / (240 * T);
    else
        rate = std::pow(10.0, tremoloRate) / T;
    tremoloRatePerSample = rate;
    tremoloDepthInUse = tremolo;
    const double fadeIn = tremoloRandomPhase ? std::max(tremoloFadeIn, 0.02) : tremoloFadeIn;
    tremoloFadeInStep = fadeIn * T < 1 ? 1 : 1 / (fadeIn * T);
}

double MADSR::GetLevel(MADSRVoiceState& voice) const
{
    const double level = voice.computer.GetValueAt(voice.position);
    return voice.released ? level * voice.releaseGain : level;
}

void MADSR::StartNote(MADSRVoiceState& voice, double offset)
{
    double start = -offset;
    // Retriggering only happens without a delay of a sample or more and on a voice not yet
    // finished; otherwise the note starts fresh at -offset.
    if (t[0] < 1 && !voice.finished) {
        // A voice past its end or never started is marked finished and starts fresh; the flag is
        // cleared again below.
        if (voice.position >= voice.t[5] || voice.position <= -1e20) {
            voice.finished = 1;
        } else if (voice.position < voice.t[2]) {
            start = std::max(voice.position, -offset);
        } else {
            // Later stages restart the attack where the new attack curve reaches the voice's
            // current level.
            const double level = GetLevel(voice);
            if (customShape || std::fabs(attackShape) >= 1e-20) {
                // The point of the new attack with the level reached.
                MEnvelopeComputer& computer = fComputer;
                double low = t[0];
                double high = t[1];
                double middle = (low + high) / 2;
                // Twenty halvings of [t[0], t[1]] on the ADSR's own computer, taking the curve as
                // rising; for a 300-sample attack the result lies within 300 / 2^20 ≈ 0.0003
                // samples.
                for (int32_t i = 0; i < 20; ++i) {
                    middle = (low + high) / 2;
                    if (computer.GetValueAt(middle) < level)
                        low = middle;
                    else
                        high = middle;
                }
                start = (low + high) / 2;
            } else {
                // A straight attack is inverted directly. Example: level 0.5 with t[0] = 0 and
                // t[1] = 300 starts at 150.
                start = level * (t[1] - t[0]) + t[0];
            }
        }
    }
    std::copy(std::begin(t), std::end(t), std::begin(voice.t));
    voice.tremoloFadeInStep = tremoloFadeInStep;
    voice.releaseStep = releaseStep;
    // The items only change with a new build: a note on the audio thread
    // clones them only then.
    if (voice.computerBuild != fComputerBuild) {
        voice.computer.Assign(fComputer);
        voice.computerBuild = fComputerBuild;
    } else {
        voice.computer.AssignCursor(fComputer);
    }
    voice.released = 0;
    voice.releasePending = 0;
    voice.finished = 0;
    voice.releaseCountdown = 1e50;
    voice.releaseGain = 1;
    voice.position = start;
    // A random phase takes fifteen bits from bit 16 up, 0..32767, divided by 32767 into [0, 1].
    // Otherwise a note whose t[3] is under 1e-5 starts its tremolo at phase 0.5, any other at 0.
    if (tremoloRandomPhase)
        voice.tremoloPhase = static_cast<double>((MRandom::Next() >> 16) & 0x7fff) / 32767;
    else
        voice.tremoloPhase = voice.t[3] < 1e-5 ? 0.5 : 0;
    // A step above 0.5 means a fade-in under two samples, so the tremolo starts at full depth.
    voice.tremoloGain = voice.tremoloFadeInStep > 0.5 ? 1 : 0;
}

void MADSR::Release(MADSRVoiceState& voice, bool noteOff, double offset)
{
    if (voice.released || voice.releasePending || voice.finished)
        return;
    if (voice.position > -1e20 && voice.position < voice.t[5]) {
        voice.releasePending = 1;
        // A note-off with immediateRelease begins the release after offset samples; any other call
        // waits for the decay to end. Example: position 100, t[3] = 600 and offset 10 give 510.
        voice.releaseCountdown = noteOff && immediateRelease ? offset : std::max(voice.t[3] - voice.position, 0.0) + offset;
    } else {
        voice.finished = 1;
    }
}

void MADSR::Store(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreNumber(item, writing, "Attack", attack);
    StoreNumber(item, writing, "Release", release);
    StoreOptionalFlag(item, writing, "CustomShape", customShape, false);
    StoreOptionalFlag(item, writing, "ImmediateRelease", immediateRelease, true);
    // Only the active shape's values are written or read; the other set keeps what it holds.
    if (customShape) {
        StoreEnvelopeElement(item, writing, "EnvelopeAttack", attackEnvelope);
        StoreEnvelopeElement(item, writing, "EnvelopeRelease", releaseEnvelope);
    } else {
        StoreNumber(item, writing, "Delay", delay);
        StoreNumber(item, writing, "Hold", hold);
        StoreOptionalNumber(item, writing, "HoldLevel", holdLevel, 1);
        StoreNumber(item, writing, "Decay", decay);
        StoreNumber(item, writing, "AttackShape", attackShape);
        StoreNumber(item, writing, "DecayShape", decayShape);
        StoreNumber(item, writing, "ReleaseShape", releaseShape);
        StoreNumber(item, writing, "Sustain", sustain);
        StoreNumber(item, writing, "Smoothing", smoothing);
    }
    StoreOptionalNumber(item, writing, "Tremolo", tremolo, 0);
    StoreOptionalNumber(item, writing, "TremoloRate", tremoloRate, kTremoloRateDefault);
    StoreOptionalNumber(item, writing, "TremoloFadeIn", tremoloFadeIn, 0);
    StoreOptionalFlag(item, writing, "TremoloInDecayStage", tremoloInDecayStage, false);
    StoreOptionalFlag(item, writing, "TremoloInReleaseStage", tremoloInReleaseStage, false);
    StoreOptionalFlag(item, writing, "TremoloRandomPhase", tremoloRandomPhase, false);
    if (writing)
        item.SetAttribute("TempoSync", MTempoSync::GetName(tempoSync));
    else
        tempoSync = MTempoSync::EnumFromName(item.GetAttribute("TempoSync", MString()));
    XMLStoreContext shape{context.mode, item.GetOrCreateSubItem("TremoloShape")};
    fTremoloShape->Store(shape);
    fPresetIdentity.StoreCurrentPresetID(context);
    if (!writing)
        UpdateEnvelope();
}

void MADSR::AfterRandomize()
{
    // All sixteen bits from bit 16 up decide, not fifteen of them.
    const uint32_t draw = MRandom::Next() >> 16;
    // Of the 65536 possible draws, 21846 are multiples of 3, so the tremolo survives about one
    // time in three and is otherwise switched off.
    if (draw % 3 != 0) {
        tremolo = 0;
        tremoloActive = false;
    }
}
