/*
 * Turns a host's normalised 0..1 values into the typed values kept in MPluginParameterInfo records
 * and back, with value texts in both directions. The MParameterMapping functions do the arithmetic
 * for enumerations, integers and curved continuous ranges; the templates ParameterBoolT,
 * ParameterEnumT, ParameterIntT, ParameterFloatT and ParameterGroupT apply it to one record and
 * then call the base's ValueStored to notify. Each template sits on one of two bases:
 * ParameterBaseCustom, bound to a record and a plug-in and notifying through events, or
 * ParameterBase, bound to an effect, a parameter index and a panel slot. CreateOfKind picks the
 * class from the record's kind.
 */
#include "plugin/MParameterClasses.h"
#include "plugin/MPluginCodes.h"

#include <atomic>
#include <cmath>
#include <type_traits>

#include "core/MException.h"
#include "core/MObject.h"
#include "core/MStringFormatter.h"
#include "core/MStringList.h"
#include "core/MWordUtilities.h"
#include "values/MValueTexts.h"

using Info = MPluginParameterInfo;

namespace MParameterMapping {

namespace {

// A NaN counts as 0.
double Clamp01(double x)
{
    // Example: -0.2 gives 0, 0.4 stays 0.4 and 1.5 gives 1.
    return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;
}

} // namespace

int32_t EnumIndex(double x, int32_t count)
{
    if (count < 1)
        return 0;
    // Each item owns a slice of width 1/count: with count 4, 0.2 gives 0.3 and index 0, 0.3 gives
    // 0.7 and index 1, and 1.0 gives 3.5, which the clamp holds at 3 however it rounds.
    const double nearest = RoundHalfUp(count * Clamp01(x) - 0.5);
    return nearest < 0 ? 0 : nearest > count - 1 ? count - 1 : int32_t(nearest);
}

double EnumNormalised(int32_t index, int32_t count)
{
    // Items sit evenly from 0 to 1: with count 4, index 1 gives 1/3, which EnumIndex maps back to
    // 1 (4/3 - 0.5 is about 0.83). A single item, or none, gives 0.
    return count < 2 ? 0.0 : Clamp01(double(index) / double(count - 1));
}

int32_t IntegerOf(double x, int32_t minimum, int32_t maximum)
{
    // The span is taken in double so maximum - minimum cannot overflow int32. Example: on 0..10,
    // 0.34 gives 3.4, rounded to 3.
    const double nearest = RoundHalfUp(minimum + (double(maximum) - minimum) * Clamp01(x));
    return nearest < minimum ? minimum : nearest > maximum ? maximum : int32_t(nearest);
}

double IntegerNormalised(double value, int32_t minimum, int32_t maximum)
{
    // A one-value range has no span; answering 0 avoids dividing by zero.
    if (maximum == minimum)
        return 0.0;
    return Clamp01((value - minimum) / (double(maximum) - minimum));
}

double CurveValue(double x, double minimum, double maximum, int32_t curve)
{
    x = Clamp01(x);
    // The square and fourth-power curves spend more of the control's travel on the low end: on
    // 0..100 with the square curve, 0.5 gives 25.
    if (curve == Info::CurveSquare)
        x = x * x;
    else if (curve == Info::CurveFourthPower)
        x = x * x * x * x;
    return minimum + (maximum - minimum) * x;
}

double CurveNormalised(double value, double minimum, double maximum, int32_t curve)
{
    if (!(maximum != minimum))
        return 0.0;
    const double u = Clamp01((value - minimum) / (maximum - minimum));
    // Inverts CurveValue: 25 on 0..100 gives u = 0.25, whose square root 0.5 is the position that
    // produced it.
    if (curve == Info::CurveSquare)
        return std::sqrt(u);
    if (curve == Info::CurveFourthPower)
        return std::sqrt(std::sqrt(u));
    return u;
}

} // namespace MParameterMapping

using namespace MParameterMapping;

namespace {

// A parameter's value is set by the audio thread (automation, modulators)
// while hosts read it from any thread: both sides go through relaxed atomic
// access to the one field, which keeps the value whole without a lock.
template <typename T>
T LoadSharedParameterValue(T& field) noexcept
{
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}

template <typename T>
void StoreSharedParameterValue(T& field, T value) noexcept
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

MString Convert(Info& record, const MString& input)
{
    MString output;
    // The converter gets the record itself and may write into it; the parse paths read the parsed
    // value back from a copy they passed, so the live record keeps its value.
    record.converter(output, record, input);
    return output;
}

// Without a callback: plain digits, or the format text as a pattern.
MString IntegerText(const Info& record, int64_t value)
{
    if (record.format.IsEmpty())
        return MString::FromInteger(value, 10);
    return MStringFormatter::Format(record.format, static_cast<long long>(value));
}

MString RealText(const Info& record, double value)
{
    if (record.format.IsEmpty())
        return MString::FromDouble(value, 6);
    return MStringFormatter::Format(record.format, value);
}

MString OnOffText(bool on)
{
    return on ? MString("On") : MString("Off");
}

// The text of item k from the record's own arrays (no callback).
MString ItemName(const Info& record, int32_t k)
{
    const Info::EnumArea& e = record.enumeration;
    if (e.count < 1 || k < 0 || k >= e.count)
        return MString();
    // The C-string array wins over the string list; a null entry, or an index beyond a shorter
    // list, gives an empty text.
    if (e.itemNames)
        return e.itemNames[k] ? MString(e.itemNames[k]) : MString();
    if (e.itemTexts && k < e.itemTexts->GetCount())
        return (*e.itemTexts)[k];
    return MString();
}

// The item text of index k; a callback formats it on a copy holding k.
MString ItemText(const Info& record, int32_t k)
{
    if (record.enumeration.count < 1)
        return MString();
    if (!record.converter)
        return ItemName(record, k);
    // The converter formats from the record it is handed, so a copy holding k lets it name any
    // item without touching the live index.
    Info copy(record);
    copy.enumeration.index = k;
    return Convert(copy, MString());
}

bool Interpolating(const Info& record)
{
    return record.HasFlag(Info::FlagInterpolating);
}

void SwitchInterpolation(Info& record, bool on)
{
    record.SetFlag(Info::FlagInterpolating, on);
}

} // namespace

// --- ParameterMainBase --------------------------------------------------------

MString ParameterMainBase::GetParameterName(int32_t)
{
    return fParameterName;
}

MString ParameterMainBase::GetParameterGroupName(int32_t)
{
    // The group name, sub-group path and group prefix go through JoinWithDash in that argument
    // order.
    return JoinWithDash(JoinWithDash(fGroupName, fSubGroupPath), fGroupPrefix);
}

void ParameterMainBase::TakeNames(const MPluginParameterInfo& record)
{
    fParameterName = record.name;
    fSubGroupPath = JoinWithDash(record.group, record.subGroup);
    fOrderKey = record.order;
}

// --- ParameterBaseCustom ---------------------------------------------------------

ParameterBaseCustom::~ParameterBaseCustom()
{
    // An object set through SetUserObject is deleted along with the parameter.
    ReleaseUserData();
}

void ParameterBaseCustom::Bind(MPluginParameterInfo* record, MAutomationAdapterOwner* plugin)
{
    fRecord = record;
    TakeNames(*record);
    fPlugin = plugin;
    // The back link lets code that holds only the record reach its parameter.
    record->parameter = this;
}

void ParameterBaseCustom::ValueStored(uint8_t quiet)
{
    // The editor is asked to update only for a non-quiet store with a plug-in and at least one
    // update handler; the changed event fires even for a quiet store.
    if (!quiet && fPlugin && fUpdateEditorEvent.GetHandlerCount() > 0)
        fPlugin->NeedUpdateEditor(this);
    fChangedEvent.Fire(MOnNotifyParams(nullptr, this));
}

void ParameterBaseCustom::UpdateEditor()
{
    fUpdateEditorEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

bool ParameterBaseCustom::IsRandomizable()
{
    return fRecord->HasFlag(Info::FlagRandomizable);
}

void ParameterBaseCustom::ReleaseUserData()
{
    // Only the object kind is owned; a plain value is simply dropped.
    if (fUserDataKind == UserDataObject)
        delete reinterpret_cast<MObject*>(fUserData);
    fUserDataKind = UserDataNone;
    fUserData = 0;
}

void ParameterBaseCustom::SetUserValue(intptr_t value)
{
    ReleaseUserData();
    fUserDataKind = UserDataValue;
    fUserData = value;
}

void ParameterBaseCustom::SetUserObject(MObject* object)
{
    // Setting the object already held returns early, since ReleaseUserData would otherwise delete
    // the very object about to be stored.
    if (fUserDataKind == UserDataObject && reinterpret_cast<MObject*>(fUserData) == object)
        return;
    ReleaseUserData();
    fUserDataKind = UserDataObject;
    fUserData = reinterpret_cast<intptr_t>(object);
}

MObject* ParameterBaseCustom::GetUserObject() const noexcept
{
    // A plain value set through SetUserValue is never handed out as an object.
    return fUserDataKind == UserDataObject ? reinterpret_cast<MObject*>(fUserData) : nullptr;
}

// --- ParameterBase ------------------------------------------------------------------

void ParameterBase::Bind(MParameterEffect* effect, MPluginParameterInfo* record, int32_t parameterIndex,
                         MParameterPanel** panelSlot, MAutomationAdapterOwner* plugin, const MString& groupPrefix)
{
    fEffect = effect;
    fRecord = record;
    fEffectParameterIndex = parameterIndex;
    fPanelSlot = panelSlot;
    TakeNames(*record);
    fGroupPrefix = groupPrefix;
    fPlugin = plugin;
}

void ParameterBase::ValueStored(uint8_t quiet)
{
    // A quiet store tells neither the effect nor the editor.
    if (quiet)
        return;
    if (fEffect) {
        // The effect hears of the change by its own parameter index, which need not equal the
        // host's.
        fEffect->ParameterChanged(fEffectParameterIndex);
        if (fRecord->HasFlag(Info::FlagMarksEffect))
            fEffect->SetChangePending();
    }
    // An editor update is requested only for parameters bound with a panel slot.
    if (fPanelSlot && fPlugin)
        fPlugin->NeedUpdateEditor(this);
}

void ParameterBase::UpdateEditor()
{
    // The slot can be empty while no panel is open, so its content is checked before this one
    // index is refreshed.
    if (fPanelSlot && *fPanelSlot)
        (*fPanelSlot)->RefreshParameter(fEffectParameterIndex);
}

bool ParameterBase::IsRandomizable()
{
    return fRecord->HasFlag(Info::FlagRandomizable);
}

void ParameterBase::Randomize(double amount)
{
    // Exceptions from the effect's randomisation are handled by MEntryPoint under this name
    // instead of leaving Randomize.
    MEntryPoint("MAudioPlugin::AutomationAdapter::Randomize", [&] {
        if (fEffect)
            fEffect->RandomizeDeclaration(*fRecord, false, amount);
    });
}

// --- On/off ----------------------------------------------------------------------------

template <class Base>
uint8_t* ParameterBoolT<Base>::OnOffValue()
{
    return &this->fRecord->onOff.value;
}

template <class Base>
bool ParameterBoolT<Base>::OnOffDefault()
{
    return this->fRecord->onOff.defaultValue != 0;
}

template <class Base>
void ParameterBoolT<Base>::SetParameter(int32_t, uint8_t quiet, double value)
{
    // A NaN leaves the stored value alone and sends no notification; without this check it would
    // read as off.
    if (std::isnan(value))
        return;
    // ParameterGroupT answers a pointer held in the record, which may be null; then nothing is
    // stored but the store is still announced.
    if (uint8_t* onOff = OnOffValue())
        StoreSharedParameterValue(*onOff, static_cast<uint8_t>(value >= 0.5));
    this->ValueStored(quiet);
}

template <class Base>
double ParameterBoolT<Base>::GetParameter(int32_t)
{
    uint8_t* onOff = OnOffValue();
    return onOff && LoadSharedParameterValue(*onOff) ? 1.0 : 0.0;
}

template <class Base>
MString ParameterBoolT<Base>::GetParameterValueName(int32_t index)
{
    return OnOffText(GetParameter(index) >= 0.5);
}

template <class Base>
MString ParameterBoolT<Base>::GetParameterValueNameFrom01(int32_t, double value)
{
    return OnOffText(value >= 0.5);
}

template <class Base>
double ParameterBoolT<Base>::ParseParameterValueName(int32_t, const MString& text)
{
    if (MString::CompareNoCase(text, MString("On")) == 0)
        return 1.0;
    if (MString::CompareNoCase(text, MString("Off")) == 0)
        return 0.0;
    // Any other text counts by its number: 0.5 and above is on.
    return text.ToDouble() >= 0.5 ? 1.0 : 0.0;
}

template <class Base>
int32_t ParameterBoolT<Base>::GetParameterType(int32_t)
{
    return MParameterKind::kOnOff;
}

template <class Base>
double ParameterBoolT<Base>::GetParameterDefaultValue(int32_t)
{
    return OnOffDefault() ? 1.0 : 0.0;
}

// --- Enumeration -------------------------------------------------------------------------

template <class Base>
void ParameterEnumT<Base>::SetParameter(int32_t, uint8_t quiet, double value)
{
    if (std::isnan(value))
        return;
    Info& record = *this->fRecord;
    // The value is quantised to an item index before it is stored, so GetParameter answers the
    // item's position: with count 4, 0.3 stores index 1 and reads back as 1/3.
    StoreSharedParameterValue(record.enumeration.index, EnumIndex(value, record.enumeration.count));
    this->ValueStored(quiet);
}

template <class Base>
double ParameterEnumT<Base>::GetParameter(int32_t)
{
    Info& record = *this->fRecord;
    return EnumNormalised(LoadSharedParameterValue(record.enumeration.index), record.enumeration.count);
}

template <class Base>
MString ParameterEnumT<Base>::GetParameterValueName(int32_t)
{
    Info& record = *this->fRecord;
    // The converter formats the live record, which holds the current index; without a converter or
    // without items, the name comes from the record's arrays.
    if (record.converter && record.enumeration.count >= 1)
        return Convert(record, MString());
    return ItemName(record, record.enumeration.index);
}

template <class Base>
MString ParameterEnumT<Base>::GetParameterValueNameFrom01(int32_t, double value)
{
    const Info& record = *this->fRecord;
    return ItemText(record, EnumIndex(value, record.enumeration.count));
}

template <class Base>
double ParameterEnumT<Base>::ParseParameterValueName(int32_t, const MString& text)
{
    const Info& record = *this->fRecord;
    const int32_t count = record.enumeration.count;
    // The copy starts at the current index, so a converter that leaves the index alone yields the
    // current position.
    if (record.converter) {
        Info copy(record);
        Convert(copy, text);
        return EnumNormalised(copy.enumeration.index, count);
    }
    for (int32_t k = 0; k < count; ++k) {
        if (MString::CompareNoCase(ItemName(record, k), text) == 0)
            return EnumNormalised(k, count);
    }
    // Unmatched text gives 0.0, the first item's position.
    return 0.0;
}

template <class Base>
int32_t ParameterEnumT<Base>::GetParameterType(int32_t)
{
    return MParameterKind::kEnumeration;
}

template <class Base>
double ParameterEnumT<Base>::GetParameterDefaultValue(int32_t)
{
    const Info& record = *this->fRecord;
    return EnumNormalised(record.enumeration.defaultIndex, record.enumeration.count);
}

// --- Integer ------------------------------------------------------------------------------

template <class Base>
void ParameterIntT<Base>::SetParameter(int32_t, uint8_t quiet, double value)
{
    if (std::isnan(value))
        return;
    Info& record = *this->fRecord;
    const int32_t number = IntegerOf(value, record.integer.minimum, record.integer.maximum);
    // While interpolating, the new number goes to secondaryValue and value is left as it is, so
    // GetParameter still answers the old value.
    if (Interpolating(record))
        record.integer.secondaryValue = number;
    else
        StoreSharedParameterValue(record.integer.value, number);
    this->ValueStored(quiet);
}

template <class Base>
double ParameterIntT<Base>::GetParameter(int32_t)
{
    Info& record = *this->fRecord;
    return IntegerNormalised(LoadSharedParameterValue(record.integer.value), record.integer.minimum,
                             record.integer.maximum);
}

template <class Base>
MString ParameterIntT<Base>::GetParameterValueName(int32_t)
{
    Info& record = *this->fRecord;
    return record.converter ? Convert(record, MString()) : IntegerText(record, record.integer.value);
}

template <class Base>
MString ParameterIntT<Base>::GetParameterValueNameFrom01(int32_t, double value)
{
    const Info& record = *this->fRecord;
    const int32_t number = IntegerOf(value, record.integer.minimum, record.integer.maximum);
    if (!record.converter)
        return IntegerText(record, number);
    Info copy(record);
    copy.integer.value = number;
    return Convert(copy, MString());
}

template <class Base>
double ParameterIntT<Base>::ParseParameterValueName(int32_t, const MString& text)
{
    const Info& record = *this->fRecord;
    double number;
    if (record.converter) {
        Info copy(record);
        Convert(copy, text);
        number = copy.integer.value;
    } else {
        // Base-10 digits; IntegerNormalised clamps the result: on -12..12, 6 gives 18/24 = 0.75
        // and 40 gives 1.
        number = double(text.ToInteger(10));
    }
    return IntegerNormalised(number, record.integer.minimum, record.integer.maximum);
}

template <class Base>
bool ParameterIntT<Base>::IsParameterInterpolated(int32_t)
{
    return this->fRecord->HasFlag(Info::FlagInterpolated);
}

template <class Base>
void ParameterIntT<Base>::SetParameterInterpolation(int32_t, bool on)
{
    Info& record = *this->fRecord;
    // secondaryValue starts at the current value, so switching interpolation does not begin from a
    // stale target.
    record.integer.secondaryValue = record.integer.value;
    SwitchInterpolation(record, on);
}

template <class Base>
int32_t ParameterIntT<Base>::GetParameterType(int32_t)
{
    return MParameterKind::kInteger;
}

template <class Base>
double ParameterIntT<Base>::GetParameterDefaultValue(int32_t)
{
    const Info& record = *this->fRecord;
    return IntegerNormalised(record.integer.defaultValue, record.integer.minimum, record.integer.maximum);
}

// --- Continuous ---------------------------------------------------------------------------

template <class Base>
void ParameterFloatT<Base>::SetParameter(int32_t, uint8_t quiet, double value)
{
    if (std::isnan(value))
        return;
    Info& record = *this->fRecord;
    const double mapped = CurveValue(value, record.minimum, record.maximum, record.curve);
    // Interpolation takes precedence over the lock: a locked record still gets its secondaryValue,
    // while a locked record that is not interpolating keeps its value but still announces the
    // store.
    if (Interpolating(record))
        record.secondaryValue = mapped;
    else if (!record.locked)
        StoreSharedParameterValue(record.value, mapped);
    this->ValueStored(quiet);
}

template <class Base>
double ParameterFloatT<Base>::GetParameter(int32_t)
{
    Info& record = *this->fRecord;
    return CurveNormalised(LoadSharedParameterValue(record.value), record.minimum, record.maximum, record.curve);
}

template <class Base>
MString ParameterFloatT<Base>::GetParameterValueName(int32_t)
{
    Info& record = *this->fRecord;
    return record.converter ? Convert(record, MString()) : RealText(record, record.value);
}

template <class Base>
MString ParameterFloatT<Base>::GetParameterValueNameFrom01(int32_t, double value)
{
    const Info& record = *this->fRecord;
    const double mapped = CurveValue(value, record.minimum, record.maximum, record.curve);
    if (!record.converter)
        return RealText(record, mapped);
    Info copy(record);
    copy.value = mapped;
    return Convert(copy, MString());
}

template <class Base>
double ParameterFloatT<Base>::ParseParameterValueName(int32_t, const MString& text)
{
    const Info& record = *this->fRecord;
    double number;
    if (record.converter) {
        Info copy(record);
        Convert(copy, text);
        number = copy.value;
    } else {
        number = text.ToDouble();
    }
    return CurveNormalised(number, record.minimum, record.maximum, record.curve);
}

template <class Base>
bool ParameterFloatT<Base>::IsParameterInterpolated(int32_t)
{
    return this->fRecord->HasFlag(Info::FlagInterpolated);
}

template <class Base>
void ParameterFloatT<Base>::SetParameterInterpolation(int32_t, bool on)
{
    Info& record = *this->fRecord;
    record.secondaryValue = record.value;
    SwitchInterpolation(record, on);
}

template <class Base>
int32_t ParameterFloatT<Base>::GetParameterType(int32_t)
{
    return MParameterKind::kContinuous;
}

template <class Base>
double ParameterFloatT<Base>::GetParameterDefaultValue(int32_t)
{
    const Info& record = *this->fRecord;
    return CurveNormalised(record.defaultValue, record.minimum, record.maximum, record.curve);
}

// --- Group ----------------------------------------------------------------------------------

template <class Base>
uint8_t* ParameterGroupT<Base>::OnOffValue()
{
    // The group's switch is a pointer in the record instead of a field, and may be null;
    // GetParameter then answers 0.
    return this->fRecord->groupSwitch.onOff;
}

template <class Base>
bool ParameterGroupT<Base>::OnOffDefault()
{
    return this->fRecord->groupSwitch.defaultValue != 0;
}

template <class Base>
void ParameterGroupT<Base>::UpdateEditor()
{
    // A group refreshes the whole panel instead of one parameter index.
    if (this->fPanelSlot && *this->fPanelSlot)
        (*this->fPanelSlot)->Refresh();
}

// The member templates are defined only in this file, so each base and kind in use is instantiated
// here; the group exists only with ParameterBase.
template class ParameterBoolT<ParameterBaseCustom>;
template class ParameterEnumT<ParameterBaseCustom>;
template class ParameterIntT<ParameterBaseCustom>;
template class ParameterFloatT<ParameterBaseCustom>;
template class ParameterBoolT<ParameterBase>;
template class ParameterEnumT<ParameterBase>;
template class ParameterIntT<ParameterBase>;
template class ParameterFloatT<ParameterBase>;
template class ParameterGroupT<ParameterBase>;

namespace {

// The family's classes by kind; the group exists only in the effect family.
template <class Base>
std::unique_ptr<Base> CreateOfKind(uint32_t kind)
{
    switch (kind) {
    case Info::KindFloat:
        return std::make_unique<ParameterFloatT<Base>>();
    case Info::KindInteger:
        return std::make_unique<ParameterIntT<Base>>();
    case Info::KindEnum:
        return std::make_unique<ParameterEnumT<Base>>();
    case Info::KindBool:
        return std::make_unique<ParameterBoolT<Base>>();
    default:
        // if constexpr keeps ParameterGroupT from ever being instantiated with
        // ParameterBaseCustom.
        if constexpr (std::is_same_v<Base, ParameterBase>) {
            if (kind == Info::KindGroup)
                return std::make_unique<ParameterGroupT<Base>>();
        }
        // Unknown kinds, and a group in the custom family, give null.
        return nullptr;
    }
}

} // namespace

std::unique_ptr<ParameterBaseCustom> MCreateCustomParameter(MPluginParameterInfo& record,
                                                            MAutomationAdapterOwner* plugin)
{
    std::unique_ptr<ParameterBaseCustom> parameter = CreateOfKind<ParameterBaseCustom>(record.kind);
    // A null parameter is returned unbound, so callers must check it.
    if (parameter)
        parameter->Bind(&record, plugin);
    return parameter;
}

std::unique_ptr<ParameterBase> MCreateEffectParameter(uint32_t kind)
{
    // Returned unbound: ParameterBase::Bind must come before any value is set or read, since the
    // methods dereference fRecord.
    return CreateOfKind<ParameterBase>(kind);
}
