// The MIDI processor tree. Event operations run on the host's audio thread.
#include "dsp/MMIDIProcessor.h"

#include "core/MException.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Written by SetEditorFactory and read by CreateEditor; the atomic load and store let the two run
// on different threads without a data race, and null means no editor can be made.
std::atomic<MMIDIResetProcessor::EditorFactory> gResetEditorFactory{nullptr};

// Velocity and pressure bytes 1 .. 127 map to 0 .. 126/127; 0 is 0.
double ByteToVelocity(int32_t byte)
{
    // Only the low seven bits count, so 128 reads as 0; 64 gives 63/127, about 0.496, and 1 gives
    // 0.
    const int32_t value = byte & 127;
    return value == 0 ? 0.0 : (value - 1) / 127.0;
}

} // namespace

MMIDIProcessorBase::MMIDIProcessorBase()
{
    // The counter arrays are plain members, so they start out zeroed here; every note counter
    // starts at zero.
    std::memset(fDeferred, 0, sizeof(fDeferred));
    std::memset(fHeld, 0, sizeof(fHeld));
    std::memset(fHeldPerChannel, 0, sizeof(fHeldPerChannel));
}

void MMIDIProcessorBase::AddChild(MMIDIProcessorBase* child)
{
    // Null and the node itself are ignored, but a child added twice is stored twice and then gets
    // each event twice.
    if (child != nullptr && child != this)
        fChildren.Add(child);
}

void MMIDIProcessorBase::RemoveChild(MMIDIProcessorBase* child) noexcept
{
    // Walks backward so that removing entry i never shifts an entry not yet visited; every copy of
    // the child is removed.
    for (int32_t i = fChildren.GetCount() - 1; i >= 0; --i) {
        if (fChildren[i] == child)
            fChildren.RemoveAt(i, true, false);
    }
}

int32_t MMIDIProcessorBase::GetHeldNoteCount(int32_t channel, int32_t note) const noexcept
{
    // Out-of-range arguments read as 0 rather than outside the arrays; channel 16 is the extra row
    // and is valid here.
    return channel < 0 || channel >= kRows || note < 0 || note > 127 ? 0 : fHeld[channel][note];
}

int32_t MMIDIProcessorBase::GetHeldChannelCount(int32_t channel) const noexcept
{
    return channel < 0 || channel >= kRows ? 0 : fHeldPerChannel[channel];
}

int32_t MMIDIProcessorBase::GetDeferredNoteOffCount(int32_t channel, int32_t note) const noexcept
{
    return channel < 0 || channel >= kRows || note < 0 || note > 127 ? 0 : fDeferred[channel][note];
}

void MMIDIProcessorBase::Reset()
{
    // Only children that are on are reset, so a child that is off keeps its counters until it is
    // on again.
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->IsOn())
            child->Reset();
    }
    sustainActive = 0;
    std::memset(fDeferred, 0, sizeof(fDeferred));
    std::memset(fHeld, 0, sizeof(fHeld));
    std::memset(fHeldPerChannel, 0, sizeof(fHeldPerChannel));
}

void MMIDIProcessorBase::ProcessNotePerform(MMIDINoteEvent&) {}

void MMIDIProcessorBase::ProcessNoteOffPerform(MMIDINoteEvent& event)
{
    // Generated note-offs fall back to ProcessNotePerform, so a subclass that overrides only that
    // method still sees them.
    ProcessNotePerform(event);
}

void MMIDIProcessorBase::ProcessNote(MMIDINoteEvent& event, bool perform)
{
    // Listening children always get perform set to true and see the event before this node updates
    // its own counters.
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(event.channel))
            child->ProcessNote(event, true);
    }
    ProcessNotePerformCore(event, perform);
}

void MMIDIProcessorBase::ProcessNotePerformCore(MMIDINoteEvent& event, bool perform)
{
    MEntryPoint("MMIDIProcessorBase::ProcessNotePerformCore", [&] {
        // Masking keeps incoming notes on rows 0 .. 15 and keys 0 .. 127; row 16 is never filled
        // from here.
        const int32_t c = event.channel & 15;
        const int32_t n = event.note & 127;
        // Every kind other than kNoteOff counts as a held note. With the pedal down, an off only
        // adds a deferred off: two ons of key 60 and then three offs leave held at 2 and deferred
        // capped at 2.
        if (event.kind != MMIDINoteEvent::kNoteOff) {
            ++fHeld[c][n];
            ++fHeldPerChannel[c];
        } else if (sustainActive != 0) {
            // Deferred offs never outnumber the held notes they will end: a
            // stray or repeated note-off must not end another note later.
            if (fDeferred[c][n] < fHeld[c][n])
                ++fDeferred[c][n];
        } else if (fHeld[c][n] > 0) {
            // Without the pedal the note ends at once. Deferred offs are trimmed to what is still
            // held, so a later pedal release cannot end more notes than remain.
            --fHeld[c][n];
            --fHeldPerChannel[c];
            if (fDeferred[c][n] > fHeld[c][n])
                fDeferred[c][n] = fHeld[c][n];
        }
        if (fHeld[c][n] < 0)
            fHeld[c][n] = 0;
        if (fHeldPerChannel[c] < 0)
            fHeldPerChannel[c] = 0;
        // The counts are taken after the update, so a first note-on reports heldCount 1 and the
        // off of the last copy reports 0.
        event.heldCount = fHeld[c][n];
        event.channelCount = fHeldPerChannel[c];
        event.sustained = sustainActive;
        // The channel total can only fall below one key's count if the counters disagree; the
        // whole subtree is then reset and the event is not performed.
        if (fHeldPerChannel[c] < fHeld[c][n])
            ResetAll();
        else if (perform)
            ProcessNotePerform(event);
    });
}

// The caller must pass a channel below kRows and a note from 0 to 127, because the arrays are
// indexed unmasked. The note-off goes only to this node's ProcessNoteOffPerform, with velocity 0,
// and not to the children.
void MMIDIProcessorBase::EndNote(int32_t sampleOffset, double position, int32_t channel, int32_t note)
{
    if (--fHeld[channel][note] < 0)
        fHeld[channel][note] = 0;
    if (--fHeldPerChannel[channel] < 0)
        fHeldPerChannel[channel] = 0;
    MMIDINoteEvent off;
    off.sampleOffset = sampleOffset;
    off.position = position;
    off.channel = static_cast<uint8_t>(channel);
    off.note = static_cast<uint8_t>(note);
    off.kind = MMIDINoteEvent::kNoteOff;
    off.heldCount = fHeld[channel][note];
    off.channelCount = fHeldPerChannel[channel];
    ProcessNoteOffPerform(off);
}

void MMIDIProcessorBase::ProcessSustain(int32_t sampleOffset, int32_t, bool down, double position)
{
    MEntryPoint("MMIDIProcessorBase::ProcessSustain", [&] {
        // With sustainRespected at 0, even a pedal-down clears the flag and flushes every deferred
        // off.
        sustainActive = down && sustainRespected != 0 ? 1 : 0;
        if (sustainActive != 0)
            return;
        // One flag holds the pedal for every channel, so its release ends
        // what it deferred on every channel.
        for (int32_t c = 0; c < kRows; ++c) {
            for (int32_t n = 0; n < 128; ++n) {
                // The counter is cleared before the offs are sent, and the loop then reads it
                // again. Any off deferred during those sends is also ended. For example, deferred
                // 2 gives two EndNote calls and lowers held by 2.
                while (fDeferred[c][n] > 0) {
                    int32_t k = fDeferred[c][n];
                    fDeferred[c][n] = 0;
                    while (k-- > 0)
                        EndNote(sampleOffset, position, c, n);
                }
            }
        }
    });
}

void MMIDIProcessorBase::ProcessAllNotesOff(int32_t sampleOffset, double position)
{
    // Unlike the other forwarders, this reaches every child, whether or not it is on or listening.
    for (MMIDIProcessorBase* child : fChildren)
        child->ProcessAllNotesOff(sampleOffset, position);
    MEntryPoint("MMIDIProcessorBase::ProcessAllNotesOff", [&] {
        // All 17 rows are swept, including row 16, which only this sweep and reset touch.
        for (int32_t c = 0; c < kRows; ++c) {
            for (int32_t n = 0; n < 128; ++n) {
                fDeferred[c][n] = 0;
                while (fHeld[c][n] > 0) {
                    // A key still held while its channel total is exhausted means the counters
                    // disagree. ResetAll clears everything and the sweep stops early.
                    if (fHeldPerChannel[c] <= 0) {
                        ResetAll();
                        return;
                    }
                    EndNote(sampleOffset, position, c, n);
                }
            }
            fHeldPerChannel[c] = 0;
        }
        // Reset also clears the sustain flag and resets the children that are on.
        Reset();
    });
}

void MMIDIProcessorBase::ProcessSustainEvent(int32_t sampleOffset, int32_t channel, bool down, double position)
{
    // ProcessSustain ignores the channel, so one listening pedal event sets or releases the flag
    // for all rows of this node.
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            child->ProcessSustainEvent(sampleOffset, channel, down, position);
    }
    ProcessSustain(sampleOffset, channel, down, position);
}

void MMIDIProcessorBase::ResetAll()
{
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->IsOn())
            child->ResetAll();
    }
    Reset();
}

// This node keeps no state from channel messages; it only forwards them.
void MMIDIProcessorBase::ProcessChannelMessage(int32_t message, uint8_t channel, uint8_t second, double value)
{
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            child->ProcessChannelMessage(message, channel, second, value);
    }
}

void MMIDIProcessorBase::ProcessMonoModeOn(int32_t sampleOffset, int32_t channel, double position)
{
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            child->ProcessMonoModeOn(sampleOffset, channel, position);
    }
    // Runs after the children, and ProcessAllNotesOff reaches every child again regardless of the
    // channel.
    ProcessAllNotesOff(sampleOffset, position);
}

void MMIDIProcessorBase::ProcessPressure(MMIDINoteEvent& event)
{
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(event.channel))
            child->ProcessPressure(event);
    }
}

void MMIDIProcessorBase::ProcessProgramChange(int32_t sampleOffset, int32_t channel, int32_t program, double position)
{
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            child->ProcessProgramChange(sampleOffset, channel, program, position);
    }
}

void MMIDIProcessorBase::ProcessVolume(int32_t sampleOffset, int32_t channel, double position, double value)
{
    // The value is stored whatever the channel is, so it reflects the last volume from any channel
    // this node was given.
    volume = value;
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            child->ProcessVolume(sampleOffset, channel, position, value);
    }
}

void MMIDIProcessorBase::ProcessPan(int32_t sampleOffset, int32_t channel, double position, double value)
{
    pan = value;
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            child->ProcessPan(sampleOffset, channel, position, value);
    }
}

void MMIDIProcessorBase::ProcessPitchBend(int32_t sampleOffset, int32_t channel, int32_t raw, double position,
                                          double bend)
{
    pitchBend = bend;
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            child->ProcessPitchBend(sampleOffset, channel, raw, position, bend);
    }
}

bool MMIDIProcessorBase::ProcessMIDIController(int32_t sampleOffset, int32_t channel, int32_t controller,
                                               double position, double value)
{
    bool taken = false;
    for (MMIDIProcessorBase* child : fChildren) {
        if (child->Listens(channel))
            taken = child->ProcessMIDIController(sampleOffset, channel, controller, position, value) || taken;
    }
    return MEntryPoint(
        "MMIDIProcessorBase::ProcessMIDIController",
        [&] {
            // The controllers handled here report taken whatever the children answered; any other
            // controller reports only the children's result.
            switch (controller) {
            case 7:
                ProcessVolume(sampleOffset, channel, position, value);
                return true;
            case 10:
                // Pan moves from 0 .. 1 to -1 .. 1: 0.5 gives 0, and 1.0 gives 1.
                ProcessPan(sampleOffset, channel, position, value * 2 - 1);
                return true;
            case 64:
                // Any value above the tiny threshold counts as pedal down; from ProcessMIDIEvent
                // it is exactly 0 or 1.
                ProcessSustainEvent(sampleOffset, channel, value > 1e-10, position);
                return true;
            case 123:
                ProcessAllNotesOff(sampleOffset, position);
                return true;
            case 126:
                ProcessMonoModeOn(sampleOffset, channel, position);
                return true;
            default:
                return taken;
            }
        },
        taken);
}

void MMIDIOutBase::GenerateNote(int32_t sampleOffset, int32_t channel, int32_t note, double velocity, bool on)
{
    MMIDIEvent event;
    event.status = static_cast<uint8_t>((on ? 0x90 : 0x80) | (channel & 15));
    event.data1 = static_cast<uint8_t>(note & 127);
    // Truncated and clamped. 0.5 gives 63.5, which becomes 63, and 1.2 becomes 127. The negated
    // test sends both negatives and NaN to 0.
    const double scaled = std::trunc(velocity * 127);
    int32_t byte = !(scaled >= 0) ? 0 : scaled > 127 ? 127 : static_cast<int32_t>(scaled);
    // A note-on of data byte 0 is a note-off to every receiver.
    if (on && byte == 0)
        byte = 1;
    event.data2 = static_cast<uint8_t>(byte);
    event.data3 = 1;
    event.sampleOffset = sampleOffset;
    SendMIDIEvent(event);
}

void MMIDIOutBase::SendMIDIEvent(const MMIDIEvent&) {}

MMIDIProcessor::MMIDIProcessor()
{
    name = "MIDIprocessor";
}

int32_t MMIDIProcessor::ProcessMIDIEvent(int32_t sampleOffset, const MMIDIEvent& event) noexcept
{
    return MEntryPoint(
        "MMIDIProcessor::ProcessMIDIEvent",
        [&]() -> int32_t {
            const int32_t channel = event.status & 15;
            // The offset becomes quarter notes at tempo beats per minute: 24000 samples at 120 and
            // 48000 Hz add 1.0. Without a sample rate, the block's position is used as it is.
            const double position =
                processingSampleRate > 0 ? sampleOffset * tempo / (processingSampleRate * 60) + musicalPosition
                                         : musicalPosition;
            MMIDINoteEvent note;
            note.sampleOffset = sampleOffset;
            note.position = position;
            note.channel = static_cast<uint8_t>(channel);
            switch (event.status & 0xf0) {
            case 0x80:
            case 0x90:
                note.note = event.data1 & 127;
                // Status 0x90 with data byte 0 is a note-off, and 0x80 is always one; both carry
                // their data byte as velocity.
                note.kind = (event.status & 0xf0) == 0x90 && (event.data2 & 127) != 0 ? MMIDINoteEvent::kNoteOn
                                                                                      : MMIDINoteEvent::kNoteOff;
                note.velocity = ByteToVelocity(event.data2);
                ProcessNote(note, true);
                return 1;
            case 0xa0:
                note.note = event.data1 & 127;
                note.kind = MMIDINoteEvent::kPressure;
                note.velocity = ByteToVelocity(event.data2);
                ProcessPressure(note);
                return 1;
            case 0xb0: {
                const int32_t controller = event.data1 & 127;
                if (controller == 64) {
                    // Only bit 6 of the data byte counts, so 64 .. 127 is pedal down. The event
                    // reports taken whether or not a processor took it.
                    ProcessMIDIController(sampleOffset, channel, 64, position, (event.data2 & 64) != 0 ? 1 : 0);
                    return 1;
                }
                // Scaled to 0 .. 1, so 127 gives 1.0.
                return ProcessMIDIController(sampleOffset, channel, controller, position, (event.data2 & 127) / 127.0)
                           ? 1
                           : 0;
            }
            case 0xc0:
                ProcessProgramChange(sampleOffset, channel, event.data1 & 127, position);
                // Forwarded to listening children but always reported as not taken.
                return 0;
            case 0xd0:
                // Channel pressure has a single data byte, so the velocity comes from data1, with
                // key 255 marking it as channel-wide.
                note.note = 255;
                note.kind = MMIDINoteEvent::kPressure;
                note.velocity = ByteToVelocity(event.data1);
                ProcessPressure(note);
                return 1;
            case 0xe0: {
                // Fourteen bits with data1 as the low part. 0 maps to -1, 16383 to 1, and 8192 to
                // about 0.00006.
                const int32_t raw = ((event.data2 & 127) << 7) | (event.data1 & 127);
                ProcessPitchBend(sampleOffset, channel, raw, position, raw * 0.00012207776353537203 - 1);
                return 1;
            }
            default:
                // System messages, status 0xf0 and up, reach no processor.
                return 0;
            }
        },
        0);
}

void MMIDIResetProcessor::Store(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    // Each attribute is written, or read with the default given when it is missing.
    StoreOptionalInteger<uint8_t>(item, writing, "Enabled", enabled, 0);
    StoreOptionalInteger<uint8_t>(item, writing, "NoteOn", noteOn, 1);
    StoreOptionalInteger<uint8_t>(item, writing, "NoteOnOnlyFirst", noteOnOnlyFirst, 0);
    StoreOptionalInteger<uint8_t>(item, writing, "NoteOff", noteOff, 0);
    StoreOptionalInteger<uint8_t>(item, writing, "NoteOffOnlyLast", noteOffOnlyLast, 0);
    StoreOptionalNumber(item, writing, "MinVelocity", minVelocity, 0.0);
    StoreOptionalNumber(item, writing, "MaxVelocity", maxVelocity, 1.0);
    StoreOptionalInteger<int32_t>(item, writing, "MinNote", minNote, 0);
    StoreOptionalInteger<int32_t>(item, writing, "MaxNote", maxNote, 127);
    StoreOptionalInteger<int32_t>(item, writing, "Channel", channel, 0);
    StoreOptionalNumber(item, writing, "Phase", phase, 0.0);
    // Writing returns before clamping, so the file holds the values as they are in memory.
    if (writing)
        return;
    // The settings compare against note numbers, velocities and channels.
    minVelocity = ClampToRange(minVelocity, 0, 1);
    maxVelocity = ClampToRange(maxVelocity, 0, 1);
    minNote = minNote < 0 ? 0 : minNote > 127 ? 127 : minNote;
    maxNote = maxNote < 0 ? 0 : maxNote > 127 ? 127 : maxNote;
    // Channel 0 is kept as any, and 1 .. 16 name the channels.
    channel = channel < 0 ? 0 : channel > 16 ? 16 : channel;
    phase = ClampToRange(phase, -1e6, 1e6);
}

MObject* MMIDIResetProcessor::CreateEditor(MObject* parent, int32_t flag)
{
    const EditorFactory factory = gResetEditorFactory.load();
    // With no factory installed, no editor is made and null is returned.
    return factory != nullptr ? factory(parent, *this, flag) : nullptr;
}

void MMIDIResetProcessor::SetEditorFactory(EditorFactory factory) noexcept
{
    gResetEditorFactory.store(factory);
}
