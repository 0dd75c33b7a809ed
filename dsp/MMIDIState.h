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
    // The musical position is the adapter's own count from its activation,
    // standing in for a host that gives none: no place the host told.
    uint8_t musicalPositionCounted = 0;
};

// One block's transport as an adapter hands it over, whole.
struct MBlockTransport {
    double tempo = 120.0;
    double musicalPosition = 0.0;
    double barStartPosition = 0.0;
    double hostSamplePosition = -1.0;
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
    double cycleStart = -1.0;
    double cycleEnd = -1.0;
    uint8_t playing = 0;
    uint8_t positionJumped = 0;
    uint8_t playingStateChanged = 0;
    uint8_t musicalPositionCounted = 0;
};

// The transport of the current block. The adapters hand it over before each
// block; the sub-block driver advances the musical position per sub-block.
struct MMIDIState : MTransportInfo {
    double processingSampleRate = 44100.0;
    double cycleStart = -1.0; // quarter notes; -1 without a cycle
    double cycleEnd = -1.0;

    // The adapter's one hand-over of a block's transport; it marks the
    // transport updated.
    void SetBlockTransport(const MBlockTransport& transport) noexcept
    {
        tempo = transport.tempo;
        musicalPosition = transport.musicalPosition;
        barStartPosition = transport.barStartPosition;
        hostSamplePosition = transport.hostSamplePosition;
        timeSignatureNumerator = transport.timeSignatureNumerator;
        timeSignatureDenominator = transport.timeSignatureDenominator;
        cycleStart = transport.cycleStart;
        cycleEnd = transport.cycleEnd;
        playing = transport.playing;
        positionJumped = transport.positionJumped;
        playingStateChanged = transport.playingStateChanged;
        musicalPositionCounted = transport.musicalPositionCounted;
        MarkTransportUpdated();
    }
    // A block came; its transport was not read (the plug-in keeps its own).
    void MarkTransportUpdated() noexcept
    {
        transportUpdated = 1;
        transportIdle = 1;
    }
};
