#pragma once
// Numbers shown in a unit and typed in that unit: percent, milliseconds,
// hertz on a linear or logarithmic scale, decibels of a gain, pan, pitch,
// signal-generator shape, phase in degrees, MIDI note names, numbers snapped
// to a step and integers with one named special value. Each replaces only
// its texts, its parsing and, for some, its normalised scale.

#include "core/MStringFormatter.h"
#include "values/MValueNumber.h"
#include "values/MValueTexts.h"

// Typed numbers in a unit, to the stored number.
namespace MTypedUnit {
inline double Percent(double typed) { return typed * 0.01; }
inline double Milliseconds(double typed) { return typed * 0.001; }
inline double Degrees(double typed) { return typed * 0.002777777777777778; } // 1/360
inline double Same(double typed) { return typed; }
} // namespace MTypedUnit

// A number shown in a unit and typed in it: the typed text's leading number
// (0 when there is none) times the unit factor is stored and clamped.
template <class Base, double (*fromTyped)(double), MString (*formatNumber)(double)>
class MValueUnitT : public Base {
public:
    using Base::Base;
    bool ParseText(const MString& text) override { return this->StoreTypedNumber(fromTyped(text.ToDouble())); }

protected:
    MString FormatNumber(typename Base::ValueType number) override { return formatNumber(number); }
};

// A fraction shown and typed in percent.
class MValuePercents : public MValueUnitT<MValueDouble, MTypedUnit::Percent, FormatPercent> {
public:
    using MValueUnitT::MValueUnitT;
};

class MValuePercentsF : public MValueUnitT<MValueFloat, MTypedUnit::Percent, FormatPercent> {
public:
    using MValueUnitT::MValueUnitT;
};

// Seconds shown and typed in milliseconds.
class MValueTimeMS : public MValueUnitT<MValueDouble, MTypedUnit::Milliseconds, FormatMilliseconds> {
public:
    using MValueUnitT::MValueUnitT;
};

// The note keyboard a frequency value offers in its text editor belongs to
// the standard controls, which register how to make it (the editor, the
// range in hertz); without a registration no keyboard is offered.
using MFrequencyKeyboardMaker = void (*)(MObject& textEditor, double minimumHertz, double maximumHertz);
void SetFrequencyKeyboardMaker(MFrequencyKeyboardMaker maker);
// Offers the keyboard when the range reaches into 20 Hz..20 kHz.
void OfferFrequencyKeyboard(MObject& textEditor, double minimumHertz, double maximumHertz);

// Hertz on a logarithmic scale.
class MValueFrequency : public MValueUnitT<MValueNumber<double, double, 0, 1>, MTypedUnit::Same, FormatFrequency> {
public:
    MValueFrequency(const MValueBinding<double>& binding, double minimum, double maximum);
    // Typed text in hertz, or kilohertz when it says "kHz".
    bool ParseText(const MString& text) override;
    double GetNormalized() override;
    void LoadDefinitionFromXml(MXMLItem& item) override;
    void CreateTextEditorExtras(MObject& textEditor) override;

protected:
    double NumberAtNormalized(double position) override;

private:
    void KeepLogarithms();
    double fLog10Minimum;
    double fLog10Maximum;
};

// log10 of hertz, with limits in the same unit.
class MValueFrequencyLog : public MValueDouble {
public:
    using MValueDouble::MValueDouble;
    // A typed frequency of 0 or below is refused.
    bool ParseText(const MString& text) override;
    void CreateTextEditorExtras(MObject& textEditor) override;

protected:
    MString FormatNumber(double number) override;
};

// Hertz on a linear scale; typed text and scale labels follow the format.
class MValueFrequencyLinear : public MValueDouble {
public:
    using MValueDouble::MValueDouble;
    MString FormatValue() override;
    void CreateTextEditorExtras(MObject& textEditor) override;
};

// A linear gain shown and typed in decibels.
class MValueVolume : public MValueDouble {
public:
    using MValueDouble::MValueDouble;
    bool ParseText(const MString& text) override;

protected:
    MString FormatNumber(double number) override;
};

// Pan from -1 (full left) to 1 (full right), typed in percent.
class MValuePan : public MValueUnitT<MValueDouble, MTypedUnit::Percent, FormatPan> {
public:
    using MValueUnitT::MValueUnitT;
};

// A pitch factor shown with its sign.
class MValuePitch : public MValueDouble {
public:
    MValuePitch(const MValueBinding<double>& binding, double minimum, double maximum);
};

// A morph position among the signal generator's 16 shapes (0..15).
class MValueSignalGeneratorShape : public MValueDouble {
public:
    using MValueDouble::MValueDouble;
    MString FormatValue() override;
    MContent GetTextAtNormalized(double position) override;
};

// A fraction of a cycle shown and typed in degrees.
class MValueDegreesFrom01 : public MValueUnitT<MValueDouble, MTypedUnit::Degrees, FormatPhaseDegrees> {
public:
    using MValueUnitT::MValueUnitT;
};

// A number snapped to a step on every clamp.
class MValueStepDouble : public MValueDouble {
public:
    using MValueDouble::MValueDouble;
    // The increments are the step and ten steps, or 1 % and 10 % of the
    // range when the step is coarser than 1 % of it.
    MValueStepDouble(const MValueBinding<double>& binding, double step, double minimum, double maximum);
    // The step must not be 0.
    void SetStepSize(double step);
    double GetStepSize() const { return fStep; }
    void Clamp() override;
    void LoadDefinitionFromXml(MXMLItem& item) override;

private:
    double fStep = 0.01;
    double fReciprocal = 100;
};

// A MIDI note number shown as its name and octave ("C5" for 60).
class MValueMIDINote : public MValueInt {
public:
    using MValueInt::MValueInt;
    MString FormatValue() override;
    MContent GetStepText(int32_t step) override;
};

// An integer of which one number reads as a text of its own ("Off").
class MValueIntWithSpecialValue0 : public MValueInt {
public:
    using MValueInt::MValueInt;
    void SetSpecialValue(int32_t value, const MString& text);
    MString FormatValue() override;
    MContent GetStepText(int32_t step) override;

private:
    int32_t fSpecialValue = 0;
    MString fSpecialText;
};

// Wraps another value and bends its normalised scale by x^2, so a knob gives
// finer control near the bottom of the range. Every other operation is the
// inner value's.
class MValueScaleSqr : public MValue {
public:
    MValueScaleSqr(MValue* inner, bool ownsInner);
    ~MValueScaleSqr() override;

    MValue& GetInner() const { return *fInner; }

    MString GetValueText() override;
    void SetValueText(const MString& text) override;
    bool SetToDefault() override;
    bool SaveToXml(MXMLItem& item) override;
    void LoadFromXml(MXMLItem& item) override;
    void LoadDefinitionFromXml(MXMLItem& item) override;
    const MCharFilter::Interface& GetCharFilter() override;
    MString GetDisplayText() override;
    MString FormatValue() override;
    MContent GetTextAtNormalized(double position) override;
    bool SetFromUserText(const MString& text) override;
    bool ParseText(const MString& text) override;
    void Clamp() override;
    bool Increment(int32_t direction, int32_t power) override;
    bool StepBy(int32_t count) override;
    double GetNormalized() override;
    bool SetNormalized(double position) override;
    int32_t GetStepCount() override;
    MContent GetStepText(int32_t step) override;
    bool SetStep(int32_t step) override;

protected:
    // The exponent of the bend: positions are inner positions^(1/power).
    virtual double Power() const { return 2; }

private:
    MValue* fInner;
    bool fOwnsInner;
};

template <int power>
class MValueScalePower;

template <>
class MValueScalePower<4> : public MValueScaleSqr {
public:
    using MValueScaleSqr::MValueScaleSqr;

protected:
    double Power() const override { return 4; }
};
