#pragma once
// The engine's easing functions: pure maps from progress t (normally 0 … 1) to shaped progress,
// usable as a tween's ease (&Ease::quadIn converts to an EaseFunction). None clamps its argument
// or its result: back overshoots, circ gives NaN outside [0, 1]. Never instantiated.
#include <numbers>

#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

using platform::Float;

class Ease {
public:
    Ease() = delete;

    static Float quadIn(Float t);
    static Float quadOut(Float t);
    static Float quadInOut(Float t);
    static Float cubeIn(Float t);
    static Float cubeOut(Float t);
    static Float cubeInOut(Float t);
    static Float quartIn(Float t);
    static Float quartOut(Float t);
    static Float quartInOut(Float t);
    static Float quintIn(Float t);
    static Float quintOut(Float t);
    static Float quintInOut(Float t);
    static Float sineIn(Float t);
    static Float sineOut(Float t);
    static Float sineInOut(Float t);
    static Float bounceIn(Float t);
    static Float bounceOut(Float t);
    static Float bounceInOut(Float t);
    static Float circIn(Float t);
    static Float circOut(Float t);
    static Float circInOut(Float t);
    // The exponential family does not reach 0 and 1 exactly: expoIn(0) is 2^-10.
    static Float expoIn(Float t);
    static Float expoOut(Float t);
    static Float expoInOut(Float t);
    static Float backIn(Float t);
    static Float backOut(Float t);
    static Float backInOut(Float t);

    // Break points and arc centres of the bounce, over its period of 2.75.
    static constexpr Float B1 = 1 / 2.75;
    static constexpr Float B2 = 2 / 2.75;
    static constexpr Float B3 = 1.5 / 2.75;
    static constexpr Float B4 = 2.5 / 2.75;
    static constexpr Float B5 = 2.25 / 2.75;
    static constexpr Float B6 = 2.625 / 2.75;

    static Float get_PI() { return std::numbers::pi; }
    // Half of pi: the quarter turn of the sine functions.
    static Float get_PI2() { return std::numbers::pi / 2; }
    static Float get_EL() { return 2 * std::numbers::pi / 0.45; }
};

}  // namespace com::quorvel::utils
