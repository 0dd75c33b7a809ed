// Text measures kept across layouts: the same answers as measuring, each
// text measured once per font state, width and format, a font changed in
// place or made where another one was measured anew, the table bounded, and
// one thread at a time using it.

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MFreeTypeFont.h"
#include "graphics/MTextLayout.h"
#include "gui/MContentDrawing.h"
#include "tests/graphics/FontTestSupport.h"
#include "tests/graphics/TextSourceTestSupport.h"

namespace {

using graphics_test::FixedWidthFont;

// Height and widest line of one measure, compared as a pair so a check fails when either differs;
// the operator<< below prints it as height/widest in failure messages.
struct MemoMeasure {
    int32_t height;
    int32_t widest;
    bool operator==(const MemoMeasure& other) const { return height == other.height && widest == other.widest; }
};

// Goes through MTextMeasure::HeightForWidth, the path that may answer from the kept table; the
// widest line comes back through the out parameter.
MemoMeasure MeasureForMemoTest(const MString& text, MFont& font, int32_t width, uint8_t format)
{
    MemoMeasure result{0, 0};
    result.height = MTextMeasure::HeightForWidth(text, font, width, format, &result.widest);
    return result;
}

// The layout itself, past every kept measure.
MemoMeasure UncachedMeasureForMemoTest(const MString& text, MFont& font, int32_t width, uint8_t format)
{
    MPlainTextIterator iterator(text, font);
    MTextLayout layout;
    // The box runs from 0 to width − 1 and reaches down almost to the int32 maximum, so height
    // never cuts the layout and the totals cover the whole text.
    LayoutTextLines(layout, {0, 0, width - 1, 2147483646}, iterator, format);
    return {layout.totalHeight, layout.widestLine};
}

std::ostream& operator<<(std::ostream& out, const MemoMeasure& measure)
{
    return out << measure.height << "/" << measure.widest;
}

MString LongMemoTestText(int32_t words)
{
    MString text;
    for (int32_t i = 0; i < words; ++i) {
        // i * 7919 % 1000 gives numbers below 1000 that change from word to word, e.g. 0, 919,
        // 838, 757; each 37th word (i = 36, 73 and on) ends with a line break instead of a blank.
        text += MString::FromInteger(i * 7919 % 1000);
        text += (i % 37 == 36) ? u'\n' : u' ';
    }
    return text;
}

TEST(TextMeasureMemo, AnswersAsMeasuringDoes)
{
    MTextMeasureMemo::ForgetKept();
    FixedWidthFont narrow(8, 12, 7, 3), wide(9, 14, 11, 5);
    // Includes the empty text, a repeat of Apply, leading and trailing line breaks, non-ASCII
    // units and two long texts.
    const MString texts[] = {"", "Apply", "Gain 12", "two words here", "line\nbreak", "Apply", "\n\nthree\n",
                             MString(u"Pegel \u00e4\u20ac"), LongMemoTestText(300), LongMemoTestText(1200)};
    // Widths from almost unlimited down to 1 and 0, where no word fits.
    const int32_t widths[] = {2147483645, 40, 1, 0};
    const uint8_t formats[] = {0, kTextSingleLine, kTextAlignJustify, kTextAlignRight | kTextBottom};
    // The false pass measures with no memo alive, so answers given outside any layout are checked
    // too.
    for (bool withMemo : {true, false})
        for (MFont* font : {static_cast<MFont*>(&narrow), static_cast<MFont*>(&wide)})
            for (const MString& text : texts)
                for (int32_t width : widths)
                    for (uint8_t format : formats) {
                        // Taken before this iteration's memo exists, and past the table, so it is
                        // the layout's own answer.
                        const MemoMeasure reference = UncachedMeasureForMemoTest(text, *font, width, format);
                        std::unique_ptr<MTextMeasureMemo> memo(withMemo ? new MTextMeasureMemo : nullptr);
                        // The first round measures (or finds the last loop's
                        // answer), the second answers from the table.
                        for (int round = 0; round < 2; ++round)
                            EXPECT_EQ(MeasureForMemoTest(text, *font, width, format), reference)
                                << text.GetLength() << " " << width << " " << int(format) << " " << withMemo;
                    }
}

TEST(TextMeasureMemo, MeasuresEachKeyOnceAndKeepsItAcrossLayouts)
{
    MTextMeasureMemo::ForgetKept();
    FixedWidthFont font(8, 12), other(8, 12, 20);
    // Counts the glyph requests that one measure makes on the font: zero means the answer came
    // from the table, more means the text was laid out.
    auto requestsFor = [&](FixedWidthFont& f, const MString& text, int32_t width, uint8_t format) {
        const int32_t before = f.glyphRequests;
        MeasureForMemoTest(text, f, width, format);
        return f.glyphRequests - before;
    };
    {
        // Lives for the whole block, so everything measured inside it is kept in the shared table.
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
        // Texts that differ only after their fourth unit, or only in length.
        EXPECT_GT(requestsFor(font, "Apply!", 100, 0), 0);
        EXPECT_GT(requestsFor(font, "Appl", 100, 0), 0);
        {
            // An inner memo works with the same table.
            const MTextMeasureMemo inner;
            EXPECT_EQ(requestsFor(font, "Apply", 100, 0), 0);
            EXPECT_GT(requestsFor(font, "Inner", 100, 0), 0);
        }
        // Inner's answer outlives the inner memo: ending a nested memo drops nothing.
        EXPECT_EQ(requestsFor(font, "Inner", 100, 0), 0);
        // Many keys make the table grow; what it kept stays.
        for (int i = 0; i < 300; ++i)
            requestsFor(font, MString::FromInteger(i), 100, 0);
        EXPECT_EQ(requestsFor(font, "Apply", 100, 0), 0);
        EXPECT_EQ(requestsFor(font, MString::FromInteger(299), 100, 0), 0);
    }
    // The next layout, and measures outside any layout, find them too.
    {
        const MTextMeasureMemo next;
        EXPECT_EQ(requestsFor(font, "Apply", 100, 0), 0);
    }
    // 17 was measured in the loop above, inside a memo that has since ended, and other's Apply
    // near that memo's start.
    EXPECT_EQ(requestsFor(font, MString::FromInteger(17), 100, 0), 0);
    EXPECT_EQ(requestsFor(other, "Apply", 100, 0), 0);
    // ForgetKept empties the table, so the next measure asks for glyphs again.
    MTextMeasureMemo::ForgetKept();
    EXPECT_GT(requestsFor(font, "Apply", 100, 0), 0) << "forgotten: measured anew";
}

// A font placed in storage of its own, so that the next one made there has
// the gone one's address for certain.
struct PlacedFontForMemoTest {
    // Raw storage sized and aligned for one FixedWidthFont; placement new builds each font at this
    // same address.
    alignas(FixedWidthFont) unsigned char storage[sizeof(FixedWidthFont)];
    FixedWidthFont* font = nullptr;
    void Make(int32_t advance)
    {
        // Ends the previous font first, so at most one font lives in the storage and the next one
        // starts where the last stood.
        Gone();
        font = new (storage) FixedWidthFont(8, 12, advance);
    }
    void Gone()
    {
        // The null check lets Gone run more than once, as Make and the destructor may both call
        // it, without destroying one object twice.
        if (font)
            font->~FixedWidthFont();
        font = nullptr;
    }
    ~PlacedFontForMemoTest() { Gone(); }
};

TEST(TextMeasureMemo, AFontMadeWhereAGoneOneWasMeasuresAnew)
{
    // Within one layout, from one layout to the next and without layouts; after
    // one key and after the table grew.
    enum Scope { kOneMemo, kAMemoEach, kNoMemo };
    // Six runs: each of the three memo scopes, once after a single key and once after 300 keys.
    for (Scope scope : {kOneMemo, kAMemoEach, kNoMemo})
        for (int keys : {1, 300}) {
            MTextMeasureMemo::ForgetKept();
            // In kOneMemo one memo spans both fonts; in kAMemoEach one memo ends with the first
            // font's block and another starts for the second; kNoMemo has none.
            std::unique_ptr<MTextMeasureMemo> layout(scope == kOneMemo ? new MTextMeasureMemo : nullptr);
            PlacedFontForMemoTest placed;
            placed.Make(10);
            int32_t firstWidest = 0;
            {
                std::unique_ptr<MTextMeasureMemo> first(scope == kAMemoEach ? new MTextMeasureMemo : nullptr);
                for (int i = 0; i < keys; ++i)
                    MeasureForMemoTest(MString::FromInteger(i), *placed.font, 100, 0);
                // Taken after the other keys, so the table may already hold this answer for the
                // font of advance 10.
                firstWidest = MeasureForMemoTest(MString::FromInteger(0), *placed.font, 100, 0).widest;
            }
            // Destroys the font of advance 10 and builds one of advance 20 at the same address, so
            // a key made from the address alone would give back the old answer.
            placed.Make(20);
            std::unique_ptr<MTextMeasureMemo> second(scope == kAMemoEach ? new MTextMeasureMemo : nullptr);
            // The widest line must double with the advance, which only a new measure gives; glyph
            // requests on the new font confirm it was laid out.
            EXPECT_EQ(MeasureForMemoTest(MString::FromInteger(0), *placed.font, 100, 0).widest, 2 * firstWidest)
                << scope << " " << keys;
            EXPECT_GT(placed.font->glyphRequests, 0) << scope << " " << keys;
        }
}

// DejaVu Sans at 16 pixels, opened from memory; the other faces' bytes kept
// for the changes.
struct DejaVuForMemoTest {
    DejaVuForMemoTest()
        : sans(graphics_test::DejaVuBytes("DejaVuSans.ttf")), mono(graphics_test::DejaVuBytes("DejaVuSansMono.ttf"))
    {
        font.LoadFromMemory(sans.data(), int32_t(sans.size()));
        font.SetSize(-16, 0);
    }
    // Declared before font, so the bytes exist before the constructor body loads from them and are
    // destroyed only after the font.
    std::vector<uint8_t> sans, mono;
    MFreeTypeFont font;
};

TEST(TextMeasureMemo, AFontChangedInPlaceMeasuresAnew)
{
    struct Change {
        const char* name;
        std::function<void(DejaVuForMemoTest&)> apply;
    };
    // Each change alters one property of the font object in place, at its same address.
    const Change changes[] = {
        {"size", [](DejaVuForMemoTest& f) { f.font.SetSize(-24, 0); }},
        {"face", [](DejaVuForMemoTest& f) {
             f.font.LoadFromMemory(f.mono.data(), int32_t(f.mono.size()));
             f.font.SetSize(-16, 0);
         }},
        {"bold", [](DejaVuForMemoTest& f) { f.font.SetStyle(true, false); }},
        {"letter spacing", [](DejaVuForMemoTest& f) { f.font.SetCharSpacing(3); }},
        {"line spacing", [](DejaVuForMemoTest& f) { f.font.SetVerticalSpace(7); }},
        {"capitals", [](DejaVuForMemoTest& f) { f.font.SetUpperCase(true); }},
        {"closed", [](DejaVuForMemoTest& f) { f.font.Close(); }},
    };
    const MString text("level and gain\nlimiter");
    for (const Change& change : changes)
        for (bool withMemo : {true, false})
            for (int32_t width : {2147483645, 60}) {
                std::unique_ptr<MTextMeasureMemo> memo(withMemo ? new MTextMeasureMemo : nullptr);
                // A new font for every run, so one change never carries into the next.
                DejaVuForMemoTest dejaVu;
                // Empty bytes mean the DejaVu files were not found; the message names the package
                // that ships them.
                ASSERT_FALSE(dejaVu.sans.empty() || dejaVu.mono.empty()) << "DejaVu fonts (fonts-dejavu-core)";
                const MemoMeasure before = MeasureForMemoTest(text, dejaVu.font, width, 0);
                // With a memo alive this second measure comes from the table, and it must match
                // the first.
                ASSERT_EQ(MeasureForMemoTest(text, dejaVu.font, width, 0), before);
                change.apply(dejaVu);
                // Taken past the table, so it shows the changed font.
                const MemoMeasure after = UncachedMeasureForMemoTest(text, dejaVu.font, width, 0);
                // A change that left the measure equal could not tell a stale answer from a new
                // one.
                ASSERT_NE(after, before) << change.name << ": the change must show in the measure";
                EXPECT_EQ(MeasureForMemoTest(text, dejaVu.font, width, 0), after)
                    << change.name << " " << width << " " << withMemo;
            }
}

TEST(TextMeasureMemo, SwitchingCapitalsBackFindsWhatWasMeasured)
{
    MTextMeasureMemo::ForgetKept();
    DejaVuForMemoTest dejaVu;
    ASSERT_FALSE(dejaVu.sans.empty()) << "DejaVu fonts (fonts-dejavu-core)";
    const MString text("gain");
    const MemoMeasure plain = MeasureForMemoTest(text, dejaVu.font, 1000, 0);
    dejaVu.font.SetUpperCase(true);
    const MemoMeasure capitals = MeasureForMemoTest(text, dejaVu.font, 1000, 0);
    // The capitals of gain are wider than its lower-case letters in this face, so the two answers
    // differ.
    EXPECT_GT(capitals.widest, plain.widest);
    // A style sets the case per control: both answers stay kept.
    const int32_t kept = MTextMeasureMemo::GetKeptUse().entries;
    for (int i = 0; i < 3; ++i) {
        dejaVu.font.SetUpperCase(false);
        EXPECT_EQ(MeasureForMemoTest(text, dejaVu.font, 1000, 0), plain);
        dejaVu.font.SetUpperCase(true);
        EXPECT_EQ(MeasureForMemoTest(text, dejaVu.font, 1000, 0), capitals);
    }
    // No entries were added over the toggles: both answers were found, not measured again.
    EXPECT_EQ(MTextMeasureMemo::GetKeptUse().entries, kept);
}

TEST(TextMeasureMemo, TheTableStaysBoundedUnderManyTexts)
{
    MTextMeasureMemo::ForgetKept();
    FixedWidthFont font(8, 12);
    // The largest use seen after any measure, since the table may drop entries between measures.
    int32_t mostEntries = 0, mostUnits = 0, mostSlots = 0;
    auto note = [&] {
        const MTextMeasureMemo::KeptUse use = MTextMeasureMemo::GetKeptUse();
        mostEntries = std::max(mostEntries, use.entries);
        mostUnits = std::max(mostUnits, use.units);
        mostSlots = std::max(mostSlots, use.slots);
    };
    // Many short texts, then texts long enough to fill the text buffer first.
    for (int i = 0; i < 20000; ++i) {
        const MString text = MString::FromInteger(i);
        ASSERT_EQ(MeasureForMemoTest(text, font, 100, 0), UncachedMeasureForMemoTest(text, font, 100, 0)) << i;
        note();
    }
    // More than 1000 entries at some point shows the table really keeps texts, and is not staying
    // small by keeping none.
    EXPECT_GT(mostEntries, 1000) << "the table keeps many texts";
    const MString filler = LongMemoTestText(400);
    // Each long text has 400 words of at least two units, so at least 800 units; 200 of them make
    // at least 160000 units, past the 65536 bound checked below unless the table lets texts go.
    for (int i = 0; i < 200; ++i) {
        const MString text = MString::FromInteger(i) + filler;
        ASSERT_EQ(MeasureForMemoTest(text, font, 300, 0), UncachedMeasureForMemoTest(text, font, 300, 0)) << i;
        note();
    }
    // These bounds must have held at every point of both loops.
    EXPECT_LE(mostEntries, 2048);
    EXPECT_LE(mostSlots, 4096);
    EXPECT_LE(mostUnits, 65536);
    // A very long text is measured every time, not kept.
    const MString longest = LongMemoTestText(3000);
    // Asserted to exceed 4096 units; both rounds below must ask for glyphs, so the second round
    // finds nothing kept.
    ASSERT_GT(longest.GetLength(), 4096);
    const MemoMeasure reference = UncachedMeasureForMemoTest(longest, font, 500, 0);
    for (int round = 0; round < 2; ++round) {
        const int32_t before = font.glyphRequests;
        EXPECT_EQ(MeasureForMemoTest(longest, font, 500, 0), reference);
        EXPECT_GT(font.glyphRequests, before) << round;
    }
    MTextMeasureMemo::ForgetKept();
    // After ForgetKept the table holds no entries and no slots.
    const MTextMeasureMemo::KeptUse none = MTextMeasureMemo::GetKeptUse();
    EXPECT_EQ(none.entries, 0);
    EXPECT_EQ(none.slots, 0);
}

TEST(TextMeasureMemo, KeepsItsOwnCopyOfABorrowedText)
{
    MTextMeasureMemo::ForgetKept();
    FixedWidthFont font(8, 12);
    // Eight bytes hold Gain and its terminator, and MString(buffer) is built from this storage.
    char buffer[8];
    std::strcpy(buffer, "Gain");
    const MTextMeasureMemo memo;
    MeasureForMemoTest(MString(buffer), font, 100, 0);
    // The borrowed storage changes; what the memo kept must not.
    std::strcpy(buffer, "Wxyz");
    const int32_t before = font.glyphRequests;
    MeasureForMemoTest(MString("Gain"), font, 100, 0);
    // A new Gain string measured with no glyph requests shows the kept key is Gain, not the
    // buffer's new contents.
    EXPECT_EQ(font.glyphRequests, before);
}

TEST(TextMeasureMemo, AnotherThreadMeasuresWithoutTheTableWhileALayoutHoldsIt)
{
    MTextMeasureMemo::ForgetKept();
    FixedWidthFont mine(8, 12), theirs(8, 12, 13);
    // Measures on a new thread that is joined at once, and checks the answer against the uncached
    // layout whether or not the table was used.
    auto onOtherThread = [&](const MString& text) {
        int32_t requests = 0;
        MemoMeasure measure{0, 0};
        std::thread([&] {
            const int32_t before = theirs.glyphRequests;
            measure = MeasureForMemoTest(text, theirs, 100, 0);
            requests = theirs.glyphRequests - before;
        }).join();
        EXPECT_EQ(measure, UncachedMeasureForMemoTest(text, theirs, 100, 0));
        return requests;
    };
    {
        // While this memo lives, the table belongs to this thread.
        const MTextMeasureMemo layout;
        MeasureForMemoTest("Apply", mine, 100, 0);
        EXPECT_GT(onOtherThread("Cancel"), 0);
        EXPECT_GT(onOtherThread("Cancel"), 0) << "the table is this thread's while the layout lives";
        // Meanwhile this thread still finds Apply in the table.
        const int32_t before = mine.glyphRequests;
        MeasureForMemoTest("Apply", mine, 100, 0);
        EXPECT_EQ(mine.glyphRequests, before);
    }
    // With the layout gone the other thread may use the table: the first call measures and keeps,
    // and the second finds the answer with no requests.
    EXPECT_GT(onOtherThread("Cancel"), 0);
    EXPECT_EQ(onOtherThread("Cancel"), 0) << "free again: the other thread keeps its measures";
}

} // namespace
