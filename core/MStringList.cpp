#include "core/MStringList.h"

int MStringList::CompareNoCase(const MString& a, const MString& b) noexcept
{
    const int64_t result = MString::CompareNoCase(a, b);
    return (result > 0) - (result < 0);
}

int32_t MStringList::InsertSorted(const MString& text)
{
    return InsertSorted(text, &CompareNoCase);
}

int32_t MStringList::FindSorted(const MString& text) const
{
    return FindSorted(text, &CompareNoCase);
}

void MStringList::Sort()
{
    QuickSort(&CompareNoCase);
}
