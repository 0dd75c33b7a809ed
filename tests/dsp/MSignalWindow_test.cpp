/*
 * Checks CreateSignalWindow, which fills an MSignalWindow's values, length, type, sum and
 * sumOfSquares for a given window type and length. Each type is compared with its closed form at
 * several lengths. Then come the complement flag, the Kaiser beta derived from kaiserAttenuation,
 * and lengths of 0 to 2. The last case is an unknown type, which must throw while leaving the
 * window as it was.
 */
#include "dsp/MSignalWindow.h"

#include "core/MException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kSignalWindowPi = std::numbers::pi;

// Kaiser reference centred at length / 2, not (length - 1) / 2. This makes r run from -0.5 up to
// just under 0.5, and the root's argument stays in [0, 1]; at n = 0 the value is 1 / I0(beta).
double KaiserValue(int n, int length, double beta)
{
    // The library's I0 (from the C++ special functions) as the reference.
    const double r = (n - length / 2.0) / length;
    return std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - 4.0 * r * r)) / std::cyl_bessel_i(0.0, beta);
}

struct FormulaCase {
    const char* name;
    uint32_t type;
    double (*value)(int n, int length); // for length >= 3
};

// Kaiser uses beta = 0.1102 * (170 - 8.7) = 17.77526, the value the default attenuation is
// expected to yield.
const FormulaCase formulaCases[] = {
    {"rectangle", kSignalWindowRectangle, [](int, int) { return 1.0; }},
    {"Hamming", kSignalWindowHamming,
     [](int n, int length) { return 0.53836 - 0.46164 * std::cos(2 * kSignalWindowPi * n / (length - 1)); }},
    {"Hann", kSignalWindowHann, [](int n, int length) { return 0.5 - 0.5 * std::cos(2 * kSignalWindowPi * n / (length - 1)); }},
    {"Blackman", kSignalWindowBlackman,
     [](int n, int length) {
         const double x = 2 * kSignalWindowPi * n / (length - 1);
         return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
     }},
    {"sine", kSignalWindowSine, [](int n, int length) { return std::sin(kSignalWindowPi * n / (length - 1)); }},
    {"sinc", kSignalWindowSinc,
     [](int n, int length) {
         // x runs from -1 to 1, so the two ends are sin(1), as the three-value test checks.
         const double x = 2.0 * n / (length - 1) - 1;
         return x == 0 ? 1.0 : std::sin(x) / x;
     }},
    {"Bartlett", kSignalWindowBartlett,
     [](int n, int length) { return 1.0 - std::abs(2.0 * n / (length - 1) - 1.0); }},
    {"Gaussian", kSignalWindowGaussian,
     [](int n, int length) {
         // The Gaussian's deviation is 0.4 of the half width (length - 1) / 2.
         const double c = (length - 1) / 2.0;
         return std::exp(-0.5 * std::pow((n - c) / (0.4 * c), 2));
     }},
    {"Kaiser", kSignalWindowKaiser, [](int n, int length) { return KaiserValue(n, length, 0.1102 * (170.0 - 8.7)); }},
};

TEST(MSignalWindow, ValuesFollowTheClosedForms)
{
    for (const FormulaCase& c : formulaCases) {
        for (int length : {3, 4, 8, 33, 4096}) {
            SCOPED_TRACE(testing::Message() << c.name << ", length " << length);
            MSignalWindow window;
            CreateSignalWindow(window, length, c.type, false);
            ASSERT_EQ(window.values.GetCount(), length);
            EXPECT_EQ(window.length, length);
            EXPECT_EQ(window.type, c.type);
            double sum = 0, squares = 0;
            for (int n = 0; n < length; ++n) {
                const double expected = c.value(n, length);
                // The allowed error is 2e-6 plus a millionth of the expected value, leaving room
                // for float storage.
                ASSERT_NEAR(window.values[n], expected, 2e-6 + 1e-6 * std::abs(expected)) << "index " << n;
                sum += window.values[n];
                squares += double(window.values[n]) * window.values[n];
            }
            // The sums are rebuilt in double from the stored floats, then compared as floats.
            EXPECT_FLOAT_EQ(window.sum, static_cast<float>(sum));
            EXPECT_FLOAT_EQ(window.sumOfSquares, static_cast<float>(squares));
        }
    }
}

TEST(MSignalWindow, SincOfThreeValues)
{
    MSignalWindow window;
    CreateSignalWindow(window, 3, kSignalWindowSinc, false);
    EXPECT_FLOAT_EQ(window.values[0], std::sin(1.0f));
    EXPECT_FLOAT_EQ(window.values[1], 1.0f);
    EXPECT_FLOAT_EQ(window.values[2], std::sin(1.0f));
}

TEST(MSignalWindow, ComplementMirrorsTheSecondHalf)
{
    for (int length : {8, 9, 2}) {
        MSignalWindow plain, complement;
        CreateSignalWindow(plain, length, kSignalWindowHann, false);
        CreateSignalWindow(complement, length, kSignalWindowHann, true);
        // The first half takes 1 minus the value half a window later. For length 9, half is 4 and
        // index 4 onward is unchanged. For length 2 the plain window is all ones, so the
        // complement starts at 0.
        const int half = length / 2;
        for (int i = 0; i < length; ++i) {
            const float expected = i < half ? 1.0f - plain.values[i + half] : plain.values[i];
            EXPECT_EQ(complement.values[i], expected) << length << " at " << i;
        }
    }
}

TEST(MSignalWindow, KaiserBetaFollowsTheAttenuation)
{
    MSignalWindow window;
    CreateSignalWindow(window, 64, kSignalWindowKaiser, false);
    EXPECT_NEAR(window.values[0], KaiserValue(0, 64, 17.77526), 1e-9);
    EXPECT_FLOAT_EQ(window.values[32], 1.0f); // the centre is length / 2
    window.kaiserAttenuation = 10.0;          // below 20 dB: beta 0
    CreateSignalWindow(window, 64, kSignalWindowKaiser, false);
    for (float value : window.values)
        EXPECT_EQ(value, 1.0f);
    // Sixty-four ones sum to 64.
    EXPECT_EQ(window.sum, 64.0f);
}

TEST(MSignalWindow, ShortWindowsStayFinite)
{
    // Windows below 3 values that IPP refuses keep their ones; a single value
    // of the types that divide by length - 1 is 1.
    for (uint32_t type = kSignalWindowRectangle; type <= kSignalWindowKaiser; ++type) {
        for (int length : {1, 2}) {
            MSignalWindow window;
            CreateSignalWindow(window, length, type, false);
            ASSERT_EQ(window.values.GetCount(), length);
            for (float value : window.values)
                EXPECT_TRUE(std::isfinite(value)) << "type " << type << ", length " << length;
            if (length == 1 && type != kSignalWindowKaiser) {
                EXPECT_EQ(window.values[0], 1.0f) << "type " << type;
            }
        }
    }
    MSignalWindow two;
    CreateSignalWindow(two, 2, kSignalWindowHann, false);
    EXPECT_EQ(two.values[0], 1.0f);
    EXPECT_EQ(two.values[1], 1.0f);
    MSignalWindow empty;
    // Length 0 gives no values and zero sums.
    CreateSignalWindow(empty, 0, kSignalWindowHann, false);
    EXPECT_EQ(empty.values.GetCount(), 0);
    EXPECT_EQ(empty.sum, 0.0f);
    EXPECT_EQ(empty.sumOfSquares, 0.0f);
}

TEST(MSignalWindow, UnknownTypeThrowsAndChangesNothing)
{
    MSignalWindow window;
    CreateSignalWindow(window, 16, kSignalWindowHann, false);
    const float sum = window.sum;
    try {
        // 9 lies outside the known types.
        CreateSignalWindow(window, 32, 9, false);
        FAIL() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), "Unknown signal window type.");
        EXPECT_EQ(exception.GetCode(), 0);
    }
    // The Hann window from before keeps its count, type and sum.
    EXPECT_EQ(window.values.GetCount(), 16);
    EXPECT_EQ(window.type, uint32_t(kSignalWindowHann));
    EXPECT_EQ(window.sum, sum);
}

} // namespace
