/*
 * Tests a reader that gathers incoming samples into overlapping analysis blocks, an FFT pitch
 * detector, and the formatting of a frequency as a note name. CountingReader overrides
 * ProcessTimeBlock to count the blocks it receives and to record each block's first sample. The
 * detector tests set sampleRate and call Prepare before feeding blocks, then read pitch. Tone
 * synthesises test signals, and Cents expresses an error as 1200 times log2 of the frequency
 * ratio.
 */
#include "dsp/MAudioFFTReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPitchDetectorPi = std::numbers::pi;

// Counts the blocks a reader hands over.
class CountingReader : public MAudioFFTReader {
public:
    void ProcessTimeBlock(int32_t, const float* samples) override
    {
        ++blocks;
        firstSample = samples[0];
    }
    int32_t blocks = 0;
    float firstSample = 0;
};

TEST(AudioFFTReader, BlocksFollowTheOverlap)
{
    auto reader = std::make_unique<CountingReader>();
    reader->overlapFraction = 0.5;
    // With overlapFraction 0.5 Prepare returns 2048; later cases show that result clamped to
    // between 0 and 4095.
    EXPECT_EQ(reader->Prepare(), 2048);
    std::vector<float> ramp(20000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    reader->ProcessBlock(ramp.data(), 3000);
    // 3000 samples do not yet fill a 4096-sample block; after 6000 samples one block starts at
    // sample 0.
    EXPECT_EQ(reader->blocks, 0);
    reader->ProcessBlock(ramp.data() + 3000, 3000);
    EXPECT_EQ(reader->blocks, 1);
    EXPECT_EQ(reader->firstSample, 0.0f);
    // Then one block every 2048 samples, each starting a hop later.
    reader->ProcessBlock(ramp.data() + 6000, 4192);
    EXPECT_EQ(reader->blocks, 3);
    EXPECT_EQ(reader->firstSample, 4096.0f);

    reader->overlapFraction = 1.0;
    EXPECT_EQ(reader->Prepare(), 4095);
    reader->overlapFraction = -3;
    EXPECT_EQ(reader->Prepare(), 0);
    // A block size that is no power of two, or beyond the buffers, is
    // brought to one that fits.
    reader->blockSize = 5000;
    reader->Prepare();
    // 5000 is brought down to 4096, and a size above the limit is capped at kMaxBlockSize.
    EXPECT_EQ(reader->blockSize, 4096);
    reader->blockSize = 1 << 20;
    reader->Prepare();
    EXPECT_EQ(reader->blockSize, MAudioFFTReader::kMaxBlockSize);
}

TEST(PitchDetector, DerivedSettings)
{
    auto detector = std::make_unique<MPitchDetectorFFT>();
    EXPECT_EQ(detector->GetHop(), 2048);
    detector->SetSampleRate(44100);
    // At 44100 Hz with 4096-point blocks a bin is about 10.77 Hz wide.
    EXPECT_EQ(detector->lowestBin, 4);
    EXPECT_EQ(detector->highestBin, 185);
    EXPECT_EQ(detector->smoothingOn, 0u);
    detector->speed = 0.5;
    detector->UpdateSpeed();
    EXPECT_EQ(detector->smoothingOn, 1u);
    // Worked out: 2048 / 44100 * 1.26 gives a smoothing step of about 0.0585.
    EXPECT_NEAR(detector->smoothingStep, 2048.0 / 44100 * (0.0625 * 20 + 0.01), 1e-12);
    detector->holdTime = 0.2;
    detector->UpdateHoldCount();
    EXPECT_EQ(detector->holdCount, 4); // 44100 / 2048 * 0.2 = 4.31
    // The block size stays within the analysis arrays.
    detector->blockSize = 8192;
    detector->Prepare();
    EXPECT_EQ(detector->blockSize, 4096);
}

std::vector<float> Tone(double frequency, double rate, int32_t harmonics, int32_t length)
{
    std::vector<float> samples(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        double value = 0;
        // Only harmonics below Nyquist are summed, each at amplitude 1/k with a phase offset of
        // 0.3k, so the waveform is not a plain sawtooth.
        for (int32_t k = 1; k <= harmonics && k * frequency < rate / 2; ++k)
            value += std::sin(2 * kPitchDetectorPi * k * frequency * i / rate + 0.3 * k) / k;
        samples[static_cast<size_t>(i)] = static_cast<float>(0.4 * value);
    }
    return samples;
}

double Cents(double found, double wanted)
{
    return 1200 * std::log2(found / wanted);
}

TEST(PitchDetector, SinesAndHarmonicTonesWithinOneCentAfterThreeHops)
{
    const double frequencies[] = {50, 55, 61.7, 82.4, 110, 146.8, 220, 311.1, 440, 523.25, 740, 987.8, 1318.5, 1760, 2000};
    for (const double rate : {44100.0, 48000.0}) {
        for (const int32_t harmonics : {1, 8}) {
            for (const double frequency : frequencies) {
                SCOPED_TRACE(testing::Message() << frequency << " Hz, " << harmonics << " harmonics at " << rate);
                auto detector = std::make_unique<MPitchDetectorFFT>();
                detector->sampleRate = rate;
                detector->Prepare();
                // The range reaches past the tones so that 50 and 2000 Hz
                // lie inside it, and stays below 2200 Hz.
                detector->lowestFrequency = 40;
                detector->highestFrequency = 2150;
                detector->UpdateFrequencyRange();
                // 4096 + 2 * 2048 = 8192 samples is one full block plus two hops, fed in slices of
                // 512.
                const std::vector<float> tone = Tone(frequency, rate, harmonics, 4096 + 2 * 2048);
                for (size_t start = 0; start < tone.size(); start += 512)
                    detector->ProcessBlock(tone.data() + start, 512);
                ASSERT_GT(detector->pitch, 0);
                EXPECT_LT(std::fabs(Cents(detector->pitch, frequency)), 1.0) << detector->pitch;
            }
        }
    }
}

TEST(PitchDetector, HoldCountDelaysAndThinsTheUpdates)
{
    auto detector = std::make_unique<MPitchDetectorFFT>();
    detector->sampleRate = 44100;
    detector->Prepare();
    detector->holdCount = 3;
    const std::vector<float> tone = Tone(440, 44100, 1, 4096 + 12 * 2048);
    std::vector<int32_t> changes;
    double last = 0;
    // The first 4096 samples fill one block; after that, each 2048-sample slice is exactly one
    // hop.
    detector->ProcessBlock(tone.data(), 4096);
    for (int32_t hop = 1; hop <= 12; ++hop) {
        detector->ProcessBlock(tone.data() + 4096 + (hop - 1) * 2048, 2048);
        if (detector->pitch != last)
            changes.push_back(hop);
        last = detector->pitch;
    }
    // The first block's phases are not yet a difference: its candidate is
    // off, so the steady run starts with the second block.
    ASSERT_GE(changes.size(), 2u);
    // With holdCount 3 the pitch changes only every third hop.
    EXPECT_EQ(changes[1] - changes[0], 3);
    EXPECT_LT(std::fabs(Cents(detector->pitch, 440)), 1.0);
}

TEST(PitchDetector, SilenceAndThreshold)
{
    auto detector = std::make_unique<MPitchDetectorFFT>();
    detector->sampleRate = 44100;
    detector->Prepare();
    detector->threshold = 0.001;
    const std::vector<float> silence(4096 * 3, 0.0f);
    // 12288 zeros stay below the threshold, so pitch remains 0.
    detector->ProcessBlock(silence.data(), static_cast<int32_t>(silence.size()));
    EXPECT_EQ(detector->pitch, 0.0);
}

TEST(PitchDetector, FrequencyAsNote)
{
    struct Case {
        double frequency;
        const char* text;
    };
    // 440 Hz is labelled A5 here, so 27.5 Hz falls in octave 1; 445 Hz is 1200 * log2(445/440),
    // about 19.6 cents, shown as +20, and 430 Hz is about -39.8 cents, shown as -40.
    const Case cases[] = {
        {440, "A5 (0 cents)"},
        {261.6255653, "C5 (0 cents)"},
        {445, "A5 (+20 cents)"},
        {430, "A5 (-40 cents)"},
        {27.5, "A1 (0 cents)"},
    };
    for (const Case& c : cases) {
        const MString text = FormatFrequencyAsNote(c.frequency);
        std::string out;
        for (int32_t i = 0; i < text.GetLength(); ++i)
            out += static_cast<char>(text.GetChar(i));
        EXPECT_EQ(out, c.text) << c.frequency;
    }
    // Zero and negative frequencies give an empty string rather than a note.
    EXPECT_TRUE(FormatFrequencyAsNote(0).IsEmpty());
    EXPECT_TRUE(FormatFrequencyAsNote(-5).IsEmpty());
}

} // namespace
