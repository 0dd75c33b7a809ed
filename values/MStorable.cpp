/*
 * Gives the base storable and value their shared behaviour. A storable saves and loads itself as
 * one XML attribute named after it. It may own its converter target, and frees that target when it
 * is replaced or destroyed. A value shows its text through the converter or FormatValue and takes
 * typed text through the converter or ParseText, followed by Clamp. Its steps turn into normalised
 * positions, so a subclass only needs the normalised operations.
 */
#include "values/MStorable.h"

#include "io/MXMLItem.h"
#include "values/MContent.h"

// The attribute name stays "value" until SetName or a definition's "id" changes it.
MStorable::MStorable() : fName("value") {}

MStorable::~MStorable()
{
    ReleaseConverterTarget();
}

void MStorable::ReleaseConverterTarget()
{
    // Only an owned target is deleted; a shared one is just dropped. The field is cleared before
    // the delete, so it never holds a freed pointer.
    if (fConverterKind == OwnedTarget && fConverterTarget) {
        MObject* target = fConverterTarget;
        fConverterTarget = nullptr;
        delete target;
    }
    fConverterKind = NoTarget;
}

void MStorable::SetConverter(MTextConverterFunction function, MObject* target, ConverterKind kind)
{
    // The old owned target is freed before the new function, target and kind are kept.
    ReleaseConverterTarget();
    fConverterFunction = function;
    fConverterTarget = target;
    fConverterKind = kind;
}

// A bare storable has no value: empty text, SetValueText does nothing and SetToDefault reports no
// change.
MString MStorable::GetValueText()
{
    return MString();
}

void MStorable::SetValueText(const MString&) {}

bool MStorable::SetToDefault()
{
    return false;
}

bool MStorable::SaveToXml(MXMLItem& item)
{
    item.SetAttribute(fName, GetValueText());
    return true;
}

void MStorable::LoadFromXml(MXMLItem& item)
{
    MString text;
    // An absent attribute does not leave the old value in place; it goes through SetToDefault.
    if (FindAttribute(item, fName, text))
        SetValueText(text);
    else
        SetToDefault();
}

MString MStorable::ConvertedText()
{
    MString output;
    // Callers must check that a converter exists; GetDisplayText does this first.
    fConverterFunction(output, *this, MString());
    return output;
}

bool MStorable::FindAttribute(MXMLItem& item, const MString& attributeName, MString& text)
{
    if (!item.HasAttribute(attributeName))
        return false;
    // GetCachedAttribute takes no name, so it depends on the HasAttribute call made just before
    // it.
    text = item.GetCachedAttribute();
    return true;
}

void MValue::LoadDefinitionFromXml(MXMLItem& item)
{
    MString id;
    if (FindAttribute(item, "id", id))
        SetName(id);
}

MString MValue::GetDisplayText()
{
    if (GetConverterFunction())
        return ConvertedText();
    return FormatValue();
}

MContent MValue::GetDisplayContent()
{
    return MContent::FromText(GetDisplayText());
}

bool MValue::FillDisplayContent(MContent& content, uint8_t layoutFlags)
{
    return content.ShowText(GetDisplayText(), layoutFlags);
}

bool MValue::SetFromUserText(const MString& text)
{
    bool changed;
    if (MTextConverterFunction converter = GetConverterFunction()) {
        MString ignored;
        // The converter returns nothing, so this path always reports a change.
        converter(ignored, *this, text);
        changed = true;
    } else {
        changed = ParseText(text);
    }
    Clamp();
    return changed;
}

void MValue::CreateTextEditorExtras(MObject&) {}

double MValue::StepPosition(int32_t step)
{
    // Step i of n sits at i/(n-1). For example, with 5 steps, step 2 is at 0.5. With fewer than 2
    // steps, every step sits at 0.
    const int32_t count = GetStepCount();
    return count > 1 ? static_cast<double>(step) / (count - 1) : 0.0;
}

MContent MValue::GetStepText(int32_t step)
{
    return GetTextAtNormalized(StepPosition(step));
}

bool MValue::SetStep(int32_t step)
{
    return SetNormalized(StepPosition(step));
}
