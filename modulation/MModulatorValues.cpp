/*
 * Builds the envelope action's enumeration value and keeps the owner's default index among its
 * entries.
 */
#include "modulation/MModulatorValues.h"

#include <algorithm>

MValueEnum<MLFOEnvelopeAction>::MValueEnum(const MValueBinding<int32_t>& binding, int32_t defaultIndex)
    : MValueEnumBase(MLFOEnvelopeAction::Description(), binding)
{
    fDefaultIndex = std::clamp(defaultIndex, 0, fCount - 1);
}
