// The layout's text-measure memo: the same answers as measuring, each text
// measured once per font, width and format while a memo lives.

#include <cstring>

#include <gtest/gtest.h>

#include "graphics/MTextLayout.h"
#include "gui/MContentDrawing.h"
#include "tests/graphics/TextSourceTestSupport.h"

namespace {

using graphics_test::FixedWidthFont;

struct MemoMeasure {
    int32_t height;
    int32_t widest;
};

MemoMeasure MeasureForMemoTest(const MString& text, MFont& font, int32_t width, uint8_t format)
{
    MemoMeasure result{0, 0};
    result.height = MTextMeasure::HeightForWidth(text, font, width, format, &result.widest);
    return result;
}

TEST(TextMeasureMemo, AnswersAsMeasuringDoes)
{
    FixedWidthFont narrow(8, 12, 7, 3), wide(9, 14, 11, 5);
    const char* const texts[] = {"", "Apply", "Gain 12", "two words here", "line\nbreak", "Apply"};
    const int32_t widths[] = {2147483645, 40, 1};
    const uint8_t formats[] = {0, kTextSingleLine};
    for (MFont* font : {static_cast<MFont*>(&narrow), static_cast<MFont*>(&wide)})
        for (const char* text : texts)
            for (int32_t width : widths)
                for (uint8_t format : formats) {
                    const MemoMeasure reference = MeasureForMemoTest(text, *font, width, format);
                    const MTextMeasureMemo memo;
                    for (int round = 0; round < 2; ++round) {
                        const MemoMeasure kept = MeasureForMemoTest(text, *font, width, format);
                        EXPECT_EQ(kept.height, reference.height) << text << " " << width << " " << int(format);
                        EXPECT_EQ(kept.widest, reference.widest) << text << " " << width << " " << int(format);
                    }
                }
}

TEST(TextMeasureMemo, MeasuresEachKeyOnceWhileItLives)
{
    FixedWidthFont font(8, 12), other(8, 12, 20);
    auto requestsFor = [&](FixedWidthFont& f, const MString& text, int32_t width, uint8_t format) {
        const int32_t before = f.glyphRequests;
        MeasureForMemoTest(text, f, width, format);
        return f.glyphRequests - before;
    };
    {
        const MTextMeasureMemo memo;
        EXPECT_GT(requestsFor(font, "Apply", 100, 0), 0);
        EXPECT_EQ(requestsFor(font, "Apply", 100, 0), 0);
        // The same text owned in 16-bit units is the same key, and so is a
        // borrowed byte from 128 up and the unit it widens to.
        EXPECT_EQ(requestsFor(font, MString(u"Apply"), 100, 0), 0);
        EXPECT_GT(requestsFor(font, MString("Gain \xB5"), 100, 0), 0);
        EXPECT_EQ(requestsFor(font, MString(u"Gain \uFFB5"), 100, 0), 0);
        // Another font, width, format or text is another key.
        EXPECT_GT(requestsFor(other, "Apply", 100, 0), 0);
        EXPECT_GT(requestsFor(font, "Apply", 101, 0), 0);
        EXPECT_GT(requestsFor(font, "Apply", 100, kTextSingleLine), 0);
        EXPECT_GT(requestsFor(font, "apply", 100, 0), 0);
        {
            // An inner memo serves while it lives; the outer one after it.
            const MTextMeasureMemo inner;
            EXPECT_GT(requestsFor(font, "Apply", 100, 0), 0);
            EXPECT_EQ(requestsFor(font, "Apply", 100, 0), 0);
        }
        EXPECT_EQ(requestsFor(font, "Apply", 100, 0), 0);
        // Many keys make the table grow; what it kept stays.
        for (int i = 0; i < 300; ++i)
            requestsFor(font, MString::FromInteger(i), 100, 0);
        EXPECT_EQ(requestsFor(font, "Apply", 100, 0), 0);
        EXPECT_EQ(requestsFor(font, MString::FromInteger(299), 100, 0), 0);
    }
    EXPECT_GT(requestsFor(font, "Apply", 100, 0), 0) << "no memo: measured every time";
}

TEST(TextMeasureMemo, ANewMemoKnowsNothingOfTheOnesBefore)
{
    // One layout's memo after another's, each with a font of its own made
    // in the same place: the first font is gone, and the second (likely at
    // its address) is twice as wide. The second memo measures anew, also
    // after the first grew its table.
    for (int keys : {1, 300}) {
        int32_t firstWidest = 0;
        {
            FixedWidthFont font(8, 12, 10);
            const MTextMeasureMemo first;
            for (int i = 0; i < keys; ++i)
                MeasureForMemoTest(MString::FromInteger(i), font, 100, 0);
            firstWidest = MeasureForMemoTest(MString::FromInteger(0), font, 100, 0).widest;
        }
        {
            FixedWidthFont font(8, 12, 20);
            const MTextMeasureMemo second;
            EXPECT_EQ(MeasureForMemoTest(MString::FromInteger(0), font, 100, 0).widest, 2 * firstWidest) << keys;
            EXPECT_GT(font.glyphRequests, 0) << keys;
        }
    }
}

TEST(TextMeasureMemo, KeepsItsOwnCopyOfABorrowedText)
{
    FixedWidthFont font(8, 12);
    char buffer[8];
    std::strcpy(buffer, "Gain");
    const MTextMeasureMemo memo;
    MeasureForMemoTest(MString(buffer), font, 100, 0);
    // The borrowed storage changes; what the memo kept must not.
    std::strcpy(buffer, "Wxyz");
    const int32_t before = font.glyphRequests;
    MeasureForMemoTest(MString("Gain"), font, 100, 0);
    EXPECT_EQ(font.glyphRequests, before);
}

} // namespace
