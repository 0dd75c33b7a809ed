/*
 * Fills the C record the host calls into and routes every host call to the virtual methods of an
 * AudioEffect or AudioEffectX. The constructor stores the instance in the record's object field
 * and installs the record's procedures. Each procedure first checks, through FromAeffect, that the
 * record is one built here, then calls the instance and turns any exception into a neutral result.
 * The dispatcher methods check pointers and indices before calling the overridable handlers, and
 * AudioEffectX handles its own opcodes before falling back to the base switch. Calls back to the
 * host go through audioMaster, and each one has a fallback for when no host callback was given.
 */
#include "platform/vst2/AudioEffect.h"

#include <cstring>

namespace Vst2 {

namespace {

// The record's own procedures: they find the instance through `object` and
// never let an exception reach the host.
AudioEffect* Instance(AEffect* effect) noexcept
{
    // Returns null for a null or foreign record, so every procedure below does nothing for such a
    // record.
    return AudioEffect::FromAeffect(effect);
}

VstIntPtr DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    AudioEffect* instance = Instance(effect);
    if (instance == nullptr)
        return 0;
    try {
        // The instance handles effClose first so its close() runs on a live object. The record is
        // a member of the instance, so deleting the instance also frees the record the host holds.
        if (opcode == effClose) {
            instance->dispatcher(opcode, index, value, ptr, opt);
            delete instance;
            return 1;
        }
        return instance->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        // An exception from a handler is answered with 0, the same value as an unhandled opcode.
        return 0;
    }
}

void ProcessProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* instance = Instance(effect)) {
        try {
            instance->process(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

void ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* instance = Instance(effect)) {
        try {
            instance->processReplacing(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

void SetParameterProc(AEffect* effect, VstInt32 index, float value)
{
    if (AudioEffect* instance = Instance(effect)) {
        try {
            instance->setParameter(index, value);
        } catch (...) {
        }
    }
}

float GetParameterProc(AEffect* effect, VstInt32 index)
{
    if (AudioEffect* instance = Instance(effect)) {
        try {
            return instance->getParameter(index);
        } catch (...) {
        }
    }
    // Hosts get 0 when the record is not ours or when getParameter threw.
    return 0.0f;
}

}  // namespace

// Copies at most size - 1 characters and always ends the text with a zero; a null source gives an
// empty text. With size 4, "hello" becomes "hel".
void CopyBounded(char* destination, const char* source, VstInt32 size) noexcept
{
    if (destination == nullptr || size <= 0)
        return;
    VstInt32 n = 0;
    if (source != nullptr) {
        while (n < size - 1 && source[n] != 0) {
            destination[n] = source[n];
            ++n;
        }
    }
    destination[n] = 0;
}

// --- Editor ------------------------------------------------------------------

bool AEffEditor::getRect(ERect** rect)
{
    // The base editor has no rectangle: it clears the host's pointer and says so.
    if (rect != nullptr)
        *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* parent)
{
    // The parent window is remembered even though the base editor reports that it opened nothing.
    systemWindow = parent;
    return false;
}

void AEffEditor::close()
{
    // Forgets the parent window given to open.
    systemWindow = nullptr;
}

// --- AudioEffect -----------------------------------------------------------------

AudioEffect::AudioEffect(audioMasterCallback master, VstInt32 programCount, VstInt32 parameterCount)
    : audioMaster(master), numPrograms(programCount), numParams(parameterCount)
{
    // Zeroing first leaves the flags and every field not set below at 0.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = DispatcherProc;
    cEffect.process = ProcessProc;
    cEffect.setParameter = SetParameterProc;
    cEffect.getParameter = GetParameterProc;
    cEffect.numPrograms = programCount;
    cEffect.numParams = parameterCount;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // This is how the procedures find the instance again from the record alone.
    cEffect.object = this;
    cEffect.uniqueID = FourCharacters('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = ProcessReplacingProc;
}

AudioEffect::~AudioEffect()
{
    // The instance owns its editor and deletes it with itself.
    delete editor;
}

AudioEffect* AudioEffect::FromAeffect(AEffect* effect) noexcept
{
    // The magic alone would match any record of this format; comparing the dispatcher procedure
    // also requires that this constructor filled the record.
    if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher != DispatcherProc)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

void AudioEffect::setEditor(AEffEditor* newEditor) noexcept
{
    // Setting the same editor again must not delete it; an editor being replaced is deleted, and
    // null removes the editor.
    if (newEditor != editor)
        delete editor;
    editor = newEditor;
    // The editor flag in the record follows whether an editor is now set.
    hasEditor(editor != nullptr);
}

void AudioEffect::SetFlag(VstInt32 flag, bool on) noexcept
{
    // Sets or clears only the given bits and leaves the other flags as they were.
    if (on)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::process(float** inputs, float** outputs, VstInt32 frames)
{
    // The default accumulating process just runs processReplacing.
    processReplacing(inputs, outputs, frames);
}

VstInt32 AudioEffect::getChunk(void** data, bool)
{
    // With no chunk support, the host receives a null pointer and a size of 0.
    if (data != nullptr)
        *data = nullptr;
    return 0;
}

VstInt32 AudioEffect::setChunk(void*, VstInt32, bool)
{
    return 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The name and text opcodes pass their character buffer in ptr.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        // An out-of-range program number is ignored and the current program stays.
        if (value >= 0 && value < numPrograms)
            setProgram(VstInt32(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text != nullptr)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text != nullptr)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        if (text == nullptr)
            return 0;
        *text = 0;
        if (index < 0 || index >= numParams)
            return 0;
        if (opcode == effGetParamLabel)
            getParameterLabel(index, text);
        else if (opcode == effGetParamDisplay)
            getParameterDisplay(index, text);
        else
            getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(VstInt32(value));
        return 0;
    case effMainsChanged:
        // A value of 0 means the host switched processing off; any other value switches it on.
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        // Without an editor, the host's rectangle pointer is still cleared so it does not read an
        // old value.
        if (editor == nullptr) {
            if (ptr != nullptr)
                *static_cast<ERect**>(ptr) = nullptr;
            return 0;
        }
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor != nullptr && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor != nullptr)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor != nullptr)
            editor->idle();
        return 0;
    case effIdentify:
        return FourCharacters('N', 'v', 'E', 'f');
    case effGetChunk:
        if (ptr == nullptr)
            return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // value is the chunk size; sizes of zero or less, or larger than VstInt32 can hold, are
        // dropped before narrowing.
        if (ptr == nullptr || value <= 0 || value > 0x7fffffff)
            return 0;
        return setChunk(ptr, VstInt32(value), index != 0);
    default:
        return 0;
    }
}

// --- Host calls ------------------------------------------------------------------

VstInt32 AudioEffect::getMasterVersion()
{
    // With no host callback, the version is taken as 1; a host that answers 0 is treated the same
    // way.
    if (audioMaster == nullptr)
        return 1;
    const VstIntPtr version = audioMaster(&cEffect, audioMasterVersion, 0, 0, nullptr, 0.0f);
    return version == 0 ? 1 : VstInt32(version);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The value is stored locally first, then the host is told about it as an automation change.
    setParameter(index, value);
    if (audioMaster != nullptr)
        audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffect::ioChanged()
{
    return audioMaster != nullptr && audioMaster(&cEffect, audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0;
}

bool AudioEffect::sizeWindow(VstInt32 width, VstInt32 height)
{
    return audioMaster != nullptr && audioMaster(&cEffect, audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

VstTimeInfo* AudioEffect::getTimeInfo(VstInt32 filter)
{
    if (audioMaster == nullptr)
        return nullptr;
    // The host answers with the pointer carried in the integer result; there is no time info
    // without a host.
    return reinterpret_cast<VstTimeInfo*>(audioMaster(&cEffect, audioMasterGetTime, 0, filter, nullptr, 0.0f));
}

bool AudioEffect::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as the host having taken the events.
    return audioMaster != nullptr && audioMaster(&cEffect, audioMasterProcessEvents, 0, 0, events, 0.0f) == 1;
}

bool AudioEffect::getHostProductString(char* text)
{
    return audioMaster != nullptr && audioMaster(&cEffect, audioMasterGetProductString, 0, 0, text, 0.0f) != 0;
}

// --- AudioEffectX ---------------------------------------------------------------

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // The synth flag gives category 2; any other plug-in is reported as an effect.
    return (cEffect.flags & effFlagsIsSynth) != 0 ? VstPlugCategory(2) : kPlugCategEffect;
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    *input = nullptr;
    *output = nullptr;
    return false;
}

void AudioEffectX::resume()
{
    // MIDI is requested from the host only for a synth, or when canDo answers exactly 1 for
    // receiving MIDI events.
    if (audioMaster != nullptr && ((cEffect.flags & effFlagsIsSynth) != 0 || canDo(const_cast<char*>("receiveVstMidiEvent")) == 1))
        audioMaster(&cEffect, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

bool AudioEffectX::canHostDo(const char* text)
{
    // Only an answer of 1 is yes; 0, -1 and any other answer count as no.
    return canHostDoAnswer(text) == 1;
}

VstIntPtr AudioEffectX::canHostDoAnswer(const char* text)
{
    // With no host callback, the answer is 0.
    return audioMaster != nullptr ? audioMaster(&cEffect, audioMasterCanDo, 0, 0, const_cast<char*>(text), 0.0f) : 0;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effProcessEvents:
        // A null event list is answered with 0 without calling processEvents.
        return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        if (text == nullptr || index < 0 || index >= numParams)
            return 0;
        return string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
        // value carries the program number and index the category passed on to the handler.
        return text != nullptr && getProgramNameIndexed(VstInt32(value), index, text) ? 1 : 0;
    case effGetParameterProperties:
        if (ptr == nullptr || index < 0 || index >= numParams)
            return 0;
        return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetInputProperties:
        return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        // value carries the input arrangement pointer and ptr the output one.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
        // Both out pointers must be present, because getSpeakerArrangement writes through them
        // without checking.
        if (value == 0 || ptr == nullptr)
            return 0;
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return text != nullptr && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text != nullptr && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text != nullptr && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return text != nullptr ? canDo(text) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return kVstVersion;
    case effEditKeyDown:
        // opt carries a key code as a float and is truncated to an integer here.
        return editor != nullptr && editor->onKeyDown(index, VstInt32(value), VstInt32(opt)) ? 1 : 0;
    case effEditKeyUp:
        return editor != nullptr && editor->onKeyUp(index, VstInt32(value), VstInt32(opt)) ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(VstInt32(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        // Opcodes not handled here go to the base switch, which answers 0 for any it does not know
        // either.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

}  // namespace Vst2
