/*
 * Checks the output limiter against a NumPy reference script, and checks how it behaves on simple
 * signals. RunLimiterReference writes each case's input into a temporary folder and runs the
 * script once for all cases. It then reads back the per-sample gains as doubles and the outputs as
 * floats, both in native layout. The first test steps LimiterGainStep one sample at a time and
 * runs ApplyOutputLimiter in place on the same input, each from a fresh MLimiterState. The other
 * tests check that a full-scale sine settles at kLimiterCeiling while a quieter channel passes
 * unchanged, and that Prepare sets attack and release and clears the per-channel state.
 */
#include "plugin/MOutputLimiter.h"
#include "tests/support/OwnHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The peak that a full-scale sine is expected to settle at under the limiter.
constexpr double kLimiterCeiling = 0.994260074;

// The limiter's gains and outputs as the NumPy script computes them.
struct LimiterReference {
    std::vector<double> gains;
    std::vector<float> outputs;
};

// Copies the file's raw bytes into values of T in native layout. Bytes after the last whole T are
// dropped, so 20 bytes read as double give two values. A file that cannot be opened gives an empty
// vector.
template <class T>
std::vector<T> ReadLimiterFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<T> values(bytes.size() / sizeof(T));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(values.size() * sizeof(T)),
              reinterpret_cast<char*>(values.data()));
    return values;
}

struct LimiterCase {
    const char* what;
    MLimiterParameters parameters;
    std::vector<std::vector<float>> input;
};

// One run of the script for every case (NumPy starts once).
std::vector<LimiterReference> RunLimiterReference(const std::vector<LimiterCase>& cases)
{
    const std::string folder = own_home::MakeTemporaryFolder("limiter");
    std::string command = KESTRUNE_PYTHON3 " " KESTRUNE_TEST_DATA "/limiter_reference.py";
    std::vector<std::string> files;
    for (size_t k = 0; k < cases.size(); ++k) {
        const LimiterCase& c = cases[k];
        const std::string base = folder + "/" + std::to_string(k);
        files.insert(files.end(), {base + ".in", base + ".gains", base + ".out"});
        std::ofstream file(base + ".in", std::ios::binary);
        for (const auto& channel : c.input)
            file.write(reinterpret_cast<const char*>(channel.data()), static_cast<std::streamsize>(channel.size() * 4));
        const MLimiterParameters& p = c.parameters;
        char numbers[256];
        // For each case the script gets the input path, the channel count and five parameters at
        // %.17g, which is enough digits for a double to read back unchanged. The gains path and
        // output path follow.
        std::snprintf(numbers, sizeof numbers, " %zu %.17g %.17g %.17g %.17g %.17g ", c.input.size(), p.inputWeight,
                      p.decay, p.attack, p.release, p.hold);
        command += " " + base + ".in" + numbers + base + ".gains " + base + ".out";
    }
    std::vector<LimiterReference> references(cases.size());
    // If the script cannot run or fails, every reference stays empty, and the size assertion in
    // the test reports it.
    if (std::system(command.c_str()) == 0)
        for (size_t k = 0; k < cases.size(); ++k) {
            references[k].gains = ReadLimiterFile<double>(files[3 * k + 1]);
            references[k].outputs = ReadLimiterFile<float>(files[3 * k + 2]);
        }
    for (const std::string& file : files)
        std::remove(file.c_str());
    rmdir(folder.c_str());
    return references;
}

// A loud, a quiet and a silent stretch, different on every channel.
std::vector<std::vector<float>> LimiterTestSignal(int32_t channelCount, int32_t length)
{
    std::vector<std::vector<float>> channels(static_cast<size_t>(channelCount), std::vector<float>(length));
    for (int32_t c = 0; c < channelCount; ++c)
        for (int32_t i = 0; i < length; ++i) {
            // With length 1500, samples 0–499 have amplitude 1.6 (above full scale), samples
            // 500–999 have 0.3, and the rest are silent. Channel c runs at 0.05·(c+1) radians per
            // sample with phase c.
            const double amplitude = i < length / 3 ? 1.6 : i < 2 * length / 3 ? 0.3 : 0.0;
            channels[c][i] = static_cast<float>(amplitude * std::sin(0.05 * (c + 1) * i + c));
        }
    return channels;
}

TEST(OutputLimiter, GainsAndOutputsMatchTheNumPyReference)
{
    MOutputLimiter prepared;
    prepared.Prepare(true, 44100.0);
    constexpr int32_t kLength = 1500;
    const std::vector<LimiterCase> cases = {
        {"constructor defaults, mono", MOutputLimiter().GetParameters(), LimiterTestSignal(1, kLength)},
        {"prepared at 44.1 kHz, stereo", prepared.GetParameters(), LimiterTestSignal(2, kLength)},
        {"with hold and feedback, three channels", {0.5, 0.4, 0.9, 0.999, 0.7}, LimiterTestSignal(3, kLength)},
    };
    const std::vector<LimiterReference> references = RunLimiterReference(cases);
    for (size_t k = 0; k < cases.size(); ++k) {
        const LimiterCase& c = cases[k];
        SCOPED_TRACE(c.what);
        const auto& input = c.input;
        const int32_t channelCount = static_cast<int32_t>(input.size());
        const LimiterReference& reference = references[k];
        ASSERT_EQ(reference.gains.size(), static_cast<size_t>(kLength)) << "python3 with NumPy is needed";

        // The gain step alone, fed the same mean squares.
        MLimiterState state;
        for (int32_t i = 0; i < kLength; ++i) {
            double sum = 0;
            for (int32_t ch = 0; ch < channelCount; ++ch)
                sum += static_cast<double>(input[ch][i] * input[ch][i]);
            const double meanSquare = channelCount == 2 ? sum * 0.5 : sum / channelCount;
            ASSERT_NEAR(LimiterGainStep(c.parameters, state, meanSquare), reference.gains[i], 1e-12) << i;
        }
        // The block function, in place.
        auto output = input;
        std::vector<float*> pointers;
        for (auto& channel : output)
            pointers.push_back(channel.data());
        MLimiterState blockState;
        // Input and output are the same pointer array, so the block function is checked working in
        // place, and its outputs must match bit for bit.
        ApplyOutputLimiter(c.parameters, blockState, pointers.data(), pointers.data(), kLength, channelCount);
        for (int32_t ch = 0; ch < channelCount; ++ch)
            for (int32_t i = 0; i < kLength; ++i)
                ASSERT_EQ(output[ch][i], reference.outputs[static_cast<size_t>(ch * kLength + i)]) << ch << " " << i;
    }
}

TEST(OutputLimiter, AFullScaleSineSettlesAtTheCeilingAndAQuietOnePasses)
{
    MOutputLimiter limiter;
    limiter.Prepare(true, 48000.0);
    constexpr int32_t kBlock = 256;
    std::vector<float> loud(kBlock), quiet(kBlock);
    float* quietChannels[] = {loud.data(), quiet.data()};
    float peak = 0;
    for (int32_t block = 0; block < 40; ++block) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const double phase = 2 * M_PI * 997.0 * (block * kBlock + i) / 48000.0;
            loud[i] = static_cast<float>(std::sin(phase));
            quiet[i] = static_cast<float>(0.5 * std::sin(phase));
        }
        const std::vector<float> quietInput = quiet;
        limiter.Process(quietChannels, 2, kBlock);
        // The half-scale channel must stay bit-identical while the full-scale channel in the same
        // call is being limited.
        EXPECT_EQ(quiet, quietInput) << "a signal below the ceiling passes with gain 1";
        // The first 20 blocks (5120 samples) are left for the gain to settle; the peak is taken
        // over the last 20.
        if (block >= 20)
            for (float sample : loud)
                peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_NEAR(peak, kLimiterCeiling, 1e-4);
    EXPECT_LE(peak, kLimiterCeiling + 1e-6);
}

TEST(OutputLimiter, PreparingSetsTheReleaseAndClearsTheStates)
{
    MOutputLimiter limiter;
    // Before Prepare, attack and release are exp(-1/N) coefficients with N = 441 and N = 4410
    // samples.
    EXPECT_DOUBLE_EQ(limiter.GetParameters().attack, std::exp(-1.0 / 441.0));
    EXPECT_DOUBLE_EQ(limiter.GetParameters().release, std::exp(-1.0 / 4410.0));
    limiter.Prepare(true, 44100.0);
    std::vector<float> samples(64, 2.0f);
    float* channel[] = {samples.data()};
    // Input at 2.0 drives the stored amplitude above 1, so the loop below can show Prepare
    // clearing it.
    limiter.Process(channel, 1, 64);
    EXPECT_GT(limiter.GetState(0).amplitude, 1.0);

    struct Case {
        double rate;
        double release;
    };
    // Prepare sets release to exp(-1/441) at 44.1 kHz and to 0 for a vanishing or zero rate, and
    // sets attack to 0 in every case.
    const Case cases[] = {{44100.0, std::exp(-1.0 / 441.0)}, {1e-19, 0.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        limiter.Prepare(true, c.rate);
        EXPECT_EQ(limiter.GetParameters().attack, 0.0);
        EXPECT_DOUBLE_EQ(limiter.GetParameters().release, c.release) << c.rate;
        EXPECT_EQ(limiter.GetState(0).amplitude, 0.0);
        EXPECT_EQ(limiter.GetState(0).power, 0.0);
    }
    // Switched off, the output stage leaves the samples alone.
    limiter.Prepare(false, 44100.0);
    samples.assign(64, 2.0f);
    limiter.Process(channel, 1, 64);
    EXPECT_EQ(samples[0], 2.0f);
}

} // namespace
