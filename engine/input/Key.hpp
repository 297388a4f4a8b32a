#pragma once
// The key codes the input layer understands, and their display names. The codes are those the
// platform's keyboard events carry after Input's correction table.
#include <string>

#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

using platform::Int;

class Key {
public:
    Key() = delete;

    // Any key at all; every negative code is read this way.
    static constexpr Int ANY = -1;

    static constexpr Int LEFT = 37;
    static constexpr Int UP = 38;
    static constexpr Int RIGHT = 39;
    static constexpr Int DOWN = 40;

    static constexpr Int ENTER = 13;
    static constexpr Int COMMAND = 15;
    static constexpr Int CONTROL = 17;
    static constexpr Int SPACE = 32;
    static constexpr Int SHIFT = 16;
    static constexpr Int BACKSPACE = 8;
    static constexpr Int CAPS_LOCK = 20;
    static constexpr Int DELETE = 46;
    static constexpr Int END = 35;
    static constexpr Int ESCAPE = 27;
    static constexpr Int HOME = 36;
    static constexpr Int INSERT = 45;
    static constexpr Int TAB = 9;
    static constexpr Int PAGE_DOWN = 34;
    static constexpr Int PAGE_UP = 33;
    static constexpr Int LEFT_SQUARE_BRACKET = 219;
    static constexpr Int RIGHT_SQUARE_BRACKET = 221;
    static constexpr Int TILDE = 192;

    static constexpr Int A = 65;
    static constexpr Int B = 66;
    static constexpr Int C = 67;
    static constexpr Int D = 68;
    static constexpr Int E = 69;
    static constexpr Int F = 70;
    static constexpr Int G = 71;
    static constexpr Int H = 72;
    static constexpr Int I = 73;
    static constexpr Int J = 74;
    static constexpr Int K = 75;
    static constexpr Int L = 76;
    static constexpr Int M = 77;
    static constexpr Int N = 78;
    static constexpr Int O = 79;
    static constexpr Int P = 80;
    static constexpr Int Q = 81;
    static constexpr Int R = 82;
    static constexpr Int S = 83;
    static constexpr Int T = 84;
    static constexpr Int U = 85;
    static constexpr Int V = 86;
    static constexpr Int W = 87;
    static constexpr Int X = 88;
    static constexpr Int Y = 89;
    static constexpr Int Z = 90;

    static constexpr Int F1 = 112;
    static constexpr Int F2 = 113;
    static constexpr Int F3 = 114;
    static constexpr Int F4 = 115;
    static constexpr Int F5 = 116;
    static constexpr Int F6 = 117;
    static constexpr Int F7 = 118;
    static constexpr Int F8 = 119;
    static constexpr Int F9 = 120;
    static constexpr Int F10 = 121;
    static constexpr Int F11 = 122;
    static constexpr Int F12 = 123;
    static constexpr Int F13 = 124;
    static constexpr Int F14 = 125;
    static constexpr Int F15 = 126;

    static constexpr Int DIGIT_0 = 48;
    static constexpr Int DIGIT_1 = 49;
    static constexpr Int DIGIT_2 = 50;
    static constexpr Int DIGIT_3 = 51;
    static constexpr Int DIGIT_4 = 52;
    static constexpr Int DIGIT_5 = 53;
    static constexpr Int DIGIT_6 = 54;
    static constexpr Int DIGIT_7 = 55;
    static constexpr Int DIGIT_8 = 56;
    static constexpr Int DIGIT_9 = 57;

    static constexpr Int NUMPAD_0 = 96;
    static constexpr Int NUMPAD_1 = 97;
    static constexpr Int NUMPAD_2 = 98;
    static constexpr Int NUMPAD_3 = 99;
    static constexpr Int NUMPAD_4 = 100;
    static constexpr Int NUMPAD_5 = 101;
    static constexpr Int NUMPAD_6 = 102;
    static constexpr Int NUMPAD_7 = 103;
    static constexpr Int NUMPAD_8 = 104;
    static constexpr Int NUMPAD_9 = 105;

    static constexpr Int NUMPAD_ADD = 107;
    static constexpr Int NUMPAD_DECIMAL = 110;
    static constexpr Int NUMPAD_DIVIDE = 111;
    static constexpr Int NUMPAD_ENTER = 108;
    static constexpr Int NUMPAD_MULTIPLY = 106;
    static constexpr Int NUMPAD_SUBTRACT = 109;

    // A display name for the key: letters and digits as themselves, "F1" … "F15", "NUMPAD 0" …,
    // words for the editing and arrow keys ("PAGE UP", "CAPS LOCK"), "~", "{" and "}" for the
    // console and bracket keys, "" for ANY. Any other code from 0 to 255 gives the character of
    // that code (UTF-8); codes outside that range give "".
    static std::string nameOfKey(Int key);
};

}  // namespace com::quorvel::utils
