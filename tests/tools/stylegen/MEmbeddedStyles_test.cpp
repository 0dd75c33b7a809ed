// The libraries carry our styles: the blob registered at load time holds the
// generated files byte for byte, a module made from it finds the styles with
// no styles folder anywhere, and both built libraries hold that same blob
// (read back from their section by objcopy).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dsp/MEqualizerBase.h"
#include "graphics/MBitmap.h"
#include "gui/graphs/equaliser/MEqualizerBandEditing.h"
#include "gui/graphs/equaliser/MEqualizerPointImages.h"
#include "gui/styles/MTexturedStyle.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "io/MXMLItem.h"
#include "tests/support/gui/TestWindows.h"
#include "tools/stylegen/MEmbeddedStyles.h"

namespace {

// In one read: megabytes a character at a time take seconds under the sanitizers.
std::string EmbeddedReadFile(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::string bytes(error ? 0 : size_t(size), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

std::string EmbeddedText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += char(text.GetChar(i) & 0xFF);
    return out;
}

const char* const kEmbeddedStyleFiles[] = {"Default.mstyle", "Minimalistic.mstyle", "settings.xml"};

// The module of this process, made from the registered blob, for one test.
class EmbeddedStylesModule : public ::testing::Test {
protected:
    void SetUp() override { EnsureModuleInstance(); }
    void TearDown() override { ReleaseModuleInstance(); }
    gui_test::TemporaryHome fHome;
};

TEST_F(EmbeddedStylesModule, ResourcesAreTheGeneratedFiles)
{
    MModule* module = MGetModule();
    ASSERT_NE(module, nullptr);
    MResources& resources = module->GetResources();
    EXPECT_EQ(resources.GetCount(), 3 + kEqualizerPointImageCount);
    for (const char* name : kEmbeddedStyleFiles) {
        SCOPED_TRACE(name);
        const MBuffer bytes = resources.Find(MString("MTexturedStyles/") + name).ReadBytes();
        const std::string expected = EmbeddedReadFile(std::filesystem::path(KESTRUNE_STYLES_DIR) / name);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(std::string(bytes.GetBytes(), size_t(bytes.GetSize())) == expected);
    }
}

// No shared and no user styles folder: the styles come out of the library
// into the user's folder, and both load by name and by screen size.
TEST_F(EmbeddedStylesModule, StylesLoadWithNoStylesFolder)
{
    const std::filesystem::path folder = fHome.GetRoot() / "data" / "Vantrel" / "MTexturedStyles";
    ASSERT_FALSE(std::filesystem::exists(folder));
    struct Case {
        const char* asked;
        const char* loaded;
    };
    // The headless screen (1024 x 748) is small: "settings.xml" picks Minimalistic.
    const Case cases[] = {{"Default", "Default"}, {"Missing", "Minimalistic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        MTexturedStyle style;
        EXPECT_EQ(EmbeddedText(style.GetStylesFolder()), folder.string());
        MXMLItem record;
        if (*c.asked)
            record.SetAttribute("Style", c.asked);
        style.Load(record);
        EXPECT_EQ(EmbeddedText(style.GetStyleName()), c.loaded);
        EXPECT_GT(style.GetResources().GetCount(), 100);
    }
    for (const char* name : kEmbeddedStyleFiles)
        EXPECT_EQ(EmbeddedReadFile(folder / name), EmbeddedReadFile(std::filesystem::path(KESTRUNE_STYLES_DIR) / name));
}

// The equaliser finds its six point images among the module's resources,
// each our drawing coloured with its band's colour.
TEST_F(EmbeddedStylesModule, EqualizerPointImagesLoadColoured)
{
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MEqualizerBase equalizer{true, true};
    MEqualizerBandEditing editing{equalizer};
    editing.LoadPointImages(&window);
    for (int32_t n = 1; n <= kEqualizerPointImageCount; ++n) {
        SCOPED_TRACE(n);
        MBitmap drawn;
        DrawEqualizerPointImage(drawn, n);
        drawn.Colorize(EqualizerPointColor(n), false, false);
        const MBitmap& image = editing.GetPointImage(n - 1);
        ASSERT_EQ(image.GetWidth(), kEqualizerPointImageSize);
        ASSERT_EQ(image.GetHeight(), kEqualizerPointImageSize);
        int32_t differing = 0;
        for (int32_t y = 0; y < kEqualizerPointImageSize; ++y)
            for (int32_t x = 0; x < kEqualizerPointImageSize; ++x)
                differing += image.GetPixel(x, y).ToWord() != drawn.GetPixel(x, y).ToWord();
        EXPECT_EQ(differing, 0);
        // Inside the disc the band's hue shows.
        const MColor centre = image.GetPixel(1, kEqualizerPointImageSize / 2);
        uint8_t hue, s, v, expectedHue;
        MColor::ToHSV(centre, hue, s, v);
        MColor::ToHSV(EqualizerPointColor(n), expectedHue, s, v);
        EXPECT_NEAR(hue, expectedHue, 3);
    }
}

// Both product libraries hold the blob this process registered.
TEST(EmbeddedStylesLibraries, CarryTheBlobInTheirSection)
{
    const MEmbeddedBytes own = MGetEmbeddedStyles();
    ASSERT_GT(own.size, 1000000);
    const std::string expected(static_cast<const char*>(own.bytes), size_t(own.size));
    EXPECT_TRUE(expected == EmbeddedReadFile(KESTRUNE_STYLE_BLOB));
    gui_test::TemporaryHome home;
    for (const char* library : {KESTRUNE_VST2_LIBRARY, KESTRUNE_VST3_BINARY}) {
        SCOPED_TRACE(library);
        const std::filesystem::path out = home.GetRoot() / "section.bin";
        const std::string command =
            std::string("objcopy -O binary --only-section=.kestrune_resources '") + library + "' '" + out.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(EmbeddedReadFile(out) == expected);
    }
}

}  // namespace
