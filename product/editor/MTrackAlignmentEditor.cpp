/*
 * Builds a track's editor: a command row, a log row with the INV switch, and the cancellation
 * graph with its two curves and axes. It also serves the calls the analysis commands make: the
 * progress window, the information box, log and switch refresh, the wait between polls, and the
 * periodic repaint check. The constructor registers itself as the effect's editor and fills the
 * log. The destructor unregisters itself only if it is still the registered editor, and detaches
 * the curves and axis renderers from the graph.
 */
#include "product/editor/MTrackAlignmentEditor.h"

#include <cmath>
#include <cstdio>

#include "core/MException.h"
#include "core/MThread.h"
#include "core/MTranslate.h"
#include "product/editor/MReductionGraph.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/MSTMLContent.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MProgressWindow.h"
#include "gui/graphs/MGraphEditor.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/MTrackAlignmentGroups.h"

namespace {

constexpr int32_t kButtonFont = 4;
constexpr int32_t kInvertFont = 6;
// The label column width and gap that the graph's level labels need.
constexpr int32_t kLevelLabelWidth = 48;
constexpr int32_t kLevelLabelGap = 2;
// Style colours of the plain (blue) and the level-weighted (red) curve.
constexpr uint32_t kCurveColors[2] = {4, 2};

const char* const kAnalyseHelp =
    "<name>Analyse button</name> starts the analysis. Start playback in your host at an averagely loud position "
    "and press this button. The processing will take a few seconds and new settings will appear immediately. If "
    "you won't be satisfied with the results, you can just press the button again to proceed with another "
    "analysis. The reason is, that in most real cases there is no perfect solution and results highly depend on "
    "actual part of the song being played during the analysis.";
const char* const kBypassAllHelp =
    "<name>Bypass all button</name> bypasses all plugins in the group as opposed to standard bypass, which "
    "overrides just the single instance. Bypassing all lets you check how all tracks sounded without the "
    "automatic alignment.";
const char* const kMainTrackHelp =
    "<name>Main track button</name> enables or disables this button as main track, which is considered the most "
    "relevant during the analysis. Generally the main track should contain all of the audio sources, for example "
    "the room microphone when processing drums, but a different track may work in each particular case. If you "
    "don't select any of the tracks, a random one will be chosen.";
const char* const kLogHelp =
    "<name>Log view</name> displays calculated delay in samples, milliseconds, and approximated distance in "
    "centimeters and inches.";
const char* const kInvertHelp =
    "<name>INV button</name> is blacken out if the phase has been inverted. You can change the state by clicking "
    "on it.";
const char* const kGraphHelp =
    "<name>Graph display</name> shows frequency cancellation. If this is not easy to read for you, you can watch "
    "the <reference>C and CM meters</reference> on the right instead. Graphs are computed using audio from all "
    "tracks in the group, therefore there is basically no need to open editors of multiple instances as they "
    "would show the same data.Note again, that you should trust your ears and not only the meters.There are 2 "
    "graphs available - blue and red.<p><p><value>Blue</value> graph shows approximate cancellations of each "
    "frequency. For broad-band audio materials it is usually pretty stable and gives you the idea of potential "
    "delay problems.<p><p><value>Red</value> graph shows approximate cancellations of each frequency weighted by "
    "their levels. Therefore this graph shows actual cancellations at the given moment and is rarely stable. This "
    "graph is usually more important, because it is more relevant to your current audio material as opposed to "
    "the blue graph, which shows reduction of frequencies that are almost silent. Therefore even if the blue "
    "graph looks scary, the red one may show no important cancellations, because the reduced frequencies are just "
    "not audible.<p><p>In ideal case nothing will be lost, so both graphs will show a horizontal line at 0dB. "
    "This would usually mean that the signals are identical, so you cannot expect it.However your goal will be "
    "to make the red graph as close to 0dB as possible for most frequencies.";

// Every caption and help text passes through translation before a control gets it.
MString TrackTranslated(const char* text)
{
    return MTranslateMessage(MString(text));
}

// y is the graph's 0..1 scale, shown as y x 40 - 40 dB: 0 gives "-40.00 dB", 0.5 gives "-20.00 dB"
// and 1 gives "0.00 dB". A negative snprintf result yields an empty string.
MString CancellationLevelText(double y)
{
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%.02f dB", y * 40.0 - 40.0);
    return MString::From8Bit(buffer, length > 0 ? length : 0);
}

MButton* MakeCommandButton(MControl* parent, const char* id, const char* caption, const char* help,
                           bool switchable)
{
    auto* button = new MButton(parent, id, MContent::FromText(TrackTranslated(caption)));
    button->SetFont(kButtonFont);
    button->SetHelp(TrackTranslated(help));
    // Switchable buttons keep a pressed state, which SetLog later sets from the effect; Analyse
    // only clicks.
    if (switchable)
        button->SetMode(MButton::kSwitchable, true);
    return button;
}

}  // namespace

MTrackAlignmentEditor::MTrackAlignmentEditor(KestruneAudioEffectPlugin& effect, MControl* container)
    : fEffect(effect), fContainer(container)
{
    auto* commands = new MLayoutTop(container);
    fAnalyse = MakeCommandButton(container, "Analyse", "Analyse", kAnalyseHelp, false);
    // Keeps the natural width but fixes Analyse's height at 32.
    fAnalyse->SetMinimalClientSize({fAnalyse->GetMinimalClientSize().x, 32});
    fGroupBypass = MakeCommandButton(container, "GroupBypass", "Bypass all", kBypassAllHelp, true);
    fMainTrack = MakeCommandButton(container, "MainTrack", "Main track", kMainTrackHelp, true);
    for (MButton* button : {fAnalyse, fGroupBypass, fMainTrack})
        commands->AddControl(button);
    fAnalyse->OnButtonClick.AddHandler(this, &MTrackAlignmentEditor::OnAnalyse);
    fGroupBypass->OnButtonClick.AddHandler(this, &MTrackAlignmentEditor::OnGroupBypass);
    fMainTrack->OnButtonClick.AddHandler(this, &MTrackAlignmentEditor::OnMainTrack);

    auto* logRow = new MLayoutTop(container);
    auto* panel = new MPanel(container, "panel", true);
    panel->SetHelp(TrackTranslated(kLogHelp));
    logRow->AddControl(panel);
    auto* logLayout = new MLayoutHorizontal(panel);
    fLog = new MStatic(panel, "Log", MContent::FromText(MString()));
    // Layout ratios of 400 to 100 give the log four times INV's width in the row.
    fLog->SetLayoutRatio({400, fLog->GetLayoutRatio().y});
    fInvert = new MButton(panel, "INV", MContent::FromText(TrackTranslated("INV")));
    fInvert->SetFont(kInvertFont);
    fInvert->SetShowBackground(false);
    fInvert->SetMode(MButton::kSwitchable, true);
    fInvert->SetHelp(TrackTranslated(kInvertHelp));
    fInvert->SetLayoutRatio({100, fInvert->GetLayoutRatio().y});
    fInvert->OnButtonClick.AddHandler(this, &MTrackAlignmentEditor::OnInvert);
    logLayout->AddControl(fLog);
    logLayout->AddControl(fInvert);

    fGraph = new MGraphEditor(container, "Graph");
    fGraph->SetHelp(TrackTranslated(kGraphHelp));
    fGraph->SetMinimalClientSize({fGraph->GetMinimalClientSize().x, 200});
    // Index 0 is the plain curve drawn in blue, index 1 the level-weighted curve drawn in red.
    for (int32_t i = 0; i < 2; ++i) {
        fCurves[i] = std::make_unique<MReductionGraph>(effect, i);
        fCurves[i]->SetColorIndex(kCurveColors[i]);
        fGraph->AddGraph(fCurves[i].get(), false);
    }
    fGraph->SetRangeX(std::log10(20.0), std::log10(20000.0));
    // The Y range is the 0..1 fraction that MReductionGraph maps onto -40..0 dB, while the axis
    // renderer labels it in decibels.
    fGraph->SetRangeY(0.0, 1.0);
    fGraph->SetXTextFunction(&MGraphEditor::LogFrequencyText);
    fGraph->SetYTextFunction(&CancellationLevelText);
    fFrequencyAxis = std::make_unique<MAxisRendererFrequencyLog>(std::log10(20.0), std::log10(20000.0));
    fLevelAxis = std::make_unique<MAxisRendererVolumedBValues>(10, MString("dB"), MReductionGraph::kLowestDecibels, 0.0);
    fGraph->SetXAxisRenderer(fFrequencyAxis.get());
    fGraph->SetYAxisRenderer(fLevelAxis.get());
    // Room for "-40 dB" whole, and all five levels on a graph of the least height.
    fGraph->SetLabelColumnWidth(kLevelLabelWidth);
    fGraph->SetVerticalLabelGap(kLevelLabelGap);
    container->SetClientControl(fGraph);

    // The editor is registered before the log is refreshed.
    fEffect.fEditor = this;
    fEffect.UpdateLog();
}

MTrackAlignmentEditor::~MTrackAlignmentEditor()
{
    // Clears the effect's pointer only if it still points here, so a newer editor stays
    // registered.
    if (fEffect.fEditor == this)
        fEffect.fEditor = nullptr;
    // Detaches the curves and renderers, which this object's members delete, so the graph editor
    // keeps no pointers to them.
    if (fGraph) {
        for (auto& curve : fCurves)
            fGraph->RemoveGraph(curve.get());
        fGraph->SetXAxisRenderer(nullptr);
        fGraph->SetYAxisRenderer(nullptr);
    }
}

// Searches the four buttons by id and returns null when none matches.
MButton* MTrackAlignmentEditor::GetButton(const char* id) const
{
    const MString name(id);
    for (MButton* button : {fAnalyse, fGroupBypass, fMainTrack, fInvert}) {
        if (button->GetId() == name)
            return button;
    }
    return nullptr;
}

void MTrackAlignmentEditor::ShowProgress(const MString& message, double stages)
{
    // The poll count restarts for each progress window. The window's range runs from 0 to stages,
    // and assigning fProgress destroys any earlier window.
    fPolls = 0;
    MString caption;
    fProgress = std::make_unique<MProgressWindow>(MContent::FromText(message), fContainer, false, 1, caption, 0.0,
                                                  stages, 0.0);
    // The user's only sign of the wait: shown at once, above the editor,
    // which takes no input meanwhile.
    fProgress->ShowPopup();
}

void MTrackAlignmentEditor::AdvanceProgress(double step)
{
    // Polls are counted even when no progress window is open.
    ++fPolls;
    if (fProgress)
        fProgress->AddProgress(0, step);
}

void MTrackAlignmentEditor::SetProgressNote(const MString& note)
{
    // Without an open window the note is dropped.
    if (fProgress)
        fProgress->SetStepText(MContent::FromText(note), 0);
}

void MTrackAlignmentEditor::CloseProgress()
{
    fProgress.reset();
}

void MTrackAlignmentEditor::ShowInformationMessage(const MString& message)
{
    // The text is kept in fLastMessage before the message box appears.
    fLastMessage = message;
    ::ShowInformationMessage(MContent::FromText(message), fContainer);
}

void MTrackAlignmentEditor::SetLog(const MString& row, bool invertPhase, bool groupBypass, bool mainTrack)
{
    // The log content is rebuilt from the STML row each time. The three switches are then set from
    // the effect's state, so the buttons show that state rather than the last click.
    MContent log = MContent::FromText(MString());
    SetContentSTML(log, row);
    fLog->SetContent(log);
    fInvert->SetSwitched(invertPhase);
    fGroupBypass->SetSwitched(groupBypass);
    fMainTrack->SetSwitched(mainTrack);
}

void MTrackAlignmentEditor::Wait(int32_t milliseconds)
{
    // Our windows' events and paints and the main loop's timers go on while
    // the group records; without a window the thread only sleeps.
    if (MControl* window = fContainer->GetWindow())
        window->WaitWhileProcessing(milliseconds);
    else
        MThread::Sleep(milliseconds);
}

void MTrackAlignmentEditor::ProcessUpdate()
{
    // The host's idle comes tens of times a second: the graph is repainted
    // only when what it draws moved.
    const int32_t group = fEffect.GetGroup();
    // A new version of the group record means its curves changed.
    const uint32_t version = MTrackAlignmentGroups::GetRecord(group).GetVersion();
    const double rate = fEffect.GetSampleRate();
    // The graph is repainted only when the group, the record's version or the sample rate differs
    // from the values last shown, e.g. after a group change or a new rate.
    if (group == fShownGroup && version == fShownVersion && rate == fShownRate)
        return;
    fShownGroup = group;
    fShownVersion = version;
    fShownRate = rate;
    fGraph->Invalidate();
}

void MTrackAlignmentEditor::OnAnalyse(MOnClickParams*)
{
    // The lambda captures by reference, and MEntryPoint runs it right away under the given name.
    MEntryPoint("KestruneAudioEffectPlugin::Analyse", [&] { fEffect.Analyse(); });
}

void MTrackAlignmentEditor::OnGroupBypass(MOnClickParams*)
{
    MEntryPoint("KestruneAudioEffectPlugin::ToggleGroupBypass", [&] { fEffect.ToggleGroupBypass(); });
}

void MTrackAlignmentEditor::OnMainTrack(MOnClickParams*)
{
    MEntryPoint("KestruneAudioEffectPlugin::ToggleMainTrack", [&] { fEffect.ToggleMainTrack(); });
}

void MTrackAlignmentEditor::OnInvert(MOnClickParams*)
{
    // Stores the switched state that the click just produced as the effect's phase-invert flag.
    fEffect.fInvertPhase.store(fInvert->IsSwitched(), std::memory_order_relaxed);
}
