// The modulator editors of the test plug-in, made through its VST3 entry and
// opened by the plug-in's own opener, headless: their ids, the toggle, and
// how they look in the three editor modes (a tree of the controls and a
// picture, against golden files; KESTRUNE_UPDATE_GOLDEN=1 writes them anew).

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "gui/MCaptionButton.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/MWindows.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MLFOEditor.h"
#include "plugin/MSubEditors.h"
#include "presets/MPresetManagerBase.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/support/GoldenText.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

// One line per control: id, size, and what is off, closed or collapsed.
void LFOEditorTreeLines(const MControl& control, int depth, std::ostringstream& out)
{
    // Each level indents by two spaces, followed by the quoted id and width x height. For example,
    // a child at depth 2 with id "Mix" and size 120x20 prints as four spaces then "Mix" 120x20.
    out << std::string(2 * static_cast<size_t>(depth), ' ') << '"' << ToUTF8(control.GetId()) << "\" "
        << control.GetSize().x << "x" << control.GetSize().y;
    if (!control.IsVisible())
        out << " hidden";
    // This uses the enabled state within the tree rather than the control's own flag.
    if (!control.IsEnabledInTree())
        out << " off";
    if (control.IsCollapsed())
        out << " collapsed";
    // The caption button names are joined inside one pair of brackets: buttons A, B and C give "
    // [A B C]", and a control with none adds nothing.
    for (int32_t i = 0; i < control.GetCaptionButtonCount(); ++i)
        out << (i ? " " : " [") << ToUTF8(control.GetCaptionButton(i)->GetName())
            << (i + 1 == control.GetCaptionButtonCount() ? "]" : "");
    out << "\n";
    // Children are walked depth-first in child order, so the text comes out in the same order on
    // every run and can be compared against a golden file.
    for (int32_t i = 0; i < control.GetChildCount(); ++i)
        LFOEditorTreeLines(*control.GetChild(i), depth + 1, out);
}

void ExpectLFOEditorTree(const MControl& root, const std::string& name)
{
    std::ostringstream out;
    LFOEditorTreeLines(root, 0, out);
    // The golden file lives at KESTRUNE_TEST_DATA/golden/<name>.txt.
    test_golden::ExpectMatchesGoldenText(out.str(), std::string(KESTRUNE_TEST_DATA) + "/golden/" + name + ".txt");
}

// The fixture saves the global editor mode in SetUp and puts it back in TearDown, because tests
// here change the mode.
class LFOEditorTestrune : public ::testing::Test {
protected:
    void SetUp() override { fEditorMode = MWindows::GetEditorMode(); }
    void TearDown() override
    {
        // The session is closed before the mode is restored.
        session.Close();
        MWindows::SetEditorMode(fEditorMode);
    }
    bool Open(int32_t modulators)
    {
        testrune::Configuration configuration;
        configuration.modulators = modulators;
        return session.Open(configuration);
    }
    // This reaches the modulator list through the concrete engine type. The index must be below
    // the count passed to Open.
    MLFO& Modulator(int32_t index)
    {
        return *static_cast<MModulationEngineImpl*>(session.plugin->GetModulationEngine())->modulators[index];
    }

    gui_test::TestWindows gui;
    testrune::EditorSession session;

private:
    // SetUp overwrites this default before any test runs.
    int32_t fEditorMode = 2;
};

TEST_F(LFOEditorTestrune, EachModulatorsEditorIsNamedByItsNumberAndToggles)
{
    ASSERT_TRUE(Open(3));
    for (int32_t n = 0; n < 3; ++n) {
        // OpenLFOEditor with true toggles the window: the first call shows it and returns it.
        MSubEditorWindow* opened = session.plugin->OpenLFOEditor(n, true);
        MLFOEditor* editor = MGetLFOEditor(opened);
        ASSERT_NE(editor, nullptr) << n;
        EXPECT_EQ(ToUTF8(editor->GetId()), "Modulator_Editor_" + std::to_string(n + 1));
        // Attachment value 0 holds the modulator's zero-based index, while the id and caption
        // count from 1.
        EXPECT_EQ(editor->GetAttachmentValue(0, -1), n);
        EXPECT_EQ(&editor->GetModulator(), &Modulator(n));
        EXPECT_TRUE(editor->IsVisible());
        // The installed editor takes the modulator's own preset libraries.
        for (MPresetManagerBase* manager : {static_cast<MPresetManagerBase*>(&ModulatorPresetManager(Modulator(n))),
                                            static_cast<MPresetManagerBase*>(&ParameterListPresetManager(Modulator(n)))}) {
            MCaptionButton* presets = manager->GetPresetsButton();
            ASSERT_NE(presets, nullptr) << n;
            EXPECT_EQ(ToUTF8(presets->GetName()), "PresetsButton");
        }
        // The modulator's settings preset button must be the editor's caption button 2.
        EXPECT_EQ(ModulatorPresetManager(Modulator(n)).GetPresetsButton(), editor->GetCaptionButton(2));
        // A second click hides it; the next shows the same window.
        EXPECT_EQ(session.plugin->OpenLFOEditor(n, true), nullptr);
        EXPECT_EQ(MGetLFOEditor(session.plugin->OpenLFOEditor(n, true)), editor);
    }
}

TEST_F(LFOEditorTestrune, ReadingTheStateBackDeletesTheWindowAndItsUndo)
{
    ASSERT_TRUE(Open(2));
    MLFOEditor* editor = MGetLFOEditor(session.plugin->OpenLFOEditor(1, true));
    ASSERT_NE(editor, nullptr);
    // Setting no modifiers makes OnRandomize randomise rather than undo, and that leaves a valid
    // backup to be thrown away.
    editor->SetKeyModifiers(0);
    editor->OnRandomize(nullptr);
    EXPECT_TRUE(editor->IsBackupValid());
    MXMLItem state;
    state.name = "settings";
    // The first field of the context chooses the direction: 1 writes the state into the item, and
    // 0 reads it back.
    XMLStoreContext write{1, &state};
    session.plugin->StoreSettings(write);
    XMLStoreContext read{0, &state};
    session.plugin->StoreSettings(read);
    const MSubEditors::Slot* slot = session.plugin->GetSubEditors().Find(MSubEditorKind::kModulator, 1);
    // After the state is read back, the modulator's slot must be gone or no longer kept.
    EXPECT_TRUE(!slot || !slot->kept) << "the window went before the state was read";
    MLFOEditor* fresh = MGetLFOEditor(session.plugin->OpenLFOEditor(1, true));
    ASSERT_NE(fresh, nullptr);
    // The reopened window has no backup, so the undo did not survive the state being read.
    EXPECT_FALSE(fresh->IsBackupValid());
}

TEST_F(LFOEditorTestrune, ClosingTheEffectEditorDeletesTheWindowAndItsViews)
{
    ASSERT_TRUE(Open(2));
    MLFOEditor* editor = MGetLFOEditor(session.plugin->OpenLFOEditor(1, true));
    ASSERT_NE(editor, nullptr);
    // While the window exists, the modulator's shape view is the editor's own shape editor.
    EXPECT_EQ(Modulator(1).shapeView, editor->GetShapeEditor());
    EXPECT_NE(Modulator(1).adsrView, nullptr);
    editor->SetKeyModifiers(0);
    editor->OnRandomize(nullptr);
    EXPECT_TRUE(editor->IsBackupValid());
    // Destroying the effect editor must drop the sub-window and clear both views that the
    // modulator borrowed.
    session.plugin->DestroyEditor();
    const MSubEditors::Slot* slot = session.plugin->GetSubEditors().Find(MSubEditorKind::kModulator, 1);
    EXPECT_TRUE(!slot || !slot->kept) << "the window went with the effect editor";
    EXPECT_EQ(Modulator(1).shapeView, nullptr);
    EXPECT_EQ(Modulator(1).adsrView, nullptr);
    // The effect editor has to be created again before a modulator window can be opened.
    ASSERT_TRUE(session.plugin->CreateEditor());
    MLFOEditor* fresh = MGetLFOEditor(session.plugin->OpenLFOEditor(1, true));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsBackupValid());
    EXPECT_EQ(Modulator(1).shapeView, fresh->GetShapeEditor());
}

TEST_F(LFOEditorTestrune, TheEditorLooksTheSameInEachEditorMode)
{
    const char* const names[] = {"lfo_editor_sliders", "lfo_editor_knobs", "lfo_editor_buttons"};
    for (int32_t mode = 0; mode < 3; ++mode) {
        // The global mode is set before Open, so the session builds this mode's window. The MIDI
        // reset is switched on, so its panel is open in the tree and in the picture.
        MWindows::SetEditorMode(mode);
        ASSERT_TRUE(Open(2));
        Modulator(0).midiReset.enabled = 1;
        MLFOEditor* editor = MGetLFOEditor(session.plugin->OpenLFOEditor(0, true));
        ASSERT_NE(editor, nullptr) << mode;
        EXPECT_EQ(editor->GetPageEditorMode(), mode);
        // Pending events and one timer tick are processed before the tree and the picture are
        // captured.
        MGetGlobalEventProcessor()->ProcessEvents();
        gui.windows.OnTimer();
        ExpectLFOEditorTree(*editor, names[mode]);
        MBitmap shot;
        ASSERT_TRUE(gui.system.GetScreenShot(editor, shot)) << names[mode];
        // A width over 300 rules out an empty or collapsed picture before the golden comparison.
        ASSERT_GT(shot.GetWidth(), 300) << names[mode];
        gui_test::ExpectMatchesGolden(shot, names[mode]);
        // The session is closed on each pass because the next mode opens it again.
        session.Close();
    }
}

}  // namespace
