#pragma once
// The value objects of a modulator's settings: its four enumerations and
// the number that frequencies build on. The envelope action's value takes
// its default from its owner (a modulator's "ActionOn" and "ActionOff"
// differ); include this header wherever that value is made.

#include "modulation/MModulationNames.h"
#include "values/MValueEnum.h"
#include "values/MValueNumber.h"

using MValueLFORandomMode = MValueEnum<MLFORandomMode>;
using MValueLFOEnvelopeMode = MValueEnum<MLFOEnvelopeMode>;
using MValueLFOFollowerMode = MValueEnum<MLFOFollowerMode>;
using MValueModulatorNumber = MValueNumber<double, double, 0, 1>;

template <>
class MValueEnum<MLFOEnvelopeAction> : public MValueEnumBase {
public:
    // Binds and clamps the index; the default is the given one, clamped.
    MValueEnum(const MValueBinding<int32_t>& binding, int32_t defaultIndex);
};

using MValueLFOEnvelopeAction = MValueEnum<MLFOEnvelopeAction>;
