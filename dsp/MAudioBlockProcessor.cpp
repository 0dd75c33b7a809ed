// Block gathering and the loudness computers. Process runs on the audio thread.
#include "dsp/MAudioBlockProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace MAudioFilters;

namespace {

// Gates as mean-square powers; the relative gates multiply the mean power of blocks above the
// absolute gate.
constexpr double kAbsoluteGate = 1.1724653045822964e-07; // -70 LUFS
constexpr double kRelativeGateIntegrated = 0.15848931924611134; // -8 LU
constexpr double kRelativeGateRange = 0.01;                     // -20 LU

} // namespace

void MAudioBlockProcessor::Prepare()
{
    // Groups are only capped here. With fewer than 1 group no buffer is sized, and Process returns
    // at once.
    channels = std::clamp(channels, 1, kMaximumChannels);
    groups = std::min(groups, kMaximumGroups);
    if (groups >= 1) {
        for (int32_t g = 0; g < kMaximumGroups; ++g) {
            for (int32_t c = 0; c < kMaximumChannels; ++c) {
                // Buffers are laid out as group * kMaximumChannels + channel, the same layout
                // Process reads from its input pointers.
                MArray<float>& buffer = fBuffers[g * kMaximumChannels + c];
                if (g < groups && c < channels) {
                    buffer.SetCount(blockLength);
                    std::fill(buffer.begin(), buffer.end(), 0.0f);
                    fBufferPointers[g * kMaximumChannels + c] = buffer.GetData();
                } else {
                    // Unused buffers are released, and their pointers are null so nothing writes
                    // to them.
                    buffer.Clear(false, true);
                    fBufferPointers[g * kMaximumChannels + c] = nullptr;
                }
            }
        }
    }
    fill = start = 0;
}

void MAudioBlockProcessor::ProcessBlock(float* const*, int32_t, int32_t) {}

void MAudioBlockProcessor::Process(const float* const* input, int32_t n) noexcept
{
    if (blockLength <= 0 || n < 1 || groups < 1)
        return;
    int32_t consumed = 0;
    while (consumed < n) {
        // k runs to the end of the block or of the input: at fill 19000 of 19200 with n = 512, 200
        // samples complete the block and 312 start the next.
        const int32_t k = std::min(blockLength - fill, n - consumed);
        for (int32_t g = 0; g < groups; ++g) {
            for (int32_t c = 0; c < channels; ++c) {
                const int32_t index = g * kMaximumChannels + c;
                std::memcpy(fBufferPointers[index] + fill, input[index] + consumed, sizeof(float) * k);
            }
        }
        fill += k;
        consumed += k;
        if (fill == blockLength) {
            // Only samples from start onward are prefiltered: the overlapped head was already
            // filtered in place as part of the previous block.
            ProcessBlock(fBufferPointers, start, blockLength - start);
            ComputeResult(fBufferPointers);
            for (int32_t g = 0; g < groups; ++g) {
                for (int32_t c = 0; c < channels; ++c) {
                    float* buffer = fBufferPointers[g * kMaximumChannels + c];
                    // memmove is needed because source and destination overlap whenever overlap
                    // exceeds half a block. With 19200 and 14400, samples 4800 .. 19199 move to
                    // the front, a hop of 4800.
                    std::memmove(buffer, buffer + (blockLength - overlap), sizeof(float) * overlap);
                }
            }
            fill = start = overlap;
        }
    }
}

MAudioLoudnessComputerBase::MAudioLoudnessComputerBase()
{
    kWeighting.count = 2;
}

void MAudioLoudnessComputerBase::ProcessBlock(float* const* buffers, int32_t from, int32_t count)
{
    // Only the first group's pointers, buffers[0 .. channels - 1], are filtered.
    for (int32_t c = 0; c < channels; ++c) {
        for (int32_t i = 0; i < kWeighting.count; ++i)
            RunFilterSection(kStates[c][i], kWeighting.sections[i], buffers[c] + from, buffers[c] + from, count);
    }
}

void MAudioLoudnessComputerBase::PrepareKWeighting()
{
    InitKWeightingFilter(kWeighting, sampleRate);
    // Every channel's state restarts, so a new rate begins without filter memory from the old one.
    for (int32_t c = 0; c < kMaximumChannels; ++c)
        FreeIIRFilterPair(kStates[c]);
}

double MAudioLoudnessComputerBase::BlockPower(float* const* buffers) const noexcept
{
    double z = 0;
    for (int32_t c = 0; c < channels; ++c) {
        // A single-precision dot product, as the meter has always measured.
        float dot = 0;
        const float* x = buffers[c];
        for (int32_t i = 0; i < blockLength; ++i)
            dot += x[i] * x[i];
        // Each channel adds its mean square over blockLength, scaled by 1.41 from channel index 3
        // on.
        z += (c >= 3 ? 1.41 : 1.0) * dot * inverseBlockLength;
    }
    return z;
}

void MAudioLoudnessComputerBase::ApplyAbsoluteGate(double z) noexcept
{
    // A block exactly at the gate is not counted.
    if (z > kAbsoluteGate) {
        sumAbove += z;
        countAbove += 1;
    }
}

MAudioIntegratedLoudnessComputer::MAudioIntegratedLoudnessComputer()
{
    std::fill(history, history + kHistoryLength, 0.0);
    // The constructor's virtual calls resolve to this class, so Reset runs this class's Prepare.
    Reset();
}

void MAudioIntegratedLoudnessComputer::Prepare()
{
    PrepareKWeighting();
    const double length = std::trunc(0.4 * sampleRate);
    // A 0.4 s block rounded down to a multiple of 4 keeps the 3/4 overlap whole: 30000 Hz gives
    // 12000 samples, overlap 9000 and a 100 ms hop. A NaN, tiny or huge rate gives 0, which
    // disables Process.
    blockLength = length >= 4 && length < 1e8 ? static_cast<int32_t>(length) & ~3 : 0;
    inverseBlockLength = blockLength > 0 ? 1.0 / blockLength : 0;
    overlap = (3 * blockLength) / 4;
    MAudioBlockProcessor::Prepare();
}

void MAudioIntegratedLoudnessComputer::ComputeResult(float* const* buffers)
{
    const double z = BlockPower(buffers);
    history[historyIndex] = z;
    // A ring of 36000 block powers, one hour of 100 ms hops. Once full the oldest is overwritten,
    // while sumAbove and countAbove keep counting every block.
    historyIndex = historyIndex + 1 == kHistoryLength ? 0 : historyIndex + 1;
    historyCount = std::min(historyCount + 1, kHistoryLength);
    ApplyAbsoluteGate(z);
    // The relative threshold is 0.158 times the mean of all blocks that passed the absolute gate;
    // it is 0 until one has.
    const double threshold = countAbove > 0 ? sumAbove * kRelativeGateIntegrated / countAbove : 0;
    double sum = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < historyCount; ++i) {
        if (history[i] > threshold) {
            sum += history[i];
            ++count;
        }
    }
    // result stays 0 until some history entry exceeds the threshold.
    result = count > 0 ? sum / count : 0;
}

void MAudioIntegratedLoudnessComputer::Reset()
{
    Prepare();
    result = 0;
    historyIndex = historyCount = 0;
    sumAbove = 0;
    countAbove = 0;
}

MAudioLoudnessRangeComputer::MAudioLoudnessRangeComputer()
{
    Reset();
}

void MAudioLoudnessRangeComputer::Prepare()
{
    PrepareKWeighting();
    const double length = std::trunc(3 * sampleRate);
    // A 3 s block with a 7/8 overlap, computed in 64 bits: 48000 Hz gives 144000 samples, overlap
    // 126000 and a hop of 18000 (375 ms).
    blockLength = length >= 1 && length < 1e8 ? static_cast<int32_t>(length) : 0;
    inverseBlockLength = blockLength > 0 ? 1.0 / blockLength : 0;
    overlap = static_cast<int32_t>((static_cast<int64_t>(blockLength) * 7) / 8);
    MAudioBlockProcessor::Prepare();
}

void MAudioLoudnessRangeComputer::ComputeResult(float* const* buffers)
{
    const double z = BlockPower(buffers);
    // After all smaller values and before equal ones.
    const double* first = sorted.begin();
    // Finds the first entry not below z, within 1e-20, so inserting there keeps sorted ascending.
    const double* position =
        std::find_if(first, static_cast<const double*>(sorted.end()), [z](double v) { return v - z >= -1e-20; });
    sorted.InsertAt(static_cast<int32_t>(position - first), z);
    ApplyAbsoluteGate(z);
    const double threshold = countAbove > 0 ? sumAbove * kRelativeGateRange / countAbove : 0;
    const int32_t count = sorted.GetCount();
    int32_t i = 0;
    // Entries not above the threshold come first in ascending order, so i is the first one that
    // passes.
    while (i < count && !(sorted[i] > threshold))
        ++i;
    const int32_t m = count - i;
    if (m > 0) {
        // The 10 % and 95 % positions among the m passing entries: with i = 3 and m = 20 they are
        // sorted[5] and sorted[22]. Integer division keeps both indices below count.
        low = sorted[i + m / 10];
        high = sorted[i + static_cast<int32_t>((static_cast<int64_t>(m) * 95) / 100)];
    } else {
        low = high = 0;
    }
}

void MAudioLoudnessRangeComputer::Reset()
{
    Prepare();
    sumAbove = 0;
    countAbove = 0;
    // Clearing with a fresh reservation means a new measurement starts with room for an hour of
    // hops.
    sorted.Clear(false, true);
    // An hour of 375 ms hops, so that the audio thread does not allocate
    // while a measurement runs for less.
    sorted.ReservePow2(9600);
    low = high = 0;
}
