/*
 * Serves the plug-in object's side of a code-based interface: Dispatch decodes each code and its
 * argument block and calls a virtual hook, and most hooks do nothing here so that derived effects
 * can override them. Parameter declarations in the description are written to and read from XML
 * attributes, either all of them or one top-level group at a time; special parameters and group
 * preset managers keep their state in sub-elements. Randomisation moves each declaration by an
 * amount and then clamps it. Loads, group loads and randomisations end with ApplyParameterChanges
 * so the effect picks up the new values. The audio effect subclass handles the processing codes in
 * its own range and hands every other code to the base.
 */
#include "plugin/MPlugin.h"
#include "plugin/MPluginCodes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/MRandom.h"
#include "core/MStringList.h"
#include "platform/ipp/Ipp.h"
#include "io/MXMLItem.h"
#include "values/MPluginParameterInfo.h"

// --- Argument block -----------------------------------------------------------

MPluginArguments::MPluginArguments(uint64_t a0, uint64_t a1, uint64_t a2, uint64_t a3) noexcept
    : entries{{KindValue, 0, a0}, {KindValue, 0, a1}, {KindValue, 0, a2}, {KindValue, 0, a3}}
{
}

// Entries are released from last to first. An owned entry holds an MObject pointer in its value
// and is deleted, and each entry is then marked empty.
MPluginArguments::~MPluginArguments()
{
    for (int32_t i = kEntryCount - 1; i >= 0; --i) {
        if (entries[i].kind == KindOwned)
            delete reinterpret_cast<MObject*>(static_cast<uintptr_t>(entries[i].value));
        entries[i].kind = KindEmpty;
    }
}

// An owned object already in the slot is deleted before it is overwritten, so replacing an entry
// frees what it held.
void MPluginArguments::SetValue(int32_t index, uint64_t value) noexcept
{
    if (entries[index].kind == KindOwned)
        delete reinterpret_cast<MObject*>(static_cast<uintptr_t>(entries[index].value));
    entries[index].kind = KindValue;
    entries[index].value = value;
}

void MPluginArguments::SetOwned(int32_t index, MObject* object) noexcept
{
    // SetValue runs first so any earlier owned object is freed; only then is the kind switched, so
    // the destructor deletes the new object.
    SetValue(index, reinterpret_cast<uintptr_t>(object));
    entries[index].kind = KindOwned;
}

// --- Effect base ----------------------------------------------------------------

MPlugin::MPlugin()
{
    // The lock pointer refers to the object's own lock unless something sets another one.
    SetLockPointer(&fOwnLock);
}

MPlugin::~MPlugin()
{
    // The description's two report objects are deleted here, and each pointer is cleared after its
    // deletion.
    delete fDescription.gainReport;
    fDescription.gainReport = nullptr;
    delete fDescription.levelDetectorReport;
    fDescription.levelDetectorReport = nullptr;
}

int64_t MPlugin::Dispatch(int64_t code, MPluginArguments* arguments)
{
    // A null argument block is replaced by a local default block, so no case needs its own null
    // check.
    MPluginArguments empty;
    MPluginArguments& a = arguments ? *arguments : empty;
    switch (code) {
    case MPluginCode::kSetHost:
        // Entry 1 carries the host callback as an integer and is turned back into a function
        // pointer; the code returns this object's address.
        return reinterpret_cast<intptr_t>(SetHost(a.Pointer<void>(0), reinterpret_cast<MPluginInterfaceFunction>(
                                                                          static_cast<uintptr_t>(a.Value(1)))));
    case MPluginCode::kRelease: {
        // A block still running under the lock in use finishes first.
        { MTryLock wait(this, MSynchronizer::kWaitForever); }
        delete this;
        return 0;
    }
    case MPluginCode::kGetDescription:
        return reinterpret_cast<intptr_t>(&fDescription);
    case MPluginCode::kInitialize:
        Initialize();
        return 0;
    case MPluginCode::kParameterChanged: {
        const int32_t index = static_cast<int32_t>(a.Value(0));
        // The hook is always told. Changes are applied at once only for an index outside the
        // declarations or a record with the marks-effect flag; for example, index 3 of 10 without
        // the flag only calls ParameterChanged.
        ParameterChanged(index);
        if (index < 0 || index >= fDescription.parameterCount ||
            fDescription.parameters[index].HasFlag(MPluginParameterInfo::FlagMarksEffect))
            ApplyParameterChanges();
        return 0;
    }
    case MPluginCode::kSetEditor:
        SetEditor(a.Pointer<void*>(0));
        return 0;
    case MPluginCode::kClearEditor:
        ClearEditor(a.Value(0));
        return 0;
    case MPluginCode::kUpdateGroupPresetButtons:
        UpdateGroupPresetButtons();
        return 0;
    case MPluginCode::kSaveParameters:
        // Both XML codes turn the bool result into 1 or 0.
        return SaveParameters(a.Pointer<MXMLItem>(0)) ? 1 : 0;
    case MPluginCode::kLoadParameters:
        return LoadParameters(a.Pointer<MXMLItem>(0)) ? 1 : 0;
    case MPluginCode::kCode13:
        HandleCode13();
        return 0;
    case MPluginCode::kCode14:
        return HandleCode14(a.Value(0));
    case MPluginCode::kRandomizeParameters: {
        // The amount arrives by pointer, and a null pointer randomises with amount 0.
        const double* amount = a.Pointer<double>(0);
        return RandomizeParameters(amount ? *amount : 0.0);
    }
    case MPluginCode::kCommand:
        return HandleCode20(a.Value(0), a.Value(1));
    default:
        // Unknown codes answer -1, as do the code 14 and command defaults below.
        return -1;
    }
}

MPlugin* MPlugin::SetHost(void* hostObject, MPluginInterfaceFunction callback)
{
    fHostObject = hostObject;
    fHostCallback = callback;
    return this;
}

void MPlugin::Initialize() {}

void MPlugin::BackupParameterValues()
{
    for (int32_t i = 0; i < fDescription.parameterCount; ++i) {
        MPluginParameterInfo& record = fDescription.parameters[i];
        if (record.kind == MPluginParameterInfo::KindFloat)
            record.backupValue = record.value;
    }
}

void MPlugin::ParameterChanged(int32_t /*index*/) {}
void MPlugin::ApplyParameterChanges() {}

void MPlugin::SetEditor(void** editor)
{
    // The editor arrives as a pointer to a pointer, and a null argument leaves no editor.
    fEditor = editor ? *editor : nullptr;
}

void MPlugin::ClearEditor(uint64_t /*argument*/)
{
    fEditor = nullptr;
}

namespace {

// There is one preset operations table for the process, set through MSetGroupPresetOperations.
// While it is unset, every preset step below does nothing.
std::atomic<const MGroupPresetOperations*> gGroupPresetOperations{nullptr};

// The group declarations of the static list that own presets, with the
// registered operations; nothing without them.
template <class Action>
void ForEachGroupPresetManager(MPluginDescription& description, Action action)
{
    // The table is loaded once, so a single walk uses a single table even if another thread
    // registers a new one meanwhile.
    const MGroupPresetOperations* operations = gGroupPresetOperations.load();
    if (!operations || !description.parameters)
        return;
    for (int32_t i = 0; i < description.parameterCount; ++i) {
        MPluginParameterInfo& record = description.parameters[i];
        if (record.kind == MPluginParameterInfo::KindGroup && record.groupSwitch.presetManager)
            action(*operations, *record.groupSwitch.presetManager);
    }
}

// The group's presets keep their state under base name + "PresetManager".
void StoreGroupPresets(const MPluginParameterInfo& record, MXMLItem& element, const MString& name, uint8_t mode)
{
    const MGroupPresetOperations* operations = gGroupPresetOperations.load();
    if (!operations || !record.groupSwitch.presetManager)
        return;
    // The mode is 1 when saving and 0 when loading, so one store function serves both directions.
    // The sub-element is fetched or created under the attribute base name.
    XMLStoreContext context{mode, element.GetOrCreateSubItem(name + "PresetManager")};
    operations->store(*record.groupSwitch.presetManager, context);
}

}  // namespace

const MGroupPresetOperations* MGetGroupPresetOperations() noexcept
{
    return gGroupPresetOperations.load();
}

void MSetGroupPresetOperations(const MGroupPresetOperations* operations) noexcept
{
    gGroupPresetOperations.store(operations);
}

void MPlugin::UpdateGroupPresetButtons()
{
    ForEachGroupPresetManager(fDescription, [](const MGroupPresetOperations& operations,
                                               MPresetManagerBase& manager) { operations.updateButton(manager); });
}

void MPlugin::LoadGroupPresetSettings()
{
    ForEachGroupPresetManager(fDescription, [](const MGroupPresetOperations& operations,
                                               MPresetManagerBase& manager) { operations.loadSettings(manager); });
}

int64_t MPlugin::StoreParameterGroupExtra(int32_t /*index*/, XMLStoreContext& /*context*/)
{
    return 0;
}

void MPlugin::AfterParametersLoaded() {}
void MPlugin::HandleCode13() {}

int32_t MPlugin::HandleCode14(uint64_t /*argument*/)
{
    return -1;
}

int64_t MPlugin::HandleCode20(uint64_t /*argument0*/, uint64_t /*argument1*/)
{
    return -1;
}

int64_t MPlugin::CallHost(int64_t code, MPluginArguments* arguments)
{
    // Without a host callback the call answers -1.
    if (!fHostCallback)
        return -1;
    return fHostCallback(fHostObject, code, arguments);
}

void MPlugin::ApplyPendingChanges()
{
    // Changes are applied only when the pending bit is set. The bit is cleared afterwards, so
    // later calls do nothing until something sets it again.
    if (fDescription.HasFlag(MPluginDescription::FlagChangePending)) {
        ApplyParameterChanges();
        fDescription.SetFlag(MPluginDescription::FlagChangePending, false);
    }
}

// --- Parameter XML ----------------------------------------------------------------

MString MPlugin::AttributeName(const MPluginParameterInfo& record, bool groupMode)
{
    // Keys are "parameter" plus the record id. In group mode a flagged id loses its leading and
    // trailing digits, so "Gain2" becomes "parameterGain" in every numbered copy.
    MString name = record.id;
    if (groupMode && record.HasFlag(MPluginParameterInfo::FlagTrimmedKey)) {
        // Numbered copies of a group share one name.
        name.TrimLeftDigits();
        name.TrimRightDigits();
    }
    return MString("parameter") + name;
}

namespace {

MString EnumEntryText(const MPluginParameterInfo& record, int32_t index)
{
    const MPluginParameterInfo::EnumArea& e = record.enumeration;
    // An index outside 0..count-1 gives empty text.
    if (index < 0 || index >= e.count)
        return MString();
    // Static item names win over the text list, and an index past the end of a short text list
    // also gives empty text.
    if (e.itemNames)
        return MString(e.itemNames[index]);
    if (e.itemTexts && index < e.itemTexts->GetCount())
        return (*e.itemTexts)[index];
    return MString();
}

MString Folded(const MString& text)
{
    MString folded = text;
    // Stripping diacritics lets a stored name match an item that differs only in accents;
    // CompareNoCase handles letter case.
    folded.StripDiacritics();
    return folded;
}

bool ParsedInteger(const MXMLItem& element, const MString& name, int64_t& value)
{
    const MAttribute* attribute = element.FindAttribute(name);
    if (!attribute)
        return false;
    // A present attribute is parsed in base 10 and whatever ToInteger returns is taken; only a
    // missing attribute reports false.
    value = attribute->value.ToInteger(10);
    return true;
}

int32_t ClampInteger(int64_t value, int64_t minimum, int64_t maximum)
{
    // An inverted range collapses to its minimum. An enumeration with count 0 clamps to 0..-1,
    // which becomes 0..0, so every index turns into 0.
    if (maximum < minimum)
        maximum = minimum;
    return static_cast<int32_t>(value < minimum ? minimum : value > maximum ? maximum : value);
}

double ClampReal(double value, double minimum, double maximum)
{
    // When minimum exceeds maximum the result is minimum. A NaN value comes out as maximum, which
    // is why the float loader replaces NaN with the default first.
    return std::max(minimum, std::min(maximum, value));
}

}  // namespace

void MPlugin::SaveDeclaration(const MPluginParameterInfo& record, MXMLItem& element, bool groupMode)
{
    const MString name = AttributeName(record, groupMode);
    switch (record.kind) {
    case MPluginParameterInfo::KindFloat:
        // Floats are written with twelve decimals; integers, on/off values and indices are written
        // as whole numbers.
        element.SetAttribute(name, MString::Format("%.12f", record.value));
        break;
    case MPluginParameterInfo::KindInteger:
        element.SetAttribute(name, static_cast<int>(record.integer.value));
        break;
    case MPluginParameterInfo::KindEnum:
        // By-name enumerations store the item text under name + "Enum", so a load matches the item
        // by its text rather than by its position.
        if (record.enumeration.storeByName)
            element.SetAttribute(name + "Enum", EnumEntryText(record, record.enumeration.index));
        else
            element.SetAttribute(name, static_cast<int>(record.enumeration.index));
        break;
    case MPluginParameterInfo::KindBool:
        element.SetAttribute(name, static_cast<int>(record.onOff.value));
        break;
    case MPluginParameterInfo::KindText:
        element.SetAttribute(name, record.textValue);
        break;
    case MPluginParameterInfo::KindGroup:
        // The group switch value lives outside the record, so a group without one writes no switch
        // attribute.
        if (record.groupSwitch.onOff)
            element.SetAttribute(name, static_cast<int>(*record.groupSwitch.onOff));
        if (record.HasFlag(MPluginParameterInfo::FlagStoresCollapsed))
            element.SetAttribute(name + "Collapsed", record.HasFlag(MPluginParameterInfo::FlagCollapsed) ? 1 : 0);
        // A group's own preset does not carry its manager's current preset.
        if (!groupMode)
            StoreGroupPresets(record, element, name, 1);
        break;
    default:
        break;
    }
}

void MPlugin::LoadDeclaration(MPluginParameterInfo& record, MXMLItem& element, bool groupMode)
{
    const MString name = AttributeName(record, groupMode);
    int64_t number = 0;
    switch (record.kind) {
    case MPluginParameterInfo::KindFloat: {
        // A missing attribute or NaN text falls back to the default, and the result is clamped to
        // minimum..maximum.
        double value = record.defaultValue;
        if (const MAttribute* attribute = element.FindAttribute(name))
            value = attribute->value.ToDouble();
        if (std::isnan(value))
            value = record.defaultValue;
        record.value = ClampReal(value, record.minimum, record.maximum);
        break;
    }
    case MPluginParameterInfo::KindInteger:
        if (!ParsedInteger(element, name, number))
            number = record.integer.defaultValue;
        record.integer.value = ClampInteger(number, record.integer.minimum, record.integer.maximum);
        break;
    case MPluginParameterInfo::KindEnum: {
        MPluginParameterInfo::EnumArea& e = record.enumeration;
        // When storing by name but no name attribute exists, the code falls through to the index
        // attribute under the plain name.
        const MAttribute* byName = e.storeByName ? element.FindAttribute(name + "Enum") : nullptr;
        if (byName) {
            // The default is set first, so a text that matches no item leaves the default
            // selected.
            e.index = e.defaultIndex;
            const MString wanted = Folded(byName->value);
            for (int32_t i = 0; i < e.count; ++i) {
                if (MString::CompareNoCase(Folded(EnumEntryText(record, i)), wanted) == 0) {
                    e.index = i;
                    break;
                }
            }
        } else {
            if (!ParsedInteger(element, name, number))
                number = e.defaultIndex;
            // The index is clamped to 0..count-1; for example, 7 with 4 items becomes 3.
            e.index = ClampInteger(number, 0, e.count - 1);
        }
        break;
    }
    case MPluginParameterInfo::KindBool:
        // The parsed number is truncated to a byte: 257 becomes 1.
        record.onOff.value = ParsedInteger(element, name, number) ? static_cast<uint8_t>(number)
                                                                  : record.onOff.defaultValue;
        break;
    case MPluginParameterInfo::KindText:
        // A missing attribute gives empty text.
        record.textValue = element.GetAttribute(name, MString());
        break;
    case MPluginParameterInfo::KindGroup:
        if (record.groupSwitch.onOff)
            *record.groupSwitch.onOff = ParsedInteger(element, name, number) ? static_cast<uint8_t>(number)
                                                                             : record.groupSwitch.defaultValue;
        // The collapsed flag changes only when its attribute is present, and only the low bit
        // decides it.
        if (record.HasFlag(MPluginParameterInfo::FlagStoresCollapsed) && ParsedInteger(element, name + "Collapsed", number))
            record.SetFlag(MPluginParameterInfo::FlagCollapsed, (number & 1) != 0);
        if (!groupMode)
            StoreGroupPresets(record, element, name, 0);
        break;
    default:
        break;
    }
}

bool MPlugin::SaveParameters(MXMLItem* element)
{
    if (!element)
        return false;
    // All declarations are saved first, then the special parameters in mode 1.
    for (int32_t i = 0; i < fDescription.parameterCount; ++i)
        SaveDeclaration(fDescription.parameters[i], *element, false);
    XMLStoreContext context{1, element};
    StoreSpecialParameters(context);
    return false;
}

bool MPlugin::LoadParameters(MXMLItem* element)
{
    if (!element)
        return false;
    for (int32_t i = 0; i < fDescription.parameterCount; ++i)
        LoadDeclaration(fDescription.parameters[i], *element, false);
    {
        // The special parameters load while the lock is held with an infinite wait, so filling
        // their objects does not overlap another holder of the lock.
        MTryLock lock(this, MSynchronizer::kWaitForever);
        XMLStoreContext context{0, element};
        StoreSpecialParameters(context);
    }
    // AfterParametersLoaded sees the loaded values before ApplyParameterChanges passes them on;
    // the backup then records the float values.
    AfterParametersLoaded();
    ApplyParameterChanges();
    BackupParameterValues();
    return false;
}

void MPlugin::StoreSpecialParameters(XMLStoreContext& context)
{
    for (int32_t i = 0; i < fDescription.specialParameterCount; ++i) {
        const MPluginSpecialParameterInfo& special = fDescription.specialParameters[i];
        // A special is skipped when it has no element name, when its kind lies past the envelope
        // graph, or when it lacks an object or a store function.
        if (special.elementName.IsEmpty() || special.kind > MPluginSpecialParameterInfo::KindEnvelopeGraph ||
            !special.object || !special.store)
            continue;
        // Each special gets its own sub-element named elementName, in the caller's mode.
        XMLStoreContext sub{context.mode, context.item->GetOrCreateSubItem(special.elementName)};
        special.store(special.object, sub);
    }
}

int32_t MPlugin::GroupEnd(int32_t index) const
{
    // The scan looks for the next top-level group or boundary. With top-level groups at 0 and 5 in
    // 9 records, GroupEnd(0) is 5, and the last group runs to parameterCount.
    for (int32_t i = index + 1; i < fDescription.parameterCount; ++i) {
        const MPluginParameterInfo& record = fDescription.parameters[i];
        if ((record.kind == MPluginParameterInfo::KindGroup || record.kind == MPluginParameterInfo::KindGroupBoundary) &&
            record.HasFlag(MPluginParameterInfo::FlagTopLevelGroup))
            return i;
    }
    return fDescription.parameterCount;
}

int64_t MPlugin::SaveParameterGroup(int32_t index, MXMLItem* element)
{
    if (!element)
        return 0;
    // A negative index stores no declarations, but the extra hook still runs with the element.
    if (index >= 0) {
        const int32_t end = GroupEnd(index);
        for (int32_t i = index; i < end; ++i)
            SaveDeclaration(fDescription.parameters[i], *element, true);
    }
    XMLStoreContext context{1, element};
    return StoreParameterGroupExtra(index, context);
}

void MPlugin::LoadParameterGroup(int32_t index, MXMLItem* element)
{
    if (!element)
        return;
    if (index >= 0) {
        const int32_t end = GroupEnd(index);
        for (int32_t i = index; i < end; ++i)
            LoadDeclaration(fDescription.parameters[i], *element, true);
    }
    XMLStoreContext context{0, element};
    StoreParameterGroupExtra(index, context);
    AfterParametersLoaded();
    ApplyParameterChanges();
    BackupParameterValues();
    MPluginArguments empty;
    // After a group load the host is told, with an empty argument block.
    CallHost(MPluginHostCode::kParameterGroupLoaded, &empty);
}

// --- Randomisation -------------------------------------------------------------------

namespace {

double NextUnit()
{
    // Bits 16..30 of the draw give 0..32767, so the unit value covers 0..1 with both ends
    // included; for example, 16384 gives about 0.50002.
    return static_cast<double>((MRandom::Next() >> 16) & 0x7fff) / 32767.0;
}

// Nearest integer, halves up.
int64_t NearestInteger(double value)
{
    // floor(x + 0.5) gives 2.5 → 3 and -2.5 → -2.
    return static_cast<int64_t>(std::floor(value + 0.5));
}

double CurveForward(double x, int32_t curve)
{
    if (curve == MPluginParameterInfo::CurveSquare)
        return x * x;
    if (curve == MPluginParameterInfo::CurveFourthPower)
        return x * x * x * x;
    return x;
}

double CurveInverse(double x, int32_t curve)
{
    // The square root undoes the square curve and the double root undoes the fourth power; any
    // other curve is linear both ways.
    if (curve == MPluginParameterInfo::CurveSquare)
        return std::sqrt(x);
    if (curve == MPluginParameterInfo::CurveFourthPower)
        return std::sqrt(std::sqrt(x));
    return x;
}

}  // namespace

void MPlugin::ClampDeclaration(MPluginParameterInfo& record)
{
    switch (record.kind) {
    case MPluginParameterInfo::KindFloat:
        record.value = ClampReal(record.value, record.minimum, record.maximum);
        break;
    case MPluginParameterInfo::KindInteger:
        record.integer.value = ClampInteger(record.integer.value, record.integer.minimum, record.integer.maximum);
        break;
    case MPluginParameterInfo::KindEnum:
        // An enumeration with count 0 has maximum -1, which ClampInteger lifts to 0.
        record.enumeration.index = ClampInteger(record.enumeration.index, 0, record.enumeration.count - 1);
        break;
    default:
        break;
    }
}

void MPlugin::RandomizeDeclaration(MPluginParameterInfo& record, bool force, double amount)
{
    if (!force && !record.HasFlag(MPluginParameterInfo::FlagRandomizable))
        return;
    // An amount of exactly 1, within 1e-20, draws over the whole range; any other amount moves
    // around the current value.
    const bool full = std::fabs(amount - 1.0) <= 1e-20;
    switch (record.kind) {
    case MPluginParameterInfo::KindFloat: {
        const double r = NextUnit();
        const double range = record.maximum - record.minimum;
        if (full) {
            record.value = record.minimum + range * CurveForward(r, record.curve);
        } else {
            // The current value is normalised and taken back through the inverse curve, moved by
            // up to ±amount, clamped, and sent forward through the curve. Linear example: range
            // 0..10, value 5, amount 0.2, r 0.75 gives p 0.5, x 0.5 + 0.3 − 0.2 = 0.6, so the
            // value becomes 6.
            double p = range != 0.0 ? (record.value - record.minimum) / range : 0.0;
            p = CurveInverse(ClampReal(p, 0.0, 1.0), record.curve);
            const double x = ClampReal(p + r * 2.0 * amount - amount, 0.0, 1.0);
            record.value = record.minimum + CurveForward(x, record.curve) * range;
        }
        if (record.HasFlag(MPluginParameterInfo::FlagWholeRandomValues))
            record.value = static_cast<double>(NearestInteger(record.value));
        break;
    }
    case MPluginParameterInfo::KindInteger: {
        const double r = NextUnit();
        const double range = static_cast<double>(record.integer.maximum) - record.integer.minimum;
        // A full draw rounds minimum + range·r: with range 0..10 and r 0.25 it gives 2.5 → 3. A
        // partial draw adds round(range·amount·(2r−1)): with amount 0.2 and r 0 it subtracts 2.
        int64_t value = full ? NearestInteger(record.integer.minimum + range * r)
                             : record.integer.value + NearestInteger(range * amount * (2.0 * r - 1.0));
        record.integer.value = ClampInteger(value, record.integer.minimum, record.integer.maximum);
        break;
    }
    case MPluginParameterInfo::KindEnum: {
        const double r = NextUnit();
        const int32_t count = record.enumeration.count;
        // A full draw truncates count·r. r reaches 1 only on the top draw, which gives count, and
        // the clamp brings that to count−1 (4 items: 4 → 3).
        const int64_t index = full ? static_cast<int64_t>(count * r)
                                   : record.enumeration.index + NearestInteger(count * amount * (2.0 * r - 1.0));
        record.enumeration.index = ClampInteger(index, 0, count - 1);
        break;
    }
    case MPluginParameterInfo::KindBool:
        // On/off switches change only when the amount is at least 0.5; the tolerance lets exactly
        // 0.5 pass.
        if (amount + 1e-20 >= 0.5)
            record.onOff.value = static_cast<uint8_t>((MRandom::Next() >> 16) & 1);
        break;
    case MPluginParameterInfo::KindGroup:
        if (amount + 1e-20 >= 0.5 && record.groupSwitch.onOff)
            *record.groupSwitch.onOff = static_cast<uint8_t>((MRandom::Next() >> 16) & 1);
        break;
    default:
        break;
    }
    // The final clamp also catches whole-number rounding that steps out of range: with maximum
    // 9.7, a value of 9.6 rounds to 10 and is clamped back to 9.7. The backup then takes the
    // float's new value.
    ClampDeclaration(record);
    if (record.kind == MPluginParameterInfo::KindFloat)
        record.backupValue = record.value;
}

int32_t MPlugin::RandomizeParameters(double amount)
{
    for (int32_t i = 0; i < fDescription.parameterCount; ++i)
        RandomizeDeclaration(fDescription.parameters[i], false, amount);
    // Special parameters are randomised only on a full draw.
    if (std::fabs(amount - 1.0) <= 1e-20)
        RandomizeSpecialParameters();
    ApplyParameterChanges();
    return 0;
}

void MPlugin::RandomizeSpecialParameters()
{
    for (int32_t i = 0; i < fDescription.specialParameterCount; ++i) {
        const MPluginSpecialParameterInfo& special = fDescription.specialParameters[i];
        const uint32_t draw = MRandom::Next() >> 16;
        // A divisor of 0 would divide by zero; it reads as 1.
        const uint32_t divisor = special.randomDivisor ? special.randomDivisor : 1;
        if (draw % divisor != 0 || special.kind > MPluginSpecialParameterInfo::KindADSRTremolo || !special.object ||
            !special.randomizeObject)
            continue;
        // The current editor is handed to each randomisation function.
        special.randomizeObject(special.object, special.randomize != 0, fEditor);
    }
}

// --- Audio effect ------------------------------------------------------------------------

int64_t MAudioEffectPlugin::Dispatch(int64_t code, MPluginArguments* arguments)
{
    // Codes outside the processing range go to the base. Any code inside the range that has no
    // case of its own falls to ProcessUpdate.
    if (code < MPluginCode::kInitProcessing || code > MPluginCode::kProcessUpdate)
        return MPlugin::Dispatch(code, arguments);
    MPluginArguments empty;
    MPluginArguments& a = arguments ? *arguments : empty;
    switch (code) {
    case MPluginCode::kInitProcessing: {
        const double* rate = a.Pointer<double>(1);
        // The sample rate arrives by pointer, and a null pointer means 44100. The changes are then
        // applied and the float values backed up, so processing starts from the current
        // declarations.
        const int32_t result = PrepareProcessing(static_cast<uint32_t>(a.Value(0)), rate ? *rate : 44100.0);
        ApplyParameterChanges();
        BackupParameterValues();
        return result;
    }
    case MPluginCode::kProcess:
        Process(a.Pointer<MPluginProcessInfo>(0), a.Pointer<float*>(1), a.Pointer<float*>(2),
                static_cast<uint32_t>(a.Value(3)));
        return 0;
    case MPluginCode::kQuery102:
        return QueryCode102();
    case MPluginCode::kGetTailSize:
        return GetTailSize();
    case MPluginCode::kNotify104:
        NotifyCode104(static_cast<uint32_t>(a.Value(0)));
        return 0;
    case MPluginCode::kGetLatency:
        return GetLatency();
    default:
        ProcessUpdate();
        return 0;
    }
}

int32_t MAudioEffectPlugin::PrepareProcessing(uint32_t channels, double sampleRate)
{
    // The channel count is stored first, so InitProcessing and CopyInputsToOutputs see the new
    // count.
    SetProcessingChannelCount(channels);
    return InitProcessing(channels, sampleRate);
}

void MAudioEffectPlugin::CopyInputsToOutputs(const float* const* inputs, float* const* outputs,
                                             int32_t sampleCount) const noexcept
{
    if (!inputs || !outputs || sampleCount < 1)
        return;
    const uint32_t channels = GetProcessingChannelCount();
    for (uint32_t c = 0; c < channels; ++c)
        if (inputs[c] && outputs[c] && inputs[c] != outputs[c])
            ippsCopy_32f(inputs[c], outputs[c], sampleCount);
}

// The base answers 0 here and for the tail, latency and query codes.
int32_t MAudioEffectPlugin::InitProcessing(uint32_t /*channels*/, double /*sampleRate*/)
{
    return 0;
}

void MAudioEffectPlugin::Process(MPluginProcessInfo* /*info*/, float** /*inputs*/, float** /*outputs*/,
                                 uint32_t /*samples*/)
{
}

void MAudioEffectPlugin::ProcessUpdate() {}

int32_t MAudioEffectPlugin::QueryCode102()
{
    return 0;
}

int32_t MAudioEffectPlugin::GetTailSize()
{
    return 0;
}

int32_t MAudioEffectPlugin::GetLatency()
{
    return 0;
}

void MAudioEffectPlugin::NotifyCode104(uint32_t /*value*/) {}
