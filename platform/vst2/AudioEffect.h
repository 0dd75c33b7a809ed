#pragma once
// Stands in for the VST 2.4 SDK's effect base classes (AudioEffect,
// AudioEffectX, AEffEditor): the effect record, the dispatcher that turns
// opcodes into virtual calls, and the host calls an effect makes. Leaves
// out offline processing, MIDI program names and speaker-arrangement
// helpers; unknown opcodes answer 0.

#include "platform/vst2/Vst2ABI.h"

namespace Vst2 {

class AudioEffect;

// Copies text into a host buffer of `size` bytes (the terminating zero
// included): never more, always terminated.
void CopyBounded(char* destination, const char* source, VstInt32 size) noexcept;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) noexcept : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual bool getRect(ERect** rect);
    virtual bool open(void* parent);
    virtual void close();
    virtual void idle() {}
    virtual bool onKeyDown(VstInt32, VstInt32, VstInt32) { return false; }
    virtual bool onKeyUp(VstInt32, VstInt32, VstInt32) { return false; }

    void* getSystemWindow() const noexcept { return systemWindow; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

class AudioEffect {
public:
    AudioEffect(audioMasterCallback master, VstInt32 programCount, VstInt32 parameterCount);
    // Deletes the editor.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() noexcept { return &cEffect; }
    // The instance behind a record this base made, or null.
    static AudioEffect* FromAeffect(AEffect* effect) noexcept;

    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    virtual void process(float** inputs, float** outputs, VstInt32 frames);
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 frames) = 0;
    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0.0f; }
    virtual void setProgram(VstInt32 program) { currentProgram = program; }
    virtual void setProgramName(char*) {}
    virtual VstInt32 getProgram() { return currentProgram; }
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(VstInt32, char* text) { *text = 0; }
    virtual void getParameterDisplay(VstInt32, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32, char* text) { *text = 0; }
    virtual VstInt32 getChunk(void** data, bool preset);
    virtual VstInt32 setChunk(void* data, VstInt32 size, bool preset);

    // Host calls.
    VstInt32 getMasterVersion();
    // Sets the parameter here, then tells the host.
    void setParameterAutomated(VstInt32 index, float value);
    bool ioChanged();
    bool sizeWindow(VstInt32 width, VstInt32 height);
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    bool sendVstEventsToHost(VstEvents* events);
    bool getHostProductString(char* text);

    // The record's fields.
    void setUniqueID(VstInt32 id) noexcept { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) noexcept { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) noexcept { cEffect.numOutputs = outputs; }
    void setInitialDelay(VstInt32 delay) noexcept { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool on = true) noexcept { SetFlag(effFlagsCanReplacing, on); }
    void programsAreChunks(bool on = true) noexcept { SetFlag(effFlagsProgramChunks, on); }
    void isSynth(bool on = true) noexcept { SetFlag(effFlagsIsSynth, on); }
    void hasEditor(bool on = true) noexcept { SetFlag(effFlagsHasEditor, on); }
    // The base owns the editor from here on.
    void setEditor(AEffEditor* newEditor) noexcept;
    AEffEditor* getEditor() const noexcept { return editor; }
    float getSampleRate() const noexcept { return sampleRate; }
    VstInt32 getBlockSize() const noexcept { return blockSize; }
    audioMasterCallback getHostCallback() const noexcept { return audioMaster; }

protected:
    void SetFlag(VstInt32 flag, bool on) noexcept;

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 currentProgram = 0;
    AEffect cEffect;
};

class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    virtual VstInt32 processEvents(VstEvents*) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 index) { return index >= 0 && index < numParams; }
    virtual bool string2parameter(VstInt32, char*) { return false; }
    virtual bool getProgramNameIndexed(VstInt32, VstInt32, char*) { return false; }
    virtual bool getParameterProperties(VstInt32, VstParameterProperties*) { return false; }
    virtual bool getInputProperties(VstInt32, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(VstInt32, VstPinProperties*) { return false; }
    virtual VstPlugCategory getPlugCategory();
    virtual bool setSpeakerArrangement(VstSpeakerArrangement*, VstSpeakerArrangement*) { return false; }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);
    virtual bool setBypass(bool) { return false; }
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstInt32 canDo(char*) { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual bool setProcessPrecision(VstInt32 precision) { return precision == 0; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }

    // The SDK's resume registers for MIDI with old hosts (audioMasterWantMidi).
    void resume() override;
    bool canHostDo(const char* text);
    // The host's whole answer: 1 yes, -1 no, 0 it does not know.
    VstIntPtr canHostDoAnswer(const char* text);
};

}  // namespace Vst2
