#include "tools/wav/MWaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/MException.h"

namespace {

uint32_t ReadLE(const uint8_t* p, int32_t bytes) noexcept
{
    uint32_t value = 0;
    for (int32_t i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

void WriteLE(std::vector<uint8_t>& out, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

[[noreturn]] void Fail(const char* message)
{
    MThrowUntranslated(MString(message), MException::kStreamData);
}

bool IsSupported(MWaveFormat::Encoding encoding, int32_t bits) noexcept
{
    if (encoding == MWaveFormat::kFloat)
        return bits == 32;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

struct FormatChunk {
    MWaveFormat format;
    int32_t channels = 0;
    int32_t blockAlign = 0;
};

FormatChunk ParseFormatChunk(const uint8_t* p, uint32_t size)
{
    if (size < 16)
        Fail("The WAVE format chunk is too short.");
    FormatChunk chunk;
    uint32_t tag = ReadLE(p, 2);
    chunk.channels = static_cast<int32_t>(ReadLE(p + 2, 2));
    const uint32_t rate = ReadLE(p + 4, 4);
    chunk.blockAlign = static_cast<int32_t>(ReadLE(p + 12, 2));
    const int32_t bits = static_cast<int32_t>(ReadLE(p + 14, 2));
    if (tag == 0xfffe) {
        // The extensible form names the real encoding in its sub-format.
        if (size < 40 || ReadLE(p + 16, 2) < 22)
            Fail("The WAVE extensible format chunk is too short.");
        tag = ReadLE(p + 24, 2);
    }
    if (tag != MWaveFormat::kPCM && tag != MWaveFormat::kFloat)
        Fail("The WAVE encoding is not supported (only PCM and 32-bit float).");
    chunk.format.encoding = static_cast<MWaveFormat::Encoding>(tag);
    chunk.format.bitsPerSample = bits;
    if (!IsSupported(chunk.format.encoding, bits))
        Fail("The WAVE sample size is not supported.");
    if (chunk.channels < 1 || chunk.channels > kMaxWaveChannels)
        Fail("The WAVE channel count is invalid.");
    if (rate < 1 || rate > 0x7fffffffu)
        Fail("The WAVE sample rate is invalid.");
    chunk.format.sampleRate = static_cast<int32_t>(rate);
    if (chunk.blockAlign != chunk.channels * (bits / 8))
        Fail("The WAVE block size does not match the channels and sample size.");
    return chunk;
}

float DecodeSample(const uint8_t* p, const MWaveFormat& format) noexcept
{
    switch (format.bitsPerSample) {
    case 8:
        return (static_cast<float>(p[0]) - 128.0f) * (1.0f / 128.0f);
    case 16:
        return static_cast<float>(static_cast<int16_t>(ReadLE(p, 2))) * (1.0f / 32768.0f);
    case 24: {
        // Sign-extend from the top byte.
        const int32_t value = static_cast<int32_t>(ReadLE(p, 3) << 8) >> 8;
        return static_cast<float>(value) * (1.0f / 8388608.0f);
    }
    default: {
        const uint32_t bits = ReadLE(p, 4);
        if (format.encoding == MWaveFormat::kFloat) {
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(bits)) * (1.0 / 2147483648.0));
    }
    }
}

// Full scale of a PCM size, and the clipped integer of one sample.
int64_t QuantiseSample(float sample, int32_t bits) noexcept
{
    const double scale = std::ldexp(1.0, bits - 1);
    if (std::isnan(sample))
        return 0;
    const double value = std::nearbyint(static_cast<double>(sample) * scale);
    return static_cast<int64_t>(std::clamp(value, -scale, scale - 1.0));
}

}  // namespace

MWaveAudio ParseWave(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        Fail("Not a RIFF WAVE file.");
    // The RIFF size may be larger than the file (writers that stopped early);
    // the chunks decide.
    const uint64_t riffEnd = std::min<uint64_t>(size, uint64_t(ReadLE(bytes + 4, 4)) + 8);
    bool haveFormat = false;
    FormatChunk format;
    uint64_t position = 12;
    while (position + 8 <= riffEnd) {
        const uint8_t* header = bytes + position;
        const uint64_t chunkSize = ReadLE(header + 4, 4);
        const uint64_t body = position + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (body + chunkSize > size)
                Fail("The WAVE format chunk is truncated.");
            format = ParseFormatChunk(bytes + body, static_cast<uint32_t>(chunkSize));
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                Fail("The WAVE data chunk comes before the format chunk.");
            if (body + chunkSize > size)
                Fail("The WAVE data chunk is truncated.");
            MWaveAudio audio;
            audio.format = format.format;
            // A trailing partial frame holds no whole sample of every channel.
            const size_t frames = static_cast<size_t>(chunkSize / static_cast<uint64_t>(format.blockAlign));
            const int32_t width = format.format.bitsPerSample / 8;
            audio.channels.assign(static_cast<size_t>(format.channels), std::vector<float>(frames));
            const uint8_t* p = bytes + body;
            for (size_t frame = 0; frame < frames; ++frame)
                for (int32_t c = 0; c < format.channels; ++c, p += width)
                    audio.channels[static_cast<size_t>(c)][frame] = DecodeSample(p, format.format);
            return audio;
        }
        position = body + chunkSize + (chunkSize & 1);
    }
    Fail(haveFormat ? "The WAVE file has no data chunk." : "The WAVE file has no format chunk.");
}

MWaveAudio ReadWaveFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        MThrowUntranslated(MString("The file cannot be opened."), MException::kStreamSetup);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        MThrowUntranslated(MString("The file cannot be read."), MException::kStreamData);
    return ParseWave(bytes.data(), bytes.size());
}

std::vector<uint8_t> EncodeWave(const MWaveAudio& audio)
{
    const MWaveFormat& format = audio.format;
    const int32_t channels = audio.GetChannelCount();
    if (!IsSupported(format.encoding, format.bitsPerSample) || channels < 1 || channels > kMaxWaveChannels ||
        format.sampleRate < 1)
        MThrowUntranslated(MString("The WAVE format cannot be written."), MException::kInvalidArgument);
    const size_t frames = audio.channels[0].size();
    for (const auto& channel : audio.channels)
        if (channel.size() != frames)
            MThrowUntranslated(MString("The channels differ in length."), MException::kInvalidArgument);
    const int32_t width = format.bitsPerSample / 8;
    const uint64_t dataSize = uint64_t(frames) * uint64_t(channels) * uint64_t(width);
    // The RIFF size field holds 32 bits.
    if (dataSize + 36 + (dataSize & 1) > 0xffffffffu)
        MThrowUntranslated(MString("The audio is too long for a WAVE file."), MException::kInvalidArgument);

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(44 + dataSize + 1));
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    WriteLE(out, static_cast<uint32_t>(36 + dataSize + (dataSize & 1)), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    WriteLE(out, 16, 4);
    WriteLE(out, static_cast<uint32_t>(format.encoding), 2);
    WriteLE(out, static_cast<uint32_t>(channels), 2);
    WriteLE(out, static_cast<uint32_t>(format.sampleRate), 4);
    WriteLE(out, static_cast<uint32_t>(format.sampleRate) * static_cast<uint32_t>(channels * width), 4);
    WriteLE(out, static_cast<uint32_t>(channels * width), 2);
    WriteLE(out, static_cast<uint32_t>(format.bitsPerSample), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    WriteLE(out, static_cast<uint32_t>(dataSize), 4);
    for (size_t frame = 0; frame < frames; ++frame) {
        for (int32_t c = 0; c < channels; ++c) {
            const float sample = audio.channels[static_cast<size_t>(c)][frame];
            if (format.encoding == MWaveFormat::kFloat) {
                uint32_t bits;
                std::memcpy(&bits, &sample, sizeof(bits));
                WriteLE(out, bits, 4);
            } else if (format.bitsPerSample == 8) {
                out.push_back(static_cast<uint8_t>(QuantiseSample(sample, 8) + 128));
            } else {
                WriteLE(out, static_cast<uint32_t>(QuantiseSample(sample, format.bitsPerSample)), width);
            }
        }
    }
    if (dataSize & 1)
        out.push_back(0);
    return out;
}

void WriteWaveFile(const std::string& path, const MWaveAudio& audio)
{
    const std::vector<uint8_t> bytes = EncodeWave(audio);
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        MThrowUntranslated(MString("The file cannot be created."), MException::kStreamSetup);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        MThrowUntranslated(MString("The file cannot be written."), MException::kStreamData);
    }
}
