#pragma once
// Runs on the audio thread (ApplyOutputLimiter): the plug-in object's output
// limiter, which holds the outputs below about -0.05 dBFS.

#include "core/MLimiterGain.h"

#include <cstdint>

// Writes the limited samples: one gain per sample index from the mean square
// over the channels (squares in single precision, sums in double), applied to
// every channel. In place is allowed.
void ApplyOutputLimiter(const MLimiterParameters& parameters, MLimiterState& state, const float* const* inputs,
                        float* const* outputs, int32_t sampleCount, int32_t channelCount) noexcept;

// The limiter's coefficients and one state per output channel, as the
// plug-in object keeps them.
class MOutputLimiter {
public:
    static constexpr int32_t kMaxChannels = 128;

    // The constructor's coefficients: attack exp(-1/441), release
    // exp(-1/4410), no hold.
    MOutputLimiter() noexcept;

    // Processing set-up: takes the switch; when on, an instant attack and a
    // release of 10 ms at the sample rate (0 for a rate that makes the time
    // constant vanish), and every channel starts afresh.
    void Prepare(bool on, double sampleRate) noexcept;
    bool IsOn() const noexcept { return fOn; }

    // The output stage: each channel in place with its own state (channels
    // beyond the last state are left alone). Does nothing while off.
    void Process(float* const* channels, int32_t channelCount, int32_t sampleCount) noexcept;

    const MLimiterParameters& GetParameters() const noexcept { return fParameters; }
    const MLimiterState& GetState(int32_t channel) const noexcept { return fStates[channel]; }

private:
    MLimiterParameters fParameters;
    MLimiterState fStates[kMaxChannels];
    bool fOn = false;
};
