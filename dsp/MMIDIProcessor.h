#pragma once
// The tree of MIDI consumers rooted in the plug-in object. Every event
// operation runs on the thread on which the host delivers audio and MIDI:
// nothing here allocates or locks.

#include "core/MArray.h"
#include "dsp/MMIDIState.h"

#include <cstdint>

class MObject;
class MMIDIProcessorBase;
struct XMLStoreContext;

// A note, note-off or pressure as the note operations receive it.
struct MMIDINoteEvent {
    enum Kind : uint8_t { kNoteOff = 0, kNoteOn = 1, kPressure = 2 };

    int32_t sampleOffset = 0;
    double position = 0;  // quarter notes
    uint8_t channel = 0;  // 0 .. 15
    uint8_t note = 0;     // 0 .. 127, 255 for channel pressure
    uint8_t kind = kNoteOff;
    double velocity = 0;  // 0 .. 1
    // Filled by ProcessNotePerformCore:
    int32_t heldCount = 0;    // notes now held for this channel and note
    int32_t channelCount = 0; // notes now held on this channel
    uint8_t sustained = 0;
};

// One node: held notes per channel, the sustain pedal's deferred note-offs,
// the last volume, pan and bend, and the children it passes events on to.
class MMIDIProcessorBase {
public:
    static constexpr int32_t kRows = 17; // MIDI channels 1 .. 16, and one more row swept by all-notes-off

    MMIDIProcessorBase();
    virtual ~MMIDIProcessorBase() = default;
    MMIDIProcessorBase(const MMIDIProcessorBase&) = delete;
    MMIDIProcessorBase& operator=(const MMIDIProcessorBase&) = delete;

    virtual void Reset();
    // A note that passed this processor; empty here.
    virtual void ProcessNotePerform(MMIDINoteEvent& event);
    // A note-off the processor made itself (sustain release, all notes off).
    virtual void ProcessNoteOffPerform(MMIDINoteEvent& event);
    virtual void ProcessNote(MMIDINoteEvent& event, bool perform);
    virtual void ProcessAllNotesOff(int32_t sampleOffset, double position);
    virtual void ProcessSustainEvent(int32_t sampleOffset, int32_t channel, bool down, double position);
    virtual void ResetAll();
    virtual void ProcessMonoModeOn(int32_t sampleOffset, int32_t channel, double position);
    virtual void ProcessPressure(MMIDINoteEvent& event);
    virtual void ProcessProgramChange(int32_t sampleOffset, int32_t channel, int32_t program, double position);
    virtual void ProcessVolume(int32_t sampleOffset, int32_t channel, double position, double value);
    virtual void ProcessPan(int32_t sampleOffset, int32_t channel, double position, double value);
    virtual void ProcessPitchBend(int32_t sampleOffset, int32_t channel, int32_t raw, double position, double bend);
    // Answers whether any processor took the controller.
    virtual bool ProcessMIDIController(int32_t sampleOffset, int32_t channel, int32_t controller, double position,
                                       double value);

    // A channel message passed on as it came: to every child that is on and
    // listens on the channel; nothing more here.
    virtual void ProcessChannelMessage(int32_t message, uint8_t channel, uint8_t second, double value);

    void ProcessNotePerformCore(MMIDINoteEvent& event, bool perform);
    void ProcessSustain(int32_t sampleOffset, int32_t channel, bool down, double position);

    // The children, filled by the owner; not owned.
    void AddChild(MMIDIProcessorBase* child);
    void RemoveChild(MMIDIProcessorBase* child) noexcept;
    int32_t GetChildCount() const noexcept { return fChildren.GetCount(); }

    int32_t GetHeldNoteCount(int32_t channel, int32_t note) const noexcept;
    int32_t GetHeldChannelCount(int32_t channel) const noexcept;
    int32_t GetDeferredNoteOffCount(int32_t channel, int32_t note) const noexcept;
    bool IsSustainActive() const noexcept { return sustainActive != 0; }

    const char* name = "";
    double volume = 0.5;
    double pan = 0;
    double pitchBend = 0;
    uint32_t channelMask = 0xffffffffu;
    uint8_t sustainRespected = 1;
    uint8_t sustainActive = 0;
    // Owned by the processor's owner; null means always on.
    const uint8_t* enabledFlag = nullptr;

protected:
    bool IsOn() const noexcept { return enabledFlag == nullptr || *enabledFlag != 0; }
    bool Listens(int32_t channel) const noexcept { return IsOn() && (channelMask >> (channel & 15) & 1u) != 0; }
    // Ends one held note: counts down and sends the note-off on.
    void EndNote(int32_t sampleOffset, double position, int32_t channel, int32_t note);

    MArray<MMIDIProcessorBase*> fChildren;
    int32_t fDeferred[kRows][128];
    int32_t fHeld[kRows][128];
    int32_t fHeldPerChannel[kRows];
};

// MIDI output: the owner decides where an event goes.
class MMIDIOutBase {
public:
    virtual ~MMIDIOutBase() = default;
    // Note-on or note-off with the velocity (0 .. 1) as its data byte.
    virtual void GenerateNote(int32_t sampleOffset, int32_t channel, int32_t note, double velocity, bool on);
    virtual void SendMIDIEvent(const MMIDIEvent& event);
};

// The root: raw bytes from the host become calls on the tree, each with its
// position in quarter notes from the block's transport.
class MMIDIProcessor : public MMIDIProcessorBase, public MMIDIOutBase, public MMIDIState {
public:
    MMIDIProcessor();
    // 1 for an event the tree took, 0 otherwise (controllers: whether any
    // processor took it). Never throws.
    int32_t ProcessMIDIEvent(int32_t sampleOffset, const MMIDIEvent& event) noexcept;
};

// Which notes restart a modulator's oscillator, and at which phase.
class MMIDIResetProcessor : public MMIDIProcessorBase {
public:
    // Makes the settings window of a reset processor; installed by the GUI.
    using EditorFactory = MObject* (*)(MObject* parent, MMIDIResetProcessor& settings, int32_t flag);

    // Defaults for every missing attribute; the numbers come into their
    // ranges.
    void Store(XMLStoreContext& context);
    MObject* CreateEditor(MObject* parent, int32_t flag);
    static void SetEditorFactory(EditorFactory factory) noexcept;

    uint8_t enabled = 0;
    uint8_t noteOn = 1;
    uint8_t noteOnOnlyFirst = 0;
    uint8_t noteOff = 0;
    uint8_t noteOffOnlyLast = 0;
    double minVelocity = 0;
    double maxVelocity = 1;
    int32_t minNote = 0;
    int32_t maxNote = 127;
    int32_t channel = 0; // 0 = any
    double phase = 0;
};
