// What a step-sequencer preset holds and what reading one does, with and
// without the signal generator whose step types it edits; and what an
// advanced-settings preset does to the custom sample.

#include "dsp/MSignalGenerator.h"
#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "io/MXMLItem.h"
#include "presets/MSignalGeneratorWindowPresets.h"
#include "presets/MStepSequencePresets.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string StepTablesText(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    // An empty buffer may give a null pointer, which would be undefined for std::string, so it is
    // read as an empty string.
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

}  // namespace

// Holds one editor at a time, over either the generator's step arrays or the fixture's own values
// and count; both outlive the editor.
class StepSequencePresetTablesTest : public DataFoldersTest {
protected:
    void TearDown() override
    {
        // The editor is destroyed before the base tear-down runs, not later with the other
        // members.
        window.reset();
        DataFoldersTest::TearDown();
    }
    // The window over the generator's steps, or over steps of its own.
    MStepSequencerEditor& Open(bool withGenerator)
    {
        // The old editor goes before the new one is made, so the two never exist together.
        window.reset();
        if (withGenerator)
            window = std::make_unique<MStepSequencerEditor>("SignalGenerator_StepSequencer", "Step sequencer",
                                                            &generator.stepItemCount, generator.stepValues, 2,
                                                            &generator, nullptr);
        else
            window = std::make_unique<MStepSequencerEditor>("EnvelopeStepSequencerEditor", "Step sequencer", &count,
                                                            values, 2, nullptr, nullptr);
        return *window;
    }

    gui_test::TestWindows windows;
    MSignalGenerator generator;
    // Steps for the editor without a generator: 32 slots, 4 of them in use.
    float values[32] = {};
    int32_t count = 4;
    std::unique_ptr<MStepSequencerEditor> window;
};

TEST_F(StepSequencePresetTablesTest, WhatAPresetHolds)
{
    struct Case {
        bool withGenerator;
        int32_t quantization;
        const char* quantizationText; // "-": absent
        const char* types;            // "Types0".."Types3" as stored, "-" for absent
    };
    for (const Case& c : {Case{false, 1, "-", "- - - -"}, Case{false, 4, "4", "- - - -"},
                          Case{true, 1, "-", "5 - 36 -"}}) {
        // Expected outcomes: quantization 1 is not written at all, and step types are written only
        // with a generator. The steps at 1 and 3 get no Types attribute.
        SCOPED_TRACE(testing::Message() << c.withGenerator << " " << c.quantization);
        MStepSequencerEditor& editor = Open(c.withGenerator);
        // Both counts are set, so whichever array the editor is over sees 4 steps.
        generator.stepItemCount = count = 4;
        generator.stepTypes[0] = 5;
        generator.stepTypes[2] = 36;
        editor.SetQuantization(c.quantization);
        MXMLItem preset;
        // A stale Quantization of 7 shows that saving at quantization 1 removes the attribute
        // instead of leaving it.
        preset.SetAttribute("Quantization", "7"); // left from before
        editor.SavePresetSettings(preset);
        EXPECT_EQ(StepTablesText(preset.GetAttribute("Count", "-")), "4");
        EXPECT_EQ(StepTablesText(preset.GetAttribute("Quantization", "-")), c.quantizationText);
        for (int32_t i = 0; i < 32; ++i)
            EXPECT_NE(preset.FindAttribute(MString::Format("Item%d", i)), nullptr) << "all 32 items at count 4: " << i;
        std::string types;
        for (int32_t i = 0; i < 5; ++i)
            types += (i ? " " : "") + StepTablesText(preset.GetAttribute(MString::Format("Types%d", i), "-"));
        // Types4 must be absent in every case, because the count is 4.
        EXPECT_EQ(types, std::string(c.types) + " -");
    }
}

TEST_F(StepSequencePresetTablesTest, WhatReadingAPresetDoes)
{
    struct Case {
        bool withGenerator;
        const char* preset;
        int32_t count;        // after reading
        int32_t quantization; // after reading
        const char* types;    // the generator's first five types after reading
        float item1;
    };
    const Case cases[] = {
        // No "Count": the count stays and the types are read for it.
        {true, "<preset Types0=\"3\" Types5=\"9\" Item1=\"0.5\"/>", 6, 1, "3 0 0 0 0", 0.5f},
        {true, "<preset Count=\"2\" Quantization=\"3\" Types0=\"2\" Types1=\"4\" Types2=\"9\"/>", 2, 3, "2 4 9 9 9", 0.0f},
        // Types outside the shapes read as the first.
        {true, "<preset Count=\"5\" Types0=\"37\" Types1=\"-1\" Types2=\"257\" Types3=\"36\"/>", 5, 1, "0 0 0 36 0",
         0.0f},
        // Without a generator the types are not read.
        {false, "<preset Count=\"3\" Types0=\"3\"><Item1 value=\"-0.25\"/></preset>", 3, 1, "9 9 9 9 9", -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        MStepSequencerEditor& editor = Open(c.withGenerator);
        // Every case starts from count 6, all types 9 and quantization 4, so anything the preset
        // leaves alone shows up as 6, 9 or 4. Absent quantization reads as 1, and absent types
        // within the count read as 0.
        generator.stepItemCount = count = 6;
        for (uint8_t& type : generator.stepTypes)
            type = 9;
        editor.SetQuantization(4);
        MXMLItem preset;
        ASSERT_TRUE(LoadText(preset, c.preset));
        editor.LoadPresetSettings(preset);
        // Only the count the editor is tied to is checked.
        EXPECT_EQ(c.withGenerator ? generator.stepItemCount : count, c.count);
        EXPECT_EQ(editor.GetQuantization(), c.quantization);
        std::string types;
        for (int32_t i = 0; i < 5; ++i)
            types += (i ? " " : "") + std::to_string(generator.stepTypes[i]);
        EXPECT_EQ(types, c.types);
        // The first case leaves 0.5 in the generator's step 1, so the 0.0 expected next shows that
        // an absent item resets to 0. The last case reads the item from a child element.
        EXPECT_EQ((c.withGenerator ? generator.stepValues : values)[1], c.item1);
    }
}

TEST_F(StepSequencePresetTablesTest, AnAdvancedPresetWithoutACustomSampleClearsIt)
{
    InstallSignalGeneratorWindowPresets();
    MSignalGeneratorEditorAdvanced advanced(&generator, nullptr, 0);
    MSignalGeneratorEditorAdvanced::SetPresetsMaker(nullptr);
    MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(nullptr);
    generator.customSampleEnabled = true;
    generator.customSampleDepth = 0.5;
    generator.skew = 0.5;
    MXMLItem preset;
    ASSERT_TRUE(LoadText(preset, "<preset name=\"plain\"/>"));
    // The preset holds only a name, so every setting it lacks is read as absent.
    ASSERT_TRUE(MPresetOwnerTraits<MSignalGeneratorEditorAdvanced>::LoadPreset(advanced, preset, nullptr));
    EXPECT_FALSE(generator.customSampleEnabled);
    EXPECT_EQ(generator.customSampleDepth, 0.0);
    EXPECT_EQ(generator.skew, 0.0) << "absent reads as its default";
    EXPECT_NE(preset.FindFirstSubItem("Operations"), nullptr) << "reading adds an empty \"Operations\"";
}
