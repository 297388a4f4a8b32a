#pragma once
// Turns a physical key, as the keyboard driver reports it, into the engine's key code and a
// character code. Scancodes are USB HID usage numbers (what SDL reports as its scancodes: A is 4,
// Escape 41, the key below Escape 53); keycodes are the layout's symbol for the key (its Unicode
// character for printable keys). Letters follow the layout (the key that types "a" is A, 65,
// wherever it sits); every other key is named by its place, so the top row gives the digits 48-57
// on any layout and the key below Escape is always 192.
#include "platform/core/Int.hpp"

namespace platform {

struct KeyStroke {
    // 0 when the engine has no code for the key; such keys are not reported.
    Int keyCode = 0;
    // The letter (upper case when exactly one of shift and caps lock is on), digit or space typed,
    // else 0.
    Int charCode = 0;
};

class KeyMap {
public:
    KeyMap() = delete;
    static KeyStroke translate(Int scancode, Int keycode, bool shift, bool capsLock);
};

}  // namespace platform
