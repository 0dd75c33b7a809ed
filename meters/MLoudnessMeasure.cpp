// The loudness measures. MeasurePower and Process run on the audio thread.
#include "meters/MLoudnessMeasure.h"

#include "core/MString.h"
#include "meters/MSlidingSquares.h"

#include <algorithm>
#include <cmath>

namespace {

// -0.691 dB of the BS.1770 loudness, plus 23 to reach LU.
constexpr double kLoudnessToLU = 22.309;
// Channels from index 3 on have their mean square multiplied by this weight before it is summed.
constexpr double kSurroundWeight = 1.41;
// Zeros for channels that are not given.
const float kLoudnessSilence[kMeterMeasureSlice] = {};

// Feeds a computer the given channels; a channel that is missing (no
// array, a null pointer, or beyond the count given) reads zeros, in slices.
void FeedLoudnessComputer(MAudioBlockProcessor& computer, const float* const* channels, int32_t n,
                          int32_t channelCount) noexcept
{
    const float* zeros = kLoudnessSilence;
    const float* pointers[MAudioBlockProcessor::kMaximumChannels] = {};
    // Only as many channels as the computer was prepared for are fed, at most the library's
    // maximum.
    const int32_t count = std::clamp(computer.channels, 0, MAudioBlockProcessor::kMaximumChannels);
    bool missing = false;
    for (int32_t c = 0; c < count; ++c) {
        const bool given = channels != nullptr && c < channelCount && channels[c] != nullptr;
        pointers[c] = given ? channels[c] : zeros;
        missing = missing || !given;
    }
    // With every channel present the block goes to the computer in one call.
    if (!missing) {
        computer.Process(pointers, n);
        return;
    }
    // Otherwise the block goes in slices of kMeterMeasureSlice, the length of the zero array, so a
    // missing channel never reads past its end; a block of two and a half slices makes three
    // calls, the last of half a slice. Present channels advance by the samples already done.
    const int32_t slice = kMeterMeasureSlice;
    for (int32_t done = 0; done < n; done += slice) {
        const int32_t k = std::min(slice, n - done);
        const float* sliced[MAudioBlockProcessor::kMaximumChannels] = {};
        for (int32_t c = 0; c < count; ++c)
            sliced[c] = pointers[c] == zeros ? zeros : pointers[c] + done;
        computer.Process(sliced, k);
    }
}

} // namespace

double LoudnessFromPower(double power, double offset) noexcept
{
    // Power 0 is taken as 1e-20, giving -200 + 22.309 = -177.691 LU plus the offset, instead of
    // minus infinity.
    return 10 * std::log10(std::max(power, 1e-20)) + kLoudnessToLU + offset;
}

double LoudnessPosition(double loudness, double low, double high) noexcept
{
    // For example L = -5 with low -20 and high 10 gives 15 / 30 = 0.5; values below low give 0.
    return std::max(0.0, (loudness - low) / (high - low));
}

MString FormatLoudnessPosition(double position, double low, double high)
{
    // Written as a negated comparison so that NaN also reads as silence.
    if (!(position > 1e-20))
        return MString("silence");
    // Maps the position back onto the scale: 0.5 between -20 and 10 gives -5.0.
    return MString::FromDouble(position * (high - low) + low, 1);
}

MString FormatLoudnessRange(double range)
{
    // With low 0 and high 1 the position is the range itself, shown in LU with one digit.
    return FormatLoudnessPosition(range, 0, 1);
}

MLoudnessMeasure::MLoudnessMeasure()
{
    for (int32_t c = 0; c < kMaximumChannels; ++c) {
        InitSlidingWindow(fMomentary[c], 1);
        InitSlidingWindow(fShortTerm[c], 1);
    }
}

void MLoudnessMeasure::Init(int32_t channelCount, double sampleRate)
{
    // The count is limited to 1..8 channels.
    fChannelCount = std::clamp(channelCount, 1, kMaximumChannels);
    // The channels in use only (the windows of eight at 192 kHz would take
    // 20 MB); a change of channel count comes with a new Init.
    for (int32_t c = 0; c < kMaximumChannels; ++c) {
        // Channels beyond the count get a scale of zero and so zero-length windows; at 48 kHz the
        // others get 19200 and 144000 samples.
        const double scale = c < fChannelCount ? sampleRate : 0;
        SetSlidingWindowLength(fMomentary[c], scale * 0.4);
        SetSlidingWindowLength(fShortTerm[c], scale * 3.0);
        MAudioFilters::FreeIIRFilterPair(fStates[c]);
    }
    fIntegrated.channels = fChannelCount;
    fIntegrated.sampleRate = sampleRate;
    // The integrated computer is prepared for the new channel count and rate after both are set.
    fIntegrated.Prepare();
    MAudioFilters::InitKWeightingFilter(fWeighting, sampleRate);
}

void MLoudnessMeasure::Reset()
{
    for (int32_t c = 0; c < kMaximumChannels; ++c) {
        for (MSlidingWindow* window : {&fMomentary[c], &fShortTerm[c]}) {
            // The window storage keeps its size, so nothing is allocated on Reset.
            std::fill(window->values.begin(), window->values.end(), 0.0f);
            window->position = 0;
            window->sum = 0;
        }
        MAudioFilters::FreeIIRFilterPair(fStates[c]);
    }
    fIntegrated.Reset();
}

double MLoudnessMeasure::WindowPower(const float* const* channels, int32_t n, int32_t channelCount,
                                     bool shortTerm) noexcept
{
    // Without a channel array every channel is fed as silence, so the weighting filter is not
    // used.
    const bool prefiltering = GetPrefiltering() && channels != nullptr;
    // Channels beyond those set up in Init are neither fed nor counted.
    const int32_t count = std::clamp(channelCount, 0, fChannelCount);
    double power = 0;
    for (int32_t c = 0; c < count; ++c) {
        const float* input = channels != nullptr && channels[c] != nullptr ? channels[c] : nullptr;
        MSlidingWindow& window = shortTerm ? fShortTerm[c] : fMomentary[c];
        if (input != nullptr) {
            const MSquaresFeed feed{prefiltering ? &fWeighting : nullptr, fStates[c], fWork, kMeterMeasureSlice};
            AddToSlidingWindow(window, input, n, feed);
        } else {
            // A missing channel still has n zeros added, so its window advances in time with the
            // others.
            FillSlidingWindow(window, 0, n);
        }
        // The window mean is floored at zero before it enters the sum.
        const double ms = std::max(0.0, window.GetMean());
        // Index 3 upwards counts as surround and is weighted.
        power += c >= 3 ? ms * kSurroundWeight : ms;
    }
    return power;
}

double MLoudnessMeasure::MeasurePower(const float* const* channels, int32_t n, int32_t channelCount) noexcept
{
    // Only the current mode's windows or computer are fed; after a mode change the newly chosen
    // windows resume from what they last held. A mode outside the three gives power 0.
    switch (GetMode()) {
    case kLoudnessMomentary:
        return WindowPower(channels, n, channelCount, false);
    case kLoudnessShortTerm:
        return WindowPower(channels, n, channelCount, true);
    case kLoudnessIntegrated:
        FeedLoudnessComputer(fIntegrated, channels, n, channelCount);
        // The integrated value is the computer's result after this block, not a window mean.
        return fIntegrated.result;
    default:
        return 0;
    }
}

void MLoudnessRangeMeasure::Init(int32_t channelCount, double sampleRate)
{
    // The range computer is prepared for 1 up to the library's maximum channels.
    fRange.channels = std::clamp(channelCount, 1, MAudioBlockProcessor::kMaximumChannels);
    fRange.sampleRate = sampleRate;
    fRange.Prepare();
}

void MLoudnessRangeMeasure::Reset()
{
    fRange.Reset();
}

void MLoudnessRangeMeasure::Process(const float* const* channels, int32_t n, int32_t channelCount) noexcept
{
    FeedLoudnessComputer(fRange, channels, n, channelCount);
}
