#pragma once
// WAVE files on disk, read and written a block at a time, so a long take
// never has to sit in memory whole.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/wav/MWaveFile.h"

// Planar audio read on demand.
class MAudioSource {
public:
    virtual ~MAudioSource() = default;
    virtual int32_t GetChannelCount() const = 0;
    virtual int64_t GetFrameCount() const = 0;
    virtual int32_t GetSampleRate() const = 0;
    // Frames [start, start + count) into channels[c][0 .. count); frames
    // before 0 or past the end read as silence.
    void Read(int64_t start, int32_t count, float* const* channels);

protected:
    // Frames [start, start + count), all inside the audio.
    virtual void ReadInside(int64_t start, int32_t count, float* const* channels) = 0;
};

// Audio already in memory as a source.
class MWaveAudioSource : public MAudioSource {
public:
    explicit MWaveAudioSource(const MWaveAudio& audio) : fAudio(audio) {}
    int32_t GetChannelCount() const override { return fAudio.GetChannelCount(); }
    int64_t GetFrameCount() const override { return fAudio.GetFrameCount(); }
    int32_t GetSampleRate() const override { return fAudio.format.sampleRate; }

protected:
    void ReadInside(int64_t start, int32_t count, float* const* channels) override;

private:
    const MWaveAudio& fAudio;
};

// A WAVE file open for reading: its chunk list is read at once, its samples
// when asked for. Throws an MException with the reason when the file cannot
// be opened or is damaged.
class MWaveReader : public MAudioSource {
public:
    explicit MWaveReader(const std::string& path);
    ~MWaveReader() override;
    MWaveReader(const MWaveReader&) = delete;
    MWaveReader& operator=(const MWaveReader&) = delete;

    const MWaveLayout& GetLayout() const noexcept { return fLayout; }
    int32_t GetChannelCount() const override { return fLayout.channels; }
    int64_t GetFrameCount() const override { return fLayout.frames; }
    int32_t GetSampleRate() const override { return fLayout.format.sampleRate; }

protected:
    void ReadInside(int64_t start, int32_t count, float* const* channels) override;

private:
    std::FILE* fFile = nullptr;
    MWaveLayout fLayout;
    std::vector<uint8_t> fBytes;
};

// One WAVE file of a known length, streamed into a new temporary file beside
// its target and moved into place by Commit. A writer that is not committed
// removes its temporary, so a failed run leaves no partial file and any old
// file intact.
class MWaveWriter {
public:
    // `chunks` as MWaveLayout holds them (empty: a plain format chunk).
    MWaveWriter(const std::string& path, const MWaveFormat& format, int32_t channels,
                const std::vector<MWaveChunk>& chunks, int64_t frames);
    ~MWaveWriter();
    MWaveWriter(const MWaveWriter&) = delete;
    MWaveWriter& operator=(const MWaveWriter&) = delete;

    // The next `count` frames, channels[c][0 .. count).
    void Write(const float* const* channels, int32_t count);
    // Once every frame is written: the chunks after the audio, then the move
    // into place. Without `replace` a file that exists at the path by then
    // is left alone and the commit fails.
    void Commit(bool replace);

private:
    void Put(const std::vector<uint8_t>& bytes);

    std::string fPath;
    std::string fTemporary;
    std::FILE* fFile = nullptr;
    MWaveFormat fFormat;
    int32_t fChannels;
    int64_t fFrames;
    int64_t fWritten = 0;
    std::vector<uint8_t> fTail;
    std::vector<uint8_t> fBytes;
};

MWaveAudio ReadWaveFile(const std::string& path);
// Without `replace` an existing file is left alone and the write fails.
void WriteWaveFile(const std::string& path, const MWaveAudio& audio, bool replace = true);
