/*
 * Tests the WAVE reader and writer, first on RIFF files built byte by byte in memory with small
 * helpers, then on files on disk. ParseWave must refuse damaged or unsupported files with an
 * MException carrying a specific message and the kStreamData code. It must skip, keep and write
 * back in order the chunks around the audio, and convert samples in every supported format.
 * EncodeWave must refuse chunk lists that do not fit the audio, and must clip and silence
 * out-of-range samples. Files written by Python's wave module are checked sample by sample. The
 * on-disk tests cover windowed reads through MWaveReader, and writes through WriteWaveFile and
 * MWaveWriter that replace only when asked and leave the old file untouched on failure.
 */
#include "tools/wav/MWaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "tests/io/FileTestSupport.h"
#include "tools/wav/MWaveStream.h"

namespace {

using WaveFileBytes = std::vector<uint8_t>;

// Appends the low count bytes of value, least significant first, as RIFF fields are little-endian.
// For example, Put(b, 48000, 4) appends 0x80 0xBB 0x00 0x00.
void Put(WaveFileBytes& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// Appends the characters without their terminating zero, as chunk ids are exactly four bytes.
void PutText(WaveFileBytes& bytes, const char* text)
{
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// The defaults describe tag 1 (PCM), stereo, 16-bit and 48 kHz. Tests copy this struct and change
// one field to make one fault.
struct Format {
    uint32_t tag = 1;
    uint32_t channels = 2;
    uint32_t rate = 48000;
    uint32_t bits = 16;
    int32_t blockAlign = -1;  // -1: the matching one
};

// Builds a plain 16-byte format chunk whose byte rate is rate * align. With the defaults, align is
// 2 * 16 / 8 = 4 and the byte rate is 192000. An overridden blockAlign flows into both fields.
WaveFileBytes FormatChunk(const Format& f)
{
    WaveFileBytes bytes;
    PutText(bytes, "fmt ");
    Put(bytes, 16, 4);
    Put(bytes, f.tag, 2);
    Put(bytes, f.channels, 2);
    Put(bytes, f.rate, 4);
    const uint32_t align = f.blockAlign >= 0 ? uint32_t(f.blockAlign) : f.channels * f.bits / 8;
    // The byte rate follows the align in use, so a bad align is the only mismatch in the chunk.
    Put(bytes, f.rate * align, 4);
    Put(bytes, align, 2);
    Put(bytes, f.bits, 2);
    return bytes;
}

// The declared size and the bytes actually present are separate arguments, so a chunk can claim
// more than it holds. No pad byte is added after an odd size; callers add one where they need it.
WaveFileBytes DataChunk(uint32_t declared, size_t actual)
{
    WaveFileBytes bytes;
    PutText(bytes, "data");
    Put(bytes, declared, 4);
    for (size_t i = 0; i < actual; ++i)
        bytes.push_back(uint8_t(i * 37));
    return bytes;
}

// A chunk with its pad byte after an odd size.
WaveFileBytes Chunk(const char* id, const std::string& body)
{
    WaveFileBytes bytes;
    PutText(bytes, id);
    Put(bytes, uint32_t(body.size()), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() & 1)
        bytes.push_back(0);
    return bytes;
}

// A WAVE_FORMAT_EXTENSIBLE format chunk at 44.1 kHz.
WaveFileBytes ExtensibleFormatChunk(uint32_t channels, uint32_t bits, uint32_t subFormat, uint32_t channelMask)
{
    WaveFileBytes format;
    PutText(format, "fmt ");
    Put(format, 40, 4);
    Put(format, 0xfffe, 2);
    Put(format, channels, 2);
    Put(format, 44100, 4);
    Put(format, 44100 * channels * bits / 8, 4);
    Put(format, channels * bits / 8, 2);
    Put(format, bits, 2);
    Put(format, 22, 2);
    Put(format, bits, 2);
    Put(format, channelMask, 4);
    Put(format, subFormat, 2);
    const uint8_t guidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    format.insert(format.end(), std::begin(guidTail), std::end(guidTail));
    return format;
}

// A RIFF file of the given chunks, its size field matching.
WaveFileBytes Riff(std::initializer_list<WaveFileBytes> chunks, const char* form = "WAVE")
{
    WaveFileBytes body;
    PutText(body, form);
    for (const WaveFileBytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    WaveFileBytes file;
    PutText(file, "RIFF");
    Put(file, uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::string Message(const MException& exception)
{
    const MCHARBuffer text = exception.GetMessage().ToUTF8(true);
    return text.GetPointer();
}

TEST(MWaveFile, DamagedFilesAreRefusedWithAReason)
{
    Format mono16;
    mono16.channels = 1;
    Format adpcm = mono16;
    adpcm.tag = 2;
    Format twelveBits = mono16;
    twelveBits.bits = 12;
    Format float64 = mono16;
    float64.tag = 3;
    float64.bits = 64;
    Format noChannels = mono16;
    noChannels.channels = 0;
    Format tooManyChannels = mono16;
    tooManyChannels.channels = kMaxWaveChannels + 1;
    Format noRate = mono16;
    noRate.rate = 0;
    Format badAlign = mono16;
    badAlign.blockAlign = 3;
    // Declares only 8 body bytes, fewer than the 16 a PCM format chunk needs, while staying whole
    // within the file.
    WaveFileBytes shortFormat;
    PutText(shortFormat, "fmt ");
    Put(shortFormat, 8, 4);
    Put(shortFormat, 1, 4);
    Put(shortFormat, 48000, 4);
    // Bytes 8 and 9 are the format tag, just after "fmt " and the size. Setting them to 0xfffe
    // makes a 16-byte chunk claim to be extensible without holding the extension.
    WaveFileBytes extensibleTooShort = FormatChunk(mono16);
    extensibleTooShort[8] = 0xfe;
    extensibleTooShort[9] = 0xff;
    // 20 bytes leave the 8-byte header and only 12 of the 16 declared body bytes. As this is the
    // last chunk, it runs past the end of the file.
    WaveFileBytes truncatedFormat = FormatChunk(mono16);
    truncatedFormat.resize(20);

    struct Case {
        const char* name;
        WaveFileBytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "Not a RIFF WAVE file."},
        {"too short", {'R', 'I', 'F', 'F', 0, 0}, "Not a RIFF WAVE file."},
        {"other form", Riff({FormatChunk(mono16), DataChunk(4, 4)}, "AVI "), "Not a RIFF WAVE file."},
        {"big-endian RIFX", [] { WaveFileBytes b = Riff({FormatChunk({}), DataChunk(4, 4)}); b[3] = 'X'; return b; }(),
         "Not a RIFF WAVE file."},
        {"no chunks", Riff({}), "The WAVE file has no format chunk."},
        {"no data", Riff({FormatChunk(mono16)}), "The WAVE file has no data chunk."},
        {"data first", Riff({DataChunk(4, 4), FormatChunk(mono16)}), "The WAVE data chunk comes before the format chunk."},
        {"short format", Riff({shortFormat, DataChunk(4, 4)}), "The WAVE format chunk is too short."},
        {"truncated format", Riff({truncatedFormat}), "The WAVE format chunk is truncated."},
        {"short extensible", Riff({extensibleTooShort, DataChunk(4, 4)}), "The WAVE extensible format chunk is too short."},
        {"ADPCM", Riff({FormatChunk(adpcm), DataChunk(4, 4)}), "The WAVE encoding is not supported (only PCM and 32-bit float)."},
        {"12-bit", Riff({FormatChunk(twelveBits), DataChunk(4, 4)}), "The WAVE sample size is not supported."},
        {"64-bit float", Riff({FormatChunk(float64), DataChunk(8, 8)}), "The WAVE sample size is not supported."},
        {"no channels", Riff({FormatChunk(noChannels), DataChunk(4, 4)}), "The WAVE channel count is invalid."},
        {"too many channels", Riff({FormatChunk(tooManyChannels), DataChunk(4, 4)}), "The WAVE channel count is invalid."},
        {"no rate", Riff({FormatChunk(noRate), DataChunk(4, 4)}), "The WAVE sample rate is invalid."},
        {"block size", Riff({FormatChunk(badAlign), DataChunk(4, 4)}),
         "The WAVE block size does not match the channels and sample size."},
        {"truncated data", Riff({FormatChunk(mono16), DataChunk(4000, 40)}), "The WAVE data chunk is truncated."},
        {"data size past 4 GB", Riff({FormatChunk(mono16), DataChunk(0xffffffff, 40)}), "The WAVE data chunk is truncated."},
        {"truncated chunk after the audio", [&] {
             // The LIST body of 10 bytes is even, so there is no pad. Cutting 3 bytes leaves 7 of
             // the 10 declared, after the audio was already read.
             WaveFileBytes b = Riff({FormatChunk(mono16), DataChunk(4, 4), Chunk("LIST", "INFOabcdef")});
             b.resize(b.size() - 3);
             return b;
         }(), "The WAVE chunk \"LIST\" is truncated."},
        {"truncated chunk before the format", [&] {
             WaveFileBytes chunk = Chunk("bext", std::string(40, 'b'));
             // Byte 4 is the low byte of the size, so the declared size goes from 40 to 255. This
             // overruns the file before any format chunk has been seen.
             chunk[4] = 0xff;
             return Riff({chunk, FormatChunk(mono16), DataChunk(4, 4)});
         }(), "The WAVE chunk \"bext\" is truncated."},
        {"unprintable chunk name", Riff({FormatChunk(mono16), DataChunk(4, 4), [] {
             // The id holds a control byte and a byte above 127. The message must show each as
             // '?'. A size of 200 against 2 body bytes makes the chunk truncated.
             WaveFileBytes chunk = Chunk("a\x01\xff ", "xy");
             chunk[4] = 200;
             return chunk;
         }()}), "The WAVE chunk \"a?? \" is truncated."},
        {"two data chunks", Riff({FormatChunk(mono16), DataChunk(4, 4), DataChunk(2, 2)}),
         "The WAVE file has more than one data chunk."},
        {"two format chunks", Riff({FormatChunk(mono16), FormatChunk(mono16), DataChunk(4, 4)}),
         "The WAVE file has more than one format chunk."},
    };
    for (const Case& c : cases) {
        try {
            // Every case must throw. Reaching the next line means the bytes were accepted.
            ParseWave(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << c.name << " was read";
        } catch (const MException& exception) {
            EXPECT_EQ(Message(exception), c.message) << c.name;
            EXPECT_EQ(exception.GetCode(), MException::kStreamData) << c.name;
        }
    }
    // A null pointer with a nonzero size must also throw.
    EXPECT_THROW(ParseWave(nullptr, 100), MException);
}

TEST(MWaveFile, ChunksAroundTheAudioAreSkipped)
{
    Format stereo16;
    WaveFileBytes list;  // an odd-sized chunk carries a pad byte
    PutText(list, "LIST");
    // Declares 3 bytes, then the 3 bytes and their pad byte, so a reader that ignores the pad
    // would land one byte early on the next id.
    Put(list, 3, 4);
    list.insert(list.end(), {'a', 'b', 'c', 0});
    struct Case {
        const char* name;
        WaveFileBytes bytes;
        int64_t frames;
    };
    const Case cases[] = {
        {"odd chunk before the format", Riff({list, FormatChunk(stereo16), DataChunk(8, 8)}), 2},
        {"odd chunk between", Riff({FormatChunk(stereo16), list, DataChunk(8, 8)}), 2},
        // A partial frame at the end holds no sample of every channel.
        {"partial last frame", Riff({FormatChunk(stereo16), DataChunk(10, 10)}), 2},
        {"empty audio", Riff({FormatChunk(stereo16), DataChunk(0, 0)}), 0},
        // Writers that stopped early leave a RIFF size past the end.
        {"RIFF size past the end", [&] { WaveFileBytes b = Riff({FormatChunk(stereo16), DataChunk(8, 8)}); b[4] = 0xff; b[5] = 0xff; return b; }(), 2},
    };
    for (const Case& c : cases) {
        const MWaveAudio audio = ParseWave(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(audio.GetChannelCount(), 2) << c.name;
        EXPECT_EQ(audio.GetFrameCount(), c.frames) << c.name;
    }
}

TEST(MWaveFile, ExtensibleFormatNamesItsEncoding)
{
    struct Case {
        uint32_t subFormat;
        uint32_t bits;
        MWaveFormat::Encoding encoding;
    };
    // Subformat 1 is read as PCM and subformat 3 as float. Mask 3 is passed for the two channels.
    const Case cases[] = {{1, 24, MWaveFormat::kPCM}, {3, 32, MWaveFormat::kFloat}};
    for (const Case& c : cases) {
        // The data holds 2 frames of 2 channels. At 24 bits that is 2 * 2 * 3 = 12 bytes, giving a
        // frame count of 2.
        const WaveFileBytes file = Riff({ExtensibleFormatChunk(2, c.bits, c.subFormat, 3),
                                 DataChunk(2 * 2 * c.bits / 8, 2 * 2 * c.bits / 8)});
        const MWaveAudio audio = ParseWave(file.data(), file.size());
        EXPECT_EQ(audio.format.encoding, c.encoding);
        EXPECT_EQ(audio.format.bitsPerSample, int32_t(c.bits));
        EXPECT_EQ(audio.format.sampleRate, 44100);
        EXPECT_EQ(audio.GetFrameCount(), 2);
    }
}

// The chunks around the audio survive a read and a write byte for byte and
// in their order, the format chunk as it was (extensible stays extensible);
// only a "fact" chunk's frame count follows the audio.
TEST(MWaveFile, EveryChunkSurvivesARoundTrip)
{
    Format stereo16;
    Format mono8;
    mono8.channels = 1;
    mono8.bits = 8;
    // The 602 zero bytes plus the 15-byte coding history make 617 bytes. Chunk then adds a pad
    // byte, which must come back unchanged.
    std::string bext(602, '\0');
    bext.replace(0, 11, "Snare close");
    bext[338] = 0x15;  // time reference 0x07 5B CD 15
    bext[339] = char(0xcd);
    bext[340] = 0x5b;
    bext[341] = 0x07;
    bext += "A=PCM,F=48000\r\n";  // coding history: an odd size
    // Claims a frame count other than the 2 frames that the 6 bytes of mono 24-bit data hold. The
    // writer must replace it with 2, as factRight shows.
    WaveFileBytes factWrong = Chunk("fact", std::string("\xe7\x03\0\0", 4));
    WaveFileBytes factRight = Chunk("fact", std::string("\x02\0\0\0", 4));
    // DataChunk adds no pad byte, so an odd data chunk gets its pad byte here.
    auto padded = [](WaveFileBytes chunk) {
        chunk.push_back(0);
        return chunk;
    };
    struct Case {
        const char* name;
        WaveFileBytes input;
        WaveFileBytes expected;
    };
    const Case cases[] = {
        {"metadata before and after the audio",
         Riff({Chunk("bext", bext), FormatChunk(stereo16), Chunk("LIST", "INFOISFT\5\0\0\0Kstn\0"),
               DataChunk(8, 8), Chunk("cue ", std::string(28, 'c')), Chunk("xyz1", "odd")}),
         {}},
        {"extensible with a stale fact chunk", Riff({ExtensibleFormatChunk(1, 24, 1, 4), factWrong, DataChunk(6, 6)}),
         Riff({ExtensibleFormatChunk(1, 24, 1, 4), factRight, DataChunk(6, 6)})},
        {"odd audio, its pad byte, then a chunk", Riff({FormatChunk(mono8), padded(DataChunk(3, 3)), Chunk("JUNK", "")}),
         {}},
        {"empty chunk first", Riff({Chunk("PAD ", ""), FormatChunk(mono8), DataChunk(0, 0)}), {}},
    };
    for (const Case& c : cases) {
        const MWaveAudio audio = ParseWave(c.input.data(), c.input.size());
        EXPECT_EQ(EncodeWave(audio), c.expected.empty() ? c.input : c.expected) << c.name;
    }
}

TEST(MWaveFile, ChunksMustDescribeTheAudio)
{
    Format stereo16;
    Format mono16;
    mono16.channels = 1;
    // The parsed chunks are, in order, LIST, the format chunk and the data chunk, which the cases
    // below recombine by index.
    const WaveFileBytes file = Riff({Chunk("LIST", "INFO"), FormatChunk(stereo16), DataChunk(8, 8)});
    const MWaveAudio audio = ParseWave(file.data(), file.size());
    auto chunksOf = [](const WaveFileBytes& bytes) { return ParseWave(bytes.data(), bytes.size()).chunks; };
    struct Case {
        const char* name;
        std::vector<MWaveChunk> chunks;
    };
    const Case cases[] = {
        {"another channel count", chunksOf(Riff({FormatChunk(mono16), DataChunk(4, 4)}))},
        {"no format chunk", {audio.chunks[0], audio.chunks[2]}},
        {"no data chunk", {audio.chunks[0], audio.chunks[1]}},
        {"data before the format", {audio.chunks[2], audio.chunks[1]}},
        {"two data chunks", {audio.chunks[1], audio.chunks[2], audio.chunks[2]}},
    };
    for (const Case& c : cases) {
        MWaveAudio changed = audio;
        // Only the chunk list changes. The samples and format stay those of the parsed file.
        changed.chunks = c.chunks;
        try {
            EncodeWave(changed);
            ADD_FAILURE() << c.name << " was written";
        } catch (const MException& exception) {
            EXPECT_EQ(Message(exception), "The WAVE chunks do not describe the audio.") << c.name;
        }
    }
}

TEST(MWaveFile, RoundTripInEveryFormat)
{
    struct Case {
        MWaveFormat::Encoding encoding;
        int32_t bits;
        int32_t channels;
    };
    const Case cases[] = {
        {MWaveFormat::kPCM, 8, 1},  {MWaveFormat::kPCM, 16, 2},   {MWaveFormat::kPCM, 24, 3},
        {MWaveFormat::kPCM, 32, 1}, {MWaveFormat::kFloat, 32, 2}, {MWaveFormat::kPCM, 24, 1},
    };
    for (const Case& c : cases) {
        MWaveAudio audio;
        audio.format = {c.encoding, c.bits, 22050};
        // Steps of the format's own resolution (32-bit PCM keeps 24 bits in a float).
        const double step = std::ldexp(1.0, -(std::min(c.bits, 24) - 1));
        audio.channels.assign(size_t(c.channels), std::vector<float>(7));
        for (int32_t ch = 0; ch < c.channels; ++ch)
            for (size_t i = 0; i < 7; ++i)
                audio.channels[size_t(ch)][i] = float((double(i) * 13.0 - 40.0 + ch) * step);
        // Full negative scale is the one value at the edge that every format must reproduce
        // exactly.
        audio.channels[0][0] = -1.0f;
        const WaveFileBytes bytes = EncodeWave(audio);
        // 7 frames of 24-bit mono are an odd data size: one pad byte.
        const size_t data = size_t(7 * c.channels * c.bits / 8);
        // 44 bytes are the RIFF header (12), the plain format chunk (24) and the data header (8).
        // For 24 bits with 3 channels, the data is 7 * 3 * 3 = 63 bytes, so the file is 44 + 63 +
        // 1 = 108 bytes.
        EXPECT_EQ(bytes.size(), 44 + data + (data & 1)) << c.bits;
        const MWaveAudio back = ParseWave(bytes.data(), bytes.size());
        EXPECT_EQ(back.format.encoding, c.encoding);
        EXPECT_EQ(back.format.bitsPerSample, c.bits);
        EXPECT_EQ(back.format.sampleRate, 22050);
        EXPECT_EQ(back.channels, audio.channels) << c.bits << " bits, " << c.channels << " channels";
    }
}

TEST(MWaveFile, PCMClipsAndSilencesNaN)
{
    struct Case {
        float sample;
        int32_t bits;
        float read;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range samples clip to the largest positive code, which reads back as 32767/32768 at
    // 16 bits, or to -1.0. NaN writes as silence.
    const Case cases[] = {
        {1.5f, 16, 32767.0f / 32768.0f}, {-1.5f, 16, -1.0f}, {1.0f, 8, 127.0f / 128.0f},
        {nan, 16, 0.0f},                 {nan, 24, 0.0f},    {-3.0f, 24, -1.0f},
        {1e9f, 32, 1.0f},  // 2^31 - 1 rounds to 1.0 in a float
    };
    for (const Case& c : cases) {
        MWaveAudio audio;
        audio.format = {MWaveFormat::kPCM, c.bits, 8000};
        audio.channels = {{c.sample}};
        const WaveFileBytes bytes = EncodeWave(audio);
        EXPECT_EQ(ParseWave(bytes.data(), bytes.size()).channels[0][0], c.read) << c.sample << " " << c.bits;
    }
}

TEST(MWaveFile, WriterRefusesWhatItCannotWrite)
{
    MWaveAudio uneven;
    // The writer is given channels of unequal length, no channels at all, and a 16-bit float
    // format. Each must throw.
    uneven.channels = {{0.0f, 0.0f}, {0.0f}};
    MWaveAudio none;
    MWaveAudio float16;
    float16.format = {MWaveFormat::kFloat, 16, 8000};
    float16.channels = {{0.0f}};
    for (const MWaveAudio* audio : {&uneven, &none, &float16})
        EXPECT_THROW(EncodeWave(*audio), MException);
}

// Files written by Python's wave module, with the samples it wrote.
class PythonWaveFixture : public ::testing::TestWithParam<const char*> {
protected:
    // KESTRUNE_TEST_DATA is defined by the build and names the folder holding the fixture files.
    static std::string Path(const std::string& name) { return std::string(KESTRUNE_TEST_DATA) + "/wave/" + name; }
};

TEST_P(PythonWaveFixture, ReadsWhatPythonWroteAndWritesTheSameBytes)
{
    std::ifstream text(Path(std::string(GetParam()) + ".txt"));
    int32_t channels = 0, bits = 0, rate = 0;
    int64_t frames = 0;
    // Each .txt file starts with the channel count, bits, rate and frame count, then lists the
    // integer samples frame by frame, channel by channel.
    ASSERT_TRUE(text >> channels >> bits >> rate >> frames);
    const MWaveAudio audio = ReadWaveFile(Path(std::string(GetParam()) + ".wav"));
    ASSERT_EQ(audio.GetChannelCount(), channels);
    ASSERT_EQ(audio.GetFrameCount(), frames);
    EXPECT_EQ(audio.format.bitsPerSample, bits);
    EXPECT_EQ(audio.format.sampleRate, rate);
    EXPECT_EQ(audio.format.encoding, MWaveFormat::kPCM);
    for (int64_t frame = 0; frame < frames; ++frame) {
        for (int32_t c = 0; c < channels; ++c) {
            int64_t value = 0;
            ASSERT_TRUE(text >> value);
            // 8-bit samples are unsigned around 128.
            const double expected = bits == 8 ? (double(value) - 128.0) / 128.0 : std::ldexp(double(value), 1 - bits);
            ASSERT_EQ(audio.channels[size_t(c)][size_t(frame)], float(expected)) << frame << " " << c;
        }
    }
    // Our writer makes the same file, but for the pad byte RIFF asks after
    // odd-sized data (Python leaves it out) and the size that counts it.
    // Samples of 32-bit PCM keep 24 bits in a float: there only the header
    // must match.
    std::ifstream file(Path(std::string(GetParam()) + ".wav"), std::ios::binary);
    // The extra parentheses stop the declaration being read as a function declaration.
    const WaveFileBytes python((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const WaveFileBytes ours = EncodeWave(audio);
    // Ours is one byte longer exactly when Python's file has an odd size.
    ASSERT_EQ(ours.size(), python.size() + (python.size() & 1));
    // For 32-bit PCM the samples lose their low bits in a float, so only the 44 header bytes are
    // compared.
    const auto end = bits <= 24 ? python.end() : python.begin() + 44;
    // The comparison starts at byte 8, skipping "RIFF" and its size, which differs when the pad
    // byte is counted.
    EXPECT_TRUE(std::equal(python.begin() + 8, end, ours.begin() + 8));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PythonWaveFixture,
                         ::testing::Values("pcm8_mono", "pcm16_stereo", "pcm24_mono", "pcm32_three"));

// Files on disk, each test in a folder of its own.
class MWaveFileOnDisk : public TemporaryFolderTest {
protected:
    // Two channels of five 16-bit frames. The first sample is a parameter, so two takes written to
    // the same path can be told apart when read back.
    static MWaveAudio Take(float first)
    {
        MWaveAudio audio;
        audio.format = {MWaveFormat::kPCM, 16, 44100};
        audio.channels = {{first, -0.25f, 0.0f, 0.125f, 0.5f}, {0.0f, 0.25f, -0.5f, 0.75f, -1.0f}};
        return audio;
    }
};

TEST_F(MWaveFileOnDisk, ReaderReadsWindowsAndSilenceAroundThem)
{
    Format stereo16;
    // The odd "abc" body is padded, and a LIST chunk follows the audio. The 20 bytes of stereo
    // 16-bit data hold 5 frames at 48 kHz.
    const WaveFileBytes bytes = Riff({Chunk("bext", "abc"), FormatChunk(stereo16), DataChunk(20, 20), Chunk("LIST", "INFO")});
    WriteFile("take.wav", std::string(bytes.begin(), bytes.end()));
    const MWaveAudio whole = ParseWave(bytes.data(), bytes.size());
    MWaveReader reader(Path("take.wav"));
    // The reader must report the same chunk layout that ParseWave finds in the same bytes.
    EXPECT_EQ(reader.GetLayout().chunks, whole.chunks);
    EXPECT_EQ(reader.GetFrameCount(), 5);
    EXPECT_EQ(reader.GetSampleRate(), 48000);
    struct Case {
        int64_t start;
        int32_t count;
    };
    // Windows start before frame 0, run past frame 5, lie wholly outside, or are empty. Frames
    // outside 0 to 4 must read as 0.
    const Case cases[] = {{0, 5}, {-2, 4}, {3, 6}, {-3, 10}, {7, 2}, {-9, 3}, {2, 0}};
    for (const Case& c : cases) {
        // Prefilled with 9 so that any output frame the reader leaves unwritten shows as a
        // mismatch.
        std::vector<float> left(size_t(c.count), 9.0f), right(size_t(c.count), 9.0f);
        float* channels[] = {left.data(), right.data()};
        reader.Read(c.start, c.count, channels);
        for (int32_t i = 0; i < c.count; ++i) {
            const int64_t at = c.start + i;
            const bool inside = at >= 0 && at < 5;
            EXPECT_EQ(left[size_t(i)], inside ? whole.channels[0][size_t(at)] : 0.0f) << c.start << " " << i;
            EXPECT_EQ(right[size_t(i)], inside ? whole.channels[1][size_t(at)] : 0.0f) << c.start << " " << i;
        }
    }
    EXPECT_EQ(ReadWaveFile(Path("take.wav")).channels, whole.channels);
}

// Whatever happens, the folder ends with the one file and no temporary.
TEST_F(MWaveFileOnDisk, WritesReplaceOnlyWhenAskedAndLeaveNoTemporary)
{
    struct Case {
        const char* name;
        bool existing;
        bool replace;
        bool written;
    };
    const Case cases[] = {
        {"new file", false, false, true},
        {"replaced", true, true, true},
        {"kept", true, false, false},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left. Failure to remove a file that is not there is
        // ignored.
        std::remove(Path("take.wav").c_str());
        if (c.existing)
            WriteWaveFile(Path("take.wav"), Take(0.5f));
        if (c.written) {
            WriteWaveFile(Path("take.wav"), Take(-0.5f), c.replace);
        } else {
            // Without replace, the write must throw and leave the earlier take (first sample 0.5)
            // in place.
            const MException thrown = Thrown([&] { WriteWaveFile(Path("take.wav"), Take(-0.5f), c.replace); });
            EXPECT_EQ(Message(thrown), "The file exists already.") << c.name;
        }
        EXPECT_EQ(ReadWaveFile(Path("take.wav")).channels, Take(c.written ? -0.5f : 0.5f).channels) << c.name;
        // The folder must hold only take.wav after each case, so no temporary file outlives the
        // write.
        EXPECT_EQ(Names(""), std::vector<std::string>{"take.wav"}) << c.name;
    }
}

TEST_F(MWaveFileOnDisk, FailedWritesLeaveTheOldFile)
{
    WriteWaveFile(Path("take.wav"), Take(0.5f));
    const std::string old = ReadFile("take.wav");
    const MWaveAudio audio = Take(-0.5f);
    const float* channels[] = {audio.channels[0].data(), audio.channels[1].data()};
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*write)(MWaveWriter&, const float* const*);
    };
    const Case cases[] = {
        {"abandoned", [](MWaveWriter&, const float* const*) {}},
        {"too few frames", [](MWaveWriter& writer, const float* const* samples) {
             // Writes 4 of the 5 frames the writer was told to expect, then commits.
             writer.Write(samples, 4);
             writer.Commit(true);
         }},
        {"too many frames", [](MWaveWriter& writer, const float* const* samples) {
             // The sixth frame goes past the 5 promised.
             writer.Write(samples, 5);
             writer.Write(samples, 1);
         }},
        {"disk full", [](MWaveWriter& writer, const float* const* samples) {
             // The 5 stereo 16-bit frames alone take 20 bytes after a 44-byte header, more than
             // the limit of 30 allows.
             FileSizeLimit limit(30);
             writer.Write(samples, 5);
             writer.Commit(true);
         }},
    };
    for (const Case& c : cases) {
        try {
            MWaveWriter writer(Path("take.wav"), audio.format, 2, {}, 5);
            c.write(writer, channels);
            // Only the abandoned writer is expected to get through without an exception. Every
            // other case must throw.
            if (std::string(c.name) != "abandoned")
                ADD_FAILURE() << c.name << " was written";
        } catch (const MException&) {
        }
        // Whatever failed, the file under the final name must still be the old take, byte for
        // byte.
        EXPECT_EQ(ReadFile("take.wav"), old) << c.name;
        EXPECT_EQ(Names(""), std::vector<std::string>{"take.wav"}) << c.name;
    }
    MWaveAudio uneven;
    uneven.format = audio.format;
    // The second channel is empty while the first has one frame, so the write must throw and leave
    // the old file.
    uneven.channels = {{0.0f}, {}};
    EXPECT_THROW(WriteWaveFile(Path("take.wav"), uneven), MException);
    EXPECT_THROW(WriteWaveFile(Path("no such folder/x.wav"), audio), MException);
    EXPECT_THROW(ReadWaveFile(Path("no such file.wav")), MException);
    // root is the test's folder itself, which cannot be read as a WAVE file.
    EXPECT_THROW(ReadWaveFile(root), MException);
    EXPECT_EQ(ReadFile("take.wav"), old);
    EXPECT_EQ(Names(""), std::vector<std::string>{"take.wav"});
}

}  // namespace
