#pragma once
// Runs on the audio thread: the output limiter's per-sample gain step.

#include <cmath>

// The five coefficients of the limiter.
struct MLimiterParameters {
    double inputWeight = 0.0;  // w: weight of the new mean square
    double decay = 0.0;        // d: decay of the power envelope
    double attack = 0.0;       // ka: amplitude coefficient while rising
    double release = 0.0;      // kr: amplitude coefficient while falling
    double hold = 0.0;         // h: hold factor of the power envelope
};

// The power envelope p and the amplitude envelope a.
struct MLimiterState {
    double power = 0.0;
    double amplitude = 0.0;
};

// One step for a sample whose mean square over the channels is meanSquare;
// answers the gain every channel's sample is multiplied with: 1 below the
// ceiling of about -0.05 dB, else ceiling / amplitude.
inline double LimiterGainStep(const MLimiterParameters& parameters, MLimiterState& state, double meanSquare) noexcept
{
    // The single-precision 1e-15 keeps both envelopes off denormals.
    constexpr double kDenormalOffset = static_cast<double>(1e-15f);
    constexpr double kCeiling = 0.994260074;
    const double held = parameters.hold * state.power;
    const double followed = parameters.decay * state.power + parameters.inputWeight * meanSquare;
    state.power = (held > followed ? held : followed) + kDenormalOffset;
    const double r = std::sqrt(state.power);
    const double k = r > state.amplitude ? parameters.attack : parameters.release;
    state.amplitude = k * state.amplitude + (1.0 - k) * r + kDenormalOffset;
    return state.amplitude < kCeiling ? 1.0 : kCeiling / state.amplitude;
}
