// Stands in for the Audio Unit base classes (AUBase, AUMIDIBase, MusicDeviceBase with their I/O elements), AUEventListenerNotify, the host callbacks and GetComponentInfo, as far as a music-device adapter calls them; leaves out the component dispatch, property listeners beyond PropertyChanged, render notifications, presets, parameter storage and every property the adapter does not answer itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiounit/CFTypes.h"
#include "platform/system/System.h"

typedef uint32_t OSType;
using UInt32 = uint32_t;
using AudioUnitPropertyID = uint32_t;
using AudioUnitScope = uint32_t;
using AudioUnitElement = uint32_t;
using AudioUnitParameterID = uint32_t;
using AudioUnitRenderActionFlags = uint32_t;

constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
constexpr OSStatus kAudioUnitErr_InvalidFile = -10871;
constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;

constexpr AudioUnitScope kAudioUnitScope_Global = 0;
constexpr AudioUnitScope kAudioUnitScope_Input = 1;
constexpr AudioUnitScope kAudioUnitScope_Output = 2;

constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;
constexpr AudioUnitPropertyID kAudioUnitProperty_TailTime = 20;
constexpr AudioUnitPropertyID kAudioUnitProperty_BypassEffect = 21;
constexpr AudioUnitPropertyID kAudioUnitProperty_InPlaceProcessing = 29;
constexpr AudioUnitPropertyID kAudioUnitProperty_CocoaUI = 31;
constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterStringFromValue = 33;
constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterIDName = 34;
constexpr AudioUnitPropertyID kAudioUnitProperty_AUHostIdentifier = 46;
constexpr AudioUnitPropertyID kAudioUnitProperty_MIDIOutputCallbackInfo = 47;
constexpr AudioUnitPropertyID kAudioUnitProperty_MIDIOutputCallback = 48;

constexpr UInt32 kAudioUnitRenderAction_OutputIsSilence = 1u << 4;

constexpr OSType kAudioFormatLinearPCM = 0x6c70636d;  // 'lpcm'
constexpr UInt32 kAudioFormatFlagIsFloat = 1u << 0;
constexpr UInt32 kAudioFormatFlagIsPacked = 1u << 3;
constexpr UInt32 kAudioFormatFlagIsNonInterleaved = 1u << 5;

// Default-constructed, this is 44.1 kHz stereo 32-bit float non-interleaved, which is also every
// new element's format. The byte counts are per channel because each non-interleaved buffer holds
// one channel.
struct AudioStreamBasicDescription {
    double mSampleRate = 44100.0;
    OSType mFormatID = kAudioFormatLinearPCM;
    UInt32 mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    UInt32 mBytesPerPacket = 4;
    UInt32 mFramesPerPacket = 1;
    UInt32 mBytesPerFrame = 4;
    UInt32 mChannelsPerFrame = 2;
    UInt32 mBitsPerChannel = 32;
};

// The canonical 32-bit float, non-interleaved format of the given width.
AudioStreamBasicDescription MakeCommonFloatFormat(double sampleRate, UInt32 channels);
// True for any rate or width, so a caller must check the channel count separately.
bool IsCommonFloatFormat(const AudioStreamBasicDescription& format);

// In the non-interleaved float format a buffer carries one channel, and its byte size is four
// times its frame count.
struct AudioBuffer {
    UInt32 mNumberChannels = 1;
    UInt32 mDataByteSize = 0;
    void* mData = nullptr;
};

// Sets the fixed array size of every AudioBufferList. mNumberBuffers says how many leading entries
// are valid, and Allocate never fills more than this many.
constexpr UInt32 kAudioBufferListCapacity = 8;
struct AudioBufferList {
    UInt32 mNumberBuffers = 0;
    AudioBuffer mBuffers[kAudioBufferListCapacity];
};

struct AudioTimeStamp {
    double mSampleTime = 0.0;
};

struct AUChannelInfo {
    int16_t inChannels;
    int16_t outChannels;
};

constexpr UInt32 kAudioUnitParameterFlag_CFNameRelease = 1u << 4;
constexpr UInt32 kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21;
constexpr UInt32 kAudioUnitParameterFlag_HasCFNameString = 1u << 27;
constexpr UInt32 kAudioUnitParameterFlag_IsElementMeta = 1u << 29;
constexpr UInt32 kAudioUnitParameterFlag_IsReadable = 1u << 30;
constexpr UInt32 kAudioUnitParameterFlag_IsWritable = 1u << 31;

constexpr UInt32 kAudioUnitParameterUnit_Boolean = 2;
constexpr UInt32 kAudioUnitParameterUnit_CustomUnit = 26;

// The name must fit the fixed 52-byte buffer with its terminator, and flags combines the parameter
// flag bits above.
struct AudioUnitParameterInfo {
    char name[52] = {};
    CFStringRef unitName = nullptr;
    UInt32 clumpID = 0;
    CFStringRef cfNameString = nullptr;
    UInt32 unit = 0;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float defaultValue = 0.0f;
    UInt32 flags = 0;
};

// The caller fills the ID and value pointer, and the unit answers in outString.
struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID = 0;
    const float* inValue = nullptr;
    CFStringRef outString = nullptr;
};

// The caller fills inID and inDesiredLength, and the unit answers in outName.
struct AudioUnitParameterIDName {
    AudioUnitParameterID inID = 0;
    int32_t inDesiredLength = 0;
    CFStringRef outName = nullptr;
};

struct AUNumVersion {
    uint8_t nonRelRev = 0;
    uint8_t stage = 0;
    uint8_t minorAndBugRev = 0;
    uint8_t majorRev = 0;
};

struct AUHostIdentifier {
    CFStringRef hostName = nullptr;
    AUNumVersion hostVersion;
};

struct AudioUnitCocoaViewInfo {
    CFURLRef mCocoaAUViewBundleLocation = nullptr;
    CFStringRef mCocoaAUViewClass[1] = {nullptr};
};

// argCount defaults to 2, the number of float fields that follow.
struct MusicDeviceNoteParams {
    UInt32 argCount = 2;
    float mPitch = 0.0f;
    float mVelocity = 0.0f;
};

// length tells how many of the 256 data bytes are used.
struct MIDIPacket {
    uint64_t timeStamp = 0;
    uint16_t length = 0;
    uint8_t data[256] = {};
};

// numPackets is kept apart from the vector's size, so a producer must keep both in step.
struct MIDIPacketList {
    UInt32 numPackets = 0;
    std::vector<MIDIPacket> packet;
};

using AUMIDIOutputCallback = OSStatus (*)(void* userData, const AudioTimeStamp* timeStamp, UInt32 midiOutNum,
                                          const MIDIPacketList* packets);
// Pairs the host's MIDI output function with the context pointer passed back to it as userData.
struct AUMIDIOutputCallbackStruct {
    AUMIDIOutputCallback midiOutputCallback = nullptr;
    void* userData = nullptr;
};

class AUBase;

// Names one parameter by unit, ID, scope and element; mAudioUnit is a plain pointer that owns
// nothing.
struct AudioUnitParameter {
    AUBase* mAudioUnit = nullptr;
    AudioUnitParameterID mParameterID = 0;
    AudioUnitScope mScope = 0;
    AudioUnitElement mElement = 0;
};

enum AudioUnitEventType : UInt32 {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
};

struct AudioUnitEvent {
    AudioUnitEventType mEventType = kAudioUnitEvent_ParameterValueChange;
    AudioUnitParameter mParameter;
};

// Delivered to the process's event hook (a host installs one).
OSStatus AUEventListenerNotify(void* listener, void* sender, const AudioUnitEvent* event);
using AUEventHook = std::function<void(const AudioUnitEvent&)>;
// Replaces the one process-wide hook, and an empty function turns delivery off.
void SetAUEventHook(AUEventHook hook);

struct ComponentDescription {
    OSType componentType = 0;
    OSType componentSubType = 0;
    OSType componentManufacturer = 0;
};

// One bus of either scope: its stream format, its name and, for the
// render, its buffers (an input pulls them from the host's source).
class AUIOElement {
public:
    using InputSource = std::function<OSStatus(AudioBufferList& buffers, UInt32 frames)>;

    const AudioStreamBasicDescription& GetStreamFormat() const { return fFormat; }
    void SetStreamFormat(const AudioStreamBasicDescription& format) { fFormat = format; }
    // Read from the stream format, so SetStreamFormat decides how many buffers the next allocation
    // makes.
    UInt32 NumberChannels() const { return fFormat.mChannelsPerFrame; }
    void SetName(const std::string& name) { fName = name; }
    const std::string& GetName() const { return fName; }

    // Input side: the host's connection or render callback.
    void SetInputSource(InputSource source) { fSource = std::move(source); }
    // True once a non-empty source has been set.
    bool IsActive() const { return static_cast<bool>(fSource); }
    // Fails with no connection when no source is set. Otherwise it sizes the element's own buffers
    // to frames and lets the source fill them.
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames);

    // Output side: buffers of its own unless another list was set.
    bool WillAllocateBuffer() const { return fExternal == nullptr; }
    // Only the address is kept, so the list must outlive every render that uses it. From then on
    // PrepareBuffer allocates nothing.
    void SetBufferList(AudioBufferList& list) { fExternal = &list; }
    void PrepareBuffer(UInt32 frames);
    // The outside list wins once set, and otherwise the element's own list is used.
    AudioBufferList& GetBufferList() { return fExternal != nullptr ? *fExternal : fOwn; }
    // Null for channels past the list's buffer count.
    float* GetChannelData(UInt32 channel);

private:
    void Allocate(UInt32 frames);

    AudioStreamBasicDescription fFormat;
    std::string fName;
    InputSource fSource;
    // Its mData pointers point into fStorage and hold only until the next Allocate.
    AudioBufferList fOwn;
    AudioBufferList* fExternal = nullptr;
    // One float vector per channel, and each one only grows.
    std::vector<std::vector<float>> fStorage;
};

// What the host tells through its callbacks; a callback left empty is absent.
struct HostCallbackInfo {
    // Each callback left empty makes the matching CallHost method return -1.
    std::function<OSStatus(double* beat, double* tempo)> beatAndTempo;
    std::function<OSStatus(float* numerator, UInt32* denominator)> musicalTimeLocation;
    std::function<OSStatus(bool* playing, bool* changed, double* sampleInTimeline, bool* cycling, double* cycleStart,
                           double* cycleEnd)>
        transportState;
};

class AUBase {
public:
    // Creates the input and output elements at once, each with the default format.
    AUBase(UInt32 inputs, UInt32 outputs);
    virtual ~AUBase();
    // Copying is disabled because the unit owns its elements through unique pointers and hands out
    // raw pointers to them.
    AUBase(const AUBase&) = delete;
    AUBase& operator=(const AUBase&) = delete;

    // --- What the host calls ---------------------------------------------
    OSStatus DoInitialize();
    void DoCleanup();
    // Forwards straight to Render with the same arguments.
    OSStatus DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames);
    // Refused while the unit does not allow format changes.
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                const AudioStreamBasicDescription& format);
    bool IsInitialized() const { return fInitialized; }
    void SetHostCallbacks(HostCallbackInfo callbacks) { fHostCallbacks = std::move(callbacks); }
    // A non-noErr error makes GetComponentInfo return that error instead of the description.
    void SetComponentDescription(const ComponentDescription& description, OSStatus error = noErr);
    // Called by PropertyChanged with property, scope and element; if it is left empty,
    // notifications are dropped.
    std::function<void(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)> fPropertyListener;

    // --- Overridable operations ---------------------------------------------
    virtual OSStatus Version() { return 0; }
    // The default succeeds, so DoInitialize marks a unit without an override as initialized.
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope, AudioUnitElement) { return noErr; }
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& size, bool& writable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size);
    // Until overridden, every parameter ID is invalid for reading, writing and info, and the
    // parameter list is empty.
    virtual OSStatus GetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, float&)
    {
        return kAudioUnitErr_InvalidParameter;
    }
    virtual OSStatus SetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, float, UInt32)
    {
        return kAudioUnitErr_InvalidParameter;
    }
    // The default render writes nothing and reports success.
    virtual OSStatus Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) { return noErr; }
    // Leaves the ID array untouched and reports a count of zero.
    virtual OSStatus GetParameterList(AudioUnitScope, AudioUnitParameterID*, UInt32& count)
    {
        count = 0;
        return noErr;
    }
    virtual OSStatus GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
    {
        return kAudioUnitErr_InvalidParameter;
    }
    virtual OSStatus SaveState(CFPropertyListRef* state);
    virtual OSStatus RestoreState(CFPropertyListRef state);
    virtual double GetLatency() { return 0.0; }
    virtual double GetTailTime() { return 0.0; }
    // With the default false, GetProperty reports a tail time of zero whatever GetTailTime
    // returns.
    virtual bool SupportsTail() { return false; }
    // The default false makes ChangeStreamFormat refuse every format change.
    virtual bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return false; }
    // The default reports zero configurations and sets the out pointer to null when one is given.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** configurations);

    // --- Services for the unit ------------------------------------------------
    void CreateElements(UInt32 inputs, UInt32 outputs);
    // Input and output give their element counts, and every other scope counts as one.
    UInt32 GetNumberOfElements(AudioUnitScope scope) const;
    AUIOElement* GetInput(UInt32 index);
    AUIOElement* GetOutput(UInt32 index);
    // Does nothing when fPropertyListener is empty.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // -1 when the host gave no such callback.
    OSStatus CallHostBeatAndTempo(double* beat, double* tempo);
    OSStatus CallHostMusicalTimeLocation(float* numerator, UInt32* denominator);
    OSStatus CallHostTransportState(bool* playing, bool* changed, double* sampleInTimeline, bool* cycling,
                                    double* cycleStart, double* cycleEnd);
    // The Component Manager's description of this unit.
    OSStatus GetComponentInfo(ComponentDescription* description) const;

private:
    // Indexed by element number; GetInput returns null past the end.
    std::vector<std::unique_ptr<AUIOElement>> fInputs;
    // Indexed by element number; GetOutput returns null past the end.
    std::vector<std::unique_ptr<AUIOElement>> fOutputs;
    HostCallbackInfo fHostCallbacks;
    ComponentDescription fDescription;
    OSStatus fDescriptionError = noErr;
    // Set only by a successful DoInitialize and cleared by DoCleanup.
    bool fInitialized = false;
};

// A subclass must handle each MIDI channel message, given as status, two data values and an
// offset.
class AUMIDIBase {
public:
    virtual ~AUMIDIBase() = default;
    virtual OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) = 0;
};

// A subclass must implement MIDIEvent, StartNote and StopNote before it can be instantiated.
class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
    using AUBase::AUBase;
    virtual OSStatus StartNote(UInt32 instrument, UInt32 group, UInt32* noteID, UInt32 offset,
                               const MusicDeviceNoteParams& parameters) = 0;
    virtual OSStatus StopNote(UInt32 group, UInt32 noteID, UInt32 offset) = 0;
};
