// The readers' handling of the container: damaged and unusual headers built
// byte by byte, the MAF format, and the choice of reader by file name.
#include "dsp/MAudioFile.h"

#include "AudioFileTestSupport.h"
#include "core/MException.h"
#include "dsp/MAudioSample.h"
#include "io/MMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace audio_test;

namespace {

using Bytes = std::vector<uint8_t>;
using Reader = void (*)(MAudioSample&, MStream&);

// Keeps only the low byte of each character, which is enough for the ASCII messages compared
// below.
std::string AudioFileFormatsText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetChar(i) & 0xFF);
    return out;
}

// Copies exactly four characters; every tag passed here is a four-character chunk id.
void Append(Bytes& bytes, const char* tag)
{
    for (int32_t i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(tag[i]));
}

// Least significant byte first, e.g. 0x1234 with size 2 gives 0x34 then 0x12.
void Little(Bytes& bytes, uint64_t value, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Most significant byte first, as AIFF needs: 0x1234 with size 2 gives 0x12 then 0x34.
void Big(Bytes& bytes, uint64_t value, int32_t size)
{
    for (int32_t i = size - 1; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The defaults describe a mono 16-bit 44.1 kHz PCM header, and each case changes only the fields
// under test.
struct WaveSpec {
    uint16_t tag = 1;
    int16_t channels = 1;
    uint32_t rate = 44100;
    int16_t bits = 16;
    // Written as the fmt chunk's size field, while the 16 field bytes are always written, so any
    // other value makes the header disagree with its own contents.
    uint32_t formatSize = 16;
    Bytes before;       // chunks between the format and the data chunk
    Bytes data;
    int64_t dataLength = -1; // -1: the data's own length
};

// Layout: RIFF at offset 0, its size at 4, WAVE at 8, fmt at 12, fields from 20, then the data id
// at 36 unless before adds chunks. The RIFF size is left at 0, and byte rate and block align are
// fixed at rate * 4 and 4 whatever the channels and bits.
Bytes Wave(const WaveSpec& spec)
{
    Bytes bytes;
    Append(bytes, "RIFF");
    Little(bytes, 0, 4);
    Append(bytes, "WAVE");
    Append(bytes, "fmt ");
    Little(bytes, spec.formatSize, 4);
    Little(bytes, spec.tag, 2);
    Little(bytes, static_cast<uint16_t>(spec.channels), 2);
    Little(bytes, spec.rate, 4);
    Little(bytes, spec.rate * 4, 4);
    Little(bytes, 4, 2);
    Little(bytes, static_cast<uint16_t>(spec.bits), 2);
    // A larger formatSize is padded with zeros, capped at 64 bytes; a smaller one adds nothing, so
    // formatSize 0 still leaves 16 field bytes after the size.
    for (uint32_t i = 16; i < spec.formatSize && i < 64; ++i)
        bytes.push_back(0);
    bytes.insert(bytes.end(), spec.before.begin(), spec.before.end());
    Append(bytes, "data");
    // A non-negative dataLength replaces the real length, so the declared size can exceed the
    // bytes present.
    Little(bytes, static_cast<uint32_t>(spec.dataLength >= 0 ? spec.dataLength : int64_t(spec.data.size())), 4);
    bytes.insert(bytes.end(), spec.data.begin(), spec.data.end());
    return bytes;
}

// An AIFF or AIFC file: COMM with the given fields, then SSND.
Bytes Aiff(const char* form, int16_t channels, int16_t bits, const uint8_t rate[10], const char* compression,
           const Bytes& samples, uint32_t commonSize = 0)
{
    Bytes bytes;
    Append(bytes, "FORM");
    Big(bytes, 0, 4);
    Append(bytes, form);
    Append(bytes, "COMM");
    const bool aifc = std::strcmp(form, "AIFC") == 0;
    // COMM is 18 bytes for AIFF and 22 for AIFC, whose extra four hold the compression id; a
    // non-zero commonSize overrides either.
    Big(bytes, commonSize ? commonSize : (aifc ? 22 : 18), 4);
    Big(bytes, static_cast<uint16_t>(channels), 2);
    // The frame count comes from the bytes: 36 bytes of 9 channels at 16 bits give 36 / 9 / 2 = 2.
    // A zero divisor is replaced by 1, so the zero-channel case still builds.
    Big(bytes, samples.size() / (channels > 0 ? channels : 1) / (bits / 8 > 0 ? bits / 8 : 1), 4);
    Big(bytes, static_cast<uint16_t>(bits), 2);
    bytes.insert(bytes.end(), rate, rate + 10);
    if (aifc)
        Append(bytes, compression);
    // For AIFF, SSND starts at offset 38: FORM at 0, size at 4, type at 8, COMM at 12, its size at
    // 16, fields from 20 to 37.
    Append(bytes, "SSND");
    // The size counts SSND's offset and block-size words, written as 8 zero bytes, plus the
    // samples.
    Big(bytes, samples.size() + 8, 4);
    Big(bytes, 0, 8);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

// Each constant is copied verbatim into COMM as its ten-byte rate field.
const uint8_t kRate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
const uint8_t kRate22050Half[10] = {0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}; // 22050.5

void Read(Reader reader, MAudioSample& sample, const Bytes& bytes)
{
    MMemoryStream stream;
    // With an empty vector, Write is skipped and the reader gets a zero-length stream.
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Rewinds after writing so the reader starts at the first byte, not the end.
    stream.Seek(0, MStream::kFromStart);
    reader(sample, stream);
}

// An empty message with code -1 means nothing was thrown.
struct Failure {
    std::string message;
    int32_t code = -1;
};

// Returns the message and code of an MException; other exception types pass through uncaught.
Failure FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MException& exception) {
        return {AudioFileFormatsText(exception.GetMessage()), exception.GetCode()};
    }
    return {};
}

TEST(AudioFileContainers, DamagedWaveHeadersFailClearly)
{
    // Header failures carry this prefix and code 256, while bit-depth failures carry neither
    // prefix nor code, giving 0.
    const auto invalid = [](const char* message) { return std::string("Invalid file contents. ") + message; };
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        std::string message;
        int32_t code;
    };
    // Offsets follow Wave's layout: byte 0 is the R of RIFF, byte 8 the W of WAVE, and resizing to
    // 36 cuts the file just before the data id. The junk length 0xFFFFFFF0 is -16 when read as
    // signed 32 bits.
    const Case cases[] = {
        {"empty", [] { return Bytes{}; }, invalid("No WAVe header found."), 256},
        {"not RIFF", [] { Bytes b = Wave({}); b[0] = 'X'; return b; }, invalid("The stream is not a RIFF standard file."), 256},
        {"not WAVE", [] { Bytes b = Wave({}); b[8] = 'X'; return b; }, invalid("Note a WAVe file."), 256},
        {"extensible format", [] { WaveSpec s; s.tag = 0xFFFE; return Wave(s); },
         invalid("Invalid WAVe file format tag contents."), 256},
        {"no data chunk", [] { Bytes b = Wave({}); b.resize(36); return b; }, invalid("No chunk identifier found."), 256},
        {"data length zero", [] { WaveSpec s; s.dataLength = 0; return Wave(s); }, invalid("Invalid data chunk length."), 256},
        {"unknown chunk size below -2",
         [] { WaveSpec s; Append(s.before, "junk"); Little(s.before, 0xFFFFFFF0u, 4); return Wave(s); },
         invalid("Invalid unknown chunk length."), 256},
        // A format size below its own fields would seek back into the chunk.
        {"format chunk smaller than its fields", [] { WaveSpec s; s.formatSize = 0; return Wave(s); },
         invalid("No format chunk found."), 256},
        {"data before any format",
         [] {
             // RIFF and WAVE are followed directly by a 4-byte data chunk, with no fmt chunk
             // before it.
             Bytes b;
             Append(b, "RIFF");
             Little(b, 0, 4);
             Append(b, "WAVE");
             Append(b, "data");
             Little(b, 4, 4);
             Little(b, 0, 4);
             return b;
         },
         invalid("No format chunk found."), 256},
        {"no channels", [] { WaveSpec s; s.channels = 0; s.data = Bytes(8, 0); return Wave(s); },
         invalid("Invalid channel count."), 256},
        {"negative channels", [] { WaveSpec s; s.channels = -2; s.data = Bytes(8, 0); return Wave(s); },
         invalid("Invalid channel count."), 256},
        {"12-bit samples", [] { WaveSpec s; s.bits = 12; s.data = Bytes(8, 0); return Wave(s); }, "Invalid source bitrate.", 0},
        {"16-bit floats", [] { WaveSpec s; s.tag = 3; s.bits = 16; s.data = Bytes(8, 0); return Wave(s); },
         "Invalid source bitrate.", 0},
        {"data shorter than declared", [] { WaveSpec s; s.data = Bytes(8, 1); s.dataLength = 4000; return Wave(s); },
         invalid("Could not load WAV samples."), 256},
        // A huge declared length is refused before anything is allocated.
        {"data length of 2 GB", [] { WaveSpec s; s.bits = 8; s.data = Bytes(8, 1); s.dataLength = 0x7ffffff0; return Wave(s); },
         invalid("Could not load WAV samples."), 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAudioSample sample;
        // Message and code are both compared, so a case that does not throw fails with an empty
        // message and code -1.
        const Failure failure = FailureOf([&] { Read(ReadWAVStream, sample, c.build()); });
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.code, c.code);
    }
}

TEST(AudioFileContainers, WaveDetails)
{
    // An odd chunk before the data is followed by its pad byte.
    WaveSpec list;
    // The body of length 3 is padded to 4, so the data id follows the pad byte.
    Append(list.before, "LIST");
    Little(list.before, 3, 4);
    list.before.insert(list.before.end(), {'a', 'b', 'c', 0});
    // These are 16-bit little-endian mono values: 0x4000 = 16384, 0xC000 = -16384, 0x7FFF = 32767,
    // plus a lone 0x01.
    list.data = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x01};
    MAudioSample sample;
    Read(ReadWAVStream, sample, Wave(list));
    ASSERT_EQ(sample.GetLength(), 3); // the trailing partial frame is dropped
    // Each value is the raw integer times the same float factor, compared exactly.
    EXPECT_EQ(sample.GetChannel(0)[0], 16384 * 3.0518509e-05f);
    EXPECT_EQ(sample.GetChannel(0)[1], -16384 * 3.0518509e-05f);
    EXPECT_EQ(sample.GetChannel(0)[2], 32767 * 3.0518509e-05f);
    EXPECT_FALSE(sample.fFloat);

    // 8-bit bytes sit around 127.
    WaveSpec eight;
    eight.bits = 8;
    eight.data = {127, 0, 255};
    Read(ReadWAVStream, sample, Wave(eight));
    ASSERT_EQ(sample.GetLength(), 3);
    // The expected values fit (byte - 127) / 127: 127 gives 0, 0 gives -1, and 255 gives 128 /
    // 127, about 1.0079.
    EXPECT_EQ(sample.GetChannel(0)[0], 0.0f);
    EXPECT_FLOAT_EQ(sample.GetChannel(0)[1], -1.0f);
    EXPECT_NEAR(sample.GetChannel(0)[2], 1.0079, 1e-4);

    // A longer format chunk is passed over.
    WaveSpec extra;
    // Two zero bytes follow the 16 field bytes, and the 4 data bytes make 2 frames that must be
    // read at 96000.
    extra.formatSize = 18;
    extra.data = {0, 0, 0, 0};
    extra.rate = 96000;
    Read(ReadWAVStream, sample, Wave(extra));
    EXPECT_EQ(sample.GetLength(), 2);
    EXPECT_EQ(sample.GetSampleRate(), 96000.0);
}

TEST(AudioFileContainers, AiffDetails)
{
    MAudioSample sample;
    // An 80-bit rate of 22050.5 rounds half up; 8-bit AIFF data is signed.
    Read(ReadAIFFStream, sample, Aiff("AIFF", 1, 8, kRate22050Half, "", {0x00, 0x7F, 0x80, 0xFF}));
    EXPECT_EQ(sample.GetSampleRate(), 22051.0);
    ASSERT_EQ(sample.GetLength(), 4);
    const float k8 = 0.0078740157f;
    EXPECT_EQ(sample.GetChannel(0)[0], 0.0f);
    // Bytes are read as signed, so 0x7F = 127, 0x80 = -128 and 0xFF = -1, each times k8.
    EXPECT_EQ(sample.GetChannel(0)[1], 127 * k8);
    EXPECT_EQ(sample.GetChannel(0)[2], -128 * k8);
    EXPECT_EQ(sample.GetChannel(0)[3], -1 * k8);

    // 32-bit AIFF data is integer, not float.
    Bytes samples;
    // Big-endian 0x40000000 reads as 0.5 and 0x80000000 as -1.0, i.e. full-scale 32-bit integers.
    Big(samples, 0x40000000u, 4);
    Big(samples, 0x80000000u, 4);
    Read(ReadAIFFStream, sample, Aiff("AIFF", 1, 32, kRate44100, "", samples));
    EXPECT_EQ(sample.GetSampleRate(), 44100.0);
    ASSERT_EQ(sample.GetLength(), 2);
    EXPECT_FLOAT_EQ(sample.GetChannel(0)[0], 0.5f);
    EXPECT_FLOAT_EQ(sample.GetChannel(0)[1], -1.0f);

    // More than eight channels: the first eight are kept.
    Bytes nine;
    // Frames are interleaved, and channel c of frame f holds (c + 1) * 1000 + f, so channel 0 of
    // frame 1 is 1001.
    for (int32_t frame = 0; frame < 2; ++frame)
        for (int32_t channel = 0; channel < 9; ++channel)
            Big(nine, static_cast<uint16_t>((channel + 1) * 1000 + frame), 2);
    Read(ReadAIFFStream, sample, Aiff("AIFF", 9, 16, kRate44100, "", nine));
    ASSERT_EQ(sample.GetChannelCount(), 8);
    ASSERT_EQ(sample.GetLength(), 2);
    for (int32_t channel = 0; channel < 8; ++channel)
        EXPECT_EQ(sample.GetChannel(channel)[1], ((channel + 1) * 1000 + 1) * 3.0518509e-05f) << channel;

    const auto invalid = [](const char* message) { return std::string("Invalid file contents. ") + message; };
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // In these cases byte 0 is the F of FORM, resizing to 38 cuts just before SSND, and 64 sound
    // bytes declare 32 frames, so cutting 10 leaves too few. commonSize 4 declares a COMM smaller
    // than the fields that follow it.
    const Case cases[] = {
        {"not a FORM", [] { Bytes b = Aiff("AIFF", 1, 16, kRate44100, "", {0, 0}); b[0] = 'X'; return b; }(),
         invalid("The stream is not an AIFF standard file.")},
        {"other form type", Aiff("WAVE", 1, 16, kRate44100, "", {0, 0}), invalid("The stream is not an AIFF standard file.")},
        {"no channels", Aiff("AIFF", 0, 16, kRate44100, "", {0, 0}), invalid("Invalid channel count.")},
        {"12-bit samples", Aiff("AIFF", 1, 12, kRate44100, "", {0, 0}), "Invalid source bitrate."},
        {"compressed AIFC", Aiff("AIFC", 1, 16, kRate44100, "ima4", {0, 0}), invalid("Unsupported AIFC compression type.")},
        {"common chunk smaller than its fields", Aiff("AIFF", 1, 16, kRate44100, "", {0, 0}, 4),
         invalid("The stream is not an AIFF standard file.")},
        {"no sound chunk", [] { Bytes b = Aiff("AIFF", 1, 16, kRate44100, "", {}); b.resize(38); return b; }(),
         "Could not read required data from stream."},
        {"sound shorter than declared",
         [] { Bytes b = Aiff("AIFF", 1, 16, kRate44100, "", Bytes(64, 1)); b.resize(b.size() - 10); return b; }(),
         invalid("Could not load AIFF samples.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the message is compared here, not the code.
        EXPECT_EQ(FailureOf([&] { Read(ReadAIFFStream, sample, c.bytes); }).message, c.message);
    }
}

Bytes Maf(const char* magic, int32_t rate, int32_t channels, int32_t frames, float scale, const std::vector<int32_t>& values)
{
    // Layout: magic at 0, zeros up to 36, then little-endian rate, channels, frames and the
    // scale's bits at 36, 40, 44 and 48, zeros up to 60, then each value as 32 bits.
    Bytes bytes;
    Append(bytes, magic);
    bytes.resize(36, 0);
    Little(bytes, static_cast<uint32_t>(rate), 4);
    Little(bytes, static_cast<uint32_t>(channels), 4);
    Little(bytes, static_cast<uint32_t>(frames), 4);
    uint32_t scaleBits;
    // memcpy moves the float's bit pattern into an integer without breaking aliasing rules.
    std::memcpy(&scaleBits, &scale, 4);
    Little(bytes, scaleBits, 4);
    bytes.resize(60, 0);
    for (int32_t value : values)
        Little(bytes, static_cast<uint32_t>(value), 4);
    return bytes;
}

TEST(AudioFileContainers, MafFiles)
{
    MAudioSample sample;
    // Values are stored channel after channel, not interleaved: channel 0 gets 2147483647 and
    // -2147483647, channel 1 gets 1073741824 and 0, and with scale 1 these read as 1, -1, 0.5 and
    // 0.
    Read(ReadMAFStream, sample, Maf("MAF1", 48000, 2, 2, 1.0f, {2147483647, -2147483647, 1073741824, 0}));
    ASSERT_EQ(sample.GetChannelCount(), 2);
    ASSERT_EQ(sample.GetLength(), 2);
    EXPECT_EQ(sample.GetSampleRate(), 48000.0);
    EXPECT_EQ(sample.fBitsPerSample, 32);
    EXPECT_EQ(sample.GetChannel(0)[0], 1.0f);
    EXPECT_EQ(sample.GetChannel(0)[1], -1.0f);
    EXPECT_FLOAT_EQ(sample.GetChannel(1)[0], 0.5f);
    EXPECT_EQ(sample.GetChannel(1)[1], 0.0f);

    // Nine channels keep eight; the ninth channel's data is never read.
    std::vector<int32_t> values;
    for (int32_t channel = 0; channel < 8; ++channel)
        values.push_back(channel * 1000);
    // The eight values fill channels 0 to 7 of one frame, and with this scale channel 7's value of
    // 7000 reads back as 7000.
    Read(ReadMAFStream, sample, Maf("MAF1", 8000, 9, 1, 2147483647.0f, values));
    ASSERT_EQ(sample.GetChannelCount(), 8);
    EXPECT_EQ(sample.GetChannel(7)[0], 7000.0f);

    const std::string header = "Invalid file contents. Invalid MAF header.";
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // 59 bytes is one short of the 60-byte header, 2 channels by 4 frames need 8 values but get 3,
    // and 8 channels by 0x7fffffff frames get one value.
    const Case cases[] = {
        {"short header", Bytes(59, 0), "Invalid file contents. No MAF header found."},
        {"wrong magic", Maf("MAF2", 8000, 1, 1, 1, {0}), header},
        {"no channels", Maf("MAF1", 8000, 0, 1, 1, {0}), header},
        {"no frames", Maf("MAF1", 8000, 1, 0, 1, {0}), header},
        {"no rate", Maf("MAF1", 0, 1, 1, 1, {0}), header},
        {"samples missing", Maf("MAF1", 8000, 2, 4, 1, {1, 2, 3}), "Invalid file contents. Could not load samples."},
        {"2 G frames declared", Maf("MAF1", 8000, 8, 0x7fffffff, 1, {1}), "Invalid file contents. Could not load samples."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureOf([&] { Read(ReadMAFStream, sample, c.bytes); }).message, c.message);
    }
}

TEST(AudioFileContainers, TheFileNameChoosesTheReader)
{
    // Files go to a temporary folder so that LoadAudioFile is given real paths.
    TemporaryFolder folder;
    ASSERT_TRUE(folder.IsValid());
    WaveSpec spec;
    spec.data = {0, 0x40, 0, 0x40};
    const Bytes wave = Wave(spec);
    const Bytes aiff = Aiff("AIFF", 1, 16, kRate44100, "", {0x40, 0x00});
    const Bytes maf = Maf("MAF1", 8000, 1, 3, 1, {0, 0, 0});
    struct Case {
        const char* name;
        const Bytes* bytes;
        int32_t length;       // 0: expect the failure
        std::string failure;
    };
    // A known extension picks its reader in any letter case: x.wav holding AIFF bytes fails with
    // the WAV reader's RIFF message. Names ending in .dat, .bin or .ogg, or with no extension,
    // still load each of the three formats.
    const Case cases[] = {
        {"SONG.WAV", &wave, 2, ""},
        {"x.aiff", &aiff, 1, ""},
        {"x.AIFC", &aiff, 1, ""},
        {"x.Maf", &maf, 3, ""},
        {"wave.dat", &wave, 2, ""},
        {"aiff.dat", &aiff, 1, ""},
        {"maf.bin", &maf, 3, ""},
        {"noext", &maf, 3, ""},
        {"x.wav", &aiff, 0, "Invalid file contents. The stream is not a RIFF standard file."},
        {"x.ogg", &aiff, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        WriteBytes(path, *c.bytes);
        MAudioSample sample;
        const Failure failure = FailureOf([&] { LoadAudioFile(sample, path.c_str()); });
        EXPECT_EQ(failure.message, c.failure);
        // Length 0 marks an expected failure, so the sample's length is not checked.
        if (c.length > 0) {
            EXPECT_EQ(sample.GetLength(), c.length);
        }
    }
    // Nothing reads it: the message names the file as passed.
    const std::string unknown = folder.File("x.ogg");
    WriteBytes(unknown, Bytes(100, 0x55));
    MAudioSample sample;
    const Failure failure = FailureOf([&] { LoadAudioFile(sample, unknown.c_str()); });
    EXPECT_EQ(failure.message, "Unknown audio format " + unknown + ".");
    EXPECT_EQ(failure.code, 0);
    // A reader that finds no frames: an MPEG file of noise.
    const std::string noise = folder.File("noise.mp3");
    // The MPEG reader takes these 3000 bytes of 0x11 but finds no frames.
    WriteBytes(noise, Bytes(3000, 0x11));
    EXPECT_EQ(FailureOf([&] { LoadAudioFile(sample, noise.c_str()); }).message, "Empty audio file.");
    // A missing file fails with the file stream's own error.
    EXPECT_NE(FailureOf([&] { LoadAudioFile(sample, folder.File("missing.wav").c_str()); }).message, "");
}

TEST(AudioSampleBuffers, AllocationFormatAndCopies)
{
    MAudioSample sample;
    // A default sample has one channel, no frames, 44.1 kHz, 16 bits, and the float flag set.
    EXPECT_EQ(sample.GetChannelCount(), 1);
    EXPECT_EQ(sample.GetLength(), 0);
    EXPECT_EQ(sample.GetSampleRate(), 44100.0);
    EXPECT_EQ(sample.fBitsPerSample, 16);
    EXPECT_TRUE(sample.fFloat);
    sample.Allocate(2, 100);
    for (int32_t channel = 0; channel < 2; ++channel) {
        // Index -1 and index 100 of a 100-frame channel both read zero, so each channel has a zero
        // guard sample on either side.
        EXPECT_EQ(sample.GetChannel(channel)[-1], 0.0f);
        EXPECT_EQ(sample.GetChannel(channel)[100], 0.0f);
    }
    // 12 channels are requested, but the count is capped at 8.
    sample.Allocate(12, 10);
    EXPECT_EQ(sample.GetChannelCount(), 8);
    sample.SetFormat(2, 5, true, 48000);
    float* kept = sample.GetChannel(1);
    kept[4] = 3;
    // Channel count and length match, only the float flag differs, and both the buffer and its
    // contents survive.
    sample.SetFormat(2, 5, false, 48000); // unchanged: the buffers stay
    EXPECT_EQ(sample.GetChannel(1), kept);
    EXPECT_EQ(kept[4], 3.0f);
    // The copy owns separate buffers holding the same samples and rate.
    MAudioSample copy(sample);
    EXPECT_NE(copy.GetChannel(1), kept);
    EXPECT_EQ(copy.GetChannel(1)[4], 3.0f);
    EXPECT_EQ(copy.GetSampleRate(), 48000.0);
    // Clear zeroes the samples in place, as seen through the old pointer.
    sample.Clear();
    EXPECT_EQ(kept[4], 0.0f);
    // Free empties the frames but keeps the channel count of 2 set by SetFormat.
    sample.Free();
    EXPECT_EQ(sample.GetLength(), 0);
    EXPECT_EQ(sample.GetChannelCount(), 2);
}

} // namespace
