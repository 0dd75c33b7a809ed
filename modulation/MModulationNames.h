#pragma once
// The modulation engine's enumerations, stored by name: each has one fixed
// name array and a lookup that ignores case, built at its first use and only
// read afterwards, from any thread. An empty or unknown name gives the
// enumeration's first value. The plug-in adapter names these types as its
// own nested types.

#include "values/MEnumeration.h"
#include "values/MModulationEnumerations.h"

struct MMultiParameterMode : MEnumeration<MMultiParameterMode> {
    static const MEnumDescription& Description();
};
struct MLFOMode : MEnumeration<MLFOMode> {
    static const MEnumDescription& Description();
};

// The index of a stored name in one of the nine enumerations (MRangeMode,
// MLFOFollowerMode, MLFOEnvelopeMode, MLFOEnvelopeAction, MLFORandomMode,
// MMultiParameterMode, MMultiParameterValueMode, MLFOMode,
// MNoteControllerMode).
template <class Enumeration>
int32_t EnumFromName(const MString& text)
{
    return Enumeration::EnumFromName(text);
}

// The MTempoSync index of a note length name ("1/16 T"); "Off" for an empty
// or unknown name.
int32_t NoteLengthFromName(const MString& text);
