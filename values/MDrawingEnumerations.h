#pragma once
// The drawing layer's alignment enumerations, and the standard controls'
// level scale of an axis renderer.

#include "values/MEnumeration.h"

struct MVerticalObjectLayout : MEnumeration<MVerticalObjectLayout> {
    enum Value : int32_t { Top, Center, Bottom };
    static const MEnumDescription& Description();
};

struct MHorizontalObjectLayout : MEnumeration<MHorizontalObjectLayout> {
    enum Value : int32_t { Left, Center, Right };
    static const MEnumDescription& Description();
};

struct MAxisRendererLevelGeneralizedType : MEnumeration<MAxisRendererLevelGeneralizedType> {
    static const MEnumDescription& Description();
};
