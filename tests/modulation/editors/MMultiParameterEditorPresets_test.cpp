// The multiparameter editor's presets bar: its caption buttons, and a preset
// applied through the bar brings the editor's fields to the multiparameter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/MCaptionButton.h"
#include "gui/controls/MEdit.h"
#include "io/MModule.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/modulation/editors/MultiParameterEditorTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// The test windows exist before the base fixture sets up and are destroyed after it tears down.
// The editor is destroyed first, while the multiparameter, the plug-in and the windows it was
// built on still exist.
class MultiParameterEditorPresets : public multiparameter_test::MultiParameterTest {
protected:
    void SetUp() override
    {
        gui = std::make_unique<gui_test::TestWindows>();
        MultiParameterTest::SetUp();
    }
    void TearDown() override
    {
        window.reset();
        MultiParameterTest::TearDown();
        gui.reset();
    }
    std::unique_ptr<gui_test::TestWindows> gui;
    std::unique_ptr<MMultiParameterEditor> window;
};

// The presets bar fills the first four caption buttons, ahead of Copy and Paste. Button 0 must be
// the same object the multiparameter's preset manager holds.
TEST_F(MultiParameterEditorPresets, CaptionHoldsThePresetsBarThenCopyAndPaste)
{
    window = std::make_unique<MMultiParameterEditor>(0, Multi(), *plugin);
    std::vector<std::string> ids;
    for (int32_t i = 0; i < window->GetCaptionButtonCount(); ++i)
        ids.push_back(ToUTF8(window->GetCaptionButton(i)->GetName()));
    EXPECT_EQ(ids, (std::vector<std::string>{"PresetsButton", "PresetPrevious", "PresetNext", "PresetRandom", "Copy",
                                             "Paste"}));
    EXPECT_EQ(MultiParameterPresetManager(Multi()).GetPresetsButton(), window->GetCaptionButton(0));
}

// The preset stores Sweep and Tone, and then the live fields change, so loading it shows whether
// the open editor follows. One step forward from no current preset reaches the only preset.
TEST_F(MultiParameterEditorPresets, AppliedPresetRefreshesTheNameAndGroupFields)
{
    MMultiParameter& multi = Multi();
    MPresetManagerT<MMultiParameter>& manager = MultiParameterPresetManager(multi);
    multi.name = "Sweep";
    multi.group = "Tone";
    ASSERT_TRUE(manager.AddPreset("Sweep preset"));
    multi.name = "Before";
    multi.group = "Old";
    window = std::make_unique<MMultiParameterEditor>(0, multi, *plugin);
    ASSERT_EQ(ToUTF8(window->GetNameEdit()->GetText()), "Before");
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(ToUTF8(window->GetNameEdit()->GetText()), "Sweep");
    EXPECT_EQ(ToUTF8(multi.group), "Tone");

    // Gone with the window: the manager forgets its button.
    window.reset();
    // The manager must not keep a pointer to a button destroyed with the editor.
    EXPECT_EQ(manager.GetPresetsButton(), nullptr);
}

// The user's library deleted between two clicks: the next click brings the
// factory library back into the user's folder and steps through it, not
// through the document read before.
TEST_F(MultiParameterEditorPresets, ALibraryDeletedBetweenClicksComesBackFromTheFactoryOne)
{
    // The factory library is a copy of the user file taken while it holds only the Factory preset.
    // Later presets are added only to the user file.
    MMultiParameter& multi = Multi();
    MPresetManagerT<MMultiParameter>& manager = MultiParameterPresetManager(multi);
    multi.name = "Factory";
    ASSERT_TRUE(manager.AddPreset("Factory"));
    const std::string user = ToUTF8(manager.GetPresetsFilePathCached());
    const std::string fileName = std::filesystem::path(user).filename().string();
    const std::string factory = ToUTF8(MModule::GetDataPath_File_Global(MGetModule(), FromUTF8(fileName), false));
    // Matching paths would make the copy below a no-op and let the test pass without the factory
    // fallback.
    ASSERT_NE(factory, user);
    std::filesystem::copy_file(user, factory, std::filesystem::copy_options::overwrite_existing);
    for (const char* name : {"Mine 1", "Mine 2"}) {
        multi.name = name;
        ASSERT_TRUE(manager.AddPreset(name));
    }
    window = std::make_unique<MMultiParameterEditor>(0, multi, *plugin);
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    // Two steps forward land on Mine 1 in the three-preset user library, so the manager has read
    // that document.
    ASSERT_EQ(ToUTF8(window->GetNameEdit()->GetText()), "Mine 1");

    // std::remove returns 0 only when the user file was actually deleted.
    ASSERT_EQ(std::remove(user.c_str()), 0);
    // The next step must read the factory library rather than the cached user document, which
    // yields Factory and writes the user file back.
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(ToUTF8(multi.name), "Factory");
    EXPECT_EQ(ToUTF8(window->GetNameEdit()->GetText()), "Factory");
    EXPECT_TRUE(std::filesystem::exists(user));
}

}  // namespace
