/*
 * Implements the style configuration window and the snapshot that undoes its changes.
 * MStyleOpening saves the style's settings, and the sizes of the windows drawn in it, when the
 * window is created. MBaseStyleConfiguration applies every change at once through
 * MApplyStyleSettings or ApplyColors; both clear fAtOpening and set fChanged. RestoreOpening
 * brings the snapshot back on cancel, on a non-Ok modal result, on a non-Ok close, or when the
 * owner hides the window. MTexturedStyleConfiguration builds the style, zoom and color selectors.
 * Their bound fields feed Apply, which saves the style to a record, overrides the style name and
 * zoom, and applies the record.
 */
#include "gui/styles/MStyleConfiguration.h"

#include <cmath>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "graphics/MColor.h"
#include "gui/MCaptionButton.h"
#include "gui/MGUIMessage.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MTexturedStyle.h"
#include "values/MGUIEnumerations.h"

namespace {

// This is the modal result Cancel closes with. It is not MModalValue::Ok, so the close handler
// runs RestoreOpening again, which returns early because the opening state is already back.
constexpr int32_t kConfigurationCancel = 2;
constexpr int32_t kStyleSelectorMaximalColumns = 4;
// A zoom beyond the last step, or NaN, selects the default step.
constexpr int32_t kStyleZoomAboveRange = kStyleZoomDefaultIndex;

// Uses the window manager that owns the style, or the global one when the style has no owner.
MWindows* ConfigurationWindows(MBaseStyle* style)
{
    return style->GetOwner() ? style->GetOwner() : MWindows::Get();
}

// Set through MInstallStyleSchemeButtons. While it is null, no scheme preset bar is built and
// fSchemePresets stays empty.
MStyleSchemeButtonsMaker gStyleSchemeButtonsMaker = nullptr;

// Headers of the four-column color grid, one above each main color button.
const char* const kConfigurationColorLabels[4] = {"Background", "Title & border", "Text & shapes", "Highlights"};

// Depth first, the window itself excluded.
MControl* ConfigurationFindById(const MControl* parent, const MString& id)
{
    for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
        MControl* child = parent->GetChild(i);
        if (child->GetId() == id)
            return child;
        // A child's whole subtree is searched before the next sibling, so when ids repeat, the
        // first match in that order wins.
        if (MControl* found = ConfigurationFindById(child, id))
            return found;
    }
    return nullptr;
}

MButton* ConfigurationButton(MControl* parent, const char* icon, const char* help)
{
    // The icon name serves as both the button's id and its standard icon.
    MButton* button = new MButton(parent, icon, MContent(MString(), MStdIcon::EnumFromName(icon)));
    button->SetMinimalClientSize({0, 24});
    button->SetHelp(MTranslateMessage(help));
    return button;
}

}  // namespace

void MApplyStyleSettings(MStyle& style, MXMLItem& settings, MWindows* windows)
{
    // The manager is warned before the style reloads, and its windows are recomputed only after
    // the metrics are. With a null manager, only the style itself changes.
    if (windows)
        windows->PrepareChangeStyle(nullptr);
    style.Load(settings);
    style.ComputeMetrics(windows);
    if (windows)
        windows->RecomputeWindowsOfStyle(&style);
}

MStyleOpening::MStyleOpening(MStyle& style) : fStyle(style)
{
    // The snapshot is taken here, at construction: the style's saved settings and the current size
    // of each window drawn in this style.
    fStyle.Save(fSettings);
    if (MWindows* windows = MWindows::Get()) {
        const MPointerList<MControl>& shown = windows->GetWindows();
        for (int32_t i = 0; i < shown.GetCount(); ++i)
            if (shown[i]->GetStyle() == &style)
                fSizes.emplace_back(shown[i], shown[i]->GetSize());
    }
}

void MStyleOpening::Restore(MWindows* windows)
{
    MApplyStyleSettings(fStyle, fSettings, windows);
    // Laid out again in the same style a window takes its least size; the
    // user's (or the host's) size of then comes back.
    if (MWindows* manager = MWindows::Get()) {
        const MPointerList<MControl>& shown = manager->GetWindows();
        // A recorded window is resized only if it is still shown and still uses this style.
        // Windows closed or restyled since the snapshot are skipped.
        for (const auto& [window, size] : fSizes)
            for (int32_t i = 0; i < shown.GetCount(); ++i)
                if (shown[i] == window && window->GetStyle() == &fStyle)
                    window->SetSize(size);
    }
}

MBaseStyleConfiguration::MBaseStyleConfiguration(MControl* owner, MBaseStyle* style)
    : MControl(nullptr, "MBaseStyleConfiguration"), fStyle(style), fOpening(*style)
{
    InitAsWindow(owner, MTranslateMessage("Style configuration"), 0, {0, 0}, {300, 200}, false);
    SetFlag(MControlFlag::AutoSaveState, true);
    SetFlag(MControlFlag::SaveSubControlState, false);
    // The preset list is named by the prefix plus the opening settings' Style name. The textured
    // subclass sets it again once its style selection is known.
    fSchemeList = "StyleSettings_" + fOpening.GetSettings().GetAttribute("Style", MString());
    ReadColorSwitches();
    // First of the close handlers: whoever shows the window reads IsChanged
    // after it.
    OnClose.AddHandler(this, &MBaseStyleConfiguration::OnClosed);
}

MBaseStyleConfiguration::~MBaseStyleConfiguration()
{
    // The bar's buttons and handlers go before the controls they sit in.
    fSchemePresets.reset();
}

void MInstallStyleSchemeButtons(MStyleSchemeButtonsMaker maker) noexcept { gStyleSchemeButtonsMaker = maker; }

void MBaseStyleConfiguration::UpdatePresetFolder()
{
    if (fSchemePresets)
    {
        // Strips the prefix to get the bare style name, for example StyleSettings_Dark gives Dark.
        const int32_t prefix = MString("StyleSettings_").GetLength();
        fSchemePresets->SelectStyle(fSchemeList.Mid(prefix, fSchemeList.GetLength() - prefix));
    }
}

void MBaseStyleConfiguration::ReadColorSwitches()
{
    fInvert = fStyle->IsInverted();
    fUpperCase = fStyle->IsUpperCase();
}

bool MBaseStyleConfiguration::LoadColorScheme(int32_t index)
{
    MStylePresetSource* source = fStyle->GetPresetSource();
    // With no preset source, or when loading or finding the scheme throws MException, nothing
    // changes and false comes back.
    if (!source)
        return false;
    const MXMLItem* scheme = nullptr;
    MXMLItem presets;
    try {
        source->LoadPresets(fSchemeList, presets, index >= 0 ? index + 1 : 0);
        scheme = MBaseStyle::FindColorScheme(presets, index);
    } catch (const MException&) {
        return false;
    }
    // What a stored scheme does not name keeps its current value.
    for (int32_t i = 0; i < MStyleCounts::kMainColors; ++i) {
        const MAttribute* color = scheme->FindAttribute("MainColor" + MString::FromInteger(i));
        if (color)
            MColor::FromHexText(fStyle->ConfiguredMainColorRef(i), color->value);
    }
    // The two switches also change only when the scheme names them; any nonzero integer turns a
    // switch on.
    if (const MAttribute* invert = scheme->FindAttribute("InvertColors"))
        fStyle->SetInverted(invert->value.ToInteger() != 0);
    if (const MAttribute* upperCase = scheme->FindAttribute("EnableUpperCase"))
        fStyle->SetUpperCase(upperCase->value.ToInteger() != 0);
    // Writes the loaded colors and switches into the definition and lays out the style's windows
    // again.
    ApplyColors();
    return true;
}

void MBaseStyleConfiguration::ApplySettings(MXMLItem& record)
{
    // Any applied record leaves the opening state, so a later cancel restores the snapshot.
    fAtOpening = false;
    fChanged = true;
    MApplyStyleSettings(*fStyle, record, ConfigurationWindows(fStyle));
    ReadColorSwitches();
}

void MBaseStyleConfiguration::ApplyColors()
{
    // Mirrors the configured colors and both switches into the style's definition so they are
    // saved with it. It then recomputes metrics and lays out the style's windows again.
    MXMLItem& root = fStyle->GetDefinition();
    for (int32_t i = 0; i < 4; ++i)
        root.SetAttribute("MainColor" + MString::FromInteger(i), MColor::ToHexText(fStyle->GetConfiguredMainColor(i)));
    root.SetAttribute("InvertColors", fStyle->IsInverted() ? 1 : 0);
    root.SetAttribute("EnableUpperCase", fStyle->IsUpperCase() ? 1 : 0);
    fAtOpening = false;
    fStyle->ComputeMetrics(fStyle->GetOwner());
    fChanged = true;
    ReadColorSwitches();
    if (MWindows* windows = ConfigurationWindows(fStyle))
        windows->RecomputeWindowsOfStyle(fStyle);
    Invalidate();
}

void MBaseStyleConfiguration::Cancel()
{
    RestoreOpening();
    Close(kConfigurationCancel);
}

void MBaseStyleConfiguration::RestoreOpening()
{
    // A cancel counts as a change, restoring or not: whoever showed the
    // window saves the settings and tells the host the editor's size.
    fChanged = true;
    // Restoring twice does nothing more: fAtOpening stays true until the next change. That lets
    // cancel, a non-Ok modal result and the close handler all call this in turn.
    if (fAtOpening)
        return;
    fOpening.Restore(ConfigurationWindows(fStyle));
    fAtOpening = true;
    ReadColorSwitches();
}

int32_t MBaseStyleConfiguration::ShowModal(MControl* owner)
{
    // Any result but Ok, including closing the window by other means, undoes the changes.
    const int32_t result = MControl::ShowModal(owner);
    if (result != MModalValue::Ok)
        RestoreOpening();
    return result;
}

int32_t MBaseStyleConfiguration::OnMessage(MGUIMessage& message)
{
    // Its own close sets a result before it hides; its owner's hiding ends
    // the run with none.
    if (message.kind == kMsgHidden && IsWindow() && !IsVisible() && GetModalResult() == MModalValue::None) {
        // Clears the Shown flag so the window no longer counts as shown, then restores through
        // MEntryPoint under this method's name.
        SetFlag(MControlFlag::Shown, false);
        MEntryPoint("MBaseStyleConfiguration::OnMessage", [&] { RestoreOpening(); });
    }
    return MControl::OnMessage(message);
}

void MBaseStyleConfiguration::OnClosed(MOnNotifyParams*)
{
    // The same rule as ShowModal, for closes that do not pass through it.
    if (GetModalResult() != MModalValue::Ok)
        MEntryPoint("MBaseStyleConfiguration::OnClosed", [&] { RestoreOpening(); });
}

// --- The textured style's part -------------------------------------------------------

MTexturedStyleConfiguration::MTexturedStyleConfiguration(MControl* owner, MBaseStyle* style)
    : MBaseStyleConfiguration(owner, style)
{
    // The names are read first, because the selector, the initial selection and the preset list
    // all index into fStyleNames. The last case-insensitive match with the saved Style name is
    // selected; if none matches, fSelectedStyle keeps its initial value.
    fStyle->ListStyles(fStyleNames);
    const MString current = fOpening.GetSettings().GetAttribute("Style", MString());
    for (int32_t i = 0; i < fStyleNames.GetCount(); ++i)
        if (MString::CompareNoCase(fStyleNames[i], current) == 0)
            fSelectedStyle = i;
    fZoomSteps[0] = ChooseZoomStep(fStyle->GetZoomX());
    fZoomSteps[1] = ChooseZoomStep(fStyle->GetZoomY());
    BuildControls();
    const int32_t selected = GetSelectedStyle();
    // Set after BuildControls so that the preset bar created there, if any, is told the selected
    // style.
    fSchemeList = "StyleSettings_" + (selected >= 0 ? fStyleNames[selected] : MString());
    UpdatePresetFolder();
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
    styles->SetMinimalClientSize({300, 300});
    styles->SetFont(MStdFont::EnumFromName("large2"));
    // The selector writes the chosen index straight into fSelectedStyle, which OnStyleChosen
    // reads.
    styles->SetSelectionRef(MSelectionBinding::External(&fSelectedStyle), false);
    styles->OnChange.AddHandler(this, &MTexturedStyleConfiguration::OnStyleChosen);
    column->AddControl(styles);

    MPanel* size = new MPanel(this, "size");
    size->SetCaption(MTranslateMessage("Size"), MCaptionType::Normal);
    // The panels keep their own height and the style list takes the rest:
    // shared out by equal weights, three times the list's 300 pixels made
    // the window 982 pixels high, more than a 1024 by 768 screen.
    size->SetLayoutRatio({size->GetLayoutRatio().x, 0});
    column->AddControl(size);
    MButton* link = new MButton(size, "Link", MContent(MString(), MStdIcon::EnumFromName("link")));
    link->SetMode(MButton::kSwitchable, true);
    // While fLinked is set, ChangeZoom copies a chosen step to both axes.
    link->SetSwitchedRef(MSwitchBinding::External(&fLinked));
    (new MLayoutRight(size))->AddControl(link);
    MLayoutGrid* sizeGrid = new MLayoutGrid(size, 2, 0);
    // Member pointers give each axis its own handler: X goes to OnZoomXChosen and Y to
    // OnZoomYChosen.
    void (MTexturedStyleConfiguration::*zoomHandlers[2])(MOnNotifyParams*) = {
        &MTexturedStyleConfiguration::OnZoomXChosen, &MTexturedStyleConfiguration::OnZoomYChosen};
    static const char* const zoomIds[2] = {"resizex", "resizey"};
    static const char* const zoomLabels[2] = {"X", "Y"};
    for (int32_t axis = 0; axis < 2; ++axis) {
        sizeGrid->AddControl(new MStatic(size, MString(), MContent::FromText(MTranslateMessage(zoomLabels[axis]))));
        MSelector* zoom = new MSelector(size, zoomIds[axis]);
        for (const int32_t percent : kStyleZoomPercents)
            zoom->AddItem(MContent::FromText(MString::FromInteger(percent) + "%"));
        // Nine columns, one for each zoom step, indexed 0 to 8 by ChooseZoomStep and ChangeZoom.
        zoom->SetColumns(9);
        zoom->SetSelectionRef(MSelectionBinding::External(&fZoomSteps[axis]), false);
        zoom->OnChange.AddHandler(this, zoomHandlers[axis]);
        sizeGrid->AddControl(zoom);
    }

    BuildColorPanel(column);

    MButton* ok = ConfigurationButton(this, "ok", "<name><img icon=ok> button</name> accepts the settings and closes the window.");
    // Ok carries modal value 1 and cancel 0. Cancel also runs Cancel, which restores the snapshot
    // before closing.
    ok->SetModalValue(1);
    MButton* cancel = ConfigurationButton(this, "cancel", "<name><img icon=cancel> button</name> cancels any changes.");
    cancel->SetModalValue(0);
    cancel->OnButtonClick.AddHandler(this, &MTexturedStyleConfiguration::OnCancelClicked);
    buttons->AddControl(ok);
    buttons->AddControl(cancel);
}

void MTexturedStyleConfiguration::BuildColorPanel(MLayout* column)
{
    MPanel* colors = new MPanel(this, "colors");
    colors->SetCaption(MTranslateMessage("Color settings"), MCaptionType::Normal);
    colors->SetLayoutRatio({colors->GetLayoutRatio().x, 0});
    column->AddControl(colors);
    // The maker receives this window and the panel. The bar it returns is owned by fSchemePresets
    // and released first in the destructor.
    if (gStyleSchemeButtonsMaker)
        fSchemePresets = gStyleSchemeButtonsMaker(*this, colors);
    MLayoutGrid* grid = new MLayoutGrid(colors, 4, 0);
    for (const char* label : kConfigurationColorLabels)
        grid->AddControl(new MStatic(colors, MString(), MContent::FromText(MTranslateMessage(label))));
    for (int32_t i = 0; i < MStyleCounts::kMainColors; ++i) {
        MColorSelectButton* button = new MColorSelectButton(colors, "maincoloreditor" + MString::FromInteger(i),
                                                            MColorBinding::External(&fStyle->ConfiguredMainColorRef(i)));
        MString caption = MTranslateMessage("Main color {0}");
        caption.Replace("{0}", MString::FromInteger(i));
        button->SetCaption(caption, MCaptionType::Normal);
        button->SetHelp(MTranslateMessage("<name>Color button</name> shows a color editor to configure particular color."));
        button->SetMinimalClientSize({0, 32});
        // The colors live in the style, so the button saves no state of its own.
        button->SetFlag(MControlFlag::EnableSaveState, false);
        button->OnChange.AddHandler(this, &MTexturedStyleConfiguration::OnColorChosen);
        grid->AddControl(button);
    }
    // The two switches bind to fInvert and fUpperCase. A click copies both values into the style
    // before ApplyColors.
    fInvertButton = new MCaptionButton("InvertColors", MContent(MTranslateMessage("Invert")), true,
                                       MBoundBool::Referring(&fInvert));
    fInvertButton->SetHelp(MTranslateMessage("<name>Invert button</name> toggles between the normal and inverted state, "
                                             "where bright colors become dark and vice versa."));
    fUpperCaseButton = new MCaptionButton("EnableUpperCase", MContent(MTranslateMessage("Upper-case")), true,
                                          MBoundBool::Referring(&fUpperCase));
    fUpperCaseButton->SetHelp(MTranslateMessage("<name>Upper-case button</name> enables the upper-case transformation, "
                                                "which makes most labels displayed in upper-case."));
    for (MCaptionButton* button : {fInvertButton, fUpperCaseButton}) {
        button->AddClickHandler(this, &MTexturedStyleConfiguration::OnColorSwitchClicked);
        colors->AddCaptionButton(button);
    }
}

MControl* MTexturedStyleConfiguration::FindPart(const char* id) const { return ConfigurationFindById(this, id); }

void MTexturedStyleConfiguration::OnColorChosen(MOnNotifyParams*) { ApplyColors(); }

void MTexturedStyleConfiguration::OnColorSwitchClicked(MOnItemParams<MCaptionButton*>*)
{
    fStyle->SetInverted(fInvert);
    fStyle->SetUpperCase(fUpperCase);
    ApplyColors();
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
    // Rounds half up, then takes the first step at or above the result. For example, a zoom of
    // 1.234 scales to 123.4, rounds to 123, and picks the first step of at least 123 percent.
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
    // Finds the largest root whose square fits the style count, capped at
    // kStyleSelectorMaximalColumns. For example, 0 styles give 0 columns, 5 give 2, 9 give 3 and
    // 30 give 4.
    int32_t root = 0;
    while ((root + 1) * (root + 1) <= styleCount && root < kStyleSelectorMaximalColumns)
        ++root;
    return root;
}

void MTexturedStyleConfiguration::SelectStyle(int32_t index)
{
    // An index out of range becomes -1, which Apply turns into an empty style name.
    fSelectedStyle = index >= 0 && index < fStyleNames.GetCount() ? index : -1;
    Apply(true);
}

void MTexturedStyleConfiguration::ChangeZoom(int32_t axis, int32_t step)
{
    // Steps outside 0 to 8 are ignored. axis & 1 keeps the index within the two axes, and with the
    // link on, the other axis takes the same step.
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
    // Starts from the style's current settings, so the record differs only in style, zoom and
    // possibly SetDefaultColors. A style change asks for default colors; a zoom change keeps the
    // current ones.
    fStyle->Save(record);
    const int32_t selected = GetSelectedStyle();
    record.SetAttribute("Style", selected >= 0 ? fStyleNames[selected] : MString());
    // A step becomes a factor, for example a step of 125 percent is stored as 1.25.
    record.SetAttribute("ResizeX", kStyleZoomPercents[fZoomSteps[0]] * 0.01);
    record.SetAttribute("ResizeY", kStyleZoomPercents[fZoomSteps[1]] * 0.01);
    if (defaultColors)
        record.SetAttribute("SetDefaultColors", "1");
    ApplySettings(record);
    fSchemeList = "StyleSettings_" + (selected >= 0 ? fStyleNames[selected] : MString());
    UpdatePresetFolder();
    // The windows of the style were laid out again; this one shows the new
    // choices too when it is drawn in another style (its window's own, or
    // the window manager's default).
    if (MControl::GetStyle() != fStyle)
        Refresh();
}

bool MTexturedStyle::Configure(MControl* owner)
{
    // The window lives on the stack for one modal run. IsChanged is true after any apply, and also
    // after any non-Ok end, because RestoreOpening always sets it.
    MTexturedStyleConfiguration window(owner, this);
    window.ShowModal(owner);
    return window.IsChanged();
}
