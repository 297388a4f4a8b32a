/*
 * Checks KeyMap::translate against a table of keys, each giving a physical position, the character
 * the layout puts on it and the shift and caps lock states, with the engine key code and character
 * code expected back. SCOPED_TRACE labels each failure with the row's description.
 */
#include <gtest/gtest.h>

#include "platform/system/KeyMap.hpp"

using platform::Int;
using platform::KeyMap;

namespace {

// Scancodes are USB HID usage numbers; keycodes the character the layout puts on the key.
struct Case {
    const char* what;
    Int scancode;
    Int keycode;
    bool shift;
    bool caps;
    // Expected engine key code; 0 when the key has none, as for F16, scancode 0 or a scancode
    // beyond the table.
    Int keyCode;
    // Expected character; 0 for keys that type none of their own, such as the arrows or the key
    // below Escape.
    Int charCode;
};

// Traced: shift alone or caps lock alone turns 'a' into 'A', and both together give 'a' again; a
// letter takes that letter's key code wherever it sits, as AZERTY's key at Q gives 65, while a
// non-letter such as ',' gets 188 and no character.
const Case kCases[] = {
    {"a on a US layout", 4, 'a', false, false, 65, 'a'},
    {"a with shift", 4, 'a', true, false, 65, 'A'},
    {"a with caps lock", 4, 'a', false, true, 65, 'A'},
    {"a with shift and caps lock", 4, 'a', true, true, 65, 'a'},
    {"AZERTY: the key at Q types a, so it is A", 20, 'a', false, false, 65, 'a'},
    {"AZERTY: the key at A types q, so it is Q", 4, 'q', false, false, 81, 'q'},
    {"AZERTY: the key at ; types m, so it is M", 51, 'm', false, false, 77, 'm'},
    {"AZERTY: the key at M types , and is no second M", 16, ',', false, false, 188, 0},
    {"Cyrillic layout: a letter's place keeps its letter", 9, 0x430, false, false, 70, 'f'},
    {"AZERTY digit row: the key at 1 is DIGIT_1 though it types &", 30, '&', false, false, 49, '1'},
    {"0 at the end of the digit row", 39, '0', false, false, 48, '0'},
    {"key below Escape on US", 53, '`', false, false, 192, 0},
    {"key below Escape on AZERTY", 53, 0xB2, false, false, 192, 0},
    {"space", 44, ' ', false, false, 32, 32},
    {"escape", 41, 27, false, false, 27, 0},
    {"return", 40, 13, false, false, 13, 0},
    {"backspace", 42, 8, false, false, 8, 0},
    {"left arrow", 80, 0, false, false, 37, 0},
    {"up arrow", 82, 0, false, false, 38, 0},
    {"right arrow", 79, 0, false, false, 39, 0},
    {"down arrow", 81, 0, false, false, 40, 0},
    {"F1", 58, 0, false, false, 112, 0},
    {"F12", 69, 0, false, false, 123, 0},
    {"F13", 104, 0, false, false, 124, 0},
    {"F15", 106, 0, false, false, 126, 0},
    {"numpad 0", 98, 0, false, false, 96, '0'},
    {"numpad 1 (SDL's own code for it would be 'a')", 89, 0, false, false, 97, '1'},
    {"numpad enter", 88, 0, false, false, 108, 0},
    {"numpad decimal", 99, 0, false, false, 110, 0},
    {"left shift", 225, 0, false, false, 16, 0},
    {"right control", 228, 0, false, false, 17, 0},
    {"caps lock", 57, 0, false, false, 20, 0},
    {"left bracket", 47, '[', false, false, 219, 0},
    {"right bracket", 48, ']', false, false, 221, 0},
    {"delete", 76, 127, false, false, 46, 0},
    {"F16 has no code", 107, 0, false, false, 0, 0},
    {"scancode 0 has no code", 0, 0, false, false, 0, 0},
    {"a scancode past SDL's table", 100000, 0, false, false, 0, 0},
};

TEST(KeyMap, TranslatesKeysToEngineCodes) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto stroke = KeyMap::translate(c.scancode, c.keycode, c.shift, c.caps);
        EXPECT_EQ(stroke.keyCode, c.keyCode);
        EXPECT_EQ(stroke.charCode, c.charCode);
    }
}

}  // namespace
