/*
 * Builds an MMIDIEvent field by field from a host's four MIDI bytes and its sample offset.
 */
#include "formats/instance/MFormatMIDI.h"

#include "dsp/MMIDIState.h"

MMIDIEvent MakeMIDIEvent(uint32_t sampleOffset, const uint8_t bytes[4]) noexcept
{
    MMIDIEvent event;
    event.status = bytes[0];
    event.data1 = bytes[1];
    event.data2 = bytes[2];
    event.data3 = bytes[3];
    event.sampleOffset = static_cast<int32_t>(sampleOffset);
    return event;
}
