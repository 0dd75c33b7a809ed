#pragma once
// The documentation entry of a control kind: its name, what it does and one
// item per way of using it, each translated with the installed dictionary.

#include <initializer_list>

#include "core/MString.h"
#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "io/MXMLItem.h"

inline MString MTranslateControlDoc(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), MString(text), MString());
}

inline void MWriteControlDoc(MXMLItem* item, const char* name, const char* control,
                             std::initializer_list<const char*> usage)
{
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateControlDoc(name));
    item->SetAttribute(MDocumentationNames::kControl, MTranslateControlDoc(control));
    for (const char* text : usage)
        if (text)
            item->AddSubItem(MDocumentationNames::kControlItem)->text = MTranslateControlDoc(text);
}
