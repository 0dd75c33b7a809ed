#pragma once
// The modulation engine's enumerations (modes of note controllers, ranges,
// multiparameters and modulators) and tempo synchronisation. The plug-in
// adapter names them as its own nested types.

#include "values/MEnumeration.h"

struct MNoteControllerMode : MEnumeration<MNoteControllerMode> {
    static const MEnumDescription& Description();
};
struct MRangeMode : MEnumeration<MRangeMode> {
    static const MEnumDescription& Description();
};
struct MMultiParameterValueMode : MEnumeration<MMultiParameterValueMode> {
    static const MEnumDescription& Description();
};
struct MLFORandomMode : MEnumeration<MLFORandomMode> {
    static const MEnumDescription& Description();
};
struct MLFOEnvelopeAction : MEnumeration<MLFOEnvelopeAction> {
    static const MEnumDescription& Description();
};
struct MLFOEnvelopeMode : MEnumeration<MLFOEnvelopeMode> {
    static const MEnumDescription& Description();
};
struct MLFOFollowerMode : MEnumeration<MLFOFollowerMode> {
    static const MEnumDescription& Description();
};
struct MTempoSync : MEnumeration<MTempoSync> {
    static const MEnumDescription& Description();
};
