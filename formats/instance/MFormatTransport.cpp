#include "formats/instance/MFormatTransport.h"

#include <cmath>

#include "dsp/MMIDIState.h"

void SetMeterAndBarStart(MMIDIState& state, int32_t numerator, int32_t denominator)
{
    if (numerator <= 0 || denominator <= 0) {
        numerator = 4;
        denominator = 4;
    }
    state.timeSignatureNumerator = numerator;
    state.timeSignatureDenominator = denominator;
    const double barLength = numerator * 4.0 / denominator;
    state.barStartPosition = barLength * std::floor(state.musicalPosition / barLength);
}
