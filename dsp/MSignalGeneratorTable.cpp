// The rebuild of a generator's table and the shape tables every generator
// shares.
#include "dsp/MSignalGenerator.h"

#include "dsp/MEnvelopeComputer.h"
#include "dsp/MEnvelopeItems.h"
#include "platform/ipp/Ipp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace {


// One static instance holds every shape. Main tables are read as whole periods, while RenderSteps
// resamples step tables to each step's length.
struct ShapeTables {
    float main[MSignalGenerator::kShapeCount][MSignalGenerator::kTableSize];
    float steps[MSignalGenerator::kStepShapeCount][MSignalGenerator::kStepShapeSize];
};

// gShapes holds data only after BuildShapeTables has run. RenderSteps and BuildNormalPeriod index
// it without calling that function, so a getter or BuildShapeTables must be called first.
ShapeTables gShapes;
std::once_flag gShapesBuilt;

// Indexed by step shape number, in the same order BuildStepShapes fills its values.
// GetStepShapeName reads from it.
const char* const kStepShapeNames[MSignalGenerator::kStepShapeCount] = {
    "Default",          "Linear up",         "Linear down",       "Sqr up",           "Sqr down",
    "4th up",           "4th down",          "SqrRoot up",        "SqrRoot down",     "1/4th up",
    "1/4th down",       "Sine up",           "Sine down",         "Step left smooth", "Step right smooth",
    "Step left",        "Step right",        "Saw",               "Saw down",         "Sine saw",
    "Sine saw down",    "Wobble 1",          "Wobble 2",          "Wobble 3",         "Wobble 4",
    "Wobble 1",         "Wobble 2",          "Wobble 3",          "Wobble 4",         "Wobble 1 mirror",
    "Wobble 2 mirror",  "Wobble 3 mirror",   "Wobble 4 mirror",   "Wobble 1 mirror",  "Wobble 2 mirror",
    "Wobble 3 mirror",  "Wobble 4 mirror"};

// s(0) = 0, s(k) = s(4096 - k) = g(k) for k = 1 .. 2048, and the second
// half the negative of the first.
template <typename G>
void HalfWave(float* table, G g)
{
    double first[MSignalGenerator::kTableSize / 2] = {};
    for (int32_t k = 1; k <= 2048; ++k) {
        const double value = g(k);
        first[k] = value;
        first[4096 - k] = value;
    }
    // The negated copy makes the second half an upside-down first half, so every half-wave shape
    // sums to zero over the period.
    for (int32_t k = 0; k < MSignalGenerator::kTableSize / 2; ++k) {
        table[k] = static_cast<float>(first[k]);
        table[MSignalGenerator::kTableSize / 2 + k] = static_cast<float>(-first[k]);
    }
}

// Gives a sine of n cycles per table at entry k. A non-integer n, as used in shape 8, does not end
// where it started.
double Harmonic(double n, int32_t k)
{
    return std::sin(2 * std::numbers::pi * n * k / MSignalGenerator::kTableSize);
}

void BuildMainShapes(float (*shapes)[MSignalGenerator::kTableSize])
{
    // sineOf rises from 0 at k = 0 to 1 at k = 2048 and falls back toward 0 at 4096, making one
    // hump per half. The powers 8, 4 and 2 narrow the hump, and the roots used for shapes 9 and 10
    // widen it toward a square.
    const auto sineOf = [](int32_t k) { return std::sin(k * std::numbers::pi / 4096); };
    // For shape 0, k = 1024 gives (0.5)^4 = 0.0625 and k = 2048 gives 1, so each half is a sharp
    // spike. Shape 1, k / 2048, is a triangle.
    HalfWave(shapes[0], [](int32_t k) { return std::pow(k / 2048.0, 4); });
    HalfWave(shapes[1], [](int32_t k) { return k / 2048.0; });
    HalfWave(shapes[2], [&](int32_t k) { return std::pow(sineOf(k), 8); });
    HalfWave(shapes[3], [&](int32_t k) { return std::pow(sineOf(k), 4); });
    HalfWave(shapes[4], [&](int32_t k) { return std::pow(sineOf(k), 2); });
    HalfWave(shapes[5], [&](int32_t k) { return sineOf(k); });
    for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k) {
        const double harmonics = 0.5 * Harmonic(1, k) + 0.3 * Harmonic(2, k) + 0.1 * Harmonic(4, k);
        shapes[6][k] = static_cast<float>(harmonics);
        shapes[7][k] = static_cast<float>(harmonics + 0.05 * Harmonic(8, k) + 0.02 * Harmonic(16, k));
        // Partials at 1.1 to 1.4 cycles leave the period unfinished. The fade takes both ends to
        // zero so the table wraps without a jump.
        double disharmonics = 0.3 * Harmonic(1, k) + 0.2 * Harmonic(1.1, k) + 0.2 * Harmonic(1.2, k) +
                              0.2 * Harmonic(1.3, k) + 0.1 * Harmonic(1.4, k);
        // Faded in and out over the first and last 1024 entries.
        if (k < 1024)
            disharmonics *= k / 1023.0;
        else if (k >= MSignalGenerator::kTableSize - 1024)
            disharmonics *= (MSignalGenerator::kTableSize - 1 - k) / 1023.0;
        shapes[8][k] = static_cast<float>(disharmonics);
        // Shape 12 holds 1 up to k = 2048, falls linearly to -1 at k = 6144, then stays at -1.
        // Shape 13 is a falling ramp from 1 at k = 0 to about -1 at the end.
        shapes[12][k] = static_cast<float>(std::clamp(2 - k / 2048.0, -1.0, 1.0));
        shapes[13][k] = static_cast<float>(1 - k / 4096.0);
    }
    HalfWave(shapes[9], [&](int32_t k) { return std::sqrt(sineOf(k)); });
    HalfWave(shapes[10], [&](int32_t k) { return std::pow(sineOf(k), 0.2); });
    // Shape 11 is a square whose edges are 16-entry ramps. Entries 0 and 4095 are set to 0,
    // entries 15 and 4080 reach 1, and the negative half mirrors this from 4096 and 8191.
    for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
        shapes[11][k] = k < MSignalGenerator::kTableSize / 2 ? 1.0f : -1.0f;
    for (int32_t j = 0; j <= 15; ++j) {
        shapes[11][j] = shapes[11][4095 - j] = static_cast<float>(j / 15.0);
        shapes[11][4096 + j] = shapes[11][8191 - j] = static_cast<float>(-j / 15.0);
    }
    // Both noise states start at zero on every build, so shapes 14 and 15 are always identical.
    // Shape 14 scales 15 bits of a linear congruential state into -1 .. 1. Shape 15 XORs an
    // additive counter, reduces it mod 1000000 and scales it into -1 .. 0.999998.
    uint32_t x = 0;
    uint32_t u = 0;
    for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k) {
        x = x * 214013u + 2531011u;
        shapes[14][k] = static_cast<float>(((x >> 16) & 0x7fff) * 2.0 / 32767 - 1);
        shapes[15][k] = static_cast<float>(((u ^ 0xccdd1122u) % 1000000u) * 2e-6 - 1);
        u += 1111917978u;
    }
}

void BuildStepShapes(float (*steps)[MSignalGenerator::kStepShapeSize])
{
    // Values are computed in double and cast to float once at the end. With u = i / 1023, u runs
    // from 0 at i = 0 to 1 at i = 1023.
    constexpr int32_t n = MSignalGenerator::kStepShapeSize;
    double values[MSignalGenerator::kStepShapeCount][n];
    const auto reversed = [&](int32_t shape, int32_t source) {
        for (int32_t i = 0; i < n; ++i)
            values[shape][i] = values[source][n - 1 - i];
    };
    // Only the rising shapes and the wobble sources are computed in this loop. The falling shapes
    // 2 to 16 and the mirrored wobbles 29 to 36 are filled afterwards by reversal.
    for (int32_t i = 0; i < n; ++i) {
        const double u = i / 1023.0;
        values[0][i] = 1;
        values[1][i] = u;
        values[3][i] = u * u;
        values[5][i] = std::pow(u, 4);
        values[7][i] = std::sqrt(u);
        values[9][i] = std::pow(u, 0.25);
        values[11][i] = 0.5 + 0.5 * std::sin(std::numbers::pi * i / 1023 - std::numbers::pi / 2);
        values[13][i] = std::pow(0.5 + 0.5 * std::cos(std::numbers::pi * i / 1023 - std::numbers::pi / 2), 8);
        // Shape 15 jumps from 0 to 1 at i = 512. Shapes 17 and 19 are a triangle and a
        // raised-cosine hump, each 0 at both ends, and shapes 18 and 20 are their complements.
        values[15][i] = i < 512 ? 0 : 1;
        values[17][i] = 1 - std::fabs(2.0 * i / 1023 - 1);
        values[18][i] = 1 - values[17][i];
        values[19][i] = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * i / 1023 - std::numbers::pi / 2);
        values[20][i] = 1 - values[19][i];
        values[21][i] = std::pow(u, 1.6);
        values[25][i] = std::pow(u, 0.625);
        // Wobble count w repeats the curve w times across the step while its height ramps from 0.8
        // to 1. For example, wobble 2 at i = 767 gives w = 1.4995, which is cut back to 0.4995.
        for (int32_t wobble = 2; wobble <= 4; ++wobble) {
            double w = wobble * i / 1023.0;
            if (w > 1)
                w -= std::trunc(w);
            values[20 + wobble][i] = (0.8 + 0.2 * i / 1023) * std::pow(w, 1.6);
            values[24 + wobble][i] = (0.8 + 0.2 * i / 1023) * std::pow(w, 0.625);
        }
    }
    // Each falling shape is the rising shape before it read backwards, so shape 2 comes from shape
    // 1 and shape 16 from shape 15. The next loop mirrors 21-24 into 29-32 and 25-28 into 33-36.
    for (int32_t up = 1; up <= 15; up += 2)
        reversed(up + 1, up);
    for (int32_t k = 0; k < 4; ++k) {
        reversed(29 + k, 21 + k);
        reversed(33 + k, 25 + k);
    }
    for (int32_t shape = 0; shape < MSignalGenerator::kStepShapeCount; ++shape)
        for (int32_t i = 0; i < n; ++i)
            steps[shape][i] = static_cast<float>(values[shape][i]);
}

// B interpolated at q: (1 - t) B[j] + t B[j + 1], cyclic, j = trunc(q).
float InterpolateCyclic(const float* b, double q)
{
    // A NaN or infinite position reads at 0 instead of reaching an undefined conversion to int64.
    if (!std::isfinite(q))
        q = 0;
    const double j = std::trunc(q);
    const float t = static_cast<float>(q - j);
    // fmod runs before the cast so that a large q stays within int64 range, and a negative
    // remainder is then wrapped. For q = 8191.5, index 8191 is read and its neighbour wraps to 0,
    // which gives the average of the last and first entries.
    int64_t index = static_cast<int64_t>(std::fmod(j, MSignalGenerator::kTableSize));
    if (index < 0)
        index += MSignalGenerator::kTableSize;
    return (1 - t) * b[index] + t * b[(index + 1) % MSignalGenerator::kTableSize];
}

// a = a * (1 - weight) + b * weight, in float.
void Mix(float* a, const float* b, double weight)
{
    const float keep = static_cast<float>(1 - weight);
    const float take = static_cast<float>(weight);
    for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
        a[k] = a[k] * keep + b[k] * take;
}

void RenderEnvelope(const MEnvelope& envelope, float* out, double step)
{
    MEnvelopeComputer computer(envelope);
    computer.RenderFloat(out, MSignalGenerator::kTableSize, 0, step);
}

// Stretches source[0 .. 4095] to length values, the first and last kept.
void StretchHalf(const float* source, float* out, int32_t length)
{
    // A single entry keeps source[0]. Otherwise entry j reads position j * 4095 / m, so the two
    // ends land exactly on source[0] and source[4095]. For length 3, m = 2 and the middle entry
    // averages source[2047] and source[2048].
    if (length == 1) {
        out[0] = source[0];
        return;
    }
    const int32_t m = length - 1;
    out[0] = source[0];
    for (int32_t j = 1; j < m; ++j) {
        const double q = static_cast<double>(j) * 4095 / m;
        const int32_t i = static_cast<int32_t>(q);
        const float t = static_cast<float>(q - i);
        // min keeps the neighbour read at index 4095 or below.
        out[j] = (1 - t) * source[i] + t * source[std::min(i + 1, 4095)];
    }
    out[m] = source[4095];
}

} // namespace

void BuildShapeTables()
{
    // call_once builds both table sets at most once per process, and concurrent first callers
    // block until that build finishes.
    std::call_once(gShapesBuilt, [] {
        BuildMainShapes(gShapes.main);
        BuildStepShapes(gShapes.steps);
    });
}

const float* GetShapeTable(int32_t shape)
{
    BuildShapeTables();
    // A shape number out of range is clamped to the first or last table rather than rejected.
    return gShapes.main[std::clamp(shape, 0, MSignalGenerator::kShapeCount - 1)];
}

const float* GetStepShapeTable(int32_t shape)
{
    BuildShapeTables();
    return gShapes.steps[std::clamp(shape, 0, MSignalGenerator::kStepShapeCount - 1)];
}

const char* GetStepShapeName(int32_t shape)
{
    // Unlike the table getters, this does not clamp: a number outside the list yields an empty
    // name.
    return shape >= 0 && shape < MSignalGenerator::kStepShapeCount ? kStepShapeNames[shape] : "";
}

void MSignalGenerator::RenderSteps(float* out, const double& depth) const
{
    // The table is split into count equal-ish steps, each filled from its own value, type and the
    // shared depth.
    const int32_t count = std::clamp(stepItemCount, 1, kMaxSteps);
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The 64-bit product keeps (i + 1) * kTableSize from overflowing, and boundaries round
        // down. With 3 steps they fall at 2730, 5461 and 8192, giving lengths 2730, 2731 and 2731.
        const int32_t end = static_cast<int32_t>((static_cast<int64_t>(i) + 1) * MSignalGenerator::kTableSize / count);
        const int32_t length = end - start;
        const double v = static_cast<double>(stepValues[i]) * depth;
        const int32_t type = std::min<int32_t>(stepTypes[i], kStepShapeCount - 1);
        if (length > 0) {
            if (type == 0) {
                ippsSet_32f(static_cast<float>(v), out + start, length);
            } else {
                const float* shape = gShapes.steps[type];
                for (int32_t j = 0; j < length; ++j) {
                    // The step shape entry is chosen by rounding the index down, so a step longer
                    // than the shape repeats entries rather than interpolating between them.
                    const double s = shape[(j * kStepShapeSize) / length];
                    // With stepBaseLowest, a shape value of 0 maps to -1 and 1 maps to v, so the
                    // step rises from the floor. Otherwise the step scales from 0 to v.
                    out[start + j] = stepBaseLowest ? static_cast<float>(s * (v + 1)) - 1 : static_cast<float>(s * v);
                }
            }
        }
        start = end;
    }
}

void MSignalGenerator::UpdateWaveTable()
{
    // The guard holds fLockInUse across the rebuild, the wrap entries and the period fields.
    MSynchronizerGuard guard(fLockInUse);
    if (mode == SignalGeneratorModeHarmonics)
        BuildHarmonicsPeriod();
    else if (mode == SignalGeneratorModeNormal)
        BuildNormalPeriod();
    // Two entries past the end repeat the start, so reads at the last index plus 1 or 2 need no
    // wrap. These entries and the period fields are set even when mode matches neither build.
    fTable[MSignalGenerator::kTableSize] = fTable[0];
    fTable[MSignalGenerator::kTableSize + 1] = fTable[1];
    periodLength = MSignalGenerator::kTableSize;
    periodLengthReciprocal = 1.0;
}

void MSignalGenerator::BuildHarmonicsPeriod()
{
    // The zeroed table is filled as a packed spectrum. Entries 0 and 1 stay zero, and harmonic i
    // fills the pair starting at 2 + 2i with amplitude magnitudes[i] squared and a phase from
    // phases[i] in cycles.
    ippsZero_32f(fTable, MSignalGenerator::kTableSize);
    const int32_t count = std::clamp(harmonicCount, 1, kMaxHarmonics);
    float angles[kMaxHarmonics];
    float sines[kMaxHarmonics];
    float cosines[kMaxHarmonics];
    for (int32_t i = 0; i < count; ++i)
        angles[i] = 2 * static_cast<float>(std::numbers::pi) * phases[i];
    ippsSinCos_32f_A24(angles, sines, cosines, count);
    for (int32_t i = 0; i < count; ++i) {
        const float m = magnitudes[i] * magnitudes[i];
        fTable[2 + 2 * i] = sines[i] * m;
        fTable[3 + 2 * i] = -cosines[i] * m;
    }
    // Prepare takes the transform order as a power-of-two exponent, as PrepareKernelSpectrum
    // computes it, and the inverse then writes the period back into fTable in place.
    fFFT.Prepare(13);
    fFFT.Inverse(fTable);
    if (normalize) {
        float peak = 0;
        for (int32_t j = 0; j < MSignalGenerator::kTableSize; ++j)
            peak = std::max(peak, std::fabs(fTable[j]));
        // A table whose peak is 1e-10 or less is left unscaled, which avoids an enormous gain on
        // near-silence.
        if (peak > 1e-10f)
            ippsMulC_32f_I(1.0f / peak, fTable, MSignalGenerator::kTableSize);
    }
}

void MSignalGenerator::BuildNormalPeriod()
{
    // Morph between the two neighbouring shapes.
    double p = std::isnan(shapePosition) ? 0 : std::clamp(shapePosition, 0.0, 15.0);
    // The clamped position is written back, so a NaN or out-of-range setting is corrected on the
    // object itself.
    shapePosition = p;
    int32_t shape = static_cast<int32_t>(p);
    double fraction = p - shape;
    // At the top end, shape 15 is reached as shape 14 morphed fully into 15, so shape + 1 never
    // passes the last table. For example, p = 3.25 mixes 0.75 of shape 3 with 0.25 of shape 4.
    if (shape == 15) {
        shape = 14;
        fraction = 1;
    }
    morphFraction = fraction;
    {
        const float* low = gShapes.main[shape];
        const float* high = gShapes.main[shape + 1];
        const float keep = static_cast<float>(1 - fraction);
        const float take = static_cast<float>(fraction);
        for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
            fA[k] = low[k] * keep + high[k] * take;
    }
    const double E = envelopeDepth;
    const double S = stepDepth;
    // A disabled custom sample also has its depth reset to 0 on the object.
    if (!customSampleEnabled)
        customSampleDepth = 0;
    const double D = customSampleDepth;
    const bool custom = customSampleEnabled && D >= 1e-5;
    // A depth within 1e-5 of 1 counts as full and replaces the table outright, with custom taking
    // priority over steps. Otherwise the layers are mixed in the order envelope, steps, custom,
    // each weighted by its depth. With E = S = 0.5, for example, the result is (shape/2 +
    // envelope/2)/2 + steps/2.
    if (custom && D >= 0.99999) {
        std::memcpy(fA, customTable, sizeof(fA));
    } else if (S >= 0.99999 && !custom) {
        RenderSteps(fA, S);
    } else {
        if (S >= 1e-5)
            RenderSteps(fC, S);
        // A full envelope replaces the morphed shape only when no custom sample is active.
        if (E >= 0.99999 && !custom) {
            RenderEnvelope(envelope, fA, 1.0 / MSignalGenerator::kTableSize);
        } else if (S < 0.99999 && E >= 1e-5) {
            RenderEnvelope(envelope, fB, 1.0 / MSignalGenerator::kTableSize);
            Mix(fA, fB, E);
        }
        if (S >= 1e-5)
            Mix(fA, fC, S);
        if (custom)
            Mix(fA, customTable, D);
    }
    if (std::fabs(phase) >= 1e-20) {
        // Phase rotates the table by a whole number of entries, rounded to nearest. Phase 0.25
        // gives shift 2048, so entry k takes old entry k - 2048 mod 8192. Negative shifts wrap,
        // and a shift outside 1 .. 8191 leaves the table unrotated.
        int32_t shift = static_cast<int32_t>(std::floor(phase * MSignalGenerator::kTableSize + 0.5));
        if (shift < 0)
            shift += MSignalGenerator::kTableSize;
        if (shift >= 1 && shift <= MSignalGenerator::kTableSize - 1) {
            std::memcpy(fB, fA, sizeof(fB));
            for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
                fA[k] = fB[(k - shift + MSignalGenerator::kTableSize) % MSignalGenerator::kTableSize];
        }
    }
    if (std::fabs(skew) >= 1e-20) {
        std::memcpy(fB, fA, sizeof(fB));
        double cubic[4];
        // Skew warps time through a cubic fitted by FitHermiteCubic between (0, 0) and (1, 1) with
        // end slope 3^skew (skew 1 gives slope 3), then reads the saved table at the warped
        // position scaled by 8191.
        const double endSlope = std::pow(3.0, skew);
        FitHermiteCubic(0, 0, endSlope, 1, 1, endSlope, cubic);
        for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k) {
            const float y = static_cast<float>(EvaluatePolynomial(cubic, 3, k / 8191.0));
            fA[k] = InterpolateCyclic(fB, static_cast<double>(y) * 8191);
        }
    }
    if (std::fabs(fullSkew) >= 1e-20) {
        std::memcpy(fB, fA, sizeof(fB));
        // e = 10^|fullSkew|. For fullSkew = 1, e = 10, so at x = 0.5 the read position is 0.5^10 *
        // 8191, about 8: the start of the old period is stretched over most of the table. A
        // negative value mirrors this toward the end.
        const double e = std::pow(10.0, std::fabs(fullSkew));
        for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k) {
            const double x = k / 8191.0;
            const double q = fullSkew > 0 ? std::pow(x, e) * 8191 : (1 - std::pow(1 - x, e)) * 8191;
            fA[k] = InterpolateCyclic(fB, q);
        }
    }
    if (std::fabs(halve) >= 1e-20) {
        std::memcpy(fB, fA, sizeof(fB));
        // The first half is stretched or squeezed to 4096 + h entries and the second half fills
        // the rest. For halve = 0.5, h = 2047, giving lengths 6143 and 2049. The 4094 limit keeps
        // both halves at least 2 entries long.
        const int32_t h = static_cast<int32_t>(std::clamp(halve, -1.0, 1.0) * 4094);
        if (h != 0) {
            const int32_t firstLength = 4096 + h;
            StretchHalf(fB, fA, firstLength);
            StretchHalf(fB + 4096, fA + firstLength, MSignalGenerator::kTableSize - firstLength);
        }
    }
    bool harmonicPresent = false;
    for (double level : harmonicLevels)
        harmonicPresent = harmonicPresent || std::fabs(level) >= 1e-20;
    // The fundamental factor is applied only when at least one harmonic level is non-zero.
    // Otherwise the table keeps its level whatever fundamental is.
    if (harmonicPresent) {
        std::memcpy(fB, fA, sizeof(fB));
        if (std::fabs(fundamental - 1) >= 1e-20)
            ippsMulC_32f_I(static_cast<float>(fundamental), fA, MSignalGenerator::kTableSize);
        // Harmonic n reads the saved shape n times faster, so it repeats n times per period. For n
        // = 2, entry k adds level * fB[2k mod 8192].
        for (int32_t n = 2; n <= 8; ++n) {
            const double level = harmonicLevels[n - 2];
            if (std::fabs(level) < 1e-20)
                continue;
            const float a = static_cast<float>(level);
            const double r = std::fmod(harmonicPhases[n - 2], 1.0);
            if (std::fabs(r) < 1e-20 || !std::isfinite(r)) {
                for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
                    fA[k] += a * fB[(n * k) % MSignalGenerator::kTableSize];
            } else {
                // A phase in cycles becomes a start offset into the saved shape, with negative
                // phases wrapped, so -0.25 starts the reads at 6144. Zero or non-finite phases use
                // the unshifted integer path above.
                const double position = (r < 0 ? r + 1 : r) * MSignalGenerator::kTableSize;
                const int32_t offset = static_cast<int32_t>(position);
                for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
                    fA[k] += a * InterpolateCyclic(fB, n * k + offset + (position - offset));
            }
        }
    }
    if (transformEnabled) {
        std::memcpy(fB, fA, sizeof(fB));
        RenderEnvelope(transform, fC, 1.0 / 8191);
        for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
            fA[k] = InterpolateCyclic(fB, static_cast<double>(fC[k] * 8192.0f));
    }
    if (std::fabs(smoothness) >= 1e-20) {
        // Smoothness 1 maps to a width of 256. Apply copies its input into its own buffer before
        // writing, so passing fA as both input and output works.
        fSmoother.SetWidth(std::clamp(smoothness, 0.0, 1.0) * 256);
        fSmoother.Apply(fA, fA, MSignalGenerator::kTableSize, true);
    }
    if (normalize) {
        float peak = 0;
        for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
            peak = std::max(peak, std::fabs(fA[k]));
        // The 0.1 floor limits the gain to 10. A peak of 0.05 is therefore scaled by 10 to 0.5,
        // not raised to 1.
        ippsMulC_32f(fA, 1.0f / std::max(peak, 0.1f), fTable, MSignalGenerator::kTableSize);
    } else {
        std::memcpy(fTable, fA, sizeof(fA));
    }
    if (amplitudeTransformEnabled) {
        // Each output value, after normalization, is mapped through the envelope as a function of
        // the value itself.
        MEnvelopeComputer computer(amplitudeTransform);
        for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
            fTable[k] = static_cast<float>(computer.GetValueAt(fTable[k]));
    }
}

void MGaussianSmoother::SetWidth(double w)
{
    // The half width is w rounded up and capped at 4096. A kernel already built with that half
    // width is kept unchanged.
    const int32_t h = static_cast<int32_t>(std::clamp(std::ceil(w), 0.0, 4096.0));
    if (h == fHalfWidth && fKernel.GetCount() == 2 * h + 1)
        return;
    fHalfWidth = h;
    fKernel.SetCount(2 * h + 1);
    // Clearing fSpectrumLength forces PrepareKernelSpectrum to recompute the spectrum for the new
    // kernel.
    fSpectrumLength = 0;
    double sum = 1;
    fKernel[h] = 1;
    for (int32_t k = 1; k <= h; ++k) {
        // Each tap is exp(-(2k/w)^2), and the taps are then scaled to sum to 1. For w = 2 the raw
        // taps are 1, 0.368 and 0.018, so the sum is about 1.773 and the centre becomes about
        // 0.564. w = 0 gives h = 0 and a single tap of 1, with no division by w.
        const double tap = std::exp(-std::pow(2.0 * k / w, 2));
        fKernel[h - k] = fKernel[h + k] = static_cast<float>(tap);
        sum += 2 * tap;
    }
    fSum = sum;
    const float scale = static_cast<float>(1 / sum);
    for (float& tap : fKernel)
        tap *= scale;
}

void MGaussianSmoother::PrepareKernelSpectrum(int32_t length)
{
    // The spectrum is cached per length and recomputed only when the length or the kernel changes.
    if (fSpectrumLength == length)
        return;
    fKernelSpectrum.SetCount(length);
    ippsZero_32f(fKernelSpectrum.GetData(), length);
    // The kernel sits uncentred at the start of the zero-padded buffer. Combined with Apply's h
    // wrapped samples in front, output i lands at 2h + i.
    ippsCopy_32f(fKernel.GetData(), fKernelSpectrum.GetData(), fKernel.GetCount());
    int32_t order = 0;
    // order is the smallest exponent with 2^order at least length. Apply passes a power of two
    // here, so the transform size equals length.
    while ((int32_t(1) << order) < length)
        ++order;
    fFFT.Prepare(order);
    fFFT.Forward(fKernelSpectrum.GetData());
    ippsAddC_32f_I(1e-15f, fKernelSpectrum.GetData(), length);
    fSpectrumLength = length;
}

void MGaussianSmoother::Apply(float* out, const float* in, int32_t n, bool allowFFT)
{
    const int32_t h = fHalfWidth;
    // Nothing is written for an empty input or for a kernel that SetWidth has not built.
    if (n <= 0 || fKernel.GetCount() != 2 * h + 1)
        return;
    // Direct summation costs n(2h + 1) multiplies, so kernels with more than 30 taps per side use
    // the FFT when the caller allows it.
    const bool viaFFT = allowFFT && h > 30;
    int32_t length = n + 2 * h;
    if (viaFFT) {
        int32_t power = 1;
        while (power < length)
            power *= 2;
        // Padding to a power of two of at least n + 2h keeps every needed output free of circular
        // wrap-around.
        length = power;
    }
    fWork.SetCount(length);
    float* work = fWork.GetData();
    for (int32_t i = 0; i < length; ++i) {
        // in[n - h ..], in[0 .. n - 1], then on cyclically.
        int64_t index = (static_cast<int64_t>(i) - h) % n;
        // With h = 2 and n = 8192, work begins in[8190], in[8191], in[0].
        if (index < 0)
            index += n;
        work[i] = in[index];
    }
    if (!viaFFT) {
        const float* kernel = fKernel.GetData();
        for (int32_t i = 0; i < n; ++i) {
            float sum = 0;
            for (int32_t k = 0; k <= 2 * h; ++k)
                sum += kernel[k] * work[i + k];
            out[i] = sum;
        }
        return;
    }
    PrepareKernelSpectrum(length);
    fFFT.Forward(work);
    ippsAddC_32f_I(1e-15f, work, length);
    const float* spectrum = fKernelSpectrum.GetData();
    // The code treats entries 0 and 1 as two real-only bins and the pairs from entry 2 onward as
    // complex values. The two real bins are scaled alone, and the remaining length/2 - 1 pairs are
    // complex-multiplied.
    work[0] *= spectrum[0];
    work[1] *= spectrum[1];
    ippsMul_32fc(reinterpret_cast<const Ipp32fc*>(work + 2), reinterpret_cast<const Ipp32fc*>(spectrum + 2),
                 reinterpret_cast<Ipp32fc*>(work + 2), length / 2 - 1);
    fFFT.Inverse(work);
    // After the circular convolution with the uncentred kernel, output i sits at 2h + i.
    std::memcpy(out, work + 2 * h, static_cast<size_t>(n) * sizeof(float));
}
