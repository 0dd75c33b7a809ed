#pragma once
// The transport every adapter hands its plug-in object: each fills one
// record from its host's data, and one set of rules makes the block's
// transport of it (audio thread; nothing here allocates or waits).

#include <cstdint>
#include <optional>

#include "dsp/MMIDIState.h"

// What a host tells of one block's transport, brought to quarter notes.
// What the host does not give stays unset.
struct MHostTransport {
    double samplePosition = -1.0;         // -1: the host gives none
    std::optional<double> tempo;          // beats per minute
    std::optional<double> musicalPosition;  // the block's start
    // A numerator or denominator of 0 or less is no meter: 4/4.
    int32_t numerator = 0;
    int32_t denominator = 0;
    // The host's own start of the current bar.
    std::optional<double> barStart;
    bool cycling = false;
    double cycleStart = -1.0;
    double cycleEnd = -1.0;
    bool playing = false;
    // Given by hosts that tell it themselves; else it follows the playing flag.
    std::optional<bool> playingStateChanged;
};

// Makes each block's transport from the host's record, keeping what the
// rules need from block to block: the running position that stands in for a
// musical position the host does not give, and the last position and
// playing state.
class MTransportFollower {
public:
    static constexpr double kDefaultTempo = 120.0;
    // A move of more than this many quarter notes between two blocks while
    // playing is a jump.
    static constexpr double kJumpDistance = 2.0;

    // Rules, in order:
    // - the tempo is the host's when it is a positive number, else 120;
    // - the musical position is the host's when it is a number, else the
    //   running position, which then advances by the block at that tempo
    //   and is marked counted: it began at this adapter's activation, so
    //   two instances count apart;
    // - the meter is the host's when both parts are positive, else 4/4;
    // - the bar start is the host's brought to the nearest step of 1/f
    //   quarter note (f = denominator / 4, at least 1), else the start of the
    //   bar the position lies in, in bars of the meter's length;
    // - the cycle is the host's when it cycles forward, else -1 to -1;
    // - the position jumped when it moved more than 2 quarter notes since the
    //   last block while playing; the playing state changed when the host
    //   says so, else when the playing flag differs from the last block's.
    MBlockTransport Follow(const MHostTransport& host, int32_t samples, double sampleRate) noexcept;
    // The running position starts again from 0 (a host's activation).
    void Restart() noexcept { fRunningPosition = 0.0; }

private:
    double fRunningPosition = 0.0;
    double fLastPosition = 0.0;
    bool fPlaying = false;
};
