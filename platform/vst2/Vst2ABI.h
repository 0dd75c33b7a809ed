/*
 * Declares, as plain C++ types, the binary records and numeric codes an effect and its host
 * exchange across the effect interface: the AEffect record with its function pointers, the opcode
 * and flag enums, the event and time records, and the pin, speaker and parameter property records.
 * The AudioEffect classes fill in an AEffect and route dispatcher opcodes to virtual calls. Host
 * calls go out through audioMasterCallback using the AudioMasterOpcodes numbers. Each record is
 * followed by static_asserts that pin its field offsets and total size, so the build fails if the
 * layout drifts from what hosts expect.
 */
#pragma once
// Stands in for the VST 2.4 SDK headers: our own declarations of the binary
// interface (Linux x86_64), written from the published layout facts; only
// what an effect needs, no editor key tables, offline or MIDI-program records.

#include <cstddef>
#include <cstdint>

namespace Vst2 {

using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

// Declared ahead of its definition because every callback type below takes an AEffect pointer as
// its first argument.
struct AEffect;

using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// Four characters packed big-endian into an int32, as magic and ids are.
constexpr VstInt32 FourCharacters(char a, char b, char c, char d)
{
    // Each char goes through uint8_t before widening, so a char with its high bit set cannot
    // sign-extend into the other bytes. For 'V','s','t','P', 'V' lands in bits 24 to 31 and 'P' in
    // bits 0 to 7.
    return VstInt32((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
                    uint32_t(uint8_t(d)));
}

// The value an effect stores in AEffect::magic.
constexpr VstInt32 kEffectMagic = FourCharacters('V', 's', 't', 'P');
// The 2.4 interface version, written as 2400.
constexpr VstInt32 kVstVersion = 2400;

// The effect record the host sees. The host owns resvd1, resvd2 and user.
struct AEffect {
    VstInt32 magic;
    // Every host request in AEffectOpcodes arrives through this single pointer, with the record
    // itself passed back as the first argument.
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// On this layout each pointer is 8 bytes with 8-byte alignment. The 4-byte magic is therefore
// followed by 4 bytes of padding, which puts dispatcher at 8.
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
// flags ends at 60, so 4 bytes of padding put the pointer-sized resvd1 at 64.
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
// initialDelay, realQualities and offQualities take 80, 84 and 88, which leaves ioRatio at 92 and
// object aligned at 96.
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
// future runs 56 bytes from 136, giving the 192 checked below. New fields may not be added without
// keeping this total.
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);

// Single bits ORed into AEffect::flags. AudioEffect's canProcessReplacing, programsAreChunks,
// isSynth and hasEditor set or clear them through SetFlag.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host to plug-in requests.
enum AEffectOpcodes : VstInt32 {
    // Only the requests this code handles are declared, so the numbering has gaps. Each value must
    // equal the number the host sends, so none may be renumbered or packed together.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effGetSpeakerArrangement = 69,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Plug-in to host requests.
enum AudioMasterOpcodes : VstInt32 {
    // The numbers an effect passes as the opcode argument of audioMasterCallback.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetProductString = 33,
    audioMasterCanDo = 37,
};

// Text limits in bytes, the terminating zero included.
enum VstStringConstants : VstInt32 {
    // For example, a parameter string buffer of 8 bytes holds at most 7 visible characters,
    // because the terminating zero takes the last byte.
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
};

// The type returned by AudioEffectX::getPlugCategory.
enum VstPlugCategory : VstInt32 { kPlugCategUnknown = 0, kPlugCategEffect = 1 };

// The value in an event's type field, which tells a reader which record layout follows the shared
// header.
enum VstEventTypes : VstInt32 { kVstMidiType = 1, kVstSysExType = 6 };

// The generic event. Its first four fields are the same as VstMidiEvent's, so type can be read
// through a VstEvent pointer before the event is treated as the richer record.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};
static_assert(sizeof(VstEvent) == 32);

struct VstMidiEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
// Six int32 fields take 24 bytes. The four midi bytes then follow, and the four single chars fill
// the record to 32, the same size as VstEvent.
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(sizeof(VstMidiEvent) == 32);

// The event block; really numEvents pointers long.
struct VstEvents {
    // numEvents is an int32, so 4 bytes of padding put reserved at 8 and the pointer array at 16.
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstEvents) == 32);

enum VstTimeInfoFlags : VstInt32 {
    // Bits in VstTimeInfo::flags. The Valid bits mark which of the time fields the host has
    // filled. getTimeInfo also takes bits of this kind as its filter.
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// Eight doubles fill 64 bytes and six int32s add 24, so the record is 88 bytes with flags last at
// 84 and no tail padding.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstTimeInfo) == 88);

// Bits ORed into VstPinProperties::flags.
enum VstPinPropertiesFlags : VstInt32 { kVstPinIsActive = 1, kVstPinIsStereo = 2, kVstPinUseSpeaker = 4 };

// label takes 64 bytes, flags and arrangementType end at 72, shortLabel at 72 takes 8, and future
// fills 48 more for 128.
struct VstPinProperties {
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(VstPinProperties) == 128);

enum VstSpeakerArrangementType : VstInt32 {
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr81Music = 25,
};

// Four floats take 16 bytes and name 64, which puts type at 80. The 28-byte future brings the
// record to 112.
struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    VstInt32 type;
    char future[28];
};
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(sizeof(VstSpeakerProperties) == 112);

// The speaker array is fixed at eight entries here, so the size is 8 + 8 × 112 = 904.
struct VstSpeakerArrangement {
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);
static_assert(sizeof(VstSpeakerArrangement) == 904);

// Bits for VstParameterProperties::flags. Their names pair them with the min/max and step fields
// of that record.
enum VstParameterFlags : VstInt32 {
    kVstParameterIsSwitch = 1,
    kVstParameterUsesIntegerMinMax = 2,
    kVstParameterUsesFloatStep = 4,
    kVstParameterUsesIntStep = 8,
};

// Three floats (12 bytes) and the 64-byte label put flags at 76. Five int32s then end at 96,
// shortLabel takes 96 to 104, and four int16s take 104 to 112. categoryLabel (24) and future (16)
// complete the 152 bytes.
struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[24];
    char future[16];
};
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(sizeof(VstParameterProperties) == 152);

// The fields run top, left, bottom, right as four int16s, not position plus width and height. An
// editor's getRect hands one of these out through ERect**.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8);

}  // namespace Vst2
