/*
 * Checks MSignalGenerator by setting its public fields directly, rebuilding with UpdateWaveTable
 * (wave shapes) or Update (harmonic spectra), and comparing GetTable or the spectrum arrays
 * against closed forms such as the Sine helper. The same fields are round-tripped through Save and
 * Load on an MXMLItem. Stored attributes that are malformed or out of range are fed to Load to
 * show they are clamped or ignored before they index an array. Further groups compare the Gaussian
 * smoother's direct and FFT paths with a written-out cyclic convolution, and run pitch detection
 * and period extraction on synthetic two-harmonic tones. Each test builds its own generator, and
 * tests that draw from MRandom seed it first.
 */
#include "dsp/MSignalGenerator.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "io/MXMLItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kSignalGeneratorPi = std::numbers::pi;
// Samples in one period. GetTable exposes two more entries after the period: the first test
// expects them to copy entries 0 and 1, and the clamping test reads them for finiteness.
constexpr int32_t kSize = MSignalGenerator::kTableSize;

// Keeps only the low byte of each character. That is enough for the ASCII attribute values and
// messages compared here, but a wider character would come out truncated.
std::string SignalGeneratorText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetChar(i) & 0xFF);
    return out;
}

// Reference sine over one table period. The tests use k = 2048 as the quarter point where this is
// 1, and k - 2048 for a quarter-period shift.
double Sine(int32_t k)
{
    return std::sin(2 * kSignalGeneratorPi * k / kSize);
}

// The generator is large: every test keeps it on the heap.
std::unique_ptr<MSignalGenerator> Generator()
{
    return std::make_unique<MSignalGenerator>();
}

// A fresh generator holds a sine before any update is called. The quarter points are compared
// exactly, the rest within 1e-6, and periodLength equals the table length of 8192.
TEST(SignalGeneratorTable, NewGeneratorHoldsASine)
{
    auto generator = Generator();
    const float* table = generator->GetTable();
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[2048], 1.0f);
    EXPECT_EQ(table[6144], -1.0f);
    for (int32_t k = 0; k < kSize; ++k)
        ASSERT_NEAR(table[k], Sine(k), 1e-6) << k;
    EXPECT_EQ(table[kSize], table[0]);
    EXPECT_EQ(table[kSize + 1], table[1]);
    EXPECT_EQ(generator->periodLength, 8192.0);
}

TEST(SignalGeneratorTable, MorphAndShapes)
{
    auto generator = Generator();
    // Normalization is off so the table can be compared bit for bit with the raw shape table.
    generator->normalize = false;
    generator->shapePosition = 20;
    generator->UpdateWaveTable();
    // A position past the last shape is clamped to 15, and the table is then exactly shape 15, the
    // Mess table named below.
    EXPECT_EQ(generator->shapePosition, 15.0);
    const float* mess = GetShapeTable(15);
    for (int32_t k = 0; k < kSize; ++k)
        ASSERT_EQ(generator->GetTable()[k], mess[k]) << k;
    // The "Mess" and "Noise" tables by their generators.
    uint32_t u = 0;
    uint32_t x = 0;
    // Both recurrences start at 0. Mess XORs a running sum with a fixed mask and maps its
    // remainder mod 1000000 onto [-1, 1) in steps of 2e-6. Noise steps a linear congruential state
    // and maps its bits 16 to 30, 0 to 32767, onto [-1, 1]. Only the first 100 samples are
    // checked.
    for (int32_t k = 0; k < 100; ++k) {
        EXPECT_FLOAT_EQ(mess[k], static_cast<float>(((u ^ 0xccdd1122u) % 1000000u) * 2e-6 - 1));
        u += 1111917978u;
        x = x * 214013u + 2531011u;
        EXPECT_FLOAT_EQ(GetShapeTable(14)[k], static_cast<float>(((x >> 16) & 0x7fff) * 2.0 / 32767 - 1));
    }
    // Halfway between "Triangle" and "Sine power 8".
    generator->shapePosition = 1.5;
    generator->UpdateWaveTable();
    // morphFraction is the fractional part of the position, here 0.5, so each sample is shape 1
    // weighted by 1 - 0.5 plus shape 2 weighted by 0.5.
    EXPECT_NEAR(generator->morphFraction, 0.5, 1e-15);
    for (int32_t k : {0, 100, 1000, 3000, 5000})
        EXPECT_FLOAT_EQ(generator->GetTable()[k], GetShapeTable(1)[k] * 0.5f + GetShapeTable(2)[k] * 0.5f);
    // At an eighth of the period the sine is sqrt(0.5), and its eighth power is 0.5^4, the value
    // shape 0 must hold at sample 1024.
    EXPECT_FLOAT_EQ(GetShapeTable(0)[1024], static_cast<float>(std::pow(0.5, 4)));
    // Shape 11 rises linearly over its first 15 samples, so sample 5 is 5/15 and sample 100 has
    // already reached 1.
    EXPECT_EQ(GetShapeTable(11)[5], 5 / 15.0f);
    EXPECT_EQ(GetShapeTable(11)[100], 1.0f);
    EXPECT_EQ(GetShapeTable(13)[4096], 0.0f);
    // Step type 36 is the last one the loader accepts (see the clamping cases), and step shapes 2
    // and 16 both begin at 1.
    EXPECT_STREQ(GetStepShapeName(36), "Wobble 4 mirror");
    EXPECT_EQ(GetStepShapeTable(2)[0], 1.0f);
    EXPECT_EQ(GetStepShapeTable(16)[0], 1.0f);
}

// RenderSteps already scales the steps by stepDepth, and UpdateWaveTable then blends them in with
// that same depth as their weight. A depth d therefore contributes d * d of each step value.
TEST(SignalGeneratorTable, StepsEnterWithTheirDepthTwice)
{
    auto generator = Generator();
    generator->normalize = false;
    // Depth 1 without a custom sample: the table is the steps.
    generator->stepDepth = 1;
    // An envelope depth of 0.7 makes no difference to the result at step depth 1.
    generator->envelopeDepth = 0.7;
    generator->UpdateWaveTable();
    for (int32_t k = 0; k < kSize; ++k)
        ASSERT_EQ(generator->GetTable()[k], (k / 1024) % 2 == 0 ? 1.0f : -1.0f) << k;
    // Depth 0.5: the steps (already at half their values) weigh a half.
    generator->stepDepth = 0.5;
    generator->envelopeDepth = 0;
    generator->UpdateWaveTable();
    // At sample 0 the sine weighted by 1 - 0.5 gives 0.5 * Sine(0) = 0, and step value 1 * 0.5 *
    // 0.5 adds 0.25. Only every 97th sample is checked.
    for (int32_t k = 0; k < kSize; k += 97)
        ASSERT_NEAR(generator->GetTable()[k] - 0.5 * Sine(k), (k / 1024) % 2 == 0 ? 0.25 : -0.25, 1e-6) << k;
    // Shaped steps from the lowest point or from zero.
    std::vector<float> steps(kSize);
    // Two items split the period into halves of 4096 samples. Item 0 becomes a ramp toward 0.5,
    // while item 1 keeps its default value, which reads -1 at sample 5000.
    generator->stepItemCount = 2;
    generator->stepTypes[0] = 1; // "Linear up"
    generator->stepValues[0] = 0.5f;
    // Depth 1 leaves the rendered values unscaled. With stepBaseLowest the ramp starts from the
    // lowest value, -1, and reaches about 0.5 at the end of its half.
    generator->RenderSteps(steps.data(), 1);
    EXPECT_EQ(steps[0], -1.0f);
    EXPECT_NEAR(steps[4095], 0.5f, 0.002);
    // With the base at zero the same ramp starts from 0 instead.
    generator->stepBaseLowest = false;
    generator->RenderSteps(steps.data(), 1);
    EXPECT_EQ(steps[0], 0.0f);
    EXPECT_EQ(steps[5000], -1.0f);
}

TEST(SignalGeneratorTable, Transformations)
{
    auto generator = Generator();
    // Phases 0.25 and -0.75 differ by a whole period, so both shift the sine by a quarter, 2048
    // samples, and sample k reads Sine(k - 2048).
    for (const double phase : {0.25, -0.75}) {
        generator->phase = phase;
        generator->UpdateWaveTable();
        for (int32_t k = 0; k < kSize; k += 31)
            ASSERT_NEAR(generator->GetTable()[k], Sine(k - 2048), 1e-6) << phase << " " << k;
    }
    generator->phase = 0;
    // Halve close to 1 squeezes the second half into two samples.
    generator->normalize = false;
    generator->halve = 1;
    generator->UpdateWaveTable();
    // normalize stays off from here to the end of the test, which also keeps the harmonic sum
    // below unscaled. The squeezed second half keeps only the source's mid-period and last
    // samples, taken from shape table 5.
    EXPECT_EQ(generator->GetTable()[kSize - 2], GetShapeTable(5)[4096]);
    EXPECT_EQ(generator->GetTable()[kSize - 1], GetShapeTable(5)[8191]);
    // The first half is stretched over almost the whole table, so its peak moves from 2048 to
    // about 4094.
    EXPECT_NEAR(generator->GetTable()[4094], 1.0, 1e-3); // the first half's peak moved right
    generator->halve = 0;
    // A skew of 0 and no halve leave the sine alone; a skew moves its peak.
    generator->skew = 0.5;
    generator->UpdateWaveTable();
    const float* table = generator->GetTable();
    // The index of the largest sample shows where the peak went, and the start must still be zero.
    const auto peak = std::max_element(table, table + kSize) - table;
    EXPECT_NE(peak, 2048);
    EXPECT_NEAR(table[0], 0, 1e-6);
    generator->skew = 0;
    // Shape harmonics add shifted copies of the period.
    generator->harmonicLevels[0] = 0.5; // harmonic 2
    // With normalize still off, the period played twice as fast is added at level 0.5. The table
    // is then Sine(k) + 0.5 * Sine(2k), whose peak lies above 1.
    generator->UpdateWaveTable();
    for (int32_t k = 0; k < kSize; k += 37)
        ASSERT_NEAR(generator->GetTable()[k], Sine(k) + 0.5 * Sine(2 * k), 1e-5) << k;
    generator->harmonicLevels[0] = 0;
    // Smoothing keeps a constant period constant and a sine nearly so.
    generator->smoothness = 0.5;
    generator->UpdateWaveTable();
    // The quarter-period peak of the sine stays within 0.01 of 1 at smoothness 0.5.
    EXPECT_NEAR(generator->GetTable()[2048], 1.0, 0.01);
}

// With depth 1 only the custom table reaches the output, and normalisation scales its peak toward
// 1 with a gain capped at 10.
TEST(SignalGeneratorTable, NormaliseAmplifiesAtMostTenfold)
{
    auto generator = Generator();
    generator->customSampleEnabled = true;
    generator->customSampleDepth = 1;
    // An all-zero table stays all zero instead of being divided by its zero peak.
    std::fill(std::begin(generator->customTable), std::end(generator->customTable), 0.0f);
    generator->UpdateWaveTable();
    EXPECT_EQ(*std::max_element(generator->GetTable(), generator->GetTable() + kSize), 0.0f);
    for (int32_t k = 0; k < kSize; ++k)
        generator->customTable[k] = static_cast<float>(0.05 * Sine(k));
    generator->UpdateWaveTable();
    // Peak 0.05 would need a gain of 20 to reach 1; the cap of 10 leaves it at 0.5.
    EXPECT_NEAR(generator->GetTable()[2048], 0.5, 1e-6);
    generator->customTable[2048] = 0.5f;
    generator->UpdateWaveTable();
    // Peak 0.5 needs a gain of 2, within the cap, so the peak reaches exactly 1.
    EXPECT_NEAR(generator->GetTable()[2048], 1.0, 1e-6);
}

TEST(SignalGeneratorTable, HarmonicsMode)
{
    auto generator = Generator();
    // One harmonic with normalisation gives the plain sine.
    generator->mode = SignalGeneratorModeHarmonics;
    generator->harmonicCount = 1;
    generator->UpdateWaveTable();
    for (int32_t k = 0; k < kSize; k += 13)
        ASSERT_NEAR(generator->GetTable()[k], Sine(k), 1e-5) << k;
    // Two harmonics with a phase: (2 / N) m^2 sin(2 pi (i + 1) j / N + phi).
    generator->normalize = false;
    generator->harmonicCount = 3;
    generator->magnitudes[1] = 0.5f;
    generator->phases[1] = 0.25f;
    // Unnormalised, harmonic i contributes 2 / N times its magnitude squared. Magnitude 1 gives
    // 2/N * Sine(j); magnitude 0.5 gives a quarter of that at twice the frequency, and phase 0.25
    // of a turn adds pi / 2. Harmonic 3 adds nothing, since its term is absent from the expected
    // value.
    generator->UpdateWaveTable();
    for (int32_t j = 0; j < kSize; j += 29) {
        const double expected = 2.0 / kSize * (Sine(j) + 0.25 * std::sin(2 * kSignalGeneratorPi * 2 * j / kSize + kSignalGeneratorPi / 2));
        ASSERT_NEAR(generator->GetTable()[j], expected, 1e-8) << j;
    }
}

// Fixed seeds make the random input the same on every run. For each width, the half width is the
// width rounded up and the kernel of 2 * h + 1 taps sums to 1. Apply with its last argument false
// or true takes the direct or the FFT path.
TEST(SignalGeneratorSmoother, FFTAndDirectPathsAgree)
{
    std::vector<float> input(kSize);
    MRandom::SetSeeds(7, 7);
    for (float& value : input)
        value = static_cast<float>(((MRandom::Next() >> 16) & 0x7fff) / 16383.5 - 1);
    for (const double width : {5.0, 40.0, 256.0}) {
        SCOPED_TRACE(width);
        MGaussianSmoother smoother;
        smoother.SetWidth(width);
        EXPECT_EQ(smoother.GetHalfWidth(), static_cast<int32_t>(std::ceil(width)));
        double sum = 0;
        for (float tap : smoother.GetKernel())
            sum += tap;
        EXPECT_NEAR(sum, 1.0, 1e-5);
        std::vector<float> direct(kSize);
        std::vector<float> viaFFT(kSize);
        smoother.Apply(direct.data(), input.data(), kSize, false);
        smoother.Apply(viaFFT.data(), input.data(), kSize, true);
        // The cyclic convolution written out.
        const int32_t h = smoother.GetHalfWidth();
        for (int32_t i = 0; i < kSize; i += 101) {
            double expected = 0;
            for (int32_t k = -h; k <= h; ++k)
                expected += smoother.GetKernel()[k + h] * input[static_cast<size_t>((i + k + kSize) % kSize)];
            ASSERT_NEAR(direct[i], expected, 1e-5) << i;
            // The FFT path is allowed ten times the direct path's error.
            ASSERT_NEAR(viaFFT[i], expected, 1e-4) << i;
        }
    }
}

// Save writes every field set here, and Load into a fresh generator restores them. The tables
// agree without an update on the target, so Load rebuilds the target's table itself.
TEST(SignalGeneratorState, RoundTripsInBothModes)
{
    auto source = Generator();
    source->shapePosition = 7.25;
    source->smoothness = 0.125;
    source->envelopeDepth = 0.5;
    source->stepItemCount = 5;
    source->stepValues[4] = 0.25f;
    source->stepTypes[3] = 9;
    source->stepBaseLowest = false;
    source->stepQuantization = 4;
    source->stepDepth = 0.3;
    source->phase = -0.5;
    source->fullSkew = 0.75;
    source->harmonicLevels[6] = -0.25;
    source->harmonicPhases[6] = 0.5;
    source->fundamental = 0.5;
    source->transformEnabled = true;
    source->customSampleEnabled = true;
    source->customSampleDepth = 0.5;
    for (int32_t k = 0; k < kSize; ++k)
        source->customTable[k] = static_cast<float>(Sine(3 * k));
    // The preset name is saved along with the settings.
    source->GetPresetIdentity().current.name = "Wobbly";
    MXMLItem element;
    ASSERT_TRUE(source->Save(element));
    // A false stepBaseLowest is written as "0" on the Step element.
    EXPECT_EQ(SignalGeneratorText(element.FindFirstSubItem("Step")->GetAttribute("StepBaseLowest", "")), "0");
    auto target = Generator();
    target->Load(element);
    EXPECT_EQ(target->shapePosition, 7.25);
    EXPECT_EQ(target->smoothness, 0.125);
    EXPECT_EQ(target->stepItemCount, 5);
    EXPECT_EQ(target->stepValues[4], 0.25f);
    EXPECT_EQ(target->stepTypes[3], 9);
    EXPECT_FALSE(target->stepBaseLowest);
    EXPECT_EQ(target->stepQuantization, 4);
    EXPECT_EQ(target->phase, -0.5);
    EXPECT_EQ(target->fullSkew, 0.75);
    EXPECT_EQ(target->harmonicLevels[6], -0.25);
    EXPECT_EQ(target->harmonicPhases[6], 0.5);
    EXPECT_EQ(target->fundamental, 0.5);
    EXPECT_TRUE(target->transformEnabled);
    EXPECT_TRUE(target->customSampleEnabled);
    EXPECT_EQ(target->customSampleDepth, 0.5);
    EXPECT_EQ(SignalGeneratorText(target->GetPresetIdentity().current.name), "Wobbly");
    for (int32_t k = 0; k < kSize; ++k)
        ASSERT_EQ(target->customTable[k], source->customTable[k]);
    // Only fields were set on the source, so its table must be rebuilt before the comparison.
    source->UpdateWaveTable();
    for (int32_t k = 0; k < kSize; ++k)
        ASSERT_EQ(target->GetTable()[k], source->GetTable()[k]) << k;

    // "Harmonics" mode keeps the receiver's "Normal" settings.
    auto harmonic = Generator();
    harmonic->mode = SignalGeneratorModeHarmonics;
    harmonic->harmonicCount = 3;
    harmonic->magnitudes[2] = 0.75f;
    harmonic->phases[1] = 0.125f;
    harmonic->harmonicity = -0.25;
    // A seed above 32 bits shows the whole 64-bit value is stored.
    harmonic->seed = 1234567890123ull;
    harmonic->detectionMode = MSignalGenerator::DetectionQuick;
    MXMLItem stored;
    harmonic->Save(stored);
    // Harmonics mode writes no Operations element, so Load leaves the target's Normal settings,
    // such as shapePosition 7.25, as they were.
    EXPECT_EQ(stored.FindFirstSubItem("Operations"), nullptr);
    target->Load(stored);
    EXPECT_EQ(target->mode, SignalGeneratorModeHarmonics);
    EXPECT_EQ(target->harmonicCount, 3);
    EXPECT_EQ(target->magnitudes[2], 0.75f);
    EXPECT_EQ(target->phases[1], 0.125f);
    EXPECT_EQ(target->harmonicity, -0.25);
    EXPECT_EQ(target->seed, 1234567890123ull);
    EXPECT_EQ(target->detectionMode, MSignalGenerator::DetectionQuick);
    EXPECT_EQ(target->shapePosition, 7.25);
}

TEST(SignalGeneratorState, StoredDetails)
{
    auto generator = Generator();
    // A custom sample of depth 1e-8 or less is not written, and its absence
    // disables the custom sample.
    generator->customSampleEnabled = true;
    generator->customSampleDepth = 1e-9;
    MXMLItem element;
    generator->Save(element);
    EXPECT_EQ(element.FindFirstSubItem("CustomSample"), nullptr);
    // stepBaseLowest at its true value is not written, and reads back as true.
    EXPECT_EQ(element.FindFirstSubItem("Step")->HasAttribute("StepBaseLowest"), false);
    generator->Load(element);
    EXPECT_FALSE(generator->customSampleEnabled);
    EXPECT_TRUE(generator->stepBaseLowest);
    // A custom table of any other length than one table of floats is
    // refused: the custom sample, its depth and its table stay.
    generator->customSampleEnabled = true;
    generator->customSampleDepth = 0.75;
    generator->customTable[5] = 0.5f;
    // Payloads of one float, one float short of a table and one float over are all refused without
    // an exception. The Depth of 0.25 in the same element is not taken either.
    for (const int32_t bytes : {4, kSize * 4 - 4, kSize * 4 + 4}) {
        SCOPED_TRACE(bytes);
        std::vector<char> payload(size_t(bytes), '\x11');
        MXMLItem custom;
        MXMLItem* sample = custom.AddSubItem("CustomSample");
        sample->SetAttribute("Depth", "0.25");
        sample->WriteBinaryTextFromBuffer(payload.data(), bytes, true);
        EXPECT_NO_THROW(generator->Load(custom));
        EXPECT_TRUE(generator->customSampleEnabled);
        EXPECT_EQ(generator->customSampleDepth, 0.75);
        EXPECT_EQ(generator->customTable[5], 0.5f);
    }
    // Short spectra give zeros for the rest; bad texts zeros.
    MXMLItem harmonics;
    // Mode names match regardless of case, as the name checks at the end of this test show.
    harmonics.SetAttribute("Mode", "harmonics");
    MXMLItem* block = harmonics.AddSubItem("Harmonics");
    // The count is 4 but only two floats are stored, so magnitudes 2 and 3 read 0.
    block->SetAttribute("Count", 4);
    const float two[2] = {0.5f, 0.25f};
    block->AddSubItem("Magnitudes")->WriteBinaryTextFromBuffer(two, 8, true);
    block->AddSubItem("Phases")->text = "not hexadecimal";
    // Set beforehand, so the 0 read back shows that the unreadable Phases text replaced it.
    generator->phases[3] = 0.5f;
    generator->Load(harmonics);
    EXPECT_EQ(generator->mode, SignalGeneratorModeHarmonics);
    EXPECT_EQ(generator->magnitudes[0], 0.5f);
    EXPECT_EQ(generator->magnitudes[1], 0.25f);
    EXPECT_EQ(generator->magnitudes[2], 0.0f);
    EXPECT_EQ(generator->phases[3], 0.0f);
    // The older indexed form.
    MXMLItem old;
    old.SetAttribute("Mode", "Harmonics");
    MXMLItem* oldBlock = old.AddSubItem("Harmonics");
    oldBlock->SetAttribute("Count", 2);
    oldBlock->SetAttribute("X0", "0.5");
    // A magnitude may be an attribute X<i> on the block or a sub-item X<i> with a value attribute;
    // Y<i> gives the phase.
    oldBlock->AddSubItem("X1")->SetAttribute("value", "0.75");
    oldBlock->SetAttribute("Y1", "0.125");
    generator->Load(old);
    EXPECT_EQ(generator->magnitudes[1], 0.75f);
    EXPECT_EQ(generator->phases[1], 0.125f);

    // An unknown mode name gives 0; an empty detection name gives 2, and "QUICK" gives 0.
    EXPECT_EQ(SignalGeneratorModeFromName("harmonics"), 1);
    EXPECT_EQ(SignalGeneratorModeFromName("Other"), 0);
    EXPECT_EQ(HarmonicDetectionModeFromName(""), 2);
    EXPECT_EQ(HarmonicDetectionModeFromName("QUICK"), 0);
}

// Each case loads a single attribute into a fresh generator and checks the clamped field. Counts
// go to 1..256 harmonics and 1..32 step items, and step types outside 0..36 fall back to 0. The
// Operations values go to -1..1, smoothness to at most 1, and a NaN position to 0. Harmonic
// attributes are numbered from harmonic 2, so HarmonicPhase3 lands in index 1.
TEST(SignalGeneratorState, StoredCountsAndSettingsAreClampedBeforeTheyIndex)
{
    struct Case {
        const char* mode;
        const char* element; // where the attribute goes ("" the generator's own)
        const char* name;
        const char* value;
        std::function<bool(const MSignalGenerator&)> check;
    };
    const Case cases[] = {
        {"Harmonics", "Harmonics", "Count", "1000000", [](const MSignalGenerator& g) { return g.harmonicCount == 256; }},
        {"Harmonics", "Harmonics", "Count", "-7", [](const MSignalGenerator& g) { return g.harmonicCount == 1; }},
        {"Normal", "Step", "StepItemCount", "99", [](const MSignalGenerator& g) { return g.stepItemCount == 32; }},
        {"Normal", "Step", "StepItemCount", "0", [](const MSignalGenerator& g) { return g.stepItemCount == 1; }},
        {"Normal", "Step", "Types0", "250", [](const MSignalGenerator& g) { return g.stepTypes[0] == 0; }},
        {"Normal", "Step", "Types0", "37", [](const MSignalGenerator& g) { return g.stepTypes[0] == 0; }},
        {"Normal", "Step", "Types0", "-1", [](const MSignalGenerator& g) { return g.stepTypes[0] == 0; }},
        {"Normal", "Step", "Types0", "257", [](const MSignalGenerator& g) { return g.stepTypes[0] == 0; }},
        {"Normal", "Step", "Types0", "36", [](const MSignalGenerator& g) { return g.stepTypes[0] == 36; }},
        {"Normal", "Operations", "Phase", "12", [](const MSignalGenerator& g) { return g.phase == 1; }},
        {"Normal", "Operations", "Skew", "-40", [](const MSignalGenerator& g) { return g.skew == -1; }},
        {"Normal", "Operations", "FullSkew", "400", [](const MSignalGenerator& g) { return g.fullSkew == 1; }},
        {"Normal", "Operations", "Halve", "-3", [](const MSignalGenerator& g) { return g.halve == -1; }},
        {"Normal", "Operations", "HarmonicPhase3", "7.5", [](const MSignalGenerator& g) { return g.harmonicPhases[1] == 1; }},
        {"Normal", "Operations", "Harmonic3", "-9", [](const MSignalGenerator& g) { return g.harmonicLevels[1] == -1; }},
        {"Normal", "", "Smoothness", "3", [](const MSignalGenerator& g) { return g.smoothness == 1; }},
        {"Normal", "", "value", "nan", [](const MSignalGenerator& g) { return g.shapePosition == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.value);
        MXMLItem element;
        element.SetAttribute("Mode", c.mode);
        // An empty element name puts the attribute on the root element.
        MXMLItem* target = *c.element ? element.AddSubItem(c.element) : &element;
        // Step cases start from three items; the StepItemCount cases then overwrite this value
        // with their own.
        if (std::string(c.element) == "Step")
            target->SetAttribute("StepItemCount", 3);
        target->SetAttribute(c.name, c.value);
        auto generator = Generator();
        generator->Load(element);
        EXPECT_TRUE(c.check(*generator));
        // The rebuilt table is finite everywhere.
        for (int32_t k = 0; k < kSize + 2; ++k)
            ASSERT_TRUE(std::isfinite(generator->GetTable()[k])) << k;
    }
}

// Without a sample, Update draws the spectrum from the seed. Equal seeds give equal spectra, the
// largest magnitude is scaled to 1, and another seed changes the spectrum.
TEST(SignalGeneratorHarmonics, GeneratorAndPostProcessing)
{
    auto first = Generator();
    auto second = Generator();
    first->seed = second->seed = 42;
    first->Update();
    second->Update();
    for (int32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(first->magnitudes[i], second->magnitudes[i]);
        ASSERT_EQ(first->phases[i], second->phases[i]);
    }
    EXPECT_EQ(*std::max_element(first->magnitudes, first->magnitudes + 256), 1.0f);
    second->seed = 43;
    second->Update();
    EXPECT_NE(std::vector<float>(first->magnitudes, first->magnitudes + 256),
              std::vector<float>(second->magnitudes, second->magnitudes + 256));

    // With a sample analysis and ratio 1 the sample's spectrum is taken,
    // normalised and post-processed.
    auto generator = Generator();
    generator->sampleAvailable = true;
    generator->sampleRatio = 1;
    std::fill(std::begin(generator->sampleMagnitudes), std::end(generator->sampleMagnitudes), 0.0f);
    generator->sampleMagnitudes[0] = 0.5f;
    // Harmonize 0.5 fills the power-of-two harmonics, halving at each octave. Indices 1, 3, 7 ...
    // 255 (harmonics 2, 4, 8 ... 256) get 0.5, 0.25, 0.125 ... 0.5^8 = 0.00390625, while index 2,
    // harmonic 3, stays 0.
    generator->harmonize = 0.5;
    generator->Update();
    // The lone first harmonic at 0.5 is normalised to 1.
    EXPECT_EQ(generator->magnitudes[0], 1.0f);
    EXPECT_EQ(generator->magnitudes[1], 0.5f);
    EXPECT_EQ(generator->magnitudes[3], 0.25f);
    EXPECT_EQ(generator->magnitudes[7], 0.125f);
    EXPECT_EQ(generator->magnitudes[255], 0.00390625f);
    EXPECT_EQ(generator->magnitudes[2], 0.0f);
    generator->harmonize = 0;
    // Clean 0.5 removes harmonic 2 at 0.44, lowers harmonic 3 from 0.475 to 0.25 and leaves
    // harmonic 4 at 0.6 unchanged.
    generator->clean = 0.5;
    const float levels[4] = {1.0f, 0.44f, 0.475f, 0.6f};
    std::copy(levels, levels + 4, generator->sampleMagnitudes);
    generator->Update();
    EXPECT_EQ(generator->magnitudes[1], 0.0f);
    EXPECT_NEAR(generator->magnitudes[2], 0.25f, 1e-6);
    EXPECT_EQ(generator->magnitudes[3], 0.6f);
}

// Randomize(1) draws all settings, and over 1000 seeded runs sharpen lands exactly on -1 and noise
// exactly on 0 about half the time each. The 400 to 600 window spans about six standard deviations
// of a fair count, sqrt(1000 * 0.25) = 15.8, on each side. A smaller amount leaves the seed as it
// was and keeps slope within 1.
TEST(SignalGeneratorHarmonics, RandomizeDrawsItsSettings)
{
    MRandom::SetSeeds(12345, 678);
    auto generator = Generator();
    int32_t sharpenAtMinusOne = 0;
    int32_t noiseAtZero = 0;
    for (int32_t run = 0; run < 1000; ++run) {
        generator->Randomize(1);
        sharpenAtMinusOne += generator->sharpen == -1;
        noiseAtZero += generator->noise == 0;
        ASSERT_GE(generator->harmonicity, -1);
        ASSERT_LE(generator->harmonicity, 1);
        ASSERT_GE(generator->fundamentalMinimum, 0);
    }
    EXPECT_GT(sharpenAtMinusOne, 400);
    EXPECT_LT(sharpenAtMinusOne, 600);
    EXPECT_GT(noiseAtZero, 400);
    EXPECT_LT(noiseAtZero, 600);
    const uint64_t seed = generator->seed;
    generator->Randomize(0.25);
    EXPECT_EQ(generator->seed, seed);
    EXPECT_LE(std::fabs(generator->slope), 1.0);
}

// The 4096 samples become 8192 table entries, each sample written twice. The ramp from -0.5 to
// just under 0.5 comes out doubled, so -0.5 lands at -1 and entry i holds (i / 2 - 2048) / 2048.
TEST(SignalGeneratorSample, CustomSample)
{
    auto generator = Generator();
    MAudioSample sample;
    sample.Allocate(1, 4096);
    for (int32_t i = 0; i < 4096; ++i)
        sample.GetChannel(0)[i] = static_cast<float>(i - 2048) / 4096;
    generator->SetCustomSample(sample);
    EXPECT_TRUE(generator->customSampleEnabled);
    for (int32_t i = 0; i < kSize; i += 2) {
        ASSERT_EQ(generator->customTable[i], generator->customTable[i + 1]);
        ASSERT_FLOAT_EQ(generator->customTable[i], (i / 2 - 2048) / 2048.0f);
    }
    MAudioSample empty;
    generator->customSampleEnabled = false;
    try {
        // An empty sample throws, and customSampleEnabled stays false.
        generator->SetCustomSample(empty);
        FAIL() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(SignalGeneratorText(exception.GetMessage()), "Specified sample is empty");
    }
    EXPECT_FALSE(generator->customSampleEnabled);
}

// AnalyseTable switches the generator to Harmonics mode. A pure sine gives the first harmonic at 1
// with phase 0 and every other harmonic below 0.02.
TEST(SignalGeneratorSample, AnalyseTableOfASine)
{
    auto generator = Generator();
    std::vector<float> period(kSize);
    for (int32_t k = 0; k < kSize; ++k)
        period[k] = static_cast<float>(Sine(k));
    float magnitudes[256];
    float phases[256];
    generator->AnalyseTable(period.data(), magnitudes, phases);
    EXPECT_EQ(generator->mode, SignalGeneratorModeHarmonics);
    EXPECT_EQ(magnitudes[0], 1.0f);
    EXPECT_NEAR(phases[0], 0.0f, 1e-6);
    for (int32_t i = 1; i < 256; ++i)
        ASSERT_LT(magnitudes[i], 0.02f) << i;
}

// Two harmonics: 0.5 at the given frequency and 0.25 at twice that frequency with a one-radian
// phase.
std::vector<float> HarmonicTone(double frequency, double rate, int32_t length)
{
    std::vector<float> samples(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(
            0.5 * std::sin(2 * kSignalGeneratorPi * frequency * i / rate) + 0.25 * std::sin(4 * kSignalGeneratorPi * frequency * i / rate + 1));
    return samples;
}

// Gives the sample one channel of samples.size() frames at the given rate before copying the
// values in.
void Fill(MAudioSample& sample, const std::vector<float>& samples, double rate)
{
    sample.SetFormat(1, static_cast<int32_t>(samples.size()), false, rate);
    std::copy(samples.begin(), samples.end(), sample.GetChannel(0));
}

TEST(SignalGeneratorSample, AnalyseSample)
{
    auto generator = Generator();
    // 8191 samples are one short of a table period and are refused; 20000 zeros give no pitch.
    Fill(generator->GetSourceSample(), std::vector<float>(8191, 0.1f), 44100);
    generator->AnalyseSample();
    EXPECT_EQ(SignalGeneratorText(generator->GetAnalysisMessage()), "Sample not loaded or too short.");
    EXPECT_FALSE(generator->sampleAvailable);
    Fill(generator->GetSourceSample(), std::vector<float>(20000, 0.0f), 44100);
    generator->AnalyseSample();
    EXPECT_EQ(SignalGeneratorText(generator->GetAnalysisMessage()), "Unable to detect sample pitch.");

    struct Case {
        int32_t detectionMode;
        double averaging;
        int32_t length; // below 16384: the analysis starts at the beginning
    };
    // 441 Hz at 44100 Hz is 100 samples a period, as the messages below expect.
    const Case cases[] = {
        {MSignalGenerator::DetectionAccurateByPitch, 1, 44100},
        {MSignalGenerator::DetectionAccurateByDetection, 2.5, 20000},
        {MSignalGenerator::DetectionQuick, 1, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detectionMode);
        generator->detectionMode = c.detectionMode;
        generator->sampleAveraging = c.averaging;
        Fill(generator->GetSourceSample(), HarmonicTone(441, 44100, c.length), 44100);
        generator->AnalyseSample();
        ASSERT_TRUE(generator->sampleAvailable) << SignalGeneratorText(generator->GetAnalysisMessage());
        const std::string message = SignalGeneratorText(generator->GetAnalysisMessage());
        EXPECT_EQ(message.rfind("Sample analyzed successfully.\nDetected pitch 441.0", 0), 0u) << message;
        EXPECT_NE(message.find("length of a period 100 samples"), std::string::npos) << message;
        // The averaged period is the tone's: harmonic 2 at half of harmonic 1.
        EXPECT_EQ(generator->sampleMagnitudes[0], 1.0f);
        // Harmonic 2 at half the amplitude reads sqrt(0.5), consistent with the squared magnitude
        // that Harmonics mode plays.
        EXPECT_NEAR(generator->sampleMagnitudes[1], std::sqrt(0.5), 0.03);
        EXPECT_EQ(generator->GetExtractedPeriod().GetLength(), kSize);
    }
    // Averaging below 0.1 extracts no period.
    generator->sampleAveraging = 0.05;
    generator->AnalyseSample();
    EXPECT_NE(SignalGeneratorText(generator->GetAnalysisMessage()).find("length of a period 0 samples"), std::string::npos);
}

TEST(SignalGeneratorSample, PeriodsLongerThanTheTableAreCut)
{
    // 20 Hz at 192 kHz: 9600 samples a period, more than the table holds.
    auto generator = Generator();
    generator->detectionMode = MSignalGenerator::DetectionQuick;
    generator->sampleAveraging = 2;
    Fill(generator->GetSourceSample(), HarmonicTone(20, 192000, 80000), 192000);
    generator->AnalyseSample();
    ASSERT_TRUE(generator->sampleAvailable) << SignalGeneratorText(generator->GetAnalysisMessage());
    EXPECT_NE(SignalGeneratorText(generator->GetAnalysisMessage()).find("length of a period 9600 samples"), std::string::npos);
    // The extracted period is kept at the table length even though the detected period is longer.
    EXPECT_EQ(generator->GetExtractedPeriod().GetLength(), kSize);
}

} // namespace

// With the context named reading, StoreHarmonicsGenerator takes SampleAvailable in every case. The
// stored spectra replace the 0.5 presets only when each holds exactly harmonicCount floats. Three,
// five or zero floats, or text that is not hexadecimal, leave the presets untouched.
TEST(SignalGeneratorState, SampleSpectraAreTakenOnlyAsOneFloatPerHarmonic)
{
    struct Case {
        int32_t floats;    // in the payload; -1: not a binary text at all
        bool taken;
    };
    for (const Case& c : {Case{4, true}, Case{3, false}, Case{5, false}, Case{0, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.floats);
        auto generator = Generator();
        generator->harmonicCount = 4;
        for (int32_t i = 0; i < 4; ++i)
            generator->sampleMagnitudes[i] = generator->samplePhases[i] = 0.5f;
        MXMLItem element;
        element.SetAttribute("SampleAvailable", 1);
        for (const char* name : {"SampleMagnitudes", "SamplePhases"}) {
            MXMLItem* spectrum = element.AddSubItem(name);
            if (c.floats < 0) {
                spectrum->text = "not hexadecimal";
                continue;
            }
            std::vector<float> values(size_t(c.floats), 0.25f);
            spectrum->WriteBinaryTextFromBuffer(values.data(), c.floats * 4, true);
        }
        XMLStoreContext reading{0, &element};
        generator->StoreHarmonicsGenerator(reading);
        EXPECT_TRUE(generator->sampleAvailable);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(generator->sampleMagnitudes[i], c.taken ? 0.25f : 0.5f) << i;
            EXPECT_EQ(generator->samplePhases[i], c.taken ? 0.25f : 0.5f) << i;
        }
    }
}
