#include "platform/system/KeyMap.hpp"

#include <SDL.h>

#include <array>
#include <utility>

namespace platform {

namespace {

// Codes of the keys that are named by their place on the keyboard.
constexpr std::pair<SDL_Scancode, Int> kPlaced[] = {
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_LGUI, 15},
    {SDL_SCANCODE_RGUI, 15},
    {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},
    {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_1, 49},
    {SDL_SCANCODE_2, 50},
    {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52},
    {SDL_SCANCODE_5, 53},
    {SDL_SCANCODE_6, 54},
    {SDL_SCANCODE_7, 55},
    {SDL_SCANCODE_8, 56},
    {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},
    {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},
    {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},
    {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_ENTER, 108},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_COMMA, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},
    {SDL_SCANCODE_F3, 114},
    {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},
    {SDL_SCANCODE_F6, 117},
    {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120},
    {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},
    {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_F13, 124},
    {SDL_SCANCODE_F14, 125},
    {SDL_SCANCODE_F15, 126},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_NONUSHASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

// Codes of the punctuation a layout may put on a key that types a letter elsewhere.
constexpr std::pair<char, Int> kPunctuation[] = {
    {';', 186}, {'=', 187}, {',', 188},  {'-', 189}, {'.', 190},  {'/', 191},
    {'`', 192}, {'[', 219}, {'\\', 220}, {']', 221}, {'\'', 222},
};

const std::array<Int, SDL_NUM_SCANCODES>& placedCodes() {
    static const auto table = [] {
        std::array<Int, SDL_NUM_SCANCODES> t{};
        for (auto [scancode, code] : kPlaced) t[scancode] = code;
        return t;
    }();
    return table;
}

bool isLetterScancode(Int scancode) { return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z; }

}  // namespace

KeyStroke KeyMap::translate(Int scancode, Int keycode, bool shift, bool capsLock) {
    KeyStroke stroke;
    if (scancode == SDL_SCANCODE_GRAVE) {
        // The console key: the key below Escape, whatever the layout prints on it.
        stroke.keyCode = 192;
    } else if (keycode >= 'a' && keycode <= 'z') {
        stroke.keyCode = 'A' + (keycode - 'a');
        stroke.charCode = (shift != capsLock) ? stroke.keyCode : keycode;
    } else if (isLetterScancode(scancode)) {
        // A letter's place that types something else on this layout. Non-Latin letters keep the
        // place's letter, so every key stays reachable; ASCII punctuation gets its own code, so
        // no letter is reported twice.
        if (keycode >= 128 || keycode <= 0) {
            stroke.keyCode = 'A' + (scancode - SDL_SCANCODE_A);
            stroke.charCode = (shift != capsLock) ? stroke.keyCode : stroke.keyCode - 'A' + 'a';
        } else if (keycode >= '0' && keycode <= '9') {
            stroke.keyCode = keycode;
            stroke.charCode = keycode;
        } else {
            for (auto [c, code] : kPunctuation)
                if (keycode == c) stroke.keyCode = code;
        }
    } else if (scancode >= 0 && scancode < SDL_NUM_SCANCODES) {
        stroke.keyCode = placedCodes()[static_cast<size_t>(scancode)];
    }
    // Letters, digits and the space bar carry their character, so the key codes they share
    // with other keys on some platforms can never be mistaken for them.
    Int code = stroke.keyCode;
    if (code >= 48 && code <= 57) stroke.charCode = code;
    if (code >= 96 && code <= 105) stroke.charCode = code - 48;
    if (code == 32) stroke.charCode = 32;
    return stroke;
}

}  // namespace platform
