// Stands in for the parts of the AAX SDK an effect-parameters object, its editor and its description call (the parameter manager with bool and float parameters, the packet dispatcher, chunks, controller, transport, MIDI nodes, the editor base and the description interfaces); leaves out the real taper and display mathematics beyond linear and binary, the SDK's own chunks, host contexts, the ACF entry points and every interface the adapter does not call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CParamID = const char*;
using AAX_CFieldIndex = int32_t;
using AAX_EStemFormat = int32_t;

// Success is zero, and every failure code declared here is negative.
constexpr AAX_Result AAX_SUCCESS = 0;
// The two failure codes the adapter answers.
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
constexpr AAX_Result AAX_ERROR_CHUNK_LOAD = -20008;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20010;

// Stem formats: the layout's number in the high 16 bits, its channel count
// in the low ones.
constexpr AAX_EStemFormat AAX_eStemFormat_None = -100 * 65536;
// The channel count is the format's low 16 bits; for example, Stereo, 0x10002, splits into layout
// 1 with 2 channels.
constexpr AAX_EStemFormat AAX_eStemFormat_Mono = 0x00001;
constexpr AAX_EStemFormat AAX_eStemFormat_Stereo = 0x10002;
constexpr AAX_EStemFormat AAX_eStemFormat_LCR = 0x20003;
constexpr AAX_EStemFormat AAX_eStemFormat_LCRS = 0x30004;
// Quad and LCRS both carry 4 channels and differ only in the layout number in the high bits.
constexpr AAX_EStemFormat AAX_eStemFormat_Quad = 0x40004;
constexpr AAX_EStemFormat AAX_eStemFormat_5_0 = 0x50005;
constexpr AAX_EStemFormat AAX_eStemFormat_5_1 = 0x60006;
// 6_0 shares its six channels with 5_1; only the high 16 bits tell them apart.
constexpr AAX_EStemFormat AAX_eStemFormat_6_0 = 0x70006;
constexpr AAX_EStemFormat AAX_eStemFormat_6_1 = 0x80007;
constexpr AAX_EStemFormat AAX_eStemFormat_7_0_SDDS = 0x90007;
constexpr AAX_EStemFormat AAX_eStemFormat_7_1_SDDS = 0xa0008;
constexpr AAX_EStemFormat AAX_eStemFormat_7_0_DTS = 0xb0007;
constexpr AAX_EStemFormat AAX_eStemFormat_7_1_DTS = 0xc0008;

// Packs four characters big-endian, with the first in the top byte: 'a','b','c','d' gives
// 0x61626364. The uint8_t cast comes first so that a negative char fills only its own byte (0xFF)
// instead of sign-extending across the higher bytes.
constexpr AAX_CTypeID AAX_FourCharacters(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// --- Parameters --------------------------------------------------------------------

template <class T>
struct AAX_CBinaryTaperDelegate {
    // Any nonzero value normalises to 1.0, and only a zero value gives 0.0.
    double Normalize(T value) const { return value ? 1.0 : 0.0; }
};
template <class T>
struct AAX_CBinaryDisplayDelegate {
    // The texts are copied into std::string members, so the delegate does not depend on the
    // caller's pointers; passing a null pointer here is undefined.
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : falseText(falseText), trueText(trueText) {}
    std::string falseText;
    std::string trueText;
};
template <class T, int32_t RealPrecision>
struct AAX_CLinearTaperDelegate {
    AAX_CLinearTaperDelegate(T minimum, T maximum) : minimum(minimum), maximum(maximum) {}
    double Normalize(T value) const
    {
        // Maps minimum to 0 and maximum to 1 linearly. For example, with 20 .. 20000, the value
        // 10010 gives 9990 / 19980 = 0.5. Values outside the range land outside 0 .. 1 because
        // nothing clamps them, and an empty or reversed range gives 0.0 instead of dividing by
        // zero.
        return maximum > minimum ? (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum) : 0.0;
    }
    T minimum;
    T maximum;
};
template <class T, uint32_t Precision, uint32_t SpaceAfter>
struct AAX_CNumberDisplayDelegate {};

// One host parameter as the parameter manager holds it: its value is
// normalised.
class AAX_IParameter {
public:
    // The default must already be normalised; the current value starts equal to it.
    AAX_IParameter(const char* id, const char* name, double defaultValue, bool automatable)
        : fID(id), fName(name), fDefault(defaultValue), fValue(defaultValue), fAutomatable(automatable)
    {
    }
    virtual ~AAX_IParameter() = default;
    const std::string& Identifier() const { return fID; }
    const std::string& Name() const { return fName; }
    double GetNormalizedDefaultValue() const { return fDefault; }
    double GetNormalizedValue() const { return fValue; }
    // Stores the value without clamping it or rounding it to the number of steps.
    void SetNormalizedValue(double value) { fValue = value; }
    bool Automatable() const { return fAutomatable; }
    void SetNumberOfSteps(uint32_t steps) { fSteps = steps; }
    uint32_t GetNumberOfSteps() const { return fSteps; }
    void SetType(int32_t type) { fType = type; }
    int32_t GetType() const { return fType; }
    // The display texts of a binary parameter (false, true); empty otherwise.
    std::string fFalseText;
    std::string fTrueText;

private:
    std::string fID;
    std::string fName;
    double fDefault;
    double fValue;
    bool fAutomatable;
    // These defaults hold until SetNumberOfSteps or SetType change them; the constructor never
    // sets them.
    uint32_t fSteps = 128;
    int32_t fType = 1;
};

template <class T>
class AAX_CParameter : public AAX_IParameter {
public:
    template <class Taper, class Display>
    AAX_CParameter(const char* id, const char* name, T defaultValue, const Taper& taper, const Display& display,
                   bool automatable)
        : AAX_IParameter(id, name, taper.Normalize(defaultValue), automatable)
    {
        // The C++20 requires-expression is checked at compile time: only a display delegate with a
        // falseText member, such as the binary one, fills the texts, and every other parameter
        // keeps them empty.
        if constexpr (requires { display.falseText; }) {
            fFalseText = display.falseText;
            fTrueText = display.trueText;
        }
    }
};

class AAX_CParameterManager {
public:
    // The manager takes ownership of the raw pointer and deletes it with itself; the order of
    // addition becomes the index order used by GetParameter.
    void AddParameter(AAX_IParameter* parameter) { fParameters.emplace_back(parameter); }
    AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
    int32_t NumParameters() const { return static_cast<int32_t>(fParameters.size()); }
    // There is no bounds check: the index must be in 0 .. NumParameters() - 1.
    AAX_IParameter* GetParameter(int32_t index) const { return fParameters[static_cast<size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<AAX_IParameter>> fParameters;
};

// Packets the host posts to algorithm fields when a parameter changes.
class AAX_CPacketDispatcher {
public:
    struct Registration {
        // The identifier is held as a copy, so the caller's string need not outlive the
        // registration.
        std::string parameter;
        AAX_CFieldIndex field;
    };
    // Only records the pair: duplicates are kept, and Registrations() returns them in the order
    // they were registered.
    void RegisterPacket(AAX_CParamID parameter, AAX_CFieldIndex field) { fRegistrations.push_back({parameter, field}); }
    const std::vector<Registration>& Registrations() const { return fRegistrations; }

private:
    std::vector<Registration> fRegistrations;
};

// --- The host ------------------------------------------------------------------------

class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* rate) const = 0;
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
    // The automation delegate: gestures and recorded values.
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
    // SetParameterNormalizedValue calls this after storing the new value, but only while a
    // controller is set.
    virtual void ParameterValueSet(AAX_CParamID id, double value) = 0;
};

class AAX_ITransport {
public:
    virtual ~AAX_ITransport() = default;
    // Each query writes through its out-pointer and reports success or failure in its AAX_Result.
    virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const = 0;
    virtual AAX_Result GetCurrentTempo(double* tempo) const = 0;
    virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTicks, int64_t* endTicks) const = 0;
};

// --- Chunks ---------------------------------------------------------------------------

struct AAX_SPlugInChunkHeader {
    // Counts only the data bytes that follow the header, not the header itself.
    int32_t fSize = 0;  // bytes of data
    int32_t fVersion = 0;
    AAX_CTypeID fManufacturerID = 0;
    AAX_CTypeID fProductID = 0;
    AAX_CTypeID fPlugInID = 0;
    AAX_CTypeID fChunkID = 0;
    // A fixed 32-byte field that is zero-filled by default.
    char fName[32] = {};
};
// The header followed by the data; hosts allocate the header and fSize bytes.
struct AAX_SPlugInChunk : AAX_SPlugInChunkHeader {
    // The data starts directly after the 56-byte header (six 4-byte fields plus the 32-byte name)
    // in the same allocation, so this is valid only for a chunk allocated with the header plus
    // fSize bytes.
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + sizeof(AAX_SPlugInChunkHeader); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(AAX_SPlugInChunkHeader); }
};

// --- MIDI ------------------------------------------------------------------------------

struct AAX_CMidiPacket {
    uint32_t mTimestamp = 0;
    // Gives how many of the four mData bytes the message uses.
    uint32_t mLength = 0;
    uint8_t mData[4] = {};
    bool mIsImmediate = false;
    uint8_t mPadding[3] = {};
};
// Pins the 4 + 4 + 4 + 1 + 3 byte layout, so any added or resized field breaks the build instead
// of changing the size.
static_assert(sizeof(AAX_CMidiPacket) == 16);

struct AAX_CMidiStream {
    uint32_t mBufferSize = 0;
    AAX_CMidiPacket* mBuffer = nullptr;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    // Takes a non-const packet pointer and reports the outcome as an AAX_Result.
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
};

// --- The effect-parameters object ---------------------------------------------------------

enum AAX_EUpdateSource : int32_t { AAX_eUpdateSource_Unspecified = 0, AAX_eUpdateSource_Chunk = 2 };

class AAX_CEffectParameters {
public:
    virtual ~AAX_CEffectParameters() = default;

    // The host's initialisation; ends in EffectInit.
    AAX_Result Initialize(AAX_IController* controller, AAX_ITransport* transport);

    // Every getter here writes its output only when the lookup succeeds.
    virtual AAX_Result GetParameterName(AAX_CParamID id, std::string* name) const;
    virtual AAX_Result GetParameterNameOfLength(AAX_CParamID id, std::string* name, int32_t length) const;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const;
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, std::string* text,
                                                   int32_t maxLength) const;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const;
    // Sets the value and tells the host (which records it while touched).
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value);
    virtual AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double delta);
    // The host applies a value (automation playback, a control surface).
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source);
    // By default, all of the chunk calls report that there are no chunks, and ResetFieldData does
    // nothing.
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const;
    virtual AAX_Result GetNumberOfChunks(int32_t* count) const;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk);

    // Both accessors return null until Initialize has stored the host's pointers.
    AAX_IController* Controller() const { return fController; }
    AAX_ITransport* Transport() const { return fTransport; }
    // Subclasses also reach the manager directly through the protected member; the manager owns
    // every parameter added to it.
    AAX_CParameterManager& ParameterManager() { return fParameterManager; }
    AAX_CPacketDispatcher& PacketDispatcher() { return fPacketDispatcher; }

protected:
    // Initialize returns this result; the default always succeeds.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    AAX_Result TouchParameter(AAX_CParamID id);
    AAX_Result ReleaseParameter(AAX_CParamID id);

    AAX_CParameterManager fParameterManager;
    AAX_CPacketDispatcher fPacketDispatcher;

private:
    // The pointers are not owned: the defaulted destructor leaves them untouched.
    AAX_IController* fController = nullptr;
    AAX_ITransport* fTransport = nullptr;
};

// --- The editor ---------------------------------------------------------------------------

struct AAX_Point {
    // Brace initialisation fills vert before horz, so {300, 500} means 300 high and 500 wide.
    float vert = 0.0f;
    float horz = 0.0f;
};

constexpr int32_t AAX_eViewContainer_Type_NSView = 1;

class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0;
    virtual void* GetPtr() = 0;
    // The size is passed by non-const reference.
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};

class AAX_CEffectGUI {
public:
    virtual ~AAX_CEffectGUI() = default;
    // What the host links before it asks for the view.
    void SetEffectParameters(AAX_CEffectParameters* parameters) { fEffectParameters = parameters; }
    void SetViewContainer(AAX_IViewContainer* container) { fViewContainer = container; }
    // The linked objects are not owned, and both accessors return null until the host links them.
    AAX_CEffectParameters* GetEffectParameters() const { return fEffectParameters; }
    AAX_IViewContainer* GetViewContainer() const { return fViewContainer; }

    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
    virtual AAX_Result SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t colour) = 0;
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;

private:
    AAX_CEffectParameters* fEffectParameters = nullptr;
    AAX_IViewContainer* fViewContainer = nullptr;
};

// --- Descriptions --------------------------------------------------------------------------

using AAX_CProcPtrID = int32_t;
using AAX_CProcessProc = void (*)(void* const instancesBegin[], const void* instancesEnd);

// The properties a component's property map carries.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_Second = 14,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_UsesTransport = 304,
};

// Port and node kinds of a component's algorithm context.
constexpr int32_t AAX_eDataInPortType_Buffered = 1;
constexpr int32_t AAX_eMIDINodeType_LocalInput = 0;
constexpr int32_t AAX_eMIDINodeType_LocalOutput = 1;
// All 16 low bits are set, one for each of the 16 MIDI channels.
constexpr uint32_t AAX_eMIDIChannelMask_All = 0xffff;
constexpr int32_t AAX_ePrivateDataOptions_DefaultOptions = 0;

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    // Returns a bool, unlike the AAX_Result of the other describing calls.
    virtual bool AddProperty(int32_t property, int32_t value) = 0;
};

class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat format, const char* name) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) = 0;
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    // The initialise and background procedures are passed as untyped pointers.
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                             void* initialise, void* background) = 0;
};

class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_Result AddProcPtr(void* procedure, AAX_CProcPtrID id) = 0;
};

class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    // The effect is registered under its identifier string together with its descriptor.
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
