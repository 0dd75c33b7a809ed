#pragma once

// Colours, the colour operations and the name tables of bitmap fills and
// object layouts.

#include <cstdint>
#include <cstring>

#include "core/MString.h"

// Four bytes in memory order red, green, blue, alpha (0 transparent, 255
// opaque). Read as a little-endian word it is r | g << 8 | b << 16 | a << 24;
// fills, copies and cache keys move and compare that word whole. It is also
// the pixel of an MBitmap.
struct MColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;

    constexpr MColor() = default;
    constexpr MColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : red(r), green(g), blue(b), alpha(a) {}

    static constexpr MColor FromWord(uint32_t word)
    {
        return MColor(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
    }
    constexpr uint32_t ToWord() const
    {
        return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
    }
    friend constexpr bool operator==(MColor a, MColor b) { return a.ToWord() == b.ToWord(); }

    // Hue (0..255 for a full turn), saturation and value, integer arithmetic.
    static void ToHSV(const MColor& color, uint8_t& hue, uint8_t& saturation, uint8_t& value);
    // Sets red, green and blue; alpha stays.
    static void FromHSV(MColor& color, uint8_t hue, uint8_t saturation, uint8_t value);
    // Eight upper-case hexadecimal digits RRGGBBAA.
    static MString ToHexText(const MColor& color);
    // The leading hexadecimal digits: RRGGBBAA for a text of exactly eight
    // characters, otherwise RRGGBB with alpha 255.
    static void FromHexText(MColor& color, const MString& text);
    // In place: a colour that reads on top of the given one; alpha stays.
    static void MakeContrasting(MColor& color);
};
static_assert(sizeof(MColor) == 4, "MColor is one 32-bit pixel");

// Same hue and saturation, value v becomes 255 - v; alpha stays.
void InvertColorBrightness(MColor& color);

// The relative luminance of an sRGB colour (alpha left out), 0 for black to
// 1 for white, and the contrast ratio of two colours by it,
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on
// white. Text reads at 4.5 and more.
double GetRelativeLuminance(const MColor& color);
double GetContrastRatio(const MColor& first, const MColor& second);

// The colour operations, in their stored order; the names are the text form.
// None (0) and every value outside 1..16 draw nothing.
enum class MColorOp : int32_t {
    None = 0,
    Alphablend = 1,
    Modulate = 2,
    Copy = 3,
    Overlay = 4,
    Color = 5,
    Invert = 6,
    Add = 7,
    Subtract = 8,
    Lighten = 9,
    Darken = 10,
    Difference = 11,
    IncContrast = 12,
    DecContrast = 13,
    LightenByContrast = 14,
    DarkenByContrast = 15,
    AddAndOverflow = 16,
};
constexpr int32_t kColorOpCount = 17;

// True for the operations that draw (1..16).
constexpr bool IsDrawingColorOp(MColorOp op)
{
    return int32_t(op) >= 1 && int32_t(op) <= 16;
}

enum class MBitmapFill : int32_t {
    Stretch = 0,
    HPattern = 1,
    VPattern = 2,
    Pattern = 3,
    Disabled = 4,
};

enum class MHorizontalObjectLayout : int32_t { Left = 0, Center = 1, Right = 2 };
enum class MVerticalObjectLayout : int32_t { Top = 0, Center = 1, Bottom = 2 };

// The text form of an operation; "" outside 0..16.
const char* GetColorOpName(MColorOp op);
// Empty text gives Alphablend; an unknown name throws "Invalid MColorOp
// identifier to parse ({0}).".
MColorOp ParseColorOp(const MString& text);
// Empty text gives Stretch; an unknown name throws "Invalid MBitmapFill
// identifier to parse ({0}).".
MBitmapFill ParseBitmapFill(const MString& text);
// Empty or unknown text gives 0.
MHorizontalObjectLayout ParseHorizontalObjectLayout(const MString& text);
MVerticalObjectLayout ParseVerticalObjectLayout(const MString& text);
