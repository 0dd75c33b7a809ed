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

// Where measured content sits in a rectangle: bit 1 left, 2 right (neither:
// centred), 4 top, 8 bottom (neither: centred). 3 and 7 set both sides and
// carry placeholder names. A name outside the table throws "Invalid
// MAlignment identifier to parse ({0})."; an empty name gives 0.
struct MAlignment : MEnumeration<MAlignment> {
    enum Value : int32_t {
        Left = 1,
        Right = 2,
        Top = 4,
        Bottom = 8,
        CenterCenter = 0,
        LeftTop = Left | Top,
    };
    static const MEnumDescription& Description();
};

// The style's metrics in pixels.
struct MStdMetric : MEnumeration<MStdMetric> {
    enum Value : int32_t {
        XSpaceInContent,
        YSpaceInContent,
        XBorderInContent,
        YBorderInContent,
        DefaultLayoutSpace,
        DefaultGridLayoutSpace,
    };
    static const MEnumDescription& Description();
};

// The three settings of a style's frame elements (display names).
struct MGradientType : MEnumeration<MGradientType> {
    static const MEnumDescription& Description();
};

struct MCornerType : MEnumeration<MCornerType> {
    static const MEnumDescription& Description();
};

struct MInversionMode : MEnumeration<MInversionMode> {
    static const MEnumDescription& Description();
};
