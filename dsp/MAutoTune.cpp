// The automatic tuner. AutoTuneStep runs on the audio thread.
#include "dsp/MAutoTune.h"

#include <cmath>

void UpdateSmoothingCoefficients(AutoTuneState& state)
{
    const double slow = 1 - state.speed;
    const double smooth = 1 - state.depth;
    // Speed 1 gives a ramp of 1, so correction is full after one sample. Speed 0.5 at 44100 Hz
    // gives 1 / 2757.25, so about 2757 samples.
    state.gainRamp = 1 / (slow * slow * slow * slow * state.sampleRate + 1);
    state.smoothingTime = smooth * smooth * smooth * smooth * state.sampleRate;
}

int32_t QuantizeNote(const AutoTuneState& state, double x)
{
    // Beyond the MIDI range (or NaN) there is nothing to pull towards.
    if (!(x > -1 && x < 1000))
        return -1;
    const double lower = std::floor(x);
    // Rounds half up: 60.5 gives 61.
    const int32_t k = static_cast<int32_t>(x - lower >= 0.5 ? lower + 1 : lower);
    if (k < 0)
        return -1;
    if (state.pitchClasses[k % 12])
        return k;
    // Search alternates sides, starting with x's side: for x = 60.3 with class 0 off it tries 61,
    // 59, 62, 58 and so on; -1 if nothing is enabled.
    int32_t d = x > k ? 1 : -1;
    int32_t c = k;
    for (int32_t i = 1; i <= 11; ++i) {
        c += i * d;
        d = -d;
        // c can go below 0, so the remainder is folded back into 0 .. 11.
        if (state.pitchClasses[(c % 12 + 12) % 12])
            return c;
    }
    return -1;
}

void AutoTuneStep(AutoTuneState& state, int32_t n, double x)
{
    state.inputNote = x;
    const int32_t q = QuantizeNote(state, x);
    if (q < 0) {
        state.outputNote = x;
        state.targetNote = -1;
        return;
    }
    // A new target restarts the engagement ramp and the smoothing from zero.
    if (q != state.targetNote) {
        state.gain = 0;
        state.smoothedDeviation = 0;
    }
    state.targetNote = q;
    const double d = x - q;
    const double tau = state.smoothingTime / n;
    // A one-pole per block, c = exp(-n / smoothingTime). A smoothing time of 0 gives c = 0, so the
    // deviation follows d at once.
    const double c = std::fabs(tau) < 1e-20 ? 0 : std::exp(-1 / tau);
    state.smoothedDeviation = c * state.smoothedDeviation + (1 - c) * d;
    state.outputNote = (1 - state.gain) * x + state.gain * (x - state.smoothedDeviation);
    // The gain rises after use, so the first block after a new target outputs x unchanged.
    state.gain = std::fmin(state.gain + n * state.gainRamp, 1.0);
}
