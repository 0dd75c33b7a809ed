/*
 * Pins down the behaviour of the library's vector primitives: copies and moves, element-wise
 * arithmetic, complex products, magnitudes and phases, conversions and fills, extrema, sums and
 * dot products, reversal, windowing, and the flush-to-zero switch. Most tests are tables of cases
 * run against plain C++ reference loops, and most require the library's floats to equal those
 * references exactly instead of within a tolerance. Ramp and Values build the deterministic
 * inputs; Values' steps of 1/1024 keep the double-precision references exact. The refusal tests
 * check the status returned for null pointers and bad sizes, and that refused calls leave their
 * outputs untouched.
 */
#include "platform/ipp/Ipp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

// Returns 1, 2, ..., length, so every element differs and a misplaced value shows.
std::vector<Ipp32f> Ramp(int length)
{
    std::vector<Ipp32f> values(length);
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

TEST(Ipp, CopyCopiesEveryValue)
{
    for (int length : {1, 3, 4, 17, 1000}) {
        const std::vector<Ipp32f> source = Ramp(length);
        std::vector<Ipp32f> destination(length, -1.0f);
        EXPECT_EQ(ippsCopy_32f(source.data(), destination.data(), length), ippStsNoErr);
        EXPECT_EQ(destination, source);
    }
}

// A run of length values moves from index from to index to inside one Ramp(12) storage.
struct OverlapCase {
    const char* name;
    int from;
    int to;
    int length;
};

// A storage of 12 values; each case moves a run within it.
const OverlapCase overlapCases[] = {
    {"to the front, overlapping", 4, 0, 8},
    {"to the front, one apart", 1, 0, 11},
    {"to the back, overlapping", 0, 3, 9},
    {"to the back, one apart", 0, 1, 11},
    {"onto itself", 2, 2, 10},
    {"disjoint", 0, 6, 6},
};

TEST(Ipp, CopyAndMoveHandleOverlappingRanges)
{
    using Function = IppStatus (*)(const Ipp32f*, Ipp32f*, int);
    // ippsCopy_32f and ippsMove_32f must both satisfy every overlap case.
    for (Function function : {Function(ippsCopy_32f), Function(ippsMove_32f)}) {
        for (const OverlapCase& c : overlapCases) {
            SCOPED_TRACE(c.name);
            std::vector<Ipp32f> storage = Ramp(12);
            std::vector<Ipp32f> expected = storage;
            // The run is copied out first, so expected holds what a copy through a separate buffer
            // gives even when the ranges overlap. For example, moving 8 values from 4 to 0 gives 5
            // through 12 followed by the untouched 9 through 12.
            const std::vector<Ipp32f> run(storage.begin() + c.from, storage.begin() + c.from + c.length);
            std::copy(run.begin(), run.end(), expected.begin() + c.to);
            EXPECT_EQ(function(storage.data() + c.from, storage.data() + c.to, c.length), ippStsNoErr);
            EXPECT_EQ(storage, expected);
        }
    }
}

TEST(Ipp, BadArgumentsChangeNothing)
{
    std::vector<Ipp32f> source = Ramp(4);
    std::vector<Ipp32f> destination(4, 0.0f);
    const std::vector<Ipp32f> untouched = destination;
    EXPECT_EQ(ippsCopy_32f(nullptr, destination.data(), 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_32f(source.data(), nullptr, 4), ippStsNullPtrErr);
    // A length of 0 counts as a size error, not an empty success.
    EXPECT_EQ(ippsCopy_32f(source.data(), destination.data(), 0), ippStsSizeErr);
    EXPECT_EQ(ippsMove_32f(source.data(), destination.data(), -1), ippStsSizeErr);
    EXPECT_EQ(ippsMove_32f(nullptr, nullptr, 4), ippStsNullPtrErr);
    EXPECT_EQ(destination, untouched);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Ipp, FlushToZeroTurnsTinyResultsIntoZero)
{
    volatile float smallest = FLT_MIN; // volatile: the product must be computed at run time
    volatile float half = 0.5f;
    unsigned int mask = 0;
    // With flush-to-zero off, FLT_MIN * 0.5 gives a subnormal above zero.
    EXPECT_EQ(ippSetFlushToZero(0, nullptr), ippStsNoErr);
    const float gradual = smallest * half;
    EXPECT_GT(gradual, 0.0f);
    // Switched on, the same product becomes 0; the call also reports 1 through mask.
    EXPECT_EQ(ippSetFlushToZero(1, &mask), ippStsNoErr);
    const float flushed = smallest * half;
    // Restores gradual underflow for whatever runs after this test.
    ippSetFlushToZero(0, nullptr);
    EXPECT_EQ(flushed, 0.0f);
    EXPECT_EQ(mask, 1u);
}
#endif

// Deterministic values in [-2, 2) with a few exact ties and zeros.
std::vector<Ipp32f> Values(int length, unsigned seed)
{
    std::vector<Ipp32f> values(length);
    unsigned state = seed;
    for (Ipp32f& value : values) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32.
        state = state * 1103515245u + 12345u;
        // Picks one of 4096 levels 1/1024 apart, so values are exact floats and repeat. For seed 1
        // the first state is 1103527590, its level is 1662, and the value is 1662 / 1024 - 2 =
        // -0.376953125; level 2048 is an exact zero.
        value = static_cast<Ipp32f>((state >> 8) % 4096) / 1024.0f - 2.0f;
    }
    return values;
}

// Lengths 1 and 2, an odd 7, then 64 and 1001, shared by the table-driven tests.
const int vectorLengths[] = {1, 2, 7, 64, 1001};

// One element-wise operation: run applies it through IPP to a (in place or
// into a) with b as the second operand; reference computes one element.
using Vector = std::vector<Ipp32f>;

// run returns the library's status and leaves its result in a; reference computes the expected
// float for one element from the original a and b.
struct ElementCase {
    const char* name;
    std::function<IppStatus(Vector& a, const Vector& b)> run;
    std::function<Ipp32f(Ipp32f a, Ipp32f b)> reference;
};

int Length(const Vector& values)
{
    return static_cast<int>(values.size());
}

// For the operations with a separate destination: its result replaces a.
IppStatus Replace(Vector& a, const std::function<IppStatus(Ipp32f* destination)>& operation)
{
    // The result goes to a fresh vector, and a is replaced only after the call returns, so a
    // serves only as input during the call, never as its destination.
    Vector destination(a.size());
    const IppStatus status = operation(destination.data());
    a = destination;
    return status;
}

// Argument order follows each call: Sub receives b first and the reference expects a - b, so the
// second argument minus the first. The _I forms write into a, their second pointer. AddC_I adds
// 1e-15f, which rounding absorbs for every non-zero value in [-2, 2), while zeros become 1e-15f.
const ElementCase elementCases[] = {
    {"Add",
     [](Vector& a, const Vector& b) {
         return Replace(a, [&](Ipp32f* out) { return ippsAdd_32f(a.data(), b.data(), out, Length(a)); });
     },
     [](Ipp32f a, Ipp32f b) { return a + b; }},
    {"Add_I", [](Vector& a, const Vector& b) { return ippsAdd_32f_I(b.data(), a.data(), Length(a)); },
     [](Ipp32f a, Ipp32f b) { return a + b; }},
    {"AddC_I", [](Vector& a, const Vector&) { return ippsAddC_32f_I(1e-15f, a.data(), Length(a)); },
     [](Ipp32f a, Ipp32f) { return a + 1e-15f; }},
    {"Sub subtracts the first operand",
     [](Vector& a, const Vector& b) {
         return Replace(a, [&](Ipp32f* out) { return ippsSub_32f(b.data(), a.data(), out, Length(a)); });
     },
     [](Ipp32f a, Ipp32f b) { return a - b; }},
    {"Mul",
     [](Vector& a, const Vector& b) {
         return Replace(a, [&](Ipp32f* out) { return ippsMul_32f(a.data(), b.data(), out, Length(a)); });
     },
     [](Ipp32f a, Ipp32f b) { return a * b; }},
    {"Mul_I", [](Vector& a, const Vector& b) { return ippsMul_32f_I(b.data(), a.data(), Length(a)); },
     [](Ipp32f a, Ipp32f b) { return a * b; }},
    {"MulC",
     [](Vector& a, const Vector&) {
         return Replace(a, [&](Ipp32f* out) { return ippsMulC_32f(a.data(), 0.3f, out, Length(a)); });
     },
     [](Ipp32f a, Ipp32f) { return a * 0.3f; }},
    {"MulC_I", [](Vector& a, const Vector&) { return ippsMulC_32f_I(-3.0f, a.data(), Length(a)); },
     [](Ipp32f a, Ipp32f) { return a * -3.0f; }},
    {"Div_A24 divides the first operand",
     [](Vector& a, const Vector& b) {
         return Replace(a, [&](Ipp32f* out) { return ippsDiv_32f_A24(a.data(), b.data(), out, Length(a)); });
     },
     [](Ipp32f a, Ipp32f b) { return a / b; }},
    {"Threshold_LTVal",
     [](Vector& a, const Vector&) { return ippsThreshold_LTVal_32f_I(a.data(), Length(a), 0.25f, 9.0f); },
     [](Ipp32f a, Ipp32f) { return a < 0.25f ? 9.0f : a; }},
    {"Set", [](Vector& a, const Vector&) { return ippsSet_32f(-7.5f, a.data(), Length(a)); },
     [](Ipp32f, Ipp32f) { return -7.5f; }},
    {"Zero", [](Vector& a, const Vector&) { return ippsZero_32f(a.data(), Length(a)); },
     [](Ipp32f, Ipp32f) { return 0.0f; }},
};

TEST(Ipp, ElementWiseOperationsMatchPlainLoops)
{
    for (const ElementCase& c : elementCases) {
        for (int length : vectorLengths) {
            SCOPED_TRACE(testing::Message() << c.name << ", length " << length);
            std::vector<Ipp32f> a = Values(length, 1);
            const std::vector<Ipp32f> original = a;
            std::vector<Ipp32f> b = Values(length, 2);
            for (Ipp32f& value : b)
                value = value == 0.0f ? 0.5f : value; // no division by zero
            ASSERT_EQ(c.run(a, b), ippStsNoErr);
            // ASSERT_EQ requires each result to equal the single float operation bit for bit, the
            // A24 division included.
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(a[i], c.reference(original[i], b[i])) << "index " << i;
        }
    }
}

TEST(Ipp, ComplexProductIsNotConjugated)
{
    // The inputs are small dyadic numbers, so each product is exact in float and double alike: (1
    // + 2i)(3 + 4i) = -5 + 10i, (3 - i)(-2 + 5i) = -1 + 17i, and (0.5 + 0.25i)(4 - 8i) = 4 - 3i.
    const Ipp32fc a[] = {{1, 2}, {0, 1}, {3, -1}, {0.5f, 0.25f}};
    const Ipp32fc b[] = {{3, 4}, {0, 1}, {-2, 5}, {4, -8}};
    Ipp32fc product[4];
    ASSERT_EQ(ippsMul_32fc(a, b, product, 4), ippStsNoErr);
    for (int i = 0; i < 4; ++i) {
        const std::complex<double> expected =
            std::complex<double>(a[i].re, a[i].im) * std::complex<double>(b[i].re, b[i].im);
        EXPECT_EQ(product[i].re, expected.real()) << i;
        EXPECT_EQ(product[i].im, expected.imag()) << i;
    }
    EXPECT_EQ(product[1].re, -1.0f); // i x i, not i x conj(i)
}

TEST(Ipp, MagnitudeOfComplexPairs)
{
    // The 1e-30 pair would square to 1e-60, below the float range, and the 3e30 pair to 9e60,
    // above it. The expected values come from std::hypot in double, about 1.414e-30 and 5e30, so
    // neither may be lost to underflow or overflow.
    const Ipp32fc values[] = {{3, 4}, {-5, 12}, {0, 0}, {1e-30f, 1e-30f}, {3e30f, 4e30f}, {-2, 0}};
    Ipp32f magnitudes[6];
    ASSERT_EQ(ippsMagnitude_32fc(values, magnitudes, 6), ippStsNoErr);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(magnitudes[i], static_cast<Ipp32f>(std::hypot(double(values[i].re), double(values[i].im))))
            << i;
    EXPECT_EQ(magnitudes[0], 5.0f);
    EXPECT_EQ(magnitudes[1], 13.0f);
}

TEST(Ipp, PhaseOfComplexPairs)
{
    // (-1, -1e-30) sits just below the negative real axis, so its phase rounds to -pi while (-1,
    // 0) gives +pi; (0, 0) gives 0, as atan2 does.
    const Ipp32fc values[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, -1e-30f}, {3, -4}, {0, 0}};
    Ipp32f phases[7];
    ASSERT_EQ(ippsPhase_32fc(values, phases, 7), ippStsNoErr);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(phases[i], static_cast<Ipp32f>(std::atan2(double(values[i].im), double(values[i].re)))) << i;
    EXPECT_FLOAT_EQ(phases[2], static_cast<Ipp32f>(std::numbers::pi)); // (-pi, pi]
    EXPECT_EQ(ippsPhase_32fc(values, nullptr, 7), ippStsNullPtrErr);
}

TEST(Ipp, ConversionsFillsAndVectorMath)
{
    // 16777217 is 2^24 + 1, the first integer a float cannot hold. The minimum is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit in int.
    const Ipp32s integers[] = {0, 1, -1, 16777217, -2147483647 - 1, 2147483647};
    Ipp32f converted[6];
    ASSERT_EQ(ippsConvert_32s32f(integers, converted, 6), ippStsNoErr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(converted[i], static_cast<Ipp32f>(integers[i])) << i;
    EXPECT_EQ(converted[3], 16777216.0f); // rounded to the nearest float

    std::vector<Ipp64f> doubles(9, 1.0);
    // Fills indices 2 through 6 only; the ones at both ends show that nothing outside the range
    // was written.
    ASSERT_EQ(ippsSet_64f(-0.25, doubles.data() + 2, 5), ippStsNoErr);
    EXPECT_EQ(doubles, (std::vector<Ipp64f>{1, 1, -0.25, -0.25, -0.25, -0.25, -0.25, 1, 1}));
    EXPECT_EQ(ippsSet_64f(0, doubles.data(), 0), ippStsSizeErr);

    const Ipp32f angles[] = {0, 0.5f, -2, 3.14159265f, 100};
    Ipp32f sines[5];
    Ipp32f cosines[5];
    // Sines and cosines must equal the double results rounded to float, for angles up to 100
    // radians.
    ASSERT_EQ(ippsSinCos_32f_A24(angles, sines, cosines, 5), ippStsNoErr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sines[i], static_cast<Ipp32f>(std::sin(double(angles[i])))) << i;
        EXPECT_EQ(cosines[i], static_cast<Ipp32f>(std::cos(double(angles[i])))) << i;
    }
    const Ipp32f bases[] = {0, 0.25f, 1, 2, 0.5f};
    Ipp32f powers[5];
    // 0.25 ^ 0.5 and 1 ^ 0.5 are exact, and 2 ^ 0.5 must equal sqrt(2.0) rounded to float; the
    // results for bases 0 and 0.5 are not checked.
    ASSERT_EQ(ippsPowx_32f_A24(bases, 0.5f, powers, 5), ippStsNoErr);
    EXPECT_EQ(powers[1], 0.5f);
    EXPECT_EQ(powers[2], 1.0f);
    EXPECT_EQ(powers[3], static_cast<Ipp32f>(std::sqrt(2.0)));
    EXPECT_EQ(ippsPowx_32f_A24(bases, 2, nullptr, 5), ippStsNullPtrErr);
}

// Expected maximum and minimum, each with the index of its first occurrence.
struct ExtremeCase {
    std::vector<Ipp32f> values;
    Ipp32f max;
    int maxIndex;
    Ipp32f min;
    int minIndex;
};

// In the last case 9 appears at 4 and 6, and -7 at 2 and 5; the first index of each is expected.
const ExtremeCase extremeCases[] = {
    {{4}, 4, 0, 4, 0},
    {{1, 5, 5, -2, -2}, 5, 1, -2, 3},   // ties: the first occurrence
    {{-1, -1, -1}, -1, 0, -1, 0},
    {{0, 3, -7, 2, 9, -7, 9}, 9, 4, -7, 2},
};

TEST(Ipp, ExtremesGiveTheFirstIndex)
{
    for (const ExtremeCase& c : extremeCases) {
        const int length = static_cast<int>(c.values.size());
        Ipp32f value = 0;
        int index = -1;
        ASSERT_EQ(ippsMaxIndx_32f(c.values.data(), length, &value, &index), ippStsNoErr);
        EXPECT_EQ(value, c.max);
        EXPECT_EQ(index, c.maxIndex);
        ASSERT_EQ(ippsMinIndx_32f(c.values.data(), length, &value, &index), ippStsNoErr);
        EXPECT_EQ(value, c.min);
        EXPECT_EQ(index, c.minIndex);
        ASSERT_EQ(ippsMax_32f(c.values.data(), length, &value), ippStsNoErr);
        EXPECT_EQ(value, c.max);
        ASSERT_EQ(ippsMin_32f(c.values.data(), length, &value), ippStsNoErr);
        EXPECT_EQ(value, c.min);
        Ipp32f low = 0;
        Ipp32f high = 0;
        // MinMax writes the minimum through its third argument and the maximum through its fourth.
        ASSERT_EQ(ippsMinMax_32f(c.values.data(), length, &low, &high), ippStsNoErr);
        EXPECT_EQ(low, c.min);
        EXPECT_EQ(high, c.max);
    }
}

// Values are multiples of 1/1024 below 2 in magnitude, so for up to 1001 elements the double sum
// and the double dot product (multiples of 2^-20) are exact. The library must give those exact
// results rounded to float.
TEST(Ipp, SumsAndDotProductsMatchDoubleLoops)
{
    for (int length : vectorLengths) {
        const std::vector<Ipp32f> a = Values(length, 3);
        const std::vector<Ipp32f> b = Values(length, 4);
        double sum = 0, dot = 0;
        for (int i = 0; i < length; ++i) {
            sum += a[i];
            dot += double(a[i]) * b[i];
        }
        Ipp32f result = 0;
        ASSERT_EQ(ippsSum_32f(a.data(), length, &result, ippAlgHintNone), ippStsNoErr);
        EXPECT_EQ(result, static_cast<Ipp32f>(sum)) << length;
        ASSERT_EQ(ippsDotProd_32f(a.data(), b.data(), length, &result), ippStsNoErr);
        EXPECT_EQ(result, static_cast<Ipp32f>(dot)) << length;
    }
}

TEST(Ipp, FlipReversesInPlace)
{
    for (int length : vectorLengths) {
        std::vector<Ipp32f> values = Ramp(length);
        // expected is built from reverse iterators before the call changes values.
        std::vector<Ipp32f> expected(values.rbegin(), values.rend());
        ASSERT_EQ(ippsFlip_32f_I(values.data(), length), ippStsNoErr);
        EXPECT_EQ(values, expected) << length;
    }
}

// window scales a vector in place; formula gives the window's value at n for a given length.
struct WindowCase {
    const char* name;
    IppStatus (*window)(Ipp32f*, int);
    double (*formula)(int n, int length);
};

constexpr double kIppTwoPi = 2 * std::numbers::pi;

// Every formula divides by length - 1, so n = 0 and n = length - 1 are both at the edges. At n = 0
// Hann gives 0, Bartlett 0, and Blackman 0.42 - 0.5 + 0.08 = 0.
const WindowCase windowCases[] = {
    {"Hann", ippsWinHann_32f_I, [](int n, int length) { return 0.5 - 0.5 * std::cos(kIppTwoPi * n / (length - 1)); }},
    {"Bartlett", ippsWinBartlett_32f_I,
     [](int n, int length) {
         const double m = length - 1;
         return n <= m / 2 ? 2 * n / m : 2 - 2 * n / m;
     }},
    {"Blackman", ippsWinBlackmanStd_32f_I,
     [](int n, int length) {
         const double x = kIppTwoPi * n / (length - 1);
         return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
     }},
};

TEST(Ipp, WindowsFollowTheirFormulas)
{
    for (const WindowCase& c : windowCases) {
        // Odd and even lengths; 2 is left out because the windows refuse it.
        for (int length : {3, 4, 5, 8, 257, 4096}) {
            SCOPED_TRACE(testing::Message() << c.name << ", length " << length);
            std::vector<Ipp32f> values = Values(length, 5);
            const std::vector<Ipp32f> original = values;
            ASSERT_EQ(c.window(values.data(), length), ippStsNoErr);
            for (int n = 0; n < length; ++n)
                ASSERT_NEAR(values[n], original[n] * c.formula(n, length), 1e-6) << "index " << n;
            std::vector<Ipp32f> ones(length, 1.0f);
            c.window(ones.data(), length);
            EXPECT_NEAR(ones[(length - 1) / 2], ones[length / 2], 1e-6); // symmetric around the middle
            EXPECT_NEAR(ones[0], 0.0, 1e-7);
        }
    }
}

// For 5 points m = 4: Hann at n = 1 is 0.5 - 0.5 cos(pi / 2) = 0.5 and at n = 2 is 1, and Bartlett
// at n = 1 is 2 / 4 = 0.5, so both give the same five values.
TEST(Ipp, WindowsOfFiveOnes)
{
    std::vector<Ipp32f> hann(5, 1.0f), bartlett(5, 1.0f);
    ippsWinHann_32f_I(hann.data(), 5);
    ippsWinBartlett_32f_I(bartlett.data(), 5);
    const std::vector<Ipp32f> expected = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    for (int n = 0; n < 5; ++n) {
        EXPECT_NEAR(hann[n], expected[n], 1e-7);
        EXPECT_NEAR(bartlett[n], expected[n], 1e-7);
    }
}

TEST(Ipp, ShortWindowsAndBadVectorsAreRefused)
{
    for (const WindowCase& c : windowCases) {
        std::vector<Ipp32f> two(2, 1.0f);
        // Length 2 is refused, and the data stays as it was.
        EXPECT_EQ(c.window(two.data(), 2), ippStsSizeErr) << c.name;
        EXPECT_EQ(two, std::vector<Ipp32f>(2, 1.0f)) << c.name;
        EXPECT_EQ(c.window(nullptr, 8), ippStsNullPtrErr) << c.name;
    }
    Ipp32f value = 3.0f;
    int index = 7;
    // Length 0 is a size error; none of the refused calls below may change value, index or
    // untouched.
    EXPECT_EQ(ippsMaxIndx_32f(&value, 0, &value, &index), ippStsSizeErr);
    EXPECT_EQ(ippsMinIndx_32f(&value, 1, nullptr, &index), ippStsNullPtrErr);
    Ipp32f untouched = 5.0f;
    EXPECT_EQ(ippsMinMax_32f(&value, 1, &untouched, nullptr), ippStsNullPtrErr);
    // With length 0 the size error comes even though both outputs are valid pointers, and neither
    // is written.
    EXPECT_EQ(ippsMinMax_32f(&value, 0, &untouched, &untouched), ippStsSizeErr);
    EXPECT_EQ(untouched, 5.0f);
    EXPECT_EQ(ippsDotProd_32f(&value, nullptr, 1, &value), ippStsNullPtrErr);
    EXPECT_EQ(ippsSum_32f(&value, 1, nullptr, ippAlgHintFast), ippStsNullPtrErr);
    EXPECT_EQ(ippsMul_32fc(nullptr, nullptr, nullptr, 1), ippStsNullPtrErr);
    EXPECT_EQ(ippsFlip_32f_I(&value, 0), ippStsSizeErr);
    EXPECT_EQ(ippsAddC_32f_I(1.0f, &value, -1), ippStsSizeErr);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(index, 7);
}

} // namespace

namespace {

// apply runs one in-place operation over the first length values; expected computes one element
// from its old value and the matching Ramp value.
struct InPlaceCase {
    const char* name;
    IppStatus (*apply)(Ipp32f* values, int length);
    Ipp32f (*expected)(Ipp32f value, Ipp32f other);
};

// The add case builds its Ramp operand with at least one element, so the refusal calls with length
// 0 still pass a vector that holds data; for positive lengths its operand is the same Ramp(length)
// the test compares against.
const InPlaceCase inPlaceCases[] = {
    {"zero", [](Ipp32f* v, int n) { return ippsZero_32f(v, n); }, [](Ipp32f, Ipp32f) { return 0.0f; }},
    {"add", [](Ipp32f* v, int n) { const std::vector<Ipp32f> other = Ramp(n > 0 ? n : 1); return ippsAdd_32f_I(other.data(), v, n); },
     [](Ipp32f value, Ipp32f other) { return value + other; }},
    {"add constant", [](Ipp32f* v, int n) { return ippsAddC_32f_I(0.5f, v, n); },
     [](Ipp32f value, Ipp32f) { return value + 0.5f; }},
    {"multiply by constant", [](Ipp32f* v, int n) { return ippsMulC_32f_I(-2.0f, v, n); },
     [](Ipp32f value, Ipp32f) { return value * -2.0f; }},
};

TEST(Ipp, InPlaceOperationsTouchExactlyTheirRange)
{
    for (const InPlaceCase& c : inPlaceCases) {
        SCOPED_TRACE(c.name);
        for (int length : {1, 3, 17, 1000}) {
            // One value past the range is allocated, and every value is tripled, which sets it
            // apart from the Ramp operand.
            std::vector<Ipp32f> values = Ramp(length + 1);
            for (Ipp32f& value : values)
                value *= 3.0f;
            const std::vector<Ipp32f> before = values;
            const std::vector<Ipp32f> other = Ramp(length);
            EXPECT_EQ(c.apply(values.data(), length), ippStsNoErr);
            for (int i = 0; i < length; ++i)
                EXPECT_EQ(values[i], c.expected(before[i], other[i])) << i;
            EXPECT_EQ(values[length], before[length]);  // one past the range stays
        }
        Ipp32f one = 1.0f;
        // For every operation, length 0 is a size error, and a null pointer with a positive length
        // is a null-pointer error.
        EXPECT_EQ(c.apply(&one, 0), ippStsSizeErr);
        EXPECT_EQ(c.apply(nullptr, 4), ippStsNullPtrErr);
    }
}

}  // namespace
