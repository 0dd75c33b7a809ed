#pragma once

#include <cstdint>
#include <vector>

#include "core/MBoundedQueue.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"
#include "formats/instance/MFormatAdapter.h"
#include "platform/audiounit/AUBase.h"

class KestruneCocoaView;

// One plug-in object presented to an Audio Unit host as a music device:
// stream formats, renders, parameters, the class-info state and MIDI go to
// the plug-in object; its automation, latency and MIDI output come back.
// The adapter owns the plug-in object.
class MAudioPluginAUAdapter : public MusicDeviceBase, public MFormatAdapter {
public:
    // Builds the plug-in object over the installed product interface
    // function; a failed creation leaves the adapter without one (and the
    // instance count unraised), and it then answers every host call with an
    // error or a neutral value.
    MAudioPluginAUAdapter();
    // The same over a given plug-in object (a host harness's own).
    explicit MAudioPluginAUAdapter(MPluginInstance instance);
    ~MAudioPluginAUAdapter() override;

    const MString& GetPresetName() const noexcept { return fPresetName; }
    // The view factory that last opened this unit's editor view; the
    // adapter's end makes it forget the adapter.
    KestruneCocoaView* GetViewFactory() const noexcept { return fViewFactory; }
    void SetViewFactory(KestruneCocoaView* factory) noexcept;

    // --- Audio Unit operations -----------------------------------------------
    // The product's version number.
    OSStatus Version() override;
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             bool& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          float& value) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, float value,
                          UInt32 offset) override;
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames) override;
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* ids, UInt32& count) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    OSStatus SaveState(CFPropertyListRef* state) override;
    OSStatus RestoreState(CFPropertyListRef state) override;
    double GetLatency() override;
    double GetTailTime() override;
    bool SupportsTail() override { return true; }
    bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) override { return !IsInitialized(); }
    UInt32 SupportedNumChannels(const AUChannelInfo** configurations) override;
    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) override;
    OSStatus StartNote(UInt32 instrument, UInt32 group, UInt32* noteID, UInt32 offset,
                       const MusicDeviceNoteParams& parameters) override;
    OSStatus StopNote(UInt32 group, UInt32 noteID, UInt32 offset) override;

    // --- The plug-in object's callbacks -------------------------------------------
    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent& event) override;
    void ReportLatency() override;
    bool ChangeEditorSize(const MEditorSize&) override { return false; }

protected:
    // Values and gestures as parameter events to the host's listeners.
    void SendValue(int32_t index, double value) override;
    void BeginGesture(int32_t index) override;
    void EndGesture(int32_t index) override;

private:
    // Over the given object, or (null) one made over the product interface.
    void Build(MPluginInstance* given);

    struct MIDIEntry {
        uint32_t sampleOffset;
        uint8_t bytes[4];
    };

    void ReadTransport(UInt32 frames);
    void DeliverMIDIOutput(const AudioTimeStamp& time);
    void QueueMIDIInput(uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2);
    void SetHostIdentifier(const AUHostIdentifier& identifier);
    void NotifyParameter(AudioUnitEventType type, uint32_t index);
    double HostRate() const;

    uint8_t fInPlaceProcessing = 0;
    std::vector<AUIOElement*> fOutputElements;
    std::vector<AUIOElement*> fInputElements;
    std::vector<AUIOElement*> fInputsInUse;
    std::vector<AUChannelInfo> fChannelConfigurations;
    float* fInputTable[128] = {};
    float* fOutputTable[128] = {};
    // MIDI between the host and the blocks, each way: lock-free queues whose
    // room is made with the adapter (a full one drops and counts).
    MBoundedQueueT<MIDIEntry> fMIDIInput{kMIDIRoom};
    MBoundedQueueT<MIDIEntry> fMIDIOutput{kMIDIRoom};
    // The packets handed to the host, with room for a full queue (audio
    // thread only).
    MIDIPacketList fMIDIPackets;
    MString fPresetName;
    // The host's output callback; the lock is held only to copy it, and the
    // audio thread only tries it.
    MLock fMIDIOutputLock;
    AUMIDIOutputCallbackStruct fMIDIOutputCallback;
    KestruneCocoaView* fViewFactory = nullptr;
};
