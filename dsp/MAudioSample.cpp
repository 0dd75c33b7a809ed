/*
 * Holds decoded audio as separate float channels and fills them from interleaved PCM bytes.
 * Allocate gives each channel its own block with a zero guard sample at each end, and Free
 * releases the blocks. SetFormat and the copy assignment both go through Free and then Allocate.
 * ConvertInterleavedSamples sizes the sample from the byte count, then lets ConvertFrames walk
 * each kept channel with a per-depth converter. A few plain mono cases convert first and scale the
 * whole channel in one vector multiply.
 */
#include "dsp/MAudioSample.h"

#include "core/MException.h"
#include "platform/ipp/Ipp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

const float k32BitSampleScale = std::bit_cast<float>(0x30000001u);

namespace {

// The single-precision scale factors by their bit patterns.
const float k8BitScale = std::bit_cast<float>(0x3C010204u);  // about 1/127
const float k16BitScale = std::bit_cast<float>(0x38000100u); // about 1/32767
const float k24BitScale = std::bit_cast<float>(0x34000001u); // about 1/8388607
constexpr double k32BitScaleDouble = 4.656613150633165e-10;

int32_t ClampChannels(int32_t channels)
{
    // Any channel count outside 1 .. 8 is pulled into range: 0 becomes 1 and 12 becomes 8.
    return std::clamp(channels, 1, MAudioSample::kMaxChannels);
}

int32_t ReadInt16(const uint8_t* p)
{
    // Builds the value from two bytes, low byte first, so the host's byte order plays no part. The
    // cast to int16_t then supplies the sign.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int32_t ReadInt24(const uint8_t* p)
{
    // Builds the value from three bytes, low byte first, then subtracts 2^24 when the top bit is
    // set: bytes FF FF FF give 0xFFFFFF, which becomes -1.
    const int32_t value = (p[2] << 16) + (p[1] << 8) + p[0];
    return value >= 0x800000 ? value - 0x1000000 : value;
}

int32_t ReadInt32(const uint8_t* p)
{
    uint32_t value;
    // memcpy reads from any alignment, in the host's byte order.
    std::memcpy(&value, p, 4);
    return static_cast<int32_t>(value);
}

int64_t ReadInt64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, 8);
    return static_cast<int64_t>(value);
}

// out[channel][frame] = convert(bytes of that sample), for every kept channel.
template <typename Convert>
void ConvertFrames(MAudioSample& sample, const uint8_t* data, int32_t frames, int32_t bytesPerSample,
                   int32_t keptChannels, int32_t frameBytes, Convert convert)
{
    for (int32_t c = 0; c < keptChannels; ++c) {
        float* out = sample.GetChannel(c);
        // Kept channels come first in each frame, so channel c starts c samples into it and steps
        // one whole frame (kept plus skipped) per output value.
        const uint8_t* in = data + static_cast<int64_t>(c) * bytesPerSample;
        for (int32_t f = 0; f < frames; ++f)
            out[f] = convert(in + static_cast<int64_t>(f) * frameBytes);
    }
}

} // namespace

MAudioSample& MAudioSample::operator=(const MAudioSample& other)
{
    // Without this guard, Free would delete the very buffers about to be copied.
    if (this == &other)
        return *this;
    Free();
    fSampleRate = other.fSampleRate;
    fBitsPerSample = other.fBitsPerSample;
    fFloat = other.fFloat;
    // Free has set the length to 0, so Allocate only returns early when the source is empty with
    // the same channel count.
    Allocate(other.fChannelCount, other.fLength);
    for (int32_t c = 0; c < fChannelCount && fLength > 0; ++c)
        std::memcpy(fChannels[c], other.fChannels[c], static_cast<size_t>(fLength) * sizeof(float));
    return *this;
}

void MAudioSample::Allocate(int32_t channels, int32_t frames)
{
    channels = ClampChannels(channels);
    frames = std::max(frames, 0);
    // Returns early only when the existing blocks already match, so repeated calls with the same
    // shape keep the frames.
    if (channels == fChannelCount && frames == fLength && (frames == 0 || fAllocations[0] != nullptr))
        return;
    Free();
    fChannelCount = channels;
    if (frames == 0)
        return;
    for (int32_t c = 0; c < channels; ++c) {
        // frames + 2 floats per channel: for frames = 4 the block has 6, the channel sees block[1
        // .. 4], and indices -1 and 4 are the zero guards.
        float* block = new (std::nothrow) float[static_cast<size_t>(frames) + 2];
        if (block == nullptr) {
            // Blocks already made for earlier channels are released before the throw.
            Free();
            MThrow("Out of memory.");
        }
        block[0] = 0.0f;
        block[static_cast<size_t>(frames) + 1] = 0.0f;
        fAllocations[c] = block;
        fChannels[c] = block + 1;
    }
    fLength = frames;
}

void MAudioSample::SetFormat(int32_t channels, int32_t frames, bool clear, double sampleRate)
{
    // The sample rate counts as unchanged only within 1e-20, and the rate is stored only on the
    // rebuilding path.
    const bool same = ClampChannels(channels) == fChannelCount && std::max(frames, 0) == fLength &&
                      std::fabs(sampleRate - fSampleRate) < 1e-20 && (fLength == 0 || fAllocations[0] != nullptr);
    if (!same) {
        Free();
        fSampleRate = sampleRate;
        Allocate(channels, frames);
    }
    if (clear)
        Clear();
}

void MAudioSample::Clear()
{
    for (int32_t c = 0; c < fChannelCount && fLength > 0; ++c)
        ippsZero_32f(fChannels[c], fLength);
}

void MAudioSample::Free() noexcept
{
    // Walks all eight slots rather than the current count, so a block from any earlier layout is
    // released as well.
    for (int32_t c = 0; c < kMaxChannels; ++c) {
        delete[] fAllocations[c];
        fAllocations[c] = nullptr;
        fChannels[c] = nullptr;
    }
    fLength = 0;
}

void ConvertInterleavedSamples(MAudioSample& sample, const uint8_t* data, int64_t byteCount, int32_t bits,
                               int32_t keptChannels, bool isFloat, int32_t skippedChannels, bool signedBytes)
{
    const bool known = bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
    // isFloat is accepted with 8 bits; the 8-bit branch then ignores it.
    if (!known || keptChannels < 1 || skippedChannels < 0 || (isFloat && bits != 32 && bits != 64 && bits != 8))
        MThrowUntranslated("Invalid source bitrate.");
    const int32_t bytesPerSample = bits / 8;
    const int32_t frameBytes = (keptChannels + skippedChannels) * bytesPerSample;
    // A trailing partial frame is dropped: 16-bit with 2 kept and 1 skipped gives 6-byte frames,
    // so 1000 bytes make 166 frames and 4 bytes go unused.
    const int64_t frameCount = byteCount / frameBytes;
    if (frameCount > 0x7fffffff)
        MThrow("Out of memory.");
    const int32_t frames = static_cast<int32_t>(frameCount);
    sample.Allocate(keptChannels, frames);
    // Re-read because Allocate clamps to 8. frameBytes still spans every source channel, so
    // channels past the eighth are skipped.
    keptChannels = sample.GetChannelCount();
    if (frames == 0)
        return;
    const bool plainMono = keptChannels == 1 && skippedChannels == 0;
    switch (bits) {
    case 8:
        if (signedBytes)
            ConvertFrames(sample, data, frames, 1, keptChannels, frameBytes,
                          [](const uint8_t* p) { return static_cast<float>(static_cast<int8_t>(*p)) * k8BitScale; });
        else
            ConvertFrames(sample, data, frames, 1, keptChannels, frameBytes,
                          [](const uint8_t* p) { return static_cast<float>(*p - 127) * k8BitScale; });
        break;
    case 16:
        if (plainMono) {
            // The bytes may sit at any address: copied into place first.
            float* out = sample.GetChannel(0);
            for (int32_t f = 0; f < frames; ++f)
                out[f] = static_cast<float>(ReadInt16(data + 2 * static_cast<int64_t>(f)));
            // One vector multiply scales the whole channel after the integers have been widened to
            // float.
            ippsMulC_32f_I(k16BitScale, out, frames);
        } else {
            ConvertFrames(sample, data, frames, 2, keptChannels, frameBytes,
                          [](const uint8_t* p) { return static_cast<float>(ReadInt16(p)) * k16BitScale; });
        }
        break;
    case 24:
        ConvertFrames(sample, data, frames, 3, keptChannels, frameBytes,
                      [](const uint8_t* p) { return static_cast<float>(ReadInt24(p)) * k24BitScale; });
        break;
    case 32:
        if (isFloat) {
            ConvertFrames(sample, data, frames, 4, keptChannels, frameBytes, [](const uint8_t* p) {
                float value;
                std::memcpy(&value, p, 4);
                return value;
            });
        } else if (plainMono) {
            float* out = sample.GetChannel(0);
            for (int32_t f = 0; f < frames; ++f)
                out[f] = static_cast<float>(ReadInt32(data + 4 * static_cast<int64_t>(f)));
            ippsMulC_32f_I(k32BitSampleScale, out, frames);
        } else {
            ConvertFrames(sample, data, frames, 4, keptChannels, frameBytes, [](const uint8_t* p) {
                // This multichannel path scales in double and rounds once, while the plain mono
                // path above multiplies in single precision by k32BitSampleScale.
                return static_cast<float>(static_cast<double>(ReadInt32(p)) * k32BitScaleDouble);
            });
        }
        break;
    case 64:
        if (isFloat)
            ConvertFrames(sample, data, frames, 8, keptChannels, frameBytes, [](const uint8_t* p) {
                double value;
                std::memcpy(&value, p, 8);
                return static_cast<float>(value);
            });
        else
            ConvertFrames(sample, data, frames, 8, keptChannels, frameBytes, [](const uint8_t* p) {
                // 0x1p-63 is 2^-63, so the most negative 64-bit value maps to exactly -1.
                return static_cast<float>(static_cast<double>(ReadInt64(p)) * 0x1p-63);
            });
        break;
    }
}
