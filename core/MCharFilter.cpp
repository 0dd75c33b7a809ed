/*
 * Provides the accept tests the shared filters are built on, picks a filter from an edit field's
 * attribute, and reduces pasted text through a filter. MString::Filter hands the filter to
 * KeepOnly as an untyped context pointer, so a lambda that captures nothing can still reach the
 * filter's Accept for each unit.
 */
#include "core/MCharFilter.h"

#include "core/MString.h"
#include "core/MUnitClasses.h"

namespace MCharFilter {

bool AcceptsFloat(char16_t unit) { return IsDigitUnit(unit) || unit == u'-' || unit == u'.'; }

bool AcceptsInteger(char16_t unit) { return IsDigitUnit(unit) || unit == u'-'; }

bool AcceptsIntegerHexa(char16_t unit)
{
    // The letters are recognised by the low byte alone, so some characters far
    // from ASCII pass too (U+0161 for 'a'); edit fields have always let them.
    const unsigned char low = unit & 0xFF;
    return IsDigitUnit(unit) || (low >= 'a' && low <= 'f') || (low >= 'A' && low <= 'F');
}

bool AcceptsAlphaStrict(char16_t unit) { return IsLetterUnit(unit) || IsDigitUnit(unit); }

bool AcceptsAlpha(char16_t unit) { return IsLetterUnit(unit) || IsDigitUnit(unit) || unit == u' ' || unit == u'-' || unit == u'.'; }

bool AcceptsLetters(char16_t unit) { return IsLetterUnit(unit); }

bool AcceptsAll(char16_t) { return true; }

const Interface& FromEditAttribute(const MString& attribute)
{
    // The names are compared without regard to letter case, so "INT" and "Float" match too.
    if (MString::CompareNoCase(attribute, "int") == 0)
        return IntegerFilter::Get();
    if (MString::CompareNoCase(attribute, "float") == 0)
        return FloatFilter::Get();
    return AllFilter::Get();
}

unsigned char KeyGroupsOf(const Interface* filter) { return filter ? filter->GetKeyGroups() : KeyGroupsWithoutFilter; }

void ReducePastedText(MString& text, const Interface& filter, bool singleLine)
{
    // Blanking runs first, so control characters become blanks and then face the filter like any
    // other character.
    if (singleLine)
        text.BlankControlCharacters();
    text.Filter(filter);
}

} // namespace MCharFilter

void MString::Filter(const MCharFilter::Interface& filter)
{
    // The lambda captures nothing; the filter travels as the context and is cast back to the
    // interface for each unit.
    KeepOnly([](const void* context, char16_t unit) { return static_cast<const MCharFilter::Interface*>(context)->Accept(unit); },
             &filter);
}
