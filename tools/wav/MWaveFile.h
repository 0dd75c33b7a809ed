#pragma once
// WAVE files for the host-side tools: PCM 8/16/24/32 bit and 32-bit float,
// any channel count, plain or extensible format chunk. Every chunk besides
// the audio is kept in its order, so a file written from a read one differs
// only in its samples (and the frame count of a "fact" chunk). Damaged or
// unsupported files raise an MException with a plain message; the reader
// never trusts a size field past the bytes it has.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct MWaveFormat {
    enum Encoding : int32_t { kPCM = 1, kFloat = 3 };
    Encoding encoding = kPCM;
    int32_t bitsPerSample = 16;
    int32_t sampleRate = 48000;
};

// One chunk of a RIFF WAVE file, its body without the pad byte that follows
// an odd size.
struct MWaveChunk {
    std::array<char, 4> id{};
    std::vector<uint8_t> body;

    bool Is(const char* name) const noexcept;
    bool operator==(const MWaveChunk&) const = default;
};

// What a WAVE file holds besides its samples: every chunk in file order
// ("fmt " with its own bytes; "data" with an empty body, standing for the
// samples), the format they describe and where the samples lie.
struct MWaveLayout {
    MWaveFormat format;
    int32_t channels = 0;
    std::vector<MWaveChunk> chunks;
    int64_t frames = 0;
    uint64_t dataOffset = 0;

    int32_t GetFrameSize() const noexcept { return channels * (format.bitsPerSample / 8); }
};

// Planar samples in -1 .. 1 (PCM full scale), one vector per channel, all
// the same length.
struct MWaveAudio {
    MWaveFormat format;
    std::vector<std::vector<float>> channels;
    // The file's chunks as MWaveLayout holds them; empty for audio made
    // here, which is written with a plain format chunk.
    std::vector<MWaveChunk> chunks;

    int32_t GetChannelCount() const noexcept { return static_cast<int32_t>(channels.size()); }
    int64_t GetFrameCount() const noexcept { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// The most channels a file may declare; more is taken for damage.
constexpr int32_t kMaxWaveChannels = 64;

// Bytes at an offset, from a file or from memory. Read fills `count` bytes
// or throws.
class MWaveBytes {
public:
    virtual ~MWaveBytes() = default;
    virtual uint64_t GetSize() const = 0;
    virtual void Read(uint64_t offset, void* destination, size_t count) const = 0;
};

// Walks the chunk list. Throws for a file that is no RIFF WAVE, lacks its
// format or data chunk, holds either twice, or has a chunk that runs past
// the end of the bytes.
MWaveLayout ParseWaveLayout(const MWaveBytes& bytes);

MWaveAudio ParseWave(const uint8_t* bytes, size_t size);

// `frames` frames of interleaved file bytes into planar samples.
void DecodeWaveFrames(const uint8_t* bytes, const MWaveFormat& format, int32_t channels, int64_t frames,
                      float* const* planar);
// Planar samples into interleaved file bytes, appended to `out` (PCM clips,
// NaN becomes 0).
void EncodeWaveFrames(const float* const* planar, const MWaveFormat& format, int32_t channels, int64_t frames,
                      std::vector<uint8_t>& out);

// The bytes of a file of `frames` frames in the layout's chunks (a plain
// format chunk when it has none), cut around the samples: `head` runs up
// to the first sample, `tail` from the data chunk's pad byte on. Throws
// when the chunks do not describe the format or do not fit a RIFF file.
struct MWaveFrame {
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
};
MWaveFrame FrameWave(const MWaveFormat& format, int32_t channels, const std::vector<MWaveChunk>& chunks,
                     int64_t frames);

// The file's bytes in the audio's format and chunks. Throws for a format
// the writer does not make or channels of unequal length.
std::vector<uint8_t> EncodeWave(const MWaveAudio& audio);
