// Runs on the host's audio thread (Process, ProcessChannel and what they
// call) and on the main thread (sizing, history, getters); see the header.

#include "meters/MMeterSources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MSynchronizer.h"
#include "meters/MMetersContainer.h"
#include "platform/ipp/Ipp.h"
#include "values/MValueTexts.h"

namespace MMeters {

namespace {

// Added after every decay so that a silent meter settles far below the
// scale instead of reaching 0.
constexpr double kSourceDecayFloor = static_cast<double>(1e-15f);

// exp(-1 / (seconds x rate)), or 0 when that time is no sample at all.
double MeterReleaseCoefficient(double seconds, double sampleRate) noexcept
{
    // For example, 0.1 s at 48000 Hz is 4800 samples, giving c = exp(-1/4800), about 0.99979. A
    // zero time or rate gives 0, which means no memory at all.
    const double samples = seconds * sampleRate;
    return std::fabs(samples) < 1e-20 ? 0.0 : std::exp(-1.0 / samples);
}

}  // namespace

// --- MChannel ---------------------------------------------------------------------------------

void MChannel::Init(double sampleRate) noexcept
{
    // The level releases with a 0.1 s time constant, and a held peak stays 2 s (96000 samples at
    // 48 kHz).
    c = MeterReleaseCoefficient(0.1, sampleRate);
    oneMinusC = 1.0 - c;
    holdLength = static_cast<int32_t>(2.0 * sampleRate);
}

void MChannel::Reset(double initialValue) noexcept
{
    // The maximum starts at the source's initial value, while level and held peak start at 0.
    maximum = initialValue;
    squaredLevel = 0.0;
    heldPeak = 0.0;
    holdCounter = 0;
}

void MChannel::Decay(double value, int32_t count) noexcept
{
    maximum = std::max(maximum.Get(), value);
    // A larger value sets the squared level at once. Otherwise the squared level is multiplied by
    // c once per sample, c^count over the call, and never falls below value squared.
    squaredLevel = std::max(value * value, squaredLevel.Get() * std::pow(c, count)) + kSourceDecayFloor;
    holdCounter += count;
    // A larger value replaces the peak at once. After holdLength samples without one, the current
    // value replaces it even if smaller, and the counter restarts either way.
    if (value > heldPeak.Get() || holdCounter >= holdLength) {
        heldPeak = value;
        holdCounter = 0;
    }
}

void MDisplayHold::Init(double sampleRate) noexcept
{
    // The displayed value releases with a 5 ms time constant.
    c2 = MeterReleaseCoefficient(0.005, sampleRate);
    oneMinusC2 = 1.0 - c2;
}

void MDisplayHold::Process(double value, int32_t count) noexcept
{
    const double squared = value * value;
    // A rise is taken at once and restarts the hold. Otherwise the counter keeps growing, and once
    // it reaches holdLength the square decays on every call until the next rise.
    if (squared > square.Get()) {
        square = squared;
        counter = 0;
        return;
    }
    counter += count;
    if (counter >= holdLength)
        square = std::max(squared, square.Get() * std::pow(c2, count)) + kSourceDecayFloor;
}

// --- MSourceSingleValue ---------------------------------------------------------------------------

MSourceSingleValue::MSourceSingleValue() = default;
MSourceSingleValue::~MSourceSingleValue() = default;

bool MSourceSingleValue::HasStoredState(XMLStoreContext&)
{
    return false;
}

void MSourceSingleValue::Store(XMLStoreContext&) {}

void MSourceSingleValue::Init(int32_t channelCount, double sampleRate)
{
    fChannelCount = channelCount;
    fSampleRate = sampleRate;
    fMain.Init(sampleRate);
    // A ring whose write position is not 0 is emptied; one at position 0 keeps its values.
    if (fMain.ring.position != 0) {
        fMain.ring.values.clear();
        fMain.ring.position = 0;
    }
    // Any partly gathered pixel is dropped.
    fPixelFill = 0;
}

void MSourceSingleValue::Reset()
{
    fMain.Reset(fInitialValue);
}

void MSourceSingleValue::ClearHistory()
{
    // The length is kept, and every slot returns to the initial value.
    std::fill(fMain.ring.values.begin(), fMain.ring.values.end(), fInitialValue);
    fMain.ring.position = 0;
}

void MSourceSingleValue::SetHistoryPosition(int32_t position)
{
    fPixelFill = 0;
    MHistoryRing& ring = fMain.ring;
    const int32_t length = ring.Length();
    if (position < 0 || length == 0)
        return;
    // A position at or past the length empties the ring.
    if (length <= position) {
        ring.values.clear();
        ring.position = 0;
        return;
    }
    // The shift moves the slot at the old write position to index position. For length 10, write
    // position 3 and new position 7, the shift is (3 + 3) % 10 = 6, and old index 3 lands at 7.
    const int32_t shift = ((length - position) + ring.position) % length;
    std::rotate(ring.values.begin(), ring.values.begin() + shift, ring.values.end());
    ring.position = position;
}

void MSourceSingleValue::SetHistoryLength(int32_t length)
{
    MHistoryRing& ring = fMain.ring;
    length = std::max(length, int32_t(0));
    const int32_t old = ring.Length();
    if (length == old)
        return;
    // Never grows past the capacity here: that would allocate under the lock.
    length = std::min(length, static_cast<int32_t>(ring.values.capacity()));
    const bool isStatic = fContainer && fContainer->IsTimeGraphStatic();
    // For a scrolling graph the ring is first unrolled oldest-first with position 0. The double
    // reverse makes resize add or drop values at the front, so the newest stay at the end: a b c d
    // grown to 6 gives i i a b c d, and shrunk to 2 gives c d.
    if (!isStatic) {
        if (ring.position > 0 && ring.position < old)
            std::rotate(ring.values.begin(), ring.values.begin() + ring.position, ring.values.end());
        ring.position = 0;
        std::reverse(ring.values.begin(), ring.values.end());
        ring.values.resize(length, fInitialValue);
        std::reverse(ring.values.begin(), ring.values.end());
        return;
    }
    // A static graph keeps its slots in place: resize acts at the end, and a write position that
    // falls outside restarts at 0.
    if (ring.position >= length)
        ring.position = 0;
    ring.values.resize(length, fInitialValue);
}

void MSourceSingleValue::ReserveHistory(int32_t length, MSynchronizer* lock)
{
    ReserveRing(fMain.ring, length, lock);
}

void MSourceSingleValue::ReserveRing(MHistoryRing& ring, int32_t length, MSynchronizer* lock)
{
    // The ring only grows. The new vector is allocated before the lock, only the copy and swap
    // happen under it, and the old storage is freed when grown leaves scope after the guard.
    if (length <= static_cast<int32_t>(ring.values.capacity()))
        return;
    std::vector<float> grown;
    grown.reserve(length);
    {
        MSynchronizerGuard guard(lock);
        grown.assign(ring.values.begin(), ring.values.end());
        grown.swap(ring.values);
    }
}

void MSourceSingleValue::SetMaximumBlockSize(int32_t samples, MSynchronizer* lock)
{
    samples = std::max(samples, int32_t(1));
    if (samples <= fMaximumBlock)
        return;
    // The buffer holds kMaxMeterChannels channels of samples each, channel c starting at c times
    // samples. Because guard is destroyed before grown, the old buffer is freed after the lock is
    // released.
    auto grown = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(samples) * kMaxMeterChannels);
    MSynchronizerGuard guard(lock);
    fGather.swap(grown);
    fMaximumBlock = samples;
    // The stored reading pointers pointed into the old buffer, so they are cleared.
    std::fill(std::begin(fReading), std::end(fReading), nullptr);
}

void MSourceSingleValue::SetSamplesPerPixel(int32_t samples, int32_t channels, MSynchronizer* lock)
{
    samples = std::max(samples, int32_t(1));
    channels = std::clamp(channels, int32_t(1), kMaxMeterChannels);
    std::unique_ptr<float[]> grown;
    // A new buffer is made only when more samples or channels are needed than the current one
    // holds; a smaller request reuses it.
    if (samples > fPixelCapacity || channels > fPixelChannels)
        grown = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(samples) * channels);
    MSynchronizerGuard guard(lock);
    if (grown) {
        fPixels.swap(grown);
        fPixelCapacity = samples;
        fPixelChannels = channels;
    }
    fSamplesPerPixel = samples;
    fPixelFill = 0;
}

void MSourceSingleValue::ProcessChannel(int32_t channel, const float* samples, int32_t count)
{
    if (channel < 0 || channel >= kMaxMeterChannels || !fGather)
        return;
    // Channels arrive one call each and are copied into their own slots of fGather. A count larger
    // than the block size is cut down to it.
    count = std::clamp(count, int32_t(0), fMaximumBlock);
    float* gathered = fGather.get() + static_cast<size_t>(channel) * fMaximumBlock;
    fReading[channel] = gathered;
    if (samples && count > 0)
        ippsCopy_32f(samples, gathered, count);
    // The call for the last channel, fChannelCount - 1, processes the whole set. If that last
    // channel's samples are null, the set goes in as null.
    if (channel == fChannelCount - 1)
        Process(samples ? fReading : nullptr, count, fChannelCount);
}

void MSourceSingleValue::Process(const float* const* channels, int32_t count, int32_t channelCount)
{
    channelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    // Without a history ring the block is measured as one piece; with a ring, StepPixels cuts the
    // stream into pixels of fSamplesPerPixel samples.
    if (fMain.ring.values.empty()) {
        ProcessPixel(channels, count, channelCount);
        return;
    }
    StepPixels(channels, count, channelCount);
}

void MSourceSingleValue::StepPixels(const float* const* channels, int32_t count, int32_t channelCount)
{
    const int32_t perPixel = fSamplesPerPixel;
    if (!fPixels)
        return;
    channelCount = std::min(channelCount, fPixelChannels);
    const float* reading[kMaxMeterChannels] = {};
    if (channels)
        std::copy(channels, channels + channelCount, reading);
    float* pixelChannels[kMaxMeterChannels] = {};
    for (int32_t i = 0; i < fPixelChannels; ++i)
        pixelChannels[i] = fPixels.get() + static_cast<size_t>(i) * perPixel;
    while (count > 0) {
        // Each step takes what completes the current pixel, at most count and at least 1. With 256
        // per pixel, 100 already held and 500 incoming, the steps are 156, then 256, and the last
        // 88 are held.
        const int32_t k = std::max(std::min(count, perPixel - fPixelFill), int32_t(1));
        const float* const* pixel = pixelChannels;
        // A whole pixel in one step is measured straight from the input without copying. A partial
        // one is gathered in fPixels, with zeros standing in for null channels.
        if (k == perPixel) {
            pixel = channels ? reading : nullptr;
        } else {
            for (int32_t i = 0; i < channelCount; ++i) {
                if (reading[i])
                    ippsCopy_32f(reading[i], pixelChannels[i] + fPixelFill, k);
                else
                    ippsZero_32f(pixelChannels[i] + fPixelFill, k);
            }
        }
        fPixelFill += k;
        if (fPixelFill >= perPixel) {
            // Each completed pixel is measured first, and then its value is pushed into the
            // history.
            ProcessPixel(pixel, perPixel, channelCount);
            PushHistory();
            fPixelFill = 0;
        }
        // The input pointers move past what was consumed; null channels stay null.
        for (int32_t i = 0; i < channelCount; ++i) {
            if (reading[i])
                reading[i] += k;
        }
        count -= k;
    }
}

MString MSourceSingleValue::FormatValue(double value)
{
    return AmplitudeToDecibelNumberText(value);
}

double MSourceSingleValue::TransformForMeter(double value)
{
    return value;
}

double MSourceSingleValue::TransformForGraph(double value)
{
    return value;
}

double MSourceSingleValue::GetValue()
{
    // The level is the square root of the stored squared level.
    return std::sqrt(fMain.squaredLevel.Get());
}

double MSourceSingleValue::GetPeakHold()
{
    return fMain.heldPeak;
}

double MSourceSingleValue::GetMax()
{
    return fMain.maximum;
}

int32_t MSourceSingleValue::GetHistory(std::vector<float>& list)
{
    list.assign(fMain.ring.values.begin(), fMain.ring.values.end());
    // A static graph hands the write position to the container and returns 0. A scrolling graph
    // returns the write position, which in a full ring holds the oldest value.
    if (fContainer && fContainer->IsTimeGraphStatic()) {
        fContainer->SetStaticPosition(fMain.ring.position);
        return 0;
    }
    return fMain.ring.position;
}

double MSourceSingleValue::GetChannelValue(int32_t)
{
    // -1 means there is no per-channel value; the multichannel sources override these getters.
    return -1.0;
}

double MSourceSingleValue::GetChannelPeakHold(int32_t)
{
    return -1.0;
}

double MSourceSingleValue::GetChannelMax(int32_t)
{
    return -1.0;
}

int32_t MSourceSingleValue::GetIntervalHistory(int32_t, std::vector<float>&)
{
    return 0;
}

void MSourceSingleValue::ProcessValue(double value, int32_t)
{
    // The level follows the value without decay, and the held peak is left alone.
    fMain.squaredLevel = value * value;
    fMain.maximum = std::max(fMain.maximum.Get(), value);
}

void MSourceSingleValue::ProcessPixel(const float* const*, int32_t, int32_t) {}

void MSourceSingleValue::PushHistory()
{
    MHistoryRing& ring = fMain.ring;
    const int32_t length = ring.Length();
    if (length == 0)
        return;
    // The current GetValue is stored as a float after TransformForGraph, and the write position
    // then wraps around the length.
    ring.values[ring.position] = static_cast<float>(TransformForGraph(GetValue()));
    ring.position = (ring.position + 1) % length;
}

double MSourceSingleValue::GraphLowerBound() const noexcept
{
    return fContainer ? fContainer->GetGraphLowerBound() : -40.0;
}

double MSourceSingleValue::Decibels(double value) noexcept
{
    // The value is clamped at 1e-20 first, so zero or a negative value gives -400 dB rather than
    // an infinity or NaN.
    return 20.0 * std::log10(std::max(value, 1e-20));
}

double MSourceSingleValue::LargestMagnitude(const float* samples, int32_t count) noexcept
{
    float low = 0.0f;
    float high = 0.0f;
    ippsMinMax_32f(samples, count, &low, &high);
    // This is the largest absolute sample: samples spanning -0.8..0.5 give 0.8.
    return std::max(std::fabs(low), std::fabs(high));
}

double MSourceSingleValue::LargestValue(const float* samples, int32_t count) noexcept
{
    float high = 0.0f;
    ippsMax_32f(samples, count, &high);
    return high;
}

double MSourceSingleValue::SmallestValue(const float* samples, int32_t count) noexcept
{
    float low = 0.0f;
    ippsMin_32f(samples, count, &low);
    return low;
}

// --- Single-channel maximum, mid and side -------------------------------------------------------

void MSourceSingleValueMaximize::ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount)
{
    double value = 0.0;
    for (int32_t i = 0; i < channelCount; ++i)
        value = std::max(value, static_cast<double>(MeasureChannel(i, channels ? channels[i] : nullptr, count)));
    ProcessValue(value, count);
}

float MSourceSingleValueMaximize::MeasureChannel(int32_t, const float* samples, int32_t count)
{
    if (!samples)
        return fInitialValue;
    if (count < 1)
        return 0.0f;
    return static_cast<float>(LargestValue(samples, count));
}

void MSourcePeakSingleChannel::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValueMaximize::Init(channelCount, sampleRate);
    fDisplay.Init(sampleRate);
}

void MSourcePeakSingleChannel::ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount)
{
    // The displayed value holds for four pixels before it decays.
    fDisplay.holdLength = 4 * GetSamplesPerPixel();
    double value = 0.0;
    // Both channels are needed, or the value is 0. They are combined in pieces of at most
    // kWorkPiece samples, so fWork never has to hold more.
    if (channelCount >= 2 && channels && channels[0] && channels[1] && count > 0) {
        float combined = 0.0f;
        for (int32_t start = 0; start < count; start += kWorkPiece) {
            const float* pair[2] = {channels[0] + start, channels[1] + start};
            combined = std::max(combined, CombineChannels(fWork, pair, std::min(kWorkPiece, count - start)));
        }
        // The combined peak is halved: left = right = 0.5 gives a sum peak of 1.0 and a shown 0.5.
        value = 0.5 * combined;
    }
    ProcessValue(value, count);
}

void MSourcePeakSingleChannel::ProcessValue(double value, int32_t count)
{
    // The decaying level and held peak come from fMain, while the shown value comes from fDisplay.
    fMain.Decay(value, count);
    fDisplay.Process(value, count);
}

double MSourcePeakSingleChannel::GetValue()
{
    return std::sqrt(fDisplay.square.Get());
}

double MSourcePeakSingleChannel::GetPeakHold()
{
    return fMain.heldPeak;
}

float MSourcePeakMid::CombineChannels(float* work, const float* const* channels, int32_t count)
{
    ippsAdd_32f(channels[0], channels[1], work, count);
    // The magnitude, not the signed maximum: a negative-only swing is a level too.
    return static_cast<float>(LargestMagnitude(work, count));
}

float MSourcePeakSide::CombineChannels(float* work, const float* const* channels, int32_t count)
{
    // IPP subtracts the first operand from the second: left - right.
    ippsSub_32f(channels[1], channels[0], work, count);
    return static_cast<float>(LargestMagnitude(work, count));
}

// --- Multichannel sources ----------------------------------------------------------------------

MSourceSingleValueMultiChannel::MSourceSingleValueMultiChannel()
{
    fChannelCapacity = kMaxMeterChannels;
}

void MSourceSingleValueMultiChannel::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValue::Init(channelCount, sampleRate);
    // Only the first channelCount channels get coefficients, although Reset resets all of them.
    for (int32_t i = 0; i < std::min(channelCount, kMaxMeterChannels); ++i)
        fChannels[i].Init(sampleRate);
}

void MSourceSingleValueMultiChannel::Reset()
{
    MSourceSingleValue::Reset();
    for (MChannel& channel : fChannels)
        channel.Reset(fInitialValue);
}

void MSourceSingleValueMultiChannel::ProcessPixel(const float* const* channels, int32_t count,
                                                  int32_t channelCount)
{
    BeginPixel();
    // Channel 0 seeds the joined value, and the others fold into it by maximum or minimum, as
    // JoinsByMaximum says. Each channel's own measurement also goes to ProcessChannelValue.
    const double first = MeasureChannel(0, channels ? channels[0] : nullptr, count);
    ProcessChannelValue(0, first, count);
    if (channelCount < 2) {
        ProcessValue(first, count);
        return;
    }
    double value = first;
    const bool byMaximum = JoinsByMaximum();
    for (int32_t i = 1; i < channelCount; ++i) {
        const double measured = MeasureChannel(i, channels ? channels[i] : nullptr, count);
        value = byMaximum ? std::max(value, measured) : std::min(value, measured);
        ProcessChannelValue(i, measured, count);
    }
    ProcessValue(value, count);
}

float MSourceSingleValueMultiChannel::MeasureChannel(int32_t, const float* samples, int32_t count)
{
    if (!samples)
        return fInitialValue;
    if (count < 1)
        return 0.0f;
    return static_cast<float>(LargestMagnitude(samples, count));
}

void MSourceSingleValueMultiChannel::ProcessChannelValue(int32_t channel, double value, int32_t)
{
    // The channel level follows without decay. Every channel value, valid channel or not, raises
    // the overall maximum.
    if (ValidChannel(channel))
        fChannels[channel].squaredLevel = value * value;
    fMain.maximum = std::max(fMain.maximum.Get(), value);
}

double MSourceSingleValueMultiChannel::GetChannelValue(int32_t channel)
{
    return ValidChannel(channel) ? std::sqrt(fChannels[channel].squaredLevel.Get()) : -1.0;
}

double MSourceSingleValueMultiChannel::GetChannelPeakHold(int32_t channel)
{
    return ValidChannel(channel) ? fChannels[channel].heldPeak.Get() : -1.0;
}

double MSourceSingleValueMultiChannel::GetChannelMax(int32_t channel)
{
    return ValidChannel(channel) ? fChannels[channel].maximum.Get() : -1.0;
}

void MSourcePeak::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValueMultiChannelMaximize::Init(channelCount, sampleRate);
    fDisplay.Init(sampleRate);
}

void MSourcePeak::BeginPixel()
{
    // BeginPixel runs before any channel of the pixel is measured.
    fDisplay.holdLength = 4 * GetSamplesPerPixel();
}

void MSourcePeak::ProcessValue(double value, int32_t count)
{
    // Only the display follows the joined value; the per-channel levels and peaks decay in
    // ProcessChannelValue.
    fDisplay.Process(value, count);
}

void MSourcePeak::ProcessChannelValue(int32_t channel, double value, int32_t count)
{
    if (ValidChannel(channel))
        fChannels[channel].Decay(value, count);
    fMain.maximum = std::max(fMain.maximum.Get(), value);
}

double MSourcePeak::GetValue()
{
    return std::sqrt(fDisplay.square.Get());
}

// --- Reduction sources ---------------------------------------------------------------------------

double MSourceSingleValueMultiChannelMinimize::ReductionFactor(double value) noexcept
{
    // A gain becomes the reduction factor 1/gain, clamped to 1..100000. Gain 0.5 gives 2, gain 0
    // gives infinity clamped to 100000, and a gain above 1 gives 1. Storing factors lets the
    // maximum and held-peak logic follow the deepest reduction.
    const double factor = 1.0 / value;
    return std::isnan(factor) ? 100000.0 : std::clamp(factor, 1.0, 100000.0);
}

double MSourceSingleValueMultiChannelMinimize::GainOf(double factor) noexcept
{
    // This is the inverse: factor 2 gives gain 0.5, and NaN gives 0.
    const double gain = 1.0 / factor;
    return std::isnan(gain) ? 0.0 : std::clamp(gain, 0.0, 1.0);
}

void MSourceSingleValueMultiChannelMinimize::ProcessValue(double value, int32_t)
{
    const double factor = ReductionFactor(value);
    // The overall level follows the joined factor without decay.
    fMain.squaredLevel = factor * factor;
    fMain.maximum = std::max(fMain.maximum.Get(), factor);
}

void MSourceSingleValueMultiChannelMinimize::ProcessChannelValue(int32_t channel, double value, int32_t count)
{
    // Each channel decays and holds its own factor.
    if (ValidChannel(channel))
        fChannels[channel].Decay(ReductionFactor(value), count);
}

double MSourceSingleValueMultiChannelMinimize::GetValue()
{
    return GainOf(std::sqrt(fMain.squaredLevel.Get()));
}

double MSourceSingleValueMultiChannelMinimize::GetPeakHold()
{
    return GainOf(fMain.heldPeak);
}

double MSourceSingleValueMultiChannelMinimize::GetMax()
{
    return GainOf(fMain.maximum);
}

double MSourceSingleValueMultiChannelMinimize::GetChannelValue(int32_t channel)
{
    return ValidChannel(channel) ? GainOf(std::sqrt(fChannels[channel].squaredLevel.Get())) : -1.0;
}

double MSourceSingleValueMultiChannelMinimize::GetChannelPeakHold(int32_t channel)
{
    return ValidChannel(channel) ? GainOf(fChannels[channel].heldPeak) : -1.0;
}

double MSourceSingleValueMultiChannelMinimize::GetChannelMax(int32_t channel)
{
    return ValidChannel(channel) ? GainOf(fChannels[channel].maximum) : -1.0;
}

float MSourceExcessOver1::MeasureChannel(int32_t, const float* samples, int32_t count)
{
    if (!samples)
        return fInitialValue;
    // An empty measurement counts as 1, meaning no excess.
    if (count < 1)
        return 1.0f;
    const double peak = LargestMagnitude(samples, count);
    // A peak below 1 gives 1; a peak of 2 gives 0.5, the gain that would bring it back to 1.
    return peak < 1.0 ? 1.0f : static_cast<float>(1.0 / peak);
}

float MSourceGainReduction::MeasureChannel(int32_t, const float* samples, int32_t count)
{
    if (!samples)
        return fInitialValue;
    if (count < 1)
        return 0.0f;
    // The samples are taken as gain values, and the lowest one counts.
    return static_cast<float>(SmallestValue(samples, count));
}

}  // namespace MMeters
