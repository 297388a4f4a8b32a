#pragma once
#include <string>

namespace com::quorvel::utils {

// The gesture recogniser's state. MULTI_MOVE is never entered.
enum class GestureMode { READY, SINGLE_TOUCH, SINGLE_MOVE, MULTI_TOUCH, MULTI_MOVE, FINISHED };

// "GestureMode.READY" and so on.
inline std::string toString(GestureMode mode) {
    static const char* const names[] = {"READY",       "SINGLE_TOUCH", "SINGLE_MOVE",
                                        "MULTI_TOUCH", "MULTI_MOVE",   "FINISHED"};
    return std::string("GestureMode.") + names[static_cast<int>(mode)];
}

}  // namespace com::quorvel::utils
