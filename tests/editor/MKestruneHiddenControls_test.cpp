// Kestrune has no meter set, modulators, multiparameters or active presets:
// its editor shows none of their controls, while the MIDI settings that its
// state carries (previous/next-preset controller, program change) survive a
// store and a load.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/MEditorWindow.h"
#include "io/MXMLItem.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

// Each id is searched for anywhere under the window's root. A null result for every id shows that
// the editor built none of these controls for Kestrune: the meter and modulation containers, their
// first members (multiparam0, lfo0), the active preset views and the side-panel structure. The `<<
// id` names the control that appeared.
TEST(KestruneHiddenControls, TheEditorShowsNoMetersModulationOrActivePresets)
{
    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
    ASSERT_TRUE(plugin->CreateEditor());
    auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);
    for (const char* id : {"Meters", "MultiLFOContainer", "MultiParameters", "LFOs", "LFOMenu", "Arp",
                           "ActivePresets", "ActivePresetsEditor", "multiparam0", "lfo0", "LeftRightSplitter",
                           "LeftPanel", "RightPanel", "UserControls"})
        EXPECT_EQ(testrune::FindControl(window->GetRoot(), id), nullptr) << id;
    plugin->DestroyEditor();
}

TEST(KestruneHiddenControls, TheMIDISettingsRoundTripThroughTheState)
{
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
    plugin->fPreviousNextPresetEnabled = 1;
    plugin->fPreviousNextPresetController = 64;
    plugin->fPreviousNextPresetChannel = 3;
    plugin->fProgramChangeEnabled = 1;
    plugin->fProgramFolder = "My programs";
    MXMLItem written;
    written.name = "settings";
    XMLStoreContext writing{1, &written};
    plugin->Store(writing);
    // These assertions stop the test before the read-back if either element was not written, so
    // the value checks below always test data that went through these elements.
    ASSERT_NE(written.FindFirstSubItem("PreviousNextPresetController"), nullptr);
    ASSERT_NE(written.FindFirstSubItem("ProgramChange"), nullptr);

    // The settings are read into a second, separately prepared plug-in, so they have to reach it
    // through the stored item and not through the first object.
    std::unique_ptr<MVantrelAudioEffectPlugin> second = editor_test::MakePreparedKestrune();
    XMLStoreContext reading{0, &written};
    second->Store(reading);
    EXPECT_EQ(second->fPreviousNextPresetEnabled, 1);
    EXPECT_EQ(second->fPreviousNextPresetController, 64);
    EXPECT_EQ(second->fPreviousNextPresetChannel, 3);
    EXPECT_EQ(second->fProgramChangeEnabled, 1);
    // fProgramFolder is not a UTF-8 string, so it is converted before it is compared with the
    // literal.
    EXPECT_EQ(ToUTF8(second->fProgramFolder), "My programs");
    // Kestrune has no controller assignments: no "Controllers" element.
    EXPECT_EQ(written.FindFirstSubItem("Controllers"), nullptr);
}

}  // namespace
