/*
 * Fills in and copies the description of one plug-in parameter: its kind, names, text format and
 * converter, and a value block per kind. Each Set function first calls Declare for the kind and
 * identity, then fills only that kind's range, default and current value. Assign later takes
 * another parameter's identity and current value without its ranges or defaults. The info owns its
 * attached object and deletes it when destroyed.
 */
#include "values/MPluginParameterInfo.h"

#include "core/MObject.h"

// Copies member by member; attached is left out, so the copy does not take the pointer that the
// original's destructor deletes.
MPluginParameterInfo::MPluginParameterInfo(const MPluginParameterInfo& other)
    : flags(other.flags), kind(other.kind), name(other.name), id(other.id), description(other.description),
      subGroup(other.subGroup), group(other.group), valueList(other.valueList), reservedValue(other.reservedValue),
      converter(other.converter), format(other.format), order(other.order), locked(other.locked),
      minimum(other.minimum), maximum(other.maximum), defaultValue(other.defaultValue), value(other.value),
      secondaryValue(other.secondaryValue), backupValue(other.backupValue), curve(other.curve),
      integer(other.integer), enumeration(other.enumeration), onOff(other.onOff), text(other.text),
      groupSwitch(other.groupSwitch), panel(other.panel), reservedWord(other.reservedWord), textValue(other.textValue), parameter(other.parameter)
{
    // Raw arrays cannot be copied in the initializer list, so the reserved arrays are copied
    // element by element here.
    for (int i = 0; i < 3; ++i) {
        reservedPointers[i] = other.reservedPointers[i];
        reservedCounts[i] = other.reservedCounts[i];
    }
    reservedTail[0] = other.reservedTail[0];
    reservedTail[1] = other.reservedTail[1];
}

MPluginParameterInfo::~MPluginParameterInfo()
{
    delete attached;
}

// Sets only the kind and identity; every other field keeps its earlier value, which is why each
// setter fills its own kind's fields after calling it.
void MPluginParameterInfo::Declare(Kind newKind, const MString& parameterName, const MString& parameterId,
                                   const MString& descriptionText)
{
    kind = newKind;
    name = parameterName;
    id = parameterId;
    description = descriptionText;
}

void MPluginParameterInfo::SetFloat(const MString& parameterName, const MString& parameterId,
                                    const MString& descriptionText, const MString& formatText,
                                    MParameterTextConverter converterFunction, double minimumValue,
                                    double maximumValue, double defaultNumber)
{
    Declare(KindFloat, parameterName, parameterId, descriptionText);
    format = formatText;
    converter = converterFunction;
    minimum = minimumValue;
    maximum = maximumValue;
    defaultValue = defaultNumber;
    // The current value starts at the default through StoreValue, whereas the other setters assign
    // their value field directly.
    StoreValue(defaultNumber);
}

void MPluginParameterInfo::SetInteger(const MString& parameterName, const MString& parameterId,
                                      const MString& descriptionText, int32_t minimumValue, int32_t maximumValue,
                                      int32_t defaultNumber, const MString& formatText,
                                      MParameterTextConverter converterFunction)
{
    Declare(KindInteger, parameterName, parameterId, descriptionText);
    format = formatText;
    converter = converterFunction;
    integer.minimum = minimumValue;
    integer.maximum = maximumValue;
    integer.defaultValue = defaultNumber;
    integer.value = defaultNumber;
    // Widened to 64 bits so the span of extreme limits cannot overflow: 0 to 19 spans 19 and
    // counts as few values, while 0 to 20 does not.
    integer.fewValues = int64_t(maximumValue) - minimumValue < 20;
}

void MPluginParameterInfo::SetBool(const MString& parameterName, const MString& parameterId,
                                   const MString& descriptionText, bool defaultOn, uint8_t style)
{
    Declare(KindBool, parameterName, parameterId, descriptionText);
    onOff.defaultValue = defaultOn;
    onOff.value = defaultOn;
    onOff.style = style;
    onOff.zero = 0;
}

void MPluginParameterInfo::SetEnum(const MString& parameterName, const MString& parameterId,
                                   const MString& descriptionText, const char* const* itemNames, int32_t itemCount,
                                   int32_t defaultIndex, MParameterTextConverter converterFunction, uintptr_t extra)
{
    Declare(KindEnum, parameterName, parameterId, descriptionText);
    converter = converterFunction;
    // The name array is kept as a pointer, not copied, so it must outlive this info.
    enumeration.itemNames = itemNames;
    enumeration.itemTexts = nullptr;
    enumeration.extra = extra;
    enumeration.count = itemCount;
    enumeration.defaultIndex = defaultIndex;
    enumeration.index = defaultIndex;
    enumeration.storeByName = 1;
}

// Leaves the description, ranges, defaults and group fields as they were, and unlocks the
// parameter.
void MPluginParameterInfo::Assign(const MPluginParameterInfo& other)
{
    kind = other.kind;
    name = other.name;
    id = other.id;
    converter = other.converter;
    format = other.format;
    locked = 0;
    switch (other.kind) {
    case KindFloat:
        value = other.value;
        break;
    case KindInteger:
        integer.value = other.integer.value;
        break;
    case KindEnum:
        enumeration.index = other.enumeration.index;
        break;
    case KindBool:
        onOff.value = other.onOff.value;
        break;
    case KindText:
        textValue = other.textValue;
        break;
    case KindGroup:
        // A group copies the value behind its switch only when both sides have one; otherwise
        // nothing is copied.
        if (groupSwitch.onOff && other.groupSwitch.onOff)
            *groupSwitch.onOff = *other.groupSwitch.onOff;
        break;
    default:
        break;
    }
}
