#pragma once
// A modal window that leads through a fixed sequence of pages with
// "Previous" and "Next"; on the last page "Next" reads "Finish" and closes
// with ok. A time line under the pages shows their titles and the current
// one. A subclass titles the pages (AddPage), builds them (CreateContents),
// fills each page container and may keep the user on a page by answering
// false from CanGoNext or CanGoPrevious.

#include <cstdint>

#include "core/MArray.h"
#include "gui/MWindow.h"
#include "values/MContent.h"

class MButton;
class MContainer;
class MLayoutBottom;
class MLayoutSwitch;
class MTimeLine;
struct MOnClickParams;

class MWizardWindow : public MWindow {
public:
    MWizardWindow(MControl* parent, const MString& id, const MString& caption, int32_t windowFlags);
    ~MWizardWindow() override;

    // One per page, in page order, before CreateContents.
    void AddPage(const MContent& title);
    // The pages "Page0", "Page1", ... in "Pages", the buttons and the time line.
    void CreateContents(bool withCancel);

    void UpdatePlacement() override;
    void Actualise() override;
    virtual bool CanGoNext(int32_t) { return true; }
    virtual bool CanGoPrevious(int32_t) { return true; }

    void OnPrevious(MOnClickParams* params = nullptr);
    void OnNext(MOnClickParams* params = nullptr);

    int32_t GetPageCount() const { return fPages.GetCount(); }
    MContainer* GetPage(int32_t index) const { return fPages[index]; }
    int32_t GetCurrentPage() const { return fCurrentPage; }
    MButton* GetNextButton() const { return fNextButton; }
    MButton* GetPreviousButton() const { return fPreviousButton; }
    MButton* GetCancelButton() const { return fCancelButton; }
    MTimeLine* GetTimeLine() const { return fTimeLine; }

private:
    MArray<MContent> fPageTitles;
    MContainer* fPagesContainer = nullptr;
    MLayoutSwitch* fPageSwitch = nullptr;
    MTimeLine* fTimeLine = nullptr;
    MPointerList<MContainer> fPages;
    MButton* fNextButton = nullptr;
    MButton* fPreviousButton = nullptr;
    MButton* fCancelButton = nullptr;
    MLayoutBottom* fButtonRow = nullptr;
    int32_t fCurrentPage = 0;
};
