#include "presets/MColorEditorPresets.h"

#include "core/MEvent.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MColorEditor.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ColorChangeCounter : MEventTarget {
    int changes = 0;
    void Changed(MOnNotifyParams*) { ++changes; }
};

}  // namespace

// A colour editor in a shown window, with the user's data folder in a
// temporary home (outside the anonymous namespace: the tests derive from it).
class ColorEditorPresetsTest : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {400, 400}, false);
        window->Show();
    }
    void TearDown() override
    {
        window.reset();
        MColorEditor::SetPresetsMaker(nullptr);
        DataFoldersTest::TearDown();
    }
    std::vector<std::string> CaptionNames(MControl& control)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < control.GetCaptionButtonCount(); ++i) {
            const MCHARBuffer name = control.GetCaptionButton(i)->GetName().ToUTF8(false);
            names.emplace_back(name.GetPointer() ? name.GetPointer() : "", size_t(name.GetCount()));
        }
        return names;
    }

    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "owner");
};

TEST_F(ColorEditorPresetsTest, WithoutTheMakerThereIsNoPresetBar)
{
    MColorEditor::SetPresetsMaker(nullptr);
    auto* editor = new MColorEditor(window.get(), "colors");
    EXPECT_EQ(editor->GetPresets(), nullptr);
    EXPECT_EQ(CaptionNames(*editor), (std::vector<std::string>{"copy", "paste"}));
}

TEST_F(ColorEditorPresetsTest, TheBarFollowsCopyAndPasteAndPresetsHoldTheColour)
{
    InstallColorEditorPresets();
    auto* editor = new MColorEditor(window.get(), "colors");
    auto* presets = dynamic_cast<MColorEditorPresetManager*>(editor->GetPresets());
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MColorEditor>& manager = presets->GetManager();
    EXPECT_EQ(manager.GetName(), MString("mcolor"));
    EXPECT_EQ(manager.GetOwner(), editor);
    const std::vector<std::string> names = CaptionNames(*editor);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "copy");
    EXPECT_EQ(names[1], "paste");
    EXPECT_NE(manager.GetPresetsButton(), nullptr);

    editor->SetColor(MColor(200, 10, 20, 255), true);
    ASSERT_TRUE(manager.AddPreset("Red"));
    editor->SetColor(MColor(0, 0, 255, 128), true);
    ASSERT_TRUE(manager.AddPreset("Blue"));
    // Stored as the editor's "value" in the presets file of the user's data folder.
    EXPECT_NE(manager.GetPresetsFilePath().Find(MString("mcolor")), -1);

    ColorChangeCounter counter;
    editor->OnChange.AddHandler(&counter, &ColorChangeCounter::Changed);
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));  // the first preset: "Red"
    EXPECT_EQ(editor->GetColor(), MColor(200, 10, 20, 255));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(counter.changes, 1);  // the manager's change became the editor's

    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(editor->GetColor(), MColor(0, 0, 255, 128));
}

TEST_F(ColorEditorPresetsTest, TheEditorDiesWithItsManagerFirst)
{
    InstallColorEditorPresets();
    auto* editor = new MColorEditor(window.get(), "colors");
    ASSERT_NE(editor->GetPresets(), nullptr);
    delete editor;  // the bar's buttons outlive the manager for a moment: no handler may reach it
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(window->GetChildCount(), 0);
}
