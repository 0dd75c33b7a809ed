// The directory dialog and the directory edit over a small folder: the
// dialog's rows, the edit's dialog opening on the edit's directory, the
// chosen path written relative to the root, cancel, and the restored state
// notifying once.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "io/MXMLItem.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/gui/dialogs/DialogTestSupport.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

namespace dirfs = std::filesystem;

// A folder "library" holding sub/deeper and other, plus a shown window, "settings", that parents
// the directory edits.
struct DirectoryFolder {
    gui_test::TestWindows test;
    dirfs::path root;
    MControl panel{nullptr, "settings"};

    DirectoryFolder()
    {
        root = test.home.GetRoot() / "library";
        dirfs::create_directories(root / "sub" / "deeper");
        dirfs::create_directories(root / "other");
        panel.InitAsWindow(nullptr, "", 0, {0, 0}, {200, 100}, false);
    }
    // The root path as an MString, which is what the dialog and edit constructors take.
    MString Root() const { return dialog_test::FromUTF8(root.string()); }
};

class DirectoryChangeCounter : public MEventTarget {
public:
    void Changed(MOnNotifyParams*) { ++count; }
    int count = 0;
};

// The dialog's id is "Directory_" followed by its name. OK and Cancel buttons exist only when
// asked for. The tree is the client control. With nothing selected, the selected path is the root
// itself.
TEST(DirectoryDialog, RowsWithAndWithoutButtons)
{
    for (bool withButtons : {true, false}) {
        DirectoryFolder f;
        MDirectoryDialog dialog("Import", "Choose", f.Root(), withButtons);
        EXPECT_EQ(Text(dialog.GetId()), "Directory_Import");
        EXPECT_EQ(dialog.GetButtons().okButton != nullptr, withButtons);
        EXPECT_EQ(dialog.GetButtons().cancelButton != nullptr, withButtons);
        ASSERT_NE(dialog.GetCustomContainer(), nullptr);
        EXPECT_EQ(Text(dialog.GetCustomContainer()->GetId()), "custom");
        EXPECT_EQ(dialog.GetClientControl(), dialog.GetTree());
        EXPECT_EQ(Text(dialog.GetSelectedPath()), f.root.string()) << "nothing selected: the root";
    }
}

// Cases: starting at "sub" and choosing "sub/deeper" writes "sub/deeper" with one change. Choosing
// the root ("") writes an empty text with one change. Cancelling keeps "other" with no change.
TEST(DirectoryEdit, ChoosesAPathRelativeToTheRoot)
{
    struct Case {
        const char* what;
        const char* start;
        const char* choose; // relative to the root; null cancels
        const char* text;
        int changes;
    };
    const Case cases[] = {
        {"below the root", "sub", "sub/deeper", "sub/deeper", 1},
        {"the root itself", "other", "", "", 1},
        {"cancelled", "other", nullptr, "other", 0},
    };
    for (const Case& c : cases) {
        DirectoryFolder f;
        auto* edit = new MDirectoryEdit(&f.panel, "importpath", f.Root());
        edit->GetPathEdit()->SetText(c.start);
        // Events posted by setting the start text run here, before the counter is attached, so
        // only changes caused by the dialog are counted.
        MGetGlobalEventProcessor()->ProcessEvents();
        DirectoryChangeCounter counter;
        edit->OnChange.AddHandler(&counter, &DirectoryChangeCounter::Changed);
        std::string selectedAtStart;
        // The window id follows the "Directory_" plus name rule from the first test, applied to
        // the edit's name. The action records the tree's selection when the dialog opens, then
        // either cancels, or selects the case's path and closes with Ok.
        gui_test::DialogScript script(f.test.windows, {{"Directory_importpath", [&](MControl& window) {
                                                            auto& dialog = static_cast<MDirectoryDialog&>(window);
                                                            MDirectoryTreeControl* tree = dialog.GetTree();
                                                            selectedAtStart = Text(
                                                                tree->GetRelativePath(tree->GetSelectedItem()));
                                                            if (!c.choose) {
                                                                dialog.Close(MModalValue::Cancel);
                                                                return;
                                                            }
                                                            tree->SelectPath(c.choose, false);
                                                            dialog.Close(MModalValue::Ok);
                                                        }}});
        // Opens the dialog. The script answers it from inside the dialog's run.
        edit->OnSelect();
        // Runs whatever the closing dialog posted, before the edit's text and the change count are
        // checked.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(selectedAtStart, c.start) << "the dialog opens on the edit's directory: " << c.what;
        EXPECT_EQ(Text(edit->GetPathEdit()->GetText()), c.text) << c.what;
        EXPECT_EQ(counter.count, c.changes) << c.what;
    }
}

TEST(DirectoryEdit, LoadingItsStateNotifiesOnce)
{
    DirectoryFolder f;
    auto* edit = new MDirectoryEdit(&f.panel, "importpath", f.Root());
    DirectoryChangeCounter counter;
    edit->OnChange.AddHandler(&counter, &DirectoryChangeCounter::Changed);
    MXMLItem state;
    // An empty state item is enough to trigger the notification, which is checked without
    // processing any posted events.
    edit->LoadState(state);
    EXPECT_EQ(counter.count, 1) << "at once, before any posted event runs";
}

}  // namespace
