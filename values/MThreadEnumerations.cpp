/*
 * Lists the seven priority names in the order of MThreadPriority's Value enumerators.
 */
#include "values/MThreadEnumerations.h"

MDEFINE_ENUMERATION(MThreadPriority, 0, "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical")
