// Runs on the audio thread: the limiter's sample loops.

#include "plugin/MOutputLimiter.h"

#include <cmath>

// Three paths by channel count: one channel feeds its own square, two average their squares
// inline, and any other count sums every square and scales by 1/channelCount. Each path calls
// LimiterGainStep once per sample index, so one state and one gain serve all channels at that
// index.
void ApplyOutputLimiter(const MLimiterParameters& parameters, MLimiterState& state, const float* const* inputs,
                        float* const* outputs, int32_t sampleCount, int32_t channelCount) noexcept
{
    if (channelCount <= 0)
        return;
    if (channelCount == 1) {
        const float* in = inputs[0];
        float* out = outputs[0];
        for (int32_t i = 0; i < sampleCount; ++i) {
            const float x = in[i];
            out[i] = static_cast<float>(x * LimiterGainStep(parameters, state, static_cast<double>(x * x)));
        }
        return;
    }
    if (channelCount == 2) {
        const float* in0 = inputs[0];
        const float* in1 = inputs[1];
        float* out0 = outputs[0];
        float* out1 = outputs[1];
        for (int32_t i = 0; i < sampleCount; ++i) {
            const float x0 = in0[i];
            const float x1 = in1[i];
            // Example: samples 0.5 and -0.5 give squares of 0.25 each and a mean square of 0.25.
            const double meanSquare = (static_cast<double>(x0 * x0) + static_cast<double>(x1 * x1)) * 0.5;
            const double gain = LimiterGainStep(parameters, state, meanSquare);
            out0[i] = static_cast<float>(x0 * gain);
            out1[i] = static_cast<float>(x1 * gain);
        }
        return;
    }
    const double scale = 1.0 / channelCount;
    for (int32_t i = 0; i < sampleCount; ++i) {
        double sum = 0.0;
        for (int32_t c = 0; c < channelCount; ++c) {
            const float x = inputs[c][i];
            sum += static_cast<double>(x * x);
        }
        const double gain = LimiterGainStep(parameters, state, sum * scale);
        for (int32_t c = 0; c < channelCount; ++c)
            outputs[c][i] = static_cast<float>(inputs[c][i] * gain);
    }
}

MOutputLimiter::MOutputLimiter() noexcept
{
    fParameters.inputWeight = 1.0;
    fParameters.decay = 0.0;
    fParameters.attack = 0.9977349953069204;  // exp(-1/441)
    fParameters.release = 0.9997732683378947; // exp(-1/4410)
    fParameters.hold = 0.0;
}

void MOutputLimiter::Prepare(bool on, double sampleRate) noexcept
{
    fOn = on;
    // While off, coefficients and states are left as they were; Process ignores them until the
    // next Prepare turns the limiter on.
    if (!on)
        return;
    fParameters.inputWeight = 1.0;
    fParameters.decay = 0.0;
    fParameters.attack = 0.0;
    // Ten milliseconds in samples: at 44100 Hz that is 441, giving exp(-1/441), about 0.99773.
    const double samples = 0.01 * sampleRate;
    fParameters.release = samples < 1e-20 ? 0.0 : std::exp(-1.0 / samples);
    // Every state goes back to its default-constructed value, so no envelope carries over from the
    // previous set-up.
    for (MLimiterState& state : fStates)
        state = MLimiterState();
}

void MOutputLimiter::Process(float* const* channels, int32_t channelCount, int32_t sampleCount) noexcept
{
    if (!fOn)
        return;
    const int32_t count = channelCount < kMaxChannels ? channelCount : kMaxChannels;
    // Each channel is passed as a one-channel call with its own state, so here the channels do not
    // share a gain as a multi-channel ApplyOutputLimiter call would.
    for (int32_t c = 0; c < count; ++c)
        ApplyOutputLimiter(fParameters, fStates[c], &channels[c], &channels[c], sampleCount, 1);
}
