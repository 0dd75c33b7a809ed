#include "gui/controls/MContainerWithTabSet.h"

#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "gui/MLayouts.h"

MContainerWithTabSet::MContainerType::MContainerType(MContainerWithTabSet* owner)
    : MPanel(owner, "Panel", false), fOwner(owner)
{
}

void MContainerWithTabSet::MContainerType::GenerateDocCallback(MDocumentationContext* context)
{
    MTabSet* tabs = fOwner->GetTabSet();
    for (int32_t i = 0; i < tabs->GetTabCount(); ++i) {
        tabs->Select(i, true);
        tabs->Actualise();
        if (MControl* page = tabs->GetTab(i)->page)
            ShowWindowDocumentation(page, context, "#", -1);
    }
}

MContainerWithTabSet::MContainerWithTabSet(MControl* parent, const MString& id) : MPanel(parent, id)
{
    fTabSet = new MTabSet(this, "TabSet", false);
    fTabSet->SetHelp(MTranslate(MGetTranslationDictionary(),
                                "<name>Tab selector</name> switches between subsections.", MString()));
    (new MLayoutTop(this))->AddControl(fTabSet);
    fPages = new MContainerType(this);
    (new MLayoutVertical(this))->AddControl(fPages);
    fPageLayout = new MLayoutSwitch(fPages);
}

MTabSet::Button* MContainerWithTabSet::AddTab(const MContent& content, MControl* page)
{
    if (page)
        fPageLayout->AddControl(page);
    return fTabSet->AddButton(content, page);
}
