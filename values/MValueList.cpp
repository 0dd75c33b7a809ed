/*
 * Matches texts against the entries of a list supplied at run time. The text array and the
 * MStringList variants differ only in how they read an entry. Each entry read checks both the
 * given count and the list itself, giving empty text out of range.
 */
#include "values/MValueList.h"

#include "core/MStringList.h"

MString MValueListBase::GetValueText()
{
    return FormatValue();
}

void MValueListBase::SetValueText(const MString& text)
{
    ParseText(text);
}

bool MValueListBase::ParseText(const MString& text)
{
    // The search is linear and the first match wins, so "ON" selects an entry "on".
    for (int32_t index = 0; index < fCount; ++index) {
        if (MString::CompareNoCase(GetEntryText(index), text) == 0)
            return SetIndex(index);
    }
    return false;
}

MValueList<MString, const MStringList&, int>::MValueList(const MValueBinding<int32_t>& binding,
                                                          const MStringList& list, int32_t count)
    : MValueListBase(binding, count), fList(&list)
{
}

MString MValueList<MString, const MStringList&, int>::GetEntryText(int32_t index) const
{
    // The list's own count is checked too, since it may be smaller than the declared count.
    if (index < 0 || index >= fCount || index >= fList->GetCount())
        return MString();
    return (*fList)[index];
}

MValueList<const char*, const char* const*, int>::MValueList(const MValueBinding<int32_t>& binding,
                                                              const char* const* list, int32_t count)
    : MValueListBase(binding, count), fList(list)
{
}

MString MValueList<const char*, const char* const*, int>::GetEntryText(int32_t index) const
{
    // A null array or a null entry reads as empty text.
    if (index < 0 || index >= fCount || !fList || !fList[index])
        return MString();
    return MString(fList[index]);
}
