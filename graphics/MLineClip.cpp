#include "graphics/MLineClip.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// a * b / c as the real clip forms it; where the product alone leaves the double
// range (ends near 1e300), the quotient is taken first: |b| <= |c| there, so
// the result stays finite.
double Portion(double a, double b, double c)
{
    const double product = a * b / c;
    return std::isfinite(product) ? product : a * (b / c);
}

template <typename T>
int32_t Outcode(const MRectT<T>& rect, T x, T y)
{
    return (x < rect.x1 ? 1 : 0) | (x > rect.x2 ? 2 : 0) | (y < rect.y1 ? 4 : 0) | (y > rect.y2 ? 8 : 0);
}

// Ends so far apart that their difference leaves the double range give no
// finite cut: such a segment counts as invisible.
bool Finite(const MVector2DT<double>& p1, const MVector2DT<double>& p2)
{
    return std::isfinite(p1.x) && std::isfinite(p1.y) && std::isfinite(p2.x) && std::isfinite(p2.y);
}

}  // namespace

bool ClipIntLineToRect(const MRectT<int>& rect, MVector2DT<int>& p1, MVector2DT<int>& p2) noexcept
{
    if (rect.IsEmpty())
        return false;
    if (p1.x > p2.x)
        std::swap(p1, p2);
    const MRectT<int64_t> r(rect.x1, rect.y1, rect.x2, rect.y2);
    int64_t x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const int32_t o1 = Outcode(r, x1, y1), o2 = Outcode(r, x2, y2);
    if (o1 & o2)
        return false;
    const int32_t u = o1 | o2;
    // Differences reach 2^32, their products 2^64: formed in 128 bits.
    const auto portion = [](int64_t a, int64_t b, int64_t c) { return int64_t(__int128(a) * b / c); };
    if (u & 1) {
        y1 = y1 + portion(y2 - y1, r.x1 - x1, x2 - x1);
        x1 = r.x1;
    }
    if (u & 2) {
        y2 = y2 - portion(y2 - y1, x2 - r.x2, x2 - x1);
        x2 = r.x2;
    }
    const int32_t n1 = Outcode(r, x1, y1), n2 = Outcode(r, x2, y2);
    bool visible = (n1 & n2) == 0;
    if (visible && ((n1 | n2) & 4)) {
        if (y1 < r.y1) {
            x1 = x1 + portion(x2 - x1, r.y1 - y1, y2 - y1);
            y1 = r.y1;
        } else {
            x2 = x2 + portion(r.y1 - y2, x2 - x1, y2 - y1);
            y2 = r.y1;
        }
    }
    if (visible && ((n1 | n2) & 8)) {
        if (y1 > r.y2) {
            x1 = x1 - portion(x2 - x1, y1 - r.y2, y2 - y1);
            y1 = r.y2;
        } else {
            x2 = x2 - portion(x2 - x1, y2 - r.y2, y2 - y1);
            y2 = r.y2;
        }
    }
    // Each new coordinate lies between the old ends: it fits an int.
    p1 = {int(x1), int(y1)};
    p2 = {int(x2), int(y2)};
    return visible;
}

bool ClipLineToRect(const MRectT<double>& rect, MVector2DT<double>& p1, MVector2DT<double>& p2) noexcept
{
    if (!(rect.x1 <= rect.x2 && rect.y1 <= rect.y2))
        return false;
    if (!Finite(p1, p2))
        return false;
    if (p1.x > p2.x)
        std::swap(p1, p2);
    const int32_t o1 = Outcode(rect, p1.x, p1.y), o2 = Outcode(rect, p2.x, p2.y);
    if (o1 & o2)
        return false;
    const int32_t u = o1 | o2;
    if (u & 1) {
        p1.y = p1.y + Portion(p2.y - p1.y, rect.x1 - p1.x, p2.x - p1.x);
        p1.x = rect.x1;
    }
    if (u & 2) {
        p2.y = p2.y - Portion(p2.y - p1.y, p2.x - rect.x2, p2.x - p1.x);
        p2.x = rect.x2;
    }
    const int32_t n1 = Outcode(rect, p1.x, p1.y), n2 = Outcode(rect, p2.x, p2.y);
    if (n1 & n2)
        return false;
    if (p1.y < rect.y1) {
        p1.x = Portion(p2.x - p1.x, rect.y1 - p1.y, p2.y - p1.y) + p1.x;
        p1.y = rect.y1;
    } else if (p2.y < rect.y1) {
        p2.x = Portion(p2.x - p1.x, rect.y1 - p2.y, p2.y - p1.y) + p2.x;
        p2.y = rect.y1;
    }
    if ((n1 | n2) < 8)
        return Finite(p1, p2);
    if (p1.y > rect.y2) {
        p1.x = p1.x - Portion(p2.x - p1.x, p1.y - rect.y2, p2.y - p1.y);
        p1.y = rect.y2;
    } else {
        p2.x = p2.x - Portion(p2.x - p1.x, p2.y - rect.y2, p2.y - p1.y);
        p2.y = rect.y2;
    }
    return Finite(p1, p2);
}
