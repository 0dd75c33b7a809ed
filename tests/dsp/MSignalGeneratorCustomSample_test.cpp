// Custom samples of the signal generator from files that sox, flac and
// lame made: the first channel only, a short sample stretched over the
// table by repetition and peak-normalised, silence left as it is.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioFileTestSupport.h"
#include "core/MString.h"
#include "dsp/MAudioFile.h"
#include "dsp/MAudioSample.h"
#include "dsp/MSignalGenerator.h"
#include "dsp/MSignalGeneratorSampleFile.h"

namespace {

using audio_test::HaveTool;
using audio_test::RunQuietly;
using audio_test::TemporaryFolder;
using audio_test::WriteBytes;

// A 16-bit stereo WAV by sox from interleaved integer frames.
bool CustomSampleWav(const std::string& path, const std::vector<int16_t>& frames)
{
    std::vector<uint8_t> bytes;
    for (int16_t v : frames) {
        bytes.push_back(static_cast<uint8_t>(v & 0xff));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
    WriteBytes(path + ".raw", bytes);
    return RunQuietly("sox -t raw -e signed-integer -b 16 -L -r 44100 -c 2 '" + path + ".raw' '" + path + "'");
}

class SignalGeneratorCustomSampleTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"sox", "flac", "lame"})
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/packages.sh lists it)";
        ASSERT_TRUE(folder.IsValid());
    }
    // The file read and made the generator's custom table.
    void Load(const std::string& path)
    {
        MAudioSample sample;
        LoadAudioFile(sample, MString(path.c_str()));
        generator->SetCustomSample(sample);
    }

    TemporaryFolder folder;
    std::unique_ptr<MSignalGenerator> generator = std::make_unique<MSignalGenerator>();
};

// 100 frames: the left channel a ramp with its peak at 50 * 512, the right
// one a louder constant that must not be taken.
TEST_F(SignalGeneratorCustomSampleTest, HundredLosslessSamplesAreStretchedFromTheFirstChannel)
{
    std::vector<int16_t> frames;
    for (int32_t i = 0; i < 100; ++i) {
        frames.push_back(static_cast<int16_t>((i - 50) * 512));
        frames.push_back(32000);
    }
    const std::string wav = folder.File("ramp.wav");
    ASSERT_TRUE(CustomSampleWav(wav, frames));
    const std::string flac = folder.File("ramp.flac");
    ASSERT_TRUE(RunQuietly("flac -s -f -o '" + flac + "' '" + wav + "'"));
    for (const std::string& path : {wav, flac}) {
        generator->customSampleEnabled = false;
        Load(path);
        EXPECT_TRUE(generator->customSampleEnabled) << path;
        for (int32_t i = 0; i < MSignalGenerator::kTableSize; ++i) {
            const int32_t source = i * 100 / MSignalGenerator::kTableSize;
            ASSERT_FLOAT_EQ(generator->customTable[i], (source - 50) / 50.0f) << path << " at " << i;
        }
    }
}

TEST_F(SignalGeneratorCustomSampleTest, SilenceIsLeftUnscaled)
{
    const std::string wav = folder.File("silence.wav");
    ASSERT_TRUE(CustomSampleWav(wav, std::vector<int16_t>(200, 0)));
    for (float& v : generator->customTable)
        v = 0.5f;
    Load(wav);
    for (float v : generator->customTable)
        ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(generator->customSampleEnabled);
}

// An MP3 of a loud sine on the left and silence on the right: the table is
// the left one, normalised.
TEST_F(SignalGeneratorCustomSampleTest, AnMP3GivesItsFirstChannelNormalised)
{
    std::vector<int16_t> frames;
    for (int32_t i = 0; i < 44100 / 4; ++i) {
        frames.push_back(static_cast<int16_t>(16000 * std::sin(2 * 3.141592653589793 * 441 * i / 44100.0)));
        frames.push_back(0);
    }
    const std::string wav = folder.File("sine.wav");
    ASSERT_TRUE(CustomSampleWav(wav, frames));
    const std::string mp3 = folder.File("sine.mp3");
    ASSERT_TRUE(RunQuietly("lame --quiet -m s -b 192 '" + wav + "' '" + mp3 + "'"));
    Load(mp3);
    float peak = 0;
    int32_t crossings = 0;
    for (int32_t i = 0; i < MSignalGenerator::kTableSize; ++i) {
        peak = std::max(peak, std::fabs(generator->customTable[i]));
        if (i > 0 && (generator->customTable[i - 1] < 0) != (generator->customTable[i] < 0))
            ++crossings;
    }
    EXPECT_FLOAT_EQ(peak, 1.0f);
    // About 110 periods of the sine over the table, not the silent channel.
    EXPECT_GT(crossings, 150);
}

} // namespace

namespace {

// A path from settings or a preset: only an existing regular file below the
// cap is opened; anything else leaves the sample empty without a word.
TEST_F(SignalGeneratorCustomSampleTest, ASamplePathOpensOnlyARegularFileBelowTheCap)
{
    const std::string wav = folder.File("tone.wav");
    ASSERT_TRUE(CustomSampleWav(wav, std::vector<int16_t>(2000, 1000)));
    const std::string text = folder.File("text.wav");
    WriteBytes(text, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    ASSERT_EQ(::symlink(wav.c_str(), folder.File("link.wav").c_str()), 0);
    struct Case {
        std::string path;
        bool loads;
    };
    const Case cases[] = {
        {wav, true},
        {folder.File("link.wav"), true}, // a link to a regular file is that file
        {"", false},
        {folder.File("missing.wav"), false},
        {folder.File(""), false},        // the folder itself
        {"/dev/zero", false},            // a device would be read without end
        {text, false},                   // not a sample: no message, no sample
    };
    for (const Case& c : cases) {
        generator->sampleFilePath = MString(c.path.c_str());
        generator->GetSourceSample().Allocate(1, 10); // what a load must not keep
        EXPECT_EQ(ReloadSignalGeneratorSample(*generator), c.loads) << c.path;
        EXPECT_EQ(generator->GetSourceSample().GetLength(), c.loads ? 1000 : 0) << c.path;
    }
    EXPECT_TRUE(IsReadableSampleFile(MString(wav.c_str()), 100000));
    EXPECT_FALSE(IsReadableSampleFile(MString(wav.c_str()), 100)) << "above the cap";
}

} // namespace
