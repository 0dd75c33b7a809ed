// Mean-square windows. Runs on the audio thread.
#include "meters/MSlidingSquares.h"

#include <algorithm>

void AddToSlidingWindow(MSlidingWindow& window, const float* samples, int32_t n, const MSquaresFeed& feed) noexcept
{
    if (n < 1 || samples == nullptr || feed.work == nullptr || feed.workLength < 1)
        return;
    for (int32_t done = 0; done < n;) {
        // Slices of at most workLength samples: n = 2500 with a work buffer of 1024 runs as 1024,
        // 1024 and 452.
        const int32_t k = std::min(n - done, feed.workLength);
        const float* in = samples + done;
        if (feed.weighting != nullptr) {
            MAudioFilters::RunFilterSection(feed.states[0], feed.weighting->sections[0], in, feed.work, k);
            // The second section runs in place on the first one's output; the states carry both
            // filters across slices.
            MAudioFilters::RunFilterSection(feed.states[1], feed.weighting->sections[1], feed.work, feed.work, k);
            in = feed.work;
        }
        // When weighted, in is work itself: each square overwrites the sample it was made from.
        for (int32_t i = 0; i < k; ++i)
            feed.work[i] = in[i] * in[i];
        PushSlidingWindow(window, feed.work, k);
        done += k;
    }
}

double GetMeanSquare(const MSlidingWindow& window) noexcept
{
    return std::max(0.0, window.GetMean());
}
