/*
 * Computes a point's length, rescales it to a given length, and measures two points' distance as
 * the length of their difference.
 */
#include "platform/core/Point.hpp"

#include <cmath>

namespace platform {

Float Point::get_length() const { return std::sqrt(x * x + y * y); }

void Point::normalize(Float thickness) {
    Float length = get_length();
    if (length == 0) return;
    Float factor = thickness / length;
    x *= factor;
    y *= factor;
}

Float Point::distance(const Point& a, const Point& b) { return a.subtract(b).get_length(); }

}  // namespace platform
