#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "core/MString.h"
#include "core/MStringList.h"
#include "core/MSynchronizer.h"
#include "core/MTimer.h"
#include "dsp/MMIDIProcessor.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MAudioPluginParameterRegistry.h"
#include "plugin/MAudioPluginParameters.h"
#include "plugin/MAutomationAdapter.h"
#include "plugin/MPassThroughDelay.h"
#include "plugin/MTimedEventQueue.h"

class MAGCLevelMatcher;
class MPlugin;
class MStream;
struct MProductDescription;
class MXMLItem;
struct XMLStoreContext;

// The format-neutral plug-in object. Every host format adapter owns one and
// drives it: channels and sample rate, blocks of audio with their transport,
// MIDI and timed parameter changes, parameters, state and the editor. The
// effect bridge derives from it and overrides the hooks; this class holds
// what every plug-in shares: the three plug-in locks and their order, buffer
// repair, the pass-through, sample-accurate event cutting, channel modes,
// latency reporting and compensation, and the hand-over of GUI work to the
// main thread.
//
// Lock order, whenever more than one is needed: set-up, editor, processing;
// released in reverse. The audio thread only tries the set-up lock and
// passes the block through when it is busy.
class MAudioPlugin : public MEventTarget, public MMIDIProcessor, public MTimer, public MAutomationAdapterOwner {
public:
    using AutomationAdapter = MAutomationAdapter;

    static constexpr int32_t kMaxBuses = 16;
    static constexpr int32_t kSlotsPerBus = 8;
    static constexpr int32_t kChannelSlots = kMaxBuses * kSlotsPerBus;
    // An input whose first sample is beyond this is taken for garbage.
    static constexpr float kAbsurdInputLevel = 100000.0f;
    // The longest announced block whose buffers the set-up makes.
    static constexpr int32_t kMaxPreparedBlock = 1 << 20;

    MAudioPlugin();
    ~MAudioPlugin() override;

    // The host's state chunk, the same for every format: the "settings"
    // element as zlib-compressed XML, appended to the stream; as plain XML
    // when its text passes what compressed data may unpack to. A text past
    // the state's bound (GetStateBound) is refused before anything is
    // appended.
    void SaveStateChunk(MStream& stream);
    // The most text the state may take: what a chunk may hold
    // (MXMLItem::kMaximumDocumentBytes, beyond which no reader takes it),
    // or less where it is lowered (a host that keeps less; the tests of
    // the edge, at a size they can afford).
    int64_t GetStateBound() const noexcept;
    void SetStateBound(int64_t bytes) noexcept;
    // Parses and checks the whole chunk before anything changes, reading the
    // caller's bytes where they are; false (and the state untouched) for a
    // chunk larger than a chunk may be, checked before anything is read, or
    // one that does not parse or is refused by IsStateUsable.
    bool LoadStateChunk(const void* data, int64_t size);
    // Main thread: the bytes the state's text may still grow by before it
    // passes its bound, short of a margin for what changes without the
    // user (negative when it is past that already). It writes the whole
    // state to count it: asked once an edit would grow it.
    int64_t GetStateRoom();
    static constexpr int64_t kStateRoomMargin = int64_t(64) << 10;
    // What tells the user that an edit was refused for want of that room.
    MString GetStateRoomRefusal() const;
    // Main thread: a failure where no box could show it (a host's save):
    // shown in an error box once the editor opens and is on the screen
    // (MPluginUserInterface::ShowErrorWhenShown), never inside the host's
    // call that opens it. A later message replaces one still waiting for
    // the editor. Each message is shown once (a host that saves every few
    // minutes fails alike each time) until ForgetToldMessages.
    void TellUserLater(const MString& message);
    // What failed has worked since (a save): its message is shown again
    // should it fail again.
    void ForgetToldMessages() noexcept { fToldMessages.clear(); }
    const MString& GetUntoldMessage() const noexcept { return fUntoldMessage; }

    // --- Virtual operations, in the order of the class's table ------------

    virtual void Store(XMLStoreContext& context);
    virtual void ActualiseGUIAfterStore();
    // Whether a loaded "settings" element may replace the live state; checked
    // before anything changes.
    virtual bool IsStateUsable(const MXMLItem& settings);
    virtual int32_t GetProcessingInputChannels();
    virtual int32_t GetProcessingOutputChannels();
    virtual int32_t GetInputChannels();
    virtual int32_t GetOutputChannels();
    virtual int32_t GetInputBusCount();
    virtual int32_t GetOutputBusCount();
    virtual void GenerateMIDIEvent(const MMIDIEvent& event);
    virtual void SetBypass(int32_t bypass);
    virtual void InitProcessing();
    virtual void InitProcessingGUI();
    virtual void ReinitializeProcessing();
    virtual void OnProgramChange(int32_t program);
    // The MIDI processor tree's program change, then the program-change
    // event through the deferred event processor (every call is queued).
    void ProcessProgramChange(int32_t sampleOffset, int32_t channel, int32_t program, double position) override;
    virtual void ProcessPanic();
    virtual int32_t GetInternalLatency();
    virtual int32_t GetInternalTailSize();
    virtual int32_t UpdateLatency();
    virtual double GetOutputClipLevel();
    virtual void ProcessPassedChannel(float* channel, int32_t samples, int32_t index);
    // The effect's processing of one sub-block.
    virtual void Process(float** inputs, float** outputs, int32_t samples);
    virtual void ProcessUpdate();
    virtual void BeginBlockProcessing(float** inputs, float** outputs, int32_t samples, int32_t replacing);
    virtual void EndBlockProcessing(float** inputs, float** outputs, int32_t samples);
    virtual void FinalizeOutput(float** inputs, float** outputs, int32_t samples);
    virtual void PrepareForProcessingOnce(float** inputs, float** outputs, int32_t samples);
    virtual bool ApplyOutputGain(double* gain);
    // Creates the process-wide window manager through the installed editor
    // builder; false without one (no GUI, so no editor). In an AAX host the
    // first-run style wizard is called off first.
    virtual bool InitializeMWindows();
    // A new editor for this plug-in, or null when no GUI exists.
    virtual MAudioPluginEditor* CreateEditorWindow();
    virtual void CreateEditorContents();
    virtual void DestroyEditorContents();
    virtual void OnEditorPlacement();
    virtual bool ChangeEditorSize(const MEditorSize& size);
    virtual void SetEditorShown(bool shown);
    virtual void OnEditorResetState();
    virtual void OnEditorDocumentation(void* arguments);
    // The editor settings of the configuration; the maker's plug-in class
    // reads them, the base has none.
    virtual void ReadEditorMode() {}
    virtual MEditorSize GetDefaultEditorSize() { return {}; }
    virtual void ResetDefaultEditorSize() {}
    virtual int32_t GetParameterCount();
    void SendAutomation(int32_t index, double value) override;
    // A change the user or the GUI made: the host hears it as automation
    // unless the plug-in is itself sending automation.
    virtual void ParameterChangedByGUI(int32_t index, double value);
    virtual void OnEditorTimer();
    virtual void OnInterpolationStep();
    // The host parameter operations, by global index. Values are normalised;
    // a value a host sends outside 0..1 is clamped, a NaN is ignored.
    virtual void SetParameter(int32_t index, uint8_t quiet, double value);
    virtual void SetParameterIfChanged(int32_t index, uint8_t quiet, double value);
    // A modulator, multiparameter or restore moving a parameter: stored
    // quietly (no host report, no editor refresh), yet the effect must still
    // hear it, which the bridge arranges.
    virtual void SetModulationTarget(int32_t index, double value) { SetParameter(index, 1, value); }
    double GetParameter(int32_t index) override;
    virtual MString GetParameterName(int32_t index);
    virtual MString GetParameterID(int32_t index);
    virtual MString GetParameterValueName(int32_t index);
    virtual MString GetParameterValueNameFrom01(int32_t index, double value);
    virtual double ParseParameterValueName(int32_t index, const MString& text);
    virtual MString GetParameterUnitsName(int32_t index);
    virtual int32_t GetParameterType(int32_t index);
    virtual double GetParameterDefaultValue(int32_t index);
    virtual bool IsParameterSelectable();
    virtual MString GetParameterGroupName(int32_t index);

    // --- Host block entry and the block road (audio thread) ---------------

    // The host's block: replacing false adds the plug-in's output to what
    // the host buffers hold. Channel c of bus b is slot 8 b + c.
    void Process(float** inputs, float** outputs, int32_t samples, bool replacing);
    // Repairs a host pointer array in place (null slots, missing channels).
    void FixAudioBuffers(float** channels, int32_t hostChannels, int32_t channelCount, int32_t buses, bool input,
                         int32_t samples);

    // --- Timed events and transport (audio thread) -------------------------

    void ScheduleMIDIEvent(int32_t sampleOffset, const MMIDIEvent& event);
    void ScheduleParameterChange(int32_t sampleOffset, int32_t index, double value);
    void GetTransportInfo(MTransportInfo& info) const;
    // Records applied early because the timed event list was full.
    int32_t GetTimedEventOverflowCount() const noexcept { return fTimedEventOverflowCount; }
    int32_t GetTimedEventCount() const noexcept { return fTimedEvents.GetCount(); }

    // --- Set-up (main thread) ----------------------------------------------

    void SetChannels(int32_t inputs, int32_t outputs);
    void SetSampleRate(double rate);
    // The longest block the host announced for the next set-up (0: none).
    void SetHostMaximumBlockSize(int32_t samples) noexcept { fHostMaximumBlockSize = samples > 0 ? samples : 0; }
    int32_t GetLatency();
    int32_t GetTailSize();

    // --- Host link and the rest ---------------------------------------------

    // The effect object behind this plug-in object, as its interface function
    // takes it (host tools call the product's commands through it); null when
    // the object holds no effect.
    virtual MPlugin* GetEffectObject() const noexcept { return nullptr; }

    void SetAdapter(MAudioPluginAdapter* adapter) noexcept { fAdapter = adapter; }
    MAudioPluginAdapter* GetAdapter() const noexcept { return fAdapter; }
    void SendAllAutomation();
    int32_t GetFormatIndex() const;
    void LoadFactoryPresets(const MString& path);
    int32_t GetFactoryPresetCount() const noexcept { return fFactoryPresetList.GetCount(); }
    MXMLItem* GetFactoryPreset(int32_t index) const { return fFactoryPresetList[index]; }

    // The parameter road: the plug-in's own automation adapters unless
    // another is set (not owned). Without one the parameter operations
    // answer their neutral values.
    void SetParameterRegistry(MAudioPluginParameterRegistry* registry) noexcept { fParameterRegistry = registry; }
    MAudioPluginParameterRegistry* GetParameterRegistry() const noexcept { return fParameterRegistry; }

    // --- Automation adapters (MAudioPluginAutomation.cpp) -------------------

    // Set-up code only, with no block running: adapters are added, then
    // numbered; the temporary ones are removed and the rest renumbered
    // when the modulation set-up changes.
    void AddAutomationAdapter(AutomationAdapter* adapter);
    void InitializeAutomationAdapters();
    void DestroyTemporaryAutomationAdapters();
    // The adapter of a global index; throws when no adapter serves it.
    AutomationAdapter* GetAutomationAdapter(int32_t index);
    // Stored references: -1 when nothing matches.
    int32_t GetParameterIndexFromID(const MString& id);
    int32_t FindParameterIndex(MString& name, MString* id = nullptr);
    bool IsParameterRandomizable(int32_t index);
    int32_t GetRandomParameterIndex(const MStringList& excluded);
    void NeedUpdateEditor(AutomationAdapter* adapter) override;
    int32_t GetSendingAutomationCount() override { return fSendingAutomation.load(); }
    // Parameters changed in bulk: the next block starts the smoothing from
    // the new values instead of gliding to them. Set under the processing lock.
    void MarkParametersChangedInBulk() noexcept { fInterpolationRestart = 1; }
    bool IsBulkChangeMarked() const noexcept { return fInterpolationRestart != 0; }
    MAudioPluginParameters& GetAutomationAdapters() noexcept { return fAutomationAdapters; }

    // --- Editor (main thread) ------------------------------------------------

    // The editor control every editor of the framework derives from.
    class MEditor;

    // Creates the editor once; true when there is one.
    bool CreateEditor();
    // Creates the editor when there is none; otherwise rebuilds its contents
    // in place and, with reopen, prepares it again.
    bool CreateEditor(bool reopen);
    // Creates the editor's native window before an adapter embeds it.
    void PrepareEditorWindow();
    void DestroyEditor();
    MAudioPluginEditor* GetEditor() const noexcept { return fEditor; }
    bool IsEditorPrepared() const noexcept { return fEditorPrepared != 0; }
    bool IsEditorShown() const noexcept { return fEditorShown != 0; }

    // --- Output gain and benchmark (main thread; MAudioPluginOutputGain.cpp,
    // MAudioPluginBenchmark.cpp) ------------------------------------------------

    // Sets the output gain so that the output sits at a fixed loudness: the
    // live output measured for four seconds, or (without inputs) fifteen
    // seconds rendered offline under the plug-in's locks. Exceptions pass on.
    void ComputeOptimalOutputGain();
    // The gain the live measurement found so far.
    double GetMeasuredOutputGain() const noexcept;
    // 30 seconds of noise through the block body on a worker thread; the
    // figures, or an error box when the run failed or processed nothing.
    void PerformBenchmark();
    // The worker's body: the processing time in seconds, -1 when the
    // plug-in's locks could not be had. Its blocks are counted in
    // fBenchmarkBlocks.
    double BenchmarkWorker();
    // A rate as a whole number of samples a second: a fraction of one half
    // or more goes up.
    static int64_t GetWholeSampleRate(double rate);
    // The results text for a processing time (STML).
    static MString FormatBenchmarkResults(double seconds);
    // The worker's share of its blocks done (0 to 1) and its last time.
    std::atomic<double> fBenchmarkProgress{0};
    std::atomic<double> fBenchmarkTime{-1};
    std::atomic<int32_t> fBenchmarkBlocks{0};

    // --- Locks -----------------------------------------------------------------

    MLock& GetProcessingLock() noexcept { return fProcessingLock; }
    MLock& GetSetupLock() noexcept { return fSetupLock; }
    MLock& GetEditorLock() noexcept { return fEditorLock; }
    // The lock of the pending editor refreshes, which the parameters keep.
    MLock& GetParameterRefreshLock() noexcept { return fAutomationAdapters.GetRefreshLock(); }

    // The four events through which the audio thread and state loading hand
    // work to the main thread (only ever called through the deferred event
    // processor).
    MOnNotifyEvent fSettingsReadyEvent;
    MOnNotifyEvent fSettingsLoadedEvent;
    MOnNotifyEvent fReinitializeEvent;
    MOnItemEvent<int32_t> fProgramChangeEvent;

    // --- Members that adapters and the bridge read and write directly -------

    // Identity.
    MString fProductName;
    MString fEditorID;
    MString fProductDisplayName;
    MString fMakerName;
    MString fVersionText;
    int32_t fVersionNumber = 0;
    MString fProductPage;
    // The record the creation path made the object with (names, version,
    // the codes hosts know it by); null for an object made otherwise.
    const MProductDescription* fProduct = nullptr;
    int32_t fTotalParameterCount = 0;
    int32_t fVisibleParameterCount = 0;
    MString fFormatName;
    MString fHostName;

    // Host link: raised through MSendingAutomationScope (any thread) while
    // automation goes to the host.
    std::atomic<int32_t> fSendingAutomation{0};

    // Channels and buses.
    MStringList fInputChannelNames;
    MStringList fOutputChannelNames;
    int32_t fChannelsPerBus = 2;
    int32_t fMaxChannelCount = -1;
    int32_t fHostInputChannelCount = -1;
    int32_t fHostOutputChannelCount = -1;
    uint8_t fAcceptsMIDIInput = 0;
    uint8_t fProducesMIDIOutput = 0;
    int32_t fChannelModeRequested = 0;
    int32_t fChannelMode = 0;
    uint8_t fSurroundEnabledRequested[kSlotsPerBus] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t fSurroundEnabled[kSlotsPerBus] = {1, 1, 1, 1, 1, 1, 1, 1};
    int32_t fSurroundEnabledCount = kSlotsPerBus;
    int32_t fProcessingInputChannels = 0;
    int32_t fProcessingOutputChannels = 0;
    int32_t fHostInputChannelsPerBus = 0;
    int32_t fHostOutputChannelsPerBus = 0;
    int32_t fModeEffectLimit = 2;
    int32_t fModeHostLimit = 2;

    // Processing state.
    uint8_t fBypass = 0;
    uint8_t fSampleAccurateEvents = 1;
    uint8_t fAdvanceMusicalPosition = 1;
    uint8_t fOutputGainMeasurementRequested = 0;
    uint8_t fOutputGainMeasurement = 0;
    int32_t fLargestSubBlock = 0x7fffffff;
    int32_t fInterpolationSubBlock = 256;
    double fHostSampleRate = 44100.0;
    int32_t fHostMaximumBlockSize = 0;

    // Smoothing: one record per global parameter and the indices of the
    // smoothed ones, filled when the automation adapters are numbered.
    uint8_t fInterpolationRestart = 1;
    MArray<MInterpolationRecord> fInterpolationRecords;
    MArray<int32_t> fInterpolatedIndices;

    // Latency.
    int32_t fReportedLatency = 0;
    int32_t fPassThroughDelayLength = 0;
    int32_t fChannelModeDelayLength = 0;

protected:
    // The driver between the block body and the effect's Process: cuts the
    // block at timed events and smoothing steps, applies the channel mode.
    void ProcessSubBlocks(float** inputs, float** outputs, int32_t samples);
    bool InterpolationPrepare(int32_t samples);
    void InterpolationProcess(int32_t samples);
    void InterpolationFinish();
    // The smoothing record of a global index whose adapter exists, or null.
    MInterpolationRecord* InterpolationRecordAt(int32_t index, int32_t adapters) noexcept;

private:
    void OnTimer() override;
    // Contents built with the editor's laid-out flag cleared.
    void BuildEditorContents();
    // Preparing an opening: size, stored default size, screen fit, parent.
    void InitializeEditor();
    void SendMIDIEvent(const MMIDIEvent& event) override;

    void OnSettingsReady(MOnNotifyParams* params);
    void OnSettingsLoaded(MOnNotifyParams* params);
    void OnReinitialize(MOnNotifyParams* params);
    void OnProgramChangeEvent(MOnItemParams<int32_t>* params);
    void OnTellUser(MOnNotifyParams* params);
    // The whole state written into the "settings" element.
    void StoreStateInto(MXMLItem& settings);

    int32_t GetChannelCount() const noexcept;
    MAudioPluginParameterRegistry& Parameters();

    // Block road.
    void ProcessBlock(float** inputs, float** outputs, int32_t samples, bool replacing);
    // The block body for a render of the plug-in's own on another thread
    // than the host's (the three locks held; timed events left queued).
    void ProcessOfflineBlock(float** inputs, float** outputs, int32_t samples);
    void ProcessFallback(float** inputs, float** outputs, int32_t samples);
    void PassThrough(float** inputs, float** outputs, int32_t samples);
    // The pass-through of a block that met a busy processing lock.
    void PassThroughUnlocked(float** inputs, float** outputs, int32_t samples) noexcept;
    // Hands the layout of a finished set-up to PassThroughUnlocked.
    void PublishUnlockedLayout();
    // Points the internal table at buffers of at least `samples` for the
    // first `buses` buses and `channels` channels.
    float** PrepareInternalBuffers(int32_t buses, int32_t channels, int32_t samples);
    void ApplyTimedEvent(const MTimedEvent& event);
    void AddTimedEvent(const MTimedEvent& event);

    // Channel modes.
    void ChannelModePreStage(float** inputs, float** outputs, int32_t samples);
    void ChannelModePostStage(float** inputs, float** outputs, int32_t samples);
    void SurroundRemap(float** inputs, float** outputs, int32_t samples);

    MAudioPluginAdapter* fAdapter = nullptr;
    MAudioPluginParameters fAutomationAdapters;
    MAudioPluginParameterRegistry* fParameterRegistry = &fAutomationAdapters;

    MTimedEventQueue fTimedEvents;
    int32_t fTimedEventOverflowCount = 0;

    // The channel layout as the last set-up left it, for blocks that cannot
    // take the processing lock; one aligned word, which every compiler reads
    // whole without a lock.
    struct alignas(4) MUnlockedLayout {
        int8_t inputBuses = 0;
        int8_t outputBuses = 0;
        int8_t channels = 0;
        bool delayed = false;
    };
    std::atomic<MUnlockedLayout> fUnlockedLayout{MUnlockedLayout{}};
    static_assert(std::atomic<MUnlockedLayout>::is_always_lock_free);

    MDelayLineTable fPassThroughDelay;
    MDelayLineTable fChannelModeDelay;
    MSampleBuffer fInternalBuffers[kMaxBuses][kSlotsPerBus];
    float* fInternalPointers[kChannelSlots] = {};
    MSampleBuffer fSilentInput;
    // Per bus, the copy of a mono host input that feeds the second channel
    // (kept apart from the silent input, which other buses read).
    MSampleBuffer fMonoCopies[kMaxBuses];
    MSampleBuffer fDiscardOutput;
    float* fRemapInputs[kChannelSlots] = {};
    float* fRemapOutputs[kChannelSlots] = {};

    // Editor.
    MAudioPluginEditor* fEditor = nullptr;
    uint8_t fEditorPrepared = 0;
    uint8_t fEditorShown = 0;
    // Below MXMLItem::kMaximumDocumentBytes, or 0 for that.
    int64_t fStateBound = 0;
    // What TellUserLater keeps until the editor shows, the messages shown
    // since ForgetToldMessages (the last few), and the call that shows it.
    MString fUntoldMessage;
    std::vector<MString> fToldMessages;
    MOnNotifyEvent fTellUserEvent;

public:
    MEditorSize fEditorSize;

private:
    // Factory presets.
    std::unique_ptr<MXMLItem> fFactoryPresets;
    MArray<MXMLItem*> fFactoryPresetList;

    // Set under the three locks while the plug-in renders on a thread of its
    // own; the sub-block driver then leaves the host's timed events alone.
    uint8_t fRenderingOffline = 0;
    // Fed by the block body while the output gain is measured live.
    std::unique_ptr<MAGCLevelMatcher> fOutputGainAnalyser;

    MLock fProcessingLock;
    MLock fSetupLock;
    MLock fEditorLock;
};
