#pragma once
// Button numbers and axis indices of an Xbox pad, as the platform's joystick events report them.
// Buttons and axes are separate number spaces (Joystick::buttons keys, Joystick::axis indices).
#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

class XBOX_GAMEPAD {
public:
    XBOX_GAMEPAD() = delete;

    static constexpr platform::Int A_BUTTON = 10;
    static constexpr platform::Int B_BUTTON = 11;
    static constexpr platform::Int X_BUTTON = 12;
    static constexpr platform::Int Y_BUTTON = 13;
    static constexpr platform::Int LB_BUTTON = 8;
    static constexpr platform::Int RB_BUTTON = 9;
    static constexpr platform::Int BACK_BUTTON = 5;
    static constexpr platform::Int START_BUTTON = 4;
    static constexpr platform::Int LEFT_ANALOGUE_BUTTON = 6;
    static constexpr platform::Int RIGHT_ANALOGUE_BUTTON = 7;
    static constexpr platform::Int XBOX_BUTTON = 14;
    static constexpr platform::Int DPAD_UP = 0;
    static constexpr platform::Int DPAD_DOWN = 1;
    static constexpr platform::Int DPAD_LEFT = 2;
    static constexpr platform::Int DPAD_RIGHT = 3;

    static constexpr platform::Int LEFT_ANALOGUE_X = 0;
    static constexpr platform::Int LEFT_ANALOGUE_Y = 1;
    static constexpr platform::Int RIGHT_ANALOGUE_X = 2;
    static constexpr platform::Int RIGHT_ANALOGUE_Y = 3;
    static constexpr platform::Int LEFT_TRIGGER = 4;
    static constexpr platform::Int RIGHT_TRIGGER = 5;
};

}  // namespace com::quorvel::utils
