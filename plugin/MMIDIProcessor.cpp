/*
 * Decodes raw MIDI into typed calls on overridable handlers and counts how often each note of each
 * channel is held. ProcessMIDIEvent splits the status byte into kind and channel and scales the
 * data bytes; notes go through ProcessNotePerformCore, which updates fHeldNotes before
 * ProcessNote, and PanicMIDIProcessor reads those counts to release what is still held. SendNote
 * goes the other way, packing a note into a raw event for SendMIDIEvent.
 */
#include "plugin/MMIDIProcessor.h"

#include <cstring>

#include "core/MException.h"

MMIDIProcessorBase::MMIDIProcessorBase() noexcept
{
    std::memset(fHeldNotes, 0, sizeof(fHeldNotes));
}

void MMIDIProcessorBase::ResetMIDIProcessor() noexcept
{
    std::memset(fHeldNotes, 0, sizeof(fHeldNotes));
}

void MMIDIProcessorBase::PanicMIDIProcessor()
{
    // One note-off per held key, whatever its count, at offset 0 with velocity 0; it goes straight
    // to ProcessNote, so the counts stay until the reset below clears them.
    for (int32_t channel = 0; channel < 16; ++channel) {
        for (int32_t note = 0; note < 128; ++note) {
            if (fHeldNotes[channel][note] != 0)
                ProcessNote(MMIDINoteEvent{0, channel, note, false, 0.0});
        }
    }
    ResetMIDIProcessor();
}

void MMIDIProcessorBase::ProcessProgramChange(int32_t, int32_t, int32_t) {}
void MMIDIProcessorBase::ProcessNote(const MMIDINoteEvent&) {}
void MMIDIProcessorBase::ProcessController(int32_t, int32_t, int32_t, double) {}
void MMIDIProcessorBase::ProcessPitchBend(int32_t, int32_t, double) {}
void MMIDIProcessorBase::ProcessAftertouch(int32_t, int32_t, int32_t, double) {}

void MMIDIProcessorBase::ProcessNotePerformCore(const MMIDINoteEvent& note)
{
    // Masking keeps any channel or note number inside the 16 by 128 table; the count stops at 255
    // so repeated note-ons never wrap it to 0.
    uint8_t& held = fHeldNotes[note.channel & 15][note.note & 127];
    if (note.on) {
        if (held < 255)
            ++held;
    } else if (held > 0) {
        --held;
    }
    ProcessNote(note);
}

int32_t MMIDIProcessorBase::GetHeldNoteCount(int32_t channel, int32_t note) const noexcept
{
    if (channel < 0 || channel > 15 || note < 0 || note > 127)
        return 0;
    return fHeldNotes[channel][note];
}

void MMIDIOutBase::SendNote(int32_t sampleOffset, int32_t channel, int32_t note, bool on, double velocity)
{
    MMIDIEvent event;
    event.status = static_cast<uint8_t>((on ? 0x90 : 0x80) | (channel & 15));
    event.data1 = static_cast<uint8_t>(note & 127);
    // Velocity 0 gives 1 and 1 gives 127; 0.5 gives 64.0, which adding 0.5 and truncating makes
    // 64. Out-of-range velocities clamp to 1..127, so no note-on goes out with velocity 0.
    const double scaled = velocity * 126.0 + 1.0;
    event.data2 = static_cast<uint8_t>(scaled < 1.0 ? 1 : scaled > 127.0 ? 127 : static_cast<int>(scaled + 0.5));
    event.sampleOffset = sampleOffset;
    SendMIDIEvent(event);
}

bool MMIDIProcessor::ProcessMIDIEvent(int32_t sampleOffset, const MMIDIEvent& event) noexcept
{
    return MEntryPoint(
        "MMIDIProcessor::ProcessMIDIEvent",
        [&] {
            const int32_t channel = event.status & 15;
            const int32_t data1 = event.data1 & 127;
            const int32_t data2 = event.data2 & 127;
            // Velocity and pressure 1..127 map to 0..1.
            const auto scaled = [](int32_t value) { return value > 0 ? (value - 1) / 127.0 : 0.0; };
            switch (event.status & 0xf0) {
            case 0x80:
                ProcessNotePerformCore(MMIDINoteEvent{sampleOffset, channel, data1, false, scaled(data2)});
                return true;
            case 0x90:
                // A note-on with velocity 0 counts as a note-off.
                ProcessNotePerformCore(MMIDINoteEvent{sampleOffset, channel, data1, data2 > 0, scaled(data2)});
                return true;
            case 0xa0:
                ProcessAftertouch(sampleOffset, channel, data1, scaled(data2));
                return true;
            case 0xb0:
                ProcessController(sampleOffset, channel, data1,
                                  data1 == 64 ? ((data2 & 64) != 0 ? 1.0 : 0.0) : data2 / 127.0);
                return true;
            case 0xc0:
                ProcessProgramChange(sampleOffset, channel, data1);
                return true;
            case 0xd0:
                ProcessAftertouch(sampleOffset, channel, -1, scaled(data1));
                return true;
            case 0xe0:
                // The two 7-bit bytes form 0..16383: 0 gives -1, 16383 gives 1 and the centre 8192
                // gives about 0.00006.
                ProcessPitchBend(sampleOffset, channel, (data1 | (data2 << 7)) / 8191.5 - 1.0);
                return true;
            default:
                return false;
            }
        },
        false);
}
