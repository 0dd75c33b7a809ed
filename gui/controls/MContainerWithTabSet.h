#pragma once
// A panel with a tab set over a page container: each tab shows one page,
// laid out by a switch layout. Documenting the container documents every
// page in turn, each with its tab selected.

#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"

class MDocumentationContext;
class MLayoutSwitch;

class MContainerWithTabSet : public MPanel {
public:
    // The panel that holds the pages: the container's id and "Panel", so
    // that two containers never share a page panel's saved state.
    class MContainerType : public MPanel {
    public:
        MContainerType(MContainerWithTabSet* owner, bool framed);
        MContainerWithTabSet* GetOwner() const { return fOwner; }
        // Selects each tab in turn and documents its page.
        void GenerateDocCallback(MDocumentationContext* context) override;

    private:
        MContainerWithTabSet* fOwner;
    };

    // The tab set takes the container's id; its change notifications reach
    // the container's OnChange. Framed pages sit in a "panel", else in an
    // "empty" control.
    MContainerWithTabSet(MControl* parent, const MString& id, bool background = true, bool framedPages = false);

    // Adds the page (when given; a child of GetPageContainer()) to the page
    // layout and a tab with the content for it; returns the tab.
    MTabSet::Button* AddTab(const MContent& content, MControl* page);

    MTabSet* GetTabSet() const { return fTabSet; }
    MContainerType* GetPageContainer() const { return fPages; }
    MLayoutSwitch* GetPageLayout() const { return fPageLayout; }

private:
    MTabSet* fTabSet;
    MContainerType* fPages;
    MLayoutSwitch* fPageLayout;
};
