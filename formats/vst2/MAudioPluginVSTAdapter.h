#pragma once

#include <cstdint>
#include <memory>

#include "core/MArray.h"
#include "core/MBoundedQueue.h"
#include "core/MBuffer.h"
#include "core/MSynchronizer.h"
#include "formats/instance/MFormatAdapter.h"
#include "platform/vst2/AudioEffect.h"

namespace Vst2 {

// One plug-in object presented to a VST 2 host: the host's requests become
// calls of the plug-in object, and the object's callbacks reach the host.
// The adapter owns the plug-in object. VST 2 has no edit gestures.
class MAudioPluginVSTAdapter : public AudioEffectX, public MFormatAdapter {
public:
    class MEditor;

    // Host versions: from VST 2.3 on hosts know buses; below 100 a host
    // answers only its major version (1 or 2).
    static constexpr VstInt32 kBusHostVersion = 2300;
    static constexpr VstInt32 kNumberedHostVersion = 100;
    // The request mask of the time information the adapter reads.
    static constexpr VstInt32 kTimeInfoRequest = 0x3ec7;
    // Parameter names are handed over whole up to this many characters
    // (hosts pass far more than the protocol's eight bytes).
    static constexpr VstInt32 kParameterNameLength = 24;

    // Takes over the plug-in object with its instance count.
    MAudioPluginVSTAdapter(audioMasterCallback master, MPluginInstance instance);
    ~MAudioPluginVSTAdapter() override;

    // --- Host requests -------------------------------------------------------

    // Adds one vendor-specific request: with the product's VST2 unique id as
    // its index it answers the effect object that the product's interface function takes, so a host
    // tool can reach the product's commands; every other one answers 0.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    void resume() override;
    void setSampleRate(float rate) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32) override {}
    void setProgramName(char*) override {}
    VstInt32 getProgram() override { return 0; }
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool preset) override;
    VstInt32 setChunk(void* data, VstInt32 size, bool preset) override;
    bool getProgramNameIndexed(VstInt32, VstInt32, char*) override { return false; }
    // The whole parameter name, which the eight bytes of the name request
    // cannot carry.
    bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool setBypass(bool) override { return false; }
    VstInt32 processEvents(VstEvents* events) override;
    bool canParameterBeAutomated(VstInt32 index) override;
    bool string2parameter(VstInt32 index, char* text) override;
    bool getEffectName(char* text) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    // The plug-in object's tail: 1 for none, 0 (the host's default) when unknown.
    VstInt32 getGetTailSize() override;

    // --- The plug-in object's callbacks -------------------------------------------

    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent& event) override;
    void ReportLatency() override;
    bool ChangeEditorSize(const MEditorSize& size) override;

protected:
    // The SDK's automated set, which tells the host.
    void SendValue(int32_t index, double value) override;
    bool HasEditGestures() const noexcept override { return false; }

private:
    void Construct();
    void PerformProcessing(float** inputs, float** outputs, VstInt32 frames, bool replacing);
    void ReadTransport(VstInt32 frames);
    // The plug-in object's set-up with the host's sample rate and block size.
    void InitPluginProcessing();
    void DeliverMIDIInput(MBlockSetup& setup);
    void DeliverMIDIOutput();
    bool GetPinProperties(VstInt32 index, VstPinProperties* properties, bool input);

public:
    // MIDI events lost because their queue was full.
    uint32_t GetDroppedMIDIInputCount() const noexcept { return fMIDIInput.GetDroppedCount(); }
    uint32_t GetDroppedMIDIOutputCount() const noexcept { return fMIDIOutput.GetDroppedCount(); }

private:
    MBuffer fChunk;
    // The host's events for the next block and the plug-in's for the host:
    // lock-free, whichever threads fill them.
    MBoundedQueueT<VstMidiEvent> fMIDIInput{kMIDIRoom};
    MBoundedQueueT<VstMidiEvent> fMIDIOutput{kMIDIRoom};
    // One block's output taken from its queue (audio thread only) and the
    // event record handed to the host, both with room for a full queue.
    MArray<VstMidiEvent> fMIDIOutputTaken;
    std::unique_ptr<char[]> fMIDIOutputBlock;
    int32_t fHostInputChannels = 0;
    int32_t fHostOutputChannels = 0;
    uint8_t fFullArrangement = 1;
    // Whether the host said it cannot send time information.
    bool fHostSendsTimeInfo = true;
};

// The editor a VST 2 host talks to: it asks the plug-in object for its
// editor window, reports its size and embeds it in the host's view. On
// Linux the view is an X11 window id, kept opaque.
class MAudioPluginVSTAdapter::MEditor : public AEffEditor {
public:
    explicit MEditor(MAudioPluginVSTAdapter* adapter) noexcept;
    // An editor still open ends its driving first.
    ~MEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parent) override;
    void close() override;
    void idle() override;
    bool onKeyDown(VstInt32, VstInt32, VstInt32) override { return false; }
    bool onKeyUp(VstInt32, VstInt32, VstInt32) override { return false; }
    virtual void OnIdle() {}

private:
    MAudioPluginVSTAdapter* fAdapter;
    // Between open and close the GUI is driven: by the host's idle calls
    // while it makes them, else by the GUI's own timer thread.
    bool fDriving = false;
    // The size the host was last told (none before the first getRect).
    MEditorSize fReportedSize{-1, -1};
};

}  // namespace Vst2
