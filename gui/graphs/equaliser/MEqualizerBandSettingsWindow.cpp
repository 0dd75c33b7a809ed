/*
 * Builds and runs the settings window of one equaliser band: a column of filter-type buttons on
 * the left, a General and a Harmonics panel stacked on the right, copy and paste caption buttons,
 * and Ok/Cancel. Each value control is bound directly to a field of the band, so an edit changes
 * the band at once, and its change goes to the editing helper's OnBandValueChanged, which reports
 * the tagged parameter to the host and repaints. Type clicks, gain inversion and pastes change the
 * band outside the controls, so their handlers refresh the helper's panel and the host themselves.
 * UpdateFromBand then reloads this window's type buttons and enabled states.
 */
#include "gui/graphs/equaliser/MEqualizerBandSettingsWindow.h"

#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "dsp/MAudioFilters.h"
#include "dsp/MEqualizerBandPoint.h"
#include "dsp/MEqualizerGraphSettings.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckGrid.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/graphs/equaliser/MEqualizerBandEditing.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueList.h"
#include "values/MValueUnits.h"

#include <cmath>

namespace {

// The editor mode whose panels use six-column grids instead of two.
constexpr int32_t kBandWindowKnobMode = 1;
constexpr int32_t kBandTypeButtonHeight = 35;
constexpr int32_t kBandTypeColumnWidth = 100;
constexpr int32_t kHarmonicsPanelWidth = 450;
constexpr int32_t kBandCaptionKind = 2;

MString BandText(const char* text)
{
    return MTranslateMessage(text);
}

// Reuses the slot that already holds the tag, else takes a free one; with all eight slots taken,
// the tag is not set.
void SetCaptionButtonTag(MCaptionButton& button, uint32_t tag, int64_t value)
{
    MTagSet<8>& tags = button.GetTags();
    int32_t slot = tags.Find(tag);
    if (slot < 0)
        slot = tags.FindFree();
    if (slot < 0)
        return;
    tags.GetItem(slot).id = tag;
    tags.GetItem(slot).tag.SetValue(value);
}

} // namespace

MEqualizerValueQ::MEqualizerValueQ(const MValueBinding<double>& binding, MEqualizerBandPoint* band)
    : MValueNumber<double, double, 0, 0>(binding, 0, 1), fBand(band)
{
}

MString MEqualizerValueQ::FormatValue()
{
    // The stored value is a shape in 0..1, shown as the Q it maps to, with two decimals.
    return (MStringFormatter(MString("{0;.2}")) << EqualizerQFromShape(GetValue())).GetText();
}

bool MEqualizerValueQ::ParseText(const MString& text)
{
    // Typed text is read as a Q, converted back to a shape, written straight into the bound
    // variable and clamped; the result says whether the stored value changed.
    const double before = GetValue();
    *fVariable = EqualizerShapeFromQ(text.ToDouble());
    fSet = true;
    Clamp();
    return GetValue() != before;
}

MEqualizerBandSettingsWindow::MEqualizerBandSettingsWindow(MEqualizerBandPoint* band, MEqualizerBandEditing* equalizer,
                                                           int32_t bandIndex)
    : MWindow(nullptr, "EqBandSettings",
              (MStringFormatter(BandText("Band {0} settings")) << static_cast<long long>(bandIndex + 1)).GetText(), 1),
      fBand(band), fEqualizer(equalizer), fBandIndex(bandIndex)
{
    SetFlag(MControlFlag::SaveSubControlState, false);
    SetHelp(BandText("<name>Band settings window</name> contains settings for the particular band and can be displayed "
                     "by right-clicking on a band or from a band list (if provided). On the left side you can see list "
                     "of available filters, click on one to select it. On the right side, additional options and "
                     "features are available."));
    // The helper's editorMode, when set, overrides the style mode; the mode picked here decides
    // the grid widths and control kinds for the whole window.
    fEditorMode = equalizer->editorMode ? *equalizer->editorMode : equalizer->styleEditorMode;

    // Only copy and paste are made; a paste refreshes this window and posts OnNotify, which
    // reaches OnBandPasted.
    fClipboard.Setup(band, "EqBand", "Equalizer band", "meqb", MString(), MString(), true);
    fClipboard.CreateButtons(this, true, false);
    fClipboard.OnNotify.AddHandler(this, &MEqualizerBandSettingsWindow::OnBandPasted);

    // The order matters: the type column takes the left edge before the panels stack at the top,
    // and UpdateFromBand needs the type buttons and the order, gain and Q controls to exist.
    BuildTypeColumn();
    BuildGeneralPanel();
    (new MLayoutOccupyBorder(this))->SetBands(0, 4, 0, 0);
    BuildHarmonicsPanel();
    (new MLayoutOccupyBorder(this))->SetBands(0, 4, 0, 0);
    CreateOkCancelButtons(fButtonRow, this, false);
    UpdateFromBand();
}

MEqualizerBandSettingsWindow::~MEqualizerBandSettingsWindow()
{
    fValueControls.Clear(false, true);
}

void MEqualizerBandSettingsWindow::BuildTypeColumn()
{
    auto* column = new MContainer(this, "bandtype");
    (new MLayoutLeft(this))->AddControl(column);
    column->SetMinimalClientSize({kBandTypeColumnWidth, column->GetMinimalClientSize().y});
    (new MLayoutOccupyBorder(this))->SetBands(4, 0, 0, 0);
    auto* rows = new MLayoutVertical(column);
    MControl* row = nullptr;
    MLayout* rowLayout = nullptr;
    for (int32_t type = 0; type < kTypeCount; ++type) {
        // A new row starts at types 0, 1, 3, 5 and 7, giving rows of 1, 2, 2 and 2 buttons, then
        // the rest from 7 up.
        if (type == 0 || type == 1 || type == 3 || type == 5 || type == 7) {
            row = new MContainer(column, MString::FromInteger(type));
            rows->AddControl(row);
            rowLayout = new MLayoutHorizontal(row);
        }
        auto* button = new MButton(row, MString());
        button->SetMinimalClientSize({button->GetMinimalClientSize().x, kBandTypeButtonHeight});
        // Each button carries the band, its type and parameter number 4, so
        // ReportBandParameterChanges sends only parameter 4 after a type click.
        button->SetAttachmentValue(kEqualizerBandTag, fBandIndex);
        button->SetAttachmentValue(kEqualizerTypeTag, type);
        button->SetAttachmentValue(kEqualizerParameterTag, 4);
        button->OnButtonClick.AddHandler(this, &MEqualizerBandSettingsWindow::OnFilterTypeClicked);
        button->OnDoubleClick.AddHandler(this, &MEqualizerBandSettingsWindow::OnFilterTypeDoubleClicked);
        rowLayout->AddControl(button);
        fTypeButtons[type] = button;
    }
}

MControl* MEqualizerBandSettingsWindow::AddValueControl(MControl* panel, const MString& text, const MString& id,
                                                        MValue* value, int32_t parameter)
{
    MControl* control = CreateValueControl(panel, fEditorMode, text, id, value, MControlValue::kOwnsValue);
    control->SetAttachmentValue(kEqualizerBandTag, fBandIndex);
    // Parameter 0 gets no parameter tag, so a change of such a control (here the maximal count)
    // sends all seven of the band's parameters.
    if (parameter != 0)
        control->SetAttachmentValue(kEqualizerParameterTag, parameter);
    control->OnChange.AddHandler(fEqualizer, &MEqualizerBandEditing::OnBandValueChanged);
    fValueControls.Add(control);
    return control;
}

void MEqualizerBandSettingsWindow::BuildGeneralPanel()
{
    auto* panel = new MPanel(this, "settings", true);
    panel->SetCaption(BandText("General"), kBandCaptionKind);
    (new MLayoutTop(this))->AddControl(panel);
    panel->SetHelp(BandText("<name>General panel</name> contains standard filter settings such as frequency or Q. Most "
                            "of these values are available directly from the band graph, but it may be necessary to "
                            "use these controls for more accurate or textual access."));
    new MLayoutGrid(panel, fEditorMode == kBandWindowKnobMode ? 6 : 2, 0);

    auto* invert = new MCaptionButton("InvertGain", MContent(BandText("Invert gain")), false, MBoundBool());
    SetCaptionButtonTag(*invert, kEqualizerBandTag, fBandIndex);
    invert->SetHelp(BandText("<name>Invert gain</name> inverts the gain of the band, e.g. makes -6dB from +6dB."));
    invert->OnClick.AddHandler(this, &MEqualizerBandSettingsWindow::OnInvertGain);
    panel->AddCaptionButton(invert);

    auto* frequency = new MValueFrequencyLog(MValueBinding<double>::Variable(fBand->X), MEqualizerBandPoint::kMinimumX,
                                             MEqualizerBandPoint::kMaximumX);
    // Default frequencies spread the bands evenly: band 0 gets kMinimumX + 3*1/7, band 5 gets
    // kMinimumX + 3*6/7.
    frequency->SetDefault(MEqualizerBandPoint::kMinimumX + 3.0 * (fBandIndex + 1) / 7);
    // The parameter numbers given are 1 for frequency, 3 for Q, 2 for gain, 5 for depth and 6 for
    // semitones; the type buttons use 4.
    MControl* control = AddValueControl(panel, BandText("Frequency"), "freq", frequency, 1);
    control->SetHelp(BandText("<name>Frequency</name> defines band central frequency, which has different meaning "
                              "depending of filter type."));

    auto* q = new MEqualizerValueQ(MValueBinding<double>::Variable(fBand->q), fBand);
    q->SetDefault(MEqualizerBandPoint::kDefaultShape);
    fQControl = AddValueControl(panel, BandText("Q"), "Q", q, 3);
    fQControl->SetHelp(BandText(
        "<name>Q</name> defines bandwidth. Note that Q is an engineering term and the higher it is, the lower the "
        "bandwidth. Therefore our implementation is trying to be more user-friendly, and by increasing the value "
        "(thus to the right), the bandwidth is increased as well. The editor still displays the Q value correctly."));

    auto* gain = new MValueDouble(MValueBinding<double>::Variable(fBand->Y), -24, 24);
    gain->SetFormat("{+0.2} dB");
    gain->SetDefault(0);
    fGainControl = AddValueControl(panel, BandText("Gain"), "Gain", gain, 2);
    fGainControl->SetHelp(BandText("<name>Gain</name> defines how the particular frequencies are amplified or "
                                   "attenuated. This parameter is used only by peak and shelf filters."));

    // In knob mode the order switcher and what follows go into a new two-column grid.
    if (fEditorMode == kBandWindowKnobMode)
        new MLayoutGrid(panel, 2, 0);
    // Ten order texts, 12 to 120 dB/oct in steps of 12: order index k reads as 12*(k+1).
    for (int32_t k = 0; k < 10; ++k)
        fOrderTexts.Add((MStringFormatter(BandText("{0} dB/oct")) << static_cast<long long>(12 * (k + 1))).GetText());
    auto* order = new MValueList<MString, const MStringList&, int>(MValueBinding<int32_t>::Variable(fBand->order),
                                                                    fOrderTexts, 10);
    // The switcher carries no parameter tag, so an order change sends all seven band parameters.
    // OnOrderChanged then reloads the type texts, whose names depend on the order.
    auto* switcher = new MSwitcher(panel, "Order", order, MControlValue::kOwnsValue, true);
    CreateLabeledControl(panel, BandText("Order"), switcher);
    switcher->SetAttachmentValue(kEqualizerBandTag, fBandIndex);
    switcher->SetHelp(BandText("<name>Order</name> can potentially duplicate some of the filters creating steeper "
                               "ones. By default, the order is 12 dB/oct using 2-pole filters. By specifying 24 dB/oct "
                               "the plugin uses 4-pole filters instead etc."));
    switcher->OnChange.AddHandler(fEqualizer, &MEqualizerBandEditing::OnBandValueChanged);
    switcher->OnChange.AddHandler(this, &MEqualizerBandSettingsWindow::OnOrderChanged);
    fOrderControl = switcher;
}

void MEqualizerBandSettingsWindow::BuildHarmonicsPanel()
{
    auto* panel = new MPanel(this, "Harmonics", true);
    panel->SetCaption(BandText("Harmonics"), kBandCaptionKind);
    (new MLayoutTop(this))->AddControl(panel);
    panel->SetMinimalClientSize({kHarmonicsPanelWidth, panel->GetMinimalClientSize().y});
    panel->SetHelp(BandText("<name>Harmonics panel</name> contains parameters of harmonics - cloned bands created at "
                            "defined higher frequencies. This is often useful to remove natural noises, which usually "
                            "bring some harmonics with them etc."));
    MLayout* grid = new MLayoutGrid(panel, fEditorMode == kBandWindowKnobMode ? 6 : 2, 0);

    auto* linear = new MCaptionButton("Linear", MContent(BandText("Linear")), true,
                                      MBoundBool::Referring(&fBand->harmonicsLinear));
    SetCaptionButtonTag(*linear, kEqualizerBandTag, fBandIndex);
    linear->SetHelp(BandText(
        "<name>Linear button</name> enables the linear harmonics spacing. When the band frequency is say 100Hz, then "
        "in the default logarithmic mode the harmonics are 200Hz, 400Hz, 800Hz etc. This is suitable, because the "
        "filters themselves are logarithmic, however harmonics generated by physical instruments are not spaced this "
        "way, but rather 200Hz, 300Hz, 400Hz, 500Hz etc. In linear mode the harmonics work this way, but note that "
        "then there is only a limited set of harmonics and Q is modified to approximate a reasonable behaviour, which "
        "is not always possible."));
    linear->OnClick.AddHandler(this, &MEqualizerBandSettingsWindow::OnLinearClicked);
    panel->AddCaptionButton(linear);

    auto* depth = new MValuePercents(MValueBinding<double>::Variable(fBand->harmonicsDepth), -1, 1);
    depth->SetDefault(0);
    AddValueControl(panel, BandText("Depth"), "Depth", depth, 5)
        ->SetHelp(BandText("<name>Depth</name> defines gain of the created harmonics. With maximum depth, all "
                           "harmonics will have the same gain as the original band. Lower value makes higher harmonics "
                           "have lower gain. Negative depth may even make one have positive and the other negative "
                           "gain and is particulary useful for creative effects."));

    // These two are made on a default and then bound: the band's own
    // numbers stay as they are, even outside the controls' limits.
    const double semitonesKept = fBand->harmonicsSemitones;
    auto* semitones = new MValueDouble(MValueBinding<double>::Variable(fBand->harmonicsSemitones), 1, 48);
    fBand->harmonicsSemitones = semitonesKept;
    semitones->SetDefault(12);
    AddValueControl(panel, BandText("Semitones"), "Semitones", semitones, 6)
        ->SetHelp(BandText("<name>Semitones</name> defines frequency of the harmonics. For example if the band is at "
                           "100Hz and number of semitones is 12 (default), then the first harmonic will be at 200Hz (12 "
                           "semitones higher), second at 400Hz etc., thus logarithmically spaced harmonics. When "
                           "linearily spaced harmonics are enabled, this merely changes the ratio between them. In "
                           "this mode, 100Hz is followed by 200Hz, 300Hz, 400Hz, 500Hz etc."));
    const int32_t countKept = fBand->harmonicsMaxCount;
    auto* count = new MValueNumber<int, int, 1, 0>(MValueBinding<int>::Variable(fBand->harmonicsMaxCount), 1, 16);
    fBand->harmonicsMaxCount = countKept;
    count->SetDefault(16);
    AddValueControl(panel, BandText("Maximal count"), "maxcount", count, 0)
        ->SetHelp(BandText("<name>Maximal count</name> defines maximum number of harmonics created."));

    if (fEditorMode == kBandWindowKnobMode)
        grid = new MLayoutGrid(panel, 2, 0);
    // One check cell per harmonic, each pointing straight at the band's flag, so a toggle writes
    // the band without a value object.
    auto* cells = new MCheckGrid(panel, "Harmonics", {MEqualizerBandPoint::kHarmonicCount, 1}, false);
    cells->SetGridFlags(static_cast<uint8_t>(cells->GetGridFlags() | MCheckGrid::kToggle));
    for (int32_t i = 0; i < MEqualizerBandPoint::kHarmonicCount; ++i)
        cells->Cell(i, 0) = &fBand->harmonics[i];
    CreateLabeledControl(panel, BandText("Harmonics"), cells);
    if (fEditorMode != kBandWindowKnobMode)
        grid->SetControlSpan(cells, 1, 1);
    cells->SetAttachmentValue(kEqualizerBandTag, fBandIndex);
    cells->SetHelp(BandText("<name>Harmonics grid</name> is useful to manually turn on/off particular harmonics."));
    // The grid carries only the band tag, so a change sends all seven band parameters.
    cells->OnChange.AddHandler(fEqualizer, &MEqualizerBandEditing::OnBandValueChanged);
}

void MEqualizerBandSettingsWindow::UpdateFromBand()
{
    const int32_t panelType = MControlType::EnumFromName("panel");
    const int32_t checkBoxType = MControlType::EnumFromName("checkbox");
    for (int32_t type = 0; type < kTypeCount; ++type) {
        MContent content;
        // Each button's text is STML with image slot 0 beside the filter's display name for
        // order+1; the image is set only when the helper has one for that type.
        SetContentSTML(content, MString("<tr><td autosize=1><img number=0><td><b>") +
                                    MAudioFilters::GetFilterTypeDisplayName(type, fBand->order + 1, "<p><i>"));
        if (MBitmap* image = fEqualizer->typeImages[type]) {
            if (MSTML* tree = GetContentSTML(content))
                tree->SetImage(0, image);
        }
        fTypeButtons[type]->SetContent(content);
        // The selected type shows as a panel and the others as check boxes; ApplyStyleDefaults
        // reapplies the style for the new control type.
        fTypeButtons[type]->SetControlType(fBand->type == type ? panelType : checkBoxType);
        fTypeButtons[type]->ApplyStyleDefaults();
    }
    const MEqualizerTypeUse use = GetEqualizerTypeUse(fBand->type);
    // Order, gain and Q are enabled according to what the selected type uses.
    fOrderControl->SetEnabled(use.order);
    fGainControl->SetEnabled(use.gain);
    fQControl->SetEnabled(use.Q);
    Refresh();
}

void MEqualizerBandSettingsWindow::OnFilterTypeClicked(MOnClickParams* params)
{
    auto* button = static_cast<MControl*>(params->sender);
    // A button without the type tag keeps the current type.
    fBand->type = static_cast<int32_t>(button->GetAttachmentValue(kEqualizerTypeTag, fBand->type));
    // The helper's panels follow the new type first; then the host hears parameter 4 and the
    // equaliser is recomputed, then every view and this window update.
    for (int32_t band = 0; band < fEqualizer->GetBands().GetCount(); ++band)
        fEqualizer->RefreshBandControls(band);
    fEqualizer->ReportBandParameterChanges(button);
    fEqualizer->RefreshBandViews();
    UpdateFromBand();
}

void MEqualizerBandSettingsWindow::OnFilterTypeDoubleClicked(MOnClickParams*)
{
    Close(MModalValue::Ok);
}

void MEqualizerBandSettingsWindow::OnInvertGain(MOnItemParams<MCaptionButton*>*)
{
    // Gains within 1e-20 of zero become exactly 0, so inverting never yields -0; e.g. +6 becomes
    // -6.
    fBand->Y = std::fabs(fBand->Y) < 1e-20 ? 0 : -fBand->Y;
    AfterWholeBandChange();
}

void MEqualizerBandSettingsWindow::OnLinearClicked(MOnItemParams<MCaptionButton*>*)
{
    // Only recomputes and repaints; no host parameter is sent.
    fEqualizer->OnBandChanged();
}

void MEqualizerBandSettingsWindow::OnOrderChanged(MOnNotifyParams*)
{
    UpdateFromBand();
}

void MEqualizerBandSettingsWindow::OnBandPasted(MOnNotifyParams*)
{
    // A paste may change every field, so the host report and the helper's refresh come first, then
    // this window's buttons and enabled states.
    AfterWholeBandChange();
    UpdateFromBand();
}

void MEqualizerBandSettingsWindow::AfterWholeBandChange()
{
    // Every band's panel controls are refreshed, not only this one's, as in OnFilterTypeClicked.
    for (int32_t band = 0; band < fEqualizer->GetBands().GetCount(); ++band)
        fEqualizer->RefreshBandControls(band);
    // The host hears of every parameter the change moved, as for an order.
    fEqualizer->SendBandParameterChanges(fBandIndex, 0, MEqualizerBandParameters::kParametersPerBand - 1);
    // OnBandChanged recomputes the equaliser, invalidates the graph and re-reads all band views.
    fEqualizer->OnBandChanged();
}
