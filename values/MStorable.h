#pragma once
// A storable keeps one setting: it turns its value into text and back, knows
// its default and stores itself as the attribute of an XML element named
// after itself. MValue adds what an editable value offers the GUI: display
// text and content, typed-text parsing, a normalised 0..1 position,
// stepping, clamping, and a definition read from XML.
//
// Values are passive: no value sends a notification; every changing
// operation returns whether the value changed.

#include "core/MObject.h"
#include "core/MString.h"

#include <cstdint>

class MXMLItem;
class MContent;
class MStorable;
namespace MCharFilter {
class Interface;
}

// A text converter: with an empty input it writes the text to display into
// output; with a non-empty input it sets the value (or its target) from the
// text and leaves output alone.
using MTextConverterFunction = void (*)(MString& output, MStorable& value, const MString& input);

// How a value binds to its number: its own storage (variable points at
// initialValue) or the caller's variable, which the value then reads and
// writes directly.
template <typename T>
struct MValueBinding {
    T initialValue{};
    T* variable = nullptr;
    bool hasValue = true;

    // Own storage, initialised from the given value.
    static MValueBinding Own(T initial)
    {
        MValueBinding binding;
        binding.initialValue = initial;
        binding.variable = nullptr;
        return binding;
    }
    // The caller's variable.
    static MValueBinding Variable(T& variable)
    {
        MValueBinding binding;
        binding.initialValue = variable;
        binding.variable = &variable;
        return binding;
    }
    bool KeepsOwnStorage() const { return variable == nullptr || variable == &initialValue; }
};

class MStorable : public MObject {
public:
    enum ConverterKind : int32_t {
        NoTarget = 0,
        SharedTarget = 1, // the owner keeps the target alive
        OwnedTarget = 2,  // the storable deletes the target
    };

    MStorable();
    MStorable(const MStorable&) = delete;
    MStorable& operator=(const MStorable&) = delete;
    ~MStorable() override;

    const MString& GetName() const { return fName; }
    void SetName(const MString& name) { fName = name; }

    // Releases a present owned target, then keeps the new converter.
    void SetConverter(MTextConverterFunction function, MObject* target, ConverterKind kind);
    MTextConverterFunction GetConverterFunction() const { return fConverterFunction; }
    MObject* GetConverterTarget() const { return fConverterTarget; }
    ConverterKind GetConverterKind() const { return fConverterKind; }

    virtual MString GetValueText();
    // Sets the value from a stored text.
    virtual void SetValueText(const MString& text);
    virtual bool SetToDefault();
    // The attribute named after the storable becomes GetValueText.
    virtual bool SaveToXml(MXMLItem& item);
    // The attribute's text through SetValueText, or the default when absent.
    virtual void LoadFromXml(MXMLItem& item);

protected:
    // The display text a converter gives for the current value.
    MString ConvertedText();
    // The attribute's text when the item has it.
    static bool FindAttribute(MXMLItem& item, const MString& attributeName, MString& text);

private:
    void ReleaseConverterTarget();

    MString fName;
    ConverterKind fConverterKind = NoTarget;
    MObject* fConverterTarget = nullptr;
    MTextConverterFunction fConverterFunction = nullptr;
};

class MValue : public MStorable {
public:
    // "id" becomes the name.
    virtual void LoadDefinitionFromXml(MXMLItem& item);
    virtual const MCharFilter::Interface& GetCharFilter() = 0;
    // The converter's text when there is a converter, else FormatValue.
    virtual MString GetDisplayText();
    virtual MString FormatValue() = 0;
    virtual MContent GetDisplayContent();
    // Makes the content show GetDisplayContent with these text layout
    // flags, changing its record only where it shows something else; true
    // when it changed. A class that overrides GetDisplayContent overrides
    // this too (ShowContent serves).
    virtual bool FillDisplayContent(MContent& content, uint8_t layoutFlags);
    virtual MContent GetTextAtNormalized(double position) = 0;
    // Through the converter (result true) or ParseText; Clamp follows.
    virtual bool SetFromUserText(const MString& text);
    virtual bool ParseText(const MString& text) = 0;
    // The editor (a GUI control) to which a value may add controls.
    virtual void CreateTextEditorExtras(MObject& textEditor);
    virtual void Clamp() = 0;
    virtual bool Increment(int32_t direction, int32_t power) = 0;
    virtual bool StepBy(int32_t count) = 0;
    virtual double GetNormalized() = 0;
    virtual bool SetNormalized(double position) = 0;
    virtual int32_t GetStepCount() = 0;
    virtual MContent GetStepText(int32_t step);
    virtual bool SetStep(int32_t step);

protected:
    // The normalised position of step i among GetStepCount steps.
    double StepPosition(int32_t step);
};
