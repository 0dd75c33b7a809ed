// The presets button's menu as the user meets it: shown modally, an entry
// chosen (or the menu dismissed) from inside its loop, with the owners'
// pictures of their presets and the file checked after each choice.

#include "presets/MPresetCaptionMenu.h"

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindows.h"
#include "gui/controls/MColorEditor.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/lists/MMenu.h"
#include "presets/MColorEditorPresets.h"
#include "presets/MEnvelopeGraphPresets.h"
#include "presets/MPresetBar.h"
#include "presets/ui/MPresetWindow.h"
#include "presets/instances/MPluginGroupPresets.h"
#include "tests/gui/ModalScript.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace presettest;

// The open menu, from inside its modal loop.
MMenu* CaptionMenuOpen()
{
    // Scans every window the registry holds and returns the first visible MMenu. It returns null
    // when none is up, which each caller asserts against, so a script that runs with no menu open
    // fails the test instead of dereferencing null.
    for (MControl* window : MWindows::Get()->GetWindows())
        if (auto* menu = dynamic_cast<MMenu*>(window); menu && menu->IsVisible())
            return menu;
    return nullptr;
}

// Searches the rows by id one by one and returns -1 when the id is absent, which lets a test check
// that an entry is not offered, as the bar's menu does for Edit.
int32_t CaptionMenuIndexOf(MMenu& menu, int64_t id)
{
    for (int32_t i = 0; i < menu.GetItemCount(); ++i)
        if (menu.GetItem(i)->id == id)
            return i;
    return -1;
}

// Chooses the entry with the id as the user would.
void CaptionMenuChoose(MMenu& menu, int64_t id)
{
    const int32_t index = CaptionMenuIndexOf(menu, id);
    // ASSERT returns from this helper only, so a missing id fails the test without ChooseMenuItem
    // ever being called with -1.
    ASSERT_GE(index, 0) << "no entry " << id;
    EXPECT_TRUE(ChooseMenuItem(menu, index));
}

// Runs a menu of manager at the window, with script run on it from inside
// its loop; records what the menu held.
struct CaptionMenuRun {
    // Parallel records with one element per menu row, in row order: index i of ids, texts and
    // contents describes the same row.
    std::vector<int64_t> ids;
    std::vector<std::string> texts;
    std::vector<MContent> contents;
    // Read from DuringModalRun after the menu returns, so a test can tell that the script really
    // ran inside the menu's loop.
    bool ran = false;

    // Arms the callback, then calls ShowCaptionMenu, which blocks in the menu's modal loop. The
    // callback records the rows and runs the script, which must end the loop by choosing an entry
    // or queuing Escape. Show returns ShowCaptionMenu's own result, e.g. 1 for Presets and -1 for
    // Edit in the cases below.
    int32_t Show(MPresetManagerBase& manager, MControl* button, const std::function<void(MMenu&)>& script,
                 bool showEdit = false)
    {
        // Cleared on each call because one run object is reused across the cases of a test;
        // without this, the rows of earlier menus would pile up in front.
        ids.clear();
        texts.clear();
        contents.clear();
        // The rows are copied before the script acts, so they show what the menu offered rather
        // than its state after a choice.
        gui_test::DuringModalRun during([&] {
            MMenu* menu = CaptionMenuOpen();
            // This ASSERT leaves the callback only; the missing menu still fails the test.
            ASSERT_NE(menu, nullptr);
            for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
                ids.push_back(menu->GetItem(i)->id);
                texts.push_back(Text(menu->GetItem(i)->content.GetText()));
                contents.push_back(menu->GetItem(i)->content);
            }
            script(*menu);
        });
        // showEdit decides whether the Edit entry is offered, as CaptionMenuIds expects.
        const int32_t result = manager.ShowCaptionMenu(button, showEdit);
        ran = during.HasRun();
        return result;
    }
};

// The id order a caption menu is expected to hold: preset rows 0..presets-1, then Add, Presets,
// Edit when asked for, then -1, which the tests choose as Close. For example, (2, true) gives 0,
// 1, Add, Presets, Edit, -1.
std::vector<int64_t> CaptionMenuIds(int32_t presets, bool edit)
{
    std::vector<int64_t> ids;
    for (int32_t i = 0; i < presets; ++i)
        ids.push_back(i);
    ids.insert(ids.end(), {kPresetCaptionMenuAdd, kPresetCaptionMenuPresets});
    if (edit)
        ids.push_back(kPresetCaptionMenuEdit);
    ids.push_back(-1);
    return ids;
}

// The test owner's manager on a temporary folder, with the windows' view,
// and a shown window to anchor the menu.
struct CaptionMenuFixture : ::testing::Test {
    TemporaryFolder folder;
    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "editor");
    // Built on folder.root, so it stays declared after folder; members are built in declaration
    // order, and view below likewise needs m.manager built first.
    OwnedManager m{folder.root};
    std::unique_ptr<MPresetWindowView> view = std::make_unique<MPresetWindowView>(m.manager);
    CaptionMenuRun run;

    CaptionMenuFixture()
    {
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {240, 80}, false);
        window->Show();
    }
    // The destructor body runs before any member is destroyed, so the view goes while the manager
    // it was built on still exists.
    ~CaptionMenuFixture() override { view.reset(); }

    // Each preset i is stored while the owner's value is "v<i>", so applying row 1 later sets
    // "v1". The value ends as "mine", so any applied preset shows as a change.
    void AddPresets(int count)
    {
        for (int i = 0; i < count; ++i) {
            m.owner.value = "v" + std::to_string(i);
            ASSERT_TRUE(m.manager.AddPreset(FromUTF8("P" + std::to_string(i))));
        }
        m.owner.value = "mine";
    }
    // The presets file read back as text, for byte-for-byte comparisons before and after.
    std::string File() { return ReadFile(Text(m.manager.GetPresetsFilePath())); }
};

TEST_F(CaptionMenuFixture, EntriesAreTheTopLevelPresetsThenTheFixedOnes)
{
    struct Case {
        int presets;
        bool edit;
        int32_t listed;
    };
    // The third case adds 150 presets and expects 100 rows, so the menu lists at most the first
    // 100 top-level presets; the first case leaves only the fixed entries.
    const Case cases[] = {{0, false, 0}, {2, true, 2}, {150, false, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.presets) + " presets");
        // A fresh folder and manager per case keep each case's preset count apart from the
        // fixture's own manager m.
        TemporaryFolder own;
        OwnedManager manager(own.root);
        for (int i = 0; i < c.presets; ++i)
            ASSERT_TRUE(manager.manager.AddPreset(FromUTF8("P" + std::to_string(i))));
        // Presets in folders are never listed.
        manager.manager.GetPresets().AddSubItem("Directory")->AddSubItem("preset")->SetAttribute("name", "inner");
        // Saved so that the file also holds the nested folder preset before the menu is shown.
        manager.manager.SavePresets();
        // Choosing -1 closes the menu with result 0.
        EXPECT_EQ(run.Show(manager.manager, window.get(), [](MMenu& menu) { CaptionMenuChoose(menu, -1); }, c.edit),
                  0);
        EXPECT_TRUE(run.ran);
        EXPECT_EQ(run.ids, CaptionMenuIds(c.listed, c.edit));
        if (c.listed > 0) {
            EXPECT_EQ(run.texts[0], "P0");
            // In the 150 case this checks that row 99 reads "P99": the rows are the first presets
            // in their stored order.
            EXPECT_EQ(run.texts[size_t(c.listed - 1)], "P" + std::to_string(c.listed - 1));
            // Rows of this owner's presets show the standard "list" icon.
            EXPECT_EQ(run.contents[0].Get().pictureId, MStdIcon::EnumFromName("list"));
        }
    }
}

TEST_F(CaptionMenuFixture, ChoicesAndTheirResults)
{
    AddPresets(3);
    struct Case {
        const char* what;
        int64_t id; // 1000: dismissed with Escape
        bool edit;
        int32_t result;
        const char* value; // the owner's afterwards
    };
    // Close and Escape give 0, Presets gives 1, and Edit gives -1 (offered because edit is true).
    // A preset row gives 0 while applying that preset; here row 1 sets "v1".
    const Case cases[] = {
        {"Close", -1, false, 0, "mine"},
        {"dismissed", 1000, false, 0, "mine"},
        {"Presets", kPresetCaptionMenuPresets, false, 1, "mine"},
        {"Edit", kPresetCaptionMenuEdit, true, -1, "mine"},
        {"a preset", 1, false, 0, "v1"},
    };
    // Taken once, before all the cases, so the final check shows that no choice rewrote the file,
    // applying a preset included.
    const std::string before = File();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case so that only the preset case can leave a value other than "mine".
        m.owner.value = "mine";
        const int32_t result = run.Show(
            m.manager, window.get(),
            [&](MMenu& menu) {
                // 1000 matches no entry; it marks the case where Escape is queued to the menu
                // instead of a row being chosen.
                if (c.id == 1000)
                    gui_test::QueueKeyPress(windows.system, &menu, kKeyEscape);
                else
                    CaptionMenuChoose(menu, c.id);
            },
            c.edit);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m.owner.value, c.value);
    }
    EXPECT_EQ(File(), before);
}

TEST_F(CaptionMenuFixture, PresetsOfTheBarsMenuOpensTheWindow)
{
    AddPresets(1);
    // Creates the bar's caption button on the window; clicking it opens the bar's own menu, which
    // offers no Edit.
    m.manager.CreatePresetsButton(window.get(), 0, true);
    MCaptionButton* button = m.manager.GetPresetsButton();
    ASSERT_NE(button, nullptr);
    // -1 comes first: its check that no preset window is open has to run before the Presets choice
    // opens one.
    for (int64_t choice : {int64_t(-1), kPresetCaptionMenuPresets}) {
        gui_test::DuringModalRun during([&] {
            MMenu* menu = CaptionMenuOpen();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(CaptionMenuIndexOf(*menu, kPresetCaptionMenuEdit), -1) << "the bar asks for no Edit";
            CaptionMenuChoose(*menu, choice);
        });
        // The click runs the menu modally, and the armed script chooses from inside its loop.
        button->Click(window.get(), false);
        EXPECT_TRUE(during.HasRun());
        // Of the two choices, only Presets opens the preset window of the fixture's view.
        EXPECT_EQ(view->GetWindow() != nullptr, choice == kPresetCaptionMenuPresets);
    }
}

// Another manager of the same file changed it while the menu was up: the
// row's preset is gone or another one stands there, and nothing is applied.
TEST_F(CaptionMenuFixture, AChoiceAfterTheFileChangedAppliesNothing)
{
    struct Case {
        const char* what;
        std::function<void(MXMLItem& root)> change;
    };
    // With P0, P1 and P2 on file, "shrunk" deletes P2, so row 2 has nothing behind it. The second
    // case appends New and moves it to the front, giving New, P0, P1, P2, so row 2 on file now
    // holds P1 instead of P2.
    const Case cases[] = {
        {"shrunk", [](MXMLItem& root) { MXMLItem::Delete(root.GetSubItem(2)); }},
        {"another preset first",
         [](MXMLItem& root) {
             MXMLItem* added = root.AddSubItem("preset");
             added->SetAttribute("name", "New");
             added->SetAttribute("value", "new");
             root.MoveSubItem(root.GetSubItemCount() - 1, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder own;
        OwnedManager manager(own.root);
        for (int i = 0; i < 3; ++i) {
            manager.owner.value = "v" + std::to_string(i);
            ASSERT_TRUE(manager.manager.AddPreset(FromUTF8("P" + std::to_string(i))));
        }
        manager.owner.value = "mine";
        try {
            run.Show(manager.manager, window.get(), [&](MMenu& menu) {
                // A second manager on the same folder loads, changes and saves the file while the
                // first manager's menu is still open.
                OwnedManager other(own.root);
                other.manager.LoadPresets(false, nullptr);
                c.change(other.manager.GetPresets());
                other.manager.SavePresets();
                // Row 2 was P2 when the menu opened.
                CaptionMenuChoose(menu, 2);
            });
            // Reached only when Show returns normally; the stale choice has to throw out of
            // ShowCaptionMenu instead.
            ADD_FAILURE() << "no exception";
        } catch (const MException& exception) {
            EXPECT_EQ(Text(exception.GetMessage()), "Preset hasn't been found.");
        }
        EXPECT_EQ(manager.owner.value, "mine");
        // No load, and the value is still "mine": the stale choice applied nothing.
        EXPECT_EQ(manager.owner.loads, 0);
    }
}

// The colour and envelope presets in the menu: their pictures, decoded
// whatever "compressed" says, and "Add" without a name.
struct CaptionMenuPictures : ::testing::Test {
    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "owner");

    CaptionMenuPictures()
    {
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {300, 200}, false);
        window->Show();
    }
    // Adds presets, then marks the first one compressed="0".
    template <class Change>
    void AddPresets(MPresetManagerBase& manager, int count, Change change)
    {
        // change(i) sets the owner's state first, so preset i stores that state under the name
        // "P<i>".
        for (int i = 0; i < count; ++i) {
            change(i);
            ASSERT_TRUE(manager.AddPreset(FromUTF8("P" + std::to_string(i))));
        }
        // Only preset 0 gets the mark, in memory, and SavePresets writes it to the file, so each
        // picture test has one compressed="0" preset beside unmarked ones.
        manager.GetCaptionMenuPreset(0).SetAttribute("compressed", "0");
        manager.SavePresets();
    }
    // The menu's picture, from inside its loop, then Close.
    void Picture(MPresetManagerBase& manager, const std::string& golden)
    {
        CaptionMenuRun run;
        // The screenshot is taken from inside the loop while the menu is still shown, and it is
        // compared with the named golden image; choosing -1 then ends the loop.
        run.Show(manager, window.get(), [&](MMenu& menu) {
            windows.windows.OnTimer();
            MBitmap picture;
            ASSERT_TRUE(windows.system.GetScreenShot(&menu, picture));
            gui_test::ExpectMatchesGolden(picture, golden);
            CaptionMenuChoose(menu, -1);
        });
        EXPECT_TRUE(run.ran);
    }
    // "Add" from the menu: a nameless preset, last at the top level.
    void AddFromMenu(MPresetManagerBase& manager, int presetsBefore)
    {
        CaptionMenuRun run;
        // Add returns 0, and its effect is checked on the file reloaded from disk, so Add writes
        // the file at once.
        EXPECT_EQ(run.Show(manager, window.get(), [](MMenu& menu) { CaptionMenuChoose(menu, kPresetCaptionMenuAdd); }),
                  0);
        MXMLItem disk;
        disk.LoadFromFile(manager.GetPresetsFilePath());
        // There is one more top-level element, at index presetsBefore, after the existing ones,
        // and it has no name attribute.
        ASSERT_EQ(disk.GetSubItemCount(), presetsBefore + 1);
        const MXMLItem& added = *disk.GetSubItem(presetsBefore);
        EXPECT_EQ(added.name, MString("preset"));
        EXPECT_EQ(added.FindAttribute("name"), nullptr);
    }
};

TEST_F(CaptionMenuPictures, ColourSwatches)
{
    InstallColorEditorPresets();
    auto* editor = new MColorEditor(window.get(), "colors");
    MColorEditor::SetPresetsMaker(nullptr);
    // The manager is reached by downcasting the editor's presets object by reference; any other
    // type would throw std::bad_cast.
    MPresetManagerBase& manager = dynamic_cast<MColorEditorPresetManager&>(*editor->GetPresets()).GetManager();
    const MColor colours[] = {MColor(220, 30, 30, 255), MColor(30, 160, 60, 255), MColor(40, 70, 230, 255)};
    // Preset i stores colours[i]: red, green, then blue.
    AddPresets(manager, 3, [&](int i) { editor->SetColor(colours[i], true); });

    CaptionMenuRun run;
    run.Show(manager, window.get(), [](MMenu& menu) { CaptionMenuChoose(menu, -1); });
    ASSERT_EQ(run.ids, CaptionMenuIds(3, false));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MBitmap* swatch = run.contents[size_t(i)].Get().bitmap;
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->GetSize(), (MVector2DT<int>{48, 24}));
        // The centre pixel, at row 12 and column 24, is compared with a 1x1 bitmap filled with the
        // colour, so both values are in the bitmap's pixel format rather than an MColor.
        MBitmap expected({1, 1});
        expected.Fill(colours[i]);
        EXPECT_EQ(swatch->GetRow(12)[24], expected.GetRow(0)[0]) << "decoded even with compressed=\"0\"";
    }
    Picture(manager, "preset_caption_menu_colours");

    // A chosen swatch applies its colour.
    editor->SetColor(MColor(0, 0, 0, 255), true);
    // The editor was set to black just before row 1 is chosen, so green can only come from the
    // applied preset.
    run.Show(manager, window.get(), [](MMenu& menu) { CaptionMenuChoose(menu, 1); });
    EXPECT_EQ(Text(MColor::ToHexText(editor->GetColor())), Text(MColor::ToHexText(colours[1])));
    // Add stores the editor's current colour, which is green after the choice above, as a fourth,
    // nameless preset.
    AddFromMenu(manager, 3);
    // Black again, then the file is reloaded and preset 3 applied directly; getting green back
    // shows that Add stored the colour.
    editor->SetColor(MColor(0, 0, 0, 255), true);
    manager.LoadPresets(false, nullptr);
    ASSERT_TRUE(manager.ApplyPreset(manager.GetCaptionMenuPreset(3), nullptr));
    EXPECT_EQ(Text(MColor::ToHexText(editor->GetColor())), Text(MColor::ToHexText(colours[1])));
}

TEST_F(CaptionMenuPictures, EnvelopeCurves)
{
    MEnvelope envelope{0, 1, 0, 1};
    envelope.AddPoint(MEnvelopePoint(0, 0.2, 12));
    envelope.AddPoint(MEnvelopePoint(0.5, 0.9, 12));
    envelope.AddPoint(MEnvelopePoint(1, 0.1, 12));
    InstallEnvelopeGraphPresets();
    auto* control = new MEnvelopeEditorControl(window.get(), "envelope", &envelope, 0);
    MEnvelopeEditorControl::SetPresetsMaker(nullptr);
    MPresetManagerBase& manager =
        dynamic_cast<MEnvelopeGraphPresetManager&>(*control->GetPresets()).GetManager();
    // The middle point's y is 0.9 for P0 and 0.3 for P1, so the two curves differ.
    AddPresets(manager, 2, [&](int i) { envelope[1].y = i == 0 ? 0.9 : 0.3; });

    CaptionMenuRun run;
    run.Show(manager, window.get(), [](MMenu& menu) { CaptionMenuChoose(menu, -1); });
    ASSERT_EQ(run.ids, CaptionMenuIds(2, false));
    for (int i = 0; i < 2; ++i) {
        const MBitmap* curve = run.contents[size_t(i)].Get().bitmap;
        ASSERT_NE(curve, nullptr) << i;
        // Envelope pictures are square, 48 by 48.
        EXPECT_EQ(curve->GetSize(), (MVector2DT<int>{48, 48})) << i;
    }
    Picture(manager, "preset_caption_menu_envelopes");
    AddFromMenu(manager, 2);
}

// A group preset's "Add" asks for the name; cancelled, the file stays as
// it was to the byte.
struct CaptionMenuGroup : MPresetGroupHost {
    // Stores parameterCutoff="1" for whichever group is asked; loading and the notifications below
    // do nothing.
    void StoreParameterGroup(int32_t, MXMLItem& element) override { element.SetAttribute("parameterCutoff", "1"); }
    void LoadParameterGroup(int32_t, MXMLItem&) override {}
    void OnParametersChanged() override {}
    void NotifyParameterChange(int32_t) override {}
    void UpdateGroupPresetButtons() override {}
};

struct CaptionMenuNameDialog : MPresetWindowDialogs {
    bool accept = false;
    int asked = 0;
    // Counts each request and offers the name "Named"; returning accept, which is false by
    // default, is what cancels the Add.
    bool EditNameAndInfo(MControl*, const MString&, MString& name, MString&) override
    {
        ++asked;
        name = "Named";
        return accept;
    }
};

TEST_F(CaptionMenuPictures, GroupAddAsksTheNameAndACancelWritesNothing)
{
    CaptionMenuGroup host;
    MPluginGroupPresetManager manager(host, 0, "CaptionGroup", nullptr, false);
    CaptionMenuNameDialog dialogs;
    // The view is given the test dialogs, and the count checked below shows that Add asks through
    // them.
    MPresetWindowView view(manager, dialogs);
    ASSERT_TRUE(manager.AddPreset("First"));
    // Without a name: an empty row (and stored as it is, not compressed).
    manager.GetPresets().AddSubItem("preset")->SetAttribute("parameterCutoff", "2");
    manager.GetPresets().AddSubItem("preset")->SetAttribute("name", "");
    manager.SavePresets();
    const std::string path = Text(manager.GetPresetsFilePath());
    const std::string before = ReadFile(path);

    CaptionMenuRun run;
    run.Show(manager, window.get(), [](MMenu& menu) { CaptionMenuChoose(menu, kPresetCaptionMenuAdd); });
    // Add asked for a name once and, being cancelled, left the file byte-identical.
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_EQ(ReadFile(path), before);
    ASSERT_GE(run.texts.size(), 3u);
    EXPECT_EQ(run.texts[0], "First");
    // Row 1, the element with no name attribute, shows no text and no picture, while row 2, named
    // "", is shown as "Unnamed preset".
    EXPECT_EQ(run.texts[1], "");
    EXPECT_EQ(run.contents[1].Get().pictureId, 0) << "no name: an empty row";
    EXPECT_EQ(run.texts[2], "Unnamed preset");

    // Accepted this time, Add gives the file a fourth preset at the end, named "Named".
    dialogs.accept = true;
    run.Show(manager, window.get(), [](MMenu& menu) { CaptionMenuChoose(menu, kPresetCaptionMenuAdd); });
    MXMLItem disk;
    disk.LoadFromFile(manager.GetPresetsFilePath());
    ASSERT_EQ(disk.GetSubItemCount(), 4);
    EXPECT_EQ(Text(disk.GetSubItem(3)->GetAttribute("name", MString())), "Named");
}

}  // namespace
