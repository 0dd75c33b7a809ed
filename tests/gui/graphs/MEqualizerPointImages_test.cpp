// The equaliser's band point images: loaded once from the module's
// resources and coloured with each band's colour; a missing or unreadable
// image shows its error box and the others still load; our own drawing
// takes the band colour's hue; the graph editor's help text comes from the
// module's documentation entry.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MControlContent.h"
#include "gui/graphs/MGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/equaliser/MEqualizerBandEditing.h"
#include "gui/graphs/equaliser/MEqualizerPointImages.h"
#include "dsp/MEqualizerBase.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// An uncompressed 32-bit TGA, top row first, written here byte by byte.
std::string PointTestTGA(const std::vector<MColor>& row)
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = char(row.size());
    file[14] = 1;
    file[16] = 32;
    file[17] = 0x28;
    for (const MColor& c : row)
        file += {char(c.blue), char(c.green), char(c.red), char(c.alpha)};
    return file;
}

// A resource blob: header (0, index length, data length), plain XML index,
// data.
std::string PointTestBlob(const std::vector<std::pair<std::string, std::string>>& resources)
{
    std::string index = "<resources><resources>", data;
    for (const auto& [id, bytes] : resources) {
        index += "<resource id=\"" + id + "\" offset=\"" + std::to_string(data.size()) + "\" size=\"" +
                 std::to_string(bytes.size()) + "\"/>";
        data += bytes;
    }
    index += "</resources></resources>";
    const int32_t header[3] = {0, int32_t(index.size()), int32_t(data.size())};
    std::string blob(sizeof header, '\0');
    std::memcpy(blob.data(), header, sizeof header);
    return blob + index + data;
}

// The darkest channel's value is the brightness colouring keeps: a pure red
// pixel at the band colour's brightness comes out as the band colour.
MColor PointTestRed(const MColor& band)
{
    return MColor(std::max({band.red, band.green, band.blue}), 0, 0, 255);
}

const MColor kPointTestGrey(90, 90, 90, 128);

// A module of this process whose resources are the given blob.
class EqualizerPointImages : public ::testing::Test {
protected:
    void SetUp() override { EnsureModuleInstance(); }
    void TearDown() override { ReleaseModuleInstance(); }
    void UseResources(const std::string& blob)
    {
        ASSERT_NE(MGetModule(), nullptr);
        MMemoryStream stream;
        stream.Attach(blob.data(), int32_t(blob.size()));
        MGetModule()->GetResources().Load(stream);
    }
    static std::string Id(int32_t n) { return "eqeqpoint" + std::to_string(n); }

    gui_test::TemporaryHome home;
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MEqualizerBase equalizer{true, true};
    MEqualizerBandEditing editing{equalizer};
};

void ExpectPointColor(const MColor& actual, const MColor& expected, int32_t tolerance)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_EQ(actual.alpha, expected.alpha);
}

TEST_F(EqualizerPointImages, EachImageTakesItsBandColourOnce)
{
    const MColor palette[6] = {{120, 73, 73, 255}, {60, 54, 36, 255},  {97, 120, 73, 255},
                               {36, 60, 42, 255},  {73, 120, 120, 255}, {36, 43, 60, 255}};
    std::vector<std::pair<std::string, std::string>> resources;
    for (int32_t n = 1; n <= 6; ++n)
        resources.push_back({Id(n), PointTestTGA({PointTestRed(palette[n - 1]), kPointTestGrey})});
    UseResources(PointTestBlob(resources));

    EXPECT_FALSE(editing.ArePointImagesLoaded());
    editing.LoadPointImages(&window);
    ASSERT_TRUE(editing.ArePointImagesLoaded());
    for (int32_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(EqualizerPointColor(n).ToWord(), palette[n - 1].ToWord());
        const MBitmap& image = editing.GetPointImage(n - 1);
        ASSERT_EQ(image.GetWidth(), 2);
        ASSERT_EQ(image.GetHeight(), 1);
        ExpectPointColor(image.GetPixel(0, 0), palette[n - 1], 3);
        // No saturation to scale: grey stays grey (the blend's >> 8 may take
        // one off), and alpha is kept.
        ExpectPointColor(image.GetPixel(1, 0), kPointTestGrey, 1);
    }

    // Loaded once: resources that changed afterwards are not read again.
    UseResources(PointTestBlob({{Id(1), PointTestTGA({MColor(200, 0, 0, 255)})}}));
    editing.LoadPointImages(&window);
    EXPECT_EQ(editing.GetPointImage(0).GetWidth(), 2);
}

TEST_F(EqualizerPointImages, AMissingOrBrokenImageShowsItsErrorAndTheRestLoad)
{
    std::vector<std::pair<std::string, std::string>> resources;
    for (int32_t n : {1, 2, 4, 6})
        resources.push_back({Id(n), PointTestTGA({PointTestRed(EqualizerPointColor(n))})});
    resources.push_back({Id(5), PointTestTGA({MColor(200, 0, 0, 255)}).substr(0, 5)});
    UseResources(PointTestBlob(resources));

    std::vector<std::string> messages;
    const auto answer = [&](MControl& box) {
        auto& dialog = static_cast<MMessageDialogWindow&>(box);
        messages.push_back(
            ToUTF8(static_cast<MStatic*>(dialog.GetInfo())->GetContent().GetText()));
        dialog.Close(MModalValue::Ok);
    };
    gui_test::DialogScript script(test.windows, {{"Error", answer}, {"Error", answer}});
    editing.LoadPointImages(&window);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Cannot find requested resource (eqeqpoint3).");
    EXPECT_NE(messages[1].find("No TGA header present."), std::string::npos) << messages[1];
    for (int32_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const MBitmap& image = editing.GetPointImage(n - 1);
        if (n == 3 || n == 5) {
            EXPECT_EQ(image.GetWidth(), 0);
            continue;
        }
        ASSERT_EQ(image.GetWidth(), 1);
        ExpectPointColor(image.GetPixel(0, 0), EqualizerPointColor(n), 3);
    }
}

// Our drawing is pure red in hue, so colouring gives the band colour's hue
// and saturation at every opaque pixel; each band's image differs.
TEST_F(EqualizerPointImages, OurDrawingTakesTheBandHue)
{
    std::vector<std::pair<std::string, std::string>> resources;
    for (int32_t n = 1; n <= 6; ++n) {
        MBitmap drawn;
        DrawEqualizerPointImage(drawn, n);
        std::vector<MColor> pixels;
        for (int32_t x = 0; x < drawn.GetWidth(); ++x)
            pixels.push_back(drawn.GetPixel(x, kEqualizerPointImageSize / 2));
        resources.push_back({Id(n), PointTestTGA(pixels)});
    }
    UseResources(PointTestBlob(resources));
    editing.LoadPointImages(&window);
    for (int32_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        uint8_t hue, saturation, value, h, s, v;
        MColor::ToHSV(EqualizerPointColor(n), hue, saturation, value);
        const MBitmap& image = editing.GetPointImage(n - 1);
        ASSERT_EQ(image.GetWidth(), kEqualizerPointImageSize);
        int32_t opaque = 0;
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const MColor c = image.GetPixel(x, 0);
            if (c.alpha != 255 || std::max({c.red, c.green, c.blue}) < 100)
                continue; // rim and pips
            ++opaque;
            MColor::ToHSV(c, h, s, v);
            EXPECT_NEAR(h, hue, 3) << x;
            EXPECT_NEAR(s, saturation, 3) << x;
        }
        EXPECT_GT(opaque, 5);
    }
    MBitmap first, other;
    DrawEqualizerPointImage(first, 1);
    DrawEqualizerPointImage(other, 6);
    int32_t differing = 0;
    for (int32_t y = 0; y < kEqualizerPointImageSize; ++y)
        for (int32_t x = 0; x < kEqualizerPointImageSize; ++x)
            differing += first.GetPixel(x, y).ToWord() != other.GetPixel(x, y).ToWord();
    EXPECT_GT(differing, 0);
}

TEST_F(EqualizerPointImages, TheGraphEditorsHelpIsTheModulesDocumentationEntry)
{
    std::vector<std::pair<std::string, std::string>> resources;
    for (int32_t n = 1; n <= 6; ++n)
        resources.push_back({Id(n), PointTestTGA({kPointTestGrey})});
    UseResources(PointTestBlob(resources));
    const std::filesystem::path folder = ToUTF8(MModule::GetDocumentationFolder(MGetModule()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "E_EqGraph.txt") << "Drag a band to move it.";

    MGraphEditor* editor = new MGraphEditor(&window, "EqEditor");
    MGraph graphs[5];
    for (int32_t i = 0; i < 5; ++i)
        editing.graphs[i] = &graphs[i];
    editing.PrepareGraphEditor(editor);
    EXPECT_EQ(ToUTF8(editor->GetHelp()), "Drag a band to move it.");
    EXPECT_TRUE(editing.ArePointImagesLoaded());
}

} // namespace
