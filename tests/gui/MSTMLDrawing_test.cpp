#include "gui/MSTML.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextFit.h"
#include "tests/graphics/RasterTestSupport.h"
#include "tests/gui/STMLTestSupport.h"
#include "tests/support/Utf8Text.h"

namespace {

using RasterTest::DecodePNG;
using RasterTest::EncodePNG;
using RasterTest::ReadFileBytes;
using RasterTest::WriteFileBytes;

// Compares in memory with data/golden/<name>.png: a pixel differs when a
// channel is off by more than the tolerance, and at most a few may differ
// (FreeType releases hint a little differently). Only a failure writes the
// picture and a diff (differing pixels red) to the temporary folder.
// KESTRUNE_UPDATE_GOLDEN=1 writes the golden file instead.
void ExpectMatchesGolden(const MBitmap& actual, const std::string& name)
{
    constexpr int kTolerance = 24;
    constexpr int32_t kAllowedPixels = 8;
    const std::string golden = std::string(KESTRUNE_TEST_DATA) + "/golden/" + name + ".png";
    const std::vector<uint8_t> encoded = EncodePNG(actual);
    ASSERT_FALSE(encoded.empty());
    if (const char* update = std::getenv("KESTRUNE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        WriteFileBytes(golden, encoded);
        return;
    }
    MBitmap expected;
    ASSERT_TRUE(DecodePNG(ReadFileBytes(golden), expected)) << "no golden image " << golden;
    ASSERT_EQ(expected.GetSize(), actual.GetSize()) << name;
    MBitmap diff(actual.GetSize());
    int32_t differing = 0;
    for (int32_t y = 0; y < actual.GetHeight(); ++y)
        for (int32_t x = 0; x < actual.GetWidth(); ++x) {
            const MColor a = MColor::FromWord(actual.GetRow(y)[x]), e = MColor::FromWord(expected.GetRow(y)[x]);
            const bool same = std::abs(a.red - e.red) <= kTolerance && std::abs(a.green - e.green) <= kTolerance &&
                              std::abs(a.blue - e.blue) <= kTolerance && std::abs(a.alpha - e.alpha) <= kTolerance;
            differing += same ? 0 : 1;
            const uint8_t grey = uint8_t(a.red / 4 + 160);
            diff.GetRow(y)[x] = (same ? MColor(grey, grey, grey, 255) : MColor(255, 0, 0, 255)).ToWord();
        }
    if (differing > kAllowedPixels) {
        const auto folder = std::filesystem::temp_directory_path();
        WriteFileBytes((folder / (name + ".actual.png")).string(), encoded);
        WriteFileBytes((folder / (name + ".diff.png")).string(), EncodePNG(diff));
        ADD_FAILURE() << name << " differs from its golden image in " << differing << " pixels; see "
                      << (folder / (name + ".diff.png")).string();
    }
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The document drawn at the width on white, as high as it measures.
MBitmap Draw(const std::string& markup, int32_t width, bool zoomed)
{
    stml_test::FixedStyle style;
    style.UseDejaVu();
    style.zoomed = zoomed;
    stml_test::SquareIcons icons;
    MBitmap yes({6, 6});
    yes.Fill(MColor(40, 160, 60, 255));
    style.bitmap = &yes;
    auto tree = stml_test::Parse(markup);
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, &style);
    MSTMLContext context;
    context.tree = tree.get();
    context.drawer = &drawer;
    context.defaultColor = MColor(20, 20, 20, 255);
    context.icons = &icons;
    const int32_t height = tree->GetHeightForWidth(context, width, nullptr);
    MBitmap bitmap({width, std::max(height, 1)});
    bitmap.Fill(MColor(255, 255, 255, 255));
    drawer.SetTarget(&bitmap);
    drawer.SetClipRect({0, 0, width - 1, bitmap.GetHeight() - 1});
    tree->Layout(context, width, bitmap.GetHeight());
    tree->Paint(context, {0, 0}, {width - 1, bitmap.GetHeight() - 1}, false);
    return bitmap;
}

TEST(STMLDrawing, DocumentsAgainstTheirPictures)
{
    struct Case {
        const char* document;
        int32_t width;
        bool zoomed;
        const char* golden;
    };
    const Case cases[] = {
        {"help_page", 260, false, "stml_help_page"},
        {"table_page", 240, false, "stml_table_page"},
        {"table_page", 240, true, "stml_table_page_zoomed"},
    };
    for (const Case& c : cases) {
        const std::string markup = ReadText(std::string(KESTRUNE_TEST_DATA) + "/stml/" + c.document + ".stml");
        ASSERT_FALSE(markup.empty()) << c.document;
        ExpectMatchesGolden(Draw(markup, c.width, c.zoomed), c.golden);
    }
}

// Rich text is painted glyph by glyph: each run of one colour is measured
// against the pixels painted under its glyphs just before them, so a faded
// run is found and named, and a highlighted run's glyphs count against the
// block painted for them, not the white page under it.
TEST(STMLDrawing, RichTextIsMeasuredForContrast)
{
    struct Case {
        const char* markup;
        const char* found;  // the faint text; empty when none
    };
    // The fake font's coverage is the character's code: these ink whole cells.
    const Case cases[] = {
        {"\u00C4\u00D6\u00DC", ""},
        {"\u00C4\u00D6 <alpha value=\"60\">(\u00DC\u00C4)", "(\u00DC\u00C4)"},
        {"<ci>\u00C4\u00D6\u00DC</ci>", ""},
    };
    for (const Case& c : cases) {
        stml_test::FixedStyle style;
        auto tree = stml_test::Parse(c.markup);
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, &style);
        MSTMLContext context;
        context.tree = tree.get();
        context.drawer = &drawer;
        context.defaultColor = MColor(0, 0, 0, 255);
        MBitmap bitmap({120, 20});
        bitmap.Fill(MColor(255, 255, 255, 255));
        drawer.SetTarget(&bitmap);
        drawer.SetClipRect({0, 0, 119, 19});
        tree->Layout(context, 120, 20);
        MTextFitRecorder recorder;
        tree->Paint(context, {0, 0}, {119, 19}, false);
        std::string found;
        for (const MTextFitFinding& finding : recorder.GetFindings()) {
            EXPECT_EQ(finding.kind, MTextFitFinding::Faint) << c.markup;
            EXPECT_LT(finding.contrast, MTextContrast::kText) << c.markup;
            found += ToUTF8(finding.text);
        }
        EXPECT_EQ(found, c.found) << c.markup << ": " << ToUTF8(recorder.Describe());
    }
}

}  // namespace
