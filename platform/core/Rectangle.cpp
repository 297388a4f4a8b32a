/*
 * Computes the overlap from the larger left and top edges and the smaller right and bottom edges
 * of the two rectangles.
 */
#include "platform/core/Rectangle.hpp"

#include <algorithm>

namespace platform {

Rectangle Rectangle::intersection(const Rectangle& o) const {
    Float l = std::max(x, o.x);
    Float t = std::max(y, o.y);
    Float r = std::min(right(), o.right());
    Float b = std::min(bottom(), o.bottom());
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
}

}  // namespace platform
