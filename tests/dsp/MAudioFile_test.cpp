/*
 * Checks the audio file readers against command-line reference tools. sox generates WAV, AIFF and
 * AIFC files at many depths and channel counts; flac, lame and twolame make compressed files, and
 * flac and mpg123 give reference decodes. Each test loads a file with LoadAudioFile,
 * ReadFLACStream or ReadMP3Stream into an MAudioSample and compares it with the tool's own decode.
 * Integer data is compared bit for bit after rescaling sox's 32-bit integers with the factors the
 * reader uses, while MPEG data is compared within a tolerance after searching for the decoder's
 * start delay. The fixture skips when sox is absent and keeps all files in a temporary folder, and
 * tests needing other tools skip on their own. Damaged FLAC streams and FLAC below a sample rate
 * must throw MException with one fixed message.
 */
#include "dsp/MAudioFile.h"

#include "AudioFileTestSupport.h"
#include "core/MException.h"
#include "dsp/MAudioSample.h"
#include "io/MMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace audio_test;

namespace {

// Scale factors for 8-, 16-, 24- and 32-bit integer data, written as exact bit patterns so that
// the expected floats equal the reader's products bit for bit; ExpectedFromInteger picks one by
// depth.
const float k8 = std::bit_cast<float>(0x3C010204u);
const float k16 = std::bit_cast<float>(0x38000100u);
const float k24 = std::bit_cast<float>(0x34000001u);
const float k32 = std::bit_cast<float>(0x30000001u);

// Keeps only the low byte of each MString character so exception messages can be compared with
// plain string literals; characters above 0xFF lose their upper bits.
std::string AudioFileText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetChar(i) & 0xFF);
    return out;
}

// The message and code of the MException a call throws ("" when none).
std::string MessageOf(const std::function<void()>& call, int32_t* code = nullptr)
{
    // Only MException is caught, so any other exception leaves the test as a failure; code is
    // written only when it is non-null and something was thrown.
    try {
        call();
    } catch (const MException& exception) {
        if (code)
            *code = exception.GetCode();
        return AudioFileText(exception.GetMessage());
    }
    return "";
}

// Lets a test feed altered or concatenated bytes straight to a stream reader without writing a
// file.
void ReadBytesAs(void (*reader)(MAudioSample&, MStream&), MAudioSample& sample, const std::vector<uint8_t>& bytes)
{
    MMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Write leaves the position at the end, so the stream must be rewound before the reader sees
    // any data.
    stream.Seek(0, MStream::kFromStart);
    reader(sample, stream);
}

class AudioFileTest : public testing::Test {
protected:
    // GTEST_SKIP inside SetUp skips the test body; the folder check guards every path that File()
    // hands out later.
    void SetUp() override
    {
        if (!HaveTool("sox"))
            GTEST_SKIP() << "sox is not installed (scripts/packages.sh lists it)";
        ASSERT_TRUE(folder.IsValid());
    }

    // Decodes a file with sox into interleaved 32-bit integers: a sample of
    // b bits comes as its value times 2^(32 - b).
    std::vector<int32_t> SoxIntegers(const std::string& path)
    {
        const std::string raw = path + ".s32";
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a failed decode then shows up as a size mismatch in the caller.
        EXPECT_TRUE(RunQuietly("sox '" + path + "' -t raw -e signed-integer -b 32 -L '" + raw + "'"));
        return ReadRaw<int32_t>(raw);
    }

    // Decodes a file with sox into floats; 64-bit data comes as doubles,
    // narrowed here.
    std::vector<float> SoxFloats(const std::string& path, int32_t bits)
    {
        const std::string raw = path + ".float";
        EXPECT_TRUE(RunQuietly("sox '" + path + "' -t raw -e floating-point -b " + std::to_string(bits) + " -L '" +
                               raw + "'"));
        // Only 32 and 64 reach this from the depth table, so any other width is read as doubles.
        if (bits == 32)
            return ReadRaw<float>(raw);
        std::vector<float> narrowed;
        for (double value : ReadRaw<double>(raw))
            narrowed.push_back(static_cast<float>(value));
        return narrowed;
    }

    // Holds every file a test generates; SetUp asserts it is valid before any test uses it.
    TemporaryFolder folder;
};

// One sox-made file per format, depth and channel count; expected is the
// float the reader must give for sox's decoded integer of frame f, channel c.
struct DepthCase {
    // File name inside the folder; its extension tells sox which container to write and OutputType
    // whether to force the plain WAV form.
    const char* name;
    const char* soxFormat;  // sox output options
    int32_t channels;
    // Sample depth; ExpectedFromInteger shifts sox's 32-bit integers right by 32 minus this to get
    // the stored value back.
    int32_t bits;
    // When set, the expected values come from sox's float decode instead of its integers.
    bool isFloat;
    bool signedBytes;       // 8-bit data stored signed (AIFF)
};

// WAV rows cover unsigned 8-bit, signed 16/24/32-bit and float 32/64-bit data; AIFF and AIFC rows
// are all marked signedBytes, which only changes the 8-bit rows. The three-channel rows check odd
// channel counts.
const DepthCase kDepthCases[] = {
    {"u8.wav", "-b 8", 1, 8, false, false},
    {"u8st.wav", "-b 8", 2, 8, false, false},
    {"s16.wav", "-b 16 -e signed-integer", 1, 16, false, false},
    {"s16st.wav", "-b 16 -e signed-integer", 2, 16, false, false},
    {"s24.wav", "-b 24 -e signed-integer", 1, 24, false, false},
    {"s24x3.wav", "-b 24 -e signed-integer", 3, 24, false, false},
    {"s32.wav", "-b 32 -e signed-integer", 1, 32, false, false},
    {"s32st.wav", "-b 32 -e signed-integer", 2, 32, false, false},
    {"f32.wav", "-b 32 -e floating-point", 1, 32, true, false},
    {"f32st.wav", "-b 32 -e floating-point", 2, 32, true, false},
    {"f32x3.wav", "-b 32 -e floating-point", 3, 32, true, false},
    {"f64.wav", "-b 64 -e floating-point", 2, 64, true, false},
    {"s8.aiff", "-b 8", 1, 8, false, true},
    {"s8st.aiff", "-b 8", 2, 8, false, true},
    {"s16.aiff", "-b 16", 1, 16, false, true},
    {"s24st.aiff", "-b 24", 2, 24, false, true},
    {"s32.aiff", "-b 32", 1, 32, false, true},
    {"s32st.aiff", "-b 32", 2, 32, false, true},
    {"s16st.aifc", "-b 16 -e signed-integer", 2, 16, false, true},
    {"f32.aifc", "-b 32 -e floating-point", 2, 32, true, true},
    {"f64.aifc", "-b 64 -e floating-point", 1, 64, true, true},
};

// sox writes WAV files of wide samples or many channels in the extensible
// form, which the reader refuses; "wavpcm" asks for the plain form.
std::string OutputType(const std::string& path)
{
    // AIFF and AIFC get no type option, so sox picks the container from the extension.
    return path.ends_with(".wav") ? "-t wavpcm" : "";
}

// The arithmetic shift recovers the stored value: a 16-bit sample of -3 comes from sox as -3 *
// 65536 = -196608, and -196608 >> 16 = -3, which is then scaled by k16.
float ExpectedFromInteger(int32_t raw, const DepthCase& c)
{
    const int32_t value = raw >> (32 - c.bits);
    switch (c.bits) {
    // sox gives unsigned bytes centred as -128..127, so value + 128 restores the stored byte and
    // subtracting 127 gives the reader's offset: stored byte 128 yields 1 * k8, byte 0 yields -127
    // * k8.
    case 8: return c.signedBytes ? static_cast<float>(value) * k8 : static_cast<float>(value + 128 - 127) * k8;
    case 16: return static_cast<float>(value) * k16;
    case 24: return static_cast<float>(value) * k24;
    default:
        // 32 bits: one channel through the vector conversion in single
        // precision, several in double precision.
        if (c.channels == 1)
            return static_cast<float>(value) * k32;
        // Several channels are multiplied in double precision and rounded once to float, which can
        // differ in the last bit from the single-precision product above, so the two paths are
        // kept apart.
        return static_cast<float>(static_cast<double>(value) * 4.656613150633165e-10);
    }
}

// For each depth case: generate noise with sox, load it, check rate, channels and depth, build the
// expected floats, compare every value's bit pattern, and finally check the zero guard samples on
// both sides of each channel.
TEST_F(AudioFileTest, EveryDepthMatchesSoxBitForBit)
{
    for (const DepthCase& c : kDepthCases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        // Noise uses every bit of every depth; the level stays below full
        // scale so no sample clips.
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c " + std::to_string(c.channels) + " " + c.soxFormat + " " +
                               OutputType(path) + " '" + path + "' synth 0.05 whitenoise vol 0.9"));
        MAudioSample sample;
        LoadAudioFile(sample, path.c_str());
        ASSERT_EQ(sample.GetChannelCount(), c.channels);
        EXPECT_EQ(sample.GetSampleRate(), 44100.0);
        EXPECT_EQ(sample.fBitsPerSample, c.bits);
        std::vector<float> expected;
        if (c.isFloat) {
            expected = SoxFloats(path, c.bits);
        } else {
            for (int32_t raw : SoxIntegers(path))
                expected.push_back(ExpectedFromInteger(raw, c));
        }
        // sox's output holds frames times channels values; checking this first keeps the
        // interleaved indexing below in range.
        ASSERT_EQ(static_cast<size_t>(sample.GetLength()) * c.channels, expected.size());
        int32_t mismatches = 0;
        for (int32_t f = 0; f < sample.GetLength(); ++f)
            for (int32_t ch = 0; ch < c.channels; ++ch)
                if (std::bit_cast<uint32_t>(sample.GetChannel(ch)[f]) !=
                    std::bit_cast<uint32_t>(expected[static_cast<size_t>(f) * c.channels + ch]))
                    ++mismatches;
        EXPECT_EQ(mismatches, 0);
        // The guard samples around every channel read 0.
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            // Index -1 and index GetLength() lie just outside the channel data, so the reader must
            // allocate and zero one guard sample at each end.
            EXPECT_EQ(sample.GetChannel(ch)[-1], 0.0f);
            EXPECT_EQ(sample.GetChannel(ch)[sample.GetLength()], 0.0f);
        }
    }
}

TEST_F(AudioFileTest, TenChannelWaveKeepsTheFirstEight)
{
    const std::string path = folder.File("ten.wav");
    // Ten channels of 16-bit data in the plain WAV form; the reader keeps eight, so sox's frames
    // are strided by ten while only channels 0 to 7 are compared.
    ASSERT_TRUE(RunQuietly("sox -n -r 48000 -c 10 -b 16 -t wavpcm '" + path + "' synth 0.01 whitenoise vol 0.5"));
    MAudioSample sample;
    LoadAudioFile(sample, path.c_str());
    ASSERT_EQ(sample.GetChannelCount(), 8);
    const std::vector<int32_t> raw = SoxIntegers(path);
    ASSERT_EQ(raw.size(), static_cast<size_t>(sample.GetLength()) * 10);
    for (int32_t f = 0; f < sample.GetLength(); ++f)
        for (int32_t ch = 0; ch < 8; ++ch)
            ASSERT_EQ(sample.GetChannel(ch)[f], static_cast<float>(raw[static_cast<size_t>(f) * 10 + ch] >> 16) * k16);
}

TEST_F(AudioFileTest, LittleEndianAifcMatchesTheBigEndianOriginal)
{
    // sox writes no "sowt" file: the same samples are byte-swapped by hand.
    const std::string path = folder.File("big.aifc");
    ASSERT_TRUE(RunQuietly("sox -n -r 22050 -c 2 -b 16 -e signed-integer '" + path + "' synth 0.02 whitenoise vol 0.8"));
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Offset of the first occurrence of a four-byte tag, or the file size when it is absent.
    const auto find = [&](const char* tag) {
        return std::search(bytes.begin(), bytes.end(), tag, tag + 4) - bytes.begin();
    };
    const auto compression = find("NONE");
    const auto sound = find("SSND");
    // The "NONE" compression type sits in the COMM chunk, which must come before the SSND data for
    // the patch below to hit the header and not audio bytes.
    ASSERT_LT(compression, sound);
    // Renaming the compression type to "sowt" marks the 16-bit data as little-endian, so the
    // samples must be swapped to match.
    std::memcpy(&bytes[static_cast<size_t>(compression)], "sowt", 4);
    // SSND sample data starts 16 bytes after its tag (tag, chunk size, offset and block size, four
    // bytes each); every byte pair is swapped, and a trailing odd byte is left alone.
    for (size_t i = static_cast<size_t>(sound) + 16; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    const std::string swapped = folder.File("little.aifc");
    WriteBytes(swapped, bytes);
    MAudioSample sample;
    LoadAudioFile(sample, swapped.c_str());
    // The expected values come from sox decoding the untouched big-endian file.
    const std::vector<int32_t> raw = SoxIntegers(path);
    ASSERT_EQ(raw.size(), static_cast<size_t>(sample.GetLength()) * 2);
    EXPECT_EQ(sample.GetSampleRate(), 22050.0);
    for (int32_t f = 0; f < sample.GetLength(); ++f)
        for (int32_t ch = 0; ch < 2; ++ch)
            ASSERT_EQ(sample.GetChannel(ch)[f], static_cast<float>(raw[static_cast<size_t>(f) * 2 + ch] >> 16) * k16);
}

TEST_F(AudioFileTest, FlacMatchesTheReferenceDecoderBitForBit)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << "flac is not installed";
    struct Case {
        const char* name;
        int32_t channels;
        int32_t bits;
    };
    const Case cases[] = {{"m8", 1, 8}, {"s16", 2, 16}, {"m16", 1, 16}, {"s24", 2, 24}, {"x24", 3, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = folder.File(std::string(c.name) + ".wav");
        const std::string flac = folder.File(std::string(c.name) + ".flac");
        const std::string decoded = folder.File(std::string(c.name) + "-decoded.wav");
        // A 441 Hz sine mixed with noise gives each depth both smooth and fully random data for
        // the encoder's predictors.
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c " + std::to_string(c.channels) + " -b " + std::to_string(c.bits) +
                               " '" + wav + "' synth 0.2 sine 441 whitenoise vol 0.7"));
        ASSERT_TRUE(RunQuietly("flac -s -f --channel-map=none -o '" + flac + "' '" + wav + "'"));
        // The reference flac decoder writes a WAV that sox then turns into 32-bit integers, so the
        // expected values are the reference decoder's output, not the source WAV.
        ASSERT_TRUE(RunQuietly("flac -s -d -f -o '" + decoded + "' '" + flac + "'"));
        MAudioSample sample;
        LoadAudioFile(sample, flac.c_str());
        ASSERT_EQ(sample.GetChannelCount(), c.channels);
        EXPECT_EQ(sample.fBitsPerSample, c.bits);
        EXPECT_EQ(sample.GetSampleRate(), 44100.0);
        // The reference's samples widened to 32 bits are exactly sox's
        // 32-bit integers; the reader scales them in single precision.
        const std::vector<int32_t> raw = SoxIntegers(decoded);
        ASSERT_EQ(raw.size(), static_cast<size_t>(sample.GetLength()) * c.channels);
        int32_t mismatches = 0;
        for (int32_t f = 0; f < sample.GetLength(); ++f)
            for (int32_t ch = 0; ch < c.channels; ++ch)
                if (sample.GetChannel(ch)[f] != static_cast<float>(raw[static_cast<size_t>(f) * c.channels + ch]) * k32)
                    ++mismatches;
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(AudioFileTest, DamagedFlacFilesAreRefused)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << "flac is not installed";
    const std::string wav = folder.File("source.wav");
    const std::string flac = folder.File("source.flac");
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.3 whitenoise vol 0.5"));
    ASSERT_TRUE(RunQuietly("flac -s -f -o '" + flac + "' '" + wav + "'"));
    const std::vector<uint8_t> good = ReadBytes(flac);
    ASSERT_GT(good.size(), 200u);
    MAudioSample sample;
    // The undamaged stream must load first, so each refusal below is caused by its damage alone.
    ReadBytesAs(ReadFLACStream, sample, good);
    ASSERT_GT(sample.GetLength(), 0);

    // The STREAMINFO block follows "fLaC" and its 4-byte header; its MD5
    // signature is its last 16 bytes.
    struct Damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Damage damages[] = {
        {"MD5 signature differs from the audio", [](std::vector<uint8_t>& b) { b[8 + 18 + 3] ^= 0x40; }},
        {"a byte inside the last frame", [](std::vector<uint8_t>& b) { b[b.size() - 40] ^= 0x10; }},
        {"stream information claims no samples",
         [](std::vector<uint8_t>& b) {
             // In STREAMINFO the 36-bit total sample count takes the low nibble of byte 13 and all
             // of bytes 14 to 17, so clearing them sets the count to zero and leaves rate,
             // channels and depth as they were.
             b[8 + 13] &= 0xF0;
             std::fill(b.begin() + 8 + 14, b.begin() + 8 + 18, 0);
         }},
        {"cut in the middle", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"no stream at all", [](std::vector<uint8_t>& b) { b.assign({'f', 'L', 'a', 'C'}); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        // Every damage must give the same message; the sample object is reused across damages.
        EXPECT_EQ(MessageOf([&] { ReadBytesAs(ReadFLACStream, sample, bytes); }), "Could not load flac file.");
    }
}

TEST_F(AudioFileTest, FlacBelowTheLowestRateIsRefused)
{
    if (!HaveTool("flac"))
        GTEST_SKIP() << "flac is not installed";
    const std::string wav = folder.File("low.wav");
    const std::string flac = folder.File("low.flac");
    // 8000 Hz lies below the lowest rate the FLAC path of LoadAudioFile accepts, so even a valid
    // file must be refused.
    ASSERT_TRUE(RunQuietly("sox -n -r 8000 -c 1 -b 16 '" + wav + "' synth 0.1 sine 300"));
    ASSERT_TRUE(RunQuietly("flac -s -f -o '" + flac + "' '" + wav + "'"));
    MAudioSample sample;
    EXPECT_EQ(MessageOf([&] { LoadAudioFile(sample, flac.c_str()); }), "Could not load flac file.");
}

// The offset of b against a (b[i + offset] ~ a[i]) that matches best.
int32_t BestOffset(const std::vector<float>& a, const std::vector<float>& b, int32_t range)
{
    // Only offsets with more than 100 overlapping points count, so a short overlap at an edge
    // cannot win by chance; only a strictly smaller mean error replaces the best, so ties keep the
    // more negative offset, and 0 is returned when no offset qualifies.
    int32_t best = 0;
    double bestError = 1e300;
    for (int32_t offset = -range; offset <= range; ++offset) {
        double error = 0;
        int32_t count = 0;
        // Every seventh sample of a is enough to rank offsets and keeps the 2 * range + 1 passes
        // cheap.
        for (size_t i = 0; i < a.size(); i += 7) {
            const int64_t j = static_cast<int64_t>(i) + offset;
            if (j < 0 || j >= static_cast<int64_t>(b.size()))
                continue;
            error += std::fabs(a[i] - b[static_cast<size_t>(j)]);
            ++count;
        }
        if (count > 100 && error / count < bestError) {
            bestError = error / count;
            best = offset;
        }
    }
    return best;
}

TEST_F(AudioFileTest, MpegAudioMatchesTheReferenceDecoderAfterAligningTheStart)
{
    if (!HaveTool("mpg123") || !HaveTool("lame") || !HaveTool("twolame"))
        GTEST_SKIP() << "mpg123, lame or twolame is not installed";
    struct Case {
        const char* name;
        int32_t channels;
        const char* encode; // {in} and {out} replaced
    };
    const Case cases[] = {
        {"layer3-stereo.mp3", 2, "lame --quiet -b 192 {in} {out}"},
        {"layer3-mono.mp3", 1, "lame --quiet -m m -b 96 {in} {out}"},
        {"layer2-stereo.mp2", 2, "twolame --quiet -b 224 {in} {out}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = folder.File(std::string(c.name) + ".wav");
        const std::string encoded = folder.File(c.name);
        const std::string reference = folder.File(std::string(c.name) + ".f32");
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c " + std::to_string(c.channels) + " -b 16 '" + wav +
                        "' synth 0.5 sine 300-2000 sine 440 vol 0.4"));
        std::string command = c.encode;
        // Each template must hold both placeholders; the paths are quoted so the shell sees them
        // as single arguments.
        command.replace(command.find("{in}"), 4, "'" + wav + "'");
        command.replace(command.find("{out}"), 5, "'" + encoded + "'");
        ASSERT_TRUE(RunQuietly(command));
        // --no-gapless keeps the encoder delay and padding in the reference, so its start differs
        // from ours by an unknown number of samples that BestOffset finds within 2400.
        ASSERT_TRUE(RunQuietly("mpg123 -q --no-gapless -e f32 -O '" + reference + "' '" + encoded + "'"));
        const std::vector<float> interleaved = ReadRaw<float>(reference);
        MAudioSample sample;
        MMemoryStream stream;
        const std::vector<uint8_t> bytes = ReadBytes(encoded);
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.Seek(0, MStream::kFromStart);
        ReadMP3Stream(sample, stream);
        ASSERT_EQ(sample.GetChannelCount(), c.channels);
        EXPECT_EQ(sample.GetSampleRate(), 44100.0);
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            std::vector<float> expected;
            // Deinterleaves the reference's float output into the current channel.
            for (size_t i = ch; i < interleaved.size(); i += c.channels)
                expected.push_back(interleaved[i]);
            const std::vector<float> ours(sample.GetChannel(ch), sample.GetChannel(ch) + sample.GetLength());
            const int32_t offset = BestOffset(expected, ours, 2400);
            size_t compared = 0;
            float worst = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                const int64_t j = static_cast<int64_t>(i) + offset;
                if (j < 0 || j >= static_cast<int64_t>(ours.size()))
                    continue;
                worst = std::max(worst, std::fabs(expected[i] - ours[static_cast<size_t>(j)]));
                ++compared;
            }
            // After alignment, no sample may differ by 1e-4 or more; the two counts below require
            // the overlap to cover at least 95% of the reference and 0.45 s of the 0.5 s signal,
            // so an offset that aligns only a tail fails.
            EXPECT_LT(worst, 1e-4f) << "channel " << ch << " offset " << offset;
            EXPECT_GT(compared, expected.size() * 95 / 100);
            EXPECT_GT(compared, static_cast<size_t>(0.45 * 44100));
        }
    }
}

TEST_F(AudioFileTest, MpegFramesOfAnotherChannelCountKeepTheChannelsEven)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << "lame is not installed";
    const std::string monoWav = folder.File("mono.wav");
    const std::string stereoWav = folder.File("stereo.wav");
    const std::string mono = folder.File("mono.mp3");
    const std::string stereo = folder.File("stereo.mp3");
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 1 -b 16 '" + monoWav + "' synth 0.3 sine 500 vol 0.5"));
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 '" + stereoWav + "' synth 0.3 sine 700 sine 900 vol 0.5"));
    // -t makes lame write no tag frame, so the concatenated stream has no tag frame at the seam
    // between the two files.
    ASSERT_TRUE(RunQuietly("lame --quiet -t -m m -b 64 '" + monoWav + "' '" + mono + "'"));
    ASSERT_TRUE(RunQuietly("lame --quiet -t -b 128 '" + stereoWav + "' '" + stereo + "'"));
    for (const bool monoFirst : {true, false}) {
        SCOPED_TRACE(monoFirst ? "mono, then stereo" : "stereo, then mono");
        std::vector<uint8_t> bytes = ReadBytes(monoFirst ? mono : stereo);
        const std::vector<uint8_t> second = ReadBytes(monoFirst ? stereo : mono);
        bytes.insert(bytes.end(), second.begin(), second.end());
        MAudioSample joined;
        ReadBytesAs(ReadMP3Stream, joined, bytes);
        MAudioSample first;
        ReadBytesAs(ReadMP3Stream, first, ReadBytes(monoFirst ? mono : stereo));
        // Whichever part comes first, the joined sample always has two channels.
        ASSERT_EQ(joined.GetChannelCount(), 2);
        ASSERT_GT(joined.GetLength(), first.GetLength());
        // A mono frame fills both channels with its samples.
        const int32_t monoStart = monoFirst ? 0 : first.GetLength() + 2000;
        const int32_t monoEnd = monoFirst ? first.GetLength() - 2000 : joined.GetLength();
        for (int32_t f = monoStart; f < monoEnd; ++f)
            ASSERT_EQ(joined.GetChannel(0)[f], joined.GetChannel(1)[f]) << f;
        // The two channels of the stereo part differ (700 and 900 Hz).
        const int32_t stereoStart = monoFirst ? first.GetLength() + 4000 : 4000;
        int32_t differing = 0;
        for (int32_t f = stereoStart; f < stereoStart + 2000; ++f)
            differing += joined.GetChannel(0)[f] != joined.GetChannel(1)[f];
        EXPECT_GT(differing, 1000);
    }
}

} // namespace
