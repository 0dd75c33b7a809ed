/*
 * Builds window-function tables. CreateSignalWindow checks the type and sizes the array. It fills
 * the array by a formula in double precision, by an IPP in-place window applied to ones, or by the
 * Kaiser series. It may then replace the first half with complements of the second half, and it
 * stores the sum and sum of squares. The Kaiser fill reads kaiserAttenuation from the window, so
 * that field must be set before the call.
 */
#include "dsp/MSignalWindow.h"

#include "core/MException.h"
#include "platform/ipp/Ipp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {


// The modified Bessel function I0 by its power series, stopped once a term
// adds less than 1e-8 of the sum, after at most 25 terms.
double BesselI0(double x)
{
    const double half = x / 2.0;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 25; ++k) {
        term *= half / k;
        const double square = term * term;
        sum += square;
        if (square < 1e-8 * sum)
            break;
    }
    return sum;
}

// Below 20 dB beta is 0 and every Kaiser value is 1; the default 170 dB gives 0.1102 × 161.3 ≈
// 17.78.
double KaiserBeta(double attenuation)
{
    return attenuation < 20.0 ? 0.0 : 0.1102 * (attenuation - 8.7);
}

// Fills values[n] = formula(n, M) in double precision. The formulas divide by
// M, which a one-value window lacks: its single value is 1.
template <typename Formula>
void Fill(float* values, int32_t length, Formula formula)
{
    const double m = length - 1;
    if (length == 1) {
        values[0] = 1.0f;
        return;
    }
    for (int32_t n = 0; n < length; ++n)
        values[n] = static_cast<float>(formula(n, m));
}

void FillKaiser(float* values, int32_t length, double attenuation)
{
    const double beta = KaiserBeta(attenuation);
    const double scale = 1.0 / BesselI0(beta);
    const double centre = length / 2.0;
    for (int32_t n = 0; n < length; ++n) {
        // r is -0.5 at n = 0, where the table holds 1 / I0(beta), and 0 at n = length / 2 (even
        // lengths only), where it holds 1. Length 4 gives r = -0.5, -0.25, 0, 0.25, so the table
        // is not symmetric, and a one-value table holds 1 / I0(beta).
        const double r = (n - centre) / length;
        values[n] = static_cast<float>(BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - 4.0 * r * r))) * scale);
    }
}

void ApplyIppWindow(float* values, int32_t length, IppStatus (*window)(Ipp32f*, int))
{
    // The IPP routine multiplies in place, so starting from ones leaves the window itself.
    std::fill(values, values + length, 1.0f);
    window(values, length); // below 3 values IPP refuses and the ones stay
}

} // namespace

void CreateSignalWindow(MSignalWindow& window, int32_t length, uint32_t type, bool complement)
{
    // Checked before any field changes, so an unknown type leaves the window as it was.
    if (type > kSignalWindowKaiser)
        MThrowUntranslated("Unknown signal window type.");
    length = std::max(length, 0);
    window.values.SetCount(length);
    window.type = type;
    window.length = length;
    float* values = window.values.GetData();
    if (length > 0) {
        switch (static_cast<MSignalWindowType>(type)) {
        case kSignalWindowRectangle:
            std::fill(values, values + length, 1.0f);
            break;
        case kSignalWindowHamming:
            Fill(values, length, [](int32_t n, double m) { return 0.53836 - 0.46164 * std::cos(2.0 * std::numbers::pi * n / m); });
            break;
        case kSignalWindowHann:
            ApplyIppWindow(values, length, ippsWinHann_32f_I);
            break;
        case kSignalWindowBlackman:
            ApplyIppWindow(values, length, ippsWinBlackmanStd_32f_I);
            break;
        case kSignalWindowSine:
            Fill(values, length, [](int32_t n, double m) { return std::sin(std::numbers::pi * n / m); });
            break;
        case kSignalWindowSinc:
            Fill(values, length, [](int32_t n, double m) {
                // x runs from -1 to 1, so the ends are sin(1) ≈ 0.841; an even M puts x = 0
                // exactly at n = M / 2.
                const double x = 2.0 * n / m - 1.0;
                return std::abs(x) < 1e-20 ? 1.0 : std::sin(x) / x;
            });
            break;
        case kSignalWindowBartlett:
            ApplyIppWindow(values, length, ippsWinBartlett_32f_I);
            break;
        case kSignalWindowGaussian:
            Fill(values, length, [](int32_t n, double m) {
                const double centre = m / 2.0;
                // The ends sit at z = ±2.5 and take exp(-3.125) ≈ 0.044.
                const double z = (n - centre) / (0.4 * centre);
                return std::exp(-0.5 * z * z);
            });
            break;
        case kSignalWindowKaiser:
            FillKaiser(values, length, window.kaiserAttenuation);
            break;
        }
    }
    // Reads only indices from half up, which the loop never writes; length 5 turns values 0 and 1
    // into 1 - values 2 and 3.
    if (complement && length >= 2) {
        const int32_t half = length / 2;
        for (int32_t i = 0; i < half; ++i)
            values[i] = 1.0f - values[i + half];
    }
    window.sum = 0.0f;
    window.sumOfSquares = 0.0f;
    if (length > 0) {
        ippsSum_32f(values, length, &window.sum, ippAlgHintNone);
        ippsDotProd_32f(values, values, length, &window.sumOfSquares);
    }
}
