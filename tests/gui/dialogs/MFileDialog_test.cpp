// The file dialog over a small folder of its own: what "ok" accepts, the
// file name and the single extension of the file type, the rewrite
// question, names that would leave the folder, the filter button, and the
// state round trip with a stored filter index that no longer fits.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/MGUIMessage.h"
#include "gui/lists/MMenu.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "gui/lists/MFileListBox.h"
#include "gui/lists/MFileSelector.h"
#include "io/MXMLItem.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/gui/dialogs/DialogTestSupport.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

namespace fs = std::filesystem;

// root/{sub/, mine.mpresets, yours.mpresets, song.wav, take.mp3, notes.txt}
struct FileDialogFolder {
    // Supplies the test home under which the browsed folder is created.
    gui_test::TestWindows test;
    fs::path root;
    // presetTypes has one type with one extension. audioTypes has three types: the first has two
    // extensions, the second has one and the last has none, so together they cover each
    // filter-button case.
    MFileTypeList presetTypes, audioTypes;

    FileDialogFolder()
    {
        root = test.home.GetRoot() / "browse";
        fs::create_directories(root / "sub");
        for (const char* name : {"mine.mpresets", "yours.mpresets", "song.wav", "take.mp3", "notes.txt"})
            std::ofstream(root / name) << "x";
        presetTypes.Add(new MFileType("Presets", "mpresets"));
        audioTypes.Add(new MFileType("Audio", "wav;mp3"));
        audioTypes.Add(new MFileType("Text", "txt"));
        audioTypes.Add(new MFileType("All files", ""));
    }
    ~FileDialogFolder()
    {
        // The types were added with new; they are cleared here before the lists themselves go.
        presetTypes.ClearPointerArray(false, true);
        audioTypes.ClearPointerArray(false, true);
    }
    // The root as an MString, converted from the UTF-8 filesystem path.
    MString Root() const { return dialog_test::FromUTF8(root.string()); }
    std::unique_ptr<MFileDialog> Make(bool save, MFileTypeList* types)
    {
        // Every dialog is named "test", so its window id is "File_test", the caption the scripts
        // answer.
        return std::make_unique<MFileDialog>("test", save, "Choose", types, Root(), 0x76);
    }
};

// The text of the message box with the caption, answered with the result.
gui_test::DialogScript::Step AnswerBox(const char* caption, int32_t result, std::string* text)
{
    // A step matched by the box's caption. It copies the info control's text into *text and closes
    // the box with result. The lambda captures the pointer, so text must outlive the run.
    return {caption, [=](MControl& window) {
                auto& box = static_cast<MMessageDialogWindow&>(window);
                *text = Text(static_cast<MStatic*>(box.GetInfo())->GetContent().GetText());
                box.Close(result);
            }};
}

// Ok must refuse a selected directory, and also a file removed after it was listed, with an
// information box and leave the dialog open, so the run ends with Cancel. On an existing file Ok
// closes the dialog with Ok.
TEST(FileDialogFull, OkWantsAFile)
{
    struct Case {
        const char* what;
        const char* file; // selected in the list; "" none
        const char* path;
        bool removed; // the file goes after it was listed
        bool closes;
    };
    const Case cases[] = {
        {"a directory selected", "", "sub", false, false},
        {"a file that is gone", "song.wav", "", true, false},
        {"an existing file", "song.wav", "", false, true},
    };
    for (const Case& c : cases) {
        FileDialogFolder f;
        auto dialog = f.Make(false, nullptr);
        dialog->SetPath(c.path, true);
        dialog->SetFileName(c.file, true);
        // The file is removed after SetFileName, so the dialog still holds the name while the file
        // no longer exists on disk.
        if (c.removed)
            fs::remove(f.root / c.file);
        std::string message;
        // The first step runs inside the dialog's modal run and presses Ok; the second step
        // answers any information box that the Ok raises.
        gui_test::DialogScript script(f.test.windows, {{"File_test", [&](MControl&) { dialog->OnOk(); }},
                                                       AnswerBox("Information", MModalValue::Ok, &message)});
        const int32_t result = dialog->ShowModal(nullptr);
        EXPECT_EQ(result, c.closes ? MModalValue::Ok : MModalValue::Cancel) << c.what;
        // message stays empty when no box appeared.
        EXPECT_EQ(message, c.closes ? "" : "You have to select a file.") << c.what;
    }
}

// OnFileChosen with no argument acts on the current name. A listed file closes the dialog with Ok;
// an empty folder leaves nothing to choose, so the name stays empty.
TEST(FileDialogFull, ActivatingAFileChoosesIt)
{
    struct Case {
        const char* what;
        const char* path;
        const char* file;
        int32_t result;
    };
    const Case cases[] = {
        {"a listed file closes with ok", "", "take.mp3", MModalValue::Ok},
        {"an empty folder: nothing to choose", "sub", "", MModalValue::Cancel},
    };
    for (const Case& c : cases) {
        FileDialogFolder f;
        auto dialog = f.Make(false, nullptr);
        dialog->SetPath(c.path, true);
        dialog->SetFileName(c.file, true);
        gui_test::DialogScript script(f.test.windows,
                                      {{"File_test", [&](MControl&) { dialog->OnFileChosen(nullptr); }}});
        EXPECT_EQ(dialog->ShowModal(nullptr), c.result) << c.what;
        EXPECT_EQ(Text(dialog->GetFileName()), c.file) << c.what;
    }
}

// In save mode with one single-extension type, GetFileName appends that extension to the typed
// name, even when the name already carries another extension.
TEST(FileDialogFull, SaveNamesAndTheSingleExtension)
{
    FileDialogFolder f;
    auto dialog = f.Make(true, &f.presetTypes);
    dialog->GetFileNameEdit()->SetText("mine");
    EXPECT_EQ(Text(dialog->GetFileName()), "mine.mpresets");
    dialog->GetFileNameEdit()->SetText("other.txt");
    EXPECT_EQ(Text(dialog->GetFileName()), "other.txt.mpresets") << "another extension is kept";
    // Selecting a listed file must drop the type's extension before the name goes into the edit.
    for (const char* listed : {"yours", "mine"}) {
        dialog->GetFileSelector()->GetFileList()->SelectByName(MString(listed) + ".mpresets", true);
        // The list's notification, then the selector's forwarded one.
        MGetGlobalEventProcessor()->ProcessEvents();
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(Text(dialog->GetFileNameEdit()->GetText()), listed) << "a file chosen in the list fills the edit";
    }
    dialog->GetFileNameEdit()->SetText("x");
    // A name that ends with the type's extension in another case shows only its base name in the
    // edit. GetFullPath joins the root and the name, using the lower-case extension.
    dialog->SetFileName("mine.MPRESETS", false);
    EXPECT_EQ(Text(dialog->GetFileNameEdit()->GetText()), "mine") << "the type's extension, any case, is dropped";
    EXPECT_EQ(Text(dialog->GetFullPath()), f.root.string() + "/mine.mpresets");
}

// Saving over an existing file asks a Question. No leaves the dialog open and the run ends with
// Cancel, Yes closes the dialog with Ok, and a new name is never asked about.
TEST(FileDialogFull, RewriteQuestion)
{
    struct Case {
        const char* what;
        const char* name;
        int32_t answer; // 0: not asked
        int32_t result;
    };
    const Case cases[] = {
        {"a new file is not asked about", "fresh", 0, MModalValue::Ok},
        {"No keeps the dialog open", "mine", MModalValue::No, MModalValue::Cancel},
        {"Yes closes with ok", "mine", MModalValue::Yes, MModalValue::Ok},
    };
    for (const Case& c : cases) {
        FileDialogFolder f;
        auto dialog = f.Make(true, &f.presetTypes);
        std::string question;
        std::vector<gui_test::DialogScript::Step> steps = {{"File_test", [&](MControl&) {
                                                                dialog->GetFileNameEdit()->SetText(c.name);
                                                                dialog->OnOk();
                                                            }}};
        // The answering step is added only when a question is expected, so question stays empty
        // otherwise.
        if (c.answer)
            steps.push_back(AnswerBox("Question", c.answer, &question));
        gui_test::DialogScript script(f.test.windows, steps);
        EXPECT_EQ(dialog->ShowModal(nullptr), c.result) << c.what;
        EXPECT_EQ(question, c.answer ? "Are you sure you want to rewrite file \"" + f.root.string() +
                                           "/mine.mpresets\"?"
                                     : "")
            << c.what;
    }
}

// Empty, dot-only, parent-relative and slashed names must each raise an Error box and leave the
// dialog open, and nothing may be created beside the folder.
TEST(FileDialogFull, TypedNamesThatLeaveTheFolderAreRefused)
{
    const char* const names[] = {"", "..", ".", "../outside", "sub/../../x", "a/b", "./x"};
    for (const char* name : names) {
        FileDialogFolder f;
        auto dialog = f.Make(true, nullptr);
        std::string error;
        gui_test::DialogScript script(f.test.windows, {{"File_test", [&](MControl&) {
                                                            dialog->GetFileNameEdit()->SetText(name);
                                                            dialog->OnOk();
                                                        }},
                                                       AnswerBox("Error", MModalValue::Ok, &error)});
        EXPECT_EQ(dialog->ShowModal(nullptr), MModalValue::Cancel) << "stays open: \"" << name << "\"";
        EXPECT_FALSE(error.empty()) << "the name is refused: \"" << name << "\"";
        // The file "outside", beside the browsed folder, must not exist after a refused name.
        EXPECT_FALSE(fs::exists(f.root.parent_path() / "outside"));
    }
}

// The filter button exists only with types, shows the first type with its extensions, and is
// enabled only when there is more than one type. The expected text lists the audio extensions as
// "mp3;wav", although they were given as "wav;mp3".
TEST(FileDialogFull, FilterButton)
{
    struct Case {
        const char* what;
        int types; // 0 none, 1 presets, 3 audio
        bool button;
        bool enabled;
        const char* text;
    };
    const Case cases[] = {
        {"no file types: no button", 0, false, false, ""},
        {"one type: its name, disabled", 1, true, false, "Presets (mpresets)"},
        {"several: the first, enabled", 3, true, true, "Audio (mp3;wav)"},
    };
    for (const Case& c : cases) {
        FileDialogFolder f;
        auto dialog = f.Make(true, c.types == 0 ? nullptr : c.types == 1 ? &f.presetTypes : &f.audioTypes);
        ASSERT_EQ(dialog->GetFilterButton() != nullptr, c.button) << c.what;
        if (c.button) {
            EXPECT_EQ(dialog->GetFilterButton()->IsEnabled(), c.enabled) << c.what;
            EXPECT_EQ(Text(dialog->GetFilterButton()->GetContent().GetText()), c.text) << c.what;
        }
    }
    // A type with two extensions has no single extension, so nothing is appended to a typed name.
    FileDialogFolder f;
    auto dialog = f.Make(true, &f.audioTypes);
    dialog->GetFileNameEdit()->SetText("take");
    EXPECT_EQ(Text(dialog->GetFileName()), "take") << "two extensions: none appended";
    EXPECT_EQ(Text(dialog->GetFileTypeName(2)), "All files");
}

// Opens the filter menu and chooses by key. Down from the first type and then Return selects index
// 1; this changes the button text and the extension that is appended.
TEST(FileDialogFull, FilterMenuChangesTheType)
{
    FileDialogFolder f;
    auto dialog = f.Make(true, &f.audioTypes);
    dialog->Show();
    dialog->ShowFileTypeMenu();
    MMenu* menu = dialog->GetFilterMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Text(menu->GetId()), "FilterMenu");
    // The first type is current when the menu opens.
    for (uint32_t key : {kKeyDown, kKeyReturn})
        gui_test::QueueKeyPress(f.test.system, menu, key);
    // Delivers the queued keys to the menu; the global processing then runs the dialog's reaction
    // to the choice.
    f.test.system.ProcessEvents(menu);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(dialog->GetSelectedFileType(), 1);
    EXPECT_EQ(Text(dialog->GetFilterButton()->GetContent().GetText()), "Text (txt)");
    dialog->GetFileNameEdit()->SetText("readme");
    EXPECT_EQ(Text(dialog->GetFileName()), "readme.txt") << "the new type's single extension";
}

// Saves the path, the name with its extension and the filter index, checks that LoadState applies
// a stored index, and restores everything into a fresh dialog. With a single type no index is
// written.
TEST(FileDialogFull, StateRoundTrip)
{
    FileDialogFolder f;
    MXMLItem state;
    {
        auto dialog = f.Make(true, &f.audioTypes);
        dialog->SetPath("sub", false);
        dialog->GetFileNameEdit()->SetText("chosen");
        dialog->OnFileTypeChosen(nullptr); // no menu yet: nothing changes
        EXPECT_EQ(dialog->GetSelectedFileType(), 0);
        MXMLItem probe;
        dialog->SaveState(probe);
        EXPECT_EQ(Text(probe.GetAttribute("filterindex", "missing")), "0");
        // The state holds only filterindex, yet the save below still writes Path "sub", so
        // attributes missing from the state leave the dialog as it was.
        state.SetAttribute("filterindex", 1);
        dialog->LoadState(state);
        EXPECT_EQ(dialog->GetSelectedFileType(), 1);
        dialog->SaveState(state);
    }
    EXPECT_EQ(Text(state.GetAttribute("RootPath", "")), f.root.string());
    EXPECT_EQ(Text(state.GetAttribute("Path", "")), "sub");
    // Saved with type 1's extension, txt, because the load changed the type after the name was
    // typed.
    EXPECT_EQ(Text(state.GetAttribute("FileName", "")), "chosen.txt");
    EXPECT_EQ(Text(state.GetAttribute("filterindex", "")), "1");

    auto restored = f.Make(true, &f.audioTypes);
    restored->LoadState(state);
    EXPECT_EQ(restored->GetSelectedFileType(), 1);
    EXPECT_EQ(Text(restored->GetPathEdit()->GetText()), "sub");
    // The edit shows the name without its extension, and GetFileName adds the extension back for
    // the restored type.
    EXPECT_EQ(Text(restored->GetFileNameEdit()->GetText()), "chosen");
    EXPECT_EQ(Text(restored->GetFileName()), "chosen.txt");

    auto single = f.Make(true, &f.presetTypes);
    MXMLItem singleState;
    single->SaveState(singleState);
    EXPECT_FALSE(singleState.HasAttribute("filterindex")) << "one file type: no index is stored";
}

// Negative, too large and non-numeric stored indexes all leave type 0 and its button text; 3 is
// one past the last of the three audio types.
TEST(FileDialogFull, StoredFilterIndexOutsideTheTypesIsIgnored)
{
    for (const char* stored : {"-1", "3", "99", "x"}) {
        FileDialogFolder f;
        auto dialog = f.Make(false, &f.audioTypes);
        MXMLItem state;
        state.SetAttribute("filterindex", MString(stored));
        dialog->LoadState(state);
        EXPECT_EQ(dialog->GetSelectedFileType(), 0) << stored;
        EXPECT_EQ(Text(dialog->GetFilterButton()->GetContent().GetText()), "Audio (mp3;wav)") << stored;
    }
}

// A path set with a second argument of true wins over the Path attribute of loaded state, even an
// empty one.
TEST(FileDialogFull, ExplicitPathAndNameWinOverTheState)
{
    FileDialogFolder f;
    auto dialog = f.Make(false, nullptr);
    dialog->SetPath("sub", true);
    MXMLItem state;
    state.SetAttribute("Path", "");
    dialog->LoadState(state);
    EXPECT_EQ(Text(dialog->GetPathEdit()->GetText()), "sub");
}

}  // namespace
