#pragma once
// The preset window's commands over every preset manager instance: the
// kinds of PresetInstanceSuite.h, each driving its own manager's window
// through scripted dialogs, with the presets file read after each command.
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, PresetWindowInstanceSuite, ::testing::Types<MyKind>);

#include "tests/presets/PresetInstanceSuite.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "values/MGUIEnumerations.h"

#include <memory>
#include <string>

template <class Kind>
class PresetWindowInstanceSuite : public PresetInstanceSuite<Kind> {
protected:
    void TearDown() override
    {
        view.reset();
        PresetInstanceSuite<Kind>::TearDown();
    }
    // The manager's window, run modally so that closing gives its result.
    MPresetWindow* OpenWindow()
    {
        view.reset();
        view = std::make_unique<MPresetWindowView>(this->First().Manager(), dialogs);
        this->First().Manager().ShowPresetWindow(nullptr, true);
        MGetGlobalEventProcessor()->ProcessEvents();
        return view->GetWindow();
    }
    void SelectRow(MPresetWindow* window, int32_t row)
    {
        window->GetList()->SetSelected(row, true);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    void ClickButton(MControl* parent, const char* id)
    {
        auto* button = static_cast<MButton*>(presetwindowtest::FindControl(parent, id));
        ASSERT_NE(button, nullptr) << id;
        button->Click(1, 1);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    void ClickCaption(MPresetWindow* window, MControl* control, const char* name)
    {
        MCaptionButton* button = presetwindowtest::FindCaptionButton(control, name);
        ASSERT_NE(button, nullptr) << name;
        button->Click(window, false);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    std::string File() { return presettest::ReadFile(PresetSuiteText(this->First().Manager().GetPresetsFilePath())); }
    // The first preset of that name in the presets file, as another reader
    // sees it (null when there is none).
    const MXMLItem* OnDisk(const char* name)
    {
        disk = std::make_unique<MXMLItem>();
        disk->LoadFromFile(this->First().Manager().GetPresetsFilePath());
        MXMLTreeIterator walk(disk.get());
        while (MXMLItem* item = walk.Next())
            if (IsPresetElement(*item) && PresetSuiteText(item->GetAttribute("name", MString())) == name)
                return item;
        return nullptr;
    }

    presetwindowtest::ScriptedPresetDialogs dialogs;
    std::unique_ptr<MPresetWindowView> view;
    std::unique_ptr<MXMLItem> disk;
};

TYPED_TEST_SUITE_P(PresetWindowInstanceSuite);

TYPED_TEST_P(PresetWindowInstanceSuite, EachCommandChangesTheFileAndStoringOnesCloseWithCancel)
{
    TypeParam& kind = this->First();
    MPresetManagerBase& manager = kind.Manager();
    kind.Change(1);
    const std::string first = kind.Settings();
    ASSERT_TRUE(manager.AddPreset("One"));
    kind.Change(2);
    ASSERT_TRUE(manager.AddPreset("Two"));

    MPresetWindow* window = this->OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsNamed());
    this->SelectRow(window, 1);
    // Favourite on, then off; a cancelled dialog writes nothing.
    this->ClickCaption(window, window->GetList(), "Favourite");
    ASSERT_NE(this->OnDisk("Two"), nullptr);
    EXPECT_EQ(PresetSuiteText(this->OnDisk("Two")->GetAttribute("Favourite", MString())), "1");
    this->ClickCaption(window, window->GetList(), "Favourite");
    EXPECT_EQ(this->OnDisk("Two")->FindAttribute("Favourite"), nullptr);
    const std::string beforeCancel = this->File();
    this->ClickButton(window->GetList(), "rename");
    this->ClickCaption(window, window->GetInfoField(), "Edit");
    EXPECT_EQ(this->File(), beforeCancel);

    this->dialogs.texts = {"Renamed", "about it"};
    this->ClickButton(window->GetList(), "rename");
    ASSERT_NE(this->OnDisk("Renamed"), nullptr);
    EXPECT_EQ(this->OnDisk("Two"), nullptr);
    EXPECT_EQ(PresetSuiteText(this->OnDisk("Renamed")->GetAttribute("info", MString())), "about it");
    this->dialogs.texts = {"edited"};
    this->ClickCaption(window, window->GetInfoField(), "Edit");
    EXPECT_EQ(PresetSuiteText(this->OnDisk("Renamed")->GetAttribute("info", MString())), "edited");

    // Replace keeps the mark and the name, stores the settings, records the
    // preset and closes the window with the cancel result.
    this->ClickCaption(window, window->GetList(), "Favourite");
    kind.Change(1);
    this->dialogs.answers = {3};
    this->ClickButton(window->GetList(), "replace");
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->GetModalResult(), MModalValue::Cancel);
    const MXMLItem* replaced = this->OnDisk("Renamed");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(PresetSuiteText(replaced->GetAttribute("Favourite", MString())), "1");
    EXPECT_EQ(PresetSuiteText(manager.GetCurrentPreset().name), "Renamed");
    kind.Change(2);
    manager.LoadPresets(false, nullptr);
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(PresetSuiteText(manager.GetCurrentPreset().name), "Renamed");
    EXPECT_EQ(kind.Settings(), first);

    // Add stores the settings as a new preset and closes the same way.
    window = this->OpenWindow();
    ASSERT_NE(window, nullptr);
    this->dialogs.texts = {"Added", ""};
    this->ClickButton(window->GetList(), "add");
    EXPECT_EQ(window->GetModalResult(), MModalValue::Cancel);
    manager.LoadPresets(false, nullptr);
    EXPECT_EQ(manager.GetPresets().CountSubItems("preset"), 3);

    // Delete after Yes; No keeps the file as it is.
    window = this->OpenWindow();
    ASSERT_NE(window, nullptr);
    this->SelectRow(window, 0);
    const std::string beforeNo = this->File();
    this->dialogs.answers = {4};
    this->ClickButton(window->GetList(), "delete");
    EXPECT_EQ(this->File(), beforeNo);
    this->dialogs.answers = {3};
    this->ClickButton(window->GetList(), "delete");
    EXPECT_EQ(this->OnDisk("One"), nullptr);
    EXPECT_NE(this->OnDisk("Renamed"), nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(this->dialogs.errors.empty()) << this->dialogs.errors[0];
}

REGISTER_TYPED_TEST_SUITE_P(PresetWindowInstanceSuite, EachCommandChangesTheFileAndStoringOnesCloseWithCancel);
