#pragma once
// The extent of a shape along an axis, as the masks' separating-axis tests compare them. Whoever
// projects a shape sets both ends; nothing keeps min ≤ max.
#include <string>

#include "platform/core/Int.hpp"

namespace com::quorvel::math {

struct Projection {
    platform::Float max = 0;
    platform::Float min = 0;

    // Touching intervals overlap.
    bool overlaps(const Projection& other) const { return !(min > other.max || other.min > max); }
    // Chooses its side by the maxima alone (equal maxima take the second): positive for disjoint
    // intervals too, so callers test overlaps() first.
    platform::Float getOverlap(const Projection& other) const {
        return max > other.max ? max - other.min : other.max - min;
    }
    // "[ min, max ]", each end as "%.15g".
    std::string toString() const;
};

}  // namespace com::quorvel::math
