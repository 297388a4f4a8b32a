/*
 * Implements the easing curves as closed-form polynomial, trigonometric, square-root and power
 * expressions of t. Most InOut variants join a compressed In half and a compressed Out half at t =
 * 0.5, where both halves give 0.5.
 */
#include "engine/Ease.hpp"

#include <cmath>

namespace com::quorvel::utils {

namespace {
// The back overshoot s, and s + 1.
constexpr Float backS = 1.70158;
constexpr Float backS1 = 2.70158;
// The bounce's arc factor: 1 / B1².
constexpr Float bounceK = 7.5625;
}  // namespace

Float Ease::quadIn(Float t) { return t * t; }
// Expands 1 - (1 - t)², so quadOut(0.5) = 0.75.
Float Ease::quadOut(Float t) { return -t * (t - 2); }
Float Ease::quadInOut(Float t) {
    // Both branches meet at 0.5: 0.5 * 0.5 * 2 = 0.5 and 1 - (-0.5)² * 2 = 0.5.
    if (t <= .5) return t * t * 2;
    Float u = t - 1;
    return 1 - u * u * 2;
}

Float Ease::cubeIn(Float t) { return t * t * t; }
Float Ease::cubeOut(Float t) {
    Float u = t - 1;
    return u * u * u + 1;
}
Float Ease::cubeInOut(Float t) {
    if (t <= .5) return t * t * t * 4;
    Float u = t - 1;
    return u * u * u * 4 + 1;
}

Float Ease::quartIn(Float t) { return t * t * t * t; }
Float Ease::quartOut(Float t) {
    Float u = t - 1;
    return 1 - u * u * u * u;
}
Float Ease::quartInOut(Float t) {
    if (t <= .5) return t * t * t * t * 8;
    // u is 2t - 2, so at t = 0.5 the second branch gives (1 - 1) / 2 + 0.5 = 0.5, matching the
    // first.
    Float u = t * 2 - 2;
    return (1 - u * u * u * u) / 2 + .5;
}

Float Ease::quintIn(Float t) { return t * t * t * t * t; }
Float Ease::quintOut(Float t) {
    Float u = t - 1;
    return u * u * u * u * u + 1;
}
Float Ease::quintInOut(Float t) {
    // Works on the doubled time: below 1 is the first half, and after subtracting 2 the second
    // half runs from -1 to 0.
    t *= 2;
    if (t < 1) return (t * t * t * t * t) / 2;
    t -= 2;
    return (t * t * t * t * t + 2) / 2;
}

// 1 - cos(πt/2): 0 at t = 0 and 1 at t = 1.
Float Ease::sineIn(Float t) { return -std::cos(get_PI2() * t) + 1; }
Float Ease::sineOut(Float t) { return std::sin(get_PI2() * t); }
Float Ease::sineInOut(Float t) { return -std::cos(get_PI() * t) / 2 + .5; }

// Mirrors bounceOut in both time and value.
Float Ease::bounceIn(Float t) { return 1 - bounceOut(1 - t); }
Float Ease::bounceOut(Float t) {
    // Each arc ends at 1 on its break point: bounceK * B1² is exactly 1, and at B1 the second arc
    // gives 7.5625 * (0.5 / 2.75)² + 0.75 = 0.25 + 0.75 = 1.
    if (t < B1) return bounceK * t * t;
    if (t < B2) return bounceK * (t - B3) * (t - B3) + .75;
    if (t < B4) return bounceK * (t - B5) * (t - B5) + .9375;
    return bounceK * (t - B6) * (t - B6) + .984375;
}
Float Ease::bounceInOut(Float t) {
    // The first half runs bounceIn on the doubled time, scaled into 0 … 0.5.
    if (t < .5) return (1 - bounceOut(1 - 2 * t)) / 2;
    return bounceOut(2 * t - 1) / 2 + .5;
}

// 1 - sqrt(1 - t²): a quarter circle rising slowly at first.
Float Ease::circIn(Float t) { return -(std::sqrt(1 - t * t) - 1); }
Float Ease::circOut(Float t) { return std::sqrt(1 - (t - 1) * (t - 1)); }
Float Ease::circInOut(Float t) {
    return t <= .5 ? (std::sqrt(1 - t * t * 4) - 1) / -2 : (std::sqrt(1 - (t * 2 - 2) * (t * 2 - 2)) + 1) / 2;
}

// expoIn(1) is exactly 1.
Float Ease::expoIn(Float t) { return std::pow(2.0, 10 * (t - 1)); }
// expoOut(0) is exactly 0, but expoOut(1) is 1 - 2^-10.
Float Ease::expoOut(Float t) { return -std::pow(2.0, -10 * t) + 1; }
Float Ease::expoInOut(Float t) {
    return t < .5 ? std::pow(2.0, 10 * (t * 2 - 1)) / 2 : (-std::pow(2.0, -10 * (t * 2 - 1)) + 2) / 2;
}

Float Ease::backIn(Float t) { return t * t * (backS1 * t - backS); }
Float Ease::backOut(Float t) {
    Float u = t - 1;
    return u * u * (backS1 * u + backS) + 1;
}
Float Ease::backInOut(Float t) {
    t *= 2;
    if (t < 1) return t * t * (backS1 * t - backS) / 2;
    t -= 2;
    return (t * t * (backS1 * t + backS) + 1) / 2 + .5;
}

}  // namespace com::quorvel::utils
