#pragma once

#include <cstdint>
#include <vector>

#include "core/MBoundedQueue.h"
#include "core/MSynchronizer.h"
#include "formats/instance/MFormatAdapter.h"
#include "io/MMemoryStream.h"
#include "platform/aax/AAX.h"

class MAAXGUI;

// The algorithm context of every component, in field order.
struct MAAXAlgorithmContext {
    float** inputs;           // 0: audio inputs
    int32_t* sideChain;       // 1: side-chain index into the inputs (one channel), or null
    float** outputs;          // 2: audio outputs
    int32_t* bufferLength;    // 3
    int32_t* bypass;          // 4: master bypass packets
    AAX_IMIDINode* midiInput;   // 5
    AAX_IMIDINode* midiOutput;  // 6
    void* privateData;        // 7: 8 bytes, the adapter's address
};

enum MAAXField : AAX_CFieldIndex {
    kAAXFieldInputs = 0,
    kAAXFieldSideChain = 1,
    kAAXFieldOutputs = 2,
    kAAXFieldBufferLength = 3,
    kAAXFieldBypass = 4,
    kAAXFieldMIDIInput = 5,
    kAAXFieldMIDIOutput = 6,
    kAAXFieldPrivateData = 7,
};

// One plug-in object presented to an AAX host as its effect-parameters
// object: host parameters, the state chunk, processing with transport and
// MIDI, and the plug-in's automation, latency and MIDI output back. The
// adapter owns the plug-in object.
class MAudioPluginAAXAdapter : public AAX_CEffectParameters, public MFormatAdapter {
public:
    // The maker's state chunk, the same for every product of the family.
    static constexpr AAX_CTypeID kChunkID = AAX_FourCharacters('V', 'n', 't', 'l');
    static constexpr double kTicksPerQuarterNote = 960000.0;
    static constexpr const char* kBypassID = "MasterBypassID";

    // The factory the description registers: null when no plug-in object
    // could be made.
    static AAX_CEffectParameters* Create();
    // The process procedure: one call for every instance of a block.
    static void MAAXProcessCallback(void* const instancesBegin[], const void* instancesEnd);

    // Takes over the plug-in object with its instance count.
    explicit MAudioPluginAAXAdapter(MPluginInstance instance);
    ~MAudioPluginAAXAdapter() override;

    void SetEditorLink(MAAXGUI* editor) noexcept { fEditor = editor; }
    MAAXGUI* GetEditorLink() const noexcept { return fEditor; }
    int32_t GetInputChannels() const noexcept { return fInputChannels; }
    int32_t GetOutputChannels() const noexcept { return fOutputChannels; }

    // --- Host calls ---------------------------------------------------------------
    AAX_Result GetParameterName(AAX_CParamID id, std::string* name) const override;
    AAX_Result GetParameterNameOfLength(AAX_CParamID id, std::string* name, int32_t length) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, std::string* text,
                                           int32_t maxLength) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double delta) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;

    void PreparePlugin();
    void GetPlaybackInfo(int32_t samples);
    void Process(MAAXAlgorithmContext& context);

    // --- The plug-in object's callbacks -------------------------------------------
    void SendBypassAutomation(bool on) override;
    void GenerateMIDIEvent(const MMIDIEvent& event) override;
    void ReportLatency() override;
    bool ChangeEditorSize(const MEditorSize& size) override;

    // The channel count of an AAX stem format; 0 for one outside the table.
    static int32_t ChannelsOfStemFormat(AAX_EStemFormat format);

protected:
    AAX_Result EffectInit() override;
    // Through the SDK base, which tells the host (recorded while touched).
    void SendValue(int32_t index, double value) override;
    // Gestures as the host's touch and release of the parameter.
    void BeginGesture(int32_t index) override;
    void EndGesture(int32_t index) override;

private:
    // The plug-in's index of a parameter id, or -1 for the bypass.
    static int32_t IndexOf(AAX_CParamID id);
    // The same, throwing MException for an id that names no parameter.
    int32_t CheckedIndexOf(AAX_CParamID id) const;
    void BuildState() const;

    int32_t fBaseChunkCount = 0;
    mutable MMemoryStream fChunkCache;
    // The size told to the host by the last size query: a read-out never
    // writes more than the host made room for. -1 before any query.
    mutable int64_t fAnnouncedChunkSize = -1;
    int32_t fInputChannels = 0;
    int32_t fOutputChannels = 0;
    uint8_t fInitialised = 0;
    // The plug-in's MIDI for the host's next block: lock-free, whichever
    // thread made it; room made with the adapter (a full queue drops and
    // counts).
    MBoundedQueueT<AAX_CMidiPacket> fMIDIOutput{kMIDIRoom};
    MAAXGUI* fEditor = nullptr;
};
