/*
 * Integer HSV conversion, where a full hue turn is 0..255 in three sectors of 85, along with
 * hexadecimal text, contrasting and brightness-inverted colours, and sRGB luminance with the
 * contrast ratio built on it. The name arrays list each enum's names in value order. The parse
 * functions look text up in hash tables built once from those same arrays, so the index found is
 * the enum value. For colour operations and fills, empty text falls back to a default and an
 * unknown name throws a translated, formatted message.
 */
#include "graphics/MColor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/MException.h"
#include "core/MNameHashTable.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

void MColor::ToHSV(const MColor& color, uint8_t& hue, uint8_t& saturation, uint8_t& value)
{
    const int32_t r = color.red, g = color.green, b = color.blue;
    const int32_t v = std::max({r, g, b});
    const int32_t delta = v - std::min({r, g, b});
    value = uint8_t(v);
    if (delta == 0) {
        hue = 0;
        saturation = 0;
        return;
    }
    // delta > 0 here, so v > 0 and the division is defined. Example: (255, 0, 0) gives saturation
    // 255 and hue 0, and (0, 255, 0) gives hue 85.
    saturation = uint8_t(delta * 255 / v);
    int32_t h;
    if (r == v)
        h = (g - b) * 255 / (6 * delta);
    else if (g == v)
        h = (b - r) * 255 / (6 * delta) + 85;
    else
        h = (r - g) * 255 / (6 * delta) + 170;
    hue = uint8_t(h);  // a negative hue wraps to 256 plus it
}

void MColor::FromHSV(MColor& color, uint8_t hue, uint8_t saturation, uint8_t value)
{
    if (saturation == 0) {
        color.red = color.green = color.blue = value;
        return;
    }
    const int32_t h = hue, s = saturation, v = value;
    // h * 1530 / 65280 equals h * 6 / 256, so sector runs 0..5, and f, the low byte of h * 6, is
    // the position inside the sector. Multiplying by (v + 1) and shifting by 8 stands in for
    // dividing by 255. Example: hue 85 with saturation and value 255 gives sector 1, f 254, p 0
    // and q 1, so (1, 255, 0).
    const int32_t sector = h * 1530 / 65280;
    const int32_t f = (h * 6) & 255;
    const uint8_t p = uint8_t(((255 - s) * (v + 1)) >> 8);
    const uint8_t q = uint8_t(((255 - ((f * (s + 1)) >> 8)) * (v + 1)) >> 8);
    const uint8_t t = uint8_t(((255 - (((255 - f) * (s + 1)) >> 8)) * (v + 1)) >> 8);
    const uint8_t w = value;
    switch (sector) {
    case 0: color.red = w, color.green = t, color.blue = p; break;
    case 1: color.red = q, color.green = w, color.blue = p; break;
    case 2: color.red = p, color.green = w, color.blue = t; break;
    case 3: color.red = p, color.green = q, color.blue = w; break;
    case 4: color.red = t, color.green = p, color.blue = w; break;
    default: color.red = w, color.green = p, color.blue = q; break;
    }
}

MString MColor::ToHexText(const MColor& color)
{
    return MStringFormatter::Format("{0x;02}{1x;02}{2x;02}{3x;02}", unsigned(color.red), unsigned(color.green),
                                    unsigned(color.blue), unsigned(color.alpha));
}

void MColor::FromHexText(MColor& color, const MString& text)
{
    // Both forms read the same parsed number; only the text's length decides whether its lowest
    // byte is alpha.
    const uint32_t value = uint32_t(text.ToInteger(16));
    if (text.GetLength() == 8)
        color = MColor(uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
    else
        color = MColor(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255);
}

void MColor::MakeContrasting(MColor& color)
{
    // Black turns white, and any colour with a channel of 128 or more turns black. A darker colour
    // is scaled so its brightest channel reaches 255: (0, 64, 32) becomes (0, 255, 127).
    const int32_t m = std::max({color.red, color.green, color.blue});
    if (m == 0) {
        color.red = color.green = color.blue = 255;
    } else if (m >= 128) {
        color.red = color.green = color.blue = 0;
    } else {
        color.red = uint8_t(color.red * 255 / m);
        color.green = uint8_t(color.green * 255 / m);
        color.blue = uint8_t(color.blue * 255 / m);
    }
}

void InvertColorBrightness(MColor& color)
{
    // Each channel is multiplied by (255 - m) / m, so the brightest lands on 255 - m and the
    // ratios between channels hold: (200, 100, 0) gives (55, 27, 0). Black has no ratio and
    // becomes white.
    const int32_t m = std::max({color.red, color.green, color.blue});
    if (m == 0) {
        color.red = color.green = color.blue = 255;
        return;
    }
    color.red = uint8_t(color.red * (255 - m) / m);
    color.green = uint8_t(color.green * (255 - m) / m);
    color.blue = uint8_t(color.blue * (255 - m) / m);
}

double GetRelativeLuminance(const MColor& color)
{
    // The checks measure every inked pixel of every text: the sRGB curve is
    // looked up, not computed.
    static const std::array<double, 256> linear = [] {
        // Built on the first call; C++ initialises a static local once, even with concurrent
        // callers.
        std::array<double, 256> table{};
        for (size_t i = 0; i < table.size(); ++i) {
            const double c = double(i) / 255.0;
            table[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return 0.2126 * linear[color.red] + 0.7152 * linear[color.green] + 0.0722 * linear[color.blue];
}

double GetContrastRatio(const MColor& first, const MColor& second)
{
    const double a = GetRelativeLuminance(first), b = GetRelativeLuminance(second);
    // Taking max and min makes the result independent of argument order and never below 1; the
    // 0.05 keeps black's divisor above zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

namespace {

const char* const kColorOpNames[] = {
    "None",    "Alphablend", "Modulate",   "Copy",        "Overlay",     "Color",
    "Invert",  "Add",        "Subtract",   "Lighten",     "Darken",      "Difference",
    "IncContrast", "DecContrast", "LightenByContrast", "DarkenByContrast", "AddAndOverflow",
};
// An operation added without a name here stops the build. Each name's index is its enum value,
// which the parse tables rely on.
static_assert(sizeof(kColorOpNames) / sizeof(kColorOpNames[0]) == kColorOpCount);
const char* const kBitmapFillNames[] = {"Stretch", "HPattern", "VPattern", "Pattern", "Disabled"};
const char* const kHorizontalLayoutNames[] = {"Left", "Center", "Right"};
const char* const kVerticalLayoutNames[] = {"Top", "Center", "Bottom"};

[[noreturn]] void ThrowUnknownName(const char* pattern, const MString& text)
{
    // The pattern is translated before {0} is filled, so the given text is inserted as it stands.
    MThrow(MStringFormatter::Format(MTranslateMessage(pattern), text));
}

}  // namespace

const char* GetColorOpName(MColorOp op)
{
    const int32_t index = int32_t(op);
    // An integer cast to MColorOp outside 0..16 gets "" rather than reading past the array.
    return index >= 0 && index < kColorOpCount ? kColorOpNames[index] : "";
}

namespace {

// The index of the name; empty text gives emptyIndex, an unknown name throws
// the pattern with the text.
int32_t FindOrThrow(MNameHashTable& table, const MString& text, int32_t emptyIndex, const char* pattern)
{
    // Empty text is checked before the lookup, so it never throws.
    if (text.IsEmpty())
        return emptyIndex;
    const int32_t index = table.Find(text);
    if (index < 0)
        ThrowUnknownName(pattern, text);
    return index;
}

}  // namespace

MColorOp ParseColorOp(const MString& text)
{
    // Built on the first call from the same array. Because that array is in enum order, the index
    // found is the enum value.
    static MNameHashTableT<kColorOpCount> table(kColorOpNames);
    return MColorOp(FindOrThrow(table, text, int32_t(MColorOp::Alphablend), "Invalid MColorOp identifier to parse ({0})."));
}

MBitmapFill ParseBitmapFill(const MString& text)
{
    // Five names, Disabled included.
    static MNameHashTableT<5> table(kBitmapFillNames);
    return MBitmapFill(FindOrThrow(table, text, int32_t(MBitmapFill::Stretch), "Invalid MBitmapFill identifier to parse ({0})."));
}

MHorizontalObjectLayout ParseHorizontalObjectLayout(const MString& text)
{
    static MNameHashTableT<3> table(kHorizontalLayoutNames);
    // The default handed over is 0, which is Left.
    return MHorizontalObjectLayout(EnumFromName(table, text, 0));
}

MVerticalObjectLayout ParseVerticalObjectLayout(const MString& text)
{
    static MNameHashTableT<3> table(kVerticalLayoutNames);
    // The default handed over is 0, which is Top.
    return MVerticalObjectLayout(EnumFromName(table, text, 0));
}
