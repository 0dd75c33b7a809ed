/*
 * Base behaviour of an audio plug-in: host state chunks pass through an XML item named "settings"
 * and the virtual Store, channel and bus counts come from the channel mode's limits and the host's
 * channel counts, and the editor is built, rebuilt and destroyed through the registered editor
 * builder under fEditorLock. Parameter calls from the host are clamped and forwarded to the
 * parameter registry. InitProcessing, run under the plug-in locks, applies the requested channel
 * mode and sizes delay lines and buffers from counts that SetChannels and SetSampleRate stored
 * earlier. Follow-up work such as refreshing the GUI, telling the user something or reinitialising
 * is queued with CallIfIdle on the global event processor instead of being done inside the calling
 * operation.
 */
#include "plugin/MAudioPlugin.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "dsp/MAGCLevelMatcher.h"
#include "io/MMemoryStream.h"
#include "io/MWindowsModule.h"
#include "io/MXMLItem.h"
#include "plugin/MChannelModes.h"
#include "plugin/MEditorBuilder.h"
#include "plugin/MPluginLocksGuard.h"
#include "plugin/MPluginUserInterface.h"

namespace {

// Converts the path to UTF-8 and asks stat about it: any path stat can reach counts, a directory
// included, and a failed conversion (null pointer) counts as absent.
bool FileExists(const MString& path)
{
    const MCHARBuffer name = path.ToUTF8(true);
    struct stat status;
    return name.GetPointer() != nullptr && stat(name.GetPointer(), &status) == 0;
}

}  // namespace

// The handlers registered here are what the events raised later with Call or CallIfIdle reach, so
// each On* method runs only through its event.
MAudioPlugin::MAudioPlugin() : fMakerName("Vantrel"), fFactoryPresets(std::make_unique<MXMLItem>())
{
    // The factory presets come from the embedded "mpresets" resource, which
    // this build has none of: the list stays empty.
    fSettingsReadyEvent.AddHandler(this, &MAudioPlugin::OnSettingsReady);
    fSettingsLoadedEvent.AddHandler(this, &MAudioPlugin::OnSettingsLoaded);
    fReinitializeEvent.AddHandler(this, &MAudioPlugin::OnReinitialize);
    fProgramChangeEvent.AddHandler(this, &MAudioPlugin::OnProgramChangeEvent);
    fTellUserEvent.AddHandler(this, &MAudioPlugin::OnTellUser);
}

// DestroyEditor also stops the editor timer before the editor is deleted.
MAudioPlugin::~MAudioPlugin()
{
    DestroyEditor();
}

// --- Events ---------------------------------------------------------------

void MAudioPlugin::OnSettingsReady(MOnNotifyParams*)
{
    InitProcessingGUI();
}

void MAudioPlugin::OnSettingsLoaded(MOnNotifyParams*)
{
    ActualiseGUIAfterStore();
}

void MAudioPlugin::OnReinitialize(MOnNotifyParams*)
{
    ReinitializeProcessing();
}

void MAudioPlugin::OnProgramChangeEvent(MOnItemParams<int32_t>* params)
{
    OnProgramChange(params->item);
}

// --- Virtual operations -----------------------------------------------------

void MAudioPlugin::Store(XMLStoreContext& context)
{
    // Only a read with a prepared editor queues a refresh; the refresh runs later through
    // OnSettingsLoaded, so a shown editor is not touched during the load itself.
    if (!context.IsWriting() && fEditorPrepared)
        fSettingsLoadedEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

bool MAudioPlugin::IsStateUsable(const MXMLItem& settings)
{
    // The root's name is compared without case, so "Settings" is accepted; any other root makes
    // LoadStateChunk refuse the chunk.
    return MString::CompareNoCase(settings.name, MString("settings")) == 0;
}

void MAudioPlugin::StoreStateInto(MXMLItem& settings)
{
    settings.name = "settings";
    // A context with 1 writes the plug-in's state into the item; LoadStateChunk builds one with 0
    // to read it back.
    XMLStoreContext context{1, &settings};
    Store(context);
}

void MAudioPlugin::SaveStateChunk(MStream& stream)
{
    MXMLItem settings;
    StoreStateInto(settings);
    // A state past what compressed data may unpack to goes plain, which
    // LoadStateChunk reads as well.
    settings.SaveCompressedOrPlain(stream, "utf-8", GetStateBound());
}

int64_t MAudioPlugin::GetStateBound() const noexcept
{
    // A bound of 0 means none was set, and the XML document maximum applies.
    return fStateBound > 0 ? fStateBound : MXMLItem::kMaximumDocumentBytes;
}

void MAudioPlugin::SetStateBound(int64_t bytes) noexcept
{
    // Values outside 1 to just under the maximum are stored as 0, so GetStateBound falls back to
    // the maximum; SetStateBound(-5) and SetStateBound of the maximum itself both end there.
    fStateBound = bytes > 0 && bytes < MXMLItem::kMaximumDocumentBytes ? bytes : 0;
}

bool MAudioPlugin::LoadStateChunk(const void* data, int64_t size)
{
    return MEntryPoint<bool>(
        "MAudioPlugin::LoadStateChunk",
        [&] {
            // Plain text past the bound is refused by every reader, and
            // compressed data of what may unpack is far shorter: nothing of
            // a larger chunk is copied or read.
            if (!data || size <= 0 || size > MXMLItem::kMaximumDocumentBytes)
                return false;
            MMemoryStream stream;
            stream.Attach(data, int32_t(size));
            MXMLItem settings;
            settings.LoadCompressed(stream);
            // A chunk whose root is not "settings" is refused before anything reaches Store, so
            // the plug-in's current state stays as it was.
            if (!IsStateUsable(settings))
                return false;
            XMLStoreContext context{0, &settings};
            Store(context);
            return true;
        },
        false);
}

int64_t MAudioPlugin::GetStateRoom()
{
    // The margin keeps room for the values that change by themselves (the
    // meters' state, names, numbers that take more digits) besides what
    // the user adds.
    MXMLItem settings;
    StoreStateInto(settings);
    // Room is the bound less the margin less the current state's text size, and goes negative once
    // the state has outgrown it; for a bound of 1,000,000, a margin of 50,000 and 200,000 bytes of
    // text the room is 750,000 bytes.
    return GetStateBound() - kStateRoomMargin - settings.CountTextBytes(true, "utf-8", true);
}

MString MAudioPlugin::GetStateRoomRefusal() const
{
    // The bound is rounded up to whole megabytes: 1,500,000 bytes gives 2, and exactly 1,048,576
    // gives 1.
    return MStringFormatter::Format(
        MTranslateMessage(MString("The drawing is undone: the plug-in's settings would be larger than {0} MB, "
                                  "more than a host's project can keep.")),
        (GetStateBound() + (int64_t(1) << 20) - 1) >> 20);
}

void MAudioPlugin::TellUserLater(const MString& message)
{
    // A message among the remembered ones is dropped, so a repeating cause is shown once; a new
    // message replaces any earlier one still waiting, so only the latest is told.
    if (std::find(fToldMessages.begin(), fToldMessages.end(), message) != fToldMessages.end())
        return;
    fUntoldMessage = message;
    fTellUserEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

void MAudioPlugin::OnTellUser(MOnNotifyParams*)
{
    // While the editor is hidden the message stays waiting, and SetEditorShown queues this event
    // again when the editor appears.
    if (!fEditorShown || fEditor == nullptr || fUntoldMessage.IsEmpty())
        return;
    const MString message = fUntoldMessage;
    fUntoldMessage.Clear();
    // A few causes are remembered: the messages of one cause are alike.
    constexpr size_t kToldRemembered = 8;
    // The oldest remembered message goes first, so at most eight are kept and an evicted one can
    // be told again.
    if (fToldMessages.size() == kToldRemembered)
        fToldMessages.erase(fToldMessages.begin());
    fToldMessages.push_back(message);
    MGetPluginUserInterface().ShowErrorWhenShown(*this, message);
}

void MAudioPlugin::ActualiseGUIAfterStore()
{
    if (fEditorShown && fEditor != nullptr)
        fEditor->Refresh();
}

int32_t MAudioPlugin::GetChannelCount() const noexcept
{
    // A negative maximum means the host has not yet set its channel counts, and the per-bus count
    // stands in.
    return fMaxChannelCount >= 0 ? fMaxChannelCount : fChannelsPerBus;
}

int32_t MAudioPlugin::GetProcessingInputChannels()
{
    // Without input channel names there are no inputs at all, whatever the channel mode allows.
    if (fInputChannelNames.GetCount() == 0)
        return 0;
    // Processing counts are capped by the mode's effect limit, while GetInputChannels and
    // GetOutputChannels use its host limit.
    return std::min(fModeEffectLimit, GetChannelCount());
}

int32_t MAudioPlugin::GetProcessingOutputChannels()
{
    return std::min(fModeEffectLimit, GetChannelCount());
}

int32_t MAudioPlugin::GetInputChannels()
{
    if (fInputChannelNames.GetCount() == 0)
        return 0;
    return std::min(fModeHostLimit, GetChannelCount());
}

int32_t MAudioPlugin::GetOutputChannels()
{
    return std::min(fModeHostLimit, GetChannelCount());
}

int32_t MAudioPlugin::GetInputBusCount()
{
    if (fChannelsPerBus <= 0)
        return 0;
    // Only whole groups of fChannelsPerBus names make a bus, capped at kMaxBuses: five names at
    // two per bus give two buses; the guard above avoids dividing by zero.
    return std::min(fInputChannelNames.GetCount() / fChannelsPerBus, kMaxBuses);
}

int32_t MAudioPlugin::GetOutputBusCount()
{
    if (fChannelsPerBus <= 0)
        return 0;
    return std::min(fOutputChannelNames.GetCount() / fChannelsPerBus, kMaxBuses);
}

void MAudioPlugin::GenerateMIDIEvent(const MMIDIEvent& event)
{
    fAdapter->GenerateMIDIEvent(event);
}

void MAudioPlugin::SendMIDIEvent(const MMIDIEvent& event)
{
    GenerateMIDIEvent(event);
}

void MAudioPlugin::SetBypass(int32_t bypass)
{
    fBypass = bypass != 0 ? 1 : 0;
}

void MAudioPlugin::InitProcessingGUI() {}

void MAudioPlugin::ReinitializeProcessing()
{
    // InitProcessing takes the same locks again inside this guard, so these locks must allow the
    // same thread to take them twice.
    MPluginLocksGuard locks(*this);
    InitProcessing();
    fInterpolationRestart = 1;
}

void MAudioPlugin::OnProgramChange(int32_t) {}

void MAudioPlugin::ProcessProgramChange(int32_t sampleOffset, int32_t channel, int32_t program, double position)
{
    MMIDIProcessor::ProcessProgramChange(sampleOffset, channel, program, position);
    // The base MIDI handling runs first; the event is then raised with Call rather than
    // CallIfIdle, reaching OnProgramChange with the program number.
    fProgramChangeEvent.Call(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, this, program));
}

int32_t MAudioPlugin::GetInternalLatency()
{
    return 0;
}

int32_t MAudioPlugin::GetInternalTailSize()
{
    // A negative tail means none is reported, and GetTailSize turns any negative value into -1.
    return -1;
}

int32_t MAudioPlugin::UpdateLatency()
{
    // The host is told only when the latency differs from the last reported one, which
    // fReportedLatency keeps.
    const int32_t latency = GetLatency();
    if (latency != fReportedLatency) {
        fReportedLatency = latency;
        fAdapter->ReportLatency();
    }
    return latency;
}

double MAudioPlugin::GetOutputClipLevel()
{
    return -1.0;
}

void MAudioPlugin::ProcessPassedChannel(float*, int32_t, int32_t) {}
void MAudioPlugin::Process(float**, float**, int32_t) {}
void MAudioPlugin::ProcessUpdate() {}
void MAudioPlugin::BeginBlockProcessing(float**, float**, int32_t, int32_t) {}
void MAudioPlugin::EndBlockProcessing(float**, float**, int32_t) {}
void MAudioPlugin::PrepareForProcessingOnce(float**, float**, int32_t) {}

bool MAudioPlugin::ApplyOutputGain(double*)
{
    return false;
}

// --- Editor -------------------------------------------------------------------

// Without a registered editor builder there is no GUI and so no editor.
bool MAudioPlugin::InitializeMWindows()
{
    // An AAX host's editor never shows the first-run style wizard.
    if (MString::CompareNoCase(fFormatName, MString("AAX")) == 0)
        MSetFirstRunWizardDue(false);
    MEditorBuilder* builder = MGetEditorBuilder();
    return builder != nullptr && builder->InitializeWindows();
}

MAudioPluginEditor* MAudioPlugin::CreateEditorWindow()
{
    MEditorBuilder* builder = MGetEditorBuilder();
    return builder ? builder->CreateEditorWindow(*this) : nullptr;
}

void MAudioPlugin::CreateEditorContents()
{
    if (MEditorBuilder* builder = MGetEditorBuilder())
        builder->CreateEditorContents(*this);
}

void MAudioPlugin::DestroyEditorContents()
{
    if (MEditorBuilder* builder = MGetEditorBuilder())
        builder->DestroyEditorContents(*this);
}
void MAudioPlugin::OnEditorPlacement() {}
void MAudioPlugin::OnEditorResetState() {}
void MAudioPlugin::OnEditorDocumentation(void*) {}

bool MAudioPlugin::CreateEditor()
{
    return MEntryPoint(
        "MAudioPlugin::CreateEditor",
        [&] {
            // An existing editor is kept and returned as a success before the lock is taken.
            if (fEditor != nullptr)
                return true;
            MLockGuard lock(fEditorLock);
            // Windows are initialised only while no window manager exists; a failed initialisation
            // leaves no editor.
            if (MGetWindowManager() == nullptr && !InitializeMWindows())
                return false;
            ReadEditorMode();
            fEditor = CreateEditorWindow();
            if (fEditor == nullptr)
                return false;
            // Contents are built before the timer starts and before InitializeEditor sets
            // fEditorPrepared, which Store and InitProcessing check before queueing GUI work.
            BuildEditorContents();
            Start(100);
            InitializeEditor();
            return true;
        },
        false);
}

// Rebuilds the contents inside the existing window, keeping the window itself; reopen also
// reapplies sizes and the screen fit through InitializeEditor. With no editor it creates one,
// taking fEditorLock a second time on the same thread.
bool MAudioPlugin::CreateEditor(bool reopen)
{
    return MEntryPoint(
        "MAudioPlugin::CreateEditor",
        [&] {
            MLockGuard lock(fEditorLock);
            if (fEditor == nullptr)
                return CreateEditor();
            DestroyEditorContents();
            fEditor->DeleteChildren();
            fEditor->ClearRegisteredItems();
            fEditor->LinkToParent();
            BuildEditorContents();
            fEditor->Relayout();
            if (reopen)
                InitializeEditor();
            return true;
        },
        false);
}

void MAudioPlugin::BuildEditorContents()
{
    // Layout is suspended while contents are created, and its earlier state is restored on success
    // and before an exception is rethrown.
    const bool laidOut = fEditor->SetLaidOut(false);
    try {
        CreateEditorContents();
    } catch (...) {
        fEditor->SetLaidOut(laidOut);
        throw;
    }
    fEditor->SetLaidOut(laidOut);
}

void MAudioPlugin::InitializeEditor()
{
    MLockGuard lock(fEditorLock);
    // From here on, a settings read or InitProcessing queues GUI updates for this editor.
    fEditorPrepared = 1;
    fEditor->ResetOpeningState();
    fEditor->SetHelpFlags(8);
    fEditor->SetSize(fEditorSize);
    // A stored default size is grown up to the editor's minimal sizes: a stored 400 by 300 with a
    // minimum of 500 by 250 gives 500 by 300.
    const MEditorSize stored = GetDefaultEditorSize();
    if (stored.width > 0) {
        const MEditorSize minimal = fEditor->ComputeMinimalSizes();
        fEditor->MarkDefaultSized();
        fEditor->SetSize({std::max(stored.width, minimal.width), std::max(stored.height, minimal.height)});
    }
    // Only the first editor of the process is fitted to the screen.
    MEditorScreenFit* screenFit = MGetEditorScreenFit();
    if (screenFit != nullptr && screenFit->IsEnabled() && screenFit->fRunCount == 0) {
        screenFit->fRunCount = 1;
        MAudioPluginEditorModeHandler handler(*this);
        // When the fit reports true, the stored default size is reset.
        if (screenFit->EnsureWindowFitsTheScreen(*fEditor, 1, 0, 50, handler))
            ResetDefaultEditorSize();
    }
    fEditor->LinkToParent();
    fEditor->Refresh();
}

void MAudioPlugin::DestroyEditor()
{
    MEntryPoint("MAudioPlugin::DestroyEditor", [&] {
        // The timer started in CreateEditor is stopped before the editor is deleted.
        Stop();
        MLockGuard lock(fEditorLock);
        if (fEditor != nullptr) {
            DestroyEditorContents();
            delete fEditor;
            fEditor = nullptr;
        }
    });
}

bool MAudioPlugin::ChangeEditorSize(const MEditorSize& size)
{
    // The host is asked first; if it refuses, the editor keeps its size and false is returned.
    if (!fAdapter->ChangeEditorSize(size))
        return false;
    if (fEditor != nullptr)
        fEditor->SetSize(size);
    return true;
}

void MAudioPlugin::PrepareEditorWindow()
{
    MLockGuard lock(fEditorLock);
    if (fEditor != nullptr)
        fEditor->PrepareWindow();
}

void MAudioPlugin::SetEditorShown(bool shown)
{
    fEditorShown = shown ? 1 : 0;
    // Showing the editor queues any message that waited while it was hidden.
    if (shown && !fUntoldMessage.IsEmpty())
        fTellUserEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    if (!shown) {
        MLockGuard lock(fEditorLock);
        if (fEditor != nullptr)
            fEditor->CloseWindow();
    }
}

void MAudioPlugin::OnTimer()
{
    OnEditorTimer();
}

void MAudioPlugin::OnEditorTimer()
{
    // Controls of the editor hear the tick before the parameter refreshes.
    MTimer::OnTimer();
    fAutomationAdapters.OnEditorTimer();
}

void MAudioPlugin::OnInterpolationStep() {}

// --- Host link ------------------------------------------------------------------

int32_t MAudioPlugin::GetParameterCount()
{
    return fVisibleParameterCount;
}

void MAudioPlugin::SendAutomation(int32_t index, double value)
{
    // While fSendingAutomation is raised, single values are not sent; the random operations raise
    // it through MSendingAutomationScope and send all parameters once at the end.
    if (fSendingAutomation < 1 && fAdapter)
        fAdapter->SendAutomation(index, value);
}

void MAudioPlugin::ParameterChangedByGUI(int32_t index, double value)
{
    SendAutomation(index, value);
}

void MAudioPlugin::SendAllAutomation()
{
    if (fAdapter)
        fAdapter->SendAllAutomation();
}

int32_t MAudioPlugin::GetFormatIndex() const
{
    if (fFormatName == MString("VST"))
        return 0;
    if (fFormatName == MString("VST3"))
        return 1;
    if (fFormatName == MString("AU"))
        return 2;
    // Format names other than these three give -1.
    return -1;
}

void MAudioPlugin::LoadFactoryPresets(const MString& path)
{
    // A missing file leaves the current presets and list untouched.
    if (!FileExists(path))
        return;
    // Read into a new document first, so a file that does not parse leaves
    // the presets there were.
    auto document = std::make_unique<MXMLItem>();
    document->LoadFromFile(path);
    fFactoryPresets = std::move(document);
    fFactoryPresetList.Clear(false, false);
    // Only direct children named "preset" are listed, and the list refers to items of the newly
    // loaded document.
    for (int32_t i = 0; i < fFactoryPresets->GetSubItemCount(); ++i) {
        MXMLItem* item = fFactoryPresets->GetSubItem(i);
        if (item->name == "preset")
            fFactoryPresetList.Add(item);
    }
}

// --- Parameters -------------------------------------------------------------------

MAudioPluginParameterRegistry& MAudioPlugin::Parameters()
{
    // Every parameter call below goes through here, so none of them works before a registry is
    // set.
    if (fParameterRegistry == nullptr)
        MThrow("Undefined automation adapter.");
    return *fParameterRegistry;
}

namespace {

// Host values are normalised: clamp into 0..1; a NaN cannot be placed and
// is not applied.
bool ClampNormalised(double& value)
{
    if (std::isnan(value))
        return false;
    // Out-of-range values are clamped: -0.2 becomes 0, 1.7 becomes 1, 0.4 stays.
    value = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    return true;
}

}  // namespace

void MAudioPlugin::SetParameter(int32_t index, uint8_t quiet, double value)
{
    MEntryPoint("MAudioPlugin::SetParameter", [&] {
        // A NaN is dropped entirely, leaving the parameter as it was.
        if (ClampNormalised(value))
            Parameters().SetParameter(index, quiet, value);
    });
}

void MAudioPlugin::SetParameterIfChanged(int32_t index, uint8_t quiet, double value)
{
    MEntryPoint("MAudioPlugin::SetParameterIfChanged", [&] {
        if (ClampNormalised(value))
            Parameters().SetParameterIfChanged(index, quiet, value);
    });
}

double MAudioPlugin::GetParameter(int32_t index)
{
    return MEntryPoint("MAudioPlugin::GetParameter", [&] { return Parameters().GetParameter(index); }, 0.0);
}

MString MAudioPlugin::GetParameterName(int32_t index)
{
    return MEntryPoint("MAudioPlugin::GetParameterName", [&] { return Parameters().GetParameterName(index); },
                       MString());
}

MString MAudioPlugin::GetParameterID(int32_t index)
{
    return MEntryPoint("MAudioPlugin::GetParameterID", [&] { return Parameters().GetParameterID(index); },
                       MString());
}

MString MAudioPlugin::GetParameterValueName(int32_t index)
{
    return MEntryPoint("MAudioPlugin::GetParameterValueName",
                       [&] { return Parameters().GetParameterValueName(index); }, MString());
}

MString MAudioPlugin::GetParameterValueNameFrom01(int32_t index, double value)
{
    return MEntryPoint(
        "MAudioPlugin::GetParameterValueNameFrom01",
        [&] { return ClampNormalised(value) ? Parameters().GetParameterValueNameFrom01(index, value) : MString(); },
        MString());
}

double MAudioPlugin::ParseParameterValueName(int32_t index, const MString& text)
{
    return MEntryPoint("MAudioPlugin::ParseParameterValueName",
                       [&] { return Parameters().ParseParameterValueName(index, text); }, 0.0);
}

MString MAudioPlugin::GetParameterUnitsName(int32_t index)
{
    return MEntryPoint("MAudioPlugin::GetParameterUnitsName",
                       [&] { return Parameters().GetParameterUnitsName(index); }, MString());
}

int32_t MAudioPlugin::GetParameterType(int32_t index)
{
    return MEntryPoint("MAudioPlugin::GetParameterType", [&] { return Parameters().GetParameterType(index); },
                       int32_t(1));
}

double MAudioPlugin::GetParameterDefaultValue(int32_t index)
{
    return MEntryPoint("MAudioPlugin::GetParameterDefaultValue",
                       [&] { return Parameters().GetParameterDefaultValue(index); }, 0.5);
}

bool MAudioPlugin::IsParameterSelectable()
{
    return true;
}

MString MAudioPlugin::GetParameterGroupName(int32_t)
{
    return MString();
}

// --- Processing set-up ----------------------------------------------------------------

void MAudioPlugin::SetChannels(int32_t inputs, int32_t outputs)
{
    fHostInputChannelCount = inputs;
    fHostOutputChannelCount = outputs;
    const int32_t maximum = std::max(inputs, outputs);
    // Processing is reinitialised only when the larger count changes: going from 2 in and 2 out to
    // 0 in and 2 out keeps 2, so only the stored host counts change.
    if (maximum != fMaxChannelCount) {
        fMaxChannelCount = maximum;
        InitProcessing();
    }
}

void MAudioPlugin::SetSampleRate(double rate)
{
    fHostSampleRate = rate;
    // The processing rate follows at once, and InitProcessing sets it again from fHostSampleRate.
    processingSampleRate = rate;
}

int32_t MAudioPlugin::GetLatency()
{
    return GetInternalLatency();
}

int32_t MAudioPlugin::GetTailSize()
{
    const int32_t tail = GetInternalTailSize();
    return tail < 0 ? -1 : tail;
}

void MAudioPlugin::InitProcessing()
{
    MEntryPoint("MAudioPlugin::InitProcessing", [&] {
        MPluginLocksGuard locks(*this);
        processingSampleRate = fHostSampleRate;

        // A requested mode outside the known range falls back to left/right.
        fChannelMode = fChannelModeRequested >= 0 && fChannelModeRequested < kChannelModeCount
                           ? fChannelModeRequested : kChannelModeLeftRight;
        const MChannelModeInfo& mode = GetChannelModeInfo(fChannelMode);
        fModeEffectLimit = mode.effectLimit;
        fModeHostLimit = mode.hostLimit;
        // In surround mode the requested slots are copied as 0 or 1 and counted, and the effect
        // limit drops to that count: a limit of 8 with 5 slots enabled gives 5.
        if (fChannelMode == kChannelModeSurround) {
            fSurroundEnabledCount = 0;
            for (int32_t c = 0; c < kSlotsPerBus; ++c) {
                fSurroundEnabled[c] = fSurroundEnabledRequested[c] != 0 ? 1 : 0;
                fSurroundEnabledCount += fSurroundEnabled[c];
            }
            fModeEffectLimit = std::min(fModeEffectLimit, fSurroundEnabledCount);
        }

        // Host-facing counts per bus never exceed the slots a bus has.
        fHostInputChannelsPerBus = std::min(GetInputChannels(), int32_t(kSlotsPerBus));
        fHostOutputChannelsPerBus = std::min(GetOutputChannels(), int32_t(kSlotsPerBus));
        fProcessingInputChannels = GetProcessingInputChannels();
        fProcessingOutputChannels = GetProcessingOutputChannels();
        const int32_t width = std::max(fHostInputChannelsPerBus, fHostOutputChannelsPerBus);
        const int32_t inputBuses = GetInputBusCount();
        const int32_t outputBuses = GetOutputBusCount();
        const int32_t buses = std::max(inputBuses, outputBuses);

        fChannelModeDelayLength = 0;
        if (fModeEffectLimit < 2) {
            // The channel a single-channel mode passes: one line per bus.
            fChannelModeDelayLength = std::max(GetInternalLatency(), int32_t(0));
            // At least one bus gets its line even when the bus count is 0.
            for (int32_t b = 0; b < std::max(buses, int32_t(1)); ++b)
                MDelayLineTable::HoldZeros(fChannelModeDelay.GetLine(b, 0), fChannelModeDelayLength);
        } else if (fChannelMode == kChannelModeSurround && fSurroundEnabledCount != width) {
            fChannelModeDelayLength = std::max(GetInternalLatency(), int32_t(0));
            for (int32_t b = 0; b < buses; ++b) {
                for (int32_t c = 0; c < width; ++c)
                    MDelayLineTable::HoldZeros(fChannelModeDelay.GetLine(b, c), fChannelModeDelayLength);
            }
        }

        fPassThroughDelayLength = GetLatency();
        if (fPassThroughDelayLength > 0) {
            // Pass-through lines exist only for buses that are both input and output.
            const int32_t passedBuses = std::min(inputBuses, outputBuses);
            for (int32_t b = 0; b < passedBuses; ++b) {
                for (int32_t c = 0; c < width; ++c)
                    MDelayLineTable::BringToLength(fPassThroughDelay.GetLine(b, c), fPassThroughDelayLength);
            }
        }

        fOutputGainMeasurement = fOutputGainMeasurementRequested;
        if (fOutputGainMeasurement) {
            // The analyser is created once and kept across reinitialisations; its channel count is
            // capped at the matcher's maximum.
            if (!fOutputGainAnalyser)
                fOutputGainAnalyser = std::make_unique<MAGCLevelMatcher>();
            fOutputGainAnalyser->latency = GetLatency();
            fOutputGainAnalyser->Prepare(std::min(width, int32_t(MAGCLevelMatcher::kMaximumChannels)),
                                         fHostSampleRate);
        }
        // The buffers a repair or a routing of the block takes get room for
        // the longest block the host announced: such a block allocates
        // nothing on the audio thread.
        const int32_t longest = std::min(fHostMaximumBlockSize, kMaxPreparedBlock);
        // With no announced block size nothing is prepared ahead.
        if (longest > 0) {
            fSilentInput.Ensure(longest, true);
            fDiscardOutput.Ensure(longest, false);
            for (int32_t b = 0; b < std::min(buses, int32_t(kMaxBuses)); ++b)
                fMonoCopies[b].Ensure(longest, false);
            PrepareInternalBuffers(buses, width, longest);
        }
        // The layout is published after every count and buffer above is set.
        PublishUnlockedLayout();

        Reset();
        // With a prepared editor, OnSettingsReady later runs InitProcessingGUI for the new set-up.
        if (fEditorPrepared)
            fSettingsReadyEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    });
}

void MAudioPlugin::ProcessPanic()
{
    MEntryPoint("MAudioPlugin::ProcessPanic", [&] {
        // Notes are stopped at once, while the reinitialisation waits for the event processor,
        // reaching ReinitializeProcessing through OnReinitialize.
        ProcessAllNotesOff(0, musicalPosition);
        fReinitializeEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    });
}
