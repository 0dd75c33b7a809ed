#pragma once
// The GUI core's enumerations that values choose among: check-box states,
// modal results, caption and control kinds, and the style's standard
// colours, fonts, cursors, bitmaps and icons.

#include "values/MEnumeration.h"

struct MCheckBoxState : MEnumeration<MCheckBoxState> {
    enum Value : int32_t { Off, On, Grayed };
    static const MEnumDescription& Description();
};

struct MModalValue : MEnumeration<MModalValue> {
    enum Value : int32_t { None, Ok, Cancel, Yes, No };
    static const MEnumDescription& Description();
};

struct MCaptionType : MEnumeration<MCaptionType> {
    enum Value : int32_t { None, Small, Normal, Large };
    static const MEnumDescription& Description();
};

struct MControlType : MEnumeration<MControlType> {
    static const MEnumDescription& Description();
};

struct MStdColor : MEnumeration<MStdColor> {
    static const MEnumDescription& Description();
};

struct MStdFont : MEnumeration<MStdFont> {
    static const MEnumDescription& Description();
};

struct MStdCursor : MEnumeration<MStdCursor> {
    static const MEnumDescription& Description();
};

struct MStdBitmap : MEnumeration<MStdBitmap> {
    static const MEnumDescription& Description();
};

struct MStdIcon : MEnumeration<MStdIcon> {
    static const MEnumDescription& Description();
};
