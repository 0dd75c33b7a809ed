#pragma once
// The segment items of the envelope computer and the curve functions that
// fit and evaluate their polynomials and Bezier curves. Polynomials are held
// expanded in powers of x, so evaluating needs no shift of origin.

#include "dsp/MEnvelopeComputer.h"

// A control point as the items see it.
struct MCurvePoint {
    double x;
    double y;
};

// Coefficients a3 .. a0 of the cubic through (x0, y0) with slope s0 and
// (x1, y1) with slope s1.
void FitHermiteCubic(double x0, double y0, double s0, double x1, double y1, double s1, double coefficients[4]);
// The quartic P.y + (Q.y - P.y) f((x - P.x) / (Q.x - P.x)) expanded in powers
// of x, for the shape f given as a4 .. a0 on [0, 1].
void FitQuartic(const double shape[5], MCurvePoint p, MCurvePoint q, double coefficients[5]);
// The quartic shape of curvature k: f(0) = 0, f(1) = 1.
void QuarticShape(double k, double shape[5]);
double EvaluatePolynomial(const double* coefficients, int degree, double x);
template <typename T>
void RenderCubic(const double coefficients[4], T* out, int n, double x, double dx);
template <typename T>
void RenderQuartic(const double coefficients[5], T* out, int n, double x, double dx);

// A quadratic Bezier from P0 over P1 to P2 as a function of x.
struct MBezierBlock {
    double A, B, C;
    int32_t linear;
    double u0, D, ax, inverseAx;
};
void SetupQuadraticBezier(MCurvePoint p0, MCurvePoint p1, MCurvePoint p2, MBezierBlock& block);
double EvaluateBezier(const MBezierBlock& block, double x);
template <typename T>
void RenderBezier(const MBezierBlock& block, T* out, int n, double x, double dx);

class MEnvelopeComputer::ItemConstant final : public Item {
public:
    ItemConstant(double itemEnd, double value) : Item(itemEnd), v(value) {}
    Item* Clone() const override { return new ItemConstant(*this); }
    double GetValue(double) const override { return v; }
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;
    double GetEndSlope(double) const override { return 0; }
    double GetStartSlope(double) const override { return 0; }

    double v;
};

class MEnvelopeComputer::ItemLinear final : public Item {
public:
    ItemLinear(MCurvePoint p, MCurvePoint q);
    Item* Clone() const override { return new ItemLinear(*this); }
    double GetValue(double x) const override { return a1 * x + a0; }
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;
    double GetEndSlope(double) const override { return a1; }
    double GetStartSlope(double) const override { return a1; }

    double a0, a1;
};

class MEnvelopeComputer::ItemQuadratic final : public Item {
public:
    // "Mode 1": starts at P with (1 - c) times the straight slope, ends at Q.
    ItemQuadratic(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemQuadratic(*this); }
    double GetValue(double x) const override { return (a2 * x + a1) * x + a0; }
    double GetEndSlope(double x) const override { return 2 * a2 * x + a1; }
    double GetStartSlope(double x) const override { return 2 * a2 * x + a1; }

    double a2, a1, a0;
};

class MEnvelopeComputer::ItemCubic final : public Item {
public:
    // The Hermite cubic from P with slope s1 to Q with slope s2.
    ItemCubic(MCurvePoint p, double s1, MCurvePoint q, double s2);
    Item* Clone() const override { return new ItemCubic(*this); }
    double GetValue(double x) const override { return EvaluatePolynomial(a, 3, x); }
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;
    double GetEndSlope(double x) const override;
    double GetStartSlope(double x) const override { return GetEndSlope(x); }

    double a[4]; // a3 .. a0
};

class MEnvelopeComputer::ItemFourthOrder final : public Item {
public:
    // "Mode 2": the quartic shape of curvature c from P to Q.
    ItemFourthOrder(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemFourthOrder(*this); }
    double GetValue(double x) const override { return EvaluatePolynomial(a, 4, x); }
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;
    double GetEndSlope(double x) const override;
    double GetStartSlope(double x) const override { return GetEndSlope(x); }

    double a[5]; // a4 .. a0
};

class MEnvelopeComputer::ItemDouble final : public Item {
public:
    // "Double 1": curvature c up to the middle of P..Q, then -c.
    ItemDouble(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemDouble(*this); }
    double GetValue(double x) const override { return EvaluatePolynomial(x < splitX ? first : second, 4, x); }
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;

    double first[5];
    double second[5];
    double splitX;

private:
    template <typename T>
    void Render(T* out, int n, double x, double dx) const;
};

class MEnvelopeComputer::ItemExponencial final : public Item {
public:
    // "Mode 3": the power curve of exponent exp(3c).
    ItemExponencial(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemExponencial(*this); }
    double GetValue(double x) const override;

    double minusPx, inverseDx, py, dy, e, inverseE;
};

class MEnvelopeComputer::ItemBezier final : public Item {
public:
    // "Free 1" and smoothed corners: from P over the control point to Q.
    ItemBezier(MCurvePoint p, MCurvePoint control, MCurvePoint q);
    Item* Clone() const override { return new ItemBezier(*this); }
    double GetValue(double x) const override { return EvaluateBezier(block, x); }
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;

    MBezierBlock block;
};

class MEnvelopeComputer::ItemStairs final : public Item {
public:
    ItemStairs(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemStairs(*this); }
    double GetValue(double x) const override;
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;
    double GetEndSlope(double) const override { return 0; }
    double GetStartSlope(double) const override { return 0; }

    double px, py, w, inverseW, step;
};

class MEnvelopeComputer::ItemPulses final : public Item {
public:
    ItemPulses(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemPulses(*this); }
    double GetValue(double x) const override;
    void RenderDouble(double* out, int n, double x, double dx) const override;
    void RenderFloat(float* out, int n, double x, double dx) const override;
    double GetEndSlope(double) const override { return 0; }
    double GetStartSlope(double) const override { return 0; }

    double px, first, second, h, inverseH;
};

class MEnvelopeComputer::ItemSaw final : public Item {
public:
    ItemSaw(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemSaw(*this); }
    double GetValue(double x) const override;

    double px, lo, amplitude, rate;
};

class MEnvelopeComputer::ItemTriangles final : public Item {
public:
    ItemTriangles(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemTriangles(*this); }
    double GetValue(double x) const override;

    double px, lo, amplitude, w;
};

class MEnvelopeComputer::ItemSines final : public Item {
public:
    ItemSines(MCurvePoint p, MCurvePoint q, double c);
    Item* Clone() const override { return new ItemSines(*this); }
    double GetValue(double x) const override;

    double px, centre, half, w;
};
