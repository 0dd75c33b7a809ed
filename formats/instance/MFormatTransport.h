#pragma once
// The meter and bar start that every adapter writes with the host's
// transport.

#include <cstdint>

struct MMIDIState;

// Stores the time signature (a numerator or denominator of 0 or less counts
// in 4/4, so the bar never has zero length) and the start of the bar the
// musical position lies in.
void SetMeterAndBarStart(MMIDIState& state, int32_t numerator, int32_t denominator);
