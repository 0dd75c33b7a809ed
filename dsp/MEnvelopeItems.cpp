/*
 * Implements the envelope segment items and the curve functions they share. Each constructor fits
 * closed-form parameters from its two control points and a curvature value c. GetValue evaluates a
 * single x, and RenderDouble/RenderFloat fill n samples at x, x + dx, and so on. Polynomial items
 * evaluate each sample by Horner's rule, and the linear item steps its value. Piecewise-constant
 * items fill whole runs with ippsSet. The base Item renders by calling GetValue per sample and
 * takes slopes as one-sided difference quotients.
 */
#include "dsp/MEnvelopeItems.h"

#include "dsp/MEnvelope.h"
#include "platform/ipp/Ipp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The base slope quotients multiply by the literal 1e10, the inverse of this step, so changing one
// means changing the other.
constexpr double kSlopeStep = 1e-10;

// The vector fill of a run of one value.
void Fill(double* out, int n, double value)
{
    // Runs of zero or negative length write nothing and make no ippsSet call.
    if (n > 0)
        ippsSet_64f(value, out, n);
}

void Fill(float* out, int n, double value)
{
    // The value is narrowed to float once, and every sample of the run gets that same float.
    if (n > 0)
        ippsSet_32f(static_cast<float>(value), out, n);
}

// Values at x, x + dx, ... of f, x advanced by adding dx.
template <typename T, typename F>
void RenderEach(T* out, int n, double x, double dx, F f)
{
    // x is accumulated rather than computed as x + i * dx, so rounding in dx adds up over long
    // runs.
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<T>(f(x));
        x += dx;
    }
}

// Runs of a piecewise-constant item: value(j) over the pieces of the given
// width from px on. A sample on a piece's end still takes that piece.
template <typename T, typename Value>
void RenderRuns(T* out, int n, double x, double dx, double px, double width, double inverseWidth, Value value)
{
    while (n > 0) {
        // j is the index of the piece holding x, counted from px; for example px = 0, width 0.25
        // and x = 0.6 give j = 2.
        const double j = std::trunc((x - px) * inverseWidth);
        int k = n;
        // This counts the samples up to and including the piece's end. With x = 0.6, dx = 0.1 and
        // end 0.75, (0.15 / 0.1) truncates to 1, plus 1 gives 2 samples (0.6, 0.7).
        const double through = std::trunc(((j + 1) * width + px - x) / dx) + 1;
        if (through < n)
            k = through < 1 ? 1 : static_cast<int>(through);
        Fill(out, k, value(j));
        x += k * dx;
        out += k;
        n -= k;
    }
}

// The periodic shapes' lower and upper level: rising for c >= -1e-20.
void Levels(MCurvePoint p, MCurvePoint q, double c, double& lo, double& hi)
{
    // c = 0 counts as rising, so lo = p.y and hi = q.y.
    if (c >= -1e-20) {
        lo = p.y;
        hi = q.y;
    } else {
        lo = q.y;
        hi = p.y;
    }
}

} // namespace

// --- Curve functions -------------------------------------------------------

void FitHermiteCubic(double x0, double y0, double s0, double x1, double y1, double s1, double coefficients[4])
{
    // The cubic is first built about x0 as y0 + s0 t + b t^2 + a t^3 with t = x - x0. b and a are
    // solved so that it meets value y1 and slope s1 at t = h.
    const double h = x1 - x0;
    const double d = y1 - y0;
    const double b = (3 * d - (2 * s0 + s1) * h) / (h * h);
    const double a = (d - b * h * h - s0 * h) / (h * h * h);
    // These lines expand the powers of (x - x0) into plain powers of x, from a3 down to a0.
    coefficients[0] = a;
    coefficients[1] = b - 3 * a * x0;
    coefficients[2] = 3 * a * x0 * x0 + s0 - 2 * b * x0;
    coefficients[3] = b * x0 * x0 + y0 - s0 * x0 - a * x0 * x0 * x0;
}

void QuarticShape(double k, double shape[5])
{
    // For k > 0, f = k t^4 + (1 - k) t, with slope 1 - k at 0 and 1 + 3k at 1. For k <= 0, f = k
    // (t - 1)^4 + (1 + k) t - k, with slope 1 - 3k at 0 and 1 + k at 1. The steep end therefore
    // moves from t = 1 to t = 0 as k changes sign.
    if (k > 0) {
        shape[0] = k;
        shape[1] = 0;
        shape[2] = 0;
        shape[3] = 1 - k;
        shape[4] = 0;
    } else {
        shape[0] = k;
        shape[1] = -4 * k;
        shape[2] = 6 * k;
        shape[3] = 1 - 3 * k;
        shape[4] = 0;
    }
}

void FitQuartic(const double shape[5], MCurvePoint p, MCurvePoint q, double coefficients[5])
{
    const double r = 1.0 / (q.x - p.x);
    const double d = q.y - p.y;
    // t4 .. t1 scale the shape by d and powers of 1 / (q.x - p.x), so the curve is p.y + sum t_i
    // (x - p.x)^i. The lines below expand it binomially. For example, the linear shape (0, 0, 0,
    // 1, 0) with p = (1, 2) and q = (3, 6) gives r = 0.5, d = 4 and t1 = 2, hence coefficients 0,
    // 0, 0, 2, 0, that is y = 2x.
    const double t4 = shape[0] * d * r * r * r * r;
    const double t3 = shape[1] * d * r * r * r;
    const double t2 = shape[2] * d * r * r;
    const double t1 = shape[3] * d * r;
    const double x0 = p.x;
    coefficients[0] = t4;
    coefficients[1] = t3 - 4 * x0 * t4;
    coefficients[2] = t2 - 3 * x0 * t3 + 6 * x0 * x0 * t4;
    coefficients[3] = t1 - 2 * x0 * t2 + 3 * x0 * x0 * t3 - 4 * x0 * x0 * x0 * t4;
    coefficients[4] = p.y + shape[4] * d - x0 * t1 + x0 * x0 * t2 - x0 * x0 * x0 * t3 + x0 * x0 * x0 * x0 * t4;
}

double EvaluatePolynomial(const double* coefficients, int degree, double x)
{
    // Horner's rule over degree + 1 coefficients, highest power first. For example, {2, 0, 1} at
    // degree 2 and x = 3 steps 2, 6, 19.
    double value = coefficients[0];
    for (int i = 1; i <= degree; ++i)
        value = value * x + coefficients[i];
    return value;
}

template <typename T>
void RenderCubic(const double coefficients[4], T* out, int n, double x, double dx)
{
    RenderEach(out, n, x, dx, [&](double at) { return EvaluatePolynomial(coefficients, 3, at); });
}

template <typename T>
void RenderQuartic(const double coefficients[5], T* out, int n, double x, double dx)
{
    RenderEach(out, n, x, dx, [&](double at) { return EvaluatePolynomial(coefficients, 4, at); });
}

void SetupQuadraticBezier(MCurvePoint p0, MCurvePoint p1, MCurvePoint p2, MBezierBlock& block)
{
    // The curve is x(t) = p0.x + 2 (p1.x - p0.x) t + ax t^2 and y(t) = p0.y + b t + a t^2.
    const double a = p0.y - 2 * p1.y + p2.y;
    const double b = 2 * (p1.y - p0.y);
    const double ax = p0.x - 2 * p1.x + p2.x;
    // The block is zeroed first, so u0, D, ax and inverseAx stay 0 in the linear branch.
    block = MBezierBlock{};
    if (std::fabs(ax) < 1e-10) {
        // x is linear in t: y is a quadratic in x.
        const double k = 1.0 / (p2.x - p0.x);
        block.linear = 1;
        block.A = a * k * k;
        block.B = b * k - 2 * a * k * k * p0.x;
        block.C = a * k * k * p0.x * p0.x - b * k * p0.x + p0.y;
        return;
    }
    block.A = a;
    block.B = b;
    block.C = p0.y;
    block.linear = 0;
    // u0, D and ax let EvaluateBezier solve x(t) = x as t = u0 + sqrt(ax x + D) / ax. D = p1.x^2 -
    // p0.x p2.x is the discriminant's constant part.
    block.u0 = (p0.x - p1.x) / ax;
    block.D = p1.x * p1.x - p0.x * p2.x;
    block.ax = ax;
    block.inverseAx = 1.0 / ax;
}

double EvaluateBezier(const MBezierBlock& block, double x)
{
    // A negative radicand, which happens for x beyond the curve's turning point, is clamped to 0
    // and yields t = u0.
    const double t = block.linear ? x : std::sqrt(std::max(0.0, block.ax * x + block.D)) * block.inverseAx + block.u0;
    return (block.A * t + block.B) * t + block.C;
}

template <typename T>
void RenderBezier(const MBezierBlock& block, T* out, int n, double x, double dx)
{
    RenderEach(out, n, x, dx, [&](double at) { return EvaluateBezier(block, at); });
}

// These explicit instantiations let the templates declared in the header link for both double and
// float output.
template void RenderCubic<double>(const double[4], double*, int, double, double);
template void RenderCubic<float>(const double[4], float*, int, double, double);
template void RenderQuartic<double>(const double[5], double*, int, double, double);
template void RenderQuartic<float>(const double[5], float*, int, double, double);
template void RenderBezier<double>(const MBezierBlock&, double*, int, double, double);
template void RenderBezier<float>(const MBezierBlock&, float*, int, double, double);

// --- Item base ---------------------------------------------------------------

void MEnvelopeComputer::Item::RenderDouble(double* out, int n, double x, double dx) const
{
    // The generic path makes one virtual GetValue call per sample; items with closed-form runs
    // override it.
    RenderEach(out, n, x, dx, [this](double at) { return GetValue(at); });
}

void MEnvelopeComputer::Item::RenderFloat(float* out, int n, double x, double dx) const
{
    RenderEach(out, n, x, dx, [this](double at) { return GetValue(at); });
}

double MEnvelopeComputer::Item::GetEndSlope(double x) const
{
    // This is a backward difference over kSlopeStep, so it only samples GetValue at and left of x.
    return (GetValue(x) - GetValue(x - kSlopeStep)) * 1e10;
}

double MEnvelopeComputer::Item::GetStartSlope(double x) const
{
    return (GetValue(x + kSlopeStep) - GetValue(x)) * 1e10;
}

// --- Items ---------------------------------------------------------------------

void MEnvelopeComputer::ItemConstant::RenderDouble(double* out, int n, double, double) const
{
    // x and dx are ignored because every sample takes v.
    Fill(out, n, v);
}

void MEnvelopeComputer::ItemConstant::RenderFloat(float* out, int n, double, double) const
{
    Fill(out, n, v);
}

MEnvelopeComputer::ItemLinear::ItemLinear(MCurvePoint p, MCurvePoint q) : Item(q.x)
{
    // The line is stored as slope and intercept in x, so evaluation needs no shift by p.x.
    a1 = (q.y - p.y) / (q.x - p.x);
    a0 = p.y - a1 * p.x;
}

void MEnvelopeComputer::ItemLinear::RenderDouble(double* out, int n, double x, double dx) const
{
    // The value is stepped by a1 * dx instead of being re-evaluated, so rounding accumulates
    // across the run.
    double value = a1 * x + a0;
    const double step = a1 * dx;
    for (int i = 0; i < n; ++i) {
        out[i] = value;
        value += step;
    }
}

void MEnvelopeComputer::ItemLinear::RenderFloat(float* out, int n, double x, double dx) const
{
    // The sum is kept in double and only each stored sample is narrowed to float.
    double value = a1 * x + a0;
    const double step = a1 * dx;
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<float>(value);
        value += step;
    }
}

MEnvelopeComputer::ItemQuadratic::ItemQuadratic(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // The start slope is the straight slope times (1 - c), and a is chosen so the curve still
    // reaches q. For example, p = (0, 0), q = (2, 4) and c = 0.5 give s = 1 and a = 0.5, so y =
    // 0.5x^2 + x, which is 4 at x = 2. c = 0 gives a = 0, a straight line.
    const double s = (dy / dx) * (1 - c);
    const double a = (dy - s * dx) / (dx * dx);
    a2 = a;
    a1 = s - 2 * a * p.x;
    a0 = a * p.x * p.x - s * p.x + p.y;
}

MEnvelopeComputer::ItemCubic::ItemCubic(MCurvePoint p, double s1, MCurvePoint q, double s2) : Item(q.x)
{
    FitHermiteCubic(p.x, p.y, s1, q.x, q.y, s2, a);
}

void MEnvelopeComputer::ItemCubic::RenderDouble(double* out, int n, double x, double dx) const
{
    RenderCubic(a, out, n, x, dx);
}

void MEnvelopeComputer::ItemCubic::RenderFloat(float* out, int n, double x, double dx) const
{
    RenderCubic(a, out, n, x, dx);
}

double MEnvelopeComputer::ItemCubic::GetEndSlope(double x) const
{
    // This is the exact derivative 3a3 x^2 + 2a2 x + a1 in Horner form, which is why the start
    // slope can reuse it.
    return (3 * a[0] * x + 2 * a[1]) * x + a[2];
}

MEnvelopeComputer::ItemFourthOrder::ItemFourthOrder(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    double shape[5];
    QuarticShape(c, shape);
    FitQuartic(shape, p, q, a);
}

void MEnvelopeComputer::ItemFourthOrder::RenderDouble(double* out, int n, double x, double dx) const
{
    RenderQuartic(a, out, n, x, dx);
}

void MEnvelopeComputer::ItemFourthOrder::RenderFloat(float* out, int n, double x, double dx) const
{
    RenderQuartic(a, out, n, x, dx);
}

double MEnvelopeComputer::ItemFourthOrder::GetEndSlope(double x) const
{
    return ((4 * a[0] * x + 3 * a[1]) * x + 2 * a[2]) * x + a[3];
}

MEnvelopeComputer::ItemDouble::ItemDouble(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    // Both halves meet at the midpoint of P and Q in x and y. The second half uses -c, so the
    // curve bends the opposite way after splitX.
    const MCurvePoint middle{(p.x + q.x) / 2, (p.y + q.y) / 2};
    double shape[5];
    QuarticShape(c, shape);
    FitQuartic(shape, p, middle, first);
    QuarticShape(-c, shape);
    FitQuartic(shape, middle, q, second);
    splitX = middle.x;
}

template <typename T>
void MEnvelopeComputer::ItemDouble::Render(T* out, int n, double x, double dx) const
{
    int k = 0;
    // k counts the samples at or before splitX. For example, x = 0, dx = 0.3 and splitX = 1 give
    // trunc(3.33) + 1 = 4 samples (0 .. 0.9) from first. A sample exactly on splitX goes to first
    // here, whereas GetValue uses second; both halves pass through the midpoint there. If splitX
    // <= x, k stays 0 and every sample comes from second.
    if (splitX > x) {
        const double through = std::trunc((splitX - x) / dx) + 1;
        k = through < n ? static_cast<int>(through) : n;
        RenderQuartic(first, out, k, x, dx);
    }
    RenderQuartic(second, out + k, n - k, x + k * dx, dx);
}

void MEnvelopeComputer::ItemDouble::RenderDouble(double* out, int n, double x, double dx) const
{
    Render(out, n, x, dx);
}

void MEnvelopeComputer::ItemDouble::RenderFloat(float* out, int n, double x, double dx) const
{
    Render(out, n, x, dx);
}

MEnvelopeComputer::ItemExponencial::ItemExponencial(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    minusPx = -p.x;
    inverseDx = 1.0 / (q.x - p.x);
    py = p.y;
    dy = q.y - p.y;
    // e = exp(3c), so c = 0 gives e = 1.
    e = std::exp(3 * c);
    inverseE = 1.0 / e;
}

double MEnvelopeComputer::ItemExponencial::GetValue(double x) const
{
    const double t = (x + minusPx) * inverseDx;
    // With t normalised to 0 .. 1, w = (1 - t^e)^(1/e). For e = 1 this gives w = 1 - t, a straight
    // line. The max keeps the base non-negative when t goes past 1.
    const double w = std::pow(std::max(0.0, 1 - std::pow(t, e)), inverseE);
    return py + dy * (1 - w);
}

MEnvelopeComputer::ItemBezier::ItemBezier(MCurvePoint p, MCurvePoint control, MCurvePoint q) : Item(q.x)
{
    SetupQuadraticBezier(p, control, q, block);
}

void MEnvelopeComputer::ItemBezier::RenderDouble(double* out, int n, double x, double dx) const
{
    RenderBezier(block, out, n, x, dx);
}

void MEnvelopeComputer::ItemBezier::RenderFloat(float* out, int n, double x, double dx) const
{
    RenderBezier(block, out, n, x, dx);
}

MEnvelopeComputer::ItemStairs::ItemStairs(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    // n stairs of width w and height step. For example, p = (0, 0), q = (1, 1) and n = 4 give w =
    // step = 0.25, and x = 0.6 then yields j = 2 and value 0.5. The top level q.y is reached only
    // at x = q.x itself, where j = n.
    const int32_t n = std::max(PeriodicShapeCount(c), 1);
    px = p.x;
    py = p.y;
    w = (q.x - p.x) / n;
    inverseW = 1.0 / w;
    step = (q.y - p.y) / n;
}

double MEnvelopeComputer::ItemStairs::GetValue(double x) const
{
    return py + std::trunc((x - px) / w) * step;
}

void MEnvelopeComputer::ItemStairs::RenderDouble(double* out, int n, double x, double dx) const
{
    RenderRuns(out, n, x, dx, px, w, inverseW, [this](double j) { return py + j * step; });
}

void MEnvelopeComputer::ItemStairs::RenderFloat(float* out, int n, double x, double dx) const
{
    RenderRuns(out, n, x, dx, px, w, inverseW, [this](double j) { return py + j * step; });
}

MEnvelopeComputer::ItemPulses::ItemPulses(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    const int32_t n = std::max(PeriodicShapeCount(c), 1);
    px = p.x;
    // h is half a pulse period, giving 2n pieces. first holds on even pieces; it is q.y for c
    // above 1e-20 and p.y when c is 0.
    h = (q.x - p.x) / (2 * n);
    inverseH = 1.0 / h;
    first = c > 1e-20 ? q.y : p.y;
    second = c > 1e-20 ? p.y : q.y;
}

double MEnvelopeComputer::ItemPulses::GetValue(double x) const
{
    return std::fmod(std::trunc((x - px) / h), 2.0) == 0 ? first : second;
}

void MEnvelopeComputer::ItemPulses::RenderDouble(double* out, int n, double x, double dx) const
{
    RenderRuns(out, n, x, dx, px, h, inverseH, [this](double j) { return std::fmod(j, 2.0) == 0 ? first : second; });
}

void MEnvelopeComputer::ItemPulses::RenderFloat(float* out, int n, double x, double dx) const
{
    RenderRuns(out, n, x, dx, px, h, inverseH, [this](double j) { return std::fmod(j, 2.0) == 0 ? first : second; });
}

MEnvelopeComputer::ItemSaw::ItemSaw(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    double hi;
    Levels(p, q, c, lo, hi);
    px = p.x;
    amplitude = hi - lo;
    // rate is the number of teeth per unit of x.
    rate = std::max(PeriodicShapeCount(c), 1) / (q.x - p.x);
}

double MEnvelopeComputer::ItemSaw::GetValue(double x) const
{
    double u = (x - px) * rate;
    // Only u above 1 wraps, so u exactly 1 (for example rate 2 at x = px + 0.5) gives hi, while
    // 1.5 wraps to 0.5.
    if (u > 1)
        u -= std::trunc(u);
    return lo + u * amplitude;
}

MEnvelopeComputer::ItemTriangles::ItemTriangles(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    double hi;
    Levels(p, q, c, lo, hi);
    px = p.x;
    amplitude = hi - lo;
    const int32_t n = PeriodicShapeCount(c);
    // w counts half-triangles per unit of x. An odd count 2n - 1 makes the shape start at lo (u =
    // 0) and end at hi (u odd). n < 1 gives a single rise.
    w = (n >= 1 ? 2 * n - 1 : 1) / (q.x - p.x);
}

double MEnvelopeComputer::ItemTriangles::GetValue(double x) const
{
    return lo + (1 - std::fabs(std::fmod((x - px) * w, 2.0) - 1)) * amplitude;
}

MEnvelopeComputer::ItemSines::ItemSines(MCurvePoint p, MCurvePoint q, double c) : Item(q.x)
{
    double lo;
    double hi;
    Levels(p, q, c, lo, hi);
    px = p.x;
    centre = (lo + hi) / 2;
    half = (hi - lo) / 2;
    const int32_t n = PeriodicShapeCount(c);
    // (2n - 1) half-cycles over the segment. Together with the -pi/2 phase this puts lo at p.x and
    // hi at q.x.
    w = (n >= 1 ? 2 * n - 1 : 1) * std::numbers::pi / (q.x - p.x);
}

double MEnvelopeComputer::ItemSines::GetValue(double x) const
{
    return centre + half * std::sin((x - px) * w - std::numbers::pi / 2);
}
