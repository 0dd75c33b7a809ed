#pragma once

// The framework's plain geometry values: a point or size, and a rectangle
// whose four sides are all inclusive ((0, 0, -1, -1) holds nothing).

template <typename T>
struct MVector2DT {
    T x{};
    T y{};

    constexpr MVector2DT() = default;
    constexpr MVector2DT(T xValue, T yValue) : x(xValue), y(yValue) {}

    friend constexpr MVector2DT operator+(MVector2DT a, MVector2DT b) { return {T(a.x + b.x), T(a.y + b.y)}; }
    friend constexpr MVector2DT operator-(MVector2DT a, MVector2DT b) { return {T(a.x - b.x), T(a.y - b.y)}; }
    constexpr MVector2DT& operator+=(MVector2DT other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    friend constexpr bool operator==(MVector2DT a, MVector2DT b) { return a.x == b.x && a.y == b.y; }
};

template <typename T>
struct MRectT {
    T x1{};
    T y1{};
    T x2{};
    T y2{};

    constexpr MRectT() = default;
    constexpr MRectT(T left, T top, T right, T bottom) : x1(left), y1(top), x2(right), y2(bottom) {}

    // True when right < left or bottom < top.
    constexpr bool IsEmpty() const { return x2 < x1 || y2 < y1; }
    // The rectangle moved by the vector.
    constexpr MRectT Offset(MVector2DT<T> by) const { return {T(x1 + by.x), T(y1 + by.y), T(x2 + by.x), T(y2 + by.y)}; }
    friend constexpr bool operator==(const MRectT& a, const MRectT& b)
    {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    }
};
