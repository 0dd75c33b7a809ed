#pragma once
// The distance a delay stands for, as the track's log shows it: sound
// travels 34.32 cm per millisecond (343.2 m/s); up to 1 m in centimetres and
// inches, beyond in metres and feet. Header-only, so host tools show the
// same figures without linking the product.

struct MLogDistance {
    bool near;        // centimetres and inches
    double metric;    // cm when near, else m
    double imperial;  // inch when near, else ft
};

inline MLogDistance ComputeLogDistance(double milliseconds)
{
    const double centimetres = 34.32 * milliseconds;
    if (centimetres <= 100.0)
        return {true, centimetres, centimetres * 0.393700787};
    const double metres = centimetres * 0.01;
    return {false, metres, metres * 3.2808399};
}
