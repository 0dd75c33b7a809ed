#pragma once

#include <cstdint>

// One MIDI event as the adapters hand it over: its four bytes and its
// sample offset in the block. Only the four bytes travel through the timed
// event list.
struct MMIDIEvent {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t data3 = 0;
    int32_t sampleOffset = 0;
};

// The transport as the effect reads it (GetTransportInfo).
struct MTransportInfo {
    double tempo = 120.0;             // beats per minute
    double musicalPosition = 0.0;     // block start, quarter notes
    double barStartPosition = 0.0;    // current bar start, quarter notes
    double hostSamplePosition = -1.0; // -1 when the host gives none
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
    uint8_t playing = 0;
    uint8_t positionJumped = 0;
    uint8_t playingStateChanged = 0;
    uint8_t transportUpdated = 0;
    // Set by the adapters; GetTransportInfo sets it while the host is not
    // playing, so the effect knows the positions mean nothing.
    uint8_t transportIdle = 0;
};

// The transport of the current block. The adapters write these fields before
// each block; the sub-block driver advances the musical position per
// sub-block.
struct MMIDIState : MTransportInfo {
    double processingSampleRate = 44100.0;
    double cycleStart = -1.0; // quarter notes; -1 without a cycle
    double cycleEnd = -1.0;
};
