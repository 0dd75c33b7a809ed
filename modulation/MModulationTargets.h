#pragma once
// Targets: the effect parameters that a modulator or a multiparameter
// drives. A target names its parameter, holds the range through which the
// driving value (0 to 1) is mapped onto it, an optional transfer shape, and
// (for a modulator) the parameter's value from before the modulation. The
// owner's list owns its targets; the first target object of a list is never
// deleted, because host parameters point at its records.
//
// Every change and walk of a modulator's target list takes the modulator
// target lock; a multiparameter's list the multiparameter target lock. Both
// are process-wide and taken after the plug-in's processing lock, never
// before it.

#include "core/MList.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"
#include "dsp/MEnvelope.h"
#include "dsp/MEnvelopeComputer.h"
#include "values/MPluginParameterInfo.h"

#include <cstdint>

class MAudioPlugin;
class MStringList;
struct XMLStoreContext;

MLock& MGetModulatorTargetLock() noexcept;
MLock& MGetMultiParameterTargetLock() noexcept;

// How a driving signal in -1 .. 1 (negated when inverted) becomes a
// parameter value: the names of MRangeMode, by index.
enum MRangeModeIndex : uint32_t {
    RangeUpAndDown = 0, // Value is the centre, Range the depth
    RangeFull = 1,
    RangeUpOnly = 2,
    RangeDownOnly = 3,
    RangeInterval = 4, // between Value and MaxValue
};

// The range mapping of a driving signal s in -1 .. 1 onto 0 .. 1.
double ParameterCurveMap(double s, double value, double maxValue, double range, uint32_t rangeMode, bool invert);

// What both kinds of target hold.
class MModulationTarget {
public:
    static constexpr int32_t kRuntimeValues = 3;

    // Index 0, empty name, Value 0.5, MaxValue 0.5, Range 1, "Interval",
    // enabled, no shape (points (0, 0) and (1, 1)).
    MModulationTarget();
    MModulationTarget(const MModulationTarget&) = delete;
    MModulationTarget& operator=(const MModulationTarget&) = delete;

    // Index, name, the three records' values and defaults, range mode and
    // flags, shape and curve, run-time values and the learned range.
    void CopySettingsFrom(const MModulationTarget& other);
    // Points the target at a parameter: its index and identifier.
    void BindParameter(int32_t index, MAudioPlugin& plugin);
    // Points at a random usable parameter whose identifier names none of
    // the engine's own groups, and enables the target in every case. The
    // parameter's index, or -1 when there is none.
    int32_t PickRandomParameter(MAudioPlugin& plugin);
    // The fields both kinds store ("ParameterEnabled" .. "Shape").
    void StoreFields(XMLStoreContext& context, MAudioPlugin& plugin);
    // Widens the learned range by a value the parameter was moved to and
    // makes it the target's interval.
    void LearnRange(double value);
    // The mapping of a driving signal s in -1 .. 1 through this target's
    // range (or the range of first when useFirstRange asks for it).
    double MapSignal(double s, const MModulationTarget& first) const;

    // -1 while the stored name matches no parameter.
    int32_t parameterIndex = 0;
    MString parameterName;
    MPluginParameterInfo valueRecord;
    MPluginParameterInfo maxValueRecord;
    MPluginParameterInfo rangeRecord;
    uint32_t rangeMode = RangeInterval;
    bool invert = false;
    bool useFirstRange = false;
    bool parameterEnabled = true;
    bool shapeEnabled = false;
    MEnvelope shape{0, 1, 0, 1};
    MEnvelopeComputer shapeCurve;
    // Working values of the evaluation; copied with the target.
    double runtime[kRuntimeValues] = {};
    // The range a learning owner saw the parameter move through; -1 = none.
    double learnedMinimum = -1;
    double learnedMaximum = -1;
    // The one target "Clear & Learn" leaves: it stays only when learning
    // moves its own parameter over a range.
    bool learnPlaceholder = false;
};

// Whether a target stays when its owner's learning ends: a placeholder only
// with a learned range; any other target when learning did not touch it,
// found a range, or it has a range of its own (Value and MaxValue apart).
bool KeepAfterLearn(const MModulationTarget& target) noexcept;

// A modulator's target.
class MLFOParameter : public MModulationTarget {
public:
    MLFOParameter() = default;

    // The common fields, then "ValueBackup".
    void Store(XMLStoreContext& context, MAudioPlugin& plugin);
    void CopySettingsFrom(const MLFOParameter& other);
    // Points at the parameter and backs up its current value.
    void SetTargetParameter(int32_t index, MAudioPlugin& plugin);
    // PickRandomParameter, with the backup of the chosen parameter.
    void PickRandomTarget(MAudioPlugin& plugin);

    // The parameter's value before the modulation; negative = none.
    double valueBackup = -1;
};

// A multiparameter's target: a target with a table of bank values.
class MMultiParameterParameter : public MModulationTarget {
public:
    static constexpr int32_t kBankCount = 33;

    // Bank values 0.5, Interpolate on.
    MMultiParameterParameter();

    // The common fields, then, in Banks mode, "Interpolate" and the first
    // bankCount bank values as hexadecimal text.
    void Store(XMLStoreContext& context, MAudioPlugin& plugin, bool banksMode, int32_t bankCount);
    void CopySettingsFrom(const MMultiParameterParameter& other);
    // The bank value at position p = source (BankCount - 1): the blend of
    // banks floor(p) and floor(p) + 1 with Interpolate, else bank round(p)
    // (one half rounds up). Stays inside the first bankCount banks.
    double BankValue(double p, int32_t bankCount) const;

    float banks[kBankCount];
    bool interpolate = true;
};

using MLFOParameterList = MList<MLFOParameter, MItemType::Owned>;
using MMultiParameterParameterList = MList<MMultiParameterParameter, MItemType::Owned>;

// Deletes the targets from index max(n, 0) on (with keep, only removes them
// from the list) and leaves max(n, 0); a shorter list stays.
template <class List>
void TruncateTargets(List& list, int32_t n, bool keep)
{
    if (n < 0)
        n = 0;
    while (list.GetCount() > n)
        list.RemoveAt(list.GetCount() - 1, keep, false);
}

// The target count of a random set-up from a new state x of the process-wide
// generator: trunc(b^(1/4)) of b = bits 16 .. 23 of x, so 0 .. 3 (0 and 1
// both mean the first target alone).
int32_t RandomTargetCount(uint32_t state) noexcept;

// The names whose parameters a random target never picks (the engine's own).
const MStringList& RandomTargetExclusions();
