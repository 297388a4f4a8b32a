#pragma once
// Button numbers and axis indices of an OUYA pad, as the platform's joystick events report them.
// Buttons and axes are separate number spaces (Joystick::buttons keys, Joystick::axis indices);
// BACK_BUTTON and START_BUTTON are the same button.
#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

class OUYA_GAMEPAD {
public:
    OUYA_GAMEPAD() = delete;

    static constexpr platform::Int O_BUTTON = 0;
    static constexpr platform::Int U_BUTTON = 1;
    static constexpr platform::Int Y_BUTTON = 2;
    static constexpr platform::Int A_BUTTON = 3;
    static constexpr platform::Int LB_BUTTON = 4;
    static constexpr platform::Int RB_BUTTON = 5;
    static constexpr platform::Int BACK_BUTTON = 20;
    static constexpr platform::Int START_BUTTON = 20;
    static constexpr platform::Int LEFT_ANALOGUE_BUTTON = 6;
    static constexpr platform::Int RIGHT_ANALOGUE_BUTTON = 7;
    static constexpr platform::Int LEFT_TRIGGER_BUTTON = 12;
    static constexpr platform::Int RIGHT_TRIGGER_BUTTON = 13;
    static constexpr platform::Int DPAD_UP = 8;
    static constexpr platform::Int DPAD_DOWN = 9;
    static constexpr platform::Int DPAD_LEFT = 10;
    static constexpr platform::Int DPAD_RIGHT = 11;
    static constexpr platform::Int HOME_BUTTON = 0x1000012;

    static constexpr platform::Int LEFT_ANALOGUE_X = 0;
    static constexpr platform::Int LEFT_ANALOGUE_Y = 1;
    static constexpr platform::Int RIGHT_ANALOGUE_X = 5;
    static constexpr platform::Int RIGHT_ANALOGUE_Y = 4;
    static constexpr platform::Int LEFT_TRIGGER = 2;
    static constexpr platform::Int RIGHT_TRIGGER = 3;
};

}  // namespace com::quorvel::utils
