#pragma once
// The arpeggiator's block engine: when steps fall, which notes each step
// plays, with which velocity and for how long. Runs on the audio thread
// under the plug-in's processing lock: no allocation, no lock, no I/O.

#include <cstdint>

class MArp;
struct MMIDINoteEvent;

// Where generated notes go. The plug-in's sink hands them to its MIDI
// processor's listeners, its note bookkeeping and the host's MIDI output.
class MArpNoteSink {
public:
    // A note-on or note-off; its sample offset counts from the sub-block's
    // start and may lie beyond it (a note-off).
    virtual void PerformGeneratedNote(MMIDINoteEvent& event) = 0;

protected:
    ~MArpNoteSink() = default;
};

// What the engine reads of the transport (the plug-in's MIDI state).
struct MArpTransport {
    double tempo = 120;          // beats per minute
    double sampleRate = 44100;   // the internal sample rate
    bool playing = false;
    double musicalPosition = 0;  // quarter notes at the sub-block's start
};

// The shuffle delay of odd steps, in steps, for the "Shuffle" setting h:
// h / 3 up to 1, then (h - 1) / 6 + 1/3; 0 for |h| below 1e-20.
double ArpShuffleSteps(double shuffle);

// One sub-block of n samples (MArp::Process). Does nothing while the
// arpeggiator is not running. Answers the number of steps processed (at
// most 100) and adds it to the arpeggiator's steps-advanced count.
int32_t ProcessArpSteps(MArp& arp, const MArpTransport& transport, int32_t samples, MArpNoteSink& sink) noexcept;

class MAudioEffectPluginToAudioPluginAdapter;

// MArp::Process on the plug-in object: its tempo, internal sample rate,
// playing flag and musical position; its three note routes.
int32_t ProcessArp(MArp& arp, MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t samples) noexcept;
