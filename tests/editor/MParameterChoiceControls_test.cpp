// Declarations that ask for a selector, item contents or a folder: the
// parameter panel builds the asked-for control, and the user's choice in it
// lands in the declaration and reaches the effect.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "core/MList.h"
#include "editor/parameters/MPluginParameters.h"
#include "graphics/MBitmap.h"
#include "gui/MGUIMessage.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MSwitcher.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "tests/editor/ParameterLayoutTestEffect.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/SendMessage.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

using layout_test::Info;
using layout_test::LayoutTestHost;

// These are the indices of the four declarations in the layout test host, and kChoiceCount sizes
// it.
enum ChoiceDeclaration : int32_t { kWave, kShape, kFolder, kName, kChoiceCount };

// Builds an MString from the path's narrow string, passing its byte length explicitly.
MString PathText(const std::filesystem::path& path)
{
    const std::string text = path.string();
    return MString::From8Bit(text.c_str(), static_cast<int32_t>(text.size()));
}

const char* const kWaveNames[] = {"Sine", "Saw", "Square"};
// The contents shown in place of the names.
const char* const kContentTexts[] = {"Back", "On", "Dice"};

class ParameterChoiceControlsTest : public ::testing::Test {
protected:
    // Three contents pair a text with a standard icon. Wave asks for a selector over those
    // contents and starts at index 0. Shape shares the contents without the selector flag and
    // starts at 1. Samples is a text with the folder flag. Name is a plain text.
    ParameterChoiceControlsTest()
    {
        const char* const icons[] = {"lefttriangle", "righttriangle", "randomize"};
        for (int32_t i = 0; i < 3; ++i)
            contents.Add(new MContent(MString(kContentTexts[i]), MStdIcon::EnumFromName(icons[i])));
        host[kWave].SetEnum("Wave", "Wave", "The oscillator's wave.", kWaveNames, 3, 0, nullptr, 0);
        host[kWave].enumeration.selector = 1;
        host[kWave].enumeration.itemContents = &contents;
        host[kShape].SetEnum("Shape", "Shape", "The shape.", kWaveNames, 3, 1, nullptr, 0);
        host[kShape].enumeration.itemContents = &contents;
        host[kFolder].kind = Info::KindText;
        host[kFolder].name = "Samples";
        host[kFolder].id = "Samples";
        host[kFolder].text.folder = 1;
        host[kName].kind = Info::KindText;
        host[kName].name = "Name";
        host[kName].id = "Name";
    }
    // The panel is released before the contents it was built from are deleted.
    ~ParameterChoiceControlsTest() override
    {
        panel.reset();
        for (int32_t i = 0; i < contents.GetCount(); ++i)
            delete contents[i];
    }
    // Builds the panel only once it is called, so tests set text values before attaching.
    // SetPlugin then creates a control for each declaration.
    MPluginParameters& Attach()
    {
        host.Description().editorMode = &editorMode;
        panel = std::make_unique<MPluginParameters>(nullptr, "Parameters", true);
        panel->InitAsWindow(nullptr, "Parameters", 1, {0, 0}, {1, 1}, false);
        panel->SetPlugin(&host);
        return *panel;
    }

    gui_test::TestWindows gui;
    LayoutTestHost host{kChoiceCount};
    MPointerList<MContent> contents;
    int32_t editorMode = 1;
    std::unique_ptr<MPluginParameters> panel;
};

// The selector is 24 pixels high. Its three items carry the contents' pictures, and its help is
// the declaration's description.
TEST_F(ParameterChoiceControlsTest, ASelectorShowsTheItemContentsAndItsClickSetsTheDeclaration)
{
    host[kFolder].textValue = "/Samples/Drums";
    host[kName].textValue = "Kick";
    Attach();
    auto* selector = dynamic_cast<MSelector*>(panel->GetParameterControl(kWave));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetMinimalClientSize().y, 24);
    ASSERT_EQ(selector->GetItemCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(selector->GetItem(i).Get().pictureId, contents[i]->Get().pictureId) << i;
    EXPECT_EQ(ToUTF8(selector->GetHelp()), "The oscillator's wave.");

    // The user's click on the third item, then the left arrow.
    panel->SetFlag(MControlFlag::MoveToScreenCenter, false);
    panel->PrepareWindowForDisplay();
    gui.system.Show(panel.get());
    MGetGlobalEventProcessor()->ProcessEvents();
    panel->SetSize({360, 120});
    gui.windows.OnTimer();
    // The selector's three icons, the switcher's current icon, the folder
    // edit with its chooser and the plain edit.
    MBitmap shot;
    ASSERT_TRUE(gui.system.GetScreenShot(panel.get(), shot));
    gui_test::ExpectMatchesGolden(shot, "parameter_choice_controls");

    const MRectT<int> third = selector->GetItemRect(2);
    ASSERT_GT(third.x2, third.x1);
    // Item rectangles are in the selector's own coordinates, as its messages.
    const MVector2DT<int> inside{(third.x1 + third.x2) / 2, (third.y1 + third.y2) / 2};
    gui_test::SendMessage(selector, kMsgLeftDown, inside);
    gui_test::SendMessage(selector, kMsgLeftUp, inside);
    MGetGlobalEventProcessor()->ProcessEvents();
    // The click selects index 2. Left arrow then steps to 1. Each step reports one change of Wave,
    // so two entries are recorded.
    EXPECT_EQ(host[kWave].enumeration.index, 2);
    gui_test::SendMessage(selector, kMsgKeyDown, {0, 0}, kKeyLeft);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(host[kWave].enumeration.index, 1);
    EXPECT_EQ(host.ChangedIndices(), (std::vector<int64_t>{kWave, kWave}));

    // A value the effect writes shows once the control is actualised.
    host[kWave].enumeration.index = 0;
    selector->Actualise();
    EXPECT_EQ(selector->GetSelection(), 0);
}

// Without the selector flag, an enumeration with contents becomes a switcher. It shows the current
// item's picture: contents[1] at index 1, then contents[2] after the index moves to 2 and
// Actualise.
TEST_F(ParameterChoiceControlsTest, AListWithContentsShowsTheCurrentItemsContent)
{
    Attach();
    auto* switcher = dynamic_cast<MSwitcher*>(panel->GetParameterControl(kShape));
    ASSERT_NE(switcher, nullptr) << "without the selector flag: a switcher";
    EXPECT_EQ(switcher->GetContent().Get().pictureId, contents[1]->Get().pictureId);
    host[kShape].enumeration.index = 2;
    switcher->Actualise();
    EXPECT_EQ(switcher->GetContent().Get().pictureId, contents[2]->Get().pictureId);
}

// The folder edit browses from "/" and starts at the declared path. The selector's item texts come
// from the contents, not the wave names.
TEST_F(ParameterChoiceControlsTest, AFolderDeclarationGetsAFolderEditWhoseChoiceIsTheDeclaredPath)
{
    const std::filesystem::path root = gui.home.GetRoot() / "library";
    std::filesystem::create_directories(root / "drums");
    host[kFolder].textValue = PathText(root);
    Attach();
    auto* folder = dynamic_cast<MDirectoryEdit*>(panel->GetParameterControl(kFolder));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(ToUTF8(folder->GetRootPath()), "/");
    EXPECT_EQ(ToUTF8(folder->GetPath()), root.string());
    EXPECT_FALSE(folder->HasFlag(MControlFlag::UpperCase));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ToUTF8(static_cast<MSelector*>(panel->GetParameterControl(kWave))->GetItem(i).GetText()),
                  kContentTexts[i]);
    auto* name = dynamic_cast<MEdit*>(panel->GetParameterControl(kName));
    ASSERT_NE(name, nullptr) << "a text without the flag: a plain edit";
    EXPECT_FALSE(name->HasFlag(MControlFlag::UpperCase));

    // The user's click on "select", then the "drums" folder and "Ok".
    gui_test::DialogScript script(gui.windows, {{"Directory_Samples", [&](MControl& window) {
                                                     auto& dialog = static_cast<MDirectoryDialog&>(window);
                                                     dialog.GetTree()->SelectFullPath(
                                                         PathText(root / "drums"), false);
                                                     dialog.Close(MModalValue::Ok);
                                                 }}});
    folder->OnSelect();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(script.GetMissed(), std::vector<std::string>{});
    // The chosen folder becomes the declaration's text, reported as a single change of Samples.
    EXPECT_EQ(ToUTF8(host[kFolder].textValue), (root / "drums").string());
    EXPECT_EQ(host.ChangedIndices(), (std::vector<int64_t>{kFolder}));
}

}  // namespace
