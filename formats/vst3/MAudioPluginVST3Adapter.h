#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/MBoundedQueue.h"
#include "core/MSynchronizer.h"
#include "formats/instance/MFormatAdapter.h"
#include "formats/vst3/MVST3EditorDriver.h"
#include "platform/vst3/Vst3EditController.h"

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
                                public MFormatAdapter {
public:
    static constexpr Vst3::ParamID kBypassID = 32767;
    static constexpr Vst3::ParamID kControllerBaseID = 10000;
    // Controllers 0..127 are control changes, then these two.
    static constexpr int32_t kAftertouchController = 128;
    static constexpr int32_t kPitchBendController = 129;
    static constexpr int32_t kControllerCount = 130;
    static constexpr int32_t kMaxBuses = 16;
    static constexpr int32_t kSlotsPerBus = 8;

    class MEditor;

    // Takes over the plug-in object with its instance count.
    explicit MAudioPluginVST3Adapter(MPluginInstance instance);
    ~MAudioPluginVST3Adapter() override;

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

    // Read by tests and the view.
    Vst3::SpeakerArrangement GetInputArrangement() const noexcept { return fInputArrangement; }
    Vst3::SpeakerArrangement GetOutputArrangement() const noexcept { return fOutputArrangement; }

protected:
    void SendValue(int32_t index, double value) override;
    // Gestures through the host's component handler.
    void BeginGesture(int32_t index) override;
    void EndGesture(int32_t index) override;
    // The bypass and the MIDI controller parameters beside the plug-in's own.
    void ApplyChange(uint32_t id, int32_t sampleOffset, double value) override;

private:
    friend class MEditor;

    void BuildAudioBuses();
    void BuildParameters();
    // Keeps the controller's copy of one value (any thread, no allocation)
    // or of every value, read from the plug-in object.
    void FollowInController(Vst3::ParamID id, double value) noexcept;
    void FollowPluginInController();
    void ReadTransport(const Vst3::ProcessContext& context, int32_t samples);
    // Schedules the events, or keeps them while the set-up is busy.
    void ReadInputEvents(Vst3::IEventList& events, int32_t samples, MBlockSetup& setup);
    void HandOverMIDIOutput(Vst3::IEventList& events);
    Vst3::BusList* GetBusList(int32_t type, int32_t dir) noexcept;

    Vst3::SpeakerArrangement fInputArrangement = Vst3::SpeakerArr::kStereo;
    Vst3::SpeakerArrangement fOutputArrangement = Vst3::SpeakerArr::kStereo;
    uint8_t fResizing = 0;
    Vst3::IPlugFrame* fPlugFrame = nullptr;
    // The plug-in's notes for the host's next block, from whichever thread
    // made them: lock-free, room made with the adapter.
    MBoundedQueueT<Vst3::Event> fMIDIOutputEvents{kMIDIRoom};
    uint8_t fActivating = 0;
    MEditor* fView = nullptr;
    Vst3::BusList fAudioInputs;
    Vst3::BusList fAudioOutputs;
    Vst3::BusList fEventInputs;
    Vst3::BusList fEventOutputs;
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
    // Runs between attached and removed.
    MVST3EditorDriver fDriver;
    // The size getSize last gave the host (none before the first call).
    MEditorSize fReportedSize{-1, -1};
};
