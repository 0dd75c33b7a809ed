/*
 * Tests the step sequencer editor's presets. Without a maker there are no presets and no caption
 * buttons. A saved preset file passes xmllint, and applying it gives all 32 step values and the
 * count back. A preset or pasted clipboard item with a step lacking its value leaves the steps and
 * count unchanged. The fixture owns the count and values and hands the editor pointers to them, so
 * the tests read results straight from those fields; InstallStepSequencePresets must run before
 * Open for the window to get presets.
 */
#include "presets/MStepSequencePresets.h"

#include "core/MBuffer.h"
#include "core/MEvent.h"
#include "core/MException.h"
#include "dsp/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A plain step sequencer window with the user's data folder in a temporary
// home (outside the anonymous namespace: the tests derive from it).
class StepSequencePresetsTest : public DataFoldersTest {
protected:
    void TearDown() override
    {
        // The window is released first, since it was opened with pointers into this fixture, and
        // then the maker is cleared so the next test starts without it.
        window.reset();
        MStepSequencerEditor::SetPresetsMaker(nullptr);
        DataFoldersTest::TearDown();
    }
    void Open()
    {
        window = std::make_unique<MStepSequencerEditor>("EnvelopeStepSequencerEditor", "Step sequencer", &count,
                                                        values, 2, nullptr, nullptr);
    }

    gui_test::TestWindows windows;
    // All 32 slots start at zero; presets store all 32 whatever the count is.
    float values[32] = {};
    int32_t count = 4;
    std::unique_ptr<MStepSequencerEditor> window;
};

TEST_F(StepSequencePresetsTest, WithoutTheMakerTheWindowHasNoPresets)
{
    MStepSequencerEditor::SetPresetsMaker(nullptr);
    Open();
    EXPECT_EQ(window->GetPresets(), nullptr);
    EXPECT_EQ(window->GetCaptionButtonCount(), 0);
}

TEST_F(StepSequencePresetsTest, APresetsFileRoundTripIsWellFormedAndGivesTheStepsBack)
{
    InstallStepSequencePresets();
    Open();
    auto* presets = dynamic_cast<MStepSequencePresetManager*>(window->GetPresets());
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MStepSequencerEditor>& manager = presets->GetManager();
    EXPECT_EQ(manager.GetName(), MString("MStepSequence"));
    EXPECT_EQ(manager.GetOwner(), window.get());
    EXPECT_NE(manager.GetPresetsButton(), nullptr);
    EXPECT_GE(window->GetCaptionButtonCount(), 4);

    values[0] = 0.5f;
    values[3] = -0.75f;
    values[31] = 1.0f; // beyond the count: stored all the same
    ASSERT_TRUE(manager.AddPreset("Four steps"));
    const MCHARBuffer path = manager.GetPresetsFilePath().ToUTF8(false);
    const std::string file(path.GetPointer(), size_t(path.GetCount()));
    EXPECT_NE(file.find("MStepSequencepresets.xml"), std::string::npos) << file;
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()), 0) << file;

    // The stored settings, decoded.
    MXMLItem* preset = manager.GetPresets().FindFirstSubItem("preset");
    ASSERT_NE(preset, nullptr);
    MXMLItem settings;
    manager.DecodePresetSettings(*preset, settings);
    EXPECT_EQ(settings.GetAttribute("Count", MString()), MString("4"));
    // Step values are written with six decimals, so -0.75 is stored as "-0.750000".
    EXPECT_EQ(settings.GetAttribute("Item3", MString()), MString("-0.750000"));
    EXPECT_EQ(settings.GetAttribute("Item31", MString()), MString("1.000000"));
    EXPECT_EQ(settings.FindAttribute("Quantization"), nullptr);
    EXPECT_EQ(settings.FindAttribute("Types0"), nullptr);

    // Every slot is set to 0.125 and the count to 20, so only values taken from the preset can
    // match afterwards; values[1] coming back as 0 shows that unset steps are restored too.
    for (float& v : values)
        v = 0.125f;
    count = 20;
    ASSERT_TRUE(manager.ApplyPreset(*preset, nullptr));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_EQ(values[3], -0.75f);
    EXPECT_EQ(values[31], 1.0f);
    // The axis holds one item more than the count: 4 steps give 5.
    EXPECT_EQ(window->GetStepAxis().GetItemCount(), 5);
}

// The reader stops at the item without "value" after it took the count,
// the quantization and the first step: the editor gets its own steps back.
TEST_F(StepSequencePresetsTest, APresetWithoutItsValueLeavesTheEditorAsItWas)
{
    InstallStepSequencePresets();
    Open();
    auto* presets = dynamic_cast<MStepSequencePresetManager*>(window->GetPresets());
    ASSERT_NE(presets, nullptr);
    for (int32_t i = 0; i < 32; ++i)
        values[i] = float(i % 7) * 0.125f - 0.375f;
    count = 6;
    const std::vector<float> before(values, values + 32);
    MXMLItem preset;
    // Item1 is a child element with no value, which makes the reader stop after step 0.
    ASSERT_TRUE(LoadText(preset, "<preset name=\"broken\" Count=\"3\" Item0=\"0.5\"><Item1/></preset>"));
    EXPECT_FALSE(presets->GetManager().ApplyPreset(preset, nullptr));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::vector<float>(values, values + 32), before);
    // The count read back is 6, so the axis has 6 + 1 = 7 items.
    EXPECT_EQ(window->GetStepAxis().GetItemCount(), 7) << "the axis follows the count read back";

    // The same steps pasted: nothing taken either.
    MXMLItem copied;
    ASSERT_TRUE(LoadText(copied, "<MStepSequence Count=\"3\" Item0=\"0.5\"><Item1/></MStepSequence>"));
    // Where the clipboard cannot be written, SetXML throws and the paste half is skipped; the
    // preset half above has already run.
    try {
        MClipboard::SetXML(MPresetManagerBase::ClipboardDomainName(), copied);
    } catch (const MException&) {
        GTEST_SKIP() << "no clipboard here";
    }
    EXPECT_FALSE(presets->GetManager().ClipboardPaste());
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::vector<float>(values, values + 32), before);
}
