/*
 * Prints a projection as its two ends, minimum first, through the platform's float formatting.
 */
#include "engine/math/Projection.hpp"

#include "platform/system/Trace.hpp"

namespace com::quorvel::math {

std::string Projection::toString() const {
    return "[ " + platform::floatToString(min) + ", " + platform::floatToString(max) + " ]";
}

}  // namespace com::quorvel::math
