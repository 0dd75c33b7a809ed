// The presets of the signal generator's harmonics generator and advanced
// settings windows: names and caption buttons, a presets file round trip
// that xmllint reads, and what loading and the random preset do to the
// window's sample.

#include "presets/MSignalGeneratorWindowPresets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MBuffer.h"
#include "dsp/MAudioSample.h"
#include "dsp/MSignalGenerator.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// An owned copy: an MString made from a char pointer only borrows it.
MString GeneratorPresetsOwned(const std::string& text)
{
    // The length is passed explicitly, so the copy is taken from the string's own bytes and size
    // rather than by scanning for a terminator.
    return MString::From8Bit(text.c_str(), static_cast<int32_t>(text.size()));
}

std::string GeneratorPresetsText(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    // A null buffer pointer is turned into an empty string; otherwise the byte count sets the
    // length.
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// A mono 16-bit PCM WAV of a ramp, written byte by byte.
void GeneratorPresetsWriteWav(const std::string& path, int32_t frames)
{
    std::vector<uint8_t> bytes;
    // Writes the low `size` bytes of value least significant first, the little-endian order WAV
    // fields use; for example, put(44100, 4) appends 0x44, 0xAC, 0x00, 0x00.
    auto put = [&](uint32_t value, int32_t size) {
        for (int32_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // Each 16-bit mono frame takes two bytes, so 1000 frames give 2000 data bytes.
    const uint32_t data = static_cast<uint32_t>(frames) * 2;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8
    // for the data chunk header, then the data. With 1000 frames this is 36 + 2000 = 2036.
    put(36 + data, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);         // PCM
    put(1, 2);         // mono
    put(44100, 4);     // rate
    put(44100 * 2, 4); // bytes per second
    put(2, 2);         // block
    put(16, 2);        // bits
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (int32_t i = 0; i < frames; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>((i % 100 - 50) * 400)), 2);
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT here returns only from this helper, so the calling test still goes on.
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The file's round trip is well formed XML by xmllint.
void GeneratorPresetsExpectWellFormed(MPresetManagerBase& manager, const char* fileName)
{
    const std::string file = GeneratorPresetsText(manager.GetPresetsFilePath());
    // The presets file path must contain the given name, which is the manager's name followed by
    // "presets.xml".
    EXPECT_NE(file.find(fileName), std::string::npos) << file;
    // Exit status 0 means xmllint parsed the file; its messages are discarded. If xmllint cannot
    // be run, the status is also nonzero and the expectation fails.
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()), 0) << file;
}

} // namespace

// Windows over one generator with the user's data folder in a temporary home
// (outside the anonymous namespace: the tests derive from it).
class GeneratorWindowPresetsTest : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        // Every test in this fixture starts with both makers installed, so windows opened
        // afterwards get presets unless a test clears the makers first.
        InstallSignalGeneratorWindowPresets();
    }
    void TearDown() override
    {
        // The editors are released first, while the generator they were given and the temporary
        // home still exist. Clearing the makers afterwards keeps them from reaching the next test.
        harmonics.reset();
        advanced.reset();
        MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(nullptr);
        MSignalGeneratorEditorAdvanced::SetPresetsMaker(nullptr);
        DataFoldersTest::TearDown();
    }
    MHarmonicsGeneratorPresetManager* OpenHarmonics()
    {
        harmonics = std::make_unique<MSignalGeneratorEditorHarmonicsGenerator>(&generator, nullptr, 0);
        // Each call replaces any earlier window. The dynamic_cast yields nullptr when no maker is
        // installed or when the window's presets are of another type.
        return dynamic_cast<MHarmonicsGeneratorPresetManager*>(harmonics->GetPresets());
    }
    MGeneratorAdvancedPresetManager* OpenAdvanced()
    {
        advanced = std::make_unique<MSignalGeneratorEditorAdvanced>(&generator, nullptr, 0);
        return dynamic_cast<MGeneratorAdvancedPresetManager*>(advanced->GetPresets());
    }

    // Members are destroyed in reverse order, so the editors go before the generator they point
    // at, and both go before the test window support.
    gui_test::TestWindows windows;
    MSignalGenerator generator;
    std::unique_ptr<MSignalGeneratorEditorHarmonicsGenerator> harmonics;
    std::unique_ptr<MSignalGeneratorEditorAdvanced> advanced;
};

TEST_F(GeneratorWindowPresetsTest, WithoutTheMakerTheWindowsHaveNoPresets)
{
    // This undoes what SetUp installed, so both windows are built without presets.
    MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(nullptr);
    MSignalGeneratorEditorAdvanced::SetPresetsMaker(nullptr);
    EXPECT_EQ(OpenHarmonics(), nullptr);
    EXPECT_EQ(OpenAdvanced(), nullptr);
    // With no presets the window adds no caption buttons, while a presets window has at least 4.
    EXPECT_EQ(harmonics->GetCaptionButtonCount(), 0);
}

TEST_F(GeneratorWindowPresetsTest, HarmonicsPresetsRoundTripAndReadTheSampleAgain)
{
    MHarmonicsGeneratorPresetManager* presets = OpenHarmonics();
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MSignalGeneratorEditorHarmonicsGenerator>& manager = presets->GetManager();
    EXPECT_EQ(manager.GetName(), MString("MSignalGenerator_HarmonicGenerator"));
    EXPECT_EQ(manager.GetOwner(), harmonics.get());
    EXPECT_NE(manager.GetPresetsButton(), nullptr);
    EXPECT_GE(harmonics->GetCaptionButtonCount(), 4);

    const std::string wav = Path("home") + "/ramp.wav";
    GeneratorPresetsWriteWav(wav, 1000);
    generator.mode = SignalGeneratorModeHarmonics;
    generator.slope = -0.25;
    generator.seed = 77;
    generator.sampleFilePath = GeneratorPresetsOwned(wav);
    ASSERT_TRUE(manager.AddPreset("With a sample"));
    // gone.wav is never written, so this second preset records a path that does not exist.
    generator.sampleFilePath = GeneratorPresetsOwned((Path("home") + "/gone.wav"));
    ASSERT_TRUE(manager.AddPreset("Without its sample"));
    GeneratorPresetsExpectWellFormed(manager, "MSignalGenerator_HarmonicGeneratorpresets.xml");

    // Presets are listed in the order they were added, which the name checks below confirm.
    MXMLItem* first = manager.GetPresets().FindFirstSubItem("preset");
    ASSERT_NE(first, nullptr);
    MXMLItem* second = first->GetNextSibling();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->GetAttribute("name", MString()), MString("With a sample"));
    ASSERT_EQ(second->GetAttribute("name", MString()), MString("Without its sample"));
    MXMLItem settings;
    manager.DecodePresetSettings(*first, settings);
    // The harmonics generator's attributes on the preset itself, nothing of the rest.
    EXPECT_EQ(settings.FindFirstSubItem("Harmonics"), nullptr);
    EXPECT_EQ(settings.FindAttribute("Mode"), nullptr);
    // The exact comparison holds because -0.25 is exactly representable as a double.
    EXPECT_EQ(settings.GetAttribute("Slope", MString()).ToDouble(), -0.25);
    EXPECT_EQ(settings.GetAttribute("Seed", MString()), MString("77"));
    EXPECT_EQ(settings.GetAttribute("SampleFilePath", MString()), GeneratorPresetsOwned(wav));

    // The values are changed before applying, so the checks that follow can only pass if the
    // preset wrote them back.
    generator.slope = 0.5;
    generator.seed = 1;
    ASSERT_TRUE(manager.ApplyPreset(*first, nullptr));
    EXPECT_EQ(generator.slope, -0.25);
    EXPECT_EQ(generator.seed, 77u);
    // 1000 frames were written to the file, and loading the preset reads the file again from its
    // stored path.
    EXPECT_EQ(generator.GetSourceSample().GetLength(), 1000) << "the sample is read again from its path";
    EXPECT_TRUE(harmonics->GetSampleEditor()->IsVisible());

    // The preset whose file is missing empties the sample and hides both the sample editor and the
    // log.
    ASSERT_TRUE(manager.ApplyPreset(*second, nullptr));
    EXPECT_EQ(generator.GetSourceSample().GetLength(), 0) << "a missing file leaves the sample empty";
    EXPECT_FALSE(harmonics->GetSampleEditor()->IsVisible());
    EXPECT_FALSE(harmonics->GetLog()->IsVisible());
}

TEST_F(GeneratorWindowPresetsTest, TheRandomHarmonicsPresetDropsTheLoadedSample)
{
    const std::string wav = Path("home") + "/ramp.wav";
    GeneratorPresetsWriteWav(wav, 500);
    // The path is set before the window opens, so the window is built with the 500-frame sample
    // already read in.
    generator.sampleFilePath = GeneratorPresetsOwned(wav);
    ASSERT_NE(OpenHarmonics(), nullptr);
    ASSERT_EQ(generator.GetSourceSample().GetLength(), 500);
    ASSERT_TRUE(harmonics->GetAveragingControl()->IsVisible());
    const uint64_t seed = generator.seed;
    // The random-settings hook is called directly on the window instead of going through the
    // presets menu.
    MPresetOwnerTraits<MSignalGeneratorEditorHarmonicsGenerator>::PostProcessRandomSettings(*harmonics);
    EXPECT_NE(generator.seed, seed) << "new random settings";
    EXPECT_EQ(generator.GetSourceSample().GetLength(), 0);
    EXPECT_FALSE(harmonics->GetAveragingControl()->IsVisible());
    EXPECT_FALSE(harmonics->GetSampleEditor()->IsVisible());
}

TEST_F(GeneratorWindowPresetsTest, AdvancedPresetsRoundTrip)
{
    MGeneratorAdvancedPresetManager* presets = OpenAdvanced();
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MSignalGeneratorEditorAdvanced>& manager = presets->GetManager();
    EXPECT_EQ(manager.GetName(), MString("MSignalGenerator_AdvancedSettings"));
    EXPECT_EQ(manager.GetOwner(), advanced.get());
    EXPECT_GE(advanced->GetCaptionButtonCount(), 4);

    generator.skew = 0.5;
    generator.harmonicLevels[3] = -0.75;
    generator.harmonicPhases[6] = 0.25;
    generator.transformEnabled = true;
    ASSERT_TRUE(manager.AddPreset("Skewed"));
    GeneratorPresetsExpectWellFormed(manager, "MSignalGenerator_AdvancedSettingspresets.xml");

    // Everything is reset to zero before applying, so each value checked afterwards must come from
    // the stored preset.
    generator.skew = 0;
    generator.harmonicLevels[3] = 0;
    generator.harmonicPhases[6] = 0;
    generator.transformEnabled = false;
    MXMLItem* preset = manager.GetPresets().FindFirstSubItem("preset");
    ASSERT_NE(preset, nullptr);
    ASSERT_TRUE(manager.ApplyPreset(*preset, nullptr));
    EXPECT_EQ(generator.skew, 0.5);
    EXPECT_EQ(generator.harmonicLevels[3], -0.75);
    EXPECT_EQ(generator.harmonicPhases[6], 0.25);
    EXPECT_TRUE(generator.transformEnabled);
}

// The "Custom sample" panel follows the loaded preset: live after a preset
// with a custom sample, switched off after one without, whichever the
// window showed before.
TEST_F(GeneratorWindowPresetsTest, TheCustomSamplePanelFollowsTheLoadedPreset)
{
    MGeneratorAdvancedPresetManager* presets = OpenAdvanced();
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MSignalGeneratorEditorAdvanced>& manager = presets->GetManager();
    MControl* panel = advanced->GetCustomSamplePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsEnabled()) << "a new generator holds no custom sample";

    // This preset is saved while the generator still has no custom sample.
    ASSERT_TRUE(manager.AddPreset("Without"));
    const std::string wav = Path("home") + "/period.wav";
    GeneratorPresetsWriteWav(wav, 600);
    advanced->LoadCustomSample(GeneratorPresetsOwned(wav));
    generator.customSampleDepth = 0.5;
    ASSERT_TRUE(panel->IsEnabled());
    ASSERT_TRUE(manager.AddPreset("With"));

    struct Case {
        const char* preset;
        bool custom;
    };
    // Applying these in order steps the panel from on to off, off to on, on to on and on to off.
    // The first case starts from on because a custom sample was loaded just above.
    const Case cases[] = {{"Without", false}, {"With", true}, {"With", true}, {"Without", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        MXMLItem* preset = manager.GetPresets().FindFirstSubItem("preset");
        // A linear search by the name attribute; it ends at nullptr if no preset matches.
        while (preset && preset->GetAttribute("name", MString()) != MString(c.preset))
            preset = preset->GetNextSibling();
        ASSERT_NE(preset, nullptr);
        ASSERT_TRUE(manager.ApplyPreset(*preset, nullptr));
        EXPECT_EQ(generator.customSampleEnabled, c.custom);
        EXPECT_EQ(panel->IsEnabled(), c.custom);
    }
}
