/*
 * Keeps the meter sources, bar meters and time graphs of one plug-in together: it registers them,
 * derives the samples per pixel from the time base, builds the panel of control buttons with the
 * three switched views, moves the panel into a pop-up and back, and stores the settings. Buffers
 * are allocated on the main thread, while anything the audio thread reads is swapped or reset
 * under fProcessingLock. The parts exist only between GUICreated and EditorClosed. While they are
 * gone, the stored element waits in fCachedState, and GUICreated reads it back once the parts are
 * registered.
 */
#include "meters/MMetersContainer.h"

#include <algorithm>
#include <cmath>

#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/MControl.h"
#include "gui/MWindow.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"
#include "meters/MMeterAxes.h"
#include "meters/MMeterBars.h"
#include "meters/MMeterSources.h"
#include "meters/MMeterTimeGraph.h"
#include "meters/MMetersTimeGraphSettings.h"
#include "meters/MMetersTimeGraphSettingsDocumentation.h"

namespace MMeters {

namespace {

// The index in this array is the stored loudness mode, so LoudnessModeName and ParseLoudnessMode
// map 0..2 through the same order.
const char* const kLoudnessModeNames[] = {"Momentary", "ShortTerm", "Integrated"};

// The stored element of a part: the prefix and the ASCII letters and digits
// of its name ("In" -> "MIn", "Output loudness range" -> "TOutputloudnessrange").
MString MeterPartElementName(const char* prefix, const MString& name)
{
    MString filtered;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        const char16_t unit = name[i];
        // Only ASCII letters and digits are kept, so two names that differ only in other
        // characters give the same element name.
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9'))
            filtered += unit;
    }
    return MString(prefix) + filtered;
}

// A stored number, or the fallback when it is missing or not finite.
double ReadMetersFiniteDouble(const MXMLItem& item, const MString& name, double fallback)
{
    // A missing attribute gives the fallback without parsing anything.
    const MAttribute* attribute = item.FindAttribute(name);
    if (!attribute)
        return fallback;
    const double value = item.GetAttribute(name, MString()).ToDouble();
    // A stored value that parses to NaN or an infinity also gives the fallback.
    return std::isfinite(value) ? value : fallback;
}

// A stored switch written as an integer; the fallback when missing.
bool ReadMetersSwitch(const MXMLItem& item, const MString& name, bool fallback)
{
    if (!item.FindAttribute(name))
        return fallback;
    // The text is read as a base-10 integer, and any value other than 0 counts as on, so "2" reads
    // as true.
    return item.GetAttribute(name, MString()).ToInteger(10) != 0;
}

// Writes the switch only when it differs from its default.
void WriteMetersSwitch(MXMLItem& item, const MString& name, bool value, bool fallback)
{
    // An attribute at its default is removed rather than written, and reading a missing one gives
    // that same default, so the state stays the same when written and read back.
    if (value == fallback)
        item.RemoveAttribute(name);
    else
        item.SetAttribute(name, value ? 1 : 0);
}

// Keeps the current axis when the attribute is absent; otherwise the stored type name is parsed.
int32_t ReadMetersLevelAxis(const MXMLItem& item, const MString& name, int32_t current)
{
    if (!item.FindAttribute(name))
        return current;
    return static_cast<int32_t>(ParseLevelGeneralizedType(item.GetAttribute(name, MString())));
}

MString LevelAxisName(int32_t axis)
{
    // The clamp keeps the written name within types 0..6, so an axis of 9 is stored under the name
    // of type 6.
    return LevelGeneralizedTypeName(static_cast<MAxisRendererLevelGeneralizedType>(std::clamp(axis, 0, 6)));
}

}  // namespace

MString LoudnessModeName(int32_t mode)
{
    // A mode outside 0..2 gives an empty string.
    return mode >= 0 && mode < 3 ? MString(kLoudnessModeNames[mode]) : MString();
}

int32_t ParseLoudnessMode(const MString& text)
{
    // The comparison ignores case, and text that matches no name gives mode 0.
    for (int32_t i = 0; i < 3; ++i) {
        if (MString::CompareNoCase(text, MString(kLoudnessModeNames[i])) == 0)
            return i;
    }
    return 0;
}

// The position layer and both level axis renderers belong to the container and outlive each
// editor, so every new graph editor is given the same objects again.
MMeters::MMeters()
    : fPositionLayer(std::make_unique<TimeGraphPosGraphType>()),
      fLevelAxes{std::make_unique<MAxisRendererLevelGeneralized>(), std::make_unique<MAxisRendererLevelGeneralized>()}
{
}

MMeters::~MMeters()
{
    // The settings window goes first because its rows point at the graphs, and the pop-up goes
    // before the parts. The position layer is taken out of whatever graph editor still holds it.
    CloseTimeGraphSettings();
    fPopupClient = nullptr;
    fPopup.reset();
    DeleteParts();
    if (MGraphEditor* owner = fPositionLayer->GetOwner())
        owner->RemoveGraph(fPositionLayer.get());
}

// --- Registration ------------------------------------------------------------------------------

void MMeters::AddSource(MSourceSingleValue* source)
{
    source->SetContainer(this);
    fSources.Add(source);
}

void MMeters::AddMeter(MMeterClassic* meter)
{
    meter->fContainer = this;
    fMeters.Add(meter);
    // A meter added after the channel count is set still gets the current count and sample rate.
    meter->SetChannelCount(fMeteredChannelCount, fSampleRate);
    // A bar panel is made only when a parent exists, with the meters panel taking precedence. Each
    // bar panel is followed by a spacer.
    if (MControl* parent = fMetersPanel ? fMetersPanel : fPanelParent) {
        if (MControl* panel = meter->CreatePanel(parent)) {
            AddToBarLayout(panel);
            AddToBarLayout(new MStatic(parent, "spacer"));
        }
    }
}

void MMeters::AddToBarLayout(MControl* control)
{
    MControl* parent = fMetersPanel ? fMetersPanel : fPanelParent;
    // Controls go into the parent's last layout; a parent without layouts places them in none.
    if (parent && parent->GetLayoutCount() > 0)
        parent->GetLayout(parent->GetLayoutCount() - 1)->AddControl(control);
}

void MMeters::AddStereoAxis()
{
    if (MControl* parent = fMetersPanel ? fMetersPanel : fPanelParent)
        AddToBarLayout(new MAxisStereo(parent, *this));
}

void MMeters::AddDecibelAxis(double low, double high, int32_t divisions)
{
    if (MControl* parent = fMetersPanel ? fMetersPanel : fPanelParent)
        AddToBarLayout(new MAxisdBLog(parent, *this, low, high, divisions));
}

void MMeters::AddGainAxis(double low, double high, int32_t divisions)
{
    // With no division count given, one division is used per 4 dB, rounded: for -24..24 dB, 48 *
    // 0.25 + 0.5 = 12.5, which floors to 12.
    if (divisions < 1)
        divisions = static_cast<int32_t>(std::floor((high - low) * 0.25 + 0.5));
    AddDecibelAxis(low, high, divisions);
}

void MMeters::AddGraph(MTimeGraph* graph)
{
    graph->fContainer = this;
    fGraphs.Add(graph);
}

// --- Time base ----------------------------------------------------------------------------------

void MMeters::SetMaximumBlockSize(int32_t samples)
{
    // A block size below 1 is raised to 1 before it reaches any source.
    fMaximumBlock = std::max(samples, int32_t(1));
    for (MSourceSingleValue* source : fSources)
        source->SetMaximumBlockSize(fMaximumBlock, fProcessingLock);
}

void MMeters::SetMeterChannelCount(int32_t count, double sampleRate)
{
    fTotalChannelCount = count;
    // fTotalChannelCount keeps the count as given, while meters and sources are set up for at most
    // kMaxMeterChannels channels.
    fMeteredChannelCount = std::clamp(count, int32_t(0), kMaxMeterChannels);
    SetSampleRate(sampleRate);
}

void MMeters::SetSampleRate(double sampleRate)
{
    fSampleRate = sampleRate;
    RecomputeSamplesPerPixel();
    InitAll();
    Invalidate();
}

void MMeters::RecomputeSamplesPerPixel()
{
    // The samples per pixel are rounded to the nearest whole number and kept within 1 and the
    // int32 maximum: for example, 0.01 s per pixel at 48000 Hz gives 480.
    const double samples = std::floor(fSecondsPerPixel * fSampleRate + 0.5);
    fSamplesPerPixel = samples >= 1.0 ? static_cast<int32_t>(std::min(samples, 2147483647.0)) : 1;
}

void MMeters::InitAll()
{
    // The buffers are resized before the lock is taken, and the parts are initialised with the new
    // rate and channel count while it is held.
    ResizeSourceBuffers();
    MSynchronizerGuard guard(fProcessingLock);
    for (MSourceSingleValue* source : fSources)
        source->Init(fMeteredChannelCount, fSampleRate);
    for (MMeterClassic* meter : fMeters)
        meter->SetChannelCount(fMeteredChannelCount, fSampleRate);
    for (MTimeGraph* graph : fGraphs)
        graph->SetChannelCount(fMeteredChannelCount, fSampleRate);
}

void MMeters::Zoom(int32_t tag)
{
    // Each step of tag scales the time base by 0.75: TimePlus (+1) turns 0.02 s per pixel into
    // 0.015, and TimeMinus (-1) divides by 0.75 instead.
    SetSecondsPerPixel(fSecondsPerPixel * std::pow(0.75, tag));
}

void MMeters::SetSecondsPerPixel(double seconds)
{
    // NaN or infinity is replaced by the default first, since std::clamp would pass NaN through.
    if (!std::isfinite(seconds))
        seconds = kDefaultSecondsPerPixel;
    fSecondsPerPixel = std::clamp(seconds, kMinimumSecondsPerPixel, kMaximumSecondsPerPixel);
    RecomputeSamplesPerPixel();
    ResizeSourceBuffers();
}

void MMeters::ResizeSourceBuffers()
{
    // Each source allocates here, on the main thread, and swaps under the lock.
    for (MSourceSingleValue* source : fSources) {
        source->SetMaximumBlockSize(fMaximumBlock, fProcessingLock);
        // Every source receives both the block size and the new samples per pixel, with the
        // metered channel count.
        source->SetSamplesPerPixel(fSamplesPerPixel, fMeteredChannelCount, fProcessingLock);
    }
}

// --- Panel and refresh ------------------------------------------------------------------------

namespace {

// A control button: its name is also the control's id and the key that OnControlButton and
// UpdateControls test; switchable buttons toggle.
struct MeterPanelButton {
    const char* name;
    bool switchable;
    const char* help;
};

const MeterPanelButton kMeterPanelButtons[] = {
    {"TimeGraphSwitch", true,
     "<name><img icon=analyse> button</name> switches between metering view and time graphs. Metering view "
     "provides immediate view of current values including text representation. Time graphs provide the same "
     "information in time. Since different time graphs often need different units, only the most important "
     "units are provided."},
    {"TimePlus", false, "<name><img icon=plus> button</name> increases time-graph speed."},
    {"TimeMinus", false, "<name><img icon=minus> button</name> decreases time-graph speed."},
    {"StaticMode", true, "<name><img icon=rewindright> button</name> enables or disables the time-graph static mode."},
    {"TimeGraphSettings", false,
     "<name><img icon=menu> button</name> displays time graph settings. In this window you can control which "
     "graphs are displayed, speed and other relevant parameters."},
    {"Freeze", true, "<name><img icon=pause> button</name> pauses the processing."},
    {"MetersPopup", false,
     "<name><img icon=maximize> button</name> shows a popup window and moves the whole metering system into it. "
     "This is especially useful in cases where you cannot enlarge the meters or such task is too complicated. The "
     "popup window can be arbitrarily resized. In metering mode it is useful for easier reading from distance for "
     "example. In time graph mode it is useful for getting higher accuracy and longer time perspective."},
    {"Enable", true,
     "<name><img icon=enable> button</name> enables or disables the metering system. You can disable it to save "
     "system resources."},
    {"Help", false, ""},
};

// These buttons exist only when fTimeGraphButtonsAvailable is set, and UpdateControls enables them
// only in time-graph mode.
bool IsTimeGraphOnlyButton(const MString& name)
{
    return name == MString("TimePlus") || name == MString("TimeMinus") || name == MString("StaticMode") ||
           name == MString("TimeGraphSettings");
}

}  // namespace

void MMeters::CreateControls(MControl* panel, MLayout* layout)
{
    for (const MeterPanelButton& entry : kMeterPanelButtons) {
        const MString name(entry.name);
        // Buttons that are skipped here never exist, so GetControlButton returns null for them and
        // UpdateControls never sees them.
        if (IsTimeGraphOnlyButton(name) && !fTimeGraphButtonsAvailable)
            continue;
        if (name == MString("StaticMode") && !fStaticModeButtonAvailable)
            continue;
        if (name == MString("MetersPopup") && !fPopupAvailable)
            continue;
        auto* button = new MButton(panel, name, MContent::FromText(MString()));
        button->SetMinimalSize({16, 16});
        button->SetMode(MButton::kSwitchable, entry.switchable);
        // The Help entry has empty text, so it gets no help of its own.
        if (*entry.help)
            button->SetHelp(entry.help);
        button->OnButtonClick.AddHandler(this, &MMeters::OnControlButton);
        if (name == MString("TimeGraphSettings"))
            MAttachTimeGraphSettingsDocumentation(*button, *this);
        layout->AddControl(button);
    }
}

MButton* MMeters::GetControlButton(const MString& name) const
{
    if (!fControls)
        return nullptr;
    for (int32_t i = 0; i < fControls->GetChildCount(); ++i) {
        // The button is found by a linear search over the control panel's children, comparing ids.
        if (fControls->GetChild(i)->GetId() == name)
            return static_cast<MButton*>(fControls->GetChild(i));
    }
    return nullptr;
}

void MMeters::OnControlButton(MOnClickParams* params)
{
    auto* button = static_cast<MButton*>(params->sender);
    const MString& name = button->GetId();
    if (name == MString("TimeGraphSwitch")) {
        // fMode true means the time graphs show, false means the bar meters.
        fMode = button->IsSwitched();
        ApplyMode();
    } else if (name == MString("TimePlus") || name == MString("TimeMinus")) {
        Zoom(name == MString("TimePlus") ? +1 : -1);
    } else if (name == MString("StaticMode")) {
        fTimeGraphStatic = button->IsSwitched();
        // Switching static mode restarts every history from position 0.
        ResetHistories();
    } else if (name == MString("TimeGraphSettings")) {
        ShowTimeGraphSettings();
    } else if (name == MString("MetersPopup")) {
        TogglePopup();
    } else if (name == MString("Freeze")) {
        fFreeze = button->IsSwitched();
    } else if (name == MString("Enable")) {
        fEnabled = button->IsSwitched();
        ApplyMode();
    } else if (name == MString("Help") && fPanelParent) {
        fPanelParent->ShowHelp(0, fPanelParent);
    }
}

void MMeters::UpdateControls()
{
    if (!fControls)
        return;
    // Time-graph buttons are enabled only when metering is on and the graphs show, and the mode
    // switch only when metering is on. The switched states mirror the fields, so a state that was
    // read back shows on the buttons.
    const bool timeGraphs = fEnabled && fMode;
    for (int32_t i = 0; i < fControls->GetChildCount(); ++i) {
        auto* button = static_cast<MButton*>(fControls->GetChild(i));
        const MString& name = button->GetId();
        if (IsTimeGraphOnlyButton(name))
            button->SetEnabled(timeGraphs);
        else if (name == MString("TimeGraphSwitch"))
            button->SetEnabled(fEnabled);
        if (name == MString("TimeGraphSwitch"))
            button->SetSwitched(fMode);
        else if (name == MString("StaticMode"))
            button->SetSwitched(fTimeGraphStatic);
        else if (name == MString("Freeze"))
            button->SetSwitched(fFreeze);
        else if (name == MString("Enable"))
            button->SetSwitched(fEnabled);
    }
}

void MMeters::KeepPanelHeight()
{
    // The height is 0 when there is no parent or the parent is hidden.
    fPanelHeight = fPanelParent && fPanelParent->IsShown() ? fPanelParent->GetCurrentSize().y : 0;
}

void MMeters::CreateMetersPanel(MControl* parent, int32_t side)
{
    fPanelParent = parent;
    auto* controls = new MPanel(parent, "Controls", false);
    fControls = controls;
    (new MLayoutSide(parent, std::clamp(side, int32_t(0), int32_t(3))))->AddControl(controls);
    // Sides 2 and 3 put the buttons in a row, and sides 0 and 1 in a column.
    MLayout* buttons = side > 1 ? static_cast<MLayout*>(new MLayoutHorizontal(controls))
                                : static_cast<MLayout*>(new MLayoutVertical(controls));
    CreateControls(controls, buttons);
    auto* disabled = new MPanel(parent, "Disabled", false);
    auto* meters = new MPanel(parent, "Meters", false);
    fDisabledPanel = disabled;
    fMetersPanel = meters;
    fTimeGraph = new MGraphEditor(parent, "TimeGraphEditor");
    fTimeGraph->SetOption(MGraphEditor::ShowZoomerX, false);
    fTimeGraph->SetOption(MGraphEditor::ShowZoomerY, false);
    fTimeGraph->OnBeforePaint.AddHandler(this, &MMeters::OnTimeGraphPaint);
    fTimeGraph->OnRightClick.AddHandler(this, &MMeters::OnTimeGraphRightClick);
    // The switch layout holds the meters, the graph editor and the disabled panel; ApplyMode picks
    // which one is visible.
    auto* layout = new MLayoutSwitch(parent);
    layout->AddControl(meters);
    layout->AddControl(fTimeGraph);
    layout->AddControl(disabled);
    // Horizontal bars are stacked vertically, and vertical bars side by side.
    if (fHorizontalBars)
        new MLayoutVertical(meters);
    else
        new MLayoutHorizontal(meters);
    fAxis1 = 1;
    ApplyAxes();
    fPanelExists = true;
}

void MMeters::OnTimeGraphPaint(MOnNotifyParams*)
{
    if (fTimeGraph)
        UpdateGraphs(fTimeGraph->GetGraphRect().x2 - fTimeGraph->GetGraphRect().x1 + 1);
}

void MMeters::OnTimeGraphRightClick(MOnClickParams*)
{
    ShowTimeGraphSettings();
}

void MMeters::ShowTimeGraphSettings()
{
    // Any open settings window is replaced, so at most one exists at a time.
    CloseTimeGraphSettings();
    fSettingsWindow = std::make_unique<MMetersTimeGraphSettings>(fMetersPanel, *this);
    fSettingsWindow->Show();
    fShowTimeGraphSettings.Fire(MOnNotifyParams(nullptr, this));
}

void MMeters::CloseTimeGraphSettings()
{
    fSettingsWindow.reset();
}

void MMeters::TogglePopup()
{
    if (fPopup) {
        ClosePopup();
        return;
    }
    if (!fGUI || !fPanelParent)
        return;
    // The pop-up's client area gets a minimum height of 300 and receives all of the panel parent's
    // children.
    auto popup = std::make_unique<MWindow>(fPanelParent, "MetersPopup", MTranslateMessage("Meters"), 1);
    popup->SetSize({300, 300});
    auto* client = new MContainer(popup.get(), "GraphView");
    client->SetMinimalClientSize({client->GetMinimalClientSize().x, 300});
    (new MLayoutClient(popup.get(), 0))->AddControl(client);
    // The panel's controls, and with them the areas the refresh invalidates.
    fPanelParent->ReparentChildren(client, false);
    popup->OnClose.AddHandler(this, &MMeters::OnPopupClosed);
    fPopupClient = client;
    fPopup = std::move(popup);
    fPopup->Show();
    Invalidate();
}

void MMeters::OnPopupClosed(MOnNotifyParams* params)
{
    // A close posted by an earlier pop-up does not close this one.
    if (fPopup && params && params->sender == fPopup.get())
        ClosePopup();
}

void MMeters::ClosePopup()
{
    if (!fPopup)
        return;
    // fPopup is empty before the window closes, so any close notice that arrives meanwhile finds
    // no pop-up in OnPopupClosed and does nothing.
    std::unique_ptr<MControl> popup = std::move(fPopup);
    popup->CloseWindow();
    // The controls go back to the panel parent before the pop-up is deleted.
    if (fPanelParent)
        fPopupClient->ReparentChildren(fPanelParent, false);
    fPopupClient = nullptr;
    popup.reset();
    Invalidate();
}

void MMeters::SetPanelParent(MControl* parent)
{
    if (!fGUI || !parent || parent == fPanelParent)
        return;
    // While a pop-up holds the controls, only the pointer changes; ClosePopup then returns them to
    // the new parent.
    if (!fPopup && fPanelParent)
        fPanelParent->ReparentChildren(parent, false);
    fPanelParent = parent;
    Invalidate();
}

void MMeters::AlignSourceHistories(MTimeGraph* cleared)
{
    MSynchronizerGuard guard(fProcessingLock);
    if (cleared)
        cleared->ClearSourceHistory();
    // In static mode every source continues at the shared static position; otherwise it gets -1.
    const int32_t position = fTimeGraphStatic ? fStaticPosition : -1;
    for (MSourceSingleValue* source : fSources)
        source->SetHistoryPosition(position);
}

void MMeters::GUICreated()
{
    // Parts and buffers are initialised before fGUI is set.
    InitAll();
    fGUI = true;
    if (fTimeGraph) {
        // The position layer is added first. The stable sort keeps registration order among graphs
        // with equal fOrderValue, and the graphs attach in the sorted order.
        fTimeGraph->AddGraph(fPositionLayer.get(), false);
        std::stable_sort(fGraphs.begin(), fGraphs.end(),
                         [](const MTimeGraph* a, const MTimeGraph* b) { return a->fOrderValue < b->fOrderValue; });
        for (MTimeGraph* graph : fGraphs)
            graph->AttachToGraph(fTimeGraph);
    }
    if (fStatePending && fCachedState) {
        fStatePending = false;
        // A state that arrived while no editor was open is read from the cache now that the parts
        // exist, and then applied.
        XMLStoreContext context{0, fCachedState.get()};
        StoreState(context);
        ApplyState();
    }
    ApplyMode();
    UpdateLayouts();
}

void MMeters::ApplyState()
{
    // The mode and axes are applied first, then the time base is recomputed and the buffers
    // resized, before the parts lay themselves out.
    ApplyMode();
    ApplyAxes();
    RecomputeSamplesPerPixel();
    ResizeSourceBuffers();
    UpdateLayouts();
}

void MMeters::ApplyMode()
{
    // Only one of the three shows: a visible "Disabled" panel would lie
    // over the others and take their clicks.
    if (fDisabledPanel)
        fDisabledPanel->SetVisible(!fEnabled);
    if (fMetersPanel)
        fMetersPanel->SetVisible(fEnabled && !fMode);
    if (fTimeGraph)
        fTimeGraph->SetVisible(fEnabled && fMode);
    UpdateControls();
    // In time-graph mode, unless hidden graphs are processed, every source is moved to the static
    // position.
    if (fMode && !fProcessHiddenGraphs) {
        MSynchronizerGuard guard(fProcessingLock);
        for (MSourceSingleValue* source : fSources)
            source->SetHistoryPosition(fStaticPosition);
    }
    Invalidate();
}

void MMeters::ApplyAxes()
{
    // Stored axis types are clamped to 0..6 before the cast, as in LevelAxisName.
    fLevelAxes[0]->SetType(static_cast<MAxisRendererLevelGeneralizedType>(std::clamp(fAxis1, 0, 6)));
    fLevelAxes[1]->SetType(static_cast<MAxisRendererLevelGeneralizedType>(std::clamp(fAxis2, 0, 6)));
    if (!fTimeGraph)
        return;
    fTimeGraph->SetYAxisRenderer(fLevelAxes[0].get());
    fTimeGraph->SetY2AxisRenderer(fLevelAxes[1].get());
    fTimeGraph->Invalidate();
}

void MMeters::UpdateLayouts()
{
    if (!fGUI)
        return;
    for (MMeterClassic* meter : fMeters)
        meter->UpdateLayout();
    for (MTimeGraph* graph : fGraphs)
        graph->UpdateGraph();
    Invalidate();
}

void MMeters::RefreshMeters()
{
    if (!fGUI || fFreeze || !fEnabled)
        return;
    // With no panel parent, both the graphs and the bar meters are refreshed.
    const bool both = fPanelParent == nullptr;
    if (fMode || both) {
        for (MTimeGraph* graph : fGraphs)
            graph->RefreshGraph();
    }
    if (!fMode || both) {
        for (MMeterClassic* meter : fMeters)
            meter->Update();
    }
    Invalidate();
}

void MMeters::UpdateGraphs(int32_t width)
{
    // A negative width is treated as 0. Lists are reserved before the lock is taken, so the locked
    // part only updates them.
    width = std::max(width, int32_t(0));
    for (MTimeGraph* graph : fGraphs)
        graph->PrepareWidth(width, fProcessingLock);
    MSynchronizerGuard guard(fProcessingLock);
    fGraphWidth = width;
    // The static position is reset before the graphs update, so the position line shows only if an
    // update leaves it at 0 or more.
    fStaticPosition = -1;
    for (MTimeGraph* graph : fGraphs) {
        graph->UpdateGraph();
        if (fEnabled && (graph->fVisible || fProcessHiddenGraphs) && graph->fEnabled)
            graph->Update(width);
    }
    const bool showLine =
        fEnabled && fTimeGraphStatic && fStaticPosition >= 0 && fSecondsPerPixel >= 0.001;
    fPositionLayer->fPosition = showLine ? fStaticPosition : -1;
    fPositionLayer->SetFlag(MGraph::kVisible, showLine);
}

void MMeters::RefreshMeterViews()
{
    {
        MSynchronizerGuard guard(fProcessingLock);
        // Sources and bar meters are reset together under the lock, so the audio thread never sees
        // one without the other.
        for (MSourceSingleValue* source : fSources)
            source->Reset();
        for (MMeterClassic* meter : fMeters)
            meter->ResetSource();
    }
    Invalidate();
}

void MMeters::ResetHistories()
{
    {
        MSynchronizerGuard guard(fProcessingLock);
        // Every source restarts at history position 0, and each graph drops its history.
        for (MSourceSingleValue* source : fSources)
            source->SetHistoryPosition(0);
        for (MTimeGraph* graph : fGraphs)
            graph->ClearSourceHistory();
    }
    Invalidate();
}

void MMeters::Invalidate()
{
    if (fMetersPanel)
        fMetersPanel->Invalidate();
    if (fTimeGraph)
        fTimeGraph->Invalidate();
}

void MMeters::EditorClosed()
{
    // The window's rows point at the graphs deleted below.
    CloseTimeGraphSettings();
    // The settings are written into a fresh cache only when an editor existed, and the next
    // GUICreated or Store reads them from there.
    if (fGUI) {
        fCachedState = std::make_unique<MXMLItem>();
        XMLStoreContext context{1, fCachedState.get()};
        StoreState(context);
        fStatePending = true;
    }
    // The lock is held from here to the end, so the audio thread sees neither the pointers change
    // nor the parts being deleted.
    MSynchronizerGuard guard(fProcessingLock);
    fGUI = false;
    fPanelExists = false;
    fPanelParent = nullptr;
    fControls = nullptr;
    fMetersPanel = nullptr;
    fDisabledPanel = nullptr;
    if (MGraphEditor* owner = fPositionLayer->GetOwner())
        owner->RemoveGraph(fPositionLayer.get());
    if (fTimeGraph) {
        // The axis renderers belong to the container and are handed to the next editor by
        // ApplyAxes.
        fTimeGraph->SetYAxisRenderer(nullptr);
        fTimeGraph->SetY2AxisRenderer(nullptr);
    }
    fTimeGraph = nullptr;
    // The panel's controls die with a pop-up that holds them: the editor
    // that would take them back is closing.
    fPopupClient = nullptr;
    fPopup.reset();
    DeleteParts();
}

void MMeters::DeleteParts()
{
    // Meters and graphs are cleared before the sources they point at.
    fMeters.ClearPointerArray(false, true);
    fGraphs.ClearPointerArray(false, true);
    fSources.ClearPointerArray(false, true);
}

// --- State ---------------------------------------------------------------------------------------

void MMeters::Store(XMLStoreContext& context)
{
    if (!context.item)
        return;
    // Without parts, writing copies the cached element out, and reading caches the element for
    // GUICreated to apply.
    if (!fGUI) {
        // Without parts the element is kept as it came, for the next editor.
        if (context.IsWriting()) {
            if (fCachedState) {
                // The element keeps the name its owner gave it.
                const MString name = context.item->name;
                XMLNodeCopy(*context.item, *fCachedState);
                context.item->name = name;
            }
        } else {
            fCachedState = std::make_unique<MXMLItem>();
            XMLNodeCopy(*fCachedState, *context.item);
            fStatePending = true;
        }
        return;
    }
    StoreState(context);
    if (!context.IsWriting())
        ApplyState();
}

void MMeters::StoreState(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    if (context.IsWriting()) {
        // Within 1e-20 of the default, the resolution is not stored at all.
        if (std::fabs(fSecondsPerPixel - kDefaultSecondsPerPixel) >= 1e-20)
            item.SetAttribute("SecondsPerPixel", fSecondsPerPixel);
        else
            item.RemoveAttribute("SecondsPerPixel");
        // Mode is written and read only when there is a panel parent and time-graph buttons, so a
        // panel-less host neither stores it nor changes it.
        if (fPanelParent && fTimeGraphButtonsAvailable)
            WriteMetersSwitch(item, "Mode", fMode, false);
        WriteMetersSwitch(item, "Enabled", fEnabled, true);
        if (fStaticModeButtonAvailable)
            WriteMetersSwitch(item, "TimeGraphStatic", fTimeGraphStatic, true);
        WriteMetersSwitch(item, "ProcessHiddenGraphs", fProcessHiddenGraphs, false);
        // The axes are always written, by type name.
        item.SetAttribute("Axis1", LevelAxisName(fAxis1));
        item.SetAttribute("Axis2", LevelAxisName(fAxis2));
    } else {
        // Out-of-range or non-finite resolutions from a damaged state fall
        // back into the range the graphs can show.
        fSecondsPerPixel = std::clamp(ReadMetersFiniteDouble(item, "SecondsPerPixel", kDefaultSecondsPerPixel),
                                      kMinimumSecondsPerPixel, kMaximumSecondsPerPixel);
        if (fPanelParent && fTimeGraphButtonsAvailable)
            fMode = ReadMetersSwitch(item, "Mode", false);
        fEnabled = ReadMetersSwitch(item, "Enabled", true);
        if (fStaticModeButtonAvailable)
            fTimeGraphStatic = ReadMetersSwitch(item, "TimeGraphStatic", true);
        fProcessHiddenGraphs = ReadMetersSwitch(item, "ProcessHiddenGraphs", false);
        fAxis1 = ReadMetersLevelAxis(item, "Axis1", fAxis1);
        fAxis2 = ReadMetersLevelAxis(item, "Axis2", fAxis2);
    }
    // Each part uses a child element named from "M" or "T" and its name. When reading, a part
    // without an element keeps its current settings.
    auto storePart = [&](MMeterBase* part, const char* prefix) {
        const MString name = MeterPartElementName(prefix, part->fName);
        MXMLItem* element = context.IsWriting() ? item.GetOrCreateSubItem(name) : item.FindFirstSubItem(name);
        if (!element)
            return;
        XMLStoreContext partContext{context.mode, element};
        part->Store(partContext);
    };
    for (MMeterClassic* meter : fMeters)
        storePart(meter, "M");
    for (MTimeGraph* graph : fGraphs)
        storePart(graph, "T");
}

}  // namespace MMeters
