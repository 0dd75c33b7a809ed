/*
 * Measures where and whether takes carry signal for the offline alignment. MeasureLevels reduces a
 * span of frames to one RMS value per window of GetLevelWindow's length. FindOnset and HasSignal
 * then read those levels against a noise floor. GetRecordedLength gives the length of the stretch
 * the effect records.
 */
#include "tools/host/MAnalysisStretch.h"

#include <algorithm>
#include <cmath>

#include "tools/wav/MWaveStream.h"

namespace {

// 12 dB as a ratio of RMS levels.
constexpr double kRise = 3.981071705534972;
constexpr size_t kStartWindows = 10;

}  // namespace

int64_t GetRecordedLength(int32_t sampleRate)
{
    // As the effect sizes its recording: 4 s, up to the next power of two.
    const int64_t size = static_cast<int64_t>(sampleRate) * 4;
    int64_t power = 1;
    while (power < size)
        power <<= 1;
    // At 48000 Hz, 192000 rounds up to 262144, stays under the 2^27 cap, and is halved to 131072;
    // sizes below 3 skip the rounding.
    return std::min<int64_t>(size < 3 ? size : power, int64_t(1) << 27) / 2;
}

int32_t GetLevelWindow(int32_t sampleRate)
{
    // 20 ms: short next to the stretch, long enough to average a low note.
    return std::max(1, sampleRate / 50);
}

std::vector<float> MeasureLevels(MAudioSource& source, int64_t from, int64_t to, int32_t window)
{
    std::vector<float> levels;
    if (window < 1 || to <= from)
        return levels;
    const int32_t channels = source.GetChannelCount();
    std::vector<std::vector<float>> buffers(static_cast<size_t>(channels),
                                            std::vector<float>(static_cast<size_t>(window)));
    std::vector<float*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());
    // The channel buffers are reused for every window. Each frame's samples are summed across
    // channels before squaring, so opposite-polarity channels cancel as they do in the sum.
    for (int64_t position = from; position < to; position += window) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(window, to - position));
        source.Read(position, count, pointers.data());
        double energy = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            double sum = 0.0;
            for (int32_t c = 0; c < channels; ++c)
                sum += buffers[static_cast<size_t>(c)][static_cast<size_t>(i)];
            energy += sum * sum;
        }
        // Divides by the window's own count, so a shorter last window is not diluted.
        levels.push_back(static_cast<float>(std::sqrt(energy / count)));
    }
    return levels;
}

int64_t FindOnset(const std::vector<float>& levels, float floor)
{
    const auto startEnd = levels.begin() + static_cast<std::ptrdiff_t>(std::min(levels.size(), kStartWindows));
    std::vector<float> start(levels.begin(), startEnd);
    if (start.empty())
        return -1;
    // For an even count, nth_element at size/2 picks the upper of the two middle values; with ten
    // windows it takes the sixth smallest.
    std::nth_element(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(start.size() / 2), start.end());
    const double threshold = std::max<double>(floor, start[start.size() / 2] * kRise);
    // The risen threshold is tried first, and only when no window passes it does the scan fall
    // back to the floor. For example, a start median of 0.01 and a floor of 0.001 first need a
    // level above about 0.0398.
    for (const double limit : {threshold, static_cast<double>(floor)})
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] > limit)
                return static_cast<int64_t>(i);
    return -1;
}

bool HasSignal(const std::vector<float>& levels, float floor)
{
    return std::any_of(levels.begin(), levels.end(), [floor](float level) { return level > floor; });
}
