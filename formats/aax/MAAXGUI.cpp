#include "formats/aax/MAAXGUI.h"

#include "core/MException.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "io/MModule.h"
#include "plugin/MAudioPlugin.h"

AAX_CEffectGUI* MAAXGUI::Create()
{
    return MEntryPoint(
        "MAAXGUI::Create",
        []() -> AAX_CEffectGUI* {
            EnsureModuleInstance();
            return new MAAXGUI();
        },
        static_cast<AAX_CEffectGUI*>(nullptr));
}

MAAXGUI::~MAAXGUI()
{
    MEntryPoint("MAAXGUI::~MAAXGUI", [&] {
        if (fAdapter != nullptr) {
            fAdapter->SetEditorLink(nullptr);
            fAdapter->GetPlugin()->DestroyEditor();
        }
        return 0;
    }, 0);
}

AAX_Result MAAXGUI::GetViewSize(AAX_Point* size) const
{
    if (fAdapter == nullptr || size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // The plug-in object keeps the size its editor window takes.
    const MEditorSize& editor = fAdapter->GetPlugin()->fEditorSize;
    size->horz = static_cast<float>(editor.width);
    size->vert = static_cast<float>(editor.height);
    return AAX_SUCCESS;
}

void MAAXGUI::CreateViewContents()
{
    MEntryPoint("MAAXGUI::CreateViewContents", [&] {
        if (fAdapter != nullptr)
            return 0;
        auto* adapter = dynamic_cast<MAudioPluginAAXAdapter*>(GetEffectParameters());
        if (adapter == nullptr)
            return 0;
        fAdapter = adapter;
        adapter->SetEditorLink(this);
        adapter->GetPlugin()->CreateEditor();
        return 0;
    }, 0);
}

void MAAXGUI::CreateViewContainer()
{
    MEntryPoint("MAAXGUI::CreateViewContainer", [&] {
        CreateViewContents();
        AAX_IViewContainer* container = GetViewContainer();
        if (fAdapter == nullptr || fAdapter->GetPlugin()->GetEditor() == nullptr || container == nullptr ||
            container->GetPtr() == nullptr || container->GetType() != AAX_eViewContainer_Type_NSView)
            return 0;
        fAdapter->GetPlugin()->SetEditorShown(true);
        return 0;
    }, 0);
}

void MAAXGUI::DeleteViewContainer()
{
    MEntryPoint("MAAXGUI::DeleteViewContainer", [&] {
        if (fAdapter != nullptr && fAdapter->GetPlugin()->IsEditorPrepared())
            fAdapter->GetPlugin()->SetEditorShown(false);
        return 0;
    }, 0);
}
