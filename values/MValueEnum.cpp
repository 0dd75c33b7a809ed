/*
 * Ties an enumeration's name table to MValueIndex. The entry count and entry texts come from the
 * description. Stored text goes through the display path and typed-text parsing, so a converter
 * controls what is saved and read back.
 */
#include "values/MValueEnum.h"

MValueEnumBase::MValueEnumBase(const MEnumDescription& description, const MValueBinding<int32_t>& binding)
    : MValueIndex(binding, description.count), fDescription(description)
{
}

MString MValueEnumBase::GetValueText()
{
    return GetDisplayText();
}

void MValueEnumBase::SetValueText(const MString& text)
{
    SetFromUserText(text);
}

void MValueEnumBase::LoadDefinitionFromXml(MXMLItem& item)
{
    MValue::LoadDefinitionFromXml(item);
    MString text;
    const bool hasDefault = FindAttribute(item, "default", text);
    if (hasDefault) {
        fDefaultIndex = fDescription.EnumFromName(text);
        SetIndex(fDefaultIndex);
    }
    if (FindAttribute(item, "value", text)) {
        SetIndex(fDescription.EnumFromName(text));
        // With no "default" attribute, the "value" index becomes the default too; with both, each
        // sets its own.
        if (!hasDefault)
            fDefaultIndex = *fIndex;
    }
    Clamp();
}

bool MValueEnumBase::ParseText(const MString& text)
{
    return SetIndex(fDescription.EnumFromName(text));
}

MString MValueEnumBase::GetEntryText(int32_t index) const
{
    return MString(fDescription.GetName(index));
}
