#pragma once
// Per-frame input state fed by the stage's keyboard, mouse, touch and pad events and polled by the
// game and the console: keys held, pressed and released this frame, the text typed, the three
// mouse buttons and the wheel, the touches and the pads, and named inputs. The platform's events
// only change the state between frames; update() ends each frame, so a press or release is seen
// in exactly one frame. Static service class; main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/InputType.hpp"
#include "platform/core/Int.hpp"

namespace platform {
class Event;
class JoystickEvent;
class KeyboardEvent;
class MouseEvent;
class TouchEvent;
}  // namespace platform

namespace com::quorvel::utils {

using platform::Float;
using platform::Int;

class Joystick;
class Touch;

class Input {
public:
    Input() = delete;

    // Letters, digits and blanks typed so far, in the case shift and caps lock give; BACKSPACE
    // deletes. Grows to at most kKeyStringMax + 1 characters, dropping the oldest.
    static inline std::string keyString;
    // The corrected code of the latest key-down (auto-repeat included).
    static inline Int lastKey = 0;
    static inline bool mouseDown = false, mouseUp = false, mousePressed = false, mouseReleased = false;
    static inline bool rightMouseDown = false, rightMouseUp = false, rightMousePressed = false,
                       rightMouseReleased = false;
    static inline bool middleMouseDown = false, middleMouseUp = false, middleMousePressed = false,
                       middleMouseReleased = false;
    // A wheel delta is waiting to be read (get_mouseWheelDelta).
    static inline bool mouseWheel = false;
    // Whether the platform reports touches; set by enable.
    static inline bool multiTouchSupported = false;
    static constexpr Int kKeyStringMax = 100;

    // --- queries ---------------------------------------------------------------------------------
    // The key, or any key bound to the name, is held. Unbound names answer false; a negative code
    // means any key.
    static bool check(const InputType& input);
    // ... went down this frame.
    static bool pressed(const InputType& input);
    // ... went up this frame.
    static bool released(const InputType& input);
    // Binds the name to the key codes, replacing an earlier binding; negative codes mean any key.
    static void define(const std::string& name, std::vector<Int> keys);

    // The mouse over the screen, in game pixels (the screen's own mouse position).
    static Int get_mouseX();
    static Int get_mouseY();
    // The stage's mouse position minus the screen's offset, truncated, unscaled.
    static Int get_mouseStageX();
    static Int get_mouseStageY();
    // The last wheel delta, to the first reader only: later reads give 0 until the next wheel
    // event. Frames do not clear it.
    static Int get_mouseWheelDelta();
    static std::map<Int, std::shared_ptr<Touch>>& get_touches() { return _touches; }
    static std::vector<Int>& get_touchOrder() { return _touchOrder; }
    // The number of pads that count as connected.
    static Int get_joysticks();
    // The pad of a device id, created on first use; never null.
    static std::shared_ptr<Joystick> joystick(Int id);
    // Calls back once with each current touch.
    static void touchPoints(const std::function<void(Touch&)>& touchCallback);

    // --- frame -----------------------------------------------------------------------------------
    // Registers the listeners on QVL::stage and fills the correction table. Does nothing when
    // already enabled or when there is no stage. The engine calls it once, when it is on the stage.
    static void enable();
    // Ends the input frame: forgets this frame's presses and releases and mouse marks, updates
    // the pads, the touches and (when on) the gestures, and drops released touches. The engine
    // calls it once per frame, after the scene and the console, also while paused.
    static void update();

    // --- listeners -------------------------------------------------------------------------------
    // The event's key code after the correction table; -1 means the event is to be ignored.
    static Int keyCode(const platform::KeyboardEvent& e);
    static void onKeyDown(platform::KeyboardEvent& e);
    static void onKeyUp(platform::KeyboardEvent& e);
    static void onMouseDown(platform::Event& e);
    static void onMouseUp(platform::Event& e);
    static void onMouseWheel(platform::MouseEvent& e);
    static void onMiddleMouseDown(platform::Event& e);
    static void onMiddleMouseUp(platform::Event& e);
    static void onRightMouseDown(platform::Event& e);
    static void onRightMouseUp(platform::Event& e);
    static void onTouchBegin(platform::TouchEvent& e);
    static void onTouchMove(platform::TouchEvent& e);
    static void onTouchEnd(platform::TouchEvent& e);
    static void onJoyAxisMove(platform::JoystickEvent& e);
    static void onJoyBallMove(platform::JoystickEvent& e);
    static void onJoyButtonDown(platform::JoystickEvent& e);
    static void onJoyButtonUp(platform::JoystickEvent& e);
    static void onJoyHatMove(platform::JoystickEvent& e);

    static bool enabled() { return _enabled; }
    static void resetStatics();

    // --- state -----------------------------------------------------------------------------------
    static inline bool _enabled = false;
    // Held (true) or released (false) per key code; codes never seen are absent.
    static inline std::unordered_map<Int, bool> _key;
    static inline Int _keyNum = 0;
    // This frame's presses (releases) in slots 0 … _pressNum − 1; later slots hold -1. Never
    // shrunk, so ending a frame allocates nothing.
    static inline std::vector<Int> _press;
    static inline Int _pressNum = 0;
    static inline std::vector<Int> _release;
    static inline Int _releaseNum = 0;
    static inline Int _mouseWheelDelta = 0;
    // Current touches by id, and their ids in order of first contact (each id once).
    static inline std::map<Int, std::shared_ptr<Touch>> _touches;
    static inline std::vector<Int> _touchOrder;
    static inline std::map<Int, std::shared_ptr<Joystick>> _joysticks;
    static inline std::unordered_map<std::string, std::vector<Int>> _control;
    // "charCode_keyCode" → key code, for platforms that report some keys with other codes.
    static inline std::unordered_map<std::string, Int> _nativeCorrection;

private:
    static bool checkKey(Int key);
    static bool pressedKey(Int key);
    static bool releasedKey(Int key);
    static bool query(const InputType& input, bool (*test)(Int));
};

}  // namespace com::quorvel::utils
