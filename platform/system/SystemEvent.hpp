#pragma once
// What the window and devices report, as small structs in one variant. The SDL back end translates
// SDL events into these, the test harness injects them directly, and Application turns them into
// stage events in one place.
#include <variant>
#include <vector>

#include "platform/core/Int.hpp"

namespace platform {

struct QuitRequested {};
struct WindowResized {
    Int width;
    Int height;
};
struct FocusGained {};
struct FocusLost {};
struct MouseMoved {
    Float x;
    Float y;
};  // stage pixels

// Keys carry the engine's key codes, already translated from the device (KeyMap): letters 65-90
// as the keyboard layout places them, digits 48-57, arrows 37-40, the key below Escape 192, and
// so on. charCode is the character of a letter (its case following shift and caps lock), a digit
// or the space bar, and 0 for every other key. Auto-repeat delivers further KeyDowns.
struct KeyDown {
    Int keyCode;
    Int charCode = 0;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
};
struct KeyUp {
    Int keyCode;
    Int charCode = 0;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
};

enum class MouseButton { LEFT, MIDDLE, RIGHT };
// Buttons act at the last reported mouse position (MouseMoved).
struct MouseButtonDown {
    MouseButton button;
};
struct MouseButtonUp {
    MouseButton button;
};
// Wheel notches, positive when turned away from the user.
struct MouseWheel {
    Int delta;
};

// Fingers, in stage pixels. id is a small number that stays the finger's own while it is down;
// the lowest free one is given to a new finger.
struct TouchBegin {
    Int id;
    Float x;
    Float y;
};
struct TouchMove {
    Int id;
    Float x;
    Float y;
};
struct TouchEnd {
    Int id;
    Float x;
    Float y;
};

// Game pads. device is the pad's slot: the lowest free one when it connects, its old one when the
// same pad comes back. Axes are -1 … 1, every axis of the pad at the moment of the change.
struct JoyAxisMoved {
    Int device;
    std::vector<Float> axes;
};
struct JoyBallMoved {
    Int device;
    Int ball;
    Float x;
    Float y;
};  // relative motion
struct JoyHatMoved {
    Int device;
    Int hat;
    Float x;
    Float y;
};  // -1, 0 or 1; y is -1 up
struct JoyButtonDown {
    Int device;
    Int button;
};
struct JoyButtonUp {
    Int device;
    Int button;
};

using SystemEvent = std::variant<QuitRequested, WindowResized, FocusGained, FocusLost, MouseMoved, KeyDown, KeyUp,
                                 MouseButtonDown, MouseButtonUp, MouseWheel, TouchBegin, TouchMove, TouchEnd,
                                 JoyAxisMoved, JoyBallMoved, JoyHatMoved, JoyButtonDown, JoyButtonUp>;

}  // namespace platform
