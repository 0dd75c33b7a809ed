// The preset buttons each owner gets, in order, with their widths and the
// flags that mark the last button of a group, with and without the word
// list that adds "PresetSave" and "PresetCreate".

#include "dsp/MADSR.h"
#include "dsp/MEnvelope.h"
#include "dsp/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MColorEditor.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/styles/MStyleConfiguration.h"
#include "presets/MColorEditorPresets.h"
#include "presets/MEnvelopeGraphPresets.h"
#include "presets/MSignalGeneratorWindowPresets.h"
#include "presets/MStepSequencePresets.h"
#include "presets/instances/MADSRPresets.h"
#include "presets/instances/MSignalGeneratorPresets.h"
#include "presets/instances/MStylePresets.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

// The ids of the preset buttons; any other caption button of a control is left out of a row.
const std::set<std::string> kPresetBarRowIds = {"Random",     "PresetsButton", "PresetPrevious", "PresetNext",
                                                "PresetRandom", "PresetSave",  "PresetCreate",   "Copy",
                                                "Paste"};

std::string PresetBarRowText(const MString& text)
{
    // A buffer without a pointer gives an empty string; the length is the buffer's count.
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// The preset buttons of a caption: "id", then "=width" for a fixed width,
// "~" without the display flag, "|" for the group's last button.
std::string PresetBarRow(const MControl& control)
{
    std::string row;
    for (int32_t i = 0; i < control.GetCaptionButtonCount(); ++i) {
        const MCaptionButton& button = *control.GetCaptionButton(i);
        const std::string id = PresetBarRowText(button.GetName());
        // Buttons outside the preset set add nothing to the row.
        if (!kPresetBarRowIds.count(id))
            continue;
        row += row.empty() ? "" : " ";
        row += id;
        // Only a button without AutoDetectSize shows its minimal width, e.g. the presets button as
        // "PresetsButton=160".
        if (!(button.GetFlags() & MCaptionButton::AutoDetectSize))
            row += "=" + std::to_string(button.GetMinimalSize().x);
        // A button without the Display flag gets "~", as the presets button does for every owner.
        if (!(button.GetFlags() & MCaptionButton::Display))
            row += "~";
        // Bordered marks a group's last button, so "PresetRandom|" ends the step buttons.
        if (button.GetFlags() & MCaptionButton::Bordered)
            row += "|";
    }
    return row;
}

void PresetBarRowsWriteWordList(const std::string& path)
{
    // Creates the parent folders first so the file can be opened; the assertion fails the test if
    // the file was not written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "first line\nalpha\nbeta\n";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
}

// What one owner shows: it builds itself and answers the control whose
// caption holds the bar (kept alive by the returned holder).
struct PresetBarOwner {
    const char* name;
    // Returns the control whose caption holds the bar; a control made without a parent is put in
    // held, which keeps it alive for the check.
    std::function<MControl*(MControl& window, std::unique_ptr<MControl>& held)> build;
    // The expected row before the word list exists, and with it.
    const char* withoutWordList;
    const char* withWordList;
};

}  // namespace

class PresetBarRowsTest : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        // A real window serves as parent for the owners built on it.
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {400, 400}, false);
        // Each owner kind's presets are installed, so every owner below builds its preset bar.
        InstallColorEditorPresets();
        InstallEnvelopeGraphPresets();
        InstallStepSequencePresets();
        InstallSignalGeneratorWindowPresets();
        InstallADSRPresets();
        InstallSignalGeneratorPresets();
        InstallStylePresets();
        // The style is loaded from the test's style file and measured, for the style configuration
        // owner.
        file.LoadInto(style);
        style.ComputeMetrics(nullptr);
    }
    void TearDown() override
    {
        // The window goes first, then every presets maker is cleared and the style defaults reset,
        // so no later test builds a preset bar from them.
        window.reset();
        MColorEditor::SetPresetsMaker(nullptr);
        MEnvelopeEditorControl::SetPresetsMaker(nullptr);
        MStepSequencerEditor::SetPresetsMaker(nullptr);
        MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(nullptr);
        MSignalGeneratorEditorAdvanced::SetPresetsMaker(nullptr);
        MADSREditor::SetPresetsMaker(nullptr);
        MSignalGeneratorEditor::SetPresetsMaker(nullptr);
        MInstallStyleSchemeButtons(nullptr);
        MBaseStyle::SetDefaultPresetSource(nullptr);
        DataFoldersTest::TearDown();
    }

    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "owner");
    // Data the editors are bound to, kept in the fixture so it outlives them.
    MEnvelope envelope{0, 1, 0, 1};
    float steps[32] = {};
    // Four of the 32 steps are in use.
    int32_t stepCount = 4;
    MSignalGenerator generator;
    MADSR adsr;
    styles_test::StyleFile file;
    styles_test::FlatStyle style;
};

TEST_F(PresetBarRowsTest, EachOwnersButtonsWithAndWithoutTheWordList)
{
    // Without the word list: three groups, the random button alone, the presets button with its
    // step buttons, and Copy with Paste; the word list adds PresetSave and PresetCreate to the
    // middle group.
    constexpr const char* kFull = "Random| PresetsButton=160~ PresetPrevious PresetNext PresetRandom| Copy Paste|";
    constexpr const char* kFullWords =
        "Random| PresetsButton=160~ PresetPrevious PresetNext PresetRandom PresetSave PresetCreate| Copy Paste|";
    const PresetBarOwner owners[] = {
        {"colour editor", [](MControl& w, std::unique_ptr<MControl>&) -> MControl* { return new MColorEditor(&w, "c"); },
         kFull, kFullWords},
        {"envelope control",
         [&](MControl& w, std::unique_ptr<MControl>&) -> MControl* {
             // The envelope control keeps its presets button at automatic width and has neither
             // Random nor Copy and Paste.
             return new MEnvelopeEditorControl(&w, "e", &envelope, 0);
         },
         "PresetsButton~ PresetPrevious PresetNext PresetRandom|",
         "PresetsButton~ PresetPrevious PresetNext PresetRandom PresetSave PresetCreate|"},
        {"envelope window",
         [&](MControl&, std::unique_ptr<MControl>& held) -> MControl* {
             held = std::make_unique<MEnvelopeEditor>("EnvelopeEditor", "Envelope", &envelope);
             return held.get();
         },
         "PresetsButton=160~ PresetPrevious PresetNext PresetRandom| Copy Paste|",
         "PresetsButton=160~ PresetPrevious PresetNext PresetRandom PresetSave PresetCreate| Copy Paste|"},
        {"step sequencer",
         [&](MControl&, std::unique_ptr<MControl>& held) -> MControl* {
             held = std::make_unique<MStepSequencerEditor>("EnvelopeStepSequencerEditor", "Step sequencer", &stepCount,
                                                           steps, 2, nullptr, nullptr);
             return held.get();
         },
         kFull, kFullWords},
        {"harmonics generator",
         [&](MControl&, std::unique_ptr<MControl>& held) -> MControl* {
             // The harmonics generator, like the advanced settings below, is built without a
             // parent and held.
             held = std::make_unique<MSignalGeneratorEditorHarmonicsGenerator>(&generator, nullptr, 0);
             return held.get();
         },
         kFull, kFullWords},
        {"advanced settings",
         [&](MControl&, std::unique_ptr<MControl>& held) -> MControl* {
             held = std::make_unique<MSignalGeneratorEditorAdvanced>(&generator, nullptr, 0);
             return held.get();
         },
         kFull, kFullWords},
        {"ADSR editor",
         [&](MControl& w, std::unique_ptr<MControl>&) -> MControl* {
             return new MADSREditor(&w, "ADSR", &adsr, false, 0, nullptr);
         },
         kFull, kFullWords},
        {"signal-generator editor",
         [&](MControl& w, std::unique_ptr<MControl>&) -> MControl* {
             return new MSignalGeneratorEditor(&w, "generator", &generator, false, 0, -1);
         },
         kFull, kFullWords},
        {"style configuration",
         [&](MControl&, std::unique_ptr<MControl>& held) -> MControl* {
             // The bar sits on the configuration's "colors" part, so the whole configuration is
             // held while only the part is checked.
             auto configuration = std::make_unique<MTexturedStyleConfiguration>(nullptr, &style);
             MControl* colors = configuration->FindPart("colors");
             held = std::move(configuration);
             return colors;
         },
         "PresetsButton=160~ PresetPrevious PresetNext PresetRandom|",
         "PresetsButton=160~ PresetPrevious PresetNext PresetRandom PresetSave PresetCreate|"},
    };
    // The first pass runs before the word list is written, the second after it.
    for (const bool words : {false, true}) {
        for (const PresetBarOwner& owner : owners) {
            std::unique_ptr<MControl> held;
            MControl* control = owner.build(*window, held);
            ASSERT_NE(control, nullptr) << owner.name;
            EXPECT_EQ(PresetBarRow(*control), words ? owner.withWordList : owner.withoutWordList)
                << owner.name << (words ? " with the word list" : " without it");
            // Controls built on the window as parent are deleted here; held ones are freed when
            // held goes out of scope.
            if (!held)
                delete control;
        }
        // The word list sits beside every presets file of the user.
        PresetBarRowsWriteWordList(PresetBarRowText(ADSRPresetManager(adsr).GetWordListPath()));
    }
}

TEST_F(PresetBarRowsTest, TheWordListCountsOnlyWhenTheBarIsBuilt)
{
    // The editor's bar is built before the word list exists; writing the file afterwards leaves
    // the row as it was, without PresetSave.
    auto* editor = new MADSREditor(window.get(), "ADSR", &adsr, false, 0, nullptr);
    const std::string before = PresetBarRow(*editor);
    PresetBarRowsWriteWordList(PresetBarRowText(ADSRPresetManager(adsr).GetWordListPath()));
    EXPECT_EQ(PresetBarRow(*editor), before);
    EXPECT_EQ(before.find("PresetSave"), std::string::npos);
}
