// The categorizer editors: clicks on single- and multiple-choice groups, a
// missing state, the selector's list by the groups' match modes, the
// information editor's two forms, and an item saved through the save
// dialog that reads back with its categories and information.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "core/MPath.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStaticLink.h"
#include "gui/dialogs/MCategorizerEditors.h"
#include "io/MCategorizer.h"
#include "io/MXMLItem.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Builds an MStringList in the given order. That order fixes each category's bit: in the Kind
// group, Drums is bit 0 (1), Bass is bit 1 (2) and Lead is bit 2 (4). The click and save tests
// below rely on this.
MStringList CategorizerWords(std::initializer_list<const char*> words)
{
    MStringList list;
    for (const char* word : words)
        list.Add(MString(word));
    return list;
}

// Two groups: "Kind" (one of Drums, Bass, Lead) and "Mood" (any of Dark,
// Warm), and three items in a folder of the test's home.
struct CategorizerFixture {
    gui_test::TestWindows test;
    MString folder;
    MCategorizer categorizer;
    // Value-initialised, so both masks start at zero and no category of either group is chosen.
    MCategoryMasks state{};
    // The default modes are the ones the selector cases treat as the common setup.
    // CategorizerItemSelector overrides only the Kind mode, to show how "nothing chosen" is read
    // under kMatchEqual.
    explicit CategorizerFixture(int32_t kindMode = MCategorizer::kMatchEqualWhenChosen,
                                int32_t moodMode = MCategorizer::kMatchContainsChosen)
        : folder(FromUTF8((test.home.GetRoot() / "home").string())), categorizer(folder)
    {
        categorizer.AddCategory("Kind", CategorizerWords({"Drums", "Bass", "Lead"}), kindMode);
        categorizer.AddCategory("Mood", CategorizerWords({"Dark", "Warm"}), moodMode);
        // Only group 1 (Mood) becomes multiple-choice, so a click there toggles a bit. Group 0
        // (Kind) stays single-choice, so a click replaces its whole mask.
        categorizer.SetMultipleChoice(1, true);
        // The "sub" folder has to exist before sub/Bass.preset can be saved into it.
        std::filesystem::create_directories(test.home.GetRoot() / "home" / "sub");
        // The masks are {Kind, Mood}. Drums.preset is Drums (1) and Dark (1). sub/Bass.preset is
        // Bass (2) with both moods (3). Pad.preset has no kind (0) and is Warm (2).
        Save("Drums.preset", {1, 1});
        Save("sub/Bass.preset", {2, 3});
        Save("Pad.preset", {0, 2});
    }
    // Writes one item with the given masks and an empty information block. An MException thrown by
    // SaveItem becomes a test failure carrying its message and context, rather than escaping the
    // fixture's constructor.
    void Save(const char* name, std::array<uint64_t, 2> masks)
    {
        MCategoryValues values;
        values.masks[0] = masks[0];
        values.masks[1] = masks[1];
        MXMLItem element;
        element.name = "Settings";
        try {
            categorizer.SaveItem(name, values, MCategoryItemInfo(), element);
        } catch (const MException& e) {
            ADD_FAILURE() << Text(e.GetMessage()) << " " << Text(e.GetContext());
        }
    }
};

// Each step is {group, category, expected Kind mask, expected Mood mask} after that click. Kind:
// Bass gives 2, Bass again stays 2, then Lead replaces it with 4. Mood: Dark gives 1, Warm gives
// 3, then Dark again clears bit 0, leaving 2.
TEST(CategorizerStateEditor, ClicksOnSingleAndMultipleChoiceGroups)
{
    CategorizerFixture f;
    MCategorizerStateEditor editor(nullptr, "State", &f.categorizer, &f.state);
    struct Step {
        int32_t group, category;
        uint64_t kind, mood;
    };
    const Step steps[] = {
        {0, 1, 2, 0}, {0, 1, 2, 0}, // a single choice stays chosen
        {0, 2, 4, 0}, {1, 0, 4, 1}, {1, 1, 4, 3}, {1, 0, 4, 2}, // multiple choice toggles
    };
    int32_t changes = 0;
    // A local event target whose handler increments the counter it points at, so the test can
    // count OnChange notifications.
    struct Counter : MEventTarget {
        int32_t* count;
        void Count(MOnNotifyParams*) { ++*count; }
    } counter;
    counter.count = &changes;
    editor.OnChange.AddHandler(&counter, &Counter::Count);
    int32_t stepIndex = 0;
    for (const Step& s : steps) {
        // The click names the category's own button as its sender. OnButtonClick is called
        // directly, so no event loop is involved.
        MOnClickParams params(nullptr, editor.GetButton(s.group, s.category), {0, 0});
        editor.OnButtonClick(&params);
        EXPECT_EQ(f.state[0], s.kind) << stepIndex;
        EXPECT_EQ(f.state[1], s.mood) << stepIndex;
        // The counter must equal the number of clicks so far. That includes the second click on an
        // already chosen Bass, which still notifies.
        EXPECT_EQ(changes, ++stepIndex) << "each click notifies at once";
        // The switched state of the three Kind buttons must mirror the bits of the Kind mask, e.g.
        // mask 4 switches only button 2.
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(editor.GetButton(0, c)->IsSwitched(), ((s.kind >> c) & 1) != 0);
    }
}

// The group has 64 categories, named 100 to 163. Button 40 must set exactly bit 40, and button 63
// the top bit of the 64-bit mask. Both values lie beyond a 32-bit shift.
TEST(CategorizerStateEditor, CategoryFortyIsBitForty)
{
    gui_test::TestWindows test;
    MCategorizer categorizer(FromUTF8((test.home.GetRoot() / "home").string()));
    MStringList many;
    for (int32_t i = 0; i < 64; ++i)
        many.Add(MString::FromInteger(i + 100));
    // This group is never made multiple-choice. A second click on 40 therefore keeps it, and the
    // click on 63 replaces it instead of adding to it.
    categorizer.AddCategory("Many", many, MCategorizer::kMatchEqual);
    MCategoryMasks state{};
    MCategorizerStateEditor editor(nullptr, "State", &categorizer, &state);
    MOnClickParams params(nullptr, editor.GetButton(0, 40), {0, 0});
    editor.OnButtonClick(&params);
    EXPECT_EQ(state[0], uint64_t(1) << 40);
    editor.OnButtonClick(&params);
    EXPECT_EQ(state[0], uint64_t(1) << 40);
    MOnClickParams last(nullptr, editor.GetButton(0, 63), {0, 0});
    editor.OnButtonClick(&last);
    EXPECT_EQ(state[0], uint64_t(1) << 63);
}

// The selector is given a null state pointer. Its buttons are disabled, a click on one changes
// nothing, and Actualise lists no items.
TEST(CategorizerStateEditor, WithoutAStateButtonsAreDisabledAndClicksDoNothing)
{
    CategorizerFixture f;
    MCategorizerItemSelector selector(nullptr, "Selector", &f.categorizer, nullptr);
    EXPECT_FALSE(selector.GetButton(0, 0)->IsEnabled());
    MOnClickParams params(nullptr, selector.GetButton(0, 0), {0, 0});
    selector.OnButtonClick(&params);
    selector.Actualise();
    EXPECT_EQ(selector.GetListBox()->GetItemCount(), 0);
}

// Collects the row texts of the selector's list box in display order.
std::vector<std::string> ListedNames(MCategorizerItemSelector& selector)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < selector.GetListBox()->GetItemCount(); ++i)
        names.push_back(Text(selector.GetListBox()->GetItem(i)->text));
    return names;
}

// The checks trace through the fixture's masks. With kMatchEqualWhenChosen and nothing chosen, all
// three items are listed. With kMatchEqual and Kind 0, only Pad qualifies, being the one item
// whose Kind mask is 0. Kind 2 keeps only Bass. Mood 2 keeps Pad (2) and Bass (3) but not Drums
// (1). Mood 3 keeps only Bass.
TEST(CategorizerItemSelector, ListsTheItemsTheStateMatches)
{
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        int32_t kindMode;
        uint64_t kind, mood;
        Names listed;
    };
    const Case cases[] = {
        {"mode 1, nothing chosen: everything, in the categorizer's order", MCategorizer::kMatchEqualWhenChosen, 0, 0, {"Drums", "Pad", "Bass"}},
        {"mode 0, nothing chosen: items without a kind", MCategorizer::kMatchEqual, 0, 0, {"Pad"}},
        {"one kind", MCategorizer::kMatchEqualWhenChosen, 2, 0, {"Bass"}},
        {"contains the chosen moods", MCategorizer::kMatchEqualWhenChosen, 0, 2, {"Pad", "Bass"}},
        {"contains both moods", MCategorizer::kMatchEqualWhenChosen, 0, 3, {"Bass"}},
    };
    for (const Case& c : cases) {
        // A new fixture per case, so each selector reads a fresh folder built with that case's
        // Kind mode.
        CategorizerFixture f(c.kindMode);
        f.state[0] = c.kind;
        f.state[1] = c.mood;
        MCategorizerItemSelector selector(nullptr, "Selector", &f.categorizer, &f.state);
        selector.Actualise();
        EXPECT_EQ(ListedNames(selector), c.listed) << c.what;
    }
}

TEST(CategorizerItemSelector, SelectItemByPathAndTheSelectedName)
{
    CategorizerFixture f;
    MCategorizerItemSelector selector(nullptr, "Selector", &f.categorizer, &f.state);
    selector.Actualise();
    // The given folder and extension exist nowhere in the fixture, yet sub/Bass.preset is
    // selected. The match therefore goes by the bare name Bass.
    selector.SelectItem("/anywhere/else/Bass.other");
    EXPECT_EQ(Text(selector.GetSelectedItemName()), "sub/Bass.preset");
    selector.SelectItem("/nothing/Missing.preset");
    EXPECT_EQ(Text(selector.GetSelectedItemName()), "sub/Bass.preset") << "no entry: the selection stays";
    // A click on a category rebuilds the list at once.
    MOnClickParams params(nullptr, selector.GetButton(0, 0), {0, 0});
    // Choosing Drums (Kind 1) rebuilds the list straight from the click, without a separate
    // Actualise.
    selector.OnButtonClick(&params);
    EXPECT_EQ(ListedNames(selector), (std::vector<std::string>{"Drums"}));
    // Drums with both moods matches nothing: no entry is current.
    MOnClickParams warm(nullptr, selector.GetButton(1, 1), {0, 0});
    // Choosing Warm adds Mood 2 on top of Drums. Drums.preset has Mood 1 only, so nothing is
    // listed and the selected name is empty.
    selector.OnButtonClick(&warm);
    EXPECT_TRUE(ListedNames(selector).empty());
    EXPECT_EQ(Text(selector.GetSelectedItemName()), "");
}

TEST(CategorizerItemSelector, ARebuildKeepsTheChosenItem)
{
    CategorizerFixture f;
    MCategorizerItemSelector selector(nullptr, "Selector", &f.categorizer, &f.state);
    selector.Actualise();
    selector.SelectItem("Pad.preset");
    ASSERT_EQ(Text(selector.GetSelectedItemName()), "Pad.preset");
    // Every placement rebuilds the list.
    selector.UpdatePlacement();
    EXPECT_EQ(Text(selector.GetSelectedItemName()), "Pad.preset");
    // Index 1 is Pad's place in the listed order Drums, Pad, Bass.
    EXPECT_EQ(selector.GetListBox()->GetCurrentIndex(), 1);
    // A filter that hides it: the first listed entry is current, as for a
    // new list.
    f.state[0] = 2;
    selector.Actualise();
    EXPECT_EQ(ListedNames(selector), (std::vector<std::string>{"Bass"}));
    EXPECT_EQ(Text(selector.GetSelectedItemName()), "sub/Bass.preset");
}

TEST(CategorizerItemInfoEditor, ReadOnlyLinksShowOnlyWithText)
{
    gui_test::TestWindows test;
    // False asks for the read-only form. It has links for web and email instead of edits, and its
    // author and information edits are read-only.
    MCategorizerItemInfoEditor editor(nullptr, "Info", false);
    ASSERT_NE(editor.GetWebLink(), nullptr);
    EXPECT_EQ(editor.GetWebEdit(), nullptr);
    EXPECT_TRUE(editor.GetAuthorEdit()->IsReadOnly());
    EXPECT_TRUE(editor.GetInfoEdit()->IsReadOnly());
    // The fields go in the order author, www, email, info, as the later checks on www, email and
    // author show. An empty www should leave the web link hidden.
    MCategoryItemInfo info{"Ann", "", "ann@example.org", "text"};
    editor.SetInfo(MCategoryItemInfoBinding::Set(info));
    EXPECT_FALSE(editor.GetWebLink()->IsVisible());
    EXPECT_TRUE(editor.GetEmailLink()->IsVisible());
    EXPECT_EQ(Text(editor.GetEmailLink()->GetLink()), "ann@example.org");
    info.www = "https://example.org";
    editor.SetInfo(MCategoryItemInfoBinding::Set(info));
    EXPECT_TRUE(editor.GetWebLink()->IsVisible());
    EXPECT_EQ(Text(editor.GetAuthorEdit()->GetText()), "Ann");
}

TEST(CategorizerItemInfoEditor, TypingGoesIntoTheBoundBlock)
{
    gui_test::TestWindows test;
    // True asks for the editable form. The External binding makes the editor read from the
    // caller's block and write into it.
    MCategorizerItemInfoEditor editor(nullptr, "Info", true);
    MCategoryItemInfo callers{"Ann", "w", "e", "i"};
    editor.SetInfo(MCategoryItemInfoBinding::External(&callers));
    EXPECT_EQ(Text(editor.GetEmailEdit()->GetText()), "e");
    editor.GetEmailEdit()->SetText("new@example.org");
    // The change handler is run explicitly after SetText. Only email should be written back;
    // author and www must stay as they were.
    editor.GetEmailEdit()->ExecuteOnChange();
    EXPECT_EQ(Text(callers.email), "new@example.org");
    EXPECT_EQ(Text(callers.author), "Ann");
    EXPECT_EQ(Text(callers.www), "w");
    // After rebinding to the editor's own block, the fields read empty, so the editor no longer
    // looks at the caller's block.
    editor.SetInfo(MCategoryItemInfoBinding::Own());
    EXPECT_EQ(Text(editor.GetInfo().email), "") << "back to the editor's own block";
}

TEST(CategorizerSaveDialog, ASavedItemReadsBack)
{
    CategorizerFixture f;
    // Kind 4 is Lead; Mood 3 is both Dark and Warm. The state editor should open with the Lead
    // button switched.
    f.state[0] = 4;
    f.state[1] = 3;
    MCategoryItemInfo info{"Ann", "https://example.org", "ann@example.org", "Bright lead"};
    MControl owner(nullptr, "owner");
    owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
    MCategorizerSaveDialog dialog("Save preset", &owner, &f.categorizer, &f.state, &info);
    ASSERT_NE(dialog.GetStateEditor(), nullptr);
    EXPECT_TRUE(dialog.GetStateEditor()->GetButton(0, 2)->IsSwitched());
    dialog.SetFileName("Lead.preset", true);
    MXMLItem data;
    data.name = "Settings";
    data.SetAttribute("Gain", "0.5");
    dialog.Save(data);

    // A separate categorizer over the same folder, with the same groups in the same order, so the
    // bit positions mean the same. LoadCache reads the saved item list from disk.
    MCategorizer reread(f.folder);
    reread.AddCategory("Kind", CategorizerWords({"Drums", "Bass", "Lead"}), MCategorizer::kMatchEqualWhenChosen);
    reread.AddCategory("Mood", CategorizerWords({"Dark", "Warm"}), MCategorizer::kMatchContainsChosen);
    reread.LoadCache();
    const int32_t index = reread.FindItem("Lead.preset");
    ASSERT_GE(index, 0);
    EXPECT_EQ(reread.GetItem(index).masks[0], 4u);
    EXPECT_EQ(reread.GetItem(index).masks[1], 3u);
    MXMLItem element;
    // The element read back must keep the caller's Gain attribute alongside the category state and
    // information that Save wrote into it.
    reread.LoadItem("Lead.preset", element);
    EXPECT_EQ(Text(element.GetAttribute("Gain", MString())), "0.5");
    MCategoryMasks masks{};
    LoadCategoryState(reread, masks, element);
    EXPECT_EQ(masks[0], 4u);
    EXPECT_EQ(masks[1], 3u);
    MCategoryItemInfo readInfo;
    LoadCategoryItemInfo(reread, readInfo, element);
    EXPECT_EQ(Text(readInfo.author), "Ann");
    EXPECT_EQ(Text(readInfo.info), "Bright lead");
    EXPECT_EQ(Text(readInfo.email), "ann@example.org");
}

} // namespace
