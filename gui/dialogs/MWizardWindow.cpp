/*
 * Implements the wizard's page switching. AddPage collects centred titles, and CreateContents then
 * builds one page container per title inside a switch layout, the button row and a time line over
 * the same titles. OnPrevious and OnNext move fCurrentPage after asking the CanGo hooks. Actualise
 * brings the buttons, the time line and the visible page in line with fCurrentPage, and
 * UpdatePlacement runs it before every layout pass.
 */
#include "gui/dialogs/MWizardWindow.h"

#include "core/MSynchronizationObject.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTimeLine.h"
#include "gui/dialogs/MDialogSupport.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kWizardButtonFont = 5; // MStdFont "large2"

}  // namespace

MWizardWindow::MWizardWindow(MControl* parent, const MString& id, const MString& caption, int32_t windowFlags)
    : MWindow(parent, id, caption, windowFlags)
{
}

MWizardWindow::~MWizardWindow() = default;

void MWizardWindow::AddPage(const MContent& title)
{
    MContent own = title;
    // The caller's title is copied, and only the copy is centred.
    own.Edit().alignment = MAlignment::CenterCenter;
    fPageTitles.Add(own);
}

void MWizardWindow::CreateContents(bool withCancel)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fPagesContainer = new MContainer(this, "Pages");
    SetClientControl(fPagesContainer);
    fPageSwitch = new MLayoutSwitch(fPagesContainer);
    fButtonRow = new MLayoutBottom(this);

    fPreviousButton = new MButton(this, "Previous", MContent(MDialogText("Previous")));
    fPreviousButton->SetFont(kWizardButtonFont);
    fPreviousButton->OnButtonClick.AddHandler(this, &MWizardWindow::OnPrevious);
    fButtonRow->AddControl(fPreviousButton);
    // Created without text; Actualise sets it to "Next" or "Finish".
    fNextButton = new MButton(this, "Next", MContent());
    fNextButton->SetFont(kWizardButtonFont);
    fNextButton->OnButtonClick.AddHandler(this, &MWizardWindow::OnNext);
    fButtonRow->AddControl(fNextButton);
    if (withCancel) {
        fCancelButton = new MButton(this, "Cancel", MContent(MDialogText("Cancel")));
        fCancelButton->SetFont(kWizardButtonFont);
        // Cancel gets the Cancel modal value instead of a click handler.
        fCancelButton->SetModalValue(MModalValue::Cancel);
        fButtonRow->AddControl(fCancelButton);
    }
    // The page count follows the titles added so far, so an AddPage after this call adds no page.
    for (int32_t i = 0; i < fPageTitles.GetCount(); ++i) {
        auto* page = new MContainer(fPagesContainer, "Page" + MString::FromInteger(i));
        fPageSwitch->AddControl(page);
        fPages.Add(page);
    }
    // The time line gets the address of the title list, which is a member and lives as long as the
    // window.
    fTimeLine = new MTimeLine(this, "TimeLine", &fPageTitles);
    (new MLayoutBottom(this))->AddControl(fTimeLine);
}

void MWizardWindow::OnPrevious(MOnClickParams*)
{
    // The subclass hook is asked before the bounds check, even on the first page.
    if (!CanGoPrevious(fCurrentPage) || fCurrentPage <= 0)
        return;
    --fCurrentPage;
    // A window not laid out yet is not refreshed: actualised here.
    Actualise();
    Refresh();
}

void MWizardWindow::OnNext(MOnClickParams*)
{
    if (!CanGoNext(fCurrentPage))
        return;
    // On the last page, Next finishes with Ok. With no pages, count - 1 is -1, so the first Next
    // closes the window.
    if (fCurrentPage >= fPages.GetCount() - 1) {
        Close(MModalValue::Ok);
        return;
    }
    ++fCurrentPage;
    Actualise();
    Refresh();
}

void MWizardWindow::Actualise()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    InvalidateRect({0, 0, GetSize().x - 1, GetSize().y - 1});
    // Before CreateContents there are no buttons, so only the invalidation happens.
    if (!fNextButton)
        return; // not built yet
    fPreviousButton->SetEnabled(fCurrentPage > 0);
    fNextButton->SetContent(
        MContent(MDialogText(fCurrentPage < fPages.GetCount() - 1 ? "Next" : "Finish")));
    fTimeLine->SetCurrent(fCurrentPage);
    // The index is checked, so an empty page list leaves the switch as it is.
    if (fCurrentPage >= 0 && fCurrentPage < fPages.GetCount())
        fPageSwitch->SetActiveControl(fPages[fCurrentPage], false);
}

void MWizardWindow::UpdatePlacement()
{
    // The buttons and the page are brought up to date before the layout pass measures them.
    Actualise();
    MControl::UpdatePlacement();
}
