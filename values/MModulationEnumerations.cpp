/*
 * Name tables for the modulation engine's enumerations and tempo synchronisation, in index order;
 * each empty or unknown name falls back to index 0.
 */
#include "values/MModulationEnumerations.h"

// Positions are the values: in MTempoSync "Off" is 0, "32" is 1 and "1/64 T" is 24, the last of 25
// names.
MDEFINE_ENUMERATION(MNoteControllerMode, 0, "Linear", "Logarithmic", "On/Off", "On/Off (all octaves)", "Switch",
                    "Switch (all octaves)")
MDEFINE_ENUMERATION(MRangeMode, 0, "Up and down", "Full range", "Up only", "Down only", "Interval")
MDEFINE_ENUMERATION(MMultiParameterValueMode, 0, "Percents", "By first parameter")
MDEFINE_ENUMERATION(MLFORandomMode, 0, "Smooth", "Steps")
MDEFINE_ENUMERATION(MLFOEnvelopeAction, 0, "Start single", "Start", "Start forced", "Stop single", "Stop", "Ignore")
MDEFINE_ENUMERATION(MLFOEnvelopeMode, 0, "MIDI", "Audio")
MDEFINE_ENUMERATION(MLFOFollowerMode, 0, "Linear", "Squared", "Logarithmic", "Direct")
MDEFINE_ENUMERATION(MTempoSync, 0, "Off", "32", "32 T", "16", "16 T", "8", "8 T", "4", "4 T", "2", "2 T", "1", "1 T",
                    "1/2", "1/2 T", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T", "1/64",
                    "1/64 T")
