#pragma once
// The ordinary host parameters: each object is one host parameter (local
// index 0) bound to one declaration record, in which the value lives. Two
// families: the custom family (framework settings: modulators,
// multiparameters, arpeggiator) announces changes through its two events;
// the effect family tells the effect and refreshes the generic panel.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MString.h"
#include "plugin/MAutomationAdapter.h"
#include "values/MPluginParameterInfo.h"

// The effect as its parameters see it.
class MParameterEffect {
public:
    // The declared parameter at this position changed by a host or user set.
    virtual void ParameterChanged(int32_t parameterIndex) = 0;
    // Sets the change-pending bit of the effect's description flags: the
    // effect applies its parameter changes before its next block.
    virtual void SetChangePending() = 0;
    // The record's own randomisation (gated by its randomizable flag).
    virtual void RandomizeDeclaration(MPluginParameterInfo& record, bool force, double amount) = 0;

protected:
    ~MParameterEffect() = default;
};

// The generic parameter panel of the editor, when it exists.
class MParameterPanel {
public:
    // Refreshes the row of the declared parameter at this position.
    virtual void RefreshParameter(int32_t parameterIndex) = 0;
    // Refreshes the whole panel as a control.
    virtual void Refresh() = 0;

protected:
    ~MParameterPanel() = default;
};

// What both families share: the parameter's name and group texts.
class ParameterMainBase : public MAutomationAdapter {
public:
    MString GetParameterName(int32_t index) override;
    // join(join(group name, sub-group path), group prefix).
    MString GetParameterGroupName(int32_t index) override;

    MString fParameterName;
    MString fSubGroupPath;
    MString fGroupPrefix;

protected:
    // Name, sub-group path (record group and sub-group) and order key from
    // the record.
    void TakeNames(const MPluginParameterInfo& record);
};

// The custom family's base.
class ParameterBaseCustom : public ParameterMainBase {
public:
    enum UserDataKind : int32_t {
        UserDataNone = 0,
        UserDataValue = 1,
        UserDataObject = 2, // owned; deleted with the parameter
    };

    ParameterBaseCustom() = default;
    ~ParameterBaseCustom() override;

    // Binds the parameter to the record (not owned; it outlives the
    // parameter) and to its plug-in.
    void Bind(MPluginParameterInfo* record, MAutomationAdapterOwner* plugin);
    MPluginParameterInfo* GetRecord() const noexcept { return fRecord; }

    // Queues the update-editor event once on the global event processor.
    void UpdateEditor() override;
    bool IsRandomizable() override;

    void SetUserValue(intptr_t value);
    // Takes ownership of the object.
    void SetUserObject(MObject* object);
    UserDataKind GetUserDataKind() const noexcept { return fUserDataKind; }
    intptr_t GetUserValue() const noexcept { return fUserData; }
    MObject* GetUserObject() const noexcept;

    MPluginParameterInfo* fRecord = nullptr;
    // Handlers refresh GUI controls (on the main thread).
    MOnNotifyEvent fUpdateEditorEvent;
    // Handlers react to every new value, on the setting thread.
    MOnNotifyEvent fChangedEvent;

protected:
    // After a value is stored: a quiet set queues no editor refresh; the
    // changed event fires always.
    void ValueStored(uint8_t quiet);

private:
    void ReleaseUserData();

    UserDataKind fUserDataKind = UserDataNone;
    intptr_t fUserData = 0;
};

// The effect family's base.
class ParameterBase : public ParameterMainBase {
public:
    // Binds the parameter to the effect's declaration at parameterIndex.
    // panelSlot is where the editor keeps its generic panel (may be null,
    // and the panel in it may be absent).
    void Bind(MParameterEffect* effect, MPluginParameterInfo* record, int32_t parameterIndex,
              MParameterPanel** panelSlot, MAutomationAdapterOwner* plugin, const MString& groupPrefix);
    MPluginParameterInfo* GetRecord() const noexcept { return fRecord; }

    void UpdateEditor() override;
    bool IsRandomizable() override;
    void Randomize(double amount) override;

    MParameterEffect* fEffect = nullptr;
    MPluginParameterInfo* fRecord = nullptr;
    MParameterPanel** fPanelSlot = nullptr;
    int32_t fEffectParameterIndex = 0;

protected:
    // After a value is stored by a host or user (not quiet): the effect is
    // told, marked when the record asks for it, and the panel refreshed.
    void ValueStored(uint8_t quiet);
};

template <class Base>
class ParameterBoolT : public Base {
public:
    void SetParameter(int32_t index, uint8_t quiet, double value) override;
    double GetParameter(int32_t index) override;
    MString GetParameterValueName(int32_t index) override;
    MString GetParameterValueNameFrom01(int32_t index, double value) override;
    // "On" and "Off" (any letter case) as well as numbers.
    double ParseParameterValueName(int32_t index, const MString& text) override;
    int32_t GetParameterType(int32_t index) override;
    double GetParameterDefaultValue(int32_t index) override;

protected:
    // Where the on/off value lives (null when nowhere) and its default.
    virtual uint8_t* OnOffValue();
    virtual bool OnOffDefault();
};

template <class Base>
class ParameterEnumT : public Base {
public:
    void SetParameter(int32_t index, uint8_t quiet, double value) override;
    double GetParameter(int32_t index) override;
    MString GetParameterValueName(int32_t index) override;
    MString GetParameterValueNameFrom01(int32_t index, double value) override;
    double ParseParameterValueName(int32_t index, const MString& text) override;
    int32_t GetParameterType(int32_t index) override;
    double GetParameterDefaultValue(int32_t index) override;
};

template <class Base>
class ParameterIntT : public Base {
public:
    void SetParameter(int32_t index, uint8_t quiet, double value) override;
    double GetParameter(int32_t index) override;
    MString GetParameterValueName(int32_t index) override;
    MString GetParameterValueNameFrom01(int32_t index, double value) override;
    double ParseParameterValueName(int32_t index, const MString& text) override;
    bool IsParameterInterpolated(int32_t index) override;
    void SetParameterInterpolation(int32_t index, bool on) override;
    int32_t GetParameterType(int32_t index) override;
    double GetParameterDefaultValue(int32_t index) override;
};

template <class Base>
class ParameterFloatT : public Base {
public:
    void SetParameter(int32_t index, uint8_t quiet, double value) override;
    double GetParameter(int32_t index) override;
    MString GetParameterValueName(int32_t index) override;
    MString GetParameterValueNameFrom01(int32_t index, double value) override;
    double ParseParameterValueName(int32_t index, const MString& text) override;
    bool IsParameterInterpolated(int32_t index) override;
    void SetParameterInterpolation(int32_t index, bool on) override;
    int32_t GetParameterType(int32_t index) override;
    double GetParameterDefaultValue(int32_t index) override;
};

// A group record's on/off switch (held outside the record) as a host
// parameter; it behaves as an on/off parameter but refreshes the whole panel.
template <class Base>
class ParameterGroupT : public ParameterBoolT<Base> {
public:
    void UpdateEditor() override;

protected:
    uint8_t* OnOffValue() override;
    bool OnOffDefault() override;
};

// A custom parameter of the record's kind (continuous, integer, enumeration
// or on/off), bound to the record and the plug-in; null for other kinds.
std::unique_ptr<ParameterBaseCustom> MCreateCustomParameter(MPluginParameterInfo& record,
                                                            MAutomationAdapterOwner* plugin);
// An unbound effect parameter of the kind (continuous, integer, enumeration,
// on/off or group); null for kinds that make no host parameter.
std::unique_ptr<ParameterBase> MCreateEffectParameter(uint32_t kind);

extern template class ParameterBoolT<ParameterBaseCustom>;
extern template class ParameterEnumT<ParameterBaseCustom>;
extern template class ParameterIntT<ParameterBaseCustom>;
extern template class ParameterFloatT<ParameterBaseCustom>;
extern template class ParameterBoolT<ParameterBase>;
extern template class ParameterEnumT<ParameterBase>;
extern template class ParameterIntT<ParameterBase>;
extern template class ParameterFloatT<ParameterBase>;
extern template class ParameterGroupT<ParameterBase>;

// The normalisation every parameter class shares; exposed for the other
// adapters (special parameters) and the tests.
namespace MParameterMapping {

// The item of normalised x among count items: nearest, one half going up,
// clamped to 0..count-1.
int32_t EnumIndex(double x, int32_t count);
// index / (count - 1); 0 for fewer than two items.
double EnumNormalised(int32_t index, int32_t count);
// The nearest integer of minimum + (maximum - minimum) x, clamped to the range.
int32_t IntegerOf(double x, int32_t minimum, int32_t maximum);
// (value - minimum) / (maximum - minimum) in 0..1; 0 for an empty range.
double IntegerNormalised(double value, int32_t minimum, int32_t maximum);
// The value of normalised x (clamped to 0..1) through the curve.
double CurveValue(double x, double minimum, double maximum, int32_t curve);
// The inverse: normalised x in 0..1 of a value; 0 for an empty range.
double CurveNormalised(double value, double minimum, double maximum, int32_t curve);

}  // namespace MParameterMapping
