#pragma once
// The preset window's rows for every preset manager instance, as a typed
// test over the kinds of PresetInstanceSuite.h: a preset without "name"
// has a row only when the instance draws one for it, and listing writes
// nothing into the document.
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, PresetRowsSuite, ::testing::Types<MyKind>);

#include "io/MXMLItem.h"
#include "values/MContent.h"
#include "presets/MPresetManagerBase.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/presets/PresetInstanceSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

template <class Kind>
class PresetRowsSuite : public PresetInstanceSuite<Kind> {};

TYPED_TEST_SUITE_P(PresetRowsSuite);

TYPED_TEST_P(PresetRowsSuite, NamelessPresetsHaveRowsOnlyWhenTheInstanceDrawsThem)
{
    TypeParam& kind = this->First();
    MPresetManagerBase& manager = kind.Manager();
    kind.Change(1);
    ASSERT_TRUE(manager.AddPreset("Named"));
    manager.ChangePresets([&] {
        MXMLItem& document = manager.GetPresets();
        for (int32_t i = 0; i < 2; ++i)
            XMLNodeCopy(*document.AddSubItem("preset"), *document.FindFirstSubItem("preset"));
        for (int32_t i = 1; i < document.GetSubItemCount(); ++i)
            document.GetSubItem(i)->RemoveAttribute("name");
        return true;
    });
    MXMLItem& document = manager.GetPresets();
    ASSERT_EQ(document.GetSubItemCount(), 3);
    MPresetWindowView view(manager);
    MPresetWindow* window = view.CreateWindow(nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsNamed());
    // A preset is drawn as the owner's picture (no text), as text, or not at
    // all; two drawn texts of one (empty) name are told apart in the list
    // only.
    std::vector<std::string> expected;
    int32_t texts = 0;
    for (int32_t i = 0; i < 3; ++i) {
        MXMLItem settings;
        manager.DecodePresetSettings(*document.GetSubItem(i), settings);
        MContent picture;
        MString drawn;
        if (manager.GetPresetPreview(settings, window, picture))
            expected.push_back("");
        else if (manager.GetPresetContentText(*document.GetSubItem(i), drawn))
            expected.push_back(i > 0 && texts++ > 0 ? "X" : PresetSuiteText(drawn));
    }
    std::vector<std::string> rows;
    for (int32_t i = 0; i < window->GetList()->GetItemCount(); ++i) {
        rows.push_back(PresetSuiteText(window->GetList()->GetItem(i)->content.GetText()));
        EXPECT_NE(window->GetList()->GetPresetAt(i), nullptr);
    }
    EXPECT_EQ(rows, expected);
    for (int32_t i = 1; i < 3; ++i)
        EXPECT_FALSE(manager.GetPresets().GetSubItem(i)->FindAttribute("name")) << "listing renames nothing";
}

REGISTER_TYPED_TEST_SUITE_P(PresetRowsSuite, NamelessPresetsHaveRowsOnlyWhenTheInstanceDrawsThem);
