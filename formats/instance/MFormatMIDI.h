#pragma once
// The MIDI event every adapter builds from a host's timed bytes.

#include <cstdint>

struct MMIDIEvent;

// One MIDI event from its sample offset and four bytes.
MMIDIEvent MakeMIDIEvent(uint32_t sampleOffset, const uint8_t bytes[4]) noexcept;
