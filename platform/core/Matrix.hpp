#pragma once
// A 2D affine transform (a, b, c, d, tx, ty) mapping (x, y) to (a x + c y + tx, b x + d y + ty).
#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"

namespace platform {

struct Matrix {
    Float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Matrix() = default;
    Matrix(Float a_, Float b_, Float c_, Float d_, Float tx_, Float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    void identity() { *this = Matrix(); }
    // Appends a rotation by angle radians (positive turns +x toward +y); the translation turns too.
    void rotate(Float angle);
    void scale(Float sx, Float sy);
    void translate(Float dx, Float dy) {
        tx += dx;
        ty += dy;
    }
    // this = this followed by m.
    void concat(const Matrix& m);
    // Inverts in place; a singular matrix becomes the identity with the translation negated.
    void invert();
    Point transformPoint(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point deltaTransformPoint(const Point& p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }

    bool operator==(const Matrix&) const = default;
};

}  // namespace platform
