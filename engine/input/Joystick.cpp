/*
 * Keeps a pad's button edges and connection clock. Events set a button to PRESSED or RELEASED, and
 * the end-of-frame update turns those into ON or OFF, so an edge can be read only until the next
 * update. Each event resets _timeout, which update counts down.
 */
#include "engine/input/Joystick.hpp"

#include <cmath>

#include "engine/QVL.hpp"

namespace com::quorvel::utils {

namespace {
bool isPressed(JoyButtonState s) { return s == JoyButtonState::BUTTON_PRESSED; }
bool isReleased(JoyButtonState s) { return s == JoyButtonState::BUTTON_RELEASED; }
bool isHeld(JoyButtonState s) { return s == JoyButtonState::BUTTON_PRESSED || s == JoyButtonState::BUTTON_ON; }
}  // namespace

void Joystick::update() {
    // _timeout is never clamped, so a pad that has been silent a long time holds a large negative
    // value until set_connected(true) restores 3.
    _timeout -= QVL::elapsed;
    for (auto& [button, state] : buttons) {
        // Only the edge states change here; ON and OFF stay until the button's next event.
        if (state == JoyButtonState::BUTTON_PRESSED)
            state = JoyButtonState::BUTTON_ON;
        else if (state == JoyButtonState::BUTTON_RELEASED)
            state = JoyButtonState::BUTTON_OFF;
    }
}

bool Joystick::any(bool (*test)(JoyButtonState)) const {
    for (const auto& [button, state] : buttons)
        if (test(state)) return true;
    return false;
}

bool Joystick::is(Int button, bool (*test)(JoyButtonState)) const {
    auto it = buttons.find(button);
    return it != buttons.end() && test(it->second);
}

bool Joystick::pressed() { return any(isPressed); }
bool Joystick::pressed(Int button) { return is(button, isPressed); }
bool Joystick::released() { return any(isReleased); }
bool Joystick::released(Int button) { return is(button, isReleased); }
bool Joystick::check() { return any(isHeld); }
bool Joystick::check(Int button) { return is(button, isHeld); }

Float Joystick::getAxis(Int index) {
    // An index that is negative or past the array gives 0, as does a magnitude under 0.15; e.g.
    // 0.1 gives 0, while -0.2 stays -0.2.
    if (index < 0 || static_cast<size_t>(index) >= axis.size()) return 0;
    Float v = axis[static_cast<size_t>(index)];
    return std::abs(v) < deadZone ? 0 : v;
}

bool Joystick::get_connected() { return _timeout > 0; }

bool Joystick::set_connected(bool value) {
    _timeout = value ? 3.0 : 0.0;
    return value;
}

}  // namespace com::quorvel::utils
