#pragma once
// The effect bridge: the plug-in object that holds the product's effect
// through its effect host, turns the effect's declarations into host
// parameters, drives the effect per sub-block and stores the complete state.
// Modulators, multiparameters, MIDI assignments, the arpeggiator and the
// meters are not part of this library yet: the bridge runs with none, along
// the same paths that will carry them.

#include <cstdint>
#include <memory>

#include "core/MArray.h"
#include "core/MCurrentPresetRecord.h"
#include "core/MString.h"
#include "plugin/MActivePresets.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MEditorReferences.h"
#include "plugin/MModulationEngine.h"
#include "plugin/MParameterClasses.h"
#include "plugin/MPluginMeters.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginHost.h"
#include "plugin/MSubEditors.h"
#include "values/MPluginParameterInfo.h"

class MPluginPresetManagerLink;
class MSmartRandomizer;
class MXMLItem;

// A MIDI message for learning: its channel (1 to 16) and its number (a
// controller 0..131 or a note 0..127).
struct MMIDILearnParams : MEventParams {
    int32_t channel = 0;
    int32_t number = 0;
};
using MMIDILearnEvent = MEvent<MMIDILearnParams, MHandlerNoAdditionals>;

class MAudioEffectPluginToAudioPluginAdapter : public MAudioPlugin {
public:
    static constexpr int32_t kMaxChannelsPerBus = 8;
    static constexpr int32_t kDefaultMaxLFOBlockSize = 32;
    static constexpr int32_t kStoredMaxLFOBlockSize = 256;
    // "Version" of a state that has none.
    static constexpr int32_t kReadVersion = 0x050300;

    // Effect parameter index -> automation adapter, 8 buckets by index & 7,
    // each sorted by index.
    class ParameterMap {
    public:
        struct Entry {
            int32_t index;
            MAutomationAdapter* adapter;
        };
        void Add(int32_t index, MAutomationAdapter* adapter);
        MAutomationAdapter* Find(int32_t index) const;
        void Clear();
        int32_t GetCount() const noexcept { return fCount; }

    private:
        MArray<Entry> fBuckets[8];
        int32_t fCount = 0;
    };

    MAudioEffectPluginToAudioPluginAdapter();
    ~MAudioEffectPluginToAudioPluginAdapter() override;

    // Loads the effect and builds everything a host sees. Every exception
    // ends the sequence quietly; HasEffect tells whether the effect loaded.
    virtual void Initialize(const MString& pluginName, const MString& secondName, const MString& presetNameBase,
                            const MString& makerName, MPluginInterfaceFunction interface,
                            const MEditorSize* defaultEditorSize);

    bool HasEffect() const noexcept { return fEffect != nullptr; }
    MAudioEffectPlugin* GetEffect() const noexcept { return fEffect; }
    MPlugin* GetEffectObject() const noexcept override { return fEffect; }
    MAudioEffectPluginHost* GetEffectHost() const noexcept { return fEffectHost.get(); }
    const ParameterMap& GetStaticMap() const noexcept { return fStaticMap; }
    const ParameterMap& GetDynamicMap() const noexcept { return fDynamicMap; }
    const MPluginProcessInfo& GetProcessInfo() const noexcept { return fProcessInfo; }

    // --- Overrides of the plug-in object -----------------------------------
    void Store(XMLStoreContext& context) override;
    int32_t GetProcessingInputChannels() override;
    int32_t GetProcessingOutputChannels() override;
    int32_t GetInputChannels() override;
    int32_t GetOutputChannels() override;
    void SetBypass(int32_t bypass) override;
    void InitProcessing() override;
    void InitProcessingGUI() override;
    int32_t GetInternalLatency() override;
    int32_t GetInternalTailSize() override;
    void Process(float** inputs, float** outputs, int32_t samples) override;
    using MAudioPlugin::Process;
    void ProcessUpdate() override;
    void BeginBlockProcessing(float** inputs, float** outputs, int32_t samples, int32_t replacing) override;
    void PrepareForProcessingOnce(float** inputs, float** outputs, int32_t samples) override;
    bool ApplyOutputGain(double* gain) override;
    void OnInterpolationStep() override;
    // The base's, then with the editor closing its sub-editor windows go.
    void SetEditorShown(bool shown) override;
    // While the meters panel is shown: its displayed height into the meters.
    void OnEditorPlacement() override;
    // Documentation mode with the easy mode: the editor is documented in
    // the easy view, its help telling of the active presets.
    void OnEditorResetState() override;
    // Documentation mode: the editor once more in edit mode, then the
    // preset selector and the windows no control of the editor shows.
    void OnEditorDocumentation(void* arguments) override;
    bool IsParameterSelectable() override { return true; }
    // Sets the parameter, then lets the modulation engine follow the change
    // (modulators and multiparameters that learn their targets).
    void SetParameter(int32_t index, uint8_t quiet, double value) override;
    void SetModulationTarget(int32_t index, double value) override;

    // --- Operations the bridge adds ------------------------------------------
    // False when the store failed part-way (its exception was swallowed): a
    // read may have left the settings half applied.
    virtual bool StoreSettings(XMLStoreContext& context);
    void StoreStandardSettings(XMLStoreContext& context);
    virtual void InitProcessing_LockedPart();
    void UpdateEffectBlockLimit();
    // Reruns the second creation pass (the effect's dynamic declarations).
    void RebuildHostParameters();
    // The plug-in preset manager's load hook: the settings read with the
    // preset-operation counter raised, then one full parameter report to the
    // host. False (and no report) when the read failed; window is not used.
    virtual bool LoadPreset(MXMLItem* element, void* window = nullptr);
    // The plug-in's own preset manager, or null (no maker registered, or the
    // presets are switched off).
    MPluginPresetManagerLink* GetPresetManager() const noexcept { return fPresetManager.get(); }
    // Whether the plug-in has presets at all: off, Initialize sets up no
    // manager, the editor shows no presets bar and preset steps do nothing.
    uint8_t fPresetsEnabled = 1;

    // The effect's declarations as host parameters; pass 0 static, 1 dynamic.
    // Throws "Invalid plugin parameter type." for an automatable declaration
    // of no host kind.
    void CreateEffectParameters(const MString& namePrefix, int32_t pass);

    // --- Modulation engine ------------------------------------------------------
    // Installs the engine (owned) before Initialize; without one the plug-in
    // has no modulation parameters or state.
    void SetModulationEngine(std::unique_ptr<MModulationEngine> engine);
    MModulationEngine* GetModulationEngine() const noexcept { return fModulationEngine.get(); }
    // Audio thread: a note the plug-in generates itself (the arpeggiator),
    // its sample offset counted from the start of the current sub-block. It
    // goes to the processor's listeners, to the processor's note bookkeeping
    // and to the host's MIDI output (offsets made block-relative; note-offs
    // that fall after the block wait for their block; a note-on after the
    // block is not sent to the host).
    void PerformGeneratedNote(MMIDINoteEvent& event);
    // The current sub-block's first sample within the host block.
    int32_t GetSubBlockOffset() const noexcept { return fSubBlockOffset; }
    // Audio thread: the previous/next-preset controller (number k of the
    // controller number space, value 0..1, channel 1..16); posts the
    // preset-trigger event with -1 or 1 when the value leaves the middle third.
    void ProcessPresetTriggerController(int32_t channel, int32_t controller, double value);
    // Main thread, through the deferred event queue: -1 previous, 1 next.
    MOnItemEvent<int32_t> fPresetTriggerEvent;
    // MIDI learn: every controller, channel pressure (128), pitch bend (129)
    // and, for each note message, 131; and every note message's note. The
    // audio thread only queues them, and only while someone listens; the
    // handlers run on the main thread.
    MMIDILearnEvent MIDIControllerEvent;
    MMIDILearnEvent MIDINoteEvent;
    void PostMIDILearn(MMIDILearnEvent& event, int32_t channel, int32_t number);
    // "Preset trigger - previous" and "Preset trigger - next": float records
    // 0..1 that the modulation engine exposes as host parameters; each block
    // a record that rises to 2/3 or more fires its trigger once.
    MPluginParameterInfo fPresetTriggers[2];
    // The editor's example note (48, velocity 1.0): requested on the main
    // thread, started or stopped by the next block.
    void RequestTestNoteToggle() noexcept { fTestNoteToggleRequested.store(1, std::memory_order_release); }
    bool IsTestNoteSounding() const noexcept { return fTestNoteSounding.load(std::memory_order_relaxed) != 0; }
    // The editor's generic parameter panel (not owned), refreshed when the
    // host changes a parameter; null while no editor shows one.
    void SetParametersPanel(MParameterPanel* panel) noexcept { fParametersPanel = panel; }
    MParameterPanel* GetParametersPanel() const noexcept { return fParametersPanel; }

    // --- Random settings (MAudioEffectRandomSettings.cpp; main thread) ------------
    // Each raises the sending-automation count, takes the three plug-in locks,
    // and ends with one full parameter report to the host; nothing leaves.
    virtual void GenerateRandomLFOSettings();
    virtual void UpdateAfterRandomize();
    // amount 0 to 1; 1.0 also randomises the modulators, multiparameters and
    // the arpeggiator.
    virtual void GenerateRandomSettings(double amount);
    // Settings mixed from the plug-in's randomizer presets; with the flag, a
    // full random now and then (always without presets to mix).
    virtual void GenerateRandomSettingsSmart(bool sometimesFull);
    virtual void GenerateRandomSettingsForMultiParameters(double amount);
    void GenerateSubSystemRandomSettings();
    // The modifier bits of the GUI (0x10 Command, 0x20 Option) choose the
    // random operation and its amount (0.1 with Command, else 1.0).
    static constexpr uint8_t kRandomCommand = 0x10;
    static constexpr uint8_t kRandomOption = 0x20;
    void RandomizeByModifiers(uint8_t modifiers);
    // True when the active presets ask for the multiparameters alone to be
    // randomised (active-preset mode on, presets loaded, not editing them).
    virtual bool IsActivePresetRandomization();
    // A smart randomizer in place of the plug-in preset manager's (not
    // owned; null goes back to the manager's). Without either the smart
    // operation has no presets to mix.
    void SetSmartRandomizer(MSmartRandomizer* randomizer) noexcept { fSmartRandomizer = randomizer; }
    MSmartRandomizer* GetSmartRandomizer() const noexcept;
    // Set when processing was re-initialised by a random operation; the GUI
    // clears it when it has refreshed.
    uint8_t fReinitialized = 0;
    // Set while an editor loads settings back into the plug-in for its own
    // work (a multiparameter's random bank): the sub-editor windows stay.
    uint8_t fSkipModulationResetOnLoad = 0;

    // --- Meters ------------------------------------------------------------------
    // Installs the meter set (owned) before the first InitProcessing; without
    // one nothing is measured and no "Meters" element is stored.
    void SetMeters(std::unique_ptr<MPluginMeters> meters);
    MPluginMeters* GetMeters() const noexcept { return fMeters.get(); }
    // The most channels the meters show.
    static constexpr int32_t kMeterChannelLimit = 8;
    // What the meters panel shows; fMeterSettings.maxMeterChannels also
    // limits the channels measured.
    MMeterSettings fMeterSettings;
    // Hooks of plug-ins that add meters of their own to the editor's panel:
    // before the views are planned (the panel exists, the settings may still
    // change), the text put after "FM_Info" in the panel's help, and after
    // the help is set. Main thread, under the editor lock.
    virtual void BeforeCreateMeters() {}
    virtual void AfterCreateMeters() {}
    virtual MString GetMetersHelpText() { return MString(); }
    void FinalizeOutput(float** inputs, float** outputs, int32_t samples) override;
    void DestroyEditorContents() override;

    // --- Active presets and the easy mode (MActivePresets.cpp) ----------------
    MActivePresets& GetActivePresets() noexcept { return fActivePresets; }
    MModulationObjects* GetModulationObjects() const;
    // "<product>presets.active" in the maker's machine-wide data folder.
    MString GetActivePresetsPath() const;
    // From Initialize: reads the list and, for a fresh instance, loads the
    // first entry.
    void SetUpActivePresets();
    // Loads the current entry; an index outside the list loads nothing.
    void LoadActivePreset();
    // The selector's choice; an index outside the list does nothing.
    void SelectActivePreset(int32_t index);
    // The full selector view's folder: the one set, else
    // "<product>ActivePresets" in the maker's machine-wide data folder.
    MString GetActivePresetsFolder() const;
    // Loads the folder's active preset file of that name: its settings, item
    // information and categorizer state; it becomes the current active
    // preset. False, with nothing changed, when the file is missing or a
    // folder; a name that would leave the folder throws MException.
    bool LoadActivePresetFile(const MString& name);
    // The current folder file's item information and categorizer state
    // (empty when it cannot be read), for a state that names it.
    void ReadActivePresetFileInfo();
    // The settings an active preset file holds: every named multiparameter
    // back at its default, then the settings as element "ActivePreset"
    // without the nested "ActivePreset" of the active presets' own state.
    void StoreActivePresetSettings(MXMLItem& element);
    void StoreActivePresets(XMLStoreContext& context);
    void ActualiseActivePresetsAfterLoading();
    void ActualiseGUIAfterStore() override;
    void RebuildUserControls();
    void SetEditMode(bool on);
    void ApplyEditorSize();
    // Keeps the open editor's size as the size of the mode it shows.
    void StoreEditorSize();
    void AssignMultiParameterControllers();
    std::vector<MMultiParameterFace> GetMultiParameterFaces() const;
    // Writes the settings layer into the preset element; asks for the name
    // and information first unless told not to. False when nothing was saved
    // (naming cancelled, or the store failed).
    virtual bool SavePreset(MXMLItem* element, int32_t index, void* window, bool doNotAsk);
    // The editor's controls the plug-in object reaches; cleared with the editor.
    MEditorReferences& GetEditorReferences() noexcept { return fEditorReferences; }
    // Every parameter group attaches itself to its editors, in list order.
    void AttachEditorToAllParameters();
    // The open editor's multiparameter and modulator buttons show the
    // objects' names and learning again; nothing without an editor.
    void UpdateMultiParameterButtons();
    void UpdateModulatorCaptions();
    // The open editor's value control of multiparameter index follows its
    // value; nothing without an editor.
    void ShowMultiParameterValue(int32_t index);

    // --- Sub-editor windows (MSubEditors.cpp) -----------------------------------
    // Each returns the shown window, or null: when toggled shut, when the
    // index is outside its list, when learning ended instead, or when no
    // window could be made.
    MSubEditorWindow* OpenLFOEditor(int32_t index, bool toggle);
    MSubEditorWindow* OpenArpEditor(bool toggle);
    MSubEditorWindow* OpenMultiParameterEditor(int32_t index, bool toggle);
    // slot: the controller slot to show, or -1; flag 1 when MIDI learn has
    // just filled it.
    MSubEditorWindow* OpenControllerEditor(int32_t slot, int32_t flag, bool toggle);
    // Deletes every sub-editor window (before a state is read).
    void CloseSubEditors();
    // Writes each kind of sub-editor once while the documentation switch is
    // on; throws "... editor not available." when one cannot be opened.
    virtual void GenerateEditorsDocumentation(MSubEditorDocumentation& documentation);
    MSubEditors& GetSubEditors() noexcept { return fSubEditors; }

    // The generic parameter panel's report: the host-parameter group of an
    // effect parameter (static map, then dynamic map) sends all its values to
    // the host. False when neither map holds the index.
    bool ReportParameterGroup(int32_t effectIndex);

    // --- The MIDI processor's entries (audio thread) ---------------------------
    // Notes reach the listeners, or the arpeggiator while it runs.
    void ProcessNote(MMIDINoteEvent& event, bool perform) override;
    // A performed note: velocity and note-controller assignments, presets.
    void ProcessNotePerform(MMIDINoteEvent& event) override;
    void ProcessPressure(MMIDINoteEvent& event) override;
    void ProcessPitchBend(int32_t sampleOffset, int32_t channel, int32_t raw, double position,
                          double bend) override;
    bool ProcessMIDIController(int32_t sampleOffset, int32_t channel, int32_t controller, double position,
                               double value) override;
    void ProcessSustainEvent(int32_t sampleOffset, int32_t channel, bool down, double position) override;

    // --- Configuration files and default settings ----------------------------
    static MString GetGlobalConfigurationPath();
    static MString GetConfigurationPath();
    // A missing or unreadable file gives an empty "Configuration" item; one
    // that opens but does not read whole is kept aside as damaged first
    // (io/MConfigurationFile.h), so the next save never writes over it.
    static void LoadGlobalConfiguration(MXMLItem& item);
    static void SaveGlobalConfiguration(MXMLItem& item);
    static void LoadConfiguration(MXMLItem& item);
    static void SaveConfiguration(MXMLItem& item);
    // Reads the plug-in configuration, sets one integer attribute and writes
    // it back; a file that exists but does not open throws and stays as it is.
    static void WriteConfigurationSwitch(const char* name, int32_t value);
    static bool GetSurroundMode();
    static void SetSurroundMode(bool on);
    static bool IsConfirmationEnabled();
    static void SetConfirmationEnabled(bool on);
    static bool& TabletMode();
    static void GetEditorMode();
    static void SetEditorMode();
    bool LoadDefaultSettings();
    // Settings whose text is longer than compressed data may unpack to are
    // refused with the writer's message, and the file stays as it was.
    void SetDefaultSettingsToCurrent();
    MEditorSize GetDefaultEditorSize() override;
    void SetDefaultEditorSize(const MEditorSize& size);
    // The open editor's normal size becomes the default; without an editor
    // nothing happens.
    void SetDefaultEditorSizeToCurrent();
    void ResetDefaultEditorSize() override;
    void ReadEditorMode() override { GetEditorMode(); }

    // --- State members (stored by Store and StoreSettings) --------------------
    // The state's version: the product's version number, which the creation
    // path sets before the default settings load.
    int32_t fVersion = kReadVersion;
    int32_t fMaxLFOBlockSize = kDefaultMaxLFOBlockSize;
    uint8_t fModulatorsEnabled = 0;
    uint8_t fMIDIControllersEnabled = 0;
    uint8_t fNoteControllersEnabled = 0;
    uint8_t fPreviousNextPresetControllerOffered = 1;
    uint8_t fPreviousNextPresetEnabled = 0;
    // Watches the trigger parameters and the previous/next-preset controller.
    uint8_t fPresetTriggerSwitch = 1;
    double fPresetTriggerLastValue = 0.5;
    int32_t fPreviousNextPresetController = 0;
    int32_t fPreviousNextPresetChannel = 0;
    uint8_t fProgramChangeEnabled = 0;
    MString fProgramFolder = "PROGRAMS";
    // The plug-in preset manager's current preset, stored with the settings.
    CurrentPresetRecord fCurrentPreset;
    // --- The main editor's layout (plain members, set by constructors) ---------
    // Left and right panels; without them the parameter panel fills the
    // contents and no side control is built.
    bool fUseSidePanels = true;
    bool fUseLeftRightSplitter = true;
    bool fShowMetersPanel = true;
    bool fUserControlsInLeftPanel = false;
    // 1: the modulation buttons in the right panel; else at the bottom of
    // the left panel.
    int32_t fMultiLFOPanelPlacement = 1;
    bool fMultiLFOPanelHorizontal = false;
    // The right panel's collapsed state; in the plug-in state only while
    // fStoreCollapsedRightPanel is set.
    bool fCollapsedRightPanel = false;
    bool fStoreCollapsedRightPanel = false;
    // What a state without the key reads (and what is not written).
    bool fCollapsedRightPanelDefault = false;
    // Buttons per row of the editor's multiparameter panel; 0 or below: all
    // in one grid.
    int32_t fMultiParametersPerRow = 2;
    int32_t GetModulatorsPerRow() const noexcept { return fModulatorsPerRow; }
    // The modulator buttons per row divide the modulators into rows: a
    // value below 1 throws MException and keeps the old one.
    void SetModulatorsPerRow(int32_t perRow);
    uint8_t fCollapsedMultiParamLFOPanel = 0;
    MEditorSize fEditorSizeStored;
    MEditorSize fEditorSizeEasy;
    uint8_t fEditorSizePending = 0;
    int32_t fLoadingPreset = 0;

    // --- Initialisation results ------------------------------------------------
    MString fPluginName;
    MString fSecondName;
    MString fPresetNameBase;
    MEditorSize fDefaultEditorSize;
    uint8_t fSideChainForModulators = 0;
    uint8_t fEffectReportsGain = 0;
    uint8_t fDynamicParameters = 0;
    uint8_t fTransportNeeded = 0;
    int32_t fEffectBlockLimit = 0;
    uint8_t fModulatorsActive = 0;
    int32_t fSecondChannelMinimum = 8;
    uint8_t fDefaultSettingsLoaded = 0;

protected:
    // Named channels from the description's input bus count.
    void NameChannels(int32_t inputBuses);
    void ConnectReports();
    void PrepareForProcessing(float** inputs, int32_t samples);

    std::unique_ptr<MAudioEffectPluginHost> fEffectHost;
    MAudioEffectPlugin* fEffect = nullptr;
    ParameterMap fStaticMap;
    ParameterMap fDynamicMap;
    MParameterPanel* fParametersPanel = nullptr;
    MPluginSharedContext fSharedContext;
    MPluginProcessInfo fProcessInfo;
    std::unique_ptr<MModulationEngine> fModulationEngine;
    std::unique_ptr<MPluginMeters> fMeters;
    MActivePresets fActivePresets;
    MEditorReferences fEditorReferences;
    MSubEditors fSubEditors;
    MSmartRandomizer* fSmartRandomizer = nullptr;
    int32_t fModulatorsPerRow = 2;
    // The editor's help text before the documentation run extended it.
    MString fSavedEditorHelp;
    bool fEditorHelpSaved = false;
    // The editor is being written in edit mode: its walk's hooks stay out.
    bool fDocumentationStepRunning = false;

public:
    MModulatorSyncTable fModulatorSyncTable;

protected:
    int32_t fSubBlockOffset = 0;
    double fPresetTriggerLast[2] = {0, 0};
    std::atomic<uint8_t> fTestNoteToggleRequested{0};
    std::atomic<uint8_t> fTestNoteSounding{0};

    // Generated note-offs that fall after the current block, in a list
    // reserved once. When it is full the soonest one is sent at once (late
    // rather than never): a note-off is never lost.
    struct PendingNote {
        int32_t offset; // from the start of the current block
        uint8_t channel;
        uint8_t note;
        double velocity;
    };
    static constexpr int32_t kPendingNoteCapacity = 512;
    PendingNote fPendingNotes[kPendingNoteCapacity];
    int32_t fPendingNoteCount = 0;
    // Hands the pending note-offs that fall into a block of this length to
    // the host and moves the others on.
    void DeliverPendingNotes(int32_t blockSamples);
    int32_t fBlockSamples = 0;

private:
    // The adapter's own attributes of the state (channel mode, MIDI preset
    // switches, bypass, sizes, meters), both directions.
    void StoreOwnSettings(XMLStoreContext& context);
    MSubEditorWindow* OpenSubEditor(MSubEditorKind kind, int32_t index, int32_t slotToShow, int32_t flag,
                                    bool toggle, bool alwaysNew);
    // The editor's contents go: its references are cleared and every
    // sub-editor window deleted.
    void ForgetEditorControls();

    // Runs on the main thread, posted by the bypass and by GUI refreshes.
    void OnEditorRefresh(MOnNotifyParams* params);
    // Main thread, posted by the audio thread: the previous or next preset.
    void OnPresetStepRequest(MOnItemParams<int32_t>* params);

    std::unique_ptr<MPluginPresetManagerLink> fPresetManager;

    class EffectLink;
    std::unique_ptr<EffectLink> fEffectLink;
    // Posted through the deferred event queue: a host may switch the bypass
    // on its audio thread, where the editor must not be touched.
    MOnNotifyEvent fEditorRefreshEvent;
};
