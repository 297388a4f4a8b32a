/*
 * Implements the affine transform's in-place operations. Rotate builds a rotation and appends it
 * through concat, while scale and invert rewrite the six fields directly.
 */
#include "platform/core/Matrix.hpp"

#include <cmath>

namespace platform {

void Matrix::rotate(Float angle) {
    Float cs = std::cos(angle), sn = std::sin(angle);
    // Appended through concat, so an existing translation (10, 0) turns by π/2 to (0, 10).
    Matrix r(cs, sn, -sn, cs, 0, 0);
    concat(r);
}

// Scales tx and ty as well, which matches a scale applied after this transform.
void Matrix::scale(Float sx, Float sy) {
    a *= sx;
    c *= sx;
    tx *= sx;
    b *= sy;
    d *= sy;
    ty *= sy;
}

void Matrix::concat(const Matrix& m) {
    Matrix r;
    r.a = a * m.a + b * m.c;
    r.b = a * m.b + b * m.d;
    r.c = c * m.a + d * m.c;
    r.d = c * m.b + d * m.d;
    r.tx = tx * m.a + ty * m.c + m.tx;
    r.ty = tx * m.b + ty * m.d + m.ty;
    *this = r;
}

void Matrix::invert() {
    Float det = a * d - b * c;
    // A singular matrix has no inverse, so only the negated translation is kept.
    if (det == 0) {
        Float x = -tx, y = -ty;
        identity();
        tx = x;
        ty = y;
        return;
    }
    Matrix r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    *this = r;
}

}  // namespace platform
