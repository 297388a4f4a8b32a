/*
 * Implements one gesture record's life: start marks it active and pressed, release marks it, and
 * update moves it on by one frame.
 */
#include "engine/input/GestureType.hpp"

#include <cmath>

#include "engine/QVL.hpp"

namespace com::quorvel::utils {

void GestureType::reset() {
    x = y = x2 = y2 = time = 0;
    active = pressed = released = false;
}

void GestureType::start(Float x_, Float y_) {
    x = x_;
    y = y_;
    x2 = y2 = magnitude = time = 0;
    active = pressed = true;
}

Float GestureType::get_distance() { return std::sqrt((x2 - x) * (x2 - x) + (y2 - y) * (y2 - y)); }

Float GestureType::get_velocity() { return time == 0 ? 0 : get_distance() / time; }

Int GestureType::get_angle() { return 0; }

void GestureType::release() { released = true; }

// A gesture started and released in the same frame keeps pressed through one update and is reset
// on the next.
void GestureType::update() {
    if (pressed)
        pressed = false;
    else if (released)
        reset();
    else if (active)
        time += QVL::elapsed;
}

}  // namespace com::quorvel::utils
