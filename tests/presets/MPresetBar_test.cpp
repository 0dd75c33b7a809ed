/*
 * Tests the caption-bar buttons a preset manager builds on a window: which buttons appear, how the
 * presets button is labelled, sized and bordered, and what clicks on them do. The fixture pairs a
 * shown window with an OwnedManager in a temporary folder. It routes every message, window and
 * menu request to BarViewLog, which only counts and records them, so the tests check the requests
 * rather than real windows. Random picks are predicted by stepping the seeded generator once by
 * hand. The last tests check that the manager forgets a presets button once the control holding it
 * is deleted.
 */
#include "presets/MPresetBar.h"

#include "core/MRandom.h"
#include "values/MGUIEnumerations.h"
#include "gui/MControl.h"
#include "gui/controls/MControlContent.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace presettest;

// What the bar asked of the windows.
struct BarViewLog : MPresetViewPort {
    // The messages the bar would show, as UTF-8 text and in order. Tests compare the whole list to
    // check that exactly one error was raised.
    std::vector<std::string> errors;
    int windowsShown = 0;
    int modalWindowsShown = 0;
    int menusShown = 0;
    int menusWithEdit = 0;
    // The value ShowCaptionMenu returns. The default 0 leads to no action, and the menu test sets
    // 2 to open the window.
    int32_t menuChoice = 0;

    void ShowErrorMessage(const MString& message, MControl*) override { errors.push_back(Text(message)); }
    void ShowPresetWindow(MControl*, bool modal) override
    {
        ++windowsShown;
        modalWindowsShown += modal ? 1 : 0;
    }
    int32_t ShowCaptionMenu(MControl*, bool showEdit) override
    {
        ++menusShown;
        menusWithEdit += showEdit ? 1 : 0;
        return menuChoice;
    }
};

// A shown window whose caption bar holds the buttons, over a manager with
// presets "P0" .. "P4" in a temporary folder.
struct PresetBarFixture : ::testing::Test {
    TemporaryFolder folder;
    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "editor");
    OwnedManager m{folder.root};
    BarViewLog view;

    // The window is sized and shown before any button is made, and the view is attached so that
    // the bar's requests land in this log.
    PresetBarFixture()
    {
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {200, 60}, false);
        window->Show();
        m.manager.SetViewPort(&view);
    }
    // The destructor body runs before the members are destroyed, so the manager drops its pointer
    // to view while view still exists.
    ~PresetBarFixture() override { m.manager.SetViewPort(nullptr); }

    // Presets P0, P1, and so on each store the owner's value at the moment of saving (v0, v1, and
    // so on), so the owner's value after a load tells which preset was loaded.
    void AddPresets(int count)
    {
        for (int i = 0; i < count; ++i) {
            m.owner.value = "v" + std::to_string(i);
            ASSERT_TRUE(m.manager.AddPreset(FromUTF8("P" + std::to_string(i))));
        }
    }
    // The presence of this file in the manager's folder adds the PresetSave and PresetCreate
    // buttons, and PresetCreate builds names from its words.
    void WriteWordList() { WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\ncharlie\ndelta\n"); }
    // Returns the first caption button with that name, or null when none matches; Click
    // dereferences the result without a check.
    MCaptionButton* Button(const char* name)
    {
        for (int32_t i = 0; i < window->GetCaptionButtonCount(); ++i)
            if (window->GetCaptionButton(i)->GetName() == MString(name))
                return window->GetCaptionButton(i);
        return nullptr;
    }
    std::vector<std::string> ButtonNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < window->GetCaptionButtonCount(); ++i)
            names.push_back(Text(window->GetCaptionButton(i)->GetName()));
        return names;
    }
    void Click(const char* name) { Button(name)->Click(window.get(), false); }
};

TEST_F(PresetBarFixture, PresetsButtonFollowsWidthCurrentPresetAndWordList)
{
    struct Case {
        const char* what;
        int32_t width;
        bool current;
        bool wordList;
        const char* text; // "Presets" comes with the icon
        bool autoSize;
        int32_t minimalWidth;
        std::vector<std::string> names;
        const char* groupEnd;
    };
    // These four buttons come with every presets button; a word list adds the two save buttons
    // after them.
    const std::vector<std::string> arrows{"PresetsButton", "PresetPrevious", "PresetNext", "PresetRandom"};
    std::vector<std::string> withSave = arrows;
    withSave.insert(withSave.end(), {"PresetSave", "PresetCreate"});
    // With width 0, the icon and "Presets" stay even when a preset is current. Width 1 shows the
    // current name at a minimal width of 160, a positive width becomes the minimal width, and a
    // negative one auto-sizes the name. Only the last button of the group is bordered.
    const Case cases[] = {
        {"width 0 shows Presets even with a current preset", 0, true, false, "Presets", true, 0, arrows,
         "PresetRandom"},
        {"width 1 shows the name at 160", 1, true, true, "My preset", false, 160, withSave, "PresetCreate"},
        {"width 1 without a current preset", 1, false, true, "Presets", false, 160, withSave, "PresetCreate"},
        {"width 160", 160, true, false, "My preset", false, 160, arrows, "PresetRandom"},
        {"negative width: the name at natural size", -1, true, false, "My preset", true, 0, arrows, "PresetRandom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's buttons and word list are removed, so each case builds its bar from
        // nothing.
        window->ClearCaptionButtons();
        std::remove(folder.Path("!wordlist.txt").c_str());
        if (c.wordList)
            WriteWordList();
        m.manager.GetCurrentPreset().name = c.current ? "My preset" : "";
        MCaptionButton* presets = m.manager.CreatePresetsButton(window.get(), c.width, false);
        EXPECT_EQ(presets, m.manager.GetPresetsButton());
        EXPECT_EQ(ButtonNames(), c.names);
        EXPECT_EQ(Text(presets->GetContent().GetText()), c.text);
        const bool named = std::string(c.text) != "Presets";
        // A named button has no picture and text layout flags 24, while the "Presets" label
        // carries the presets icon.
        EXPECT_EQ(presets->GetContent().Get().pictureId, named ? 0 : MStdIcon::EnumFromName("presets"));
        EXPECT_EQ(presets->GetContent().GetTextLayoutFlags() == 24, named);
        EXPECT_EQ(presets->HasFlag(MCaptionButton::AutoDetectSize), c.autoSize);
        EXPECT_EQ(presets->GetMinimalSize().x, c.minimalWidth);
        EXPECT_FALSE(presets->HasFlag(MCaptionButton::Display)) << "the name keeps its letter case";
        for (const std::string& name : c.names)
            EXPECT_EQ(Button(name.c_str())->HasFlag(MCaptionButton::Bordered), name == c.groupEnd) << name;
        EXPECT_EQ(presets->GetOwnerControl(), window.get());
        EXPECT_NE(Text(Button("PresetNext")->GetHelp()).find("loads next preset."), std::string::npos);
    }
}

TEST_F(PresetBarFixture, WholeBarsPutTheirButtonsInOrder)
{
    // CreatePresetBar puts a Random button before the preset group and Copy and Paste after it,
    // and the last button of each of the three groups is bordered. The bar connects Random itself,
    // whereas CreateRandomButton leaves that to the caller.
    m.manager.CreatePresetBar(window.get(), 1);
    EXPECT_EQ(ButtonNames(), (std::vector<std::string>{"Random", "PresetsButton", "PresetPrevious", "PresetNext",
                                                        "PresetRandom", "Copy", "Paste"}));
    for (const char* name : {"Random", "PresetRandom", "Paste"})
        EXPECT_TRUE(Button(name)->HasFlag(MCaptionButton::Bordered)) << name;
    EXPECT_FALSE(Button("Copy")->HasFlag(MCaptionButton::Bordered));
    EXPECT_EQ(Button("Random")->OnClick.GetHandlerCount(), 1);

    window->ClearCaptionButtons();
    MCaptionButton* random = m.manager.CreateRandomButton(window.get(), false);
    EXPECT_EQ(random->OnClick.GetHandlerCount(), 0) << "the caller connects it";
}

TEST_F(PresetBarFixture, CtrlClickLoadsASeededRandomPresetAndPlainClickOpensTheWindow)
{
    AddPresets(5);
    m.manager.CreatePresetsButton(window.get(), 1, false);
    constexpr uint32_t kSeed = 12345;
    // 12345 * 214013 + 2531011 = 2644521496, and shifting right by 16 gives 40352; 40352 % 5 = 2,
    // so P2 with value v2 is expected.
    const uint32_t next = kSeed * 214013u + 2531011u;
    const int expected = int((next >> 16) % 5);

    // With modifier state 16, the click loads a random preset instead of opening the window, and
    // the button then shows that preset's name.
    windows.system.GetDisplay().SetButtonsAndModifiers(16);
    MRandom::SetSeeds(kSeed, 1);
    Click("PresetsButton");
    EXPECT_EQ(view.windowsShown, 0);
    EXPECT_EQ(m.owner.value, "v" + std::to_string(expected));
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), "P" + std::to_string(expected));
    EXPECT_EQ(Text(Button("PresetsButton")->GetContent().GetText()), "P" + std::to_string(expected))
        << "the button shows the loaded preset";

    // With no modifiers, the same click only asks the view for a non-modal window and loads
    // nothing.
    windows.system.GetDisplay().SetButtonsAndModifiers(0);
    const int loads = m.owner.loads;
    Click("PresetsButton");
    EXPECT_EQ(view.windowsShown, 1);
    EXPECT_EQ(view.modalWindowsShown, 0) << "the bar opens the window owned, not modal";
    EXPECT_EQ(m.owner.loads, loads);
}

TEST_F(PresetBarFixture, MenuVariantAsksTheMenuAndIgnoresCtrl)
{
    AddPresets(2);
    // The menu variant (last argument true) shows the caption menu even with modifier 16 set.
    // Choice 0 does nothing and choice 2 opens the window, and neither loads a preset.
    m.manager.CreatePresetsButton(window.get(), 0, true);
    windows.system.GetDisplay().SetButtonsAndModifiers(16);
    const int loads = m.owner.loads;
    Click("PresetsButton");
    EXPECT_EQ(view.menusShown, 1);
    EXPECT_EQ(view.windowsShown, 0) << "choice 0 does nothing";
    view.menuChoice = 2;
    Click("PresetsButton");
    EXPECT_EQ(view.windowsShown, 1);
    EXPECT_EQ(view.modalWindowsShown, 0);
    EXPECT_EQ(view.menusWithEdit, 0) << "the bar's menu has no Edit entry";
    EXPECT_EQ(m.owner.loads, loads);
}

TEST_F(PresetBarFixture, ArrowsAndRandomLoadPresets)
{
    AddPresets(3);
    m.manager.CreatePresetsButton(window.get(), 1, false);
    // The current preset is found by its id, which matches the name given to AddPreset. From P1,
    // Next gives P2 and then wraps to P0, and Previous wraps back to P2.
    m.manager.GetCurrentPreset().id = "P1";
    Click("PresetNext");
    EXPECT_EQ(m.owner.value, "v2");
    Click("PresetNext");
    EXPECT_EQ(m.owner.value, "v0") << "wraps at the end";
    Click("PresetPrevious");
    EXPECT_EQ(m.owner.value, "v2");
    MRandom::SetSeeds(7, 1);
    // 7 * 214013 + 2531011 = 4029102, and shifting right by 16 gives 61; 61 % 3 = 1, so v1 is
    // expected.
    const int expected = int(((7u * 214013u + 2531011u) >> 16) % 3);
    Click("PresetRandom");
    EXPECT_EQ(m.owner.value, "v" + std::to_string(expected));
}

TEST_F(PresetBarFixture, SaveWithoutACurrentPresetSaysSoAndWritesNothing)
{
    WriteWordList();
    struct Case {
        const char* what;
        int presets;
        const char* current;
    };
    // In each case, Save with no usable current preset shows one error and leaves the presets file
    // byte for byte as it was, or still absent.
    const Case cases[] = {
        {"empty list", 0, ""},
        {"no current preset", 2, ""},
        {"current preset not in the list", 2, "Gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder and manager, so the file check sees only this case's
        // writes; the word list makes the Save button appear.
        TemporaryFolder own;
        OwnedManager manager(own.root);
        WriteFile(own.Path("!wordlist.txt"), "alpha\nbravo\n");
        manager.manager.SetViewPort(&view);
        window->ClearCaptionButtons();
        manager.manager.CreatePresetsButton(window.get(), 1, false);
        for (int i = 0; i < c.presets; ++i)
            ASSERT_TRUE(manager.manager.AddPreset(FromUTF8("P" + std::to_string(i))));
        const std::string path = Text(manager.manager.GetPresetsFilePath());
        // In the empty-list case the file may not exist yet, and the check then requires that Save
        // did not create it.
        const bool existed = access(path.c_str(), F_OK) == 0;
        const std::string before = existed ? ReadFile(path) : "";
        manager.manager.GetCurrentPreset().id = c.current;
        view.errors.clear();
        manager.owner.value = "changed";
        Click("PresetSave");
        EXPECT_EQ(view.errors, std::vector<std::string>{"No preset is selected."});
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, existed);
        EXPECT_EQ(existed ? ReadFile(path) : "", before);
        // The view is detached before this case's manager is destroyed at the end of the loop
        // body.
        manager.manager.SetViewPort(nullptr);
    }

    // With a current preset the save replaces it.
    window->ClearCaptionButtons();
    // Saves "saved" over P0, moves to P1 with another value, then loads P0 with Previous. Getting
    // "saved" back shows that the save replaced the value P0 had stored.
    AddPresets(2);
    m.manager.CreatePresetsButton(window.get(), 1, false);
    m.manager.GetCurrentPreset().id = "P0";
    m.owner.value = "saved";
    view.errors.clear();
    Click("PresetSave");
    EXPECT_TRUE(view.errors.empty());
    m.owner.value = "other";
    m.manager.GetCurrentPreset().id = "P1";
    Click("PresetPrevious");
    EXPECT_EQ(m.owner.value, "saved");
}

TEST_F(PresetBarFixture, CreateAddsARandomlyNamedPresetOrShowsTheError)
{
    WriteWordList();
    m.manager.CreatePresetsButton(window.get(), 1, false);
    MRandom::SetSeeds(1, 3); // both offsets fall in "bravo": the word after it, twice
    Click("PresetCreate");
    EXPECT_TRUE(view.errors.empty()) << (view.errors.empty() ? "" : view.errors[0]);
    // Reloading from disk shows the new preset reached the file. Its name is the chosen word
    // twice, with the first copy capitalised.
    m.manager.LoadPresets(false, nullptr);
    MPresetList list;
    CollectPresetList(m.manager.GetPresets(), list, false);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Text(list[0]->GetAttribute("name", MString())), "Charlie charlie");

    // With an empty word list, Create shows an error instead of adding a preset.
    WriteFile(folder.Path("!wordlist.txt"), "");
    Click("PresetCreate");
    EXPECT_EQ(view.errors, std::vector<std::string>{"The word list is empty."});
}

TEST_F(PresetBarFixture, PresetsButtonPointerClearsWhenItsControlGoes)
{
    AddPresets(2);
    m.manager.CreatePresetsButton(window.get(), 1, false);
    ASSERT_NE(m.manager.GetPresetsButton(), nullptr);
    window.reset(); // the editor closes and deletes its caption buttons
    // Deleting the window also clears the manager's pointer to the presets button, so the load
    // below has no label to update and still succeeds.
    EXPECT_EQ(m.manager.GetPresetsButton(), nullptr);
    m.manager.GetCurrentPreset().id = "P0";
    EXPECT_TRUE(m.manager.LoadNeighbourPreset(nullptr, 1)) << "a later preset change touches no button";
    EXPECT_EQ(m.owner.value, "v1");
}

// The control the caption bar shows the button in takes the new name at
// once; a bar built again before the old one goes keeps its new button.
TEST_F(PresetBarFixture, ShownControlFollowsAtOnceAndARebuiltBarKeepsItsButton)
{
    AddPresets(3);
    MCaptionButton* first = m.manager.CreatePresetsButton(window.get(), 1, false);
    auto* shown = new MControlContent(window.get(), "shown", MContent(MString("Presets")));
    // The caption control registered here takes the loaded preset's name at once, with the named
    // layout flags 24.
    first->SetCaptionControl(shown);
    m.manager.GetCurrentPreset().id = "P0";
    ASSERT_TRUE(m.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(Text(shown->GetContent().GetText()), "P1");
    EXPECT_EQ(shown->GetContent().GetTextLayoutFlags(), 24);

    auto second = std::make_unique<MControl>(nullptr, "second");
    second->InitAsWindow(nullptr, "", 0, {10, 100}, {200, 60}, false);
    // A second bar on another window shows the current name, P1, right away. After the first
    // window goes, the manager still points at this newer button, which the next load updates to
    // P2. Only when the second window goes as well does the pointer become null.
    MCaptionButton* other = m.manager.CreatePresetsButton(second.get(), 1, false);
    EXPECT_EQ(Text(other->GetContent().GetText()), "P1");
    window.reset();
    ASSERT_EQ(m.manager.GetPresetsButton(), other);
    ASSERT_TRUE(m.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(Text(other->GetContent().GetText()), "P2");
    second.reset();
    EXPECT_EQ(m.manager.GetPresetsButton(), nullptr);
}

} // namespace
