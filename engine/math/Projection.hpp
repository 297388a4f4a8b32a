#pragma once
// The extent of a shape along an axis, as the masks' separating-axis tests compare them.
#include "platform/Int.hpp"

namespace com::quorvel::math {

struct Projection {
    platform::Float max = 0;
    platform::Float min = 0;
};

}  // namespace com::quorvel::math
