#pragma once
// Button numbers and axis indices of a PS3 pad, as the platform's joystick events report them.
// Buttons and axes are separate number spaces (Joystick::buttons keys, Joystick::axis indices).
#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

class PS3_GAMEPAD {
public:
    PS3_GAMEPAD() = delete;

    static constexpr platform::Int TRIANGLE_BUTTON = 12;
    static constexpr platform::Int CIRCLE_BUTTON = 13;
    static constexpr platform::Int X_BUTTON = 14;
    static constexpr platform::Int SQUARE_BUTTON = 15;
    static constexpr platform::Int L1_BUTTON = 10;
    static constexpr platform::Int R1_BUTTON = 11;
    static constexpr platform::Int L2_BUTTON = 8;
    static constexpr platform::Int R2_BUTTON = 9;
    static constexpr platform::Int SELECT_BUTTON = 0;
    static constexpr platform::Int START_BUTTON = 3;
    static constexpr platform::Int PS_BUTTON = 16;
    static constexpr platform::Int LEFT_ANALOGUE_BUTTON = 1;
    static constexpr platform::Int RIGHT_ANALOGUE_BUTTON = 2;
    static constexpr platform::Int DPAD_UP = 4;
    static constexpr platform::Int DPAD_DOWN = 6;
    static constexpr platform::Int DPAD_LEFT = 7;
    static constexpr platform::Int DPAD_RIGHT = 5;

    static constexpr platform::Int LEFT_ANALOGUE_X = 0;
    static constexpr platform::Int LEFT_ANALOGUE_Y = 1;
    static constexpr platform::Int TRIANGLE_BUTTON_PRESSURE = 16;
    static constexpr platform::Int CIRCLE_BUTTON_PRESSURE = 17;
    static constexpr platform::Int X_BUTTON_PRESSURE = 18;
    static constexpr platform::Int SQUARE_BUTTON_PRESSURE = 19;
};

}  // namespace com::quorvel::utils
