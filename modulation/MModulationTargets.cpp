/*
 * Maps a driving signal in -1 .. 1 onto a parameter's 0 .. 1 range through one of five range
 * modes, and keeps each target's binding, records, shape and learned range. A target is bound to a
 * parameter by index and identifier, directly or at random, and may widen its interval through
 * LearnRange, whose result KeepAfterLearn then judges. During processing MapSignal applies either
 * the target's own range or, with useFirstRange, the first target's. One StoreFields routine both
 * reads and writes the shared XML attributes, choosing the direction from the context.
 * Multiparameter targets add a table of up to 33 bank values with optional interpolation.
 */
#include "modulation/MModulationTargets.h"

#include "core/MStringList.h"
#include "modulation/MRecordStore.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioPlugin.h"
#include "values/MValueTexts.h"

#include <algorithm>
#include <cmath>

MLock& MGetModulatorTargetLock() noexcept
{
    // constinit makes the lock ready before any dynamic initialisation, and there is one per
    // process.
    static constinit MLock lock;
    return lock;
}

MLock& MGetMultiParameterTargetLock() noexcept
{
    static constinit MLock lock;
    return lock;
}

double ParameterCurveMap(double s, double value, double maxValue, double range, uint32_t rangeMode, bool invert)
{
    // Inverting negates the signal before the mode is applied, so s = 1 gives what s = -1 would
    // have given.
    if (invert)
        s = -s;
    switch (rangeMode) {
    case RangeUpAndDown:
        // The depth shrinks so both ends stay in 0 .. 1. With value 0.8 and range 1, the depth is
        // min(0.5, 0.8, 0.2) = 0.2, so s runs the result from 0.6 to 1.0.
        return value + s * std::min({range / 2, value, 1 - value});
    case RangeFull: {
        // The centre is pushed inward so the full span fits. With value 0.9 and range 0.4, the
        // centre is 0.8 and the result spans 0.6 .. 1.0.
        const double centre = std::max(range / 2, std::min(value, 1 - range / 2));
        return centre + s * range / 2;
    }
    case RangeUpOnly:
        // At s = -1 the result is value itself; at s = 1 it is value plus the range, capped at 1.
        return value + std::min(range, 1 - value) * (s + 1) / 2;
    case RangeDownOnly:
        return value - std::min(range, value) * (s + 1) / 2;
    case RangeInterval:
        // At s = -1 the result is Value and at s = 1 it is MaxValue, in a straight line between.
        return value + (maxValue - value) * (s + 1) / 2;
    default:
        // An unknown mode ignores the signal and gives Value.
        return value;
    }
}

namespace {

// The value and default of a record together (learning and copies).
void SetRecordValueAndDefault(MPluginParameterInfo& record, double value)
{
    record.StoreValue(value);
    // The default follows the value, so a learned result is also what the record resets to.
    record.defaultValue = value;
}

// Only the four value fields are copied; the record's declaration is left as it was.
void CopyRecordValue(MPluginParameterInfo& to, const MPluginParameterInfo& from)
{
    to.value = from.value;
    to.backupValue = from.backupValue;
    to.secondaryValue = from.secondaryValue;
    to.defaultValue = from.defaultValue;
}

}  // namespace

MModulationTarget::MModulationTarget()
{
    // Declares the records and builds the curve from the default shape, so MapSignal and the shape
    // curve work before anything is loaded.
    DeclarePercentRecord(valueRecord, "Value", 0.5);
    DeclarePercentRecord(maxValueRecord, "MaxValue", 0.5);
    DeclarePercentRecord(rangeRecord, "Range", 1.0);
    AddDefaultPoints(shape, 0, 1);
    shapeCurve.Build(shape);
}

void MModulationTarget::CopySettingsFrom(const MModulationTarget& other)
{
    // A copy onto itself returns at once.
    if (this == &other)
        return;
    parameterIndex = other.parameterIndex;
    parameterName = other.parameterName;
    CopyRecordValue(valueRecord, other.valueRecord);
    CopyRecordValue(maxValueRecord, other.maxValueRecord);
    CopyRecordValue(rangeRecord, other.rangeRecord);
    rangeMode = other.rangeMode;
    invert = other.invert;
    useFirstRange = other.useFirstRange;
    parameterEnabled = other.parameterEnabled;
    shapeEnabled = other.shapeEnabled;
    shape.CopyPointsAndRanges(other.shape);
    shapeCurve.Assign(other.shapeCurve);
    std::copy(std::begin(other.runtime), std::end(other.runtime), runtime);
    learnedMinimum = other.learnedMinimum;
    learnedMaximum = other.learnedMaximum;
    learnPlaceholder = other.learnPlaceholder;
}

bool KeepAfterLearn(const MModulationTarget& target) noexcept
{
    // A range counts as learned only when the maximum is more than 1e-20 above the minimum. A
    // learnedMinimum below -0.5 is the -1 sentinel, meaning learning never touched the target. For
    // example, a non-placeholder that saw a single move (minimum equal to maximum) and has Value
    // equal to MaxValue is dropped.
    constexpr double kEpsilon = 1e-20;
    const bool learnedRange = target.learnedMaximum - kEpsilon > target.learnedMinimum;
    if (target.learnPlaceholder)
        return learnedRange;
    return target.learnedMinimum < -0.5 || learnedRange ||
           std::fabs(target.valueRecord.value - target.maxValueRecord.value) >= kEpsilon;
}

void MModulationTarget::BindParameter(int32_t index, MAudioPlugin& plugin)
{
    parameterIndex = index;
    parameterName = plugin.GetParameterID(index);
}

const MStringList& RandomTargetExclusions()
{
    // Built once, on first use, by a static initialiser.
    static const MStringList exclusions = [] {
        MStringList list;
        for (const char* name : {"LFO", "MultiParameter", "Shape", "Synchronization", "MIDI controllers",
                                 "MIDI note controllers"})
            list.Add(MString(name));
        return list;
    }();
    return exclusions;
}

int32_t RandomTargetCount(uint32_t state) noexcept
{
    // b lies in 0 .. 255, and n grows while (n + 1)^4 <= b, with a cap of 3. So b = 0 gives 0, 1
    // .. 15 gives 1, 16 .. 80 gives 2, and 81 .. 255 gives 3.
    const uint32_t b = (state >> 16) & 0xffu;
    int32_t n = 0;
    while (n < 3 && static_cast<uint32_t>((n + 1) * (n + 1) * (n + 1) * (n + 1)) <= b)
        ++n;
    return n;
}

int32_t MModulationTarget::PickRandomParameter(MAudioPlugin& plugin)
{
    const int32_t index = plugin.GetRandomParameterIndex(RandomTargetExclusions());
    // When no parameter is found, the old binding stays, but the target is still enabled below.
    if (index >= 0)
        BindParameter(index, plugin);
    parameterEnabled = true;
    return index;
}

void MModulationTarget::StoreFields(XMLStoreContext& context, MAudioPlugin& plugin)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreOptionalFlag(item, writing, "ParameterEnabled", parameterEnabled, true);
    if (writing) {
        item.SetAttribute("ParameterName", parameterName);
    } else {
        parameterName = item.GetAttribute("ParameterName", MString());
        // An empty name binds index 0. Otherwise, a found parameter also replaces the stored name
        // with the identifier the plug-in reports.
        if (parameterName.IsEmpty()) {
            parameterIndex = 0;
        } else {
            MString id;
            parameterIndex = plugin.FindParameterIndex(parameterName, &id);
            if (parameterIndex >= 0 && !id.IsEmpty())
                parameterName = id;
        }
    }
    StoreRecordValue(item, writing, "Value", valueRecord, 0.5);
    StoreRecordValue(item, writing, "MaxValue", maxValueRecord, 1.0);
    StoreRecordValue(item, writing, "Range", rangeRecord, 1.0);
    if (writing) {
        item.SetAttribute("FullRange", static_cast<unsigned>(rangeMode));
    } else {
        const int64_t mode = item.GetAttribute("FullRange", "0").ToInteger(10);
        // The mode is read in base 10; a value outside 0 .. RangeInterval falls back to
        // RangeUpAndDown.
        rangeMode = mode >= 0 && mode <= RangeInterval ? static_cast<uint32_t>(mode) : RangeUpAndDown;
    }
    StoreOptionalFlag(item, writing, "Invert", invert, false);
    StoreOptionalFlag(item, writing, "UseFirstRange", useFirstRange, false);
    // Reading an item without a "Shape" sub-item leaves ShapeEnabled, the shape and its curve as
    // they were.
    if (!writing && !item.FindFirstSubItem("Shape"))
        return;
    StoreOptionalFlag(item, writing, "ShapeEnabled", shapeEnabled, false);
    XMLStoreContext shapeContext{context.mode, writing ? item.GetOrCreateSubItem("Shape") : item.FindFirstSubItem("Shape")};
    shape.Store(shapeContext);
    // The curve is derived from the shape, so it must be rebuilt after every read.
    if (!writing)
        shapeCurve.Build(shape);
}

void MModulationTarget::LearnRange(double value)
{
    parameterEnabled = true;
    // The first value seen only sets both ends and leaves the records alone. For example, 0.4 then
    // 0.7 gives Value 0.4, MaxValue 0.7, Range 0.3 in Interval mode; a later 0.2 lowers Value to
    // 0.2 and raises Range to 0.5.
    if (learnedMinimum < -0.5) {
        learnedMinimum = value;
        learnedMaximum = value;
        return;
    }
    // Skips only a repeat of the one value seen so far (minimum, maximum and value all equal).
    if (std::fabs(value - learnedMinimum) < 1e-20 && std::fabs(value - learnedMaximum) < 1e-20)
        return;
    learnedMinimum = std::min(learnedMinimum, value);
    learnedMaximum = std::max(learnedMaximum, value);
    SetRecordValueAndDefault(valueRecord, learnedMinimum);
    SetRecordValueAndDefault(maxValueRecord, learnedMaximum);
    SetRecordValueAndDefault(rangeRecord, learnedMaximum - learnedMinimum);
    rangeMode = RangeInterval;
}

double MModulationTarget::MapSignal(double s, const MModulationTarget& first) const
{
    // With useFirstRange, the mode and inversion as well as the three records come from the first
    // target.
    const MModulationTarget& range = useFirstRange ? first : *this;
    return ParameterCurveMap(s, range.valueRecord.value, range.maxValueRecord.value, range.rangeRecord.value,
                             range.rangeMode, range.invert);
}

// --- Modulator targets ----------------------------------------------------------

void MLFOParameter::Store(XMLStoreContext& context, MAudioPlugin& plugin)
{
    StoreFields(context, plugin);
    StoreOptionalNumber(*context.item, context.IsWriting(), "ValueBackup", valueBackup, -1);
}

void MLFOParameter::CopySettingsFrom(const MLFOParameter& other)
{
    MModulationTarget::CopySettingsFrom(other);
    valueBackup = other.valueBackup;
}

void MLFOParameter::SetTargetParameter(int32_t index, MAudioPlugin& plugin)
{
    BindParameter(index, plugin);
    // Records the parameter's value at binding time as the value before modulation.
    valueBackup = plugin.GetParameter(index);
}

void MLFOParameter::PickRandomTarget(MAudioPlugin& plugin)
{
    const int32_t index = PickRandomParameter(plugin);
    if (index >= 0)
        valueBackup = plugin.GetParameter(index);
}

// --- Multiparameter targets -------------------------------------------------------

MMultiParameterParameter::MMultiParameterParameter()
{
    std::fill(std::begin(banks), std::end(banks), 0.5f);
}

void MMultiParameterParameter::Store(XMLStoreContext& context, MAudioPlugin& plugin, bool banksMode,
                                     int32_t bankCount)
{
    StoreFields(context, plugin);
    if (!banksMode)
        return;
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreOptionalFlag(item, writing, "Interpolate", interpolate, true);
    // Clamped to 1 .. 33 and read or written as 4-byte floats; for example, 10 banks are 40 bytes.
    bankCount = std::clamp(bankCount, 1, kBankCount);
    const int32_t bytes = bankCount * static_cast<int32_t>(sizeof(float));
    if (writing) {
        item.WriteBinaryTextFromBuffer(banks, bytes, false);
        return;
    }
    if (item.text.IsEmpty())
        return;
    float read[kBankCount];
    // The read buffer starts as the current banks, so a partial read changes only the banks it
    // reaches.
    std::copy(std::begin(banks), std::end(banks), read);
    // A short text leaves the banks it does not reach as they were.
    const int32_t obtained = item.ReadBinaryTextToBuffer(read, bytes, false, 1);
    // Integer division drops any partial float. For example, 24 bytes read into a 10-bank table
    // update banks 0 .. 5 and keep banks 6 .. 9; each value is clamped to 0 .. 1.
    const int32_t count = obtained / static_cast<int32_t>(sizeof(float));
    for (int32_t i = 0; i < count; ++i)
        banks[i] = static_cast<float>(ClampToRange(read[i], 0, 1));
}

void MMultiParameterParameter::CopySettingsFrom(const MMultiParameterParameter& other)
{
    MModulationTarget::CopySettingsFrom(other);
    std::copy(std::begin(other.banks), std::end(other.banks), banks);
    interpolate = other.interpolate;
}

double MMultiParameterParameter::BankValue(double p, int32_t bankCount) const
{
    // p is clamped to 0 .. last. For example, with 5 banks and no interpolation, p = 2.5 selects
    // bank 3 and p = 2.49 selects bank 2.
    const int32_t last = std::clamp(bankCount, 1, kBankCount) - 1;
    p = ClampToRange(p, 0, last);
    if (!interpolate) {
        const int32_t bank = std::min(static_cast<int32_t>(std::floor(p + 0.5)), last);
        return banks[bank];
    }
    // At the top of the table (p = last) there is no next bank to blend.
    const int32_t low = std::min(static_cast<int32_t>(std::floor(p)), last);
    const int32_t high = std::min(low + 1, last);
    const double fraction = p - low;
    return banks[low] + (static_cast<double>(banks[high]) - banks[low]) * fraction;
}
