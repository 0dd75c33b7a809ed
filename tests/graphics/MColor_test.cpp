/*
 * Checks MColor's conversions and the colour-related name parsers against fixed expected values.
 * The HSV tests feed RGB or HSV triples through ToHSV and FromHSV in 0..255 units, and also
 * compare FromHSV with a Python colorsys reference table on disk. Further tests cover hex text in
 * both directions, MakeContrasting, InvertColorBrightness, and the parse and name functions for
 * colour operations, bitmap fills and object layouts. Each table-driven test starts its output
 * colour from a sentinel value, so a channel that is not written shows up.
 */
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "graphics/MColor.h"

namespace {

// Holds the channels as int so that gtest prints mismatches as numbers rather than as uint8_t
// characters.
struct HSV {
    int h, s, v;
};

// Wraps the out-parameter form of MColor::ToHSV so that a table row can be compared in one
// expression.
HSV ToHSV(MColor c)
{
    uint8_t h, s, v;
    MColor::ToHSV(c, h, s, v);
    return {h, s, v};
}

TEST(ColorHSV, ToHSVOfPrimariesGreysAndWrappingHues)
{
    struct Case {
        MColor color;
        HSV expected;
    };
    // Value is the largest channel, and greys get hue 0 and saturation 0. For (200, 100, 50) the
    // saturation matches (200 - 50) * 255 / 200 = 191.25, truncated to 191.
    const Case cases[] = {
        {{255, 0, 0, 1}, {0, 255, 255}},
        {{0, 255, 0, 1}, {85, 255, 255}},
        {{0, 0, 255, 1}, {170, 255, 255}},
        {{128, 128, 128, 0}, {0, 0, 128}},
        {{0, 0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255, 0}, {0, 0, 255}},
        {{255, 0, 10, 0}, {255, 255, 255}},    // -2550 / 1530 truncates to -1 and wraps to 255
        {{255, 0, 128, 0}, {235, 255, 255}},   // -21 wraps to 235
        {{255, 255, 0, 0}, {42, 255, 255}},    // a tie with red takes the red formula, not 85
        {{200, 100, 50, 0}, {14, 191, 200}},
    };
    for (const Case& c : cases) {
        const HSV got = ToHSV(c.color);
        // Channels are cast to int because streaming a uint8_t prints a character.
        EXPECT_EQ(got.h, c.expected.h) << int(c.color.red) << "," << int(c.color.green) << "," << int(c.color.blue);
        EXPECT_EQ(got.s, c.expected.s);
        EXPECT_EQ(got.v, c.expected.v);
    }
}

TEST(ColorHSV, FromHSVBySectorAndAlphaKept)
{
    struct Case {
        HSV hsv;
        MColor expected;
    };
    const Case cases[] = {
        {{0, 255, 255}, {255, 0, 0, 77}},
        {{0, 0, 200}, {200, 200, 200, 77}},
        {{85, 255, 255}, {1, 255, 0, 77}},     // sector 1 at f = 254
        {{86, 255, 255}, {0, 255, 4, 77}},     // sector 2
        {{171, 255, 255}, {2, 0, 255, 77}},    // sector 4, f = 2
        {{255, 255, 255}, {255, 0, 5, 77}},    // sector 5, f = 250
        {{43, 128, 100}, {100, 100, 50, 77}},  // sector 1, f = 2
    };
    for (const Case& c : cases) {
        // The sentinel RGB of 9 and alpha 77 show that FromHSV overwrites all three colour
        // channels and leaves alpha alone.
        MColor color(9, 9, 9, 77);
        MColor::FromHSV(color, uint8_t(c.hsv.h), uint8_t(c.hsv.s), uint8_t(c.hsv.v));
        EXPECT_EQ(color, c.expected) << c.hsv.h << " " << c.hsv.s << " " << c.hsv.v << " gave " << int(color.red)
                                     << "," << int(color.green) << "," << int(color.blue);
    }
}

// The reference is Python's colorsys over a grid of hue (1/256 of a turn per
// step), saturation and value; data/hsv/make_colorsys_table.py writes it.
TEST(ColorHSV, FromHSVWithinTwoOfColorsys)
{
    // KESTRUNE_TEST_DATA must be defined at compile time as the test data directory.
    std::ifstream table(std::string(KESTRUNE_TEST_DATA) + "/hsv/colorsys_grid.txt");
    ASSERT_TRUE(table.good());
    int h, s, v;
    double reference[3];
    int points = 0;
    while (table >> h >> s >> v >> reference[0] >> reference[1] >> reference[2]) {
        MColor color(0, 0, 0, 201);
        MColor::FromHSV(color, uint8_t(h), uint8_t(s), uint8_t(v));
        const int got[3] = {color.red, color.green, color.blue};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(std::fabs(got[channel] - reference[channel]), 2.0)
                << "hsv " << h << " " << s << " " << v << " channel " << channel << " gave " << got[channel];
        EXPECT_EQ(color.alpha, 201);
        ++points;
    }
    // Fixing the count stops a short or truncated table from passing with fewer checks.
    EXPECT_EQ(points, 3904);
}

TEST(ColorText, HexTextBothWays)
{
    // ToHexText writes uppercase RRGGBBAA, with alpha last.
    EXPECT_EQ(MColor::ToHexText({255, 128, 0, 255}), MString("FF8000FF"));
    EXPECT_EQ(MColor::ToHexText({1, 2, 3, 0}), MString("01020300"));
    struct Case {
        const char* text;
        MColor expected;
    };
    // Text of up to six characters is read as RRGGBB with alpha 255. "FFF" is the integer 0xFFF,
    // so red is 0, green 0x0F and blue 0xFF. Empty text gives opaque black.
    const Case cases[] = {
        {"FF000080", {255, 0, 0, 0x80}},
        {"00FF00", {0, 255, 0, 255}},
        {"FFF", {0, 15, 255, 255}},
        {"ff8000ff", {255, 128, 0, 255}},
        {"", {0, 0, 0, 255}},
        {"12G45678", {0, 0, 0, 0x12}},   // eight characters: the integer 0x12 read as RRGGBBAA
    };
    for (const Case& c : cases) {
        MColor color(7, 7, 7, 7);
        MColor::FromHexText(color, MString(c.text));
        EXPECT_EQ(color, c.expected) << c.text;
    }
}

TEST(ColorAdjust, MakeContrastingAndInvertBrightness)
{
    struct Case {
        MColor color, contrasting;
    };
    // Dark inputs go to full brightness with their channel ratios kept, as (100, 50, 0) becomes
    // (255, 127, 0). The bright red goes to black, and alpha 5 is kept throughout.
    const Case cases[] = {
        {{0, 0, 0, 5}, {255, 255, 255, 5}},
        {{200, 10, 10, 5}, {0, 0, 0, 5}},
        {{100, 50, 0, 5}, {255, 127, 0, 5}},
        {{127, 127, 127, 5}, {255, 255, 255, 5}},
    };
    for (const Case& c : cases) {
        MColor color = c.color;
        MColor::MakeContrasting(color);
        EXPECT_EQ(color, c.contrasting);
    }
    // Value v becomes 255 - v, hue and saturation stay.
    MColor color(200, 100, 50, 9);
    // With v = 200 the new value is 55. The other channels scale by 55/200: 100 gives 27.5 and 50
    // gives 13.75, both truncated.
    InvertColorBrightness(color);
    EXPECT_EQ(color, MColor(55, 27, 13, 9));
    MColor black(0, 0, 0, 9);
    InvertColorBrightness(black);
    EXPECT_EQ(black, MColor(255, 255, 255, 9));
}

TEST(ColorNames, ParseColorOpAndBitmapFill)
{
    EXPECT_EQ(ParseColorOp(MString()), MColorOp::Alphablend);
    EXPECT_EQ(ParseColorOp("copy"), MColorOp::Copy);
    EXPECT_EQ(ParseColorOp("ADDANDOVERFLOW"), MColorOp::AddAndOverflow);
    EXPECT_EQ(ParseColorOp("None"), MColorOp::None);
    // Every operation value from 0 to 16 round-trips through its name. Value 17 has the empty
    // name, which is checked at the end.
    for (int32_t op = 0; op <= 16; ++op)
        EXPECT_EQ(ParseColorOp(GetColorOpName(MColorOp(op))), MColorOp(op));
    try {
        ParseColorOp("Blend");
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), MString("Invalid MColorOp identifier to parse (Blend)."));
        EXPECT_EQ(exception.GetCode(), 0);
    }
    EXPECT_EQ(ParseBitmapFill(MString()), MBitmapFill::Stretch);
    EXPECT_EQ(ParseBitmapFill("vpattern"), MBitmapFill::VPattern);
    try {
        ParseBitmapFill("Tiles");
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), MString("Invalid MBitmapFill identifier to parse (Tiles)."));
    }
    EXPECT_EQ(ParseHorizontalObjectLayout("right"), MHorizontalObjectLayout::Right);
    // An unknown horizontal layout name falls back to Left without throwing, unlike ParseColorOp
    // and ParseBitmapFill.
    EXPECT_EQ(ParseHorizontalObjectLayout("Middle"), MHorizontalObjectLayout::Left);
    EXPECT_EQ(ParseVerticalObjectLayout("BOTTOM"), MVerticalObjectLayout::Bottom);
    EXPECT_EQ(ParseVerticalObjectLayout(MString()), MVerticalObjectLayout::Top);
    EXPECT_STREQ(GetColorOpName(MColorOp(17)), "");
}

}  // namespace
