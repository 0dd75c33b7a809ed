// Stands in for the VST 3 SDK's interface headers (pluginterfaces): our own declarations of the interfaces, structures and constants a Linux VST3 module and its host exchange, written from the binary interface (vtable order, identifiers, layouts); the SDK's helper classes, Windows/macOS variants and the interfaces this library neither implements nor calls are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using TUID = char[16];
using FIDString = const char*;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using String128 = char16_t[128];

// kResultTrue and kResultOk share the value 0, so a yes answer and plain success are the same
// code, and kResultFalse (1) is the usual no. kNoInterface is the only negative value here.
enum : tresult {
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
    kNoInterface = -1,
};

// An interface identifier as the SDK writes it (four 32-bit words); on Linux
// the 16 bytes in memory are the words, most significant byte first.
struct InterfaceID {
    // The identifier's 16 bytes in the order they are compared against a host's TUID. There is no
    // other member, so the struct is exactly these bytes.
    uint8_t bytes[16];

    // Each word is stored most significant byte first, and the four words follow one another. For
    // example, 0x22888DDB becomes the bytes 0x22, 0x88, 0x8D, 0xDB. The whole identifier is built
    // at compile time.
    constexpr InterfaceID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
        : bytes{uint8_t(l1 >> 24), uint8_t(l1 >> 16), uint8_t(l1 >> 8), uint8_t(l1),
                uint8_t(l2 >> 24), uint8_t(l2 >> 16), uint8_t(l2 >> 8), uint8_t(l2),
                uint8_t(l3 >> 24), uint8_t(l3 >> 16), uint8_t(l3 >> 8), uint8_t(l3),
                uint8_t(l4 >> 24), uint8_t(l4 >> 16), uint8_t(l4 >> 8), uint8_t(l4)}
    {
    }
    // A null pointer never matches and is never read. Otherwise all 16 bytes must be equal.
    bool Matches(const void* other) const noexcept { return other != nullptr && std::memcmp(bytes, other, 16) == 0; }
    // The bytes as a char pointer, the form that TUID and FIDString parameters take. This lets an
    // identifier be handed to queryInterface or createInstance directly.
    const char* Data() const noexcept { return reinterpret_cast<const char*>(bytes); }
};

// No interface has a virtual destructor: it would take vtable slots.
#define VST3_INTERFACE(Name, l1, l2, l3, l4) static constexpr InterfaceID iid{l1, l2, l3, l4};

// The three methods below take the first three vtable slots of every interface in this header, in
// this order. The class holds no data.
class FUnknown {
public:
    VST3_INTERFACE(FUnknown, 0x00000000, 0x00000000, 0xC0000000, 0x00000046)
    virtual tresult queryInterface(const TUID iid, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

// Each derived interface appends its methods after its base's slots. Reordering or inserting a
// method would shift every later slot that the other side calls by position.
class IPluginBase : public FUnknown {
public:
    VST3_INTERFACE(IPluginBase, 0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625)
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// --- Factory -------------------------------------------------------------------

struct PFactoryInfo {
    // The flags other than kNoFlags are single bits, so they combine with OR; for example,
    // kClassesDiscardable | kUnicode is 17.
    enum : int32_t { kNoFlags = 0, kClassesDiscardable = 1, kLicenseCheck = 2, kComponentNonDiscardable = 8, kUnicode = 16 };
    char vendor[64];
    char url[256];
    char email[128];
    // flags follows the three fixed text fields, so it sits at 64 + 256 + 128 = 448 bytes, giving
    // a size of 452.
    int32_t flags;
};

struct PClassInfo {
    // kManyInstances is the largest int32_t value and goes in cardinality.
    enum : int32_t { kManyInstances = 0x7FFFFFFF };
    // The class identifier as 16 raw bytes, the same form createInstance receives as cid.
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

// The first five fields repeat PClassInfo's layout, so they take the first 116 bytes.
struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    // The name and the three later text fields are char16 here, which doubles their size compared
    // with PClassInfo2. This shifts classFlags and every field after it.
    char16 name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    VST3_INTERFACE(IPluginFactory, 0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F)
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    // cid and iid are 16 raw bytes each.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** object) = 0;
};

// Appends getClassInfo2 after IPluginFactory's four methods. A caller holding only IPluginFactory
// reaches it through queryInterface with this iid.
class IPluginFactory2 : public IPluginFactory {
public:
    VST3_INTERFACE(IPluginFactory2, 0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB)
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

// getClassInfoUnicode comes before setHostContext in the vtable, and both follow IPluginFactory2's
// slots.
class IPluginFactory3 : public IPluginFactory2 {
public:
    VST3_INTERFACE(IPluginFactory3, 0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931)
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// --- Host side ---------------------------------------------------------------------

class IHostApplication : public FUnknown {
public:
    VST3_INTERFACE(IHostApplication, 0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5)
    virtual tresult getName(String128 name) = 0;
    // The TUID parameters decay to char pointers, so they take the same 16 raw bytes as
    // IPluginFactory::createInstance.
    virtual tresult createInstance(TUID cid, TUID iid, void** object) = 0;
};

class IBStream : public FUnknown {
public:
    VST3_INTERFACE(IBStream, 0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B)
    enum : int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    // read and write report the number of bytes actually moved through their last pointer.
    virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* pos) = 0;
};

class IComponentHandler : public FUnknown {
public:
    VST3_INTERFACE(IComponentHandler, 0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6)
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};

// Each flag is a single bit, so several combine; for example, kIoChanged | kLatencyChanged is 10.
enum RestartFlags : int32_t {
    kReloadComponent = 1,
    kIoChanged = 2,
    kParamValuesChanged = 4,
    kLatencyChanged = 8,
};

// --- Component and processing ---------------------------------------------------------

enum MediaTypes : int32_t { kAudio = 0, kEvent = 1 };
// The enumerator values are the raw int32_t values passed across the interface.
enum BusDirections : int32_t { kInput = 0, kOutput = 1 };
enum BusTypes : int32_t { kMain = 0, kAux = 1 };
enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
constexpr uint32_t kNoTail = 0;
// kInfiniteTail is the largest uint32_t value, and kNoTail is zero.
constexpr uint32_t kInfiniteTail = 0xFFFFFFFF;

namespace SpeakerArr {
// Arrangements are bit masks, and GetChannelCount counts their set bits. kEmpty gives 0, kMono 1,
// kStereo 2, k51 6, k71Cine 8, and k80Music (0x737, 3 + 2 + 3 bits) gives 8.
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = 1ull << 19;
constexpr SpeakerArrangement kStereo = 0x3;
constexpr SpeakerArrangement k51 = 0x3F;
constexpr SpeakerArrangement k71Cine = 0xFF;
constexpr SpeakerArrangement k80Music = 0x737;
}  // namespace SpeakerArr

struct BusInfo {
    // These are single bits, combined with OR in flags.
    enum : uint32_t { kDefaultActive = 1, kIsControlVoltage = 2 };
    int32_t mediaType;
    int32_t direction;
    int32_t channelCount;
    String128 name;
    int32_t busType;
    uint32_t flags;
};

struct RoutingInfo {
    int32_t mediaType;
    int32_t busIndex;
    int32_t channel;
};

class IComponent : public IPluginBase {
public:
    VST3_INTERFACE(IComponent, 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(int32_t mode) = 0;
    virtual int32_t getBusCount(int32_t type, int32_t dir) = 0;
    virtual tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(int32_t type, int32_t dir, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    // Both pointers share one slot, so a caller must use the member that matches the symbolic
    // sample size: kSample32 for float, kSample64 for double.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct ProcessContext {
    // Single bits, combined with OR in state.
    enum StatesAndFlags : uint32_t {
        kPlaying = 0x2,
        kCycleActive = 0x4,
        kRecording = 0x8,
        kSystemTimeValid = 0x100,
        kProjectTimeMusicValid = 0x200,
        kTempoValid = 0x400,
        kBarPositionValid = 0x800,
        kCycleValid = 0x1000,
        kTimeSigValid = 0x2000,
        kSmpteValid = 0x4000,
        kClockValid = 0x8000,
        kContTimeValid = 0x20000,
        kChordValid = 0x40000,
    };
    uint32_t state;
    double sampleRate;
    int64_t projectTimeSamples;
    int64_t systemTime;
    int64_t continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    uint8_t chordKeyNote;
    uint8_t chordRootNote;
    int16_t chordMask;
    int32_t smpteOffsetSubframes;
    uint32_t frameRateFramesPerSecond;
    uint32_t frameRateFlags;
    int32_t samplesToNextClock;
};

struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning;
    float velocity;
    int32_t length;
    int32_t noteId;
};

struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t noteId;
    float tuning;
};

struct DataEvent {
    uint32_t size;
    uint32_t type;
    const uint8_t* bytes;
};

struct Event {
    // type holds one of EventTypes and tells which union member the event fills. A type without a
    // member of its own can still be carried in payload.
    enum EventTypes : uint16_t { kNoteOnEvent = 0, kNoteOffEvent = 1, kDataEvent = 2, kPolyPressureEvent = 3 };
    enum EventFlags : uint16_t { kIsLive = 1 };
    int32_t busIndex;
    int32_t sampleOffset;
    double ppqPosition;
    uint16_t flags;
    // The header takes 4 + 4 + 8 + 2 + 2 = 20 bytes. It is padded to 24 because DataEvent's
    // pointer needs 8-byte alignment, so the union starts at 24.
    uint16_t type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        // payload fixes the union at 24 bytes, more than NoteOnEvent's 20, which brings
        // sizeof(Event) to 48.
        uint8_t payload[24];
    };
};

class IParamValueQueue : public FUnknown {
public:
    VST3_INTERFACE(IParamValueQueue, 0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA)
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    // getPoint returns the offset and value through references, and addPoint returns the new
    // point's position through index.
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

class IParameterChanges : public FUnknown {
public:
    VST3_INTERFACE(IParameterChanges, 0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D)
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    // addParameterData returns the queue for the id and reports the queue's position through
    // index.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};

class IEventList : public FUnknown {
public:
    VST3_INTERFACE(IEventList, 0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44)
    virtual int32_t getEventCount() = 0;
    virtual tresult getEvent(int32_t index, Event& e) = 0;
    // addEvent takes a non-const reference.
    virtual tresult addEvent(Event& e) = 0;
};

// inputs and outputs are paired with numInputs and numOutputs. The parameter-change and event
// pointers come in input/output pairs.
struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
    VST3_INTERFACE(IAudioProcessor, 0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D)
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                       int32_t numOuts) = 0;
    virtual tresult getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

// --- Controller --------------------------------------------------------------------------

struct ParameterInfo {
    // Each flag except kNoFlags is a single bit combined with OR in flags. kIsProgramChange and
    // kIsBypass sit far above the low bits.
    enum ParameterFlags : int32_t {
        kNoFlags = 0,
        kCanAutomate = 1,
        kIsReadOnly = 2,
        kIsWrapAround = 4,
        kIsList = 8,
        kIsHidden = 16,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    int32_t unitId;
    int32_t flags;
};

// kRootUnitId is also the unit EditControllerEx1 starts with as its selected unit.
constexpr int32_t kRootUnitId = 0;
constexpr int32_t kNoParentUnitId = -1;
constexpr int32_t kNoProgramListId = -1;

struct UnitInfo {
    int32_t id;
    int32_t parentUnitId;
    String128 name;
    int32_t programListId;
};

struct ProgramListInfo {
    int32_t id;
    String128 name;
    int32_t programCount;
};

struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// This forward declaration is needed because IPlugView::setFrame names IPlugFrame before it is
// defined below.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    VST3_INTERFACE(IPlugView, 0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29)
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // The type string names the kind of parent handle, such as kPlatformTypeX11EmbedWindowID for a
    // Linux host.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    // Both size methods pass the rectangle by pointer.
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
public:
    VST3_INTERFACE(IPlugFrame, 0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3)
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

// The Linux host's run loop, which a view's frame (or the host context)
// offers: the plug-in's handlers run on the host's UI thread.
using FileDescriptor = int;
using TimerInterval = uint64_t; // milliseconds

class IEventHandler : public FUnknown {
public:
    VST3_INTERFACE(IEventHandler, 0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983)
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    VST3_INTERFACE(ITimerHandler, 0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9)
    virtual void onTimer() = 0;
};

class IRunLoop : public FUnknown {
public:
    VST3_INTERFACE(IRunLoop, 0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389)
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Unregistering takes only the handler pointer, with no descriptor or interval.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// The X11 embedding a Linux host asks for.
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
// The name a host passes to createView to ask for the editor.
constexpr const char* kEditorViewName = "editor";

// Deriving from IPluginBase puts initialize and terminate before setComponentState in the vtable.
class IEditController : public IPluginBase {
public:
    VST3_INTERFACE(IEditController, 0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E)
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, char16* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

// Derives directly from FUnknown. A class that inherits this interface alongside IEditController,
// as EditControllerEx1 does, therefore holds a separate vtable pointer for it. queryInterface must
// hand out the pointer of the matching base.
class IEditController2 : public FUnknown {
public:
    VST3_INTERFACE(IEditController2, 0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038)
    virtual tresult setKnobMode(int32_t mode) = 0;
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

class IMidiMapping : public FUnknown {
public:
    // The mapped parameter comes back through id.
    VST3_INTERFACE(IMidiMapping, 0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5)
    virtual tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t midiControllerNumber,
                                                ParamID& id) = 0;
};

class IConnectionPoint : public FUnknown {
public:
    // Declares only its identifier and no methods beyond FUnknown's, so it can be recognised in
    // queryInterface.
    VST3_INTERFACE(IConnectionPoint, 0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1)
};

class IUnitInfo : public FUnknown {
public:
    // Derives directly from FUnknown, like IEditController2, so it gets a vtable pointer of its
    // own in EditControllerEx1.
    VST3_INTERFACE(IUnitInfo, 0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1)
    virtual int32_t getUnitCount() = 0;
    virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(int32_t listId, int32_t programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(int32_t listId, int32_t programIndex, const char* attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(int32_t listId, int32_t programIndex) = 0;
    virtual tresult getProgramPitchName(int32_t listId, int32_t programIndex, int16_t midiPitch, String128 name) = 0;
    virtual int32_t getSelectedUnit() = 0;
    virtual tresult selectUnit(int32_t unitId) = 0;
    virtual tresult getUnitByBus(int32_t type, int32_t dir, int32_t busIndex, int32_t channel, int32_t& unitId) = 0;
    virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) = 0;
};

#undef VST3_INTERFACE

// --- Layouts checked against the binary interface ------------------------------------------

static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448);
// PClassInfo: 16 + 4 + 32 = 52 bytes put name at 52, and its 64 bytes give a size of 116.
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, name) == 52);
// PClassInfo2: classFlags at 116 puts subCategories at 120, vendor at 248 and version at 312. That
// gives sdkVersion at 376 and a size of 440.
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, sdkVersion) == 376);
// PClassInfoW: the 128-byte char16 name moves classFlags to 180 and subCategories to 184. Three
// char16 fields of 128 bytes each follow it, giving sdkVersion at 568 and a size of 696.
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, sdkVersion) == 568);
// BusInfo: three int32_t fields plus a 256-byte name put busType at 268 and flags at 272, for a
// size of 276.
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
// ProcessSetup: the three int32_t fields take 12 bytes, and sampleRate is aligned up to 16.
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
// AudioBusBuffers: numChannels is padded to 8 before the 64-bit silenceFlags, so the buffer
// pointers sit at 16.
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
// ProcessData: five int32_t fields take 20 bytes and are padded to 24 for inputs. The eight
// pointers then follow every 8 bytes, ending at 80.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, processContext) == 72);
// ProcessContext: state is padded to 8, and the doubles and int64_t fields run to 80. The
// time-signature fields sit at 80 and 84, the chord fields fill 88 to 91, and smpte sits at 92.
// frameRate sits at 96 and 100 and samplesToNextClock at 104. The total is padded from 108 to 112
// for 8-byte alignment.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, projectTimeMusic) == 40 &&
              offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
              offsetof(ProcessContext, chordKeyNote) == 88 && offsetof(ProcessContext, smpteOffsetSubframes) == 92 &&
              offsetof(ProcessContext, frameRateFramesPerSecond) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);
// NoteOnEvent: channel and pitch take 4 bytes, tuning sits at 4, velocity at 8, length at 12 and
// noteId at 16.
static_assert(sizeof(NoteOnEvent) == 20 && offsetof(NoteOnEvent, velocity) == 8 && offsetof(NoteOnEvent, noteId) == 16);
// NoteOffEvent: tuning comes last here, after noteId, unlike in NoteOnEvent.
static_assert(sizeof(NoteOffEvent) == 16 && offsetof(NoteOffEvent, noteId) == 8 && offsetof(NoteOffEvent, tuning) == 12);
// DataEvent: size and type take 8 bytes, so the pointer sits at 8.
static_assert(sizeof(DataEvent) == 16 && offsetof(DataEvent, bytes) == 8);
static_assert(sizeof(Event) == 48 && offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 &&
              offsetof(Event, noteOn) == 24);
// ParameterInfo: id plus three 256-byte strings put stepCount at 772. The double is aligned to
// 776, unitId follows at 784, flags at 788, and the size is 792.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, flags) == 788);
// UnitInfo: 4 + 4 + 256 puts programListId at 264. ProgramListInfo: 4 + 256 + 4 gives 264.
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(ProgramListInfo) == 264);
static_assert(sizeof(ViewRect) == 16 && offsetof(ViewRect, top) == 4);
// The interface holds only its vtable pointer, so any data member would fail this check.
static_assert(sizeof(FUnknown) == sizeof(void*));

}  // namespace Vst3
