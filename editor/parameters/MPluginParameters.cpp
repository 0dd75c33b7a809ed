#include "editor/parameters/MPluginParameters.h"

#include "core/MException.h"
#include "editor/parameters/MParameterControls.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MEdit.h"
#include "plugin/MPluginCodes.h"
#include "plugin/MPluginHost.h"
#include "values/MPluginParameterInfo.h"

namespace {

using Info = MPluginParameterInfo;

constexpr uint32_t kHiddenFlag = 1u << 2;
constexpr uint32_t kEnabledFlag = 1u << 10;

MPluginParameters* FindPanel(MPluginHost* host)
{
    return host ? static_cast<MPluginParameters*>(host->FindListener(MPluginParameters::kHostTag)) : nullptr;
}

}  // namespace

MPluginParameters::MPluginParameters(MControl* parent, const MString& name, bool background)
    : MPanel(parent, name, background)
{
    fFillContainer = new MContainer(this, "fillcontainer");
    SetClientControl(fFillContainer);
    fParameterChangedEvent.AddHandler(this, &MPluginParameters::OnEffectParameterChanged);
    fStatesChangedEvent.AddHandler(this, &MPluginParameters::OnEffectStatesChanged);
}

MPluginParameters::~MPluginParameters()
{
    Detach();
}

MControl* MPluginParameters::GetParameterControl(int32_t index) const
{
    return index >= 0 && index < fControls.GetCount() ? fControls[index] : nullptr;
}

void MPluginParameters::SetPlugin(MPluginHost* host)
{
    if (host == fHost)
        return;
    const bool deleted = Detach();
    MControl* window = GetWindow();
    const bool laidOut = window && window->HasFlag(MControlFlag::LaidOut);
    if (window)
        window->SetFlag(MControlFlag::LaidOut, false);
    fHost = host;
    if (host && host->fDescription) {
        MArray<Info*> declarations;
        for (int32_t i = 0; i < host->fDescription->parameterCount; ++i)
            declarations.Add(&host->fDescription->parameters[i]);
        Build(declarations, 2);
        host->RemoveListener(kHostTag);
        host->AddListener(kHostTag, MPluginArguments::KindValue, this);
        host->SetHandler(MPluginHostCode::kParameterGroupLoaded, &MPluginParameters::PostParameterStatesChanged);
        host->SetHandler(MPluginHostCode::kParameterChanged, &MPluginParameters::PostParameterChanged);
        host->AttachParameterPanel(&fEffectAreas);
        fEffectAreas.userArea->SetVisible(fEffectAreas.userArea->GetChildCount() > 0);
    }
    if (deleted)
        fFillContainer->SetFocusedControl(nullptr);
    if (window)
        window->SetFlag(MControlFlag::LaidOut, laidOut);
    MControl::Refresh();
}

bool MPluginParameters::Detach()
{
    bool deleted = false;
    if (fHost) {
        fHost->DetachParameterPanel(&fEffectAreas);
        deleted = fFillContainer->GetChildCount() > 0;
        fFillContainer->DeleteChildren(0);
        fFillContainer->DeleteLayouts();
        fHost->RemoveListener(kHostTag);
        fHost->SetHandler(MPluginHostCode::kParameterGroupLoaded, nullptr);
        fHost->SetHandler(MPluginHostCode::kParameterChanged, nullptr);
        fHost = nullptr;
    }
    fControls.Clear(false, false);
    fEffectAreas = MPluginEffectAreas();
    return deleted;
}

void MPluginParameters::Build(const MArray<Info*>& declarations, int32_t editorMode)
{
    // The effect's own area first, then the declarations in one grid of
    // label and control per row.
    fEffectAreas.userArea = new MContainer(fFillContainer, "UserArea");
    new MLayoutTop(fFillContainer);
    fFillContainer->GetLayout(0)->AddControl(fEffectAreas.userArea);
    auto* standard = new MContainer(fFillContainer, "standard");
    fFillContainer->SetClientControl(standard);
    auto* grid = new MLayoutGrid(standard, 2, 0);
    fControls.SetCount(declarations.GetCount());
    for (int32_t index = 0; index < declarations.GetCount(); ++index) {
        fControls[index] = nullptr;
        Info* d = declarations[index];
        if ((d->flags & kHiddenFlag) != 0)
            continue;
        MControl* control = CreateParameterControlWithLabel(d, standard, grid, editorMode);
        if (control)
            FileControl(control, index);
    }
}

void MPluginParameters::FileControl(MControl* control, int32_t index)
{
    control->SetAttachmentValue(kTagParameterIndex, index);
    control->OnChange.AddHandler(this, &MPluginParameters::OnControlChanged);
    if (fHost)
        control->SetEnabled((fHost->fDescription->parameters[index].flags & kEnabledFlag) != 0);
    fControls[index] = control;
}

void MPluginParameters::UpdateParameterControl(int32_t index)
{
    if (MControl* control = GetParameterControl(index))
        control->Actualise();
}

void MPluginParameters::ParameterChanged(int32_t) {}

void MPluginParameters::NotifyParameterChanged(int32_t index)
{
    if (fHost)
        fHost->NotifyParameterChanged(index);
    ParameterChanged(index);
    fChangeEvent.Fire(MOnPluginParameterChangeParams(this, nullptr, index));
}

void MPluginParameters::OnControlChanged(MOnNotifyParams* params)
{
    MEntryPoint("MPluginParameters::OnControlChanged", [&] {
        auto* control = static_cast<MControl*>(params->sender);
        const auto index = static_cast<int32_t>(control->GetAttachmentValue(kTagParameterIndex, -1));
        if (GetParameterControl(index) != control)
            return;
        if (fHost) {
            Info& d = fHost->fDescription->parameters[index];
            if (auto* edit = dynamic_cast<MEdit*>(control); edit && d.kind == Info::KindText)
                d.textValue = edit->GetText();
            fHost->NotifyParameterChanged(index);
        }
        ParameterChanged(index);
        fChangeEvent.Fire(MOnPluginParameterChangeParams(this, control, index));
    });
}

void MPluginParameters::PostParameterChanged(MPluginHost* host, int64_t index, MPluginArguments*)
{
    if (MPluginParameters* panel = FindPanel(host))
        panel->fParameterChangedEvent.Post(MGetGlobalEventProcessor(),
                                           MOnItemParams<int32_t>(nullptr, panel, static_cast<int32_t>(index)));
}

void MPluginParameters::PostParameterStatesChanged(MPluginHost* host, int64_t, MPluginArguments*)
{
    if (MPluginParameters* panel = FindPanel(host))
        panel->fStatesChangedEvent.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, panel));
}

void MPluginParameters::OnEffectParameterChanged(MOnItemParams<int32_t>* params)
{
    MEntryPoint("MPluginParameters::OnEffectParameterChanged", [&] {
        if (params->item < 0) {
            for (MControl* control : fControls) {
                if (control)
                    control->Actualise();
            }
            return;
        }
        UpdateParameterControl(params->item);
        ParameterChanged(params->item);
    });
}

void MPluginParameters::OnEffectStatesChanged(MOnNotifyParams*)
{
    MEntryPoint("MPluginParameters::OnEffectStatesChanged", [&] {
        if (!fHost)
            return;
        for (int32_t index = 0; index < fControls.GetCount(); ++index) {
            if (fControls[index])
                fControls[index]->SetEnabled((fHost->fDescription->parameters[index].flags & kEnabledFlag) != 0);
        }
    });
}
