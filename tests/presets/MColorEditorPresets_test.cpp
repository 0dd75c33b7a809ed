#include "presets/MColorEditorPresets.h"

#include "core/MEvent.h"
#include "core/MRandom.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MColorEditor.h"
#include "graphics/MBitmap.h"
#include "io/MXMLItem.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <iterator>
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

namespace {

// The shared generator's next value, as the randomizer draws it.
uint32_t ColorRandomizerStep(uint32_t& x)
{
    x = x * 214013u + 2531011u;
    return x >> 16;
}

MXMLItem* ColorRandomizerFolder(MXMLItem& parent, const char* name)
{
    MXMLItem* folder = parent.AddSubItem("Directory");
    folder->SetAttribute("Name", name);
    return folder;
}

void ColorRandomizerPreset(MXMLItem& parent, const char* name, const char* value)
{
    MXMLItem* preset = parent.AddSubItem("preset");
    preset->SetAttribute("name", name);
    preset->SetAttribute("value", value);
}

}  // namespace

// The iterations a mix takes when the source says nothing, by the presets
// left after the base was drawn.
TEST(ColorRandomizerIterations, PoolSizesGiveTheTabledMixCounts)
{
    const int32_t left[] = {1, 2, 5, 6, 15, 16, 31, 33, 129, 130};
    const int32_t single[] = {1, 1, 1, 2, 2, 3, 3, 4, 6, 7};
    const int32_t multi[] = {1, 2, 3, 3, 7, 8, 8, 8, 8, 8};
    for (size_t i = 0; i < std::size(left); ++i) {
        EXPECT_EQ(MPresetManagerBase::RandomizerIterations(left[i], false), single[i]) << left[i];
        EXPECT_EQ(MPresetManagerBase::RandomizerIterations(left[i], true), multi[i]) << left[i];
    }
}

// The editor's own "Random" button runs the one randomizer, and the colour
// reaches the editor through LoadColor.
TEST_F(ColorEditorPresetsTest, TheRandomButtonMixesTheRandomizerFolderIntoTheEditor)
{
    InstallColorEditorPresets();
    auto* editor = new MColorEditor(window.get(), "colors");
    auto* presets = dynamic_cast<MColorEditorPresetManager*>(editor->GetPresets());
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MColorEditor>& manager = presets->GetManager();
    MCaptionButton* random = nullptr;
    for (int32_t i = 0; i < editor->GetCaptionButtonCount(); ++i)
        if (editor->GetCaptionButton(i)->GetName() == MString("Random"))
            random = editor->GetCaptionButton(i);
    ASSERT_NE(random, nullptr);

    // Merging off: the colour is the base preset's, drawn uniformly after
    // the coin that picks among the randomizer folders.
    const char* const colours[] = {"FF000080", "00FF00", "0000FFFF"};
    const MColor expected[] = {MColor(255, 0, 0, 128), MColor(0, 255, 0, 255), MColor(0, 0, 255, 255)};
    MXMLItem* folder = ColorRandomizerFolder(manager.GetPresets(), "Randomizer");
    folder->SetAttribute("Merge", "0");
    for (int i = 0; i < 3; ++i)
        ColorRandomizerPreset(*folder, colours[i], colours[i]);
    ColorRandomizerPreset(manager.GetPresets(), "Outside", "FFFFFF");
    manager.SavePresets();
    for (uint32_t seed : {1u, 77u, 20261214u, 4000000000u}) {
        MRandom::SetSeeds(seed, 1);
        uint32_t x = seed;
        ColorRandomizerStep(x);  // the coin
        const uint32_t base = ColorRandomizerStep(x) % 3;
        manager.GetCurrentPreset().name = "Before";
        random->Click(window.get(), false);
        EXPECT_EQ(editor->GetColor(), expected[base]) << seed;
        EXPECT_TRUE(manager.GetCurrentPreset().name.IsEmpty()) << seed;
    }

    // A source of one preset applies nothing, yet the record is cleared.
    MXMLItem* multi = ColorRandomizerFolder(manager.GetPresets(), "Randomizer Multi");
    ColorRandomizerPreset(*multi, "Lone", "123456");
    MXMLItem::Delete(folder);
    manager.SavePresets();
    editor->SetColor(MColor(1, 2, 3, 255), true);
    manager.GetCurrentPreset().name = "Before";
    random->Click(window.get(), false);
    EXPECT_EQ(editor->GetColor(), MColor(1, 2, 3, 255));
    EXPECT_TRUE(manager.GetCurrentPreset().name.IsEmpty());
}

// Colour presets carry no name: their rows are swatches of the decoded
// "value", so every one of them has a row; a favourite of a window with
// named presets shows the heart in its place.
TEST_F(ColorEditorPresetsTest, TheWindowsRowsAreSwatchesOfTheDecodedColours)
{
    InstallColorEditorPresets();
    auto* editor = new MColorEditor(window.get(), "colors");
    auto* presets = dynamic_cast<MColorEditorPresetManager*>(editor->GetPresets());
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MColorEditor>& manager = presets->GetManager();
    // Stored compressed, as a named preset is saved: decoded for its swatch.
    editor->SetColor(MColor(0, 0, 255, 255), true);
    ASSERT_TRUE(manager.AddPreset("Blue"));
    MXMLItem& document = manager.GetPresets();
    const MString stored = document.GetSubItem(0)->text;
    ASSERT_TRUE(document.GetSubItem(0)->FindAttribute("compressed"));
    document.AddSubItem("preset")->SetAttribute("value", "FF000080");
    document.AddSubItem("preset")->SetAttribute("value", "00FF00");

    MPresetWindowView view(manager);
    MPresetWindow* presetWindow = view.CreateWindow(window.get());
    ASSERT_NE(presetWindow, nullptr);
    presetWindow->Actualise();
    MPresetListBox* list = presetWindow->GetList();
    ASSERT_EQ(list->GetItemCount(), 3);
    const MColor expected[] = {MColor(0, 0, 255, 255), MColor(255, 0, 0, 128), MColor(0, 255, 0, 255)};
    for (int32_t row = 0; row < 3; ++row) {
        const MContentData& content = list->GetItem(row)->content.Get();
        ASSERT_NE(content.bitmap, nullptr) << row;
        EXPECT_EQ(content.bitmap->GetWidth(), 48) << row;
        EXPECT_EQ(content.bitmap->GetHeight(), 24) << row;
        for (MVector2DT<int> at : {MVector2DT<int>{0, 0}, MVector2DT<int>{47, 23}, MVector2DT<int>{20, 11}})
            EXPECT_EQ(content.bitmap->GetPixel(at.x, at.y), expected[row]) << row;
    }
    EXPECT_EQ(document.GetSubItem(0)->text, stored);

    // Named and marked: the heart instead of the swatch.
    document.GetSubItem(0)->SetAttribute("Favourite", "1");
    MPresetWindow* named = view.CreateWindow(window.get());
    ASSERT_TRUE(named->IsNamed());
    named->Actualise();
    ASSERT_EQ(named->GetList()->GetItemCount(), 3);
    const MContentData& heart = named->GetList()->GetItem(0)->content.Get();
    EXPECT_EQ(heart.pictureKind, MContentData::PictureStdIcon);
    EXPECT_NE(named->GetList()->GetItem(1)->content.Get().bitmap, nullptr);
}
