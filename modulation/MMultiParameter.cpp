/*
 * Lets one value from 0 to 1 drive a list of plug-in parameters, the targets, and saves, loads and
 * shows that value as text. SyncToControls maps the value into each enabled target, either through
 * an optional shape curve and MapSignal or by interpolating between stored banks. Store reads or
 * writes the same XML attributes in one code path. LoadAllOrNothing reads into a scratch object
 * and swaps the result in only under the processing lock and the targets lock. The text callbacks
 * find their multiparameter through the record's first reserved pointer. The counters textGuard,
 * formatting and parsing make re-entered calls fall back to plain numbers.
 */
#include "modulation/MMultiParameter.h"

#include "core/MStringFormatter.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationNames.h"
#include "plugin/MAudioPlugin.h"
#include "values/MValueTexts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// SetDefaults stores this pointer for the value record. Both callbacks below fall back to plain
// numbers when the result is null.
MMultiParameter* ContextOf(const MPluginParameterInfo& record)
{
    return reinterpret_cast<MMultiParameter*>(record.reservedPointers[0]);
}

// The source value x in 0 .. 1 whose mapping through f equals wanted, by
// bisection; false when no x comes within 1e-8 of it.
template <class Mapping>
bool InvertMapping(Mapping f, double wanted, double& x)
{
    double low = 0;
    double high = 1;
    // The direction comes from the two end points, so a falling mapping moves the bounds the other
    // way. The check at the end then reports whether the bisection really landed on the wanted
    // value.
    const bool rising = f(1.0) >= f(0.0);
    // The interval halves at each step, so it drops under 1e-10 after about 34 steps (2^-34 ≈
    // 5.8e-11). The limit of 200 only stops a loop that would not shrink.
    for (int32_t step = 0; step < 200 && high - low > 1e-10; ++step) {
        const double middle = (low + high) / 2;
        if ((f(middle) < wanted) == rising)
            low = middle;
        else
            high = middle;
    }
    x = (low + high) / 2;
    return std::fabs(f(x) - wanted) <= 1e-8;
}

}  // namespace

// The first target is made and bound before SetDefaults, which cuts the list back to that one
// target and so relies on it existing.
MMultiParameter::MMultiParameter(MAudioPlugin& plugin, int32_t multiParameterIndex)
    : index(multiParameterIndex), fPlugin(&plugin)
{
    targets.targetTextConverter = MultiParameterTargetValueText;
    targets.textContext = this;
    auto first = std::make_unique<MMultiParameterParameter>();
    targets.BindTextCallbacks(*first);
    targets.list.Add(std::move(first));
    SetDefaults();
}

MMultiParameter::~MMultiParameter() = default;

// Resets the targets under their lock and then the records and the switching state.
// StoreMultiParameterList also calls this when a state has no element for this multiparameter.
void MMultiParameter::SetDefaults()
{
    {
        MLockGuard guard(targets.GetLock());
        TruncateTargets(targets.list, 1, false);
        targets.First().parameterEnabled = false;
    }
    enabledRecord.SetBool("Enabled", "Enabled", "", false, 0);
    valueRecord.SetFloat("Value", "Value", "", "", MultiParameterValueText, 0, 1, 0.5);
    // MultiParameterValueText reads this pointer back through ContextOf to reach ValueText.
    valueRecord.reservedPointers[0] = reinterpret_cast<uintptr_t>(this);
    speedRecord.SetFloat("Speed", "Speed", "", "", ConvertMillisecondsText, 0, 10, 0.2);
    speedRecord.curve = MPluginParameterInfo::CurveSquare;
    switchTimeRecord.SetFloat("Switch time", "Switch time", "", "", ConvertMillisecondsText, 0, 60, 1);
    switchTimeRecord.curve = MPluginParameterInfo::CurveSquare;
    smoothedValue = 0.5;
    mode = MultiParameterNormal;
    valueMode = ValueModePercents;
    targets.recording = false;
    switching = false;
    switchPosition = 0;
    switchDirection = 0;
    fBankCount = kDefaultBankCount;
    name.Clear();
    group.Clear();
    thirdText.Clear();
    guiSize = true;
    guiSameRow = false;
}

int32_t MMultiParameter::GetBankCount() const
{
    // The result is always 1 .. kMaxBankCount, whatever fBankCount holds.
    return std::clamp(fBankCount, 1, kMaxBankCount);
}

void MMultiParameter::SetBankCount(int32_t count)
{
    fBankCount = std::clamp(count, 1, kMaxBankCount);
}

// A single disabled target counts as unused. StoreMultiParameterList writes no element for such a
// multiparameter.
bool MMultiParameter::IsInUse() const
{
    const int32_t count = targets.GetCount();
    return count > 1 || (count == 1 && targets[0].parameterEnabled);
}

void MMultiParameter::Store(XMLStoreContext& context)
{
    // One code path both writes and reads: each helper gets the field by reference and either
    // writes it out or overwrites it.
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    if (writing) {
        if (name.IsEmpty())
            item.RemoveAttribute("Name");
        else
            item.SetAttribute("Name", name);
        if (group.IsEmpty())
            item.RemoveAttribute("Group");
        else
            item.SetAttribute("Group", group);
    } else {
        name = item.GetAttribute("Name", MString());
        group = item.GetAttribute("Group", MString());
    }
    // The flag passes through a local bool. When writing, it comes back unchanged; when reading,
    // it replaces the record's on/off value.
    bool enabled = enabledRecord.onOff.value != 0;
    StoreOptionalFlag(item, writing, "Enabled", enabled, false);
    enabledRecord.onOff.value = enabled ? 1 : 0;
    StoreOptionalFlag(item, writing, "GUISize", guiSize, true);
    StoreOptionalFlag(item, writing, "GUISameRow", guiSameRow, false);
    if (writing) {
        item.SetAttribute("Mode", MString(MMultiParameterMode::GetName(static_cast<int32_t>(mode))));
        item.SetAttribute("ValueMode", MString(MMultiParameterValueMode::GetName(static_cast<int32_t>(valueMode))));
    } else {
        mode = static_cast<uint32_t>(EnumFromName<MMultiParameterMode>(item.GetAttribute("Mode", MString())));
        valueMode =
            static_cast<uint32_t>(EnumFromName<MMultiParameterValueMode>(item.GetAttribute("ValueMode", MString())));
    }
    double number = switchTimeRecord.value;
    StoreOptionalNumber(item, writing, "SwitchTime", number, 1);
    // The number is clamped in both directions, so a stored switch time beyond 0 .. 60 loads at
    // the nearer end.
    switchTimeRecord.StoreValue(ClampToRange(number, switchTimeRecord.minimum, switchTimeRecord.maximum));
    number = speedRecord.value;
    StoreOptionalNumber(item, writing, "Speed", number, 0.2);
    speedRecord.StoreValue(ClampToRange(number, speedRecord.minimum, speedRecord.maximum));
    number = valueRecord.value;
    StoreNumber(item, writing, "Value", number);
    valueRecord.StoreValue(ClampToRange(number, 0, 1));
    StoreOptionalNumber(item, writing, "DefaultValue", valueRecord.defaultValue, 0.5);
    valueRecord.defaultValue = ClampToRange(valueRecord.defaultValue, 0, 1);
    presets.StoreCurrentPresetID(context);
    if (writing) {
        // The count is written only in banks mode and when it differs from the default, so states
        // with other modes carry no "BankCount".
        if (IsBanks() && GetBankCount() != kDefaultBankCount)
            item.SetAttribute("BankCount", GetBankCount());
        else
            item.RemoveAttribute("BankCount");
    } else {
        // A stored count outside the bank table comes to its nearer end.
        const int64_t count = item.GetAttribute("BankCount", "4").ToInteger(10);
        fBankCount = static_cast<int32_t>(std::clamp<int64_t>(count, 1, kMaxBankCount));
    }
    StoreTargets(context);
    // A load ends any recording or switch. The switch position snaps to the value's half: a value
    // of 0.5 gives 1 and 0.49 gives 0.
    if (!writing) {
        targets.recording = false;
        switching = false;
        switchPosition = valueRecord.value >= 0.5 ? 1 : 0;
    }
}

// Runs entirely under the targets lock. Writing replaces all "Parameter" sub-items with one per
// target. Reading rebuilds the list, rebinds each target's text callbacks and then updates the
// slot records.
void MMultiParameter::StoreTargets(XMLStoreContext& context)
{
    MLockGuard guard(targets.GetLock());
    MXMLItem& item = *context.item;
    const int32_t bankCount = GetBankCount();
    if (context.IsWriting()) {
        item.RemoveSubItems("Parameter");
        for (MMultiParameterParameter* target : targets.list) {
            XMLStoreContext targetContext{context.mode, item.AddSubItem("Parameter")};
            target->Store(targetContext, *fPlugin, IsBanks(), bankCount);
        }
        return;
    }
    TruncateTargets(targets.list, 1, false);
    if (!item.FindFirstSubItem("Parameter")) {
        // Older states kept their one target on the multiparameter's element.
        targets.First().Store(context, *fPlugin, IsBanks(), bankCount);
    } else {
        MXMLItemIterator iterator(&item, "Parameter");
        while (MXMLItem* sub = iterator.Next()) {
            auto target = std::make_unique<MMultiParameterParameter>();
            XMLStoreContext targetContext{0, sub};
            target->Store(targetContext, *fPlugin, IsBanks(), bankCount);
            targets.list.Add(std::move(target));
        }
        // The first target read is appended at index 1. Its settings move into the first target
        // object, and the copy is removed, so the first target object itself stays in place.
        targets.First().CopySettingsFrom(targets[1]);
        targets.list.RemoveAt(1, false, false);
    }
    for (MMultiParameterParameter* target : targets.list)
        targets.BindTextCallbacks(*target);
    targets.UpdateSlotRecords();
}

// The element is read without either lock held. The plug-in's own state changes only in
// TakeSettingsFrom, once the whole read has finished.
void MMultiParameter::LoadAllOrNothing(MXMLItem& item)
{
    // The scratch has no adapter, host parameter or list of the plug-in: a
    // read into it changes nothing outside it.
    MMultiParameter read(*fPlugin, index);
    {
        // What a read keeps where the element lacks it starts as ours.
        MLockGuard guard(targets.GetLock());
        // Seeding the scratch's first target with our settings and shape display options lets
        // attributes absent from the element keep their current values.
        MMultiParameterParameter& first = read.FirstTarget();
        const MMultiParameterParameter& own = FirstTarget();
        first.CopySettingsFrom(own);
        first.shape.drawingMode = own.shape.drawingMode;
        first.shape.snapToGridX = own.shape.snapToGridX;
        first.shape.snapToGridY = own.shape.snapToGridY;
        first.shape.overrideUnitsX = own.shape.overrideUnitsX;
        first.shape.overrideUnitsY = own.shape.overrideUnitsY;
    }
    // Without "Value" the value stays: the host may move it meanwhile.
    const bool keepsValue = !item.HasAttribute("Value");
    // The scratch starts from our value, so reading an element without "Value" does not reset it.
    read.valueRecord.StoreValue(valueRecord.value);
    XMLStoreContext context{0, &item};
    read.Store(context);
    // The processing lock comes before the targets lock, the same order SetValueFromText uses when
    // it calls SyncToControls.
    MLockGuard processing(fPlugin->GetProcessingLock());
    MLockGuard guard(targets.GetLock());
    // Taken under the locks, after the read, so a value the host set while the element was being
    // parsed is the one kept.
    const double value = valueRecord.value;
    TakeSettingsFrom(read);
    if (keepsValue) {
        valueRecord.StoreValue(value);
        switchPosition = value >= 0.5 ? 1 : 0;
    }
    // The replaced targets are deleted with the scratch, after the locks.
}

// The lists are swapped rather than copied, so the replaced targets end up in the scratch and are
// destroyed with it. The callbacks are then rebound to this object's container.
void MMultiParameter::TakeSettingsFrom(MMultiParameter& read) noexcept
{
    std::swap(targets.list, read.targets.list);
    for (MMultiParameterParameter* target : targets.list)
        targets.BindTextCallbacks(*target);
    targets.UpdateSlotRecords();
    targets.recording = false;
    std::swap(name, read.name);
    std::swap(group, read.group);
    // Only the preset's id and name move across; the rest of presets stays as it is.
    std::swap(presets.current.id, read.presets.current.id);
    std::swap(presets.current.name, read.presets.current.name);
    enabledRecord.onOff.value = read.enabledRecord.onOff.value;
    guiSize = read.guiSize;
    guiSameRow = read.guiSameRow;
    mode = read.mode;
    valueMode = read.valueMode;
    switchTimeRecord.StoreValue(read.switchTimeRecord.value);
    speedRecord.StoreValue(read.speedRecord.value);
    valueRecord.StoreValue(read.valueRecord.value);
    valueRecord.defaultValue = read.valueRecord.defaultValue;
    fBankCount = read.fBankCount;
    switching = false;
    switchPosition = read.switchPosition;
}

void MMultiParameter::LearnParameter(int32_t parameterIndex, double value)
{
    targets.Learn(parameterIndex, value, *fPlugin);
}

void MMultiParameter::RemoveInvalidTargets()
{
    targets.RemoveInvalidTargets(*fPlugin);
}

void MMultiParameter::InitializePresets(const MString& productName)
{
    presets.SetOwner(this, productName + "MultiParameter", 0);
}

double MMultiParameter::TargetValue(const MMultiParameterParameter& target, double x)
{
    // In banks mode x is scaled to a bank position. For example, with 4 banks x = 0.5 gives 1.5,
    // between banks 1 and 2.
    if (IsBanks()) {
        const int32_t bankCount = GetBankCount();
        return target.BankValue(x * (bankCount - 1), bankCount);
    }
    if (target.shapeEnabled)
        x = const_cast<MMultiParameterParameter&>(target).shapeCurve.GetValueAt(x);
    // The shaped 0 .. 1 value becomes -1 .. 1 for MapSignal, so x = 0.75 gives 0.5. The first
    // target is passed as the reference.
    return target.MapSignal(2 * x - 1, targets[0]);
}

void MMultiParameter::SyncToControls(double x, int32_t timeout)
{
    // If the targets lock is not obtained within the timeout, this call updates no target at all.
    MHeldLock guard(targets.GetLock(), timeout);
    if (!guard.IsHeld())
        return;
    for (MMultiParameterParameter* target : targets.list) {
        // Null targets, disabled ones and ones without a parameter index (negative) are skipped.
        if (target && target->parameterEnabled && target->parameterIndex >= 0)
            fPlugin->SetModulationTarget(target->parameterIndex, TargetValue(*target, x));
    }
}

MString MMultiParameter::ValueText(const MString& input)
{
    // A non-empty input is a request to parse it and set the value, and the text returned is
    // empty.
    if (!input.IsEmpty()) {
        SetValueFromText(input);
        return MString();
    }
    const double x = valueRecord.value;
    // textGuard is raised while the plug-in names a parameter value. A call re-entered from there
    // returns plain numbers and does not recurse.
    const bool percents = valueMode == ValueModePercents || textGuard > 0;
    MMultiParameterParameter& first = FirstTarget();
    if (IsBanks()) {
        const int32_t bankCount = GetBankCount();
        const double p = (bankCount - 1) * x;
        if (percents)
            return MString::FromDouble(p + 1, 2);
        ++textGuard;
        MString text = fPlugin->GetParameterValueNameFrom01(first.parameterIndex, first.BankValue(p, bankCount));
        --textGuard;
        return text;
    }
    if (percents)
        return FormatPercent(x);
    // Modes other than percents and first-parameter naming have no text.
    if (valueMode != ValueModeByFirstParameter)
        return MString();
    ++textGuard;
    MString text = fPlugin->GetParameterValueNameFrom01(first.parameterIndex, TargetValue(first, x));
    --textGuard;
    return text;
}

void MMultiParameter::SetValueFromText(const MString& text)
{
    // The block reads the value and the targets: no block runs meanwhile.
    MLockGuard processing(fPlugin->GetProcessingLock());
    MMultiParameterParameter& first = FirstTarget();
    const int32_t bankCount = GetBankCount();
    // With one bank, span 1 avoids a division by zero.
    const double span = bankCount > 1 ? bankCount - 1 : 1;
    double x = valueRecord.value;
    if (!IsBanks()) {
        if (valueMode == ValueModePercents) {
            // Percent text maps directly: "50" gives 0.5.
            x = text.ToDouble() * 0.01;
        } else {
            const double wanted = fPlugin->ParseParameterValueName(first.parameterIndex, text);
            double found = 0;
            // The named value of the first target is inverted through TargetValue. When no source
            // value maps to it, x keeps the current value.
            if (InvertMapping([&](double source) { return TargetValue(first, source); }, wanted, found))
                x = found;
        }
    } else if (valueMode == ValueModePercents) {
        // Bank numbers are 1-based: with 4 banks, "1" gives 0 and "4" gives 1.
        x = (text.ToDouble() - 1) / span;
    } else {
        const double wanted = fPlugin->ParseParameterValueName(first.parameterIndex, text);
        // Takes the first neighbouring pair of banks that brackets the wanted value. For example,
        // banks 0.2 and 0.6 with wanted 0.4 give i = 0 and a fraction of 0.5, so with 4 banks x =
        // 0.5 / 3 ≈ 0.167. If no pair brackets it, the value stays.
        for (int32_t i = 0; i + 1 < bankCount; ++i) {
            const double a = first.banks[i];
            const double b = first.banks[i + 1];
            if (wanted < std::min(a, b) - 1e-20 || wanted > std::max(a, b) + 1e-20)
                continue;
            // Equal neighbours give a fraction of 0, so the value lands on the lower bank.
            const double fraction = std::fabs(b - a) < 1e-20 ? 0 : (wanted - a) / (b - a);
            x = (i + fraction) / span;
            break;
        }
    }
    // The value is clamped into the record's range before it is stored and synced to the targets.
    valueRecord.StoreValue(ClampToRange(x, valueRecord.minimum, valueRecord.maximum));
    SyncToControls(valueRecord.value);
}

void StoreMultiParameterList(XMLStoreContext& context, MMultiParameterList& list, const MString& prefix,
                             int32_t firstNumber)
{
    MXMLItem& item = *context.item;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        MMultiParameter& multiParameter = *list[i];
        // Element names are the prefix followed by firstNumber + i. For example, with firstNumber
        // 1, the third entry gets prefix + "3".
        const MString name = prefix + MString::FromInteger(firstNumber + i);
        if (context.IsWriting()) {
            item.RemoveSubItems(name);
            // An unused multiparameter is not written. On reading, its missing element resets it
            // through SetDefaults, so the round trip keeps it at defaults.
            if (!multiParameter.IsInUse())
                continue;
            XMLStoreContext sub{context.mode, item.AddSubItem(name)};
            multiParameter.Store(sub);
        } else if (MXMLItem* sub = item.FindFirstSubItem(name)) {
            XMLStoreContext subContext{0, sub};
            multiParameter.Store(subContext);
        } else {
            multiParameter.SetDefaults();
        }
    }
}

void MultiParameterValueText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    MMultiParameter* multiParameter = ContextOf(record);
    // Without an owner, the record is shown and parsed as a plain percentage.
    if (!multiParameter) {
        if (input.IsEmpty())
            output = FormatPercent(record.value);
        else
            record.StoreValue(input.ToDouble() * 0.01);
        return;
    }
    output = multiParameter->ValueText(input);
}

void MultiParameterTargetValueText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    MMultiParameter* multiParameter = ContextOf(record);
    auto* container = multiParameter ? &multiParameter->targets : nullptr;
    // The counters are raised below around the plug-in's formatting and parsing. A call re-entered
    // from there takes the plain-number path.
    if (!multiParameter || container->formatting > 0 || container->parsing > 0) {
        // Re-entered while the plug-in formats or parses: the plain number.
        if (input.IsEmpty()) {
            output = MString::FromDouble(record.value, 6);
        } else {
            record.StoreValue(input.ToDouble() / 100);
            record.defaultValue = record.value;
        }
        return;
    }
    MAudioPlugin& plugin = multiParameter->GetPlugin();
    const int32_t parameter = multiParameter->FirstTarget().parameterIndex;
    if (input.IsEmpty()) {
        ++container->formatting;
        output = plugin.GetParameterValueNameFrom01(parameter, record.value);
        --container->formatting;
        return;
    }
    ++container->parsing;
    const double value = plugin.ParseParameterValueName(parameter, input);
    --container->parsing;
    // A parsed target value also becomes the record's default.
    record.StoreValue(value);
    record.defaultValue = value;
}
