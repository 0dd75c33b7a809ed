// Stands in for the audio DSP library's MIDI processor root until that
// library exists: it decodes events and keeps held-note counts; the tree of
// child processors, sustain and controller state are left out.
#pragma once

#include <cstdint>

#include "plugin/MMIDIState.h"

// A performed note: number, on or off, velocity from 0 to 1.
struct MMIDINoteEvent {
    int32_t sampleOffset = 0;
    int32_t channel = 0;
    int32_t note = 0;
    bool on = false;
    double velocity = 0.0;
};

// The part of the tree every processor has: held notes, reset, panic,
// program change and the note entry.
class MMIDIProcessorBase {
public:
    MMIDIProcessorBase() noexcept;
    virtual ~MMIDIProcessorBase() = default;

    // Clears every held-note count.
    virtual void ResetMIDIProcessor() noexcept;
    // Every held note is released (as a note-off through ProcessNote), then
    // the processor resets.
    virtual void PanicMIDIProcessor();
    // Passes (offset, channel, program) on; the root has no children yet.
    virtual void ProcessProgramChange(int32_t sampleOffset, int32_t channel, int32_t program);
    // The note entry: empty here.
    virtual void ProcessNote(const MMIDINoteEvent& note);
    virtual void ProcessController(int32_t sampleOffset, int32_t channel, int32_t controller, double value);
    virtual void ProcessPitchBend(int32_t sampleOffset, int32_t channel, double value);
    virtual void ProcessAftertouch(int32_t sampleOffset, int32_t channel, int32_t note, double value);

    // Note bookkeeping, then the note entry: note-on raises the count,
    // note-off lowers it (never below 0).
    void ProcessNotePerformCore(const MMIDINoteEvent& note);
    int32_t GetHeldNoteCount(int32_t channel, int32_t note) const noexcept;

private:
    uint8_t fHeldNotes[16][128];
};

// MIDI output: the owner decides where the event goes.
class MMIDIOutBase {
public:
    virtual ~MMIDIOutBase() = default;
    // Builds the note event (velocity 0..1 to 1..127) and sends it on.
    void SendNote(int32_t sampleOffset, int32_t channel, int32_t note, bool on, double velocity);
    virtual void SendMIDIEvent(const MMIDIEvent& event) = 0;
};

// The root of the MIDI processors, mixed into the plug-in object with the
// transport of the current block.
class MMIDIProcessor : public MMIDIProcessorBase, public MMIDIOutBase, public MMIDIState {
public:
    // Dispatches one event by its status; data bytes are taken modulo 128
    // (a host's stray high bit never reaches a scaling). Answers whether
    // the status was one it knows. Never throws (exceptions of the handlers
    // are reported as "MMIDIProcessor::ProcessMIDIEvent").
    bool ProcessMIDIEvent(int32_t sampleOffset, const MMIDIEvent& event) noexcept;
};
