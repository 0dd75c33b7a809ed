/*
 * Runs the same checks over every preset manager kind as one typed test suite. The fixture makes
 * up to two objects of a kind on first use, each with its own owner and manager. Each test changes
 * the owner through the kind's two variants, stores presets and compares the kind's Settings
 * string after applying them. The presets file is read by an outside Python process to check the
 * root's name, the compressed flag and the inflated payload, and each derived name is checked
 * against the kind's row in kPresetInstanceNames.
 */
#pragma once
// The checks every preset manager instance passes, as one typed test over
// the instances' kinds. A kind builds its owner headless in the test's
// temporary home and reaches its manager:
//
//   struct MyKind {
//       static constexpr const char* kName = "MyName";  // the manager's name
//       MyKind();                                        // owner and manager
//       MPresetManagerBase& Manager();
//       void Change(int variant);      // 1 and 2: two different settings
//       std::string Settings();        // what a preset must give back
//   };
//
// A later instance adds its kind to a type list and instantiates the suite:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, PresetInstanceSuite, ::testing::Types<MyKind>);
// and adds its row to kPresetInstanceNames.

#include "core/MBuffer.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerBase.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

// The names a manager derives from its name: its presets file, the root
// of a file it wrote first, its preset window's id, its clipboard element.
struct PresetInstanceNames {
    const char* name;
    const char* file;
    const char* root;
    const char* window;
    const char* clipboard;
};

// One row per manager name; the other fields follow a fixed pattern, e.g. "MADSR" gives
// "MADSRpresets.xml", root "MADSRpresets", window "Presets_MADSR" and clipboard element "MADSR".
inline constexpr PresetInstanceNames kPresetInstanceNames[] = {
    {"Test", "Testpresets.xml", "Testpresets", "Presets_Test", "Test"},
    {"mcolor", "mcolorpresets.xml", "mcolorpresets", "Presets_mcolor", "mcolor"},
    {"menvelope", "menvelopepresets.xml", "menvelopepresets", "Presets_menvelope", "menvelope"},
    {"MStepSequence", "MStepSequencepresets.xml", "MStepSequencepresets", "Presets_MStepSequence", "MStepSequence"},
    {"MSignalGenerator_HarmonicGenerator", "MSignalGenerator_HarmonicGeneratorpresets.xml",
     "MSignalGenerator_HarmonicGeneratorpresets", "Presets_MSignalGenerator_HarmonicGenerator",
     "MSignalGenerator_HarmonicGenerator"},
    {"MSignalGenerator_AdvancedSettings", "MSignalGenerator_AdvancedSettingspresets.xml",
     "MSignalGenerator_AdvancedSettingspresets", "Presets_MSignalGenerator_AdvancedSettings",
     "MSignalGenerator_AdvancedSettings"},
    {"MADSR", "MADSRpresets.xml", "MADSRpresets", "Presets_MADSR", "MADSR"},
    {"MSignalGenerator", "MSignalGeneratorpresets.xml", "MSignalGeneratorpresets", "Presets_MSignalGenerator",
     "MSignalGenerator"},
    {"StyleSettings_Suite", "StyleSettings_Suitepresets.xml", "StyleSettings_Suitepresets",
     "Presets_StyleSettings_Suite", "StyleSettings_Suite"},
    {"GroupFilter", "GroupFilterpresets.xml", "GroupFilterpresets", "Presets_GroupFilter", "GroupFilter"},
    {"TestruneMultiParameter", "TestruneMultiParameterpresets.xml", "TestruneMultiParameterpresets",
     "Presets_TestruneMultiParameter", "TestruneMultiParameter"},
    {"TestruneArpeggiator", "TestruneArpeggiatorpresets.xml", "TestruneArpeggiatorpresets",
     "Presets_TestruneArpeggiator", "TestruneArpeggiator"},
    {"TestruneModulatorParameters", "TestruneModulatorParameterspresets.xml", "TestruneModulatorParameterspresets",
     "Presets_TestruneModulatorParameters", "TestruneModulatorParameters"},
    {"Oscillane", "Oscillanepresets.xml", "Oscillanepresets", "Presets_Oscillane", "Oscillane"},
    {"Oscillanes", "Oscillanespresets.xml", "Oscillanespresets", "Presets_Oscillanes", "Oscillanes"},
    {"Testrune", "Testrunepresets.xml", "Testrunepresets", "Presets_Testrune", "Testrune"},
};

inline std::string PresetSuiteText(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// A linear search by name; nullptr when the kind has no row, which the names test reports as a
// failed assertion.
inline const PresetInstanceNames* PresetSuiteNamesOf(const std::string& name)
{
    for (const PresetInstanceNames& row : kPresetInstanceNames)
        if (name == row.name)
            return &row;
    return nullptr;
}

// Python reads the presets file: the root's name, the first preset's
// "compressed" and its payload inflated by zlib, one per line.
inline std::string PresetSuitePythonDecode(const std::string& file)
{
    // KESTRUNE_PYTHON3 is spliced in as the interpreter; the payload is hex text in the preset
    // element, decoded and inflated, with newlines turned into spaces so it stays the third line.
    // The path is passed in single quotes, and stderr is merged so a Python error shows up in the
    // assertion messages.
    const std::string command =
        KESTRUNE_PYTHON3 " -c \"import sys, zlib, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "p = r.find('preset'); print(r.tag); print(p.get('compressed')); "
        "print(zlib.decompress(bytes.fromhex(p.text.strip())).decode('utf-8').replace(chr(10), ' '))\" '" +
        file + "' 2>&1";
    // pclose is the pipe's deleter, so the pipe is closed however the function returns; reading
    // stops when fread returns 0.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, got);
    return out;
}

template <class Kind>
class PresetInstanceSuite : public DataFoldersTest {
protected:
    void TearDown() override
    {
        // The second object is freed before the first, the reverse of the order the tests create
        // them in, and both before the base fixture's teardown.
        second.reset();
        first.reset();
        DataFoldersTest::TearDown();
    }
    // Creates the kind on first call only, so a test that needs one owner never builds the second.
    Kind& First()
    {
        if (!first)
            first = std::make_unique<Kind>();
        return *first;
    }
    Kind& Second()
    {
        if (!second)
            second = std::make_unique<Kind>();
        return *second;
    }

    gui_test::TestWindows windows;
    std::unique_ptr<Kind> first;
    std::unique_ptr<Kind> second;
};

TYPED_TEST_SUITE_P(PresetInstanceSuite);

TYPED_TEST_P(PresetInstanceSuite, StoreThenApplyGivesTheSettingsBackCompressedAndPlain)
{
    TypeParam& kind = this->First();
    MPresetManagerBase& manager = kind.Manager();
    kind.Change(1);
    const std::string stored = kind.Settings();
    // The preset stores variant 1; switching to variant 2 must change Settings, or the later
    // comparisons would prove nothing.
    ASSERT_TRUE(manager.AddPreset("First"));
    kind.Change(2);
    ASSERT_NE(kind.Settings(), stored) << "the two variants must differ";

    // The file as Python's zlib reads it: a compressed preset whose payload
    // is the settings, which the owner takes as a plain element.
    const std::string decoded = PresetSuitePythonDecode(PresetSuiteText(manager.GetPresetsFilePath()));
    // The decoded text is root, compressed flag and payload, one per line; the flag is what lies
    // between the first and second newline.
    const size_t firstLine = decoded.find('\n');
    const size_t secondLine = decoded.find('\n', firstLine + 1);
    ASSERT_NE(secondLine, std::string::npos) << decoded;
    EXPECT_EQ(decoded.substr(firstLine + 1, secondLine - firstLine - 1), "1") << decoded;
    MXMLItem plain;
    // The rest of the output, the payload, parses as XML.
    ASSERT_TRUE(LoadText(plain, decoded.substr(secondLine + 1))) << decoded;
    // The parsed payload takes the element name of a preset before it is applied as a plain,
    // uncompressed one.
    plain.name = "preset";
    ASSERT_TRUE(manager.ApplyPreset(plain, nullptr));
    EXPECT_EQ(kind.Settings(), stored) << "plain";

    // Back to variant 2 so the compressed preset in memory has something to restore.
    kind.Change(2);
    MXMLItem* preset = manager.GetPresets().FindFirstSubItem("preset");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->GetAttribute("compressed", MString()), MString("1"));
    ASSERT_TRUE(manager.ApplyPreset(*preset, nullptr));
    EXPECT_EQ(kind.Settings(), stored) << "compressed";
}

TYPED_TEST_P(PresetInstanceSuite, NamesDerivedFromTheManagerName)
{
    TypeParam& kind = this->First();
    MPresetManagerBase& manager = kind.Manager();
    const PresetInstanceNames* names = PresetSuiteNamesOf(TypeParam::kName);
    ASSERT_NE(names, nullptr) << "a row for " << TypeParam::kName;
    EXPECT_EQ(PresetSuiteText(manager.GetName()), names->name);

    const std::string path = PresetSuiteText(manager.GetPresetsFilePath());
    const std::string file = names->file;
    // Guards the substr below; the path must end in "/" followed by the file name.
    ASSERT_GE(path.size(), file.size() + 1);
    EXPECT_EQ(path.substr(path.size() - file.size() - 1), "/" + file);
    kind.Change(1);
    ASSERT_TRUE(manager.AddPreset("Named"));
    const std::string decoded = PresetSuitePythonDecode(path);
    EXPECT_EQ(decoded.substr(0, decoded.find('\n')), names->root) << decoded;

    {
        // The view and its window live only in this block, ahead of the clipboard checks.
        MPresetWindowView view(manager);
        MPresetWindow* window = view.CreateWindow(nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(PresetSuiteText(window->GetId()), names->window);
    }

    // The test ends as skipped when copying to the clipboard fails.
    if (!manager.ClipboardCopy())
        GTEST_SKIP() << "no clipboard here";
    MXMLItem copied;
    MClipboard::GetXML(MPresetManagerBase::ClipboardDomainName(), copied);
    EXPECT_EQ(PresetSuiteText(copied.name), names->clipboard);
    // Variant 2 and variant 1 are recorded; the copy was taken at variant 1, so pasting while at
    // variant 2 must bring back variant 1.
    kind.Change(2);
    const std::string changed = kind.Settings();
    kind.Change(1);
    const std::string copiedSettings = kind.Settings();
    kind.Change(2);
    EXPECT_TRUE(manager.ClipboardPaste());
    EXPECT_EQ(kind.Settings(), copiedSettings);
    EXPECT_NE(kind.Settings(), changed);
}

TYPED_TEST_P(PresetInstanceSuite, TwoManagersOfOneKindSeeEachOthersSaves)
{
    TypeParam& one = this->First();
    TypeParam& other = this->Second();
    // Two kind objects mean two managers, but with the same kName they share one presets file.
    ASSERT_NE(&one.Manager(), &other.Manager());
    one.Change(1);
    const std::string fromOne = one.Settings();
    other.Change(2);
    // Read from the file before any save, it holds no preset.
    other.Manager().LoadPresets(false, nullptr);
    EXPECT_EQ(other.Manager().GetPresets().FindFirstSubItem("preset"), nullptr) << "no presets yet";
    ASSERT_TRUE(one.Manager().AddPreset("From one"));

    // The other reads the file again at its next step and applies the preset.
    ASSERT_TRUE(other.Manager().LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(other.Settings(), fromOne);
    EXPECT_EQ(PresetSuiteText(other.Manager().GetCurrentPreset().name), "From one");

    // Other now saves a preset of variant 2, and one must find both presets after rereading the
    // file.
    other.Change(2);
    ASSERT_TRUE(other.Manager().AddPreset("From other"));
    one.Manager().LoadPresets(false, nullptr);
    int32_t presets = 0;
    MXMLItem& document = one.Manager().GetPresets();
    // Counts only the top-level elements named "preset", so any folder is left out.
    for (int32_t i = 0; i < document.GetSubItemCount(); ++i)
        presets += document.GetSubItem(i)->name == "preset" ? 1 : 0;
    EXPECT_EQ(presets, 2);
}

// Registers the three tests; a kind runs them once it is instantiated.
REGISTER_TYPED_TEST_SUITE_P(PresetInstanceSuite, StoreThenApplyGivesTheSettingsBackCompressedAndPlain,
                            NamesDerivedFromTheManagerName, TwoManagersOfOneKindSeeEachOthersSaves);
