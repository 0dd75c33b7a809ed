#pragma once
// One decoded piece of audio: up to eight channels of float frames with
// their sample rate and the bit depth of the source. A sample is filled and
// read by one thread at a time.

#include <cstdint>

class MAudioSample {
public:
    static constexpr int32_t kMaxChannels = 8;

    // 1 channel, length 0, 44100 Hz, 16 bits, float flag set, no buffers.
    MAudioSample() = default;
    MAudioSample(const MAudioSample& other) { *this = other; }
    // A deep copy: frees, then copies rate, depth, flag and every channel.
    MAudioSample& operator=(const MAudioSample& other);
    ~MAudioSample() { Free(); }

    // Channels clamped to 1 .. 8; when count or length change, the buffers
    // are made anew (frames unset), each with a zero guard sample before
    // index 0 and at index length. Throws "Out of memory." when the system
    // gives none, leaving the sample freed.
    void Allocate(int32_t channels, int32_t frames);
    // Keeps the buffers when channels, length and rate are unchanged; with
    // clear the frames are zeroed.
    void SetFormat(int32_t channels, int32_t frames, bool clear, double sampleRate);
    // Zeroes every channel.
    void Clear();
    // Frees every channel and sets the length to 0; the rest stays.
    void Free() noexcept;

    float* GetChannel(int32_t channel) { return fChannels[channel]; }
    const float* GetChannel(int32_t channel) const { return fChannels[channel]; }
    int32_t GetLength() const { return fLength; }
    int32_t GetChannelCount() const { return fChannelCount; }
    double GetSampleRate() const { return fSampleRate; }

    double fSampleRate = 44100;
    int32_t fBitsPerSample = 16;
    bool fFloat = true;

private:
    float* fChannels[kMaxChannels] = {};
    float* fAllocations[kMaxChannels] = {};
    int32_t fLength = 0;
    int32_t fChannelCount = 1;
};

// Turns interleaved PCM (frames of kept + skipped channels) into the
// sample's kept float channels, by depth: 8-bit unsigned around 127,
// little-endian 16-, 24-, 32- and 64-bit integers, 32- and 64-bit floats.
// With signedBytes, 8-bit data is signed around 0. Throws "Invalid source
// bitrate." for any other depth.
// The scale of a 32-bit integer sample, a float a little above 1/2147483647:
// full scale lands just inside -1 .. 1 in single precision.
extern const float k32BitSampleScale;

void ConvertInterleavedSamples(MAudioSample& sample, const uint8_t* data, int64_t byteCount, int32_t bits,
                               int32_t keptChannels, bool isFloat, int32_t skippedChannels, bool signedBytes = false);
