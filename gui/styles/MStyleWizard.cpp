#include "gui/styles/MStyleWizard.h"

#include "core/MException.h"
#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MStyleConfiguration.h"

namespace {

constexpr int32_t kWizardPageIcon = 24;
constexpr const char* kWizardEditorModeNames[3] = {"Sliders", "Knobs", "Buttons"};

MStyle* WizardStyle(MControl* wizard)
{
    if (MStyle* own = wizard->GetStyle())
        return own;
    MWindows* windows = MWindows::Get();
    return windows ? windows->GetDefaultStyle() : nullptr;
}

MSelector* WizardSelector(MControl* page, const char* id, int32_t* selection)
{
    MSelector* selector = new MSelector(page, id);
    selector->SetSelectionRef(MSelectionBinding::External(selection), false);
    (new MLayoutTop(page))->AddControl(selector);
    return selector;
}

}  // namespace

MStyleWizard::MStyleWizard(const MString& id)
    : MWizardWindow(nullptr, id, MTranslateMessage("User interface configuration wizard"), 1)
{
    fSettings.name = "StyleSettings";
    SetHelpFlags(9);
    for (const char* title : {"Introduction", "Style", "Size", "Editor mode", "Tips"})
        AddPage(MContent(MTranslateMessage(title), kWizardPageIcon));
    CreateContents(true);

    MControl* introduction = GetPage(0);
    (new MLayoutVertical(introduction))
        ->AddControl(new MStatic(introduction, "Info",
                                 MContent::FromText(MTranslateMessage(
                                     "To maximize your user experience, this wizard will help you configure the user "
                                     "interface of Vantrel plugins."))));

    MWindows* windows = MWindows::Get();
    MStyle* style = WizardStyle(this);
    if (style) {
        try {
            MStringList names;
            style->ListStyles(names);
            for (int32_t i = 0; i < names.GetCount() && i < kMaximalStyles; ++i)
                fStyleNames.Add(names[i]);
        } catch (const MException&) {
            // No style folder: no styles to offer.
        }
    }
    fStyleSelector = WizardSelector(GetPage(1), "StyleSelector", &fSelectedStyle);
    for (int32_t i = 0; i < fStyleNames.GetCount(); ++i)
        fStyleSelector->AddItem(MContent::FromText(fStyleNames[i]));
    fStyleSelector->SetColumns(MTexturedStyleConfiguration::StyleSelectorColumns(fStyleNames.GetCount()));
    fColorSchemeSelector = WizardSelector(GetPage(1), "ColorSchemeSelector", &fColorScheme);
    fStyleSelector->OnChange.AddHandler(this, &MStyleWizard::OnStyleChanged);
    fColorSchemeSelector->OnChange.AddHandler(this, &MStyleWizard::OnStyleChanged);

    fSizeSelector = WizardSelector(GetPage(2), "ResizeSelector", &fZoomStep);
    for (const int32_t percent : kStyleZoomPercents)
        fSizeSelector->AddItem(MContent::FromText(MString::FromInteger(percent) + "%"));
    fSizeSelector->SetColumns(9);
    fSizeSelector->OnChange.AddHandler(this, &MStyleWizard::OnSizeChanged);

    fEditorModeSelector = WizardSelector(GetPage(3), "EditorModeSelector", &fEditorMode);
    for (const char* mode : kWizardEditorModeNames)
        fEditorModeSelector->AddItem(MContent::FromText(MTranslateMessage(mode)));
    fEditorModeSelector->SetColumns(3);
    fEditorModeSelector->OnChange.AddHandler(this, &MStyleWizard::OnEditorModeChanged);

    MControl* tips = GetPage(4);
    (new MLayoutVertical(tips))
        ->AddControl(new MStatic(tips, "Tips",
                                 MContent::FromText(MTranslateMessage(
                                     "Did you know... that you can resize all windows by dragging the bottom/right "
                                     "corner?"))));

    if (windows) {
        windows->EnsureWindowFitsTheScreen(this, false, 0, 0);
        windows->BuildStyleSettings(fSettings);
    }
    const MString current = fSettings.GetAttribute("Style", MString());
    for (int32_t i = 0; i < fStyleNames.GetCount(); ++i)
        if (fStyleNames[i] == current)
            fSelectedStyle = i;
    FillColorSchemes();
    fColorScheme = int32_t(fSettings.GetAttribute("ColorScheme", "0").ToInteger());
    const MAttribute* resize = fSettings.FindAttribute("ResizeX");
    fZoomStep = MTexturedStyleConfiguration::ChooseZoomStep(resize ? resize->value.ToDouble() : 1.0);
    fEditorMode = MWindows::GetEditorMode();
}

void MStyleWizard::FillColorSchemes()
{
    // The colour-scheme presets come with the style preset manager; until
    // then every style offers its own default colours only.
    fColorSchemeSelector->ClearItems();
    fColorSchemeSelector->AddItem(MContent::FromText(MTranslateMessage("Default color scheme")));
}

void MStyleWizard::OnStyleChanged(MOnNotifyParams*)
{
    if (fStyleNames.GetCount() > 0 && fSelectedStyle >= 0 && fSelectedStyle < fStyleNames.GetCount())
        fSettings.SetAttribute("Style", fStyleNames[fSelectedStyle]);
    FillColorSchemes();
    fSettings.SetAttribute("SetDefaultColors", 1);
    fSettings.SetAttribute("ColorScheme", fColorScheme >= 0 ? fColorScheme : 0);
    Apply();
}

void MStyleWizard::OnSizeChanged(MOnNotifyParams*)
{
    const int32_t step = fZoomStep >= 0 && fZoomStep < 9 ? fZoomStep : kStyleZoomDefaultIndex;
    const double factor = kStyleZoomPercents[step] * 0.01;
    fSettings.SetAttribute("ResizeX", factor);
    fSettings.SetAttribute("ResizeY", factor);
    Apply();
}

void MStyleWizard::OnEditorModeChanged(MOnNotifyParams*)
{
    const int32_t mode = fEditorMode >= 0 && fEditorMode < 3 ? fEditorMode : 2;
    MWindows::SetEditorMode(mode);
    fSettings.SetAttribute("EditorMode", kWizardEditorModeNames[mode]);
}

void MStyleWizard::Apply()
{
    MWindows* windows = MWindows::Get();
    MStyle* style = WizardStyle(this);
    if (!style)
        return;
    if (windows)
        windows->PrepareChangeStyle(nullptr);
    style->Load(fSettings);
    style->ComputeMetrics(windows);
    RecomputeSize();
    if (windows)
        windows->RecomputeWindowsOfStyle(nullptr);
}

bool MStyleWizard::Run(MControl* owner)
{
    MStyleWizard wizard("StyleWizard");
    return wizard.ShowModal(owner) == 1;
}
