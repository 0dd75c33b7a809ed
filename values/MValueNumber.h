#pragma once
// The bounded number: a real or integer value bound to a variable, with a
// range, a default, a small and a large increment and a display format that
// serves both ways (the formatter prints with it, the scanner reads typed
// text back through it). Instantiated for the six number kinds at the end
// of this header; the members are defined once, in MValueNumber.cpp.

#include "values/MStorable.h"

template <typename TValue, typename TLimit, int isInteger, int normalisedSteps>
class MValueNumber : public MValue {
public:
    using ValueType = TValue;

    MValueNumber(const MValueBinding<TValue>& binding, TValue minimum, TValue maximum);
    ~MValueNumber() override;

    TValue GetValue() const { return *fVariable; }
    // An assignment: sets the set flag; true when the number changed. No clamp.
    bool SetValue(TValue number);
    bool IsSet() const { return fSet; }
    TValue GetMinimum() const { return fMinimum; }
    TValue GetMaximum() const { return fMaximum; }
    TValue GetIncrement() const { return fIncrement; }
    TValue GetMaximalIncrement() const { return fMaximalIncrement; }
    TValue GetDefault() const { return fDefault; }
    const MString& GetFormat() const { return fFormat; }
    void SetRange(TValue minimum, TValue maximum);
    void SetIncrements(TValue increment, TValue maximalIncrement);
    void SetDefault(TValue number) { fDefault = number; }
    // Throws MException for a malformed pattern and keeps the old one.
    void SetFormat(const MString& format);

    MString GetValueText() override;
    void SetValueText(const MString& text) override;
    bool SetToDefault() override;
    bool SaveToXml(MXMLItem& item) override;
    void LoadFromXml(MXMLItem& item) override;
    void LoadDefinitionFromXml(MXMLItem& item) override;
    const MCharFilter::Interface& GetCharFilter() override;
    MString FormatValue() override;
    bool FillDisplayContent(MContent& content, uint8_t layoutFlags) override;
    MContent GetTextAtNormalized(double position) override;
    bool ParseText(const MString& text) override;
    void Clamp() override;
    bool Increment(int32_t direction, int32_t power) override;
    bool StepBy(int32_t count) override;
    double GetNormalized() override;
    bool SetNormalized(double position) override;
    int32_t GetStepCount() override;

protected:
    // The number in the value's display text; FormatValue and
    // GetTextAtNormalized both show numbers through it.
    virtual MString FormatNumber(TValue number);
    // The number at a normalised position: lin(x), rounded for integers.
    virtual TValue NumberAtNormalized(double position);
    // Stores a number read from typed text: set flag, Clamp; true when the
    // number now differs from before.
    bool StoreTypedNumber(double number);
    // Reads a stored or definition text (leading number, rest ignored).
    static TValue ReadNumber(const MString& text);

    TValue fOwnStorage{};
    TValue* fVariable;
    bool fSet;
    TValue fMinimum;
    TValue fMaximum;
    TValue fIncrement;
    TValue fMaximalIncrement;
    TValue fDefault;
    MString fFormat;

private:
    // The display text FormatValue made last, with the number (bit for bit)
    // and the pattern it came from: a control shows its value again on every
    // placement, mostly unchanged. Kept for the plain number classes only,
    // whose text depends on nothing else; display texts are the GUI
    // thread's, as are the values it shows.
    struct ShownText {
        TValue number{};
        MString pattern;
        MString text;
        bool valid = false;
    };
    bool IsPlainNumberClass() const;
    // The text made last is still the number's in the pattern in force.
    bool ShownTextIsCurrent(TValue number) const;
    ShownText fShown;

    // The captured field of the pattern read as this type; false when the
    // pattern captured no field or the field is unreadable.
    bool ReadTypedField(const MString& pattern, const MString& text, TValue& number);
    bool AssignThenClamp(TValue number);
};

extern template class MValueNumber<double, double, 0, 0>;
extern template class MValueNumber<double, double, 0, 1>;
extern template class MValueNumber<float, double, 0, 0>;
extern template class MValueNumber<int, int, 1, 0>;
extern template class MValueNumber<short, int, 1, 0>;
extern template class MValueNumber<long long, long long, 1, 0>;

using MValueDouble = MValueNumber<double, double, 0, 0>;
using MValueFloat = MValueNumber<float, double, 0, 0>;
using MValueInt = MValueNumber<int, int, 1, 0>;
using MValueInt16 = MValueNumber<short, int, 1, 0>;
using MValueInt64 = MValueNumber<long long, long long, 1, 0>;

// Optional '-', then digits of the radix; a number beyond 64 bits stops at
// the nearest end of the 64-bit range. consumed: the units used.
int64_t ReadSaturatedInteger(const MString& text, int32_t radix, int32_t& consumed);
