/*
 * Implements the unit values declared in the header by converting between typed text, stored
 * numbers and normalised positions. MValueFrequency maps positions through log10 of its limits,
 * which it keeps in two fields. It refreshes them after construction and after an XML definition
 * reload. MValueFrequencyLog stores log10 of hertz itself. Frequency values offer a note keyboard
 * through one function pointer set by SetFrequencyKeyboardMaker. MValueScaleSqr forwards every
 * call to an inner value, except that it bends normalised positions by Power().
 */
#include "values/MValueUnits.h"

#include "core/MStringFormatter.h"
#include "values/MAudioDSPNames.h"
#include "values/MContent.h"
#include "values/MValueTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Stays null until SetFrequencyKeyboardMaker is called, and while null OfferFrequencyKeyboard does
// nothing.
MFrequencyKeyboardMaker gFrequencyKeyboardMaker = nullptr;

} // namespace

void SetFrequencyKeyboardMaker(MFrequencyKeyboardMaker maker)
{
    gFrequencyKeyboardMaker = maker;
}

void OfferFrequencyKeyboard(MObject& textEditor, double minimumHertz, double maximumHertz)
{
    // The range must overlap 20 Hz..20 kHz. For example, 5..15 Hz is refused because its maximum
    // is not above 20, while 10..100 Hz is accepted.
    if (gFrequencyKeyboardMaker && maximumHertz > 20 && minimumHertz < 20000)
        gFrequencyKeyboardMaker(textEditor, minimumHertz, maximumHertz);
}

MValueFrequency::MValueFrequency(const MValueBinding<double>& binding, double minimum, double maximum)
    : MValueUnitT(binding, minimum, maximum)
{
    // The logarithms must exist before NumberAtNormalized or GetNormalized run, and they are
    // finite only for limits above 0.
    KeepLogarithms();
    // For 20..20000 the hundredth is 199.8, so the increments are 1 and 100. For 0.1..0.5 it is
    // 0.004, so the increments are 0.004 and 0.04.
    const double hundredth = (maximum - minimum) * 0.01;
    if (hundredth < 1)
        SetIncrements(hundredth, 10 * hundredth);
    else
        SetIncrements(1, 100);
}

void MValueFrequency::KeepLogarithms()
{
    fLog10Minimum = std::log10(fMinimum);
    fLog10Maximum = std::log10(fMaximum);
}

double MValueFrequency::NumberAtNormalized(double position)
{
    // Interpolates in log space, so position 0.5 between 20 and 20000 gives 10^2.801, about 632
    // Hz, which is the geometric mean of the limits.
    return std::pow(10.0, fLog10Minimum + (fLog10Maximum - fLog10Minimum) * position);
}

double MValueFrequency::GetNormalized()
{
    // Equal limits would make the divisor zero, so a single-point range reports position 1.
    if (fMaximum == fMinimum)
        return 1.0;
    return (std::log10(*fVariable) - fLog10Minimum) / (fLog10Maximum - fLog10Minimum);
}

void MValueFrequency::LoadDefinitionFromXml(MXMLItem& item)
{
    MValueUnitT::LoadDefinitionFromXml(item);
    // A reloaded definition can change the limits, so the logarithms are taken again after the
    // base has read them.
    KeepLogarithms();
}

bool MValueFrequency::ParseText(const MString& text)
{
    return StoreTypedNumber(ReadTypedHertz(text));
}

void MValueFrequency::CreateTextEditorExtras(MObject& textEditor)
{
    OfferFrequencyKeyboard(textEditor, fMinimum, fMaximum);
}

bool MValueFrequencyLog::ParseText(const MString& text)
{
    const double hertz = ReadTypedHertz(text);
    // The negated test also refuses NaN, because every comparison with NaN is false.
    if (!(hertz > 0))
        return false;
    return StoreTypedNumber(std::log10(hertz));
}

MString MValueFrequencyLog::FormatNumber(double number)
{
    return FormatFrequencyFromLog10(number);
}

void MValueFrequencyLog::CreateTextEditorExtras(MObject& textEditor)
{
    // The limits are stored as log10, so they are turned back into hertz for the range check;
    // 1.301..4.301 becomes about 20..20000.
    OfferFrequencyKeyboard(textEditor, std::pow(10.0, fMinimum), std::pow(10.0, fMaximum));
}

MString MValueFrequencyLinear::FormatValue()
{
    return FormatFrequency(*fVariable);
}

void MValueFrequencyLinear::CreateTextEditorExtras(MObject& textEditor)
{
    OfferFrequencyKeyboard(textEditor, fMinimum, fMaximum);
}

bool MValueVolume::ParseText(const MString& text)
{
    // Decibels to gain as 10^(dB/20): -6 gives about 0.501 and 0 gives 1.
    return StoreTypedNumber(std::pow(10.0, text.ToDouble() * 0.05));
}

MString MValueVolume::FormatNumber(double number)
{
    return AmplitudeToDecibelText(number);
}

MValuePitch::MValuePitch(const MValueBinding<double>& binding, double minimum, double maximum)
    : MValueDouble(binding, minimum, maximum)
{
    SetFormat("{0;+.02}");
}

MString MValueSignalGeneratorShape::FormatValue()
{
    return FormatShapeMorph(*fVariable);
}

MContent MValueSignalGeneratorShape::GetTextAtNormalized(double position)
{
    // Spreads positions over the 0..15 shape range, so position 0.5 is labelled as shape 7.5.
    return MContent::FromText(FormatShapeMorph(15 * position));
}

MValueStepDouble::MValueStepDouble(const MValueBinding<double>& binding, double step, double minimum, double maximum)
    : MValueDouble(binding, minimum, maximum)
{
    SetStepSize(step);
    const double range = maximum - minimum;
    // A step of 0.5 on a 0..1 range is coarser than 0.01, so the increments become 0.01 and 0.1. A
    // step of 0.001 gives 0.001 and 0.01.
    if (step > range * 0.01)
        SetIncrements(range * 0.01, range * 0.1);
    else
        SetIncrements(step, std::max(step, 10 * step));
}

void MValueStepDouble::SetStepSize(double step)
{
    fStep = step;
    // Clamp multiplies by the reciprocal rather than dividing; a step of 0.25 keeps 4 here.
    fReciprocal = 1 / step;
}

void MValueStepDouble::Clamp()
{
    // With step 0.25, the value 0.6 becomes 2.4, rounds to 2 and is stored as 0.5. Snapping comes
    // before the base clamp, so a limit that is not a multiple of the step still wins.
    const double snapped = RoundHalfUp(*fVariable * fReciprocal) * fStep;
    // A step of 0 or an unbounded number cannot snap; the limits still apply.
    if (std::isfinite(snapped))
        *fVariable = snapped;
    fSet = true;
    MValueDouble::Clamp();
}

void MValueStepDouble::LoadDefinitionFromXml(MXMLItem& item)
{
    MValueDouble::LoadDefinitionFromXml(item);
    MString text;
    // Without a "step" attribute, the step given at construction stays.
    if (FindAttribute(item, "step", text))
        SetStepSize(text.ToDouble());
}

MString MValueMIDINote::FormatValue()
{
    const int64_t note = *fVariable;
    // Rounds toward minus infinity for negative notes, so note -1 gets octave -1 and note 60 gets
    // octave 5.
    const int64_t octave = note >= 0 ? note / 12 : (note - 11) / 12;
    return MString(NoteName(note)) + MString::FromInteger(octave);
}

MContent MValueMIDINote::GetStepText(int32_t step)
{
    // Only the MIDI range 0..127 has step texts; any other step gets an empty text.
    if (step < 0 || step > 127)
        return MContent::FromText(MString());
    return MContent::FromText(MString(NoteName(step)) + MString::FromInteger(step / 12));
}

void MValueIntWithSpecialValue0::SetSpecialValue(int32_t value, const MString& text)
{
    fSpecialValue = value;
    fSpecialText = text;
}

MString MValueIntWithSpecialValue0::FormatValue()
{
    if (*fVariable == fSpecialValue)
        return fSpecialText;
    return MValueInt::FormatValue();
}

MContent MValueIntWithSpecialValue0::GetStepText(int32_t step)
{
    // Step indices count from the minimum, so with a minimum of -1, step 1 is the value 0.
    if (static_cast<int64_t>(fMinimum) + step == fSpecialValue)
        return MContent::FromText(fSpecialText);
    return MValueInt::GetStepText(step);
}

// Without ownsInner, the caller must keep the inner value alive for as long as this wrapper
// exists.
MValueScaleSqr::MValueScaleSqr(MValue* inner, bool ownsInner) : fInner(inner), fOwnsInner(ownsInner) {}

MValueScaleSqr::~MValueScaleSqr()
{
    if (fOwnsInner)
        delete fInner;
}

MString MValueScaleSqr::GetValueText() { return fInner->GetValueText(); }
void MValueScaleSqr::SetValueText(const MString& text) { fInner->SetValueText(text); }
bool MValueScaleSqr::SetToDefault() { return fInner->SetToDefault(); }
bool MValueScaleSqr::SaveToXml(MXMLItem& item) { return fInner->SaveToXml(item); }
void MValueScaleSqr::LoadFromXml(MXMLItem& item) { fInner->LoadFromXml(item); }
void MValueScaleSqr::LoadDefinitionFromXml(MXMLItem& item) { fInner->LoadDefinitionFromXml(item); }
const MCharFilter::Interface& MValueScaleSqr::GetCharFilter() { return fInner->GetCharFilter(); }
MString MValueScaleSqr::GetDisplayText() { return fInner->GetDisplayText(); }
MString MValueScaleSqr::FormatValue() { return fInner->FormatValue(); }
bool MValueScaleSqr::SetFromUserText(const MString& text) { return fInner->SetFromUserText(text); }
// Typed text goes through the inner value's converter and clamp.
bool MValueScaleSqr::ParseText(const MString& text) { return fInner->SetFromUserText(text); }
void MValueScaleSqr::Clamp() { fInner->Clamp(); }
bool MValueScaleSqr::Increment(int32_t direction, int32_t power) { return fInner->Increment(direction, power); }
int32_t MValueScaleSqr::GetStepCount() { return fInner->GetStepCount(); }
MContent MValueScaleSqr::GetStepText(int32_t step) { return fInner->GetStepText(step); }
bool MValueScaleSqr::SetStep(int32_t step) { return fInner->SetStep(step); }

MContent MValueScaleSqr::GetTextAtNormalized(double position)
{
    // Outer position p is inner position p^Power(), so 0.5 becomes 0.25 with power 2.
    return fInner->GetTextAtNormalized(std::pow(position, Power()));
}

double MValueScaleSqr::GetNormalized()
{
    // The inverse of the bend, so inner 0.25 reads as 0.5 and GetNormalized and SetNormalized
    // round-trip.
    return std::pow(fInner->GetNormalized(), 1 / Power());
}

bool MValueScaleSqr::SetNormalized(double position)
{
    return fInner->SetNormalized(std::pow(position, Power()));
}

bool MValueScaleSqr::StepBy(int32_t count)
{
    // Moves 0.001 of the bent scale per count and clamps to 0..1. For example, 10 counts from 0.5
    // give 0.51, which is inner 0.2601.
    double position = GetNormalized() + count * 0.001;
    position = position < 0 ? 0 : position > 1 ? 1 : position;
    return SetNormalized(position);
}
