#pragma once
// The manager's operations as every instance has them, over the kinds of
// PresetInstanceSuite.h: adding, replacing, stepping and drawing presets,
// shared attributes, the clipboard and the presets bar. A kind joins with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, PresetOperationsSuite, ::testing::Types<MyKind>);

#include "core/MException.h"
#include "core/MRandom.h"
#include "graphics/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "io/MClipboard.h"
#include "presets/MPresetBar.h"
#include "tests/presets/PresetInstanceSuite.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/NotifyCounter.h"
#include "values/MGUIEnumerations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

template <class Kind>
class PresetOperationsSuite : public PresetInstanceSuite<Kind> {
protected:
    MPresetManagerBase& Manager() { return this->First().Manager(); }
    // A top-level preset of the kind's settings in variant 1 or 2.
    void Add(const std::string& name, int variant)
    {
        this->First().Change(variant);
        ASSERT_TRUE(Manager().AddPreset(FromUTF8(name))) << name;
    }
    // A new folder, last at the top level or inside parent.
    MXMLItem* Folder(const char* name, MXMLItem* parent = nullptr)
    {
        MXMLItem& in = parent ? *parent : Manager().GetPresets();
        MXMLItem* folder = in.AddSubItem("Directory");
        folder->SetAttribute("Name", name);
        return folder;
    }
    // Moves the top-level preset into the folder (the caller saves).
    void MoveInto(const std::string& preset, MXMLItem& folder)
    {
        MXMLItem* found = Manager().GetPresets().FindSubItemByAttribute("preset", "name",
                                                                        FromUTF8(preset));
        ASSERT_NE(found, nullptr) << preset;
        XMLNodeCopy(*folder.AddSubItem("preset"), *found);
        MXMLItem::Delete(found);
    }
    std::string CurrentName() { return PresetSuiteText(Manager().GetCurrentPreset().name); }
    // The names of the presets directly under the root, in document order.
    std::vector<std::string> TopLevel(MXMLItem& root)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < root.GetSubItemCount(); ++i) {
            MXMLItem& item = *root.GetSubItem(i);
            names.push_back(PresetSuiteText(item.name) + ":" +
                            PresetSuiteText(item.GetAttribute(item.name == "preset" ? "name" : "Name", "-")));
        }
        return names;
    }
    // P0 .. P3 at the top level (variants 1, 2, 1, 2), "R" in the top-level
    // "Randomizer", "N" in "Z"'s own "Randomizer" (variant 2, the last
    // preset the steps reach).
    void StepFixture()
    {
        for (int i = 0; i < 4; ++i)
            Add("P" + std::to_string(i), 1 + i % 2);
        Add("R", 1);
        Add("N", 2);
        MoveInto("R", *Folder("Randomizer"));
        MoveInto("N", *Folder("Randomizer", Folder("Z")));
        Manager().SavePresets();
    }
};

TYPED_TEST_SUITE_P(PresetOperationsSuite);

// Wherever presets were put before, a new one goes last at the top level,
// after the folders; "Add" of the caption menu too.
TYPED_TEST_P(PresetOperationsSuite, AddedPresetsGoLastAtTheTopLevel)
{
    this->Add("Early", 1);
    this->Add("Filed", 1);
    this->MoveInto("Filed", *this->Folder("Folder"));
    this->Manager().SavePresets();
    this->Add("Late", 2);
    const std::string late = this->First().Settings();

    MXMLItem disk;
    disk.LoadFromFile(this->Manager().GetPresetsFilePath());
    EXPECT_EQ(this->TopLevel(disk),
              (std::vector<std::string>{"preset:Early", "Directory:Folder", "preset:Late"}));
    MXMLItem* last = disk.GetSubItem(disk.GetSubItemCount() - 1);
    EXPECT_EQ(last->GetAttribute("compressed", MString()), MString("1"));

    this->First().Change(1);
    ASSERT_TRUE(this->Manager().AddPresetFromMenu());
    disk.LoadFromFile(this->Manager().GetPresetsFilePath());
    ASSERT_EQ(disk.GetSubItemCount(), 4);
    EXPECT_EQ(disk.GetSubItem(3)->name, MString("preset"));
    const std::string menuAdded = this->First().Settings();
    this->First().Change(2);
    ASSERT_TRUE(this->Manager().ApplyPreset(this->Manager().GetCaptionMenuPreset(2), nullptr));
    EXPECT_EQ(this->First().Settings(), menuAdded);
    ASSERT_TRUE(this->Manager().ApplyPreset(this->Manager().GetCaptionMenuPreset(1), nullptr));
    EXPECT_EQ(this->First().Settings(), late);
}

// Replace writes new settings under the preset's own attributes.
TYPED_TEST_P(PresetOperationsSuite, ReplaceKeepsNameInfoFavouriteAndSharedAttributes)
{
    this->Add("Kept", 1);
    this->Add("Other", 1);
    MXMLItem* preset = this->Manager().GetPresets().FindSubItemByAttribute("preset", "name", "Kept");
    ASSERT_NE(preset, nullptr);
    preset->SetAttribute("info", "about it");
    preset->SetAttribute("Favourite", "1");
    preset->SetAttribute("SharedAttribute0", "shared");
    this->Manager().SavePresets();
    this->Manager().GetCurrentPreset().id = "Kept";
    this->First().Change(2);
    const std::string replaced = this->First().Settings();
    ASSERT_TRUE(this->Manager().ReplaceCurrentPreset(nullptr));

    MXMLItem disk;
    disk.LoadFromFile(this->Manager().GetPresetsFilePath());
    MXMLItem* stored = disk.FindSubItemByAttribute("preset", "name", "Kept");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(PresetSuiteText(stored->GetAttribute("info", MString())), "about it");
    EXPECT_EQ(PresetSuiteText(stored->GetAttribute("Favourite", MString())), "1");
    EXPECT_EQ(PresetSuiteText(stored->GetAttribute("SharedAttribute0", MString())), "shared");
    EXPECT_EQ(PresetSuiteText(stored->GetAttribute("compressed", MString())), "1");
    EXPECT_EQ(this->TopLevel(disk), (std::vector<std::string>{"preset:Kept", "preset:Other"}));

    this->First().Change(1);
    ASSERT_TRUE(this->Manager().ApplyPreset(*stored, nullptr));
    EXPECT_EQ(this->First().Settings(), replaced);
}

// Previous and next over P0 P1 P2 P3 N (the top-level "Randomizer" left
// out, the nested one kept).
TYPED_TEST_P(PresetOperationsSuite, NeighboursWrapAndSkipTheTopLevelRandomizer)
{
    this->StepFixture();
    struct Case {
        const char* current; // the current preset's id
        int32_t step;
        const char* expected;
        int variant;
    };
    const Case cases[] = {
        {"", 1, "P0", 1},
        {"", -1, "P3", 2},
        {"Randomizer~R", 1, "P0", 1}, // not in the list: as no current preset
        {"Gone", -1, "P3", 2},
        {"P1", 1, "P2", 1},
        {"P3", 1, "N", 2},
        {"Z~Randomizer~N", 1, "P0", 1},
        {"P0", -1, "N", 2},
        {"P2", -1, "P1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + (c.step > 0 ? " next" : " previous"));
        this->First().Change(3 - c.variant);
        this->Manager().GetCurrentPreset().id = c.current;
        ASSERT_TRUE(this->Manager().LoadNeighbourPreset(nullptr, c.step));
        EXPECT_EQ(this->CurrentName(), c.expected);
        const std::string applied = this->First().Settings();
        this->First().Change(c.variant);
        EXPECT_EQ(applied, this->First().Settings());
    }
}

// A single preset is its own neighbour both ways; no presets: nothing.
TYPED_TEST_P(PresetOperationsSuite, NeighboursOfOneAndOfNone)
{
    this->First().Change(1);
    const std::string before = this->First().Settings();
    EXPECT_FALSE(this->Manager().LoadNeighbourPreset(nullptr, 1));
    EXPECT_FALSE(this->Manager().LoadRandomPreset(nullptr));
    EXPECT_EQ(this->First().Settings(), before);
    EXPECT_EQ(this->CurrentName(), "");
    this->Add("Only", 2);
    for (int32_t step : {-1, 1}) {
        this->Manager().GetCurrentPreset().id.Clear();
        this->First().Change(1);
        ASSERT_TRUE(this->Manager().LoadNeighbourPreset(nullptr, step));
        EXPECT_EQ(this->CurrentName(), "Only") << step;
    }
}

// The draw follows the shared generator over P0 P1 P2 P3 N: "R" in the
// top-level "Randomizer" never comes, "N" in a nested one does.
TYPED_TEST_P(PresetOperationsSuite, RandomPresetsNeverComeFromTheTopLevelRandomizer)
{
    this->StepFixture();
    const char* list[] = {"P0", "P1", "P2", "P3", "N"};
    gui_test::NotifyCounter events;
    this->Manager().GetRandomPresetEvent().AddHandler(&events, &gui_test::NotifyCounter::Count);
    std::vector<int> seen(5, 0);
    for (uint32_t seed = 0; seed < 60; ++seed) {
        MRandom::SetSeeds(seed, 1);
        const uint32_t index = ((seed * 214013u + 2531011u) >> 16) % 5;
        ASSERT_TRUE(this->Manager().LoadRandomPreset(nullptr));
        ASSERT_EQ(this->CurrentName(), list[index]) << seed;
        ++seen[index];
    }
    EXPECT_EQ(events.count, 60);
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(seen[i], 0) << list[i];
}

// Shared attributes come from the preset or its folder, in order until the
// first number that neither has.
TYPED_TEST_P(PresetOperationsSuite, SharedAttributesStopAtTheFirstGap)
{
    this->Add("Plain", 1);
    this->Add("Own", 1);
    MXMLItem* folder = this->Folder("Shared");
    folder->SetAttribute("SharedAttribute0", "f0");
    folder->SetAttribute("SharedAttribute2", "f2");
    this->MoveInto("Plain", *folder);
    this->MoveInto("Own", *folder);
    MXMLItem* own = folder->FindSubItemByAttribute("preset", "name", "Own");
    own->SetAttribute("SharedAttribute1", "p1");
    own->SetAttribute("SharedAttribute0", "p0");
    this->Manager().SavePresets();

    struct Case {
        const char* preset;
        std::vector<std::string> expected; // values of 0, 1, 2 ("-" absent)
    };
    const Case cases[] = {{"Plain", {"f0", "-", "-"}}, {"Own", {"p0", "p1", "f2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        MXMLItem* preset = folder->FindSubItemByAttribute("preset", "name", c.preset);
        ASSERT_NE(preset, nullptr);
        MXMLItem settings;
        this->Manager().DecodePresetSettings(*preset, settings);
        MPresetManagerBase::CopySharedAttributes(*preset, settings);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PresetSuiteText(settings.GetAttribute(MString::Format("SharedAttribute%d", i), "-")),
                      c.expected[size_t(i)])
                << i;
        // The kind takes its settings with the shared attributes on them.
        this->First().Change(2);
        ASSERT_TRUE(this->Manager().ApplyPreset(*preset, nullptr));
        const std::string applied = this->First().Settings();
        this->First().Change(1);
        EXPECT_EQ(applied, this->First().Settings());
    }
}

// Copy and paste between two owners of a kind; text or nothing on the
// clipboard pastes nothing.
TYPED_TEST_P(PresetOperationsSuite, ClipboardRoundTripAndForeignData)
{
    TypeParam& one = this->First();
    TypeParam& other = this->Second();
    one.Change(1);
    if (!one.Manager().ClipboardCopy())
        GTEST_SKIP() << "no clipboard here";
    const std::string copied = one.Settings();
    other.Change(2);
    EXPECT_TRUE(other.Manager().ClipboardPaste());
    EXPECT_EQ(other.Settings(), copied);

    other.Change(2);
    const std::string kept = other.Settings();
    MClipboard::SetText("<settings value=\"not ours\"/>");
    EXPECT_FALSE(other.Manager().ClipboardPaste());
    EXPECT_EQ(other.Settings(), kept);
}

// The presets button: Ctrl-click draws a preset, the caption follows the
// current preset, and a button gone with its window is never touched.
TYPED_TEST_P(PresetOperationsSuite, PresetsBarLoadsOnCtrlClickAndForgetsItsButton)
{
    for (int i = 0; i < 3; ++i)
        this->Add("B" + std::to_string(i), 1 + i % 2);
    auto window = std::make_unique<MControl>(nullptr, "bar");
    window->InitAsWindow(nullptr, "", 0, {10, 10}, {300, 60}, false);
    window->Show();
    this->Manager().GetCurrentPreset().name.Clear();
    MCaptionButton* button = this->Manager().CreatePresetsButton(window.get(), 1, false);
    ASSERT_EQ(button, this->Manager().GetPresetsButton());
    EXPECT_EQ(PresetSuiteText(button->GetContent().GetText()), "Presets");
    EXPECT_EQ(button->GetContent().Get().pictureId, MStdIcon::EnumFromName("presets"));

    this->windows.system.GetDisplay().SetButtonsAndModifiers(16);
    MRandom::SetSeeds(99, 1);
    const uint32_t index = ((99u * 214013u + 2531011u) >> 16) % 3;
    this->First().Change(index % 2 == 0 ? 2 : 1);
    button->Click(window.get(), false);
    this->windows.system.GetDisplay().SetButtonsAndModifiers(0);
    const std::string name = "B" + std::to_string(index);
    EXPECT_EQ(this->CurrentName(), name);
    EXPECT_EQ(PresetSuiteText(button->GetContent().GetText()), name);
    EXPECT_EQ(button->GetContent().Get().pictureId, 0) << "a name shows without the icon";
    const std::string drawn = this->First().Settings();
    this->First().Change(index % 2 == 0 ? 1 : 2);
    EXPECT_EQ(drawn, this->First().Settings());

    window.reset();
    EXPECT_EQ(this->Manager().GetPresetsButton(), nullptr);
    EXPECT_TRUE(this->Manager().LoadNeighbourPreset(nullptr, 1));
    this->Manager().UpdateCaptionButton();
    EXPECT_EQ(this->CurrentName(), "B" + std::to_string((index + 1) % 3));
}

// The caption menu's rows of every kind: the pictures of the colour,
// envelope and style presets, each as its settings are; the name with the
// list icon elsewhere. Presets in folders have no row.
TYPED_TEST_P(PresetOperationsSuite, CaptionMenuRowsShowTheTopLevelPresets)
{
    this->Add("One", 1);
    this->Add("Filed", 1);
    this->MoveInto("Filed", *this->Folder("Inner"));
    this->Manager().SavePresets();
    this->Add("Two", 2);
    auto window = std::make_unique<MControl>(nullptr, "menu owner");
    window->InitAsWindow(nullptr, "", 0, {10, 10}, {300, 60}, false);
    window->Show();
    MArray<MContent> rows;
    this->Manager().CollectCaptionMenuContents(window.get(), rows, 100);
    ASSERT_EQ(rows.GetCount(), 2);
    const std::string name = TypeParam::kName;
    const bool pictures = name == "mcolor" || name == "menvelope" || name == "StyleSettings_Suite";
    if (!pictures) {
        EXPECT_EQ(PresetSuiteText(rows[0].GetText()), "One");
        EXPECT_EQ(PresetSuiteText(rows[1].GetText()), "Two");
        EXPECT_EQ(rows[1].Get().pictureId, MStdIcon::EnumFromName("list"));
        return;
    }
    const MBitmap* first = rows[0].Get().bitmap;
    const MBitmap* second = rows[1].Get().bitmap;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->GetSize(), second->GetSize());
    EXPECT_GE(first->GetWidth(), 48);
    int32_t differing = 0;
    for (int32_t y = 0; y < first->GetHeight(); ++y)
        for (int32_t x = 0; x < first->GetWidth(); ++x)
            differing += first->GetRow(y)[x] != second->GetRow(y)[x] ? 1 : 0;
    EXPECT_GT(differing, 0) << "the two settings look alike";
}

REGISTER_TYPED_TEST_SUITE_P(PresetOperationsSuite, AddedPresetsGoLastAtTheTopLevel,
                            ReplaceKeepsNameInfoFavouriteAndSharedAttributes,
                            NeighboursWrapAndSkipTheTopLevelRandomizer, NeighboursOfOneAndOfNone,
                            RandomPresetsNeverComeFromTheTopLevelRandomizer, SharedAttributesStopAtTheFirstGap,
                            ClipboardRoundTripAndForeignData, PresetsBarLoadsOnCtrlClickAndForgetsItsButton,
                            CaptionMenuRowsShowTheTopLevelPresets);
