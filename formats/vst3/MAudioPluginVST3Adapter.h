#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/MSynchronizer.h"
#include "dsp/MMIDIState.h"
#include "plugin/MAudioPluginAdapter.h"
#include "platform/vst3/Vst3EditController.h"

class MAudioPlugin;

// One plug-in object presented to a VST3 host. The same object is the
// host's component (audio processor) and its edit controller: every
// interface the host asks for is answered by it.
//
// Parameter ids: below 10000 the plug-in object's parameter indices,
// 32767 the bypass, 10000 + c the MIDI controller c (0..127 control
// changes, 128 aftertouch, 129 pitch bend).
class MAudioPluginVST3Adapter : public Vst3::EditControllerEx1,
                                public Vst3::IComponent,
                                public Vst3::IAudioProcessor,
                                public Vst3::IMidiMapping,
                                public MAudioPluginAdapter {
public:
    static constexpr Vst3::ParamID kBypassID = 32767;
    static constexpr Vst3::ParamID kControllerBaseID = 10000;
    static constexpr int32_t kControllerCount = 130;
    static constexpr int32_t kMaxBuses = 16;
    static constexpr int32_t kSlotsPerBus = 8;

    class MEditor;

    // Takes ownership of the plug-in object and of the one instance count
    // its creator raised for it (given back at destruction).
    explicit MAudioPluginVST3Adapter(MAudioPlugin* plugin);
    ~MAudioPluginVST3Adapter() override;

    MAudioPlugin* GetPlugin() const noexcept { return fPlugin; }

    // FUnknown, shared by every interface of the object.
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPluginBase (both roles)
    Vst3::tresult initialize(Vst3::FUnknown* context) override;
    Vst3::tresult terminate() override;

    // IComponent
    Vst3::tresult getControllerClassId(Vst3::TUID classId) override;
    Vst3::tresult setIoMode(int32_t mode) override;
    int32_t getBusCount(int32_t type, int32_t dir) override;
    Vst3::tresult getBusInfo(int32_t type, int32_t dir, int32_t index, Vst3::BusInfo& bus) override;
    Vst3::tresult getRoutingInfo(Vst3::RoutingInfo& inInfo, Vst3::RoutingInfo& outInfo) override;
    Vst3::tresult activateBus(int32_t type, int32_t dir, int32_t index, Vst3::TBool state) override;
    Vst3::tresult setActive(Vst3::TBool state) override;
    // The component's and the controller's state are the same.
    Vst3::tresult setState(Vst3::IBStream* state) override;
    Vst3::tresult getState(Vst3::IBStream* state) override;

    // IAudioProcessor
    Vst3::tresult setBusArrangements(Vst3::SpeakerArrangement* inputs, int32_t numIns,
                                     Vst3::SpeakerArrangement* outputs, int32_t numOuts) override;
    Vst3::tresult getBusArrangement(int32_t dir, int32_t index, Vst3::SpeakerArrangement& arr) override;
    Vst3::tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t getLatencySamples() override;
    Vst3::tresult setupProcessing(Vst3::ProcessSetup& setup) override;
    Vst3::tresult setProcessing(Vst3::TBool state) override;
    // Runs on the host's audio thread.
    Vst3::tresult process(Vst3::ProcessData& data) override;
    uint32_t getTailSamples() override;

    // IEditController (MAudioPluginVST3Controller.cpp)
    Vst3::tresult setComponentHandler(Vst3::IComponentHandler* handler) override;
    // The controller's values are the SDK container's: they follow the
    // host's setParamNormalized at once, and the plug-in object wherever it
    // changes (host changes in process, state loads, its own automation).
    Vst3::tresult setComponentState(Vst3::IBStream* state) override;
    Vst3::tresult getParamStringByValue(Vst3::ParamID id, Vst3::ParamValue valueNormalized,
                                        Vst3::String128 string) override;
    Vst3::tresult getParamValueByString(Vst3::ParamID id, Vst3::char16* string,
                                        Vst3::ParamValue& valueNormalized) override;
    Vst3::IPlugView* createView(Vst3::FIDString name) override;

    // IMidiMapping
    Vst3::tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t midiControllerNumber,
                                              Vst3::ParamID& id) override;

    // MAudioPluginAdapter
    void SendAutomation(int32_t index, double value) override;
    void SendAllAutomation() override;
    void SendBypassAutomation(bool bypass) override;
    void GenerateMIDIEvent(const MMIDIEvent& event) override;
    void ReportLatency() override;
    bool ChangeEditorSize(const MEditorSize& size) override;

    // Closes the gestures whose second of silence ran out (audio thread).
    void FinishAutomation(int32_t samples);

    // Read by tests and the view.
    Vst3::SpeakerArrangement GetInputArrangement() const noexcept { return fInputArrangement; }
    Vst3::SpeakerArrangement GetOutputArrangement() const noexcept { return fOutputArrangement; }
    int32_t GetTouchedCount();
    int32_t GetPendingChangeCount() const noexcept { return int32_t(fPendingChanges.size()); }
    int32_t GetPendingEventCount() const noexcept { return int32_t(fPendingEvents.size()); }

private:
    friend class MEditor;

    struct TouchedParameter {
        uint32_t id;
        int32_t countdown;
    };
    struct PendingChange {
        Vst3::ParamID id;
        double value;
    };

    void BuildAudioBuses();
    void BuildParameters();
    // Keeps the controller's copy of one value (any thread, no allocation)
    // or of every value, read from the plug-in object.
    void FollowInController(Vst3::ParamID id, double value) noexcept;
    void FollowPluginInController();
    // Applies one host change; the block holds the set-up lock.
    void ApplyParameterChange(Vst3::ParamID id, int32_t sampleOffset, double value);
    // Keep what a busy set-up lock turned away for the next block.
    void KeepPendingChange(Vst3::ParamID id, double value) noexcept;
    void KeepPendingEvent(const MMIDIEvent& event) noexcept;
    void ApplyPendingChanges();
    void ReadTransport(const Vst3::ProcessContext& context, int32_t samples);
    // Schedules the events, or keeps them when the set-up lock is busy.
    void ReadInputEvents(Vst3::IEventList& events, int32_t samples, bool schedule);
    void HandOverMIDIOutput(Vst3::IEventList& events);
    Vst3::BusList* GetBusList(int32_t type, int32_t dir) noexcept;
    // Raises the sending-automation counter for a scope.
    class MSendingAutomation;

    MAudioPlugin* fPlugin;
    bool fCountRaised = true;
    Vst3::SpeakerArrangement fInputArrangement = Vst3::SpeakerArr::kStereo;
    Vst3::SpeakerArrangement fOutputArrangement = Vst3::SpeakerArr::kStereo;
    double fLastPosition = 0.0;
    double fRunningPosition = 0.0;
    uint8_t fResizing = 0;
    Vst3::IPlugFrame* fPlugFrame = nullptr;
    MLock fMIDIOutputLock;
    std::vector<Vst3::Event> fMIDIOutputEvents;
    uint8_t fActivating = 0;
    std::vector<TouchedParameter> fTouchedParameters;
    MLock fGestureLock;
    // Samples played since the countdown last ran (audio thread only).
    int32_t fGestureSamples = 0;
    MEditor* fView = nullptr;
    Vst3::BusList fAudioInputs;
    Vst3::BusList fAudioOutputs;
    Vst3::BusList fEventInputs;
    Vst3::BusList fEventOutputs;
    // Changes that met a busy set-up lock: one entry per id, latest value,
    // room reserved for every id at initialisation (audio thread only).
    std::vector<PendingChange> fPendingChanges;
    // Events that met a busy set-up lock, in their order.
    static constexpr size_t kPendingEventRoom = 1024;
    std::vector<MMIDIEvent> fPendingEvents;
};

// The editor view. It lives from createView until the host's last release.
class MAudioPluginVST3Adapter::MEditor : public Vst3::IPlugView {
public:
    explicit MEditor(MAudioPluginVST3Adapter* adapter) noexcept : fAdapter(adapter) {}
    virtual ~MEditor();

    Vst3::tresult queryInterface(const Vst3::TUID iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;

    Vst3::tresult isPlatformTypeSupported(Vst3::FIDString type) override;
    Vst3::tresult attached(void* parent, Vst3::FIDString type) override;
    Vst3::tresult removed() override;
    Vst3::tresult onWheel(float distance) override;
    Vst3::tresult onKeyDown(Vst3::char16 key, int16_t keyCode, int16_t modifiers) override;
    Vst3::tresult onKeyUp(Vst3::char16 key, int16_t keyCode, int16_t modifiers) override;
    Vst3::tresult getSize(Vst3::ViewRect* size) override;
    Vst3::tresult onSize(Vst3::ViewRect* newSize) override;
    Vst3::tresult onFocus(Vst3::TBool state) override;
    Vst3::tresult setFrame(Vst3::IPlugFrame* frame) override;
    Vst3::tresult canResize() override;
    Vst3::tresult checkSizeConstraint(Vst3::ViewRect* rect) override;

private:
    friend class MAudioPluginVST3Adapter;

    // Cleared when the adapter goes first.
    MAudioPluginVST3Adapter* fAdapter;
    std::atomic<uint32_t> fReferences{1};
};
