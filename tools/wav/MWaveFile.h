#pragma once
// WAVE files for the host-side tools: PCM 8/16/24/32 bit and 32-bit float,
// any channel count. Damaged or unsupported files raise an MException with a
// plain message; the reader never trusts a size field past the bytes it has.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MWaveFormat {
    enum Encoding : int32_t { kPCM = 1, kFloat = 3 };
    Encoding encoding = kPCM;
    int32_t bitsPerSample = 16;
    int32_t sampleRate = 48000;
};

// Planar samples in -1 .. 1 (PCM full scale), one vector per channel, all
// the same length.
struct MWaveAudio {
    MWaveFormat format;
    std::vector<std::vector<float>> channels;

    int32_t GetChannelCount() const noexcept { return static_cast<int32_t>(channels.size()); }
    int64_t GetFrameCount() const noexcept { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// The most channels a file may declare; more is taken for damage.
constexpr int32_t kMaxWaveChannels = 64;

MWaveAudio ParseWave(const uint8_t* bytes, size_t size);
MWaveAudio ReadWaveFile(const std::string& path);

// The file's bytes in the audio's format (PCM clips, NaN becomes 0). Throws
// for a format the writer does not make or channels of unequal length.
std::vector<uint8_t> EncodeWave(const MWaveAudio& audio);
// Writes beside the target and renames, so a failed write leaves an old file intact.
void WriteWaveFile(const std::string& path, const MWaveAudio& audio);
