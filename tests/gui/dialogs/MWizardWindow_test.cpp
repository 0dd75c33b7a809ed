// The wizard window: its pages and buttons, stepping forward and back,
// "Finish" on the last page, and a subclass that keeps the user on a page.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTimeLine.h"
#include "gui/dialogs/MWizardWindow.h"
#include "tests/gui/ModalScript.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// Refuses "Next" on the page it is told.
class BlockingWizard : public MWizardWindow {
public:
    // Pages are added before CreateContents, and Actualise comes last. A blocked page of -1 blocks
    // nothing, since page indexes start at 0.
    BlockingWizard(int32_t pages, bool withCancel, int32_t blockedPage = -1)
        : MWizardWindow(nullptr, "wizard", "Setup", 1), fBlockedPage(blockedPage)
    {
        for (int32_t i = 0; i < pages; ++i)
            AddPage(MContent::FromText(MString("Step ") + MString::FromInteger(i)));
        CreateContents(withCancel);
        Actualise();
    }
    // Returning false for the blocked page makes OnNext leave the current page unchanged.
    bool CanGoNext(int32_t page) override { return page != fBlockedPage; }

private:
    int32_t fBlockedPage;
};

struct WizardState {
    int32_t page;
    bool previousEnabled;
    std::string next;
};

// Takes a snapshot of the current page, whether Previous is enabled, and the label of the Next
// button.
WizardState StateOf(BlockingWizard& wizard)
{
    return {wizard.GetCurrentPage(), wizard.GetPreviousButton()->IsEnabled(),
            Text(wizard.GetNextButton()->GetContent().GetText())};
}

// Next's label becomes "Finish" on the last page, and Previous is disabled on page 0. With page 1
// blocked, every further Next stays on page 1. In each case the time line and the page visibility
// follow the current page.
TEST(WizardWindow, StepsThroughThePages)
{
    struct Case {
        const char* what;
        int32_t pages;
        int32_t blocked;
        std::vector<char> clicks; // 'n' next, 'p' previous
        int32_t page;
        bool previousEnabled;
        const char* next;
    };
    const Case cases[] = {
        {"one page", 1, -1, {}, 0, false, "Finish"},
        {"three pages, next twice", 3, -1, {'n', 'n'}, 2, true, "Finish"},
        {"then previous", 3, -1, {'n', 'n', 'p'}, 1, true, "Next"},
        {"previous on page 0 does nothing", 3, -1, {'p', 'p'}, 0, false, "Next"},
        {"a subclass keeps the user on page 1", 3, 1, {'n', 'n', 'n'}, 1, true, "Next"},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        BlockingWizard wizard(c.pages, true, c.blocked);
        for (char click : c.clicks)
            click == 'n' ? wizard.OnNext() : wizard.OnPrevious();
        const WizardState state = StateOf(wizard);
        EXPECT_EQ(state.page, c.page) << c.what;
        EXPECT_EQ(state.previousEnabled, c.previousEnabled) << c.what;
        EXPECT_EQ(state.next, c.next) << c.what;
        EXPECT_EQ(wizard.GetTimeLine()->GetCurrent(), c.page) << c.what;
        for (int32_t i = 0; i < wizard.GetPageCount(); ++i) {
            // Exactly the current page is visible, and every other page is hidden.
            EXPECT_EQ(wizard.GetPage(i)->IsVisible(), i == c.page) << c.what << " page " << i;
        }
    }
}

// The pages get the ids Page0 and Page1. A Cancel button exists only when it is asked for.
TEST(WizardWindow, PagesButtonsAndTheModalResult)
{
    struct Case {
        const char* what;
        bool withCancel;
        int32_t result;
    };
    const Case cases[] = {{"Finish on the last page closes with ok", true, MModalValue::Ok},
                          {"without Cancel the window is closed otherwise", false, MModalValue::Cancel}};
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        BlockingWizard wizard(2, c.withCancel);
        std::vector<std::string> pageIds;
        for (int32_t i = 0; i < wizard.GetPageCount(); ++i)
            pageIds.push_back(Text(wizard.GetPage(i)->GetId()));
        EXPECT_EQ(pageIds, (std::vector<std::string>{"Page0", "Page1"})) << c.what;
        EXPECT_EQ(wizard.GetCancelButton() != nullptr, c.withCancel) << c.what;
        // The script runs inside ShowModal's loop. The first Next moves to page 1. Events are
        // processed so that the move is complete before the second click, which lands on Finish
        // and ends the run with Ok.
        gui_test::DuringModalRun script([&] {
            if (!c.withCancel)
                return; // the run ends with cancel when its input runs out
            wizard.GetNextButton()->Click(0, 0);
            MGetGlobalEventProcessor()->ProcessEvents();
            wizard.GetNextButton()->Click(0, 0);
        });
        // Without Cancel, the script does nothing and the run ends with Cancel.
        EXPECT_EQ(wizard.ShowModal(nullptr), c.result) << c.what;
    }
}

}  // namespace
