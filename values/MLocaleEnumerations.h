#pragma once
// Locale languages and countries as enumerations of values; the names and
// their lookup are the locale's own.

#include "core/MLocale.h"
#include "values/MEnumeration.h"

template <class Tag, int32_t Count>
struct MEnumDescriptionOf<MLocale::NameListT<Tag, Count>> {
    static const MEnumDescription& Get()
    {
        using List = MLocale::NameListT<Tag, Count>;
        static const MEnumDescription description{List::GetNames(), Count, List::kDefault, nullptr,
                                                  &List::EnumFromName};
        return description;
    }
};
