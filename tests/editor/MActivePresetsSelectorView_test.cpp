// The active presets' full selector view on the test plug-in: the tree of
// the view, the folder's selector and what a click in it loads, the names
// that are refused, "SaveActivePreset" and the file it writes, a save that
// fails, and a picture of the view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/MException.h"
#include "editor/MActivePresetsArea.h"
#include "editor/MMainEditor.h"
#include "editor/MUserControls.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayout.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"
#include "gui/dialogs/MCategorizerEditors.h"
#include "io/MCategorizer.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"
#include "values/MGUIEnumerations.h"

namespace {

using SelectorViewNames = std::vector<std::string>;

// Fixture for the full selector view: each test starts with an emptied active presets folder,
// writes the files it needs, then calls Open, which builds the session and caches the plug-in,
// main editor, area and user controls that the other helpers use. WriteFile and WritePicture only
// need the folder, so they can run before Open; every other helper needs Open to have succeeded.
class ActivePresetsSelectorViewTest : public ::testing::Test {
protected:
    // Runs before each test.
    void SetUp() override
    {
        // The folder is emptied by removing and recreating it, so files left by an earlier run
        // cannot appear in the selector's listing.
        folder = testrune::ActivePresetsFolder();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The session is closed before the setup object it was opened under is released; the
        // members are also declared in that order, so their destruction agrees.
        session.Close();
        setUp.reset();
        // Only the folder itself is removed; a test that writes next to it removes that file
        // itself.
        std::filesystem::remove_all(folder);
    }

    // One active preset file as the categorizer writes it: the names of the
    // first multiparameters, the "High" parameter, the item information and
    // a nested active presets state that loading must not take over.
    void WriteFile(const char* name, const SelectorViewNames& multiParameters, double high,
                   const MCategoryItemInfo& info = MCategoryItemInfo())
    {
        // The root is named "ActivePreset", the same name the save test expects at the root of a
        // file the plug-in writes.
        MXMLItem element;
        element.name = "ActivePreset";
        // StoredHigh reads "parameterHigh" back from the plug-in's settings, so a test can check
        // this value after a load.
        element.SetAttribute("parameterHigh", high);
        MXMLItem* list = element.AddSubItem("MultiParameters");
        // One sub item per name, numbered from zero: {"Drive", "Tone"} gives MultiParameter0 with
        // Name "Drive" and MultiParameter1 with Name "Tone".
        for (size_t i = 0; i < multiParameters.size(); ++i) {
            MXMLItem* multi = list->AddSubItem(MString("MultiParameter") + MString::FromInteger(int64_t(i)));
            multi->SetAttribute("Name", FromUTF8(multiParameters[i]));
        }
        // The nested state sets Edit to 1 and names another preset; the click test expects edit
        // mode to stay off, which shows that loading skips this element.
        MXMLItem* nested = element.AddSubItem("ActivePreset");
        nested->SetAttribute("Edit", 1);
        nested->SetAttribute("CurrentActivePresetName", "Elsewhere");
        // The file is written through the categorizer with empty category values and the given
        // item information, so it has the categorizer's own layout.
        MCategorizer categorizer(FromUTF8(folder));
        categorizer.SaveItem(MString(name), MCategoryValues(), info, element);
    }
    void WritePicture(const char* name, uint32_t colour)
    {
        // A 40 by 30 bitmap of one colour; the tests tell pictures apart by that width and by a
        // pixel's colour word.
        MBitmap bitmap;
        bitmap.SetSize({40, 30});
        bitmap.Fill(MColor::FromWord(colour));
        SavePNG(bitmap, FromUTF8(folder + "/" + name));
    }

    // With fullView false the full editor is off and one fixed active preset is configured
    // instead. An ASSERT failing here returns only from this helper, so callers that go on must
    // check HasFatalFailure.
    void Open(bool fullView = true)
    {
        testrune::Configuration configuration;
        configuration.activePresetsEditor = fullView;
        if (!fullView)
            configuration.activePresets = {{"Soft", {"Drive"}}};
        setUp = std::make_unique<testrune::TestruneSetUp>(configuration);
        ASSERT_TRUE(session.Open(configuration));
        plugin = session.plugin;
        editor = session.window->GetMainEditor();
        area = editor->GetActivePresetsArea();
        ASSERT_NE(area, nullptr);
        // The dynamic_cast gives null if the user controls are not MUserControls, which the assert
        // below turns into a failure.
        controls = dynamic_cast<MUserControls*>(plugin->GetEditorReferences().userControls);
        ASSERT_NE(controls, nullptr);
    }
    // The first control of the id in the easy view (the full editor has a
    // "Meters" of its own).
    MControl* Find(const char* id)
    {
        // Finds under the "ActivePresets" container; if that container is missing, every id gives
        // null. Asking for "ActivePresets" returns the container itself.
        MControl& root = session.window->GetRoot();
        MControl* easy = testrune::FindControl(root, "ActivePresets");
        if (std::string(id) == "ActivePresets" || !easy)
            return easy;
        return testrune::FindControl(*easy, id);
    }
    MCaptionButton* CaptionButton(const char* id)
    {
        return testrune::FindCaptionButton(session.window->GetRoot(), id);
    }
    SelectorViewNames Listed()
    {
        // Entry texts in list order; the tests expect names without the ".activepreset" extension
        // here.
        SelectorViewNames names;
        MStringListBox* list = controls->GetPresetSelector()->GetListBox();
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            names.push_back(ToUTF8(list->GetItem(i)->text));
        return names;
    }
    // A click on the entry of that text in the folder's selector.
    void Click(const char* text)
    {
        // The entry is looked up by its text; a missing entry gives a negative index and fails the
        // test. The area's selection handler is then called directly instead of through a real
        // click.
        MStringListBox* list = controls->GetPresetSelector()->GetListBox();
        const int32_t index = list->FindItemById(MString(text));
        ASSERT_GE(index, 0) << text;
        list->SetSelected(index, false);
        area->OnActivePresetSelected();
    }
    MModulationEngineImpl& Engine()
    {
        // The static_cast assumes the plug-in's engine is an MModulationEngineImpl.
        return *static_cast<MModulationEngineImpl*>(plugin->GetModulationEngine());
    }
    // No bounds check: the index must name an existing multiparameter.
    std::string MultiParameterName(int32_t index) { return ToUTF8(Engine().multiParameters[index]->name); }
    // The plug-in's settings as it stores them now.
    double StoredHigh()
    {
        MXMLItem element;
        element.name = "settings";
        // Context flag 1 is also used when writing the settings in the state test, and 0 when
        // reading them back.
        XMLStoreContext context{1, &element};
        plugin->StoreSettings(context);
        return element.GetAttribute("parameterHigh", MString()).ToDouble();
    }

    // Declared first, so the test windows are created before the session and destroyed after it.
    gui_test::TestWindows gui;
    std::string folder;
    std::unique_ptr<testrune::TestruneSetUp> setUp;
    testrune::EditorSession session;
    MVantrelAudioEffectPlugin* plugin = nullptr;
    MMainEditor* editor = nullptr;
    MActivePresetsArea* area = nullptr;
    MUserControls* controls = nullptr;
};

TEST_F(ActivePresetsSelectorViewTest, TheFullViewsTree)
{
    Open();
    struct Place {
        const char* id;
        const char* parent;
    };
    // Each control id with the id of its parent; the ASSERTs end the test at the first missing
    // control or parent.
    const Place places[] = {
        {"ActivePresets", "EditorModes"},
        {"ActivePresetSplitter", "ActivePresets"},
        {"Selector", "ActivePresetSplitter"},
        {"PresetContents", "ActivePresetSplitter"},
        {"Meters", "PresetContents"},
        {"ImageBg", "PresetContents"},
        {"Image", "ImageBg"},
        {"Info", "PresetContents"},
        {"Author", "PresetContents"},
        {"Editors", "PresetContents"},
    };
    for (const Place& p : places) {
        MControl* control = Find(p.id);
        ASSERT_NE(control, nullptr) << p.id;
        ASSERT_NE(control->GetParent(), nullptr) << p.id;
        EXPECT_EQ(ToUTF8(control->GetParent()->GetId()), p.parent) << p.id;
    }
    // The simple view's own controls are not there.
    EXPECT_EQ(area->GetEdit(), nullptr);
    EXPECT_EQ(area->GetSelector(), nullptr);

    auto* splitter = dynamic_cast<MSplitter*>(Find("ActivePresetSplitter"));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(Find("ActivePresets")->GetClientControl(), splitter);
    // One column and two rows: the selector above the preset contents. The selector's vertical
    // ratio of 60 also becomes row 0's size.
    EXPECT_EQ(splitter->GetColumnCount(), 1);
    EXPECT_EQ(splitter->GetRowCount(), 2);
    EXPECT_EQ(splitter->GetCellControl(0, 0), Find("Selector"));
    EXPECT_EQ(splitter->GetCellControl(0, 1), Find("PresetContents"));
    EXPECT_EQ(dynamic_cast<MCategorizerItemSelector*>(Find("Selector")), controls->GetPresetSelector());
    EXPECT_EQ(Find("Selector")->GetLayoutRatio().y, 60);
    EXPECT_DOUBLE_EQ(splitter->GetRow(0).size, 60.0);

    MControl* info = Find("Info");
    EXPECT_NE(dynamic_cast<MStatic*>(info), nullptr);
    EXPECT_EQ(info->GetControlType(), 3) << "a panel";
    EXPECT_TRUE(info->HasFlag(MControlFlag::Plastic));
    EXPECT_EQ(info->GetLayoutRatio().x, 100);
    EXPECT_EQ(Find("ImageBg")->GetClientControl(), Find("Image"));
    // The editors before the meters in the face's row.
    MControl* face = Find("PresetContents");
    // The last layout of the preset contents is the row that holds the editors and the meters, in
    // that order.
    MLayout* row = face->GetLayout(face->GetLayoutCount() - 1);
    ASSERT_EQ(row->GetControlCount(), 2);
    EXPECT_EQ(row->GetControl(0), Find("Editors"));
    EXPECT_EQ(row->GetControl(1), Find("Meters"));
    // Meters move into the face's "Meters" while the easy view shows.
    EXPECT_EQ(controls->GetEasyMeters(), Find("Meters"));
    EXPECT_GT(Find("Meters")->GetChildCount(), 0);
    EXPECT_EQ(editor->GetMeters()->GetChildCount(), 0);
}

TEST_F(ActivePresetsSelectorViewTest, SaveActivePresetOnlyInTheFullViewsEditMode)
{
    struct Case {
        bool fullView;
        bool editMode;
        bool exists;
        bool shown;
    };
    // Fields are full view, edit mode, whether the button exists and whether it is shown. Without
    // the full view there is no button at all; with it, the button is shown only in edit mode.
    const Case cases[] = {
        {true, false, true, false},
        {true, true, true, true},
        {false, false, false, false},
        {false, true, false, false},
    };
    // Each case opens its own session and closes it at the end of the loop, so the next Open
    // starts fresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("full view ") + (c.fullView ? "on" : "off") + ", edit mode " +
                     (c.editMode ? "on" : "off"));
        Open(c.fullView);
        // Needed because an ASSERT failing inside Open returns only from Open.
        if (HasFatalFailure())
            return;
        area->SwitchEditMode(c.editMode);
        MCaptionButton* save = CaptionButton("SaveActivePreset");
        EXPECT_EQ(save != nullptr, c.exists);
        EXPECT_EQ(area->GetSaveButton(), save);
        if (save) {
            EXPECT_EQ(save->HasFlag(MCaptionButton::Shown), c.shown);
            EXPECT_EQ(ToUTF8(save->GetContent().GetText()), "Save active preset");
            // And back the other way.
            area->SwitchEditMode(!c.editMode);
            EXPECT_EQ(save->HasFlag(MCaptionButton::Shown), !c.shown);
        }
        session.Close();
        setUp.reset();
    }
}

TEST_F(ActivePresetsSelectorViewTest, AClickLoadsTheFileWithItsInformation)
{
    // Both files and pictures are written before Open, so the selector's first listing already
    // sees them.
    WriteFile("Bright.activepreset", {"Drive", "Tone"}, 7.5,
              {"Ann", "https://example.org/ann", "ann@example.org", "A <b>bright</b> sound"});
    WriteFile("Dark.activepreset", {"Depth"}, -3.0, {"Bob", "file:///etc/passwd", "", ""});
    WritePicture("Bright.png", 0xff2040c0);
    WritePicture("image.png", 0xff30a030);
    // Only the last extension is taken off, so this file is listed as "cache.dat". The expected
    // listing is in case-insensitive alphabetical order, and the PNG files are not listed.
    WriteFile("cache.dat.activepreset", {"Odd"}, 0.0);  // a name, not the index
    Open();
    EXPECT_EQ(Listed(), (SelectorViewNames{"Bright", "cache.dat", "Dark"}));
    const MActivePresets& active = plugin->GetActivePresets();

    Click("Bright");
    // The current name keeps the extension, unlike the listing.
    EXPECT_EQ(ToUTF8(active.currentName), "Bright.activepreset");
    EXPECT_FALSE(active.editMode) << "the file's nested state is not taken over";
    EXPECT_EQ(MultiParameterName(0), "Drive");
    EXPECT_EQ(MultiParameterName(1), "Tone");
    EXPECT_DOUBLE_EQ(StoredHigh(), 7.5);
    EXPECT_EQ(ToUTF8(active.itemInfo.author), "Ann");
    EXPECT_EQ(ToUTF8(active.itemInfo.info), "A <b>bright</b> sound");
    EXPECT_EQ(ToUTF8(controls->GetPresetSelector()->GetSelectedItemName()), "Bright.activepreset");
    // The face: information, author with both links, the preset's picture
    // and a control per named multiparameter.
    EXPECT_TRUE(controls->GetInfo()->IsVisible());
    EXPECT_NE(Find("AuthorName"), nullptr);
    auto* web = dynamic_cast<MStaticLink*>(Find("WWW"));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(ToUTF8(web->GetLink()), "https://example.org/ann");
    EXPECT_NE(Find("EMail"), nullptr);
    EXPECT_TRUE(Find("ImageBg")->IsVisible());
    MBitmap* picture = controls->GetImage()->GetContent().Get().bitmap;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 40);
    EXPECT_NE(controls->GetKnob(0), nullptr);
    EXPECT_NE(controls->GetKnob(1), nullptr);

    // The second file has an empty info text and mail, a file-scheme web address and one
    // multiparameter, so the face drops those parts.
    Click("Dark");
    EXPECT_EQ(ToUTF8(active.currentName), "Dark.activepreset");
    EXPECT_EQ(MultiParameterName(0), "Depth");
    EXPECT_DOUBLE_EQ(StoredHigh(), -3.0);
    EXPECT_FALSE(controls->GetInfo()->IsVisible()) << "no information text";
    EXPECT_EQ(Find("WWW"), nullptr) << "a file link is not offered";
    EXPECT_EQ(Find("EMail"), nullptr);
    // No picture of its own: the folder's.
    picture = controls->GetImage()->GetContent().Get().bitmap;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPixel(5, 5).ToWord(), 0xff30a030u);
    EXPECT_NE(controls->GetKnob(0), nullptr);
    // Only one multiparameter is named, so there is a knob 0 and no knob 1.
    EXPECT_EQ(controls->GetKnob(1), nullptr);
}

TEST_F(ActivePresetsSelectorViewTest, AStateNamingAFileBringsBackItsInformation)
{
    WriteFile("Bright.activepreset", {"Drive"}, 7.5, {"Ann", "", "", "Bright"});
    Open();
    Click("Bright");
    MXMLItem state;
    state.name = "settings";
    XMLStoreContext writing{1, &state};
    // Writing the settings records the current preset's file name under an "ActivePreset" sub
    // item.
    ASSERT_TRUE(plugin->StoreSettings(writing));
    const MXMLItem* stored = state.FindFirstSubItem("ActivePreset");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(ToUTF8(stored->GetAttribute("CurrentActivePresetName", MString())), "Bright.activepreset");

    MActivePresets& active = plugin->GetActivePresets();
    // The name and information are cleared, so only the read below can bring them back.
    active.currentName = MString();
    active.itemInfo = MCategoryItemInfo();
    XMLStoreContext reading{0, &state};
    // Reading the state restores the name and loads the author and info text again from the file.
    ASSERT_TRUE(plugin->StoreSettings(reading));
    EXPECT_EQ(ToUTF8(active.currentName), "Bright.activepreset");
    EXPECT_EQ(ToUTF8(active.itemInfo.author), "Ann");
    EXPECT_EQ(ToUTF8(active.itemInfo.info), "Bright");

    // A file gone since: the name stays, the information is empty.
    std::filesystem::remove(folder + "/Bright.activepreset");
    // With the file gone, reading keeps the stored name but leaves the information empty instead
    // of failing.
    ASSERT_TRUE(plugin->StoreSettings(reading));
    EXPECT_EQ(ToUTF8(active.currentName), "Bright.activepreset");
    EXPECT_EQ(ToUTF8(active.itemInfo.author), "");
}

TEST_F(ActivePresetsSelectorViewTest, MissingFilesAndFoldersAreIgnored)
{
    WriteFile("Bright.activepreset", {"Drive"}, 7.5);
    std::filesystem::create_directories(folder + "/Folder.activepreset");
    Open();
    // A good load first, so the failing loads below have some state they must leave alone.
    ASSERT_TRUE(plugin->LoadActivePresetFile("Bright.activepreset"));
    // A missing file and a directory carrying the extension both return false and leave the
    // current name and multiparameters as they were.
    for (const char* name : {"Missing.activepreset", "Folder.activepreset"}) {
        EXPECT_FALSE(plugin->LoadActivePresetFile(name)) << name;
        EXPECT_EQ(ToUTF8(plugin->GetActivePresets().currentName), "Bright.activepreset") << name;
        EXPECT_EQ(MultiParameterName(0), "Drive") << name;
    }
    // A folder that went away: nothing either.
    std::filesystem::remove_all(folder);
    // Without a folder the load returns false, and the stored parameter keeps the first load's
    // 7.5.
    EXPECT_FALSE(plugin->LoadActivePresetFile("Bright.activepreset"));
    EXPECT_DOUBLE_EQ(StoredHigh(), 7.5);
}

TEST_F(ActivePresetsSelectorViewTest, NamesThatLeaveTheFolderAreRefused)
{
    // A preset beside the folder that a name could reach.
    WriteFile("Bright.activepreset", {"Drive"}, 7.5);
    // The copy sits one level above the folder, where "../Outside.activepreset" would reach it.
    std::filesystem::copy_file(folder + "/Bright.activepreset", folder + "/../Outside.activepreset",
                               std::filesystem::copy_options::overwrite_existing);
    Open();
    // Covers a parent step, the bare ".." and ".", an empty name, a sub folder, an absolute path
    // and a backslash parent step; each must throw MException and load nothing.
    const char* const names[] = {"../Outside.activepreset", "..", ".", "", "sub/Bright.activepreset",
                                 "/etc/passwd", "..\\Outside.activepreset"};
    for (const char* name : names) {
        EXPECT_THROW(plugin->LoadActivePresetFile(MString(name)), MException) << name;
        EXPECT_EQ(ToUTF8(plugin->GetActivePresets().currentName), "") << name;
        EXPECT_NE(MultiParameterName(0), "Drive") << name;
    }
    // TearDown removes only the folder, so the copy outside it is removed here.
    std::filesystem::remove(folder + "/../Outside.activepreset");
    // Dots inside a plain name are fine.
    WriteFile("a..b.activepreset", {"Dots"}, 1.0);
    EXPECT_TRUE(plugin->LoadActivePresetFile("a..b.activepreset"));
    EXPECT_EQ(MultiParameterName(0), "Dots");
}

// Runs the save dialog, choosing the file name (empty: cancel), and answers
// the error box that may follow.
struct SelectorViewSaveRun {
    // The save dialog window's title, the error box's text, and the ids of the windows answered,
    // in order.
    std::string title;
    std::string errorText;
    std::vector<std::string> answered;
};

SelectorViewSaveRun SelectorViewSave(gui_test::TestWindows& gui, MActivePresetsArea& area, const char* fileName)
{
    SelectorViewSaveRun run;
    const std::string name = fileName;
    // The script answers windows by id: the save dialog gets a file name or Cancel, and an "Error"
    // box is read and closed with OK.
    gui_test::DialogScript script(
        gui.windows,
        {{"File_SaveActivePreset",
          [&](MControl& window) {
              // The title is taken from the test window system's record for the dialog.
              run.title = gui.system.GetRecord(&window)->title;
              auto* dialog = dynamic_cast<MCategorizerSaveDialog*>(&window);
              // A failing ASSERT here returns only from this lambda.
              ASSERT_NE(dialog, nullptr);
              if (name.empty()) {
                  window.Close(MModalValue::Cancel);
                  return;
              }
              // What the dialog queued while it opened comes first, as
              // before a user's typing.
              MGetGlobalEventProcessor()->ProcessEvents();
              dialog->GetFileNameEdit()->SetText(FromUTF8(name));
              window.Close(MModalValue::Ok);
          }},
         {"Error", [&](MControl& window) {
              auto& box = static_cast<MMessageDialogWindow&>(window);
              // If the box's info is not an MControlContent, errorText stays empty, and the
              // failing-save test's search for the file name then fails.
              if (auto* info = dynamic_cast<MControlContent*>(box.GetInfo()))
                  run.errorText = ToUTF8(info->GetContent().GetText());
              box.Close(MModalValue::Ok);
          }}});
    // The dialog is run through the area; the script's answers are collected once this returns.
    area.SaveActivePresetDialog();
    run.answered = script.GetAnswered();
    return run;
}

TEST_F(ActivePresetsSelectorViewTest, SavingStoresNamedMultiparametersAtTheirDefaults)
{
    WriteFile("Bright.activepreset", {"Drive", "Tone"}, 7.5, {"Ann", "", "", "Bright"});
    Open();
    Click("Bright");
    // Saving is done in edit mode, as the save button is shown only there.
    plugin->SetEditMode(true);
    MModulationObjects* objects = plugin->GetModulationObjects();
    ASSERT_NE(objects, nullptr);
    // Named ones away from their defaults; an unnamed one too.
    for (int32_t i = 0; i < 3; ++i)
        objects->SetMultiParameterValue(i, 0.8);
    // The unnamed one's face value is recorded as it now reads, since only it is expected to
    // survive the save unchanged.
    const double unnamed = objects->GetMultiParameterFace(2).value;

    // Cancel writes nothing.
    SelectorViewSaveRun cancelled = SelectorViewSave(gui, *area, "");
    EXPECT_EQ(cancelled.answered, (SelectorViewNames{"File_SaveActivePreset"}));
    EXPECT_EQ(cancelled.title, "Save active preset");
    EXPECT_FALSE(std::filesystem::exists(folder + "/Mine.activepreset"));
    // Cancelling writes no file and also leaves the named values at 0.8.
    EXPECT_DOUBLE_EQ(objects->GetMultiParameterFace(0).value, 0.8);

    SelectorViewSaveRun saved = SelectorViewSave(gui, *area, "Mine.activepreset");
    EXPECT_EQ(saved.answered, (SelectorViewNames{"File_SaveActivePreset"})) << "no error box";
    ASSERT_TRUE(std::filesystem::exists(folder + "/Mine.activepreset"));
    // After a save, each named multiparameter is back at its default value.
    for (int32_t i = 0; i < 2; ++i) {
        const MMultiParameterFace face = objects->GetMultiParameterFace(i);
        EXPECT_DOUBLE_EQ(face.value, face.defaultValue) << i;
    }
    EXPECT_DOUBLE_EQ(objects->GetMultiParameterFace(2).value, unnamed) << "an unnamed one keeps its value";
    // The folder is read again.
    EXPECT_EQ(Listed(), (SelectorViewNames{"Bright", "Mine"}));

    // The file: the settings without the nested state, with the information.
    MCategorizer reader(FromUTF8(folder));
    MXMLItem element;
    // The saved file has an "ActivePreset" root without the nested state, and it carries the
    // information of the preset loaded before.
    reader.LoadItem("Mine.activepreset", element);
    EXPECT_EQ(ToUTF8(element.name), "ActivePreset");
    EXPECT_EQ(element.FindFirstSubItem("ActivePreset"), nullptr);
    MCategoryItemInfo info;
    LoadCategoryItemInfo(reader, info, element);
    EXPECT_EQ(ToUTF8(info.author), "Ann");
    // It reads back as an active preset.
    Click("Bright");
    EXPECT_TRUE(plugin->LoadActivePresetFile("Mine.activepreset"));
    EXPECT_EQ(MultiParameterName(1), "Tone");
    EXPECT_DOUBLE_EQ(StoredHigh(), 7.5);
    // Edit mode stays on: it was set before saving, and the file carries no nested state to change
    // it.
    EXPECT_TRUE(plugin->GetActivePresets().editMode);
}

TEST_F(ActivePresetsSelectorViewTest, AFailingSaveShowsTheErrorAndLeavesTheArea)
{
    WriteFile("Bright.activepreset", {"Drive"}, 7.5);
    // A folder where the file would go: it cannot be written.
    std::filesystem::create_directories(folder + "/Blocked.activepreset");
    Open();
    Click("Bright");
    plugin->SetEditMode(true);
    const SelectorViewNames before = Listed();
    SelectorViewSaveRun run = SelectorViewSave(gui, *area, "Blocked.activepreset");
    // The save dialog and then the error box were both answered, and the error text names the
    // file.
    EXPECT_EQ(run.answered, (SelectorViewNames{"File_SaveActivePreset", "Error"}));
    EXPECT_NE(run.errorText.find("Blocked.activepreset"), std::string::npos) << run.errorText;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/Blocked.activepreset"));
    // A failed save leaves the listing, the current preset and its multiparameters as they were.
    EXPECT_EQ(Listed(), before);
    EXPECT_EQ(ToUTF8(plugin->GetActivePresets().currentName), "Bright.activepreset");
    EXPECT_EQ(MultiParameterName(0), "Drive");
}

TEST_F(ActivePresetsSelectorViewTest, PictureOfTheSelectorViewInEasyMode)
{
    WriteFile("Bright.activepreset", {"Drive", "Tone"}, 7.5,
              {"Ann", "https://example.org", "ann@example.org", "A bright sound"});
    WriteFile("Dark.activepreset", {"Depth"}, -3.0);
    WritePicture("Bright.png", 0xff2040c0);
    Open();
    Click("Bright");
    MControl& root = session.window->GetRoot();
    // Screen centring is turned off so the window's position is the same for each run.
    root.SetFlag(MControlFlag::MoveToScreenCenter, false);
    session.window->PrepareWindow();
    root.PrepareWindowForDisplay();
    gui.system.Show(&root);
    // Queued events and one timer tick are processed before the screenshot, which is then compared
    // with the stored golden image.
    MGetGlobalEventProcessor()->ProcessEvents();
    gui.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(gui.system.GetScreenShot(&root, shot));
    gui_test::ExpectMatchesGolden(shot, "active_presets_selector_view");
}

}  // namespace
