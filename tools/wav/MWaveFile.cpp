/*
 * Reads and writes RIFF WAVE audio as planar floats and keeps the file's other chunks.
 * ParseWaveLayout walks the chunk list through an MWaveBytes source, checks the format and data
 * chunks and keeps the body of every chunk except the audio; ParseWave then decodes the data chunk
 * into one float vector per channel. Writing runs the other way: FrameWave checks the chunk list
 * and builds the bytes before the audio and the padding after it, EncodeWaveFrames quantises the
 * samples, and EncodeWave joins the three parts. Read failures throw with kStreamData, write
 * failures with kInvalidArgument.
 */
#include "tools/wav/MWaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/MException.h"

namespace {

uint32_t ReadLE(const uint8_t* p, int32_t bytes) noexcept
{
    uint32_t value = 0;
    // Little-endian read of 1 to 4 bytes, built from the highest byte down: bytes 34 12 give
    // 0x1234.
    for (int32_t i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

void WriteLE(std::vector<uint8_t>& out, uint32_t value, int32_t bytes)
{
    // Appends the low `bytes` bytes of value, lowest first; higher bits are dropped.
    for (int32_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

[[noreturn]] void Fail(const char* message)
{
    // Read errors carry kStreamData; FailToWrite below uses kInvalidArgument.
    MThrowUntranslated(MString(message), MException::kStreamData);
}

// A message made at run time: the exception keeps its own copy.
[[noreturn]] void Fail(const std::string& message)
{
    MThrowUntranslated(MString::From8Bit(message.data(), static_cast<int32_t>(message.size())),
                       MException::kStreamData);
}

bool IsSupported(MWaveFormat::Encoding encoding, int32_t bits) noexcept
{
    // Float only as 32-bit; PCM in the four whole-byte sizes.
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
    // Fixed offsets: tag at 0, channels at 2, rate at 4, block align at 12, bits at 14; the byte
    // rate at 8 is not checked.
    uint32_t tag = ReadLE(p, 2);
    chunk.channels = static_cast<int32_t>(ReadLE(p + 2, 2));
    const uint32_t rate = ReadLE(p + 4, 4);
    chunk.blockAlign = static_cast<int32_t>(ReadLE(p + 12, 2));
    const int32_t bits = static_cast<int32_t>(ReadLE(p + 14, 2));
    // The extension size at 16 must be at least 22, and the first two bytes of the sub-format at
    // 24 replace the tag.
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
    // Example: stereo 24-bit needs a block align of 2 * 3 = 6; padded frames are refused, which
    // lets the decoder step by bits / 8 per sample.
    if (chunk.blockAlign != chunk.channels * (bits / 8))
        Fail("The WAVE block size does not match the channels and sample size.");
    return chunk;
}

float DecodeSample(const uint8_t* p, const MWaveFormat& format) noexcept
{
    switch (format.bitsPerSample) {
    case 8:
        // 8-bit PCM is unsigned: 128 is silence, 0 gives -1 and 255 gives 0.9921875.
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
        // Scaled in double before rounding to float.
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(bits)) * (1.0 / 2147483648.0));
    }
    }
}

// Full scale of a PCM size, and the clipped integer of one sample.
int64_t QuantiseSample(float sample, int32_t bits) noexcept
{
    // Example for 16 bits: scale is 32768; 1.0 gives 32768 and is clipped to 32767, -1.0 stays
    // -32768, 0.5 gives 16384; NaN gives 0 and infinities clip to the ends.
    const double scale = std::ldexp(1.0, bits - 1);
    if (std::isnan(sample))
        return 0;
    const double value = std::nearbyint(static_cast<double>(sample) * scale);
    return static_cast<int64_t>(std::clamp(value, -scale, scale - 1.0));
}

std::string ChunkName(const MWaveChunk& chunk)
{
    std::string name;
    for (const char c : chunk.id)
        name += c >= 0x20 && c < 0x7f ? c : '?';
    return name;
}

// Bytes already in memory.
class MMemoryBytes : public MWaveBytes {
public:
    // Views bytes it does not own; they must outlive the object.
    MMemoryBytes(const uint8_t* bytes, size_t size) : fBytes(bytes), fSize(size) {}
    uint64_t GetSize() const override { return fSize; }
    void Read(uint64_t offset, void* destination, size_t count) const override
    {
        // Written so that offset + count cannot overflow: an offset past the end, or a count past
        // what remains, fails.
        if (offset > fSize || count > fSize - offset)
            Fail("The WAVE file ends too early.");
        if (count > 0)
            std::memcpy(destination, fBytes + offset, count);
    }

private:
    const uint8_t* fBytes;
    size_t fSize;
};

void WriteChunk(std::vector<uint8_t>& out, const MWaveChunk& chunk, int64_t frames)
{
    out.insert(out.end(), chunk.id.begin(), chunk.id.end());
    // The size field counts the body without the pad byte that an odd body gets at the end.
    WriteLE(out, static_cast<uint32_t>(chunk.body.size()), 4);
    const size_t start = out.size();
    out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    // The frame count a "fact" chunk opens with follows the audio.
    if (chunk.Is("fact") && chunk.body.size() >= 4) {
        // The first four bytes of a fact chunk are overwritten with the new frame count, clipped
        // to 32 bits, so a kept fact chunk matches the audio written.
        std::vector<uint8_t> count;
        WriteLE(count, static_cast<uint32_t>(std::min<int64_t>(frames, 0xffffffff)), 4);
        std::copy(count.begin(), count.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
    }
    if (chunk.body.size() & 1)
        out.push_back(0);
}

// A plain format chunk for audio made here.
MWaveChunk PlainFormatChunk(const MWaveFormat& format, int32_t channels)
{
    MWaveChunk chunk;
    chunk.id = {'f', 'm', 't', ' '};
    const int32_t frameSize = channels * (format.bitsPerSample / 8);
    WriteLE(chunk.body, static_cast<uint32_t>(format.encoding), 2);
    WriteLE(chunk.body, static_cast<uint32_t>(channels), 2);
    WriteLE(chunk.body, static_cast<uint32_t>(format.sampleRate), 4);
    // Byte rate is rate times frame size: 44100 Hz stereo 16-bit gives 44100 * 4 = 176400.
    WriteLE(chunk.body, static_cast<uint32_t>(format.sampleRate) * static_cast<uint32_t>(frameSize), 4);
    WriteLE(chunk.body, static_cast<uint32_t>(frameSize), 2);
    WriteLE(chunk.body, static_cast<uint32_t>(format.bitsPerSample), 2);
    return chunk;
}

bool DescribesAudio(const MWaveChunk& chunk, const MWaveFormat& format, int32_t channels) noexcept
{
    if (chunk.body.size() < 16 || chunk.body.size() > 0xffffffffu)
        return false;
    // Any parse failure just means the chunk does not describe this audio.
    try {
        const FormatChunk parsed = ParseFormatChunk(chunk.body.data(), static_cast<uint32_t>(chunk.body.size()));
        return parsed.channels == channels && parsed.format.encoding == format.encoding &&
               parsed.format.bitsPerSample == format.bitsPerSample && parsed.format.sampleRate == format.sampleRate;
    } catch (const MException&) {
        return false;
    }
}

[[noreturn]] void FailToWrite(const char* message)
{
    MThrowUntranslated(MString(message), MException::kInvalidArgument);
}

}  // namespace

bool MWaveChunk::Is(const char* name) const noexcept
{
    // Compares exactly four bytes, so name must hold at least four characters.
    return std::memcmp(id.data(), name, 4) == 0;
}

MWaveLayout ParseWaveLayout(const MWaveBytes& source)
{
    const uint64_t size = source.GetSize();
    uint8_t header[12];
    if (size < 12)
        Fail("Not a RIFF WAVE file.");
    source.Read(0, header, 12);
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        Fail("Not a RIFF WAVE file.");
    // The RIFF size may be larger than the file (writers that stopped early);
    // the chunks decide.
    const uint64_t riffEnd = std::min<uint64_t>(size, uint64_t(ReadLE(header + 4, 4)) + 8);
    MWaveLayout layout;
    bool haveFormat = false;
    bool haveData = false;
    int32_t frameSize = 0;
    uint64_t position = 12;
    // Chunks are read while a whole 8-byte header fits before riffEnd: a 1000-byte file whose RIFF
    // size says 500 is walked only up to 508, and bytes after that are ignored.
    while (position + 8 <= riffEnd) {
        uint8_t chunkHeader[8];
        source.Read(position, chunkHeader, 8);
        MWaveChunk chunk;
        std::memcpy(chunk.id.data(), chunkHeader, 4);
        const uint64_t chunkSize = ReadLE(chunkHeader + 4, 4);
        const uint64_t body = position + 8;
        // size - body cannot underflow because position + 8 <= riffEnd <= size; the body is
        // checked against the real file, not the RIFF size.
        const bool fits = chunkSize <= size - body;
        if (chunk.Is("data")) {
            if (!haveFormat)
                Fail("The WAVE data chunk comes before the format chunk.");
            if (haveData)
                Fail("The WAVE file has more than one data chunk.");
            if (!fits)
                Fail("The WAVE data chunk is truncated.");
            // A trailing partial frame holds no whole sample of every channel.
            layout.dataOffset = body;
            // frameSize comes from the format chunk, which must precede this one: 1001 bytes of
            // stereo 16-bit data give 250 frames.
            layout.frames = static_cast<int64_t>(chunkSize / static_cast<uint64_t>(frameSize));
            haveData = true;
        } else {
            const bool format = chunk.Is("fmt ");
            if (!fits) {
                if (format)
                    Fail("The WAVE format chunk is truncated.");
                Fail("The WAVE chunk \"" + ChunkName(chunk) + "\" is truncated.");
            }
            if (format && haveFormat)
                Fail("The WAVE file has more than one format chunk.");
            // Every chunk except data keeps its body, so unknown chunks are written back
            // unchanged; the data chunk stays in the list only as an id that marks its place.
            chunk.body.resize(static_cast<size_t>(chunkSize));
            source.Read(body, chunk.body.data(), chunk.body.size());
            if (format) {
                const FormatChunk parsed = ParseFormatChunk(chunk.body.data(), static_cast<uint32_t>(chunkSize));
                layout.format = parsed.format;
                layout.channels = parsed.channels;
                frameSize = parsed.blockAlign;
                haveFormat = true;
            }
        }
        layout.chunks.push_back(std::move(chunk));
        // An odd body is followed by one pad byte: a 7-byte body moves the position by 8 + 7 + 1 =
        // 16.
        position = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat)
        Fail("The WAVE file has no format chunk.");
    if (!haveData)
        Fail("The WAVE file has no data chunk.");
    return layout;
}

void DecodeWaveFrames(const uint8_t* bytes, const MWaveFormat& format, int32_t channels, int64_t frames,
                      float* const* planar)
{
    const int32_t width = format.bitsPerSample / 8;
    // Interleaved to planar, frame by frame and channel by channel, width bytes per sample; planar
    // needs `channels` pointers, each to `frames` floats.
    for (int64_t frame = 0; frame < frames; ++frame)
        for (int32_t c = 0; c < channels; ++c, bytes += width)
            planar[c][frame] = DecodeSample(bytes, format);
}

void EncodeWaveFrames(const float* const* planar, const MWaveFormat& format, int32_t channels, int64_t frames,
                      std::vector<uint8_t>& out)
{
    const int32_t width = format.bitsPerSample / 8;
    out.reserve(out.size() + static_cast<size_t>(frames * channels * width));
    for (int64_t frame = 0; frame < frames; ++frame) {
        for (int32_t c = 0; c < channels; ++c) {
            const float sample = planar[c][frame];
            if (format.encoding == MWaveFormat::kFloat) {
                uint32_t bits;
                std::memcpy(&bits, &sample, sizeof(bits));
                WriteLE(out, bits, 4);
            } else if (format.bitsPerSample == 8) {
                // Stored unsigned: the signed range -128..127 is shifted by 128.
                out.push_back(static_cast<uint8_t>(QuantiseSample(sample, 8) + 128));
            } else {
                // Negative values keep their two's complement bits and WriteLE cuts them to the
                // width: -1 at 24 bits writes ff ff ff.
                WriteLE(out, static_cast<uint32_t>(QuantiseSample(sample, format.bitsPerSample)), width);
            }
        }
    }
}

MWaveFrame FrameWave(const MWaveFormat& format, int32_t channels, const std::vector<MWaveChunk>& chunks,
                     int64_t frames)
{
    if (!IsSupported(format.encoding, format.bitsPerSample) || channels < 1 || channels > kMaxWaveChannels ||
        format.sampleRate < 1 || frames < 0)
        FailToWrite("The WAVE format cannot be written.");
    std::vector<MWaveChunk> plain;
    // With no chunks given, a plain format chunk and an empty data marker are made, so audio built
    // from scratch gets a minimal file.
    if (chunks.empty()) {
        plain.push_back(PlainFormatChunk(format, channels));
        plain.emplace_back();
        plain.back().id = {'d', 'a', 't', 'a'};
    }
    const std::vector<MWaveChunk>& list = chunks.empty() ? plain : chunks;
    // One kept format chunk that says what the samples are, before one data chunk.
    int32_t formats = 0;
    int32_t datas = 0;
    for (const MWaveChunk& chunk : list) {
        if (chunk.Is("fmt ")) {
            // A format chunk counts 1 only when it comes before the data and matches the audio;
            // any other format chunk counts 2. So fmt, LIST, data passes, while data before fmt,
            // two fmt chunks or a mismatching one fail below.
            formats += datas == 0 && DescribesAudio(chunk, format, channels) ? 1 : 2;
        } else if (chunk.Is("data")) {
            ++datas;
        }
    }
    if (formats != 1 || datas != 1)
        FailToWrite("The WAVE chunks do not describe the audio.");

    // Example: 48000 frames of stereo 24-bit are 48000 * 2 * 3 = 288000 bytes.
    const uint64_t dataSize = uint64_t(frames) * uint64_t(channels) * uint64_t(format.bitsPerSample / 8);
    // Starts at 4 for "WAVE" and adds each chunk's 8-byte header, its body and its pad byte.
    uint64_t riffSize = 4;
    for (const MWaveChunk& chunk : list) {
        const uint64_t body = chunk.Is("data") ? dataSize : chunk.body.size();
        riffSize += 8 + body + (body & 1);
    }
    // The RIFF size field holds 32 bits.
    if (riffSize > 0xffffffffu)
        FailToWrite("The audio is too long for a WAVE file.");

    MWaveFrame frame;
    // Bytes go into head up to and including the data header, then into tail, leaving the samples
    // for the caller to put between the two.
    std::vector<uint8_t>* out = &frame.head;
    out->insert(out->end(), {'R', 'I', 'F', 'F'});
    WriteLE(*out, static_cast<uint32_t>(riffSize), 4);
    out->insert(out->end(), {'W', 'A', 'V', 'E'});
    for (const MWaveChunk& chunk : list) {
        if (!chunk.Is("data")) {
            WriteChunk(*out, chunk, frames);
            continue;
        }
        out->insert(out->end(), {'d', 'a', 't', 'a'});
        WriteLE(*out, static_cast<uint32_t>(dataSize), 4);
        out = &frame.tail;
        // The pad byte for odd audio opens the tail.
        if (dataSize & 1)
            out->push_back(0);
    }
    return frame;
}

MWaveAudio ParseWave(const uint8_t* bytes, size_t size)
{
    // Null input is refused; otherwise the layout is read through a memory view and then the data
    // chunk is decoded.
    if (bytes == nullptr)
        Fail("Not a RIFF WAVE file.");
    const MWaveLayout layout = ParseWaveLayout(MMemoryBytes(bytes, size));
    MWaveAudio audio;
    audio.format = layout.format;
    audio.chunks = layout.chunks;
    // Every channel is sized to the layout's frame count before decoding fills it.
    audio.channels.assign(static_cast<size_t>(layout.channels), std::vector<float>(static_cast<size_t>(layout.frames)));
    std::vector<float*> planar;
    for (auto& channel : audio.channels)
        planar.push_back(channel.data());
    DecodeWaveFrames(bytes + layout.dataOffset, layout.format, layout.channels, layout.frames, planar.data());
    return audio;
}

std::vector<uint8_t> EncodeWave(const MWaveAudio& audio)
{
    const int32_t channels = audio.GetChannelCount();
    const int64_t frames = audio.GetFrameCount();
    // Every channel must match the reported frame count, so uneven channels are refused before any
    // byte is built.
    for (const auto& channel : audio.channels)
        if (static_cast<int64_t>(channel.size()) != frames)
            FailToWrite("The channels differ in length.");
    MWaveFrame frame = FrameWave(audio.format, channels, audio.chunks, frames);
    std::vector<const float*> planar;
    for (const auto& channel : audio.channels)
        planar.push_back(channel.data());
    // The samples are appended to the head and the tail follows, giving head, samples, tail.
    std::vector<uint8_t> out = std::move(frame.head);
    EncodeWaveFrames(planar.data(), audio.format, channels, frames, out);
    out.insert(out.end(), frame.tail.begin(), frame.tail.end());
    return out;
}
