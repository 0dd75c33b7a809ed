/*
 * Keeps ring buffers for a running sum and a running maximum over the last N values, and reads a
 * stereo width per block. Only the length setters resize arrays, taking lengths through
 * WindowLength; pushing, filling and the width reading work in place. MSlidingMaximum keeps a
 * queue of slot indices (indices, head, count) beside its value ring, tied to position, so those
 * fields change together.
 */
#include "dsp/MSlidingWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int32_t WindowLength(double length)
{
    const double truncated = std::trunc(length);
    if (!(truncated >= 1))
        return 1;
    return truncated > 0x7ffffff ? 0x7ffffff : static_cast<int32_t>(truncated);
}

} // namespace

void InitSlidingWindow(MSlidingWindow& window, double length)
{
    // The reset empties the array, so the setter never takes its same-length shortcut here.
    window = MSlidingWindow();
    SetSlidingWindowLength(window, length);
}

void SetSlidingWindowLength(MSlidingWindow& window, double length)
{
    const int32_t L = WindowLength(length);
    if (L == window.values.GetCount())
        return;
    window.values.SetCount(L);
    std::fill(window.values.begin(), window.values.end(), 0.0f);
    window.inverseLength = 1.0 / L;
    window.position = 0;
    window.sum = 0;
}

void PushSlidingWindow(MSlidingWindow& window, const float* x, int n) noexcept
{
    const int32_t length = window.values.GetCount();
    if (length == 0 || n <= 0)
        return;
    float* ring = window.values.GetData();
    if (n < length) {
        double sum = window.sum;
        int32_t position = window.position;
        for (int i = 0; i < n; ++i) {
            sum = sum - ring[position] + x[i];
            ring[position] = x[i];
            if (++position == length)
                position = 0;
        }
        window.sum = sum;
        window.position = position;
        return;
    }
    // With a full ring or more of input only the last length values count, copied so that slot 0
    // is the oldest (length 4 and n = 6 keep x[2 .. 5]). The sum is then recomputed, which drops
    // any drift of the running sum.
    std::memcpy(ring, x + (n - length), sizeof(float) * length);
    float sum = 0;
    for (int32_t i = 0; i < length; ++i)
        sum += ring[i];
    window.sum = sum;
    window.position = 0;
}

void FillSlidingWindow(MSlidingWindow& window, double v, int n) noexcept
{
    const int32_t length = window.values.GetCount();
    if (length == 0 || n <= 0)
        return;
    const float q = static_cast<float>(v * v);
    float* ring = window.values.GetData();
    if (n < length) {
        for (int i = 0; i < n; ++i) {
            window.sum = window.sum - ring[window.position] + q;
            ring[window.position] = q;
            if (++window.position == length)
                window.position = 0;
        }
        return;
    }
    std::fill(ring, ring + length, q);
    window.sum = static_cast<double>(length) * q;
    window.position = 0;
}

void SetSlidingMaximumLength(MSlidingMaximum& maximum, double length)
{
    const int32_t L = WindowLength(length);
    if (L == maximum.length)
        return;
    maximum.values.SetCount(L);
    maximum.indices.SetCount(L);
    std::fill(maximum.values.begin(), maximum.values.end(), 0.0f);
    std::fill(maximum.indices.begin(), maximum.indices.end(), 0);
    maximum.length = L;
    maximum.position = 0;
    maximum.head = 0;
    // The first push always removes this entry for slot 0, so the zeros the ring starts with never
    // reach a result.
    maximum.count = 1;
    maximum.indices[0] = 0;
    maximum.lastValue = MSlidingMaximum::kLowest;
}

float PushSlidingMaximum(MSlidingMaximum& maximum, float x) noexcept
{
    const int32_t N = maximum.length;
    if (N == 0)
        return x;
    float* ring = maximum.values.GetData();
    int32_t* queue = maximum.indices.GetData();
    const int32_t slot = maximum.position;
    ring[slot] = x;
    maximum.position = slot + 1 == N ? 0 : slot + 1;

    const auto last = [&] { return (maximum.head + maximum.count - 1) % N; };
    // After the first push the tail holds the previous sample, worth lastValue, so it goes without
    // a comparison. Older entries go while they are at most x, which keeps the queue's values
    // strictly falling from head to tail.
    if (x >= maximum.lastValue) {
        if (maximum.count > 0)
            --maximum.count;
        while (maximum.count > 0 && ring[queue[last()]] <= x)
            --maximum.count;
    }
    maximum.lastValue = x;
    // The entry for this slot held the sample that has just left the window.
    if (maximum.count > 0 && queue[maximum.head] == slot) {
        maximum.head = maximum.head + 1 == N ? 0 : maximum.head + 1;
        --maximum.count;
    }
    queue[(maximum.head + maximum.count) % N] = slot;
    ++maximum.count;
    // N = 3 with pushes 5, 2, 4 leaves slots 0 and 2 queued and returns 5; pushing 1 into slot 0
    // then drops the head and returns 4.
    return ring[queue[maximum.head]];
}

// Mid (L + R) is fully measured before side (L − R), each in kChunk pieces through the shared
// scratch. The filter states carry over between calls, and channels past the second are ignored.
double ComputeStereoWidthValue(MStereoWidthMeasure& measure, const float* const* channels, int n, int channelCount) noexcept
{
    if (channelCount < 2)
        return -1;
    const float* left = channels[0];
    const float* right = channels[1];
    float peaks[2] = {0, 0};
    // Mid, then side, each through its own K-weighting states.
    for (int part = 0; part < 2; ++part) {
        const float sign = part == 0 ? 1.0f : -1.0f;
        for (int done = 0; done < n; done += MStereoWidthMeasure::kChunk) {
            const int count = std::min(MStereoWidthMeasure::kChunk, n - done);
            float* scratch = measure.scratch;
            for (int i = 0; i < count; ++i)
                scratch[i] = left[done + i] + sign * right[done + i];
            if (measure.prefiltering) {
                for (int s = 0; s < 2; ++s)
                    MAudioFilters::RunFilterSection(measure.states[part][s], measure.kWeighting.sections[s], scratch, scratch,
                                                    count);
            }
            for (int i = 0; i < count; ++i)
                peaks[part] = std::max(peaks[part], std::fabs(scratch[i]));
        }
    }
    const float m = std::max(peaks[0], peaks[1]);
    if (m <= 0.0001f)
        return 0;
    const double a = peaks[0] / m;
    const double b = peaks[1] / m;
    // The larger peak becomes 1; a stronger side maps to 0.75 .. 1, otherwise b × 0.75. Mid peak
    // 0.8 and side 0.4 give b = 0.5 and so 0.375.
    return b > a ? (b - a) * 0.25 + 0.75 : b * 0.75;
}
