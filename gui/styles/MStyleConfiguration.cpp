#include "gui/styles/MStyleConfiguration.h"

#include <cmath>

#include "core/MTranslate.h"
#include "graphics/MColor.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSelector.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MTexturedStyle.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kConfigurationCancel = 2;
constexpr int32_t kStyleSelectorMaximalColumns = 4;
constexpr int32_t kStyleZoomAboveRange = kStyleZoomDefaultIndex;

MWindows* ConfigurationWindows(MBaseStyle* style)
{
    return style->GetOwner() ? style->GetOwner() : MWindows::Get();
}

}  // namespace

MBaseStyleConfiguration::MBaseStyleConfiguration(MControl* owner, MBaseStyle* style)
    : MControl(nullptr, "MBaseStyleConfiguration"), fStyle(style)
{
    InitAsWindow(owner, MTranslateMessage("Style configuration"), 0, {0, 0}, {300, 200}, false);
    SetFlag(MControlFlag::AutoSaveState, true);
    fStyle->Save(fOpening);
}

void MBaseStyleConfiguration::ApplySettings(MXMLItem& record)
{
    MWindows* windows = ConfigurationWindows(fStyle);
    if (windows)
        windows->PrepareChangeStyle(nullptr);
    fStyle->Load(record);
    fStyle->ComputeMetrics(fStyle->GetOwner());
    fChanged = true;
    if (windows)
        windows->RecomputeWindowsOfStyle(fStyle);
}

void MBaseStyleConfiguration::ApplyColors()
{
    MXMLItem& root = fStyle->GetDefinition();
    for (int32_t i = 0; i < 4; ++i)
        root.SetAttribute("MainColor" + MString::FromInteger(i), MColor::ToHexText(fStyle->GetConfiguredMainColor(i)));
    root.SetAttribute("InvertColors", fStyle->IsInverted() ? 1 : 0);
    root.SetAttribute("EnableUpperCase", fStyle->IsUpperCase() ? 1 : 0);
    fStyle->ComputeMetrics(fStyle->GetOwner());
    fChanged = true;
    if (MWindows* windows = ConfigurationWindows(fStyle))
        windows->RecomputeWindowsOfStyle(fStyle);
    Refresh();
}

void MBaseStyleConfiguration::Cancel()
{
    ApplySettings(fOpening);
    Close(kConfigurationCancel);
}

// --- The textured style's part -------------------------------------------------------

MTexturedStyleConfiguration::MTexturedStyleConfiguration(MControl* owner, MBaseStyle* style)
    : MBaseStyleConfiguration(owner, style)
{
    fStyle->ListStyles(fStyleNames);
    const MString current = fOpening.GetAttribute("Style", MString());
    for (int32_t i = 0; i < fStyleNames.GetCount(); ++i)
        if (MString::CompareNoCase(fStyleNames[i], current) == 0)
            fSelectedStyle = i;
    fZoomSteps[0] = ChooseZoomStep(fStyle->GetZoomX());
    fZoomSteps[1] = ChooseZoomStep(fStyle->GetZoomY());
    BuildControls();
}

void MTexturedStyleConfiguration::BuildControls()
{
    MLayoutBottom* buttons = new MLayoutBottom(this);
    MLayoutVertical* column = new MLayoutVertical(this);

    MSelector* styles = new MSelector(this, "Styles");
    for (int32_t i = 0; i < fStyleNames.GetCount(); ++i)
        styles->AddItem(MContent::FromText(fStyleNames[i]));
    // An empty list has no columns; the selector itself keeps at least one.
    styles->SetColumns(StyleSelectorColumns(fStyleNames.GetCount()));
    styles->SetSelectionRef(MSelectionBinding::External(&fSelectedStyle), false);
    styles->OnChange.AddHandler(this, &MTexturedStyleConfiguration::OnStyleChosen);
    column->AddControl(styles);

    void (MTexturedStyleConfiguration::*zoomHandlers[2])(MOnNotifyParams*) = {
        &MTexturedStyleConfiguration::OnZoomXChosen, &MTexturedStyleConfiguration::OnZoomYChosen};
    static const char* const zoomIds[2] = {"resizex", "resizey"};
    for (int32_t axis = 0; axis < 2; ++axis) {
        MSelector* zoom = new MSelector(this, zoomIds[axis]);
        for (const int32_t percent : kStyleZoomPercents)
            zoom->AddItem(MContent::FromText(MString::FromInteger(percent) + "%"));
        zoom->SetColumns(9);
        zoom->SetSelectionRef(MSelectionBinding::External(&fZoomSteps[axis]), false);
        zoom->OnChange.AddHandler(this, zoomHandlers[axis]);
        column->AddControl(zoom);
    }
    MButton* link = new MButton(this, "Link", MContent(MString(), MStdIcon::EnumFromName("link")));
    link->SetMode(MButton::kSwitchable, true);
    link->SetSwitchedRef(MSwitchBinding::External(&fLinked));
    column->AddControl(link);

    MButton* ok = new MButton(this, "ok", MContent(MString(), MStdIcon::EnumFromName("ok")));
    ok->SetModalValue(1);
    MButton* cancel = new MButton(this, "cancel", MContent(MString(), MStdIcon::EnumFromName("cancel")));
    cancel->SetModalValue(0);
    cancel->OnButtonClick.AddHandler(this, &MTexturedStyleConfiguration::OnCancelClicked);
    buttons->AddControl(ok);
    buttons->AddControl(cancel);
}

MControl* MTexturedStyleConfiguration::FindPart(const char* id) const
{
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->GetId() == MString(id))
            return GetChild(i);
    return nullptr;
}

void MTexturedStyleConfiguration::OnStyleChosen(MOnNotifyParams*) { SelectStyle(fSelectedStyle); }
void MTexturedStyleConfiguration::OnZoomXChosen(MOnNotifyParams*) { ChangeZoom(0, fZoomSteps[0]); }
void MTexturedStyleConfiguration::OnZoomYChosen(MOnNotifyParams*) { ChangeZoom(1, fZoomSteps[1]); }
void MTexturedStyleConfiguration::OnCancelClicked(MOnClickParams*) { Cancel(); }

int32_t MTexturedStyleConfiguration::ChooseZoomStep(double zoom) noexcept
{
    const double scaled = 100.0 * zoom;
    if (!(scaled <= kStyleZoomPercents[8]))
        return kStyleZoomAboveRange; // above the last step, and NaN
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5)
        whole += 1.0;
    for (int32_t i = 0; i < 9; ++i)
        if (kStyleZoomPercents[i] >= whole)
            return i;
    return kStyleZoomAboveRange;
}

int32_t MTexturedStyleConfiguration::StyleSelectorColumns(int32_t styleCount) noexcept
{
    int32_t root = 0;
    while ((root + 1) * (root + 1) <= styleCount && root < kStyleSelectorMaximalColumns)
        ++root;
    return root;
}

void MTexturedStyleConfiguration::SelectStyle(int32_t index)
{
    fSelectedStyle = index >= 0 && index < fStyleNames.GetCount() ? index : -1;
    Apply(true);
}

void MTexturedStyleConfiguration::ChangeZoom(int32_t axis, int32_t step)
{
    if (step < 0 || step > 8)
        return;
    fZoomSteps[axis & 1] = step;
    if (fLinked)
        fZoomSteps[(axis & 1) ^ 1] = step;
    Apply(false);
}

void MTexturedStyleConfiguration::Apply(bool defaultColors)
{
    MXMLItem record;
    fStyle->Save(record);
    const int32_t selected = GetSelectedStyle();
    record.SetAttribute("Style", selected >= 0 ? fStyleNames[selected] : MString());
    record.SetAttribute("ResizeX", kStyleZoomPercents[fZoomSteps[0]] * 0.01);
    record.SetAttribute("ResizeY", kStyleZoomPercents[fZoomSteps[1]] * 0.01);
    if (defaultColors)
        record.SetAttribute("SetDefaultColors", "1");
    ApplySettings(record);
}

bool MTexturedStyle::Configure(MControl* owner)
{
    MTexturedStyleConfiguration window(owner, this);
    window.ShowModal(owner);
    return window.IsChanged();
}
