/*
 * Builds a tab set on top and a page panel below whose switch layout holds the pages; AddTab
 * registers a page with both. Documentation walks every tab, selecting and actualising it so that
 * its page is current before it is documented.
 */
#include "gui/controls/MContainerWithTabSet.h"

#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "gui/MLayouts.h"

MContainerWithTabSet::MContainerType::MContainerType(MContainerWithTabSet* owner, bool framed)
    : MPanel(owner, owner->GetId() + "Panel", framed), fOwner(owner)
{
}

void MContainerWithTabSet::MContainerType::GenerateDocCallback(MDocumentationContext* context)
{
    MTabSet* tabs = fOwner->GetTabSet();
    for (int32_t i = 0; i < tabs->GetTabCount(); ++i) {
        tabs->Select(i, true);
        tabs->Actualise();
        // Tabs without a page are skipped, and once the loop ends the last tab is left selected.
        if (MControl* page = tabs->GetTab(i)->page)
            ShowWindowDocumentation(page, context, "#", -1);
    }
}

MContainerWithTabSet::MContainerWithTabSet(MControl* parent, const MString& id, bool background, bool framedPages)
    : MPanel(parent, id, background)
{
    fTabSet = new MTabSet(this, id, false);
    fTabSet->SetHelp(MTranslate(MGetTranslationDictionary(),
                                "<name>Tab selector</name> switches between subsections.", MString()));
    fTabSet->SetLayoutRatio({fTabSet->GetLayoutRatio().x, 0});
    (new MLayoutTop(this))->AddControl(fTabSet);
    fPages = new MContainerType(this, framedPages);
    (new MLayoutVertical(this))->AddControl(fPages);
    fPageLayout = new MLayoutSwitch(fPages);
    fTabSet->OnChange.AddHandler(&OnChange, &MOnNotifyEvent::Forward);
}

MTabSet::Button* MContainerWithTabSet::AddTab(const MContent& content, MControl* page)
{
    // A null page adds only the tab, which documentation then skips.
    if (page)
        fPageLayout->AddControl(page);
    return fTabSet->AddButton(content, page);
}
