#pragma once
// A game pad's axis, ball, hat or button changing, sent to the stage. device is the pad's slot
// (see SystemEvent); id is the button, ball or hat number.
#include <vector>

#include "platform/core/Int.hpp"
#include "platform/system/Event.hpp"

namespace platform {

class JoystickEvent : public Event {
public:
    static constexpr const char* AXIS_MOVE = "axisMove";
    static constexpr const char* BALL_MOVE = "ballMove";
    static constexpr const char* BUTTON_DOWN = "buttonDown";
    static constexpr const char* BUTTON_UP = "buttonUp";
    static constexpr const char* HAT_MOVE = "hatMove";

    JoystickEvent(std::string type, Int device, Int id = 0, Float x = 0, Float y = 0)
        : Event(std::move(type)), device(device), id(id), x(x), y(y) {}

    Int device = 0;
    Int id = 0;
    // Ball: relative motion; hat: -1, 0 or 1 per direction (y is -1 up).
    Float x = 0;
    Float y = 0;
    Float z = 0;
    // Axis events: every axis of the pad, -1 … 1.
    std::vector<Float> axis;
};

}  // namespace platform
