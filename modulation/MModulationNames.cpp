/*
 * Defines the stored names of the multiparameter and modulator modes, and the note-length name
 * lookup.
 */
#include "modulation/MModulationNames.h"

MDEFINE_ENUMERATION(MMultiParameterMode, 0, "Normal", "Switch", "Trigger", "Banks")
MDEFINE_ENUMERATION(MLFOMode, 0, "Normal", "Envelope", "MIDI Envelope", "Random", "Pitch")

int32_t NoteLengthFromName(const MString& text)
{
    return MTempoSync::EnumFromName(text);
}
