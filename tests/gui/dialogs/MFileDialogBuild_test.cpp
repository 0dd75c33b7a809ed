// The file dialog's construction: its window id, the controls of each mode,
// the filter menu, and a build that fails at any allocation leaving no
// window, no control and no memory behind.

#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/controls/MButton.h"
#include "gui/lists/MFileSelector.h"
#include "gui/MWindows.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/controls/MStatic.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Builds a heap list holding the first count of the three description and extension pairs, so
// count must be from 0 to 3. The caller owns the returned list.
MFileTypeList* MakeFileTypes(int count)
{
    auto* types = new MFileTypeList;
    const char* const descriptions[] = {"Presets", "Samples", "Banks"};
    const char* const extensions[] = {"kpreset", "wav;aif", "kbank"};
    for (int i = 0; i < count; ++i)
        types->Add(new MFileType(descriptions[i], extensions[i]));
    return types;
}

// Each case builds one dialog and checks the following: the id is "File_" plus the name, so an
// empty name gives "File_"; the file name edit exists only in save mode; the filter button exists
// only with types; no filter menu is made yet; and the selector is the client control.
TEST(FileDialog, IdsAndControlsOfEachMode)
{
    struct Case {
        const char* name;
        bool save;
        int types;
        const char* id;
    };
    const Case cases[] = {
        {"Preset", false, 1, "File_Preset"},
        {"Sample", true, 2, "File_Sample"},
        {"", true, 0, "File_"},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        std::unique_ptr<MFileDialog> dialog;
        std::unique_ptr<MFileTypeList> types(MakeFileTypes(c.types));
        // A case with no types passes nullptr rather than the empty list, so the dialog is also
        // built with no type list at all.
        dialog = std::make_unique<MFileDialog>(c.name, c.save, "Open", c.types ? types.get() : nullptr, "/", 118);
        EXPECT_EQ(dialog->GetId(), c.id) << c.name;
        EXPECT_TRUE(dialog->IsWindow());
        EXPECT_EQ(dialog->IsSaveMode(), c.save);
        ASSERT_NE(dialog->GetPathEdit(), nullptr);
        EXPECT_EQ(dialog->GetPathEdit()->GetId(), "path");
        EXPECT_EQ(dialog->GetFileNameEdit() != nullptr, c.save) << c.name;
        // Without file types there is no filter button.
        EXPECT_EQ(dialog->GetFilterButton() != nullptr, c.types > 0) << c.name;
        if (dialog->GetFilterButton()) {
            EXPECT_EQ(dialog->GetFilterButton()->GetId(), "filter");
        }
        ASSERT_NE(dialog->GetCustomContainer(), nullptr);
        EXPECT_EQ(dialog->GetCustomContainer()->GetParent(), dialog.get());
        EXPECT_EQ(dialog->GetFilterMenu(), nullptr) << "the menu is made when the filter button is clicked";
        EXPECT_EQ(dialog->GetFileTypes(), c.types ? types.get() : nullptr);
        EXPECT_EQ(dialog->GetSelectedFileType(), 0);
        ASSERT_NE(dialog->GetFileSelector(), nullptr);
        EXPECT_EQ(dialog->GetFileSelector()->GetId(), "fileselector");
        EXPECT_EQ(dialog->GetClientControl(), dialog->GetFileSelector());
        EXPECT_EQ(test.windows.GetWindows().GetCount(), 1) << "the dialog alone";
    }
}

TEST(FileDialog, TwoNamesKeepSeparateWindowStates)
{
    gui_test::TestWindows test;
    MFileDialog preset("Preset", false, "Load", nullptr, "/", 118);
    MFileDialog sample("Sample", false, "Load", nullptr, "/", 118);
    // Dialogs with different names must keep their window state in different files.
    EXPECT_NE(preset.GetStateFilePath(), sample.GetStateFilePath());
}

TEST(FileDialog, AFailingBuildLeavesNothing)
{
    gui_test::TestWindows test;
    std::unique_ptr<MFileTypeList> types(MakeFileTypes(3));
    {
        MFileDialog once("Sample", true, "Save", types.get(), "/", 118); // what lives for the process is made here
    }
    // Every allocation fails once, those after the filter menu was made
    // (the custom container's) included.
    int failedRuns = 0;
    // Raises the failing allocation index by one each run until a build finishes with no failure,
    // so each allocation of the build is made to fail once.
    for (int failing = 1;; ++failing) {
        {
            AllocationFailure failure(failing);
            // Either a bad_alloc or an MException may leave the failed build; both are caught so
            // that the checks below still run.
            try {
                MFileDialog dialog("Sample", true, "Save", types.get(), "/", 118);
            } catch (const std::bad_alloc&) {
            } catch (const MException&) {
            }
            // A run in which no allocation failed means the index has passed the build's last
            // allocation, which ends the loop.
            if (!failure.Failed())
                break;
            // Every block taken during the failed build must have been released by the unwind.
            EXPECT_EQ(failure.HeldBlocks(), 0) << "run failing at allocation " << failing;
        }
        // Checked after the failure scope has ended: no window of the failed build may still be
        // registered.
        EXPECT_EQ(test.windows.GetWindows().GetCount(), 0) << "run failing at allocation " << failing;
        ++failedRuns;
    }
    // A lower bound on the allocations in one build, so the loop cannot pass by stopping early.
    EXPECT_GT(failedRuns, 20);
}

}  // namespace
