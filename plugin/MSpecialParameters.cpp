/*
 * Exposes composite DSP objects (an ADSR, the points of an envelope, sections of a signal
 * generator) to hosts as rows of 0..1 sub-parameters. ParameterSpecialMainBase forwards the host's
 * name, value and text calls to each class's SubName, SubGet, SubText and SubParse.
 * ParameterSpecialBaseCustom::SetParameter takes the optional processing lock and calls SubStore;
 * when that reports a change, Announce tells the effect, the editor and change listeners. Editors
 * and preset randomizers are optional process-wide registrations held in atomic pointers. ADSR
 * classes map rows through slot tables, envelopes through four components per point, and generator
 * classes through section tables of plain functions.
 */
#include "plugin/MSpecialParameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/MAudioThread.h"
#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringFormatter.h"
#include "core/MWordUtilities.h"
#include "core/MSynchronizer.h"
#include "dsp/MADSR.h"
#include "dsp/MEnvelope.h"
#include "dsp/MSignalGenerator.h"
#include "plugin/MParameterClasses.h"
#include "values/MAudioDSPNames.h"
#include "values/MValueTexts.h"

namespace {

// Shown numbers start at 1: index 0 with "Point " gives "Point 1".
MString Numbered(const char* prefix, int32_t index)
{
    return MString(prefix) + MString::FromInteger(index + 1);
}

// A fresh draw of the framework's generator, 0 .. 1.
double Draw()
{
    // Keeps 15 bits of the generator's word (bits 16 to 30), 0..32767, so the result steps by
    // 1/32767 and reaches both 0 and 1; 16384 gives about 0.50002.
    return static_cast<double>((MRandom::Next() >> 16) & 0x7fff) / 32767.0;
}

// A magnitude r^2 with a random sign (two draws).
double SignedSquareDraw()
{
    // Squaring pulls magnitudes toward 0, and bit 16 of a second word picks the sign: a first draw
    // of 0.5 gives +0.25 or -0.25.
    const double r = Draw();
    const bool negative = ((MRandom::Next() >> 16) & 1) != 0;
    return negative ? -r * r : r * r;
}

// The two ways a value of -1 .. 1 and a value of 0 .. 1 travel.
double Bipolar(double x)
{
    // 0 gives -1, 0.5 gives 0, 1 gives 1; FromBipolar below undoes it.
    return 2.0 * x - 1.0;
}
double FromBipolar(double v)
{
    return (v + 1.0) * 0.5;
}
// Typed percent to a plain value with no clamping: "25" gives 0.25 and "150" gives 1.5.
double ParsePercent(const MString& text)
{
    return text.ToDouble() * 0.01;
}
// Typed -100..100 percent to 0..1: "-50" gives -0.5, which FromBipolar turns into 0.25.
double ParseBipolarPercent(const MString& text)
{
    return FromBipolar(text.ToDouble() * 0.01);
}

}  // namespace

// --- The common frame -------------------------------------------------------------------

MString ParameterSpecialMainBase::GetParameterGroupName(int32_t)
{
    // The index is ignored, so every sub-parameter of one object shares a single group name.
    return JoinWithDash(fGroupName, fObjectName);
}

MString ParameterSpecialMainBase::GetParameterName(int32_t index)
{
    return SubName(index);
}

MString ParameterSpecialMainBase::GetParameterUnitsName(int32_t)
{
    return MString();
}

int32_t ParameterSpecialMainBase::GetParameterType(int32_t)
{
    return 1;
}

double ParameterSpecialMainBase::GetParameterDefaultValue(int32_t)
{
    // Every row defaults to the midpoint, which is 0 for the rows kept as -1..1.
    return 0.5;
}

bool ParameterSpecialMainBase::IsRandomizable()
{
    return true;
}

// Interpolation cannot be switched; each subclass answers IsParameterInterpolated with a fixed
// value instead.
void ParameterSpecialMainBase::SetParameterInterpolation(int32_t, bool) {}

double ParameterSpecialMainBase::GetParameter(int32_t index)
{
    return SubGet(index);
}

MString ParameterSpecialMainBase::GetParameterValueName(int32_t index)
{
    // The current value goes through the same formatter as a value the host proposes, so both read
    // alike.
    return SubText(index, SubGet(index));
}

MString ParameterSpecialMainBase::GetParameterValueNameFrom01(int32_t index, double value)
{
    return SubText(index, value);
}

double ParameterSpecialMainBase::ParseParameterValueName(int32_t index, const MString& text)
{
    return SubParse(index, text);
}

namespace {

// The processing lock of the plug-in, when the parameter is bound to one:
// waited for (throwing when it fails), or only tried, and then the set goes
// on without it.
struct OptionalLockGuard {
    // Without a lock the guard does nothing. With tryOnly, a busy lock leaves fLock null and the
    // set goes on unlocked. A wait that fails throws instead.
    OptionalLockGuard(MSynchronizer* lock, bool tryOnly) : fLock(lock)
    {
        if (!fLock)
            return;
        if (fLock->Lock(tryOnly ? MSynchronizer::kTryOnce : MSynchronizer::kWaitForever) == MSynchronizer::kAcquired)
            return;
        // Nulled so that the destructor unlocks only a lock that was acquired.
        fLock = nullptr;
        if (!tryOnly)
            MThrow("Could not acquire lock.");
    }
    ~OptionalLockGuard()
    {
        if (fLock)
            fLock->Unlock();
    }
    OptionalLockGuard(const OptionalLockGuard&) = delete;
    OptionalLockGuard& operator=(const OptionalLockGuard&) = delete;

private:
    MSynchronizer* fLock;
};

}  // namespace

// Out-of-range indices are dropped without a word.
void ParameterSpecialBaseCustom::SetParameter(int32_t index, uint8_t quiet, double value)
{
    if (index < 0 || index >= fParameterCount)
        return;
    // The host's audio thread never waits: it holds the lock already inside a
    // block (the lock counts), and outside one a busy lock is only tried.
    OptionalLockGuard guard(fLock, fEffect != nullptr || MIsAudioThread());
    // Only a store that reports a change is announced, so a kOwn ADSR slot stays silent. Classes
    // that announce quiet sets pass quiet as 0, which lets the editor refresh even for a quiet
    // set.
    if (SubStore(index, value))
        Announce(AnnouncesQuietSets() ? 0 : quiet);
}

// Bound to an effect, the lock is only tried, and a busy lock still lets the randomize run
// unlocked; otherwise a failed wait throws before anything is drawn. Nothing is announced when
// RandomizeObject reports no change.
void ParameterSpecialBaseCustom::Randomize(double amount)
{
    OptionalLockGuard guard(fLock, fEffect != nullptr);
    if (RandomizeObject(amount))
        Announce(0);
}

// There are two paths. Bound to an effect, the effect hears of every change and an open editor
// always refreshes, with no change event fired. Otherwise the editor refresh depends on quiet, and
// the change event always fires.
void ParameterSpecialBaseCustom::Announce(uint8_t quiet)
{
    const bool editor = fPlugin && fEditorSlot && *fEditorSlot;
    if (fEffect) {
        // The effect hears of every value, quiet or not.
        fEffect->ParameterChanged(-1);
        if (editor)
            fPlugin->NeedUpdateEditor(this);
        return;
    }
    // The editor is asked to refresh only for a non-quiet change, and only when something will act
    // on it: a handler on the update event, or registered special-parameter editors.
    if (!quiet && editor && (fUpdateEditorEvent.GetHandlerCount() > 0 || MGetSpecialParameterEditors() != nullptr))
        fPlugin->NeedUpdateEditor(this);
    // Change listeners hear every stored change, quiet or not.
    fChangedEvent.Fire(MOnNotifyParams(nullptr, this));
}

namespace {

std::atomic<MSpecialParameterEditors*> gSpecialParameterEditors{nullptr};

}  // namespace

MSpecialParameterEditors* MGetSpecialParameterEditors() noexcept
{
    return gSpecialParameterEditors.load();
}

void MSetSpecialParameterEditors(MSpecialParameterEditors* editors) noexcept
{
    gSpecialParameterEditors.store(editors);
}

// Does nothing until editors are registered and the parameter has an edited object to show.
void ParameterSpecialBaseCustom::AttachEditor()
{
    MSpecialParameterEditors* editors = gSpecialParameterEditors.load();
    if (editors && GetEditedObject())
        editors->Attach(*this);
}

void ParameterSpecialBaseCustom::UpdateEditor()
{
    MSpecialParameterEditors* editors = gSpecialParameterEditors.load();
    if (editors && GetEditorControl())
        editors->Update(*this);
    // The modulation engine's own refreshes hang on the custom family's event.
    if (!fEffect)
        fUpdateEditorEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

void ParameterSpecialBaseCustom::OnEditorSendAll(MOnNotifyParams*)
{
    SendAllAutomation();
}

void ParameterSpecialBaseCustom::OnEditorSendFirst(MOnNotifyParams*)
{
    SendAutomation(0);
}

// Sends at most the first ten rows; with a count of 4 only rows 0..3 go out.
void ParameterSpecialBaseCustom::OnEditorSendFirstTen(MOnNotifyParams*)
{
    for (int32_t i = 0; i < std::min(fParameterCount, int32_t(10)); ++i)
        SendAutomation(i);
}

void ParameterSpecialBaseCustom::OnEditorSendItem(MOnItemParams<int>* params)
{
    // Items from the editor outside the parameter's rows are ignored.
    if (params && params->item >= 0 && params->item < fParameterCount)
        SendAutomation(params->item);
}

void ParameterSpecialBaseCustom::OnEditorSendItemWithChange(MOnItemParams<int>* params)
{
    // The value sent as a change is read back through GetParameter, so it is the stored 0..1
    // value.
    if (params && params->item >= 0 && params->item < fParameterCount)
        SendAutomationValueWithChange(params->item, GetParameter(params->item));
}

namespace {

// Sub-parameter first + 2 item, for items 0 .. items - 1 that the
// parameter has.
void SendEveryOther(ParameterSpecialBaseCustom& parameter, const MOnItemParams<int>* params, int32_t first,
                    int32_t items)
{
    // items bounds the editor's item number: the parameter's row count for even and odd, 64 for
    // the generator harmonics.
    if (!params || params->item < 0 || params->item >= items)
        return;
    // Computed in 64 bits before the bound check. For harmonic levels, item 3 gives 10 + 6 = 16.
    // For even rows with a count of 10, item 6 gives 12, which is past the rows, so nothing is
    // sent.
    const int64_t index = first + 2 * int64_t(params->item);
    if (index < parameter.fParameterCount)
        parameter.SendAutomation(static_cast<int32_t>(index));
}

// The same count as kHarmonics below: harmonic k's level is generator row 10 + 2k and its phase 11
// + 2k, after the ten settings.
constexpr int32_t kGeneratorHarmonicCount = 64;

}  // namespace

void ParameterSpecialBaseCustom::OnEditorSendEven(MOnItemParams<int>* params)
{
    SendEveryOther(*this, params, 0, fParameterCount);
}

void ParameterSpecialBaseCustom::OnEditorSendOdd(MOnItemParams<int>* params)
{
    SendEveryOther(*this, params, 1, fParameterCount);
}

void ParameterSpecialBaseCustom::OnEditorSendHarmonicLevel(MOnItemParams<int>* params)
{
    SendEveryOther(*this, params, 10, kGeneratorHarmonicCount);
}

void ParameterSpecialBaseCustom::OnEditorSendHarmonicPhase(MOnItemParams<int>* params)
{
    SendEveryOther(*this, params, 11, kGeneratorHarmonicCount);
}

// --- ADSR ----------------------------------------------------------------------------------

namespace {

// Times are 10 x^4 seconds, 0 to 10 s; rates log10 of hertz, -2 to 2.
double TimeFrom01(double x)
{
    // x = 0.5 gives 10 * 0.0625 = 0.625 s; x = 1 gives 10 s.
    return 10.0 * x * x * x * x;
}
double TimeTo01(double seconds)
{
    // Inverse of TimeFrom01; negative times count as 0 so the fourth root stays real. 0.625 s
    // gives 0.5, and times above 10 s give values above 1.
    return std::pow(std::max(seconds, 0.0) * 0.1, 0.25);
}
double RateFrom01(double x)
{
    // x = 0.75 gives 1, that is 10 Hz; x = 0 gives 0.01 Hz.
    return -2.0 + 4.0 * x;
}
double RateTo01(double rate)
{
    return (rate + 2.0) / 4.0;
}

}  // namespace

// The derived class passes its own member table, which the base only stores here and reads later;
// the table has count rows, indexed by sub-parameter.
ParameterADSRBase::ParameterADSRBase(MADSR& adsr, const Slot* slots, int32_t count) : fADSR(adsr), fSlots(slots)
{
    fParameterCount = count;
}

bool ParameterADSRBase::IsParameterInterpolated(int32_t)
{
    return false;
}

MString ParameterADSRBase::SubName(int32_t index)
{
    const char* name = fSlots[index].name;
    // Unnamed slots show as "Reserved " plus their index counted from 0, unlike Numbered: slot 6
    // of the second ADSR reads "Reserved 6".
    return name != nullptr ? MString(name) : MString("Reserved ") + MString::FromInteger(index);
}

double ParameterADSRBase::SubGet(int32_t index)
{
    const Slot& slot = fSlots[index];
    const double v = *slot.field;
    switch (slot.kind) {
    case kTime:
        return TimeTo01(v);
    case kShape:
        return FromBipolar(v);
    case kRate:
        return RateTo01(v);
    // Level, decibel and own slots hold their 0..1 value directly; a decibel slot keeps an
    // amplitude, and only its text and parsing use decibels.
    default:
        return v;
    }
}

MString ParameterADSRBase::SubText(int32_t index, double x)
{
    switch (fSlots[index].kind) {
    case kTime:
        return FormatMilliseconds(TimeFrom01(x));
    case kLevel:
        return FormatPercent(x);
    case kLevelDecibels:
        return AmplitudeToDecibelText(x);
    case kShape:
        return FormatPercent(Bipolar(x));
    case kRate:
        return FormatFrequencyFromLog10(RateFrom01(x));
    default:
        return MString::FromDouble(x, 6);
    }
}

double ParameterADSRBase::SubParse(int32_t index, const MString& text)
{
    const double typed = text.ToDouble();
    switch (fSlots[index].kind) {
    case kTime:
        // Typed milliseconds: 625 gives 0.625 s, which gives 0.5.
        return TimeTo01(typed * 0.001);
    case kLevel:
        return typed * 0.01;
    case kLevelDecibels:
        // Typed decibels to amplitude: -6 gives 10^-0.3, about 0.501.
        return std::pow(10.0, typed * 0.05);
    case kShape:
        // Shapes are typed as -100..100 percent: 50 gives 0.75.
        return FromBipolar(typed * 0.01);
    case kRate:
        // A frequency of 0 Hz or below has no logarithm: the lowest rate.
        return typed > 0 ? RateTo01(std::log10(typed)) : 0.0;
    default:
        return typed;
    }
}

bool ParameterADSRBase::SubStore(int32_t index, double x)
{
    const Slot& slot = fSlots[index];
    switch (slot.kind) {
    case kTime:
        *slot.field = TimeFrom01(x);
        break;
    case kShape:
        *slot.field = Bipolar(x);
        break;
    case kRate:
        *slot.field = RateFrom01(x);
        break;
    case kOwn:
        // The parameter's own value: the ADSR is not touched.
        *slot.field = x;
        // Returning false keeps SetParameter from announcing anything.
        return false;
    default:
        *slot.field = x;
        break;
    }
    // Every change to the ADSR itself recomputes its envelope before the change is announced.
    fADSR.UpdateEnvelope();
    return true;
}

// Squared draws favour short times. Attack and decay fall in 0..0.1 s, hold in 0..0.01 s and
// release in 0..10 s. Delay is not drawn and keeps its value. No envelope update happens here;
// callers run it after their own additions.
void ParameterADSRBase::RandomizeTimesLevelsAndShapes()
{
    const double attack = Draw();
    const double hold = Draw();
    const double decay = Draw();
    const double release = Draw();
    fADSR.attack = attack * attack * 0.1;
    fADSR.hold = hold * hold * 0.01;
    fADSR.decay = decay * decay * 0.1;
    fADSR.release = release * release * 10.0;
    fADSR.sustain = Draw();
    const double smoothing = Draw();
    fADSR.smoothing = smoothing * smoothing;
    fADSR.attackShape = SignedSquareDraw();
    fADSR.decayShape = SignedSquareDraw();
    fADSR.releaseShape = SignedSquareDraw();
}

// Each row's position is its sub-parameter index: Delay is 0, Release shape 9, and the own
// Reserved value 10.
ParameterADSRT::ParameterADSRT(MADSR& adsr)
    : ParameterADSRBase(adsr, fTable, kCount),
      fTable{{"Delay", kTime, &adsr.delay},
             {"Attack", kTime, &adsr.attack},
             {"Hold", kTime, &adsr.hold},
             {"Decay", kTime, &adsr.decay},
             {"Release", kTime, &adsr.release},
             {"Sustain", kLevel, &adsr.sustain},
             {"Smoothing", kLevel, &adsr.smoothing},
             {"Attack shape", kShape, &adsr.attackShape},
             {"Decay shape", kShape, &adsr.decayShape},
             {"Release shape", kShape, &adsr.releaseShape},
             {"Reserved", kOwn, &fReserved}}
{
}

namespace {

std::atomic<MSpecialParameterPresets*> gSpecialParameterPresets{nullptr};

template <class Object>
bool RandomizeFromPresets(Object& object)
{
    MSpecialParameterPresets* presets = gSpecialParameterPresets.load();
    return presets && presets->Randomize(object);
}

}  // namespace

MSpecialParameterPresets* MGetSpecialParameterPresets() noexcept
{
    return gSpecialParameterPresets.load();
}

void MSetSpecialParameterPresets(MSpecialParameterPresets* presets) noexcept
{
    gSpecialParameterPresets.store(presets);
}

// Registered presets take precedence, and their answer says whether they randomized; the amount is
// ignored, and the drawn fallback always reports a change.
bool ParameterADSRT::RandomizeObject(double)
{
    if (RandomizeFromPresets(fADSR))
        return true;
    RandomizeTimesLevelsAndShapes();
    fADSR.UpdateEnvelope();
    return true;
}

// Unnamed rows write into fReserved at the same index as the row (6, 11, 12, 16, 17, 19, 20), so
// the named rows keep fixed numbers. Unlike kOwn, these rows still convert by kind and recompute
// the envelope when set.
ParameterADSR2T::ParameterADSR2T(MADSR& adsr)
    : ParameterADSRBase(adsr, fTable, kCount),
      fTable{{"Delay", kTime, &adsr.delay},
             {"Attack", kTime, &adsr.attack},
             {"Hold", kTime, &adsr.hold},
             {"Decay", kTime, &adsr.decay},
             {"Release", kTime, &adsr.release},
             {"Tremolo fade-in", kTime, &adsr.tremoloFadeIn},
             {nullptr, kTime, &fReserved[6]},
             {"Sustain", kLevelDecibels, &adsr.sustain},
             {"Smoothing", kLevel, &adsr.smoothing},
             {"Hold level", kLevelDecibels, &adsr.holdLevel},
             {"Tremolo", kLevel, &adsr.tremolo},
             {nullptr, kLevel, &fReserved[11]},
             {nullptr, kLevel, &fReserved[12]},
             {"Attack shape", kShape, &adsr.attackShape},
             {"Decay shape", kShape, &adsr.decayShape},
             {"Release shape", kShape, &adsr.releaseShape},
             {nullptr, kShape, &fReserved[16]},
             {nullptr, kShape, &fReserved[17]},
             {"Tremolo rate", kRate, &adsr.tremoloRate},
             {nullptr, kRate, &fReserved[19]},
             {nullptr, kRate, &fReserved[20]}}
{
}

bool ParameterADSR2T::RandomizeObject(double)
{
    if (RandomizeFromPresets(fADSR))
        return true;
    // As the plain ADSR, with the hold level at 1 and a random tremolo.
    RandomizeTimesLevelsAndShapes();
    fADSR.holdLevel = 1.0;
    const double tremolo = Draw();
    // A separate bit switches the tremolo off; otherwise its depth is a squared draw.
    const bool off = ((MRandom::Next() >> 16) & 1) != 0;
    fADSR.tremolo = off ? 0.0 : tremolo * tremolo;
    // The rate is stored as log10 of hertz, so a raw draw of 0..1 gives 1..10 Hz.
    fADSR.tremoloRate = Draw();
    fADSR.UpdateEnvelope();
    return true;
}

// --- Envelope points ---------------------------------------------------------------------------

namespace {

// Row i addresses point i / 4 and component i % 4 in this order: row 9 is point 2's Y, shown as
// "Point 3 Y".
enum EnvelopeComponent : int32_t { kPointX, kPointY, kCurvature, kSmoothness };

}  // namespace

ParameterEnvelopeT::ParameterEnvelopeT(MEnvelope& envelope, void* graph) : fEnvelope(envelope), fGraph(graph)
{
    // A fixed number of rows, four for each possible point, whatever the envelope holds at the
    // moment.
    fParameterCount = 4 * kPoints;
}

bool ParameterEnvelopeT::IsParameterInterpolated(int32_t)
{
    return false;
}

MString ParameterEnvelopeT::SubName(int32_t index)
{
    static const char* const kWords[] = {" X", " Y", " curvature", " smoothness"};
    return Numbered("Point ", index / 4) + kWords[index % 4];
}

double ParameterEnvelopeT::SubGet(int32_t index)
{
    const int32_t point = index / 4;
    // Rows of points the envelope does not have read 0, and sets to them are ignored.
    if (point >= fEnvelope.GetCount())
        return 0.0;
    const MEnvelopePoint& p = fEnvelope[point];
    switch (index % 4) {
    case kPointX:
        // X and Y are shown relative to the envelope's range, and an empty or inverted range reads
        // 0: with minX 0 and maxX 2, x = 0.5 reads 0.25.
        return fEnvelope.maxX > fEnvelope.minX ? (p.x - fEnvelope.minX) / (fEnvelope.maxX - fEnvelope.minX) : 0.0;
    case kPointY:
        return fEnvelope.maxY > fEnvelope.minY ? (p.y - fEnvelope.minY) / (fEnvelope.maxY - fEnvelope.minY) : 0.0;
    case kCurvature:
        return FromBipolar(p.c);
    default:
        // Reads only SmoothX1; a set writes both SmoothX1 and SmoothX2.
        return p.SmoothX1;
    }
}

MString ParameterEnvelopeT::SubText(int32_t index, double x)
{
    return FormatPercent(index % 4 == kCurvature ? Bipolar(x) : x);
}

double ParameterEnvelopeT::SubParse(int32_t index, const MString& text)
{
    // Curvature is typed as -100..100 percent: 50 gives 0.75, the same as FromBipolar(0.5).
    return index % 4 == kCurvature ? text.ToDouble() * 0.005 + 0.5 : ParsePercent(text);
}

bool ParameterEnvelopeT::SubStore(int32_t index, double x)
{
    const int32_t point = index / 4;
    if (point >= fEnvelope.GetCount())
        return false;
    MEnvelopePoint& p = fEnvelope[point];
    switch (index % 4) {
    case kPointX: {
        // Locked or frozen points keep their X and report no change.
        if ((p.flags & (PointFlagLocked | PointFlagFrozen)) != 0)
            return false;
        double v = fEnvelope.minX + (fEnvelope.maxX - fEnvelope.minX) * x;
        // The point never passes its neighbours.
        if (point > 0)
            v = std::max(v, fEnvelope[point - 1].x + 1e-10);
        if (point + 1 < fEnvelope.GetCount())
            v = std::min(v, fEnvelope[point + 1].x - 1e-10);
        // With neighbours at 0.2 and 0.4, a request of 0.5 lands at 0.4 - 1e-10, keeping the
        // points in strict order.
        p.x = v;
        ValidateEnvelopePoints(fEnvelope);
        break;
    }
    case kPointY:
        // Y is not limited by the neighbours.
        p.y = fEnvelope.minY + (fEnvelope.maxY - fEnvelope.minY) * x;
        break;
    case kCurvature:
        p.c = Bipolar(x);
        break;
    default:
        p.SmoothX1 = x;
        p.SmoothX2 = x;
        break;
    }
    return true;
}

// --- Signal generator sections ---------------------------------------------------------------

namespace {

constexpr int32_t kLastStepShape = MSignalGenerator::kStepShapeCount - 1;

// The main section: the morph position, then three levels.
double& GeneratorLevel(MSignalGenerator& g, int32_t index)
{
    // Rows 1..3 map to envelope depth, step depth and smoothness; other indices clamp to the
    // nearest, so row 0 would reach envelope depth, which is why MainGet and MainStore handle row
    // 0 themselves.
    double* levels[] = {&g.envelopeDepth, &g.stepDepth, &g.smoothness};
    return *levels[std::clamp(index, int32_t(1), int32_t(3)) - 1];
}

MString MainName(int32_t index)
{
    static const char* const kNames[] = {"Shape", "Custom morph", "Step sequencer", "Smoothness"};
    return MString(kNames[std::clamp(index, int32_t(0), int32_t(3))]);
}
double MainGet(MSignalGenerator& g, int32_t index)
{
    // The shape position runs 0..15 and is shown as 0..1: 7.5 reads 0.5.
    return index == 0 ? g.shapePosition / 15.0 : GeneratorLevel(g, index);
}
MString MainText(int32_t index, double x)
{
    return index == 0 ? FormatShapeMorph(15.0 * x) : FormatPercent(x);
}
double MainParse(int32_t index, const MString& text)
{
    return index == 0 ? text.ToDouble() / 15.0 : ParsePercent(text);
}
bool MainStore(MSignalGenerator& g, int32_t index, double x)
{
    if (index == 0)
        g.shapePosition = 15.0 * x;
    else
        GeneratorLevel(g, index) = x;
    // False from a store means no harmonic rebuild is requested; SubStore turns this answer into
    // the pending flag.
    return false;
}
void MainRandomize(MSignalGenerator& g, double amount)
{
    // The shape moves by up to plus or minus amount around its place, clamped to 0..1: from 0.5
    // with amount 0.2, a draw of 1 gives 0.7, that is position 10.5.
    g.shapePosition = 15.0 * std::clamp((Draw() - 0.5) * 2.0 * amount + g.shapePosition / 15.0, 0.0, 1.0);
    g.envelopeDepth = Draw();
    const double r = Draw();
    // Below a full amount, the step depth is nudged by at most amount/4 either way, with no
    // clamping. At 1 or more it is replaced by r^20, which stays small unless r is near 1: 0.9
    // gives about 0.12.
    if (amount < 1.0)
        g.stepDepth += (r - 0.5) * 2.0 * amount * 0.25;
    else
        g.stepDepth = std::pow(r, 20.0);
    g.UpdateWaveTable();
}

// The step values, -1 .. 1 in single precision.
MString StepName(int32_t index)
{
    return Numbered("Value ", index);
}
double StepGet(MSignalGenerator& g, int32_t index)
{
    return FromBipolar(g.stepValues[index]);
}
MString BipolarText(int32_t, double x)
{
    return FormatPercent(Bipolar(x));
}
double BipolarParse(int32_t, const MString& text)
{
    return ParseBipolarPercent(text);
}
bool StepStore(MSignalGenerator& g, int32_t index, double x)
{
    // Stored as a float in -1..1: 0.25 gives -0.5.
    g.stepValues[index] = static_cast<float>(Bipolar(x));
    return false;
}

// The step types, 0 .. 36, taken to the nearest with halves up.
int32_t StepTypeFrom01(double x)
{
    // With the last type at 36, 0.5 gives 18; the clamp keeps values outside 0..1 at the ends.
    return static_cast<int32_t>(std::clamp(RoundHalfUp(kLastStepShape * x), 0.0, double(kLastStepShape)));
}
MString TypeName(int32_t index)
{
    return Numbered("Shape ", index);
}
double TypeGet(MSignalGenerator& g, int32_t index)
{
    return g.stepTypes[index] / double(kLastStepShape);
}
MString TypeText(int32_t, double x)
{
    return MString(GetStepShapeName(StepTypeFrom01(x)));
}
double TypeParse(int32_t, const MString& text)
{
    // Typed text is the type's number, not its name: "18" gives 0.5.
    return std::clamp(static_cast<double>(text.ToInteger()) / kLastStepShape, 0.0, 1.0);
}
bool TypeStore(MSignalGenerator& g, int32_t index, double x)
{
    g.stepTypes[index] = static_cast<uint8_t>(StepTypeFrom01(x));
    return false;
}

// The transformations, -1 .. 1.
double& Transformation(MSignalGenerator& g, int32_t index)
{
    // An index outside 0..3 clamps to the nearest entry.
    double* values[] = {&g.phase, &g.skew, &g.fullSkew, &g.halve};
    return *values[std::clamp(index, int32_t(0), int32_t(3))];
}
MString TransformationName(int32_t index)
{
    static const char* const kNames[] = {"Phase", "Skew", "Full skew", "Halve"};
    return MString(kNames[std::clamp(index, int32_t(0), int32_t(3))]);
}
double TransformationGet(MSignalGenerator& g, int32_t index)
{
    return FromBipolar(Transformation(g, index));
}
bool TransformationStore(MSignalGenerator& g, int32_t index, double x)
{
    Transformation(g, index) = Bipolar(x);
    return false;
}
// Nothing is drawn: the table is only brought up to date.
void TransformationRandomize(MSignalGenerator& g, double)
{
    g.UpdateWaveTable();
}

// The shape harmonics: level and phase of harmonic k at 2k and 2k + 1.
MString HarmonicName(int32_t index)
{
    // Row 5 is "Phase 3": harmonic 2 counted from 0, shown from 1.
    return Numbered(index % 2 == 0 ? "Level " : "Phase ", index / 2);
}
double HarmonicGet(MSignalGenerator& g, int32_t index)
{
    // Levels are kept as -1..1 and shown through FromBipolar; phases are kept as 0..1.
    return index % 2 == 0 ? FromBipolar(g.harmonicLevels[index / 2]) : g.harmonicPhases[index / 2];
}
MString HarmonicText(int32_t index, double x)
{
    return FormatPercent(index % 2 == 0 ? Bipolar(x) : x);
}
double HarmonicParse(int32_t index, const MString& text)
{
    return index % 2 == 0 ? ParseBipolarPercent(text) : ParsePercent(text);
}
bool HarmonicStore(MSignalGenerator& g, int32_t index, double x)
{
    if (index % 2 == 0)
        g.harmonicLevels[index / 2] = static_cast<float>(Bipolar(x));
    else
        g.harmonicPhases[index / 2] = static_cast<float>(x);
    return false;
}

// The harmonics generator: ten settings (some -1 .. 1), then 64 harmonics.
struct GeneratorSetting {
    const char* name;
    double MSignalGenerator::*field;
    bool bipolar;
};
// Row order is the sub-parameter index 0..9; bipolar rows are kept as -1..1 and shown and typed as
// -100..100 percent.
constexpr GeneratorSetting kGeneratorSettings[] = {
    {"Generator - Harmonicity", &MSignalGenerator::harmonicity, true},
    {"Generator - Slope", &MSignalGenerator::slope, true},
    {"Generator - Fullness", &MSignalGenerator::fullness, false},
    {"Generator - Fundamental minimum", &MSignalGenerator::fundamentalMinimum, false},
    {"Generator - Sample ratio", &MSignalGenerator::sampleRatio, false},
    {"Post-processor - Sharpen", &MSignalGenerator::sharpen, true},
    {"Post-processor - Noise", &MSignalGenerator::noise, false},
    {"Post-processor - Clean", &MSignalGenerator::clean, false},
    {"Post-processor - Compress", &MSignalGenerator::compress, false},
    {"Post-processor - Harmonize", &MSignalGenerator::harmonize, false},
};
// Equals the row count of kGeneratorSettings; the functions below index that table only under this
// bound and count harmonic rows from it.
constexpr int32_t kGeneratorSettingCount = 10;
constexpr int32_t kHarmonics = 64;

bool IsBipolarGeneratorEntry(int32_t index)
{
    return index < kGeneratorSettingCount && kGeneratorSettings[index].bipolar;
}
MString GeneratorName(int32_t index)
{
    if (index < kGeneratorSettingCount)
        return MString(kGeneratorSettings[index].name);
    const int32_t k = index - kGeneratorSettingCount;
    return Numbered(k % 2 == 0 ? "Harmonics - Level " : "Harmonics - Phase ", k / 2);
}
double GeneratorGet(MSignalGenerator& g, int32_t index)
{
    if (index < kGeneratorSettingCount) {
        const double v = g.*kGeneratorSettings[index].field;
        return IsBipolarGeneratorEntry(index) ? FromBipolar(v) : v;
    }
    const int32_t k = index - kGeneratorSettingCount;
    // Harmonic k's magnitude sits at even offsets and its phase at odd ones, both passed through
    // as 0..1 without conversion.
    return k % 2 == 0 ? g.magnitudes[k / 2] : g.phases[k / 2];
}
MString GeneratorText(int32_t index, double x)
{
    return FormatPercent(IsBipolarGeneratorEntry(index) ? Bipolar(x) : x);
}
double GeneratorParse(int32_t index, const MString& text)
{
    return IsBipolarGeneratorEntry(index) ? ParseBipolarPercent(text) : ParsePercent(text);
}
// A setting asks for the harmonics to be built again; a harmonic set by
// hand stays as set.
bool GeneratorStore(MSignalGenerator& g, int32_t index, double x)
{
    if (index < kGeneratorSettingCount) {
        g.*kGeneratorSettings[index].field = IsBipolarGeneratorEntry(index) ? Bipolar(x) : x;
        return true;
    }
    const int32_t k = index - kGeneratorSettingCount;
    (k % 2 == 0 ? g.magnitudes : g.phases)[k / 2] = static_cast<float>(x);
    return false;
}
// Draws, then updates the generator and its table at once, whereas a single set only marks them
// pending.
void GeneratorRandomize(MSignalGenerator& g, double amount)
{
    g.Randomize(amount);
    g.Update();
    g.UpdateWaveTable();
}

constexpr int32_t kSteps = MSignalGenerator::kMaxSteps;
// A section supplies the row count, an optional group word and the functions the parameter
// forwards to; a null randomizer makes RandomizeObject report no change.
const MSignalGeneratorSection kMainSection{4, nullptr, MainName, MainGet, MainText, MainParse, MainStore,
                                           MainRandomize};
// Step values and step types share one group word, so both land in the same host group.
const MSignalGeneratorSection kStepSection{kSteps, "Step sequencer", StepName, StepGet, BipolarText, BipolarParse,
                                           StepStore, nullptr};
const MSignalGeneratorSection kTypeSection{kSteps, "Step sequencer", TypeName, TypeGet, TypeText, TypeParse,
                                           TypeStore, nullptr};
const MSignalGeneratorSection kTransformationSection{4, "Transformations", TransformationName, TransformationGet,
                                                     BipolarText, BipolarParse, TransformationStore,
                                                     TransformationRandomize};
// Fourteen rows: the levels and phases of harmonics 0..6.
const MSignalGeneratorSection kHarmonicSection{14, "Shape harmonics", HarmonicName, HarmonicGet, HarmonicText,
                                               HarmonicParse, HarmonicStore, nullptr};
// 10 + 2 × 64 = 138 rows.
const MSignalGeneratorSection kGeneratorSection{kGeneratorSettingCount + 2 * kHarmonics, nullptr, GeneratorName,
                                                GeneratorGet, GeneratorText, GeneratorParse, GeneratorStore,
                                                GeneratorRandomize};

}  // namespace

ParameterSignalGeneratorBaseT::ParameterSignalGeneratorBaseT(MSignalGenerator& generator,
                                                             const MSignalGeneratorSection& section)
    : fGenerator(generator), fSection(section)
{
    fParameterCount = section.count;
}

// Every generator row allows interpolation, unlike the ADSR and envelope rows.
bool ParameterSignalGeneratorBaseT::IsParameterInterpolated(int32_t)
{
    return true;
}

// Sections with a word add it to the plug-in's group through JoinWithDash; the others use the
// plain group.
MString ParameterSignalGeneratorBaseT::GetParameterGroupName(int32_t index)
{
    const MString group = ParameterSpecialMainBase::GetParameterGroupName(index);
    return fSection.word != nullptr ? JoinWithDash(group, MString(fSection.word)) : group;
}

MString ParameterSignalGeneratorBaseT::SubName(int32_t index)
{
    return fSection.name(index);
}

double ParameterSignalGeneratorBaseT::SubGet(int32_t index)
{
    return fSection.get(fGenerator, index);
}

MString ParameterSignalGeneratorBaseT::SubText(int32_t index, double x)
{
    return fSection.text(index, x);
}

double ParameterSignalGeneratorBaseT::SubParse(int32_t index, const MString& text)
{
    return fSection.parse(index, text);
}

bool ParameterSignalGeneratorBaseT::SubStore(int32_t index, double x)
{
    // The generator rebuilds its table when it next runs, not inside the set.
    fGenerator.harmonicsRegenerationPending = fSection.store(fGenerator, index, x) ? 1 : 0;
    fGenerator.updatePending = 1;
    // Always reports a change, so every set of a generator row is announced.
    return true;
}

// The amount passes on to the section's own randomizer.
bool ParameterSignalGeneratorBaseT::RandomizeObject(double amount)
{
    if (fSection.randomize == nullptr)
        return false;
    // Presets hold a whole generator: only the sections of the whole shape
    // (no words of their own) take one.
    if (fSection.word == nullptr && RandomizeFromPresets(fGenerator))
        return true;
    fSection.randomize(fGenerator, amount);
    return true;
}

// Each subclass only binds the generator to one section table; all behaviour comes from that
// table.
ParameterSignalGeneratorT::ParameterSignalGeneratorT(MSignalGenerator& generator)
    : ParameterSignalGeneratorBaseT(generator, kMainSection)
{
}

ParameterSignalGeneratorStepSequencerT::ParameterSignalGeneratorStepSequencerT(MSignalGenerator& generator)
    : ParameterSignalGeneratorBaseT(generator, kStepSection)
{
}

ParameterSignalGeneratorStepSequencerTypesT::ParameterSignalGeneratorStepSequencerTypesT(MSignalGenerator& generator)
    : ParameterSignalGeneratorBaseT(generator, kTypeSection)
{
}

ParameterSignalGeneratorTransformationsT::ParameterSignalGeneratorTransformationsT(MSignalGenerator& generator)
    : ParameterSignalGeneratorBaseT(generator, kTransformationSection)
{
}

ParameterSignalGeneratorShapeHarmonicsT::ParameterSignalGeneratorShapeHarmonicsT(MSignalGenerator& generator)
    : ParameterSignalGeneratorBaseT(generator, kHarmonicSection)
{
}

ParameterSignalGeneratorHarmonicsT::ParameterSignalGeneratorHarmonicsT(MSignalGenerator& generator)
    : ParameterSignalGeneratorBaseT(generator, kGeneratorSection)
{
}
