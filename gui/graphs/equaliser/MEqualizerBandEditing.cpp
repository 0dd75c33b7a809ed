/*
 * Implements the equaliser's editing helper, which refers to the equaliser and directly to its
 * band points, so edits made here change the equaliser itself. PrepareGraphEditor stores the graph
 * editor, loads the point images once, adds the graphs present and sets the ranges, axes and
 * texts; until it runs, RefreshBandViews and the repaints do nothing. After a band edit,
 * ReportBandParameterChanges sends each moved parameter to the host and recomputes the equaliser,
 * then RefreshBandViews re-reads every band's panel controls and repaints the graph. OnBandChanged
 * does the same without the host report.
 */
#include "gui/graphs/equaliser/MEqualizerBandEditing.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "dsp/MEqualizerBandPoint.h"
#include "dsp/MEqualizerBase.h"
#include "gui/MControl.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "gui/MControlBuilders.h"
#include "gui/MMessageBoxes.h"
#include "gui/controls/MControlContent.h"
#include "gui/graphs/MGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/equaliser/MEqualizerBandSettingsWindow.h"
#include "gui/graphs/equaliser/MEqualizerPointImages.h"
#include "io/MModule.h"
#include "io/MResources.h"

#include <cmath>
#include <memory>

namespace {

// A band's gain reaches this many dB either way.
constexpr double kGainRange = 24.0;

// A null editor, as before PrepareGraphEditor, is ignored; the far corner is the size minus one,
// e.g. 399 for a width of 400.
void InvalidateWholeEditor(MGraphEditor* editor)
{
    if (editor == nullptr)
        return;
    const MVector2DT<int> size = editor->GetSize();
    editor->InvalidateRect({0, 0, size.x - 1, size.y - 1});
}

} // namespace

MString FormatGainDecibels(double value)
{
    return (MStringFormatter(MString("{+0.2} dB")) << value).GetText();
}

MEqualizerBandEditing::MEqualizerBandEditing(MEqualizerBase& equalizer)
    : frequencyAxis(MEqualizerBandPoint::kMinimumX, MEqualizerBandPoint::kMaximumX),
      gainAxis(6, MString("dB"), -kGainRange, kGainRange), fEqualizer(equalizer), fBands(equalizer.bandPoints)
{
    // Every slot gets an empty bitmap, so GetPointImage can return a reference before loading or
    // after a failed load.
    for (std::unique_ptr<MBitmap>& image : fPointImages)
        image = std::make_unique<MBitmap>();
}

MEqualizerBandEditing::~MEqualizerBandEditing() = default;

MEqualizerBandPoints& MEqualizerBandEditing::GetBands()
{
    return fBands;
}

MEqualizerBandPoint& MEqualizerBandEditing::GetBand(int32_t index)
{
    return fBands[index];
}

void MEqualizerBandEditing::LoadPointImages(MControl* errorParent)
{
    if (fPointImagesLoaded)
        return;
    // The flag is set before loading, so a missing module or a failed image is not retried on a
    // later call.
    fPointImagesLoaded = true;
    MModule* module = MGetModule();
    if (module == nullptr)
        return;
    // Image numbers are 1-based for the resource id and colour; slot number-1 holds the image.
    for (int32_t number = 1; number <= kEqualizerPointImageCount; ++number) {
        MBitmap& image = *fPointImages[number - 1];
        try {
            LoadTGA(image, module->GetResources().Find(EqualizerPointImageId(number)).GetStream());
        } catch (const MException& error) {
            // A half-read image is not shown.
            image = MBitmap();
            ShowErrorMessage(error.GetMessage(), errorParent);
            // Skips the colouring of the emptied image; the loop goes on with the next number.
            continue;
        }
        image.Colorize(EqualizerPointColor(number), false, false);
    }
}

void MEqualizerBandEditing::PrepareGraphEditor(MGraphEditor* editor)
{
    fGraphEditor = editor;
    LoadPointImages(editor);
    // Null slots are skipped, so any of the five graphs may be left out; the others are added in
    // GraphIndex order.
    for (MGraph* graph : graphs) {
        if (graph)
            editor->AddGraph(graph, true);
    }
    editor->OnDocumentation.AddHandler(this, &MEqualizerBandEditing::OnGraphDocumentation);
    // kSecondGraph is the one graph not marked as foreground.
    for (GraphIndex index : {kBandPointsGraph, kFirstResponseGraph, kSecondResponseGraph, kAreasGraph}) {
        if (graphs[index])
            graphs[index]->SetFlag(MGraph::kForeground);
    }
    // Runs after the graphs are added, so the visibility and colours it sets apply to the graphs
    // the editor holds.
    UpdateResponseGraphs();
    editor->SetRangeX(MEqualizerBandPoint::kMinimumX, MEqualizerBandPoint::kMaximumX);
    editor->SetRangeY(-kGainRange, kGainRange);
    editor->SetXTextFunction(&MGraphEditor::LogFrequencyText);
    editor->SetXAxisRenderer(&frequencyAxis);
    editor->SetYTextFunction(&FormatGainDecibels);
    editor->SetYAxisRenderer(&gainAxis);
    editor->SetHelp(MModule::LoadDocumentation(MGetModule(), "E_EqGraph"));
}

void MEqualizerBandEditing::UpdateResponseGraphs()
{
    MGraph* first = graphs[kFirstResponseGraph];
    MGraph* second = graphs[kSecondResponseGraph];
    if (first)
        first->SetFlag(MGraph::kVisible, responseGraphsShown);
    // With a second response graph, both follow responseGraphsShown in their own fixed colours.
    // Otherwise the first graph's own colour gets alpha 0 and colour index 1 is used, and the
    // second is hidden whatever responseGraphsShown says.
    if (secondResponseGraph) {
        if (first)
            first->SetOwnColor(MColor(0, 60, 120, 255));
        if (second) {
            second->SetFlag(MGraph::kVisible, responseGraphsShown);
            second->SetOwnColor(MColor(0, 160, 0, 255));
        }
        return;
    }
    if (first) {
        MColor own = first->GetOwnColor();
        own.alpha = 0;
        first->SetOwnColor(own);
        first->SetColorIndex(1);
    }
    if (second)
        second->SetFlag(MGraph::kVisible, false);
}

void MEqualizerBandEditing::OnGraphDocumentation(MOnItemParams<MDocumentationContext*>* params)
{
    // Without bands nothing is written; otherwise a temporary window for band 0 is built, written
    // and destroyed when the call returns.
    if (fBands.GetCount() == 0)
        return;
    auto window = std::make_unique<MEqualizerBandSettingsWindow>(&fBands[0], this, 0);
    window->ShowSubWindowForDocumentation(params ? params->item : nullptr, MString(), -1);
}

void MEqualizerBandEditing::RefreshBandControls(int32_t band)
{
    BandControls& controls = fBandControls[band];
    const MEqualizerBandPoint& point = fBands[band];
    if (controls.typeIcon) {
        if (auto* icon = dynamic_cast<MControlContent*>(controls.typeIcon)) {
            MContent picture;
            // A type outside 0..10 falls back to image 0, so typeImages is never read out of
            // range.
            MBitmap* image = typeImages[point.type < 0 || point.type > 10 ? 0 : point.type];
            if (image)
                picture.Edit().SetBitmap(image);
            icon->SetContent(picture);
        }
    }
    // A disabled band greys out all its controls and skips the type rules below.
    if (!point.enabled) {
        ForEachControlSetEnabled(controls.controls, false);
        return;
    }
    ForEachControlSetEnabled(controls.controls, true);
    // Gain controls follow use.gain and the Q control follows use.Q, e.g. a type whose use has
    // gain false greys the gain controls while the rest stay enabled.
    const MEqualizerTypeUse use = GetEqualizerTypeUse(point.type);
    ForEachControlSetEnabled(controls.gainControls, use.gain);
    if (controls.qControl) {
        controls.qControl->SetEnabled(use.Q);
        controls.qControl->Actualise();
    }
}

void MEqualizerBandEditing::RefreshBandViews()
{
    if (fGraphEditor == nullptr)
        return;
    // First the controls re-read the band values, then the graph is invalidated, then each band's
    // enabling follows its switch and type.
    for (int32_t band = 0; band < fBands.GetCount(); ++band) {
        for (MControl* control : fBandControls[band].controls)
            control->Actualise();
        if (fBandControls[band].main)
            fBandControls[band].main->Actualise();
    }
    InvalidateWholeEditor(fGraphEditor);
    for (int32_t band = 0; band < fBands.GetCount(); ++band)
        RefreshBandControls(band);
}

void MEqualizerBandEditing::UpdateBands()
{
    fEqualizer.UpdateBands();
}

void MEqualizerBandEditing::OnBandChanged(MOnNotifyParams*)
{
    UpdateBands();
    InvalidateWholeEditor(fGraphEditor);
    RefreshBandViews();
}

void MEqualizerBandEditing::SendBandParameterChanges(int32_t band, int32_t first, int32_t last)
{
    // Only bands 0..5, and only while parameters are set and attached; first..last are band-local
    // numbers 0..6.
    if (band < 0 || band >= 6 || parameters == nullptr || !parameters->IsAttached())
        return;
    for (int32_t p = first; p <= last; ++p) {
        // Worked: band 2, parameter 4 gives local index 2*7+4 = 18, sent as host index
        // firstHostIndex+18.
        const int32_t i = band * MEqualizerBandParameters::kParametersPerBand + p;
        const double value = parameters->GetNormalizedValue(i);
        // A value within 1e-20 of what the host last heard is not resent; the cache is updated
        // before sending, so it holds what went out.
        if (std::fabs(value - parameters->cached[i]) >= 1e-20) {
            parameters->cached[i] = value;
            parameters->SendAutomation(parameters->firstHostIndex + i);
        }
    }
}

void MEqualizerBandEditing::ReportBandParameterChanges(MControl* sender)
{
    const int64_t kMissing = -1;
    // A sender without the band tag reads -1 and sends nothing, yet the equaliser is still
    // recomputed and repainted below.
    const int64_t band = sender ? sender->GetAttachmentValue(kEqualizerBandTag, kMissing) : kMissing;
    if (band >= 0 && band < 6) {
        const int64_t number = sender->GetAttachmentValue(kEqualizerParameterTag, kMissing);
        // A parameter tag in 0..6 sends just that parameter; a missing or out-of-range tag sends
        // all seven of the band's parameters.
        if (number >= 0 && number < MEqualizerBandParameters::kParametersPerBand)
            SendBandParameterChanges(static_cast<int32_t>(band), static_cast<int32_t>(number),
                                     static_cast<int32_t>(number));
        else
            SendBandParameterChanges(static_cast<int32_t>(band), 0, MEqualizerBandParameters::kParametersPerBand - 1);
    }
    UpdateBands();
    InvalidateWholeEditor(fGraphEditor);
}

void MEqualizerBandEditing::OnBandValueChanged(MOnNotifyParams* params)
{
    // The sender is taken as a control; the band window's controls carry the tags
    // ReportBandParameterChanges reads.
    ReportBandParameterChanges(params ? static_cast<MControl*>(params->sender) : nullptr);
    RefreshBandViews();
}
