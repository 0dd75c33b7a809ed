/*
 * Builds file types from a ";"-separated extension text sorted once at construction, and tests an
 * extension against one type or, in order, against every type of a filter list.
 */
#include "io/MFileType.h"

MFileType::MFileType(const MString& description, const MString& extensionText) : description(description)
{
    extensionText.Split(u';', extensions);
    extensions.Sort();
}

bool MFileType::Accepts(const MString& extension) const
{
    return extensions.IsEmpty() || extensions.FindSorted(extension) >= 0;
}

bool MFileTypesAccept(const MFileTypeList* filter, const MString& extension)
{
    if (!filter)
        return true;
    for (const MFileType* type : *filter) {
        if (type && type->Accepts(extension))
            return true;
    }
    return false;
}
