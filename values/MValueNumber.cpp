/*
 * Implements the bounded number value for the six number kinds instantiated at the end. The value
 * lives either in a variable the binding supplies or in the object's own storage, and every member
 * reads and writes it through fVariable. Text comes in two ways: ReadNumber reads stored and
 * definition texts, and ReadTypedField reads typed text back through the display pattern. Text
 * goes out through FormatNumber, with the last display text cached for the plain classes.
 * Stepping, typed input and normalised positions end in Clamp, while SetValue, SetValueText,
 * LoadFromXml and LoadDefinitionFromXml store without clamping.
 */
#include "values/MValueNumber.h"

#include "core/MCharFilter.h"
#include "core/MStringFormatter.h"
#include "core/MStringScanner.h"
#include "io/MXMLItem.h"
#include "io/MXmlAttributeNames.h"
#include "values/MContent.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace {

// A plain decimal ("-12.75"), as most definitions spell their numbers, read
// without the general reader's copy and locale; false for anything else.
// Both round correctly, so they agree wherever this one answers.
bool ReadPlainDecimal(const MString& text, double& number)
{
    // Longer texts never fit the fixed buffer and go to the general reader instead.
    constexpr int32_t kPlainDecimalLimit = 40;
    const int32_t length = text.GetLength();
    if (length == 0 || length > kPlainDecimalLimit)
        return false;
    char bytes[kPlainDecimalLimit];
    bool digits = false, point = false, digitsAfterPoint = false;
    // Accepted shape: an optional '-' first, digits, and at most one '.' that follows a digit.
    // "-12.75" passes; ".5", "5.", "1e3", "+3" and "--1" do not.
    for (int32_t i = 0; i < length; ++i) {
        const char16_t unit = text.GetChar(i);
        if (unit >= u'0' && unit <= u'9') {
            digits = true;
            // Set by each digit, so it ends true only when a digit came after the point.
            digitsAfterPoint = point;
        } else if (unit == u'.' && digits && !point) {
            point = true;
        } else if (unit != u'-' || i != 0) {
            return false;
        }
        // Every accepted unit is ASCII, so narrowing it to char keeps its value.
        bytes[i] = static_cast<char>(unit);
    }
    if (!digits || (point && !digitsAfterPoint))
        return false;
    // The whole text must be consumed, so a partial read counts as no answer.
    const std::from_chars_result read = std::from_chars(bytes, bytes + length, number);
    return read.ec == std::errc() && read.ptr == bytes + length;
}

// Integer arithmetic runs in long double, which holds every 64-bit integer
// exactly, and is brought back into the value type at its ends, so no
// range, step or typed number can overflow.
template <typename TValue>
TValue Saturate(long double number)
{
    if (std::isnan(number))
        return 0;
    constexpr long double lowest = static_cast<long double>(std::numeric_limits<TValue>::lowest());
    constexpr long double highest = static_cast<long double>(std::numeric_limits<TValue>::max());
    // Numbers beyond an end take that end: for short, 40000 gives 32767 and -1e30 gives the lowest
    // short.
    if (number <= lowest)
        return std::numeric_limits<TValue>::lowest();
    if (number >= highest)
        return std::numeric_limits<TValue>::max();
    return static_cast<TValue>(number);
}

// The attributes of a number's definition element.
enum NumberDefinitionAttribute : int32_t {
    kNumberDefinitionMin,
    kNumberDefinitionMax,
    kNumberDefinitionDefault,
    kNumberDefinitionValue,
    kNumberDefinitionIncrement,
    kNumberDefinitionMaximalIncrement,
    kNumberDefinitionFormat,
    kNumberDefinitionCount,
};

const MXmlAttributeNames& NumberDefinitionNames()
{
    // The order must match NumberDefinitionAttribute, because found[] is indexed by the enum;
    // there are seven names for kNumberDefinitionCount.
    static const MXmlAttributeNames names{"min", "max", "default", "value", "inc", "maxinc", "format"};
    return names;
}

template <typename TValue>
bool Differs(TValue a, TValue b)
{
    // For reals, a NaN on either side counts as a change, so NaN replaced by NaN still reports
    // one.
    if constexpr (std::numeric_limits<TValue>::is_integer)
        return a != b;
    else
        return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

int64_t ReadSaturatedInteger(const MString& text, int32_t radix, int32_t& consumed)
{
    // Only '-' is taken as a sign; ReadTypedField removes a leading '+' before calling.
    int32_t index = text.GetChar(0) == u'-' ? 1 : 0;
    const bool negative = index == 1;
    const int32_t firstDigit = index;
    // The negative limit is one larger, so the lowest 64-bit integer can be reached.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t magnitude = 0;
    for (; index < text.GetLength(); ++index) {
        const char16_t unit = text.GetChar(index);
        int32_t digit;
        // Callers pass radix 10 or 16; hex letters are accepted in either case only for 16.
        if (unit >= u'0' && unit <= u'9')
            digit = unit - u'0';
        else if (radix == 16 && unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        else if (radix == 16 && unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else
            break;
        // The test runs before the multiply, so it cannot wrap. Once the limit is reached, it
        // stays there while the remaining digits are still consumed: "99999999999999999999" gives
        // the 64-bit maximum with consumed 20.
        if (magnitude > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(radix))
            magnitude = limit;
        else
            magnitude = magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    }
    // consumed includes the sign, so "-" alone gives 1 and the result 0, and "x" gives 0.
    consumed = index;
    if (index == firstDigit)
        return 0;
    // The unsigned negation makes a magnitude of 2^63 come out as the lowest 64-bit integer.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

#define MVALUENUMBER_TEMPLATE template <typename TValue, typename TLimit, int isInteger, int normalisedSteps>
#define MVALUENUMBER MValueNumber<TValue, TLimit, isInteger, normalisedSteps>

MVALUENUMBER_TEMPLATE
MVALUENUMBER::MValueNumber(const MValueBinding<TValue>& binding, TValue minimum, TValue maximum)
    : fVariable(binding.KeepsOwnStorage() ? &fOwnStorage : binding.variable),
      fSet(binding.hasValue),
      fMinimum(minimum),
      fMaximum(maximum),
      fFormat("{0}")
{
    // Without an initial number, own storage stays zero-initialised.
    if (binding.KeepsOwnStorage() && binding.hasValue)
        fOwnStorage = binding.initialValue;
    // Clamp may move the bound variable into range and mark the value set.
    Clamp();
    // A value with own storage defaults to the binding's number, which the
    // clamp has not reached.
    fDefault = binding.KeepsOwnStorage() ? binding.initialValue : *fVariable;
    const long double range = static_cast<long double>(fMaximum) - static_cast<long double>(fMinimum);
    if constexpr (isInteger) {
        // The default increment is 1/2000 of the range. For int 0..100000 it is 50 with a large
        // increment of 500; for 0..1000, 0.5 truncates to 0, so it becomes 1 and 10.
        const TValue increment = Saturate<TValue>(std::trunc(static_cast<double>(range) * 0.0005));
        fIncrement = increment < 1 ? 1 : increment;
    } else {
        const TValue increment = static_cast<TValue>(static_cast<double>(range) * 0.0005);
        // For double 0..1 the increments are 0.0005 and 0.005; an empty range gives 1.
        fIncrement = increment > 0 ? increment : 1;
    }
    // Computed in long double and saturated, so ten times an increment near the type's top stays
    // in range.
    fMaximalIncrement = Saturate<TValue>(static_cast<long double>(fIncrement) * 10);
}

MVALUENUMBER_TEMPLATE
MVALUENUMBER::~MValueNumber() = default;

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::SetValue(TValue number)
{
    // The set flag is raised even when the number is unchanged.
    fSet = true;
    if (!Differs(*fVariable, number))
        return false;
    *fVariable = number;
    return true;
}

MVALUENUMBER_TEMPLATE
void MVALUENUMBER::SetRange(TValue minimum, TValue maximum)
{
    // The current number is not clamped here; the next Clamp applies the new range.
    fMinimum = minimum;
    fMaximum = maximum;
}

MVALUENUMBER_TEMPLATE
void MVALUENUMBER::SetIncrements(TValue increment, TValue maximalIncrement)
{
    fIncrement = increment;
    fMaximalIncrement = maximalIncrement;
}

MVALUENUMBER_TEMPLATE
void MVALUENUMBER::SetFormat(const MString& format)
{
    MStringFormatter check(format); // a malformed pattern throws here, not at display time
    fFormat = format;
}

MVALUENUMBER_TEMPLATE
TValue MVALUENUMBER::ReadNumber(const MString& text)
{
    // Integers read the leading base-10 integer: "12.7" gives 12, "abc" gives 0, and 40000 for
    // short gives 32767.
    if constexpr (isInteger) {
        int32_t consumed = 0;
        return Saturate<TValue>(static_cast<long double>(ReadSaturatedInteger(text, 10, consumed)));
    } else {
        double number = 0;
        // The fast reader answers only for plain decimals; everything else goes to the general
        // reader.
        if (!ReadPlainDecimal(text, number))
            number = text.ToDouble();
        // A NaN read becomes 0, so a stored or definition text cannot make the value NaN.
        return std::isnan(number) ? 0 : static_cast<TValue>(number);
    }
}

MVALUENUMBER_TEMPLATE
MString MVALUENUMBER::GetValueText()
{
    if constexpr (isInteger)
        return MString::FromInteger(static_cast<int64_t>(*fVariable));
    else
        return MString::FromDouble(static_cast<double>(*fVariable), 6);
}

MVALUENUMBER_TEMPLATE
void MVALUENUMBER::SetValueText(const MString& text)
{
    // Only reals reject a NaN text, leaving the value untouched; an unreadable integer text stores
    // 0. Neither path clamps or sets the flag.
    if constexpr (!isInteger) {
        if (std::isnan(text.ToDouble()))
            return;
    }
    *fVariable = ReadNumber(text);
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::SetToDefault()
{
    // changed compares with the unclamped default, so it can be true even when Clamp restores the
    // old number.
    const bool changed = SetValue(fDefault);
    Clamp();
    return changed;
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::SaveToXml(MXMLItem& item)
{
    if constexpr (isInteger)
        item.SetAttribute(GetName(), static_cast<long long>(*fVariable));
    else
        item.SetAttribute(GetName(), *fVariable); // double: 12 significant digits; float: "%.06f"
    // Saving never fails.
    return true;
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::ReadTypedField(const MString& pattern, const MString& text, TValue& number)
{
    // The pattern must capture exactly one field: "{0} dB" with "12 dB" captures "12".
    MStringScanner scanner(pattern, text);
    if (scanner.GetCount() != 1)
        return false;
    const MString& field = scanner.GetCapture(0);
    if (field.IsEmpty())
        return false;
    if constexpr (isInteger) {
        // The capture's format flags decide hexadecimal reading and whether a leading '+' is
        // allowed.
        const uint8_t flags = scanner.GetData()->captures[0].flags;
        const int32_t radix = (flags & MFormatModifiers::HexadecimalFlag) ? 16 : 10;
        const bool explicitPlus = (flags & MFormatModifiers::SignFlag) && field.GetChar(0) == u'+';
        int32_t consumed = 0;
        const int64_t read =
            ReadSaturatedInteger(explicitPlus ? field.Mid(1, field.GetLength() - 1) : field, radix, consumed);
        // 32-bit and 16-bit numbers need at least a digit or a lone '-'.
        if (sizeof(TValue) < 8 && consumed == 0)
            return false;
        // A 64-bit read is brought into the value type's range, so 70000 typed for short gives
        // 32767.
        number = Saturate<TValue>(static_cast<long double>(read));
    } else {
        // "nan" is no number a user or a file can mean.
        const double read = field.ToDouble();
        if (std::isnan(read))
            return false;
        // The double is narrowed for float without a range check.
        number = static_cast<TValue>(read);
    }
    return true;
}

MVALUENUMBER_TEMPLATE
void MVALUENUMBER::LoadFromXml(MXMLItem& item)
{
    MString text;
    // A missing attribute restores the default and clamps it. An unreadable one leaves the value
    // and the set flag as they were, and a readable one is stored unclamped.
    if (!FindAttribute(item, GetName(), text)) {
        SetToDefault();
        return;
    }
    TValue number;
    // "{0}" captures the whole attribute text.
    if (ReadTypedField("{0}", text, number)) {
        *fVariable = number;
        fSet = true;
    }
}

MVALUENUMBER_TEMPLATE
void MVALUENUMBER::LoadDefinitionFromXml(MXMLItem& item)
{
    // The base class reads its own attributes first.
    MValue::LoadDefinitionFromXml(item);
    // One pass over the element's own few attributes, applied in this order.
    const MXmlFoundAttributes<kNumberDefinitionCount> found(NumberDefinitionNames(), item);
    // Nothing here clamps, so the value may lie outside a range read in the same element.
    if (const MAttribute* minimum = found[kNumberDefinitionMin])
        fMinimum = ReadNumber(minimum->value);
    if (const MAttribute* maximum = found[kNumberDefinitionMax])
        fMaximum = ReadNumber(maximum->value);
    const MAttribute* defaultNumber = found[kNumberDefinitionDefault];
    // A default also becomes the current number and marks it set; a value attribute read next
    // overrides the number but not the default.
    if (defaultNumber) {
        fDefault = ReadNumber(defaultNumber->value);
        *fVariable = fDefault;
        fSet = true;
    }
    if (const MAttribute* number = found[kNumberDefinitionValue]) {
        *fVariable = ReadNumber(number->value);
        // Without a default attribute, the default follows the value attribute.
        if (!defaultNumber)
            fDefault = *fVariable;
    }
    if (const MAttribute* increment = found[kNumberDefinitionIncrement])
        fIncrement = ReadNumber(increment->value);
    if (const MAttribute* maximalIncrement = found[kNumberDefinitionMaximalIncrement])
        fMaximalIncrement = ReadNumber(maximalIncrement->value);
    else if (fMaximalIncrement < fIncrement)
        fMaximalIncrement = fIncrement;
    // The format comes last; if it throws, the attributes before it are already applied.
    if (const MAttribute* format = found[kNumberDefinitionFormat])
        SetFormat(format->value);
}

MVALUENUMBER_TEMPLATE
const MCharFilter::Interface& MVALUENUMBER::GetCharFilter()
{
    if constexpr (isInteger)
        return MCharFilter::IntegerFilter::Get();
    else
        return MCharFilter::FloatFilter::Get();
}

MVALUENUMBER_TEMPLATE
MString MVALUENUMBER::FormatNumber(TValue number)
{
    if constexpr (isInteger)
        return MStringFormatter::FormatNumber(fFormat, static_cast<long long>(number));
    else
        return MStringFormatter::FormatNumber(fFormat, static_cast<double>(number));
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::IsPlainNumberClass() const
{
    // A derived class may format through more than the number and the pattern.
    return typeid(*this) == typeid(MValueNumber);
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::ShownTextIsCurrent(TValue number) const
{
    // Bits are compared, not values, so a NaN still matches its cached text, while 0.0 and -0.0 do
    // not match each other.
    return fShown.valid && std::memcmp(&fShown.number, &number, sizeof number) == 0 && fShown.pattern == fFormat;
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::FillDisplayContent(MContent& content, uint8_t layoutFlags)
{
    // Each placement and measure shows the value again, mostly unchanged:
    // a content that shows the text made last is compared with it in place,
    // without formatting or copying it.
    if (fShown.valid && !GetConverterFunction() && ShownTextIsCurrent(*fVariable) &&
        content.ShowsText(fShown.text, layoutFlags) && IsPlainNumberClass())
        return false;
    return MValue::FillDisplayContent(content, layoutFlags);
}

MVALUENUMBER_TEMPLATE
MString MVALUENUMBER::FormatValue()
{
    const TValue number = *fVariable;
    // Derived classes always format afresh and never touch the cache.
    if (!IsPlainNumberClass())
        return FormatNumber(number);
    if (!ShownTextIsCurrent(number)) {
        fShown.valid = false; // a throw below leaves no half-made entry
        fShown.text = FormatNumber(number);
        fShown.number = number;
        fShown.pattern = fFormat;
        fShown.valid = true;
    }
    // An unshared copy: the caller's text never shares its count with ours.
    const char16_t* units = fShown.text.GetUnits();
    // Non-empty text is copied from its units. When GetUnits gives null, the cached string itself
    // is returned.
    return units ? MString(units, fShown.text.GetLength()) : fShown.text;
}

MVALUENUMBER_TEMPLATE
TValue MVALUENUMBER::NumberAtNormalized(double position)
{
    // The range is computed in long double, so int64 ends cannot overflow the subtraction.
    const long double range = static_cast<long double>(fMaximum) - static_cast<long double>(fMinimum);
    if constexpr (isInteger)
        return Saturate<TValue>(static_cast<long double>(fMinimum) + std::trunc(range * position + 0.5L));
    else
        return static_cast<TValue>(range * position + static_cast<long double>(fMinimum));
}

MVALUENUMBER_TEMPLATE
MContent MVALUENUMBER::GetTextAtNormalized(double position)
{
    // Shows a number at a position without changing or clamping the value.
    return MContent::FromText(FormatNumber(NumberAtNormalized(position)));
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::ParseText(const MString& text)
{
    TValue number;
    // Typed text is read through the same pattern the value is displayed with, so a displayed text
    // reads back.
    if (!ReadTypedField(fFormat, text, number))
        return false;
    // The number passes through double on its way to StoreTypedNumber.
    return StoreTypedNumber(static_cast<double>(number));
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::StoreTypedNumber(double number)
{
    // NaN is refused before anything changes, so the set flag stays as it was.
    if (std::isnan(number))
        return false;
    const TValue old = *fVariable;
    if constexpr (isInteger)
        *fVariable = Saturate<TValue>(number);
    else
        *fVariable = static_cast<TValue>(number);
    fSet = true;
    Clamp();
    return Differs(*fVariable, old);
}

MVALUENUMBER_TEMPLATE
void MVALUENUMBER::Clamp()
{
    // The maximum is applied first and the minimum second, so with the minimum above the maximum
    // the result is the minimum.
    if (*fVariable > fMaximum) {
        *fVariable = fMaximum;
        fSet = true;
    }
    if (*fVariable < fMinimum) {
        *fVariable = fMinimum;
        fSet = true;
    }
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::AssignThenClamp(TValue number)
{
    // Unlike SetValue's own result, this reports change after the clamp, against the number before
    // the call.
    const TValue old = *fVariable;
    SetValue(number);
    Clamp();
    return Differs(*fVariable, old);
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::Increment(int32_t direction, int32_t power)
{
    long double step;
    if constexpr (isInteger)
        step = std::trunc(std::ldexp(1.0L, power)) * static_cast<long double>(fIncrement);
    else
        step = static_cast<TValue>(static_cast<double>(fIncrement) * std::ldexp(1.0, power));
    // Capped by the large increment: with a cap of 10, the step of 16 above becomes 10.
    if (step > static_cast<long double>(fMaximalIncrement))
        step = static_cast<long double>(fMaximalIncrement);
    const long double target = static_cast<long double>(*fVariable) + static_cast<long double>(direction) * step;
    return AssignThenClamp(isInteger ? Saturate<TValue>(target) : static_cast<TValue>(target));
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::StepBy(int32_t count)
{
    if constexpr (normalisedSteps) {
        // Each count moves one thousandth of the range, clamped to 0..1.
        double position = GetNormalized() + count * 0.001;
        position = position < 0 ? 0 : position > 1 ? 1 : position;
        return SetNormalized(position);
    } else {
        long double steps = count;
        if constexpr (isInteger) {
            const long double magnitude = std::fabs(steps);
            const long double quarter = std::trunc(magnitude / 4);
            // Integer counts shrink to a quarter, at least one increment with the same sign: 10
            // gives 2 increments, 3 gives 1, -9 gives -2.
            steps = count == 0 ? 0 : (count < 0 ? -1 : 1) * (quarter > 1 ? quarter : 1);
        }
        const long double target =
            static_cast<long double>(*fVariable) + steps * static_cast<long double>(fIncrement);
        // Real values move count whole increments; both kinds are saturated and clamped.
        return AssignThenClamp(isInteger ? Saturate<TValue>(target) : static_cast<TValue>(target));
    }
}

MVALUENUMBER_TEMPLATE
double MVALUENUMBER::GetNormalized()
{
    // An empty range has no positions, so it reports 0.
    if (fMaximum == fMinimum)
        return 0.0;
    const long double position = (static_cast<long double>(*fVariable) - static_cast<long double>(fMinimum)) /
                                 (static_cast<long double>(fMaximum) - static_cast<long double>(fMinimum));
    if (!(position > 0))
        return 0.0; // NaN included
    return position > 1 ? 1.0 : static_cast<double>(position);
}

MVALUENUMBER_TEMPLATE
bool MVALUENUMBER::SetNormalized(double position)
{
    if (std::isnan(position))
        return false;
    // As in SetToDefault, changed compares before the clamp.
    const bool changed = SetValue(NumberAtNormalized(position));
    Clamp();
    return changed;
}

MVALUENUMBER_TEMPLATE
int32_t MVALUENUMBER::GetStepCount()
{
    if constexpr (isInteger) {
        // The count of integers in the range, inclusive: 0..10 gives 11. An inverted range gives
        // 0, and counts beyond int32 saturate.
        const long double count = static_cast<long double>(fMaximum) - static_cast<long double>(fMinimum) + 1;
        return count <= 0 ? 0 : Saturate<int32_t>(count);
    } else {
        return 0;
    }
}

#undef MVALUENUMBER
#undef MVALUENUMBER_TEMPLATE

// These six instantiations match the extern declarations in the header, so the members are
// compiled only here.
template class MValueNumber<double, double, 0, 0>;
template class MValueNumber<double, double, 0, 1>;
template class MValueNumber<float, double, 0, 0>;
template class MValueNumber<int, int, 1, 0>;
template class MValueNumber<short, int, 1, 0>;
template class MValueNumber<long long, long long, 1, 0>;
