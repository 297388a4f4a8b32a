/*
 * Gathers the stage's keyboard, mouse, touch and pad events into static state and answers polls on
 * it. The listeners that enable registers only set marks and lists between frames. update then
 * clears the press and release lists and the mouse marks, moves pads, touches and gestures on, and
 * drops finished touches. Key codes pass through the correction table first, and query resolves a
 * name to its bound codes.
 */
#include "engine/input/Input.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/input/Gesture.hpp"
#include "engine/input/Joystick.hpp"
#include "engine/input/Key.hpp"
#include "engine/input/Touch.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/JoystickEvent.hpp"
#include "platform/system/KeyboardEvent.hpp"
#include "platform/system/MouseEvent.hpp"
#include "platform/system/Multitouch.hpp"
#include "platform/system/TouchEvent.hpp"

namespace com::quorvel::utils {

namespace {

// Keys some platforms report with other codes, as "charCode_keyCode" → the code the engine uses.
// -1 marks an event to ignore.
constexpr std::pair<const char*, Int> kCorrections[] = {
    {"0_64", 45},     {"0_65", 35},     {"0_66", 40},    {"0_67", 34},    {"0_68", 37},    {"0_69", -1},
    {"0_70", 39},     {"0_71", 36},     {"0_72", 38},    {"0_73", 33},    {"0_266", 46},   {"123_222", 219},
    {"125_187", 221}, {"126_233", 192}, {"0_80", 112},   {"0_81", 113},   {"0_82", 114},   {"0_83", 115},
    {"0_84", 116},    {"0_85", 117},    {"0_86", 118},   {"0_87", 119},   {"0_88", 120},   {"0_89", 121},
    {"0_90", 122},    {"48_224", 48},   {"49_38", 49},   {"50_233", 50},  {"51_34", 51},   {"52_222", 52},
    {"53_40", 53},    {"54_189", 54},   {"55_232", 55},  {"56_95", 56},   {"57_231", 57},  {"48_64", 96},
    {"49_65", 97},    {"50_66", 98},    {"51_67", 99},   {"52_68", 100},  {"53_69", 101},  {"54_70", 102},
    {"55_71", 103},   {"56_72", 104},   {"57_73", 105},  {"42_268", 106}, {"43_270", 107}, {"45_269", 109},
    {"46_266", 110},  {"44_266", 110},  {"47_267", 111},
};

// Stage pixels to game pixels. Without a screen (input enabled before any engine) the two agree.
Float scaleX() { return QVL::screen ? QVL::screen->fullScaleX : 1.0; }
Float scaleY() { return QVL::screen ? QVL::screen->fullScaleY : 1.0; }

// Reuses the slots that update refilled with -1 and grows the vector only past its busiest frame;
// e.g. slots [-1,-1], count 0 become [code,-1], count 1.
void record(std::vector<Int>& slots, Int& count, Int code) {
    if (static_cast<size_t>(count) < slots.size())
        slots[static_cast<size_t>(count)] = code;
    else
        slots.push_back(code);
    ++count;
}

void buttonDown(bool& down, bool& up, bool& pressed) {
    // A repeated down with no up in between does not set pressed again, so pressed marks only the
    // first down.
    if (down) return;
    down = true;
    up = false;
    pressed = true;
}

void buttonUp(bool& down, bool& up, bool& released) {
    down = false;
    up = true;
    released = true;
}

Float outsideDeadZone(Float v) { return std::abs(v) < Joystick::deadZone ? 0 : v; }

// Registers a listener that receives the event as its own class; an event of another class with
// the same type name is left alone.
template <class E>
void listen(platform::Stage& stage, const char* type, void (*listener)(E&), int priority = 0) {
    stage.addEventListener(
        type,
        [listener](platform::Event& e) {
            if (auto* typed = dynamic_cast<E*>(&e)) listener(*typed);
        },
        false, priority);
}

}  // namespace

// --- queries ----------------------------------------------------------------------------------

bool Input::checkKey(Int key) {
    // A negative code asks about any key: _keyNum counts keys that went down and are not yet up.
    if (key < 0) return _keyNum > 0;
    auto it = _key.find(key);
    return it != _key.end() && it->second;
}

bool Input::pressedKey(Int key) {
    // The search covers the whole vector, but later slots hold -1 and a negative key never reaches
    // it, so only this frame's codes can match.
    if (key < 0) return _pressNum != 0;
    return std::find(_press.begin(), _press.end(), key) != _press.end();
}

bool Input::releasedKey(Int key) {
    if (key < 0) return _releaseNum != 0;
    return std::find(_release.begin(), _release.end(), key) != _release.end();
}

bool Input::query(const InputType& input, bool (*test)(Int)) {
    const auto& type = input.get_type();
    // Index 1 is tested directly; for index 0 each bound code is tested until one passes; e.g.
    // with "jump" bound to {32, 38}, pressed("jump") is true if 32 or 38 went down this frame.
    if (type.index() == 1) return test(std::get<1>(type));
    auto it = _control.find(std::get<0>(type));
    if (it == _control.end()) return false;
    // A name bound to an empty list answers false.
    return std::any_of(it->second.begin(), it->second.end(), test);
}

bool Input::check(const InputType& input) { return query(input, checkKey); }
bool Input::pressed(const InputType& input) { return query(input, pressedKey); }
bool Input::released(const InputType& input) { return query(input, releasedKey); }

void Input::define(const std::string& name, std::vector<Int> keys) { _control[name] = std::move(keys); }

Int Input::get_mouseX() { return QVL::screen ? QVL::screen->get_mouseX() : 0; }
Int Input::get_mouseY() { return QVL::screen ? QVL::screen->get_mouseY() : 0; }

Int Input::get_mouseStageX() {
    if (!QVL::stage) return 0;
    return platform::toInt(QVL::stage->mouseStageX() - (QVL::screen ? QVL::screen->x : 0));
}

Int Input::get_mouseStageY() {
    if (!QVL::stage) return 0;
    return platform::toInt(QVL::stage->mouseStageY() - (QVL::screen ? QVL::screen->y : 0));
}

Int Input::get_mouseWheelDelta() {
    // Only the flag is cleared; the stored delta stays until the next wheel event overwrites it.
    if (!mouseWheel) return 0;
    mouseWheel = false;
    return _mouseWheelDelta;
}

Int Input::get_joysticks() {
    Int count = 0;
    // A pad counts while its timeout is positive; update never removes pads, so idle ones stay in
    // the map but are not counted.
    for (auto& [id, pad] : _joysticks)
        if (pad->get_connected()) ++count;
    return count;
}

std::shared_ptr<Joystick> Input::joystick(Int id) {
    // operator[] inserts a null entry for a new id, which is then filled, so every id asked for
    // gets a pad that stays in the map.
    auto& pad = _joysticks[id];
    if (!pad) pad = std::make_shared<Joystick>();
    return pad;
}

void Input::touchPoints(const std::function<void(Touch&)>& touchCallback) {
    // A snapshot: the callback may not keep the map as it is.
    auto touches = _touches;
    for (auto& [id, touch] : touches) touchCallback(*touch);
}

// --- frame ------------------------------------------------------------------------------------

void Input::enable() {
    // A second call would register every listener twice, so it returns early, as it does with no
    // stage.
    if (!QVL::stage || _enabled) return;
    platform::Stage& stage = *QVL::stage;
    listen(stage, platform::KeyboardEvent::KEY_DOWN, onKeyDown, 2);
    listen(stage, platform::KeyboardEvent::KEY_UP, onKeyUp, 2);
    listen(stage, platform::MouseEvent::MOUSE_DOWN, onMouseDown, 2);
    listen(stage, platform::MouseEvent::MOUSE_UP, onMouseUp, 2);
    listen(stage, platform::MouseEvent::MOUSE_WHEEL, onMouseWheel, 2);
    listen(stage, platform::MouseEvent::MIDDLE_MOUSE_DOWN, onMiddleMouseDown, 2);
    listen(stage, platform::MouseEvent::MIDDLE_MOUSE_UP, onMiddleMouseUp, 2);
    listen(stage, platform::MouseEvent::RIGHT_MOUSE_DOWN, onRightMouseDown, 2);
    listen(stage, platform::MouseEvent::RIGHT_MOUSE_UP, onRightMouseUp, 2);
    // Touch listeners are registered only when the platform reports touches; update skips touches
    // and gestures otherwise.
    multiTouchSupported = platform::Multitouch::supportsTouchEvents;
    if (multiTouchSupported) {
        platform::Multitouch::inputMode = platform::MultitouchInputMode::TOUCH_POINT;
        listen(stage, platform::TouchEvent::TOUCH_BEGIN, onTouchBegin);
        listen(stage, platform::TouchEvent::TOUCH_MOVE, onTouchMove);
        listen(stage, platform::TouchEvent::TOUCH_END, onTouchEnd);
    }
    listen(stage, platform::JoystickEvent::AXIS_MOVE, onJoyAxisMove);
    listen(stage, platform::JoystickEvent::BALL_MOVE, onJoyBallMove);
    listen(stage, platform::JoystickEvent::BUTTON_DOWN, onJoyButtonDown);
    listen(stage, platform::JoystickEvent::BUTTON_UP, onJoyButtonUp);
    listen(stage, platform::JoystickEvent::HAT_MOVE, onJoyHatMove);
    // Filled here rather than at static init, so resetStatics can clear the table and a later
    // enable refills it.
    for (auto [key, code] : kCorrections) _nativeCorrection[key] = code;
    _enabled = true;
}

void Input::update() {
    while (_pressNum > 0) _press[static_cast<size_t>(--_pressNum)] = -1;
    while (_releaseNum > 0) _release[static_cast<size_t>(--_releaseNum)] = -1;
    mousePressed = mouseReleased = false;
    middleMousePressed = middleMouseReleased = false;
    rightMousePressed = rightMouseReleased = false;

    // Pads turn PRESSED into ON and RELEASED into OFF, and their timeouts lose this frame's
    // elapsed time.
    for (auto& [id, pad] : _joysticks) pad->update();

    if (multiTouchSupported) {
        for (auto& [id, touch] : _touches) touch->update();
        // If released touches were dropped before this call, the gesture recogniser could not see
        // a finger lift.
        if (Gesture::enabled) Gesture::update();
        // Walk a snapshot: entries are erased on the way.
        auto touches = _touches;
        for (auto& [id, touch] : touches) {
            // Both tests are needed: a released touch whose get_pressed still answers true stays
            // for at least one more update.
            if (!touch->released || touch->get_pressed()) continue;
            _touches.erase(id);
            auto at = std::find(_touchOrder.begin(), _touchOrder.end(), id);
            // Erasing the id from _touchOrder as well keeps indexes into it pointing only at live
            // touches.
            if (at != _touchOrder.end()) _touchOrder.erase(at);
        }
    }
}

// --- listeners --------------------------------------------------------------------------------

Int Input::keyCode(const platform::KeyboardEvent& e) {
    // Both codes are joined into the key, e.g. charCode 0 and keyCode 64 give "0_64", which maps
    // to 45; a pair not in the table keeps its keyCode.
    auto it = _nativeCorrection.find(std::to_string(e.charCode) + "_" + std::to_string(e.keyCode));
    return it != _nativeCorrection.end() ? it->second : e.keyCode;
}

void Input::onKeyDown(platform::KeyboardEvent& e) {
    Int code = keyCode(e);
    // -1 drops the event entirely: lastKey, the text and the key state are left unchanged.
    if (code == -1) return;
    lastKey = code;
    if (code == Key::BACKSPACE) {
        if (!keyString.empty()) keyString.pop_back();
    } else if ((code >= Key::DIGIT_0 && code <= Key::DIGIT_9) || (code >= Key::A && code <= Key::Z) ||
               code == Key::SPACE) {
        // The length is checked before appending, so the text tops out at kKeyStringMax + 1: at
        // 101 characters the oldest goes and the new one makes 101 again.
        if (keyString.size() > static_cast<size_t>(kKeyStringMax)) keyString.erase(0, 1);
        // The caps-lock test asks whether the key is held, not whether the lock is on.
        bool upper = e.shiftKey != check(Key::CAPS_LOCK);
        // The code is cast to a char, and the case comes from shift XOR caps lock held, so shift
        // with caps lock held gives lower case.
        char c = static_cast<char>(code);
        keyString += static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    }
    // Auto-repeat downs update lastKey and the text, but with the key already held they add no
    // second press and no count.
    if (!checkKey(code)) {
        _key[code] = true;
        ++_keyNum;
        record(_press, _pressNum, code);
    }
}

void Input::onKeyUp(platform::KeyboardEvent& e) {
    Int code = keyCode(e);
    // An up for a key that is not held is dropped, so _keyNum stays equal to the number of keys
    // held.
    if (code == -1 || !checkKey(code)) return;
    _key[code] = false;
    --_keyNum;
    record(_release, _releaseNum, code);
}

void Input::onMouseDown(platform::Event&) { buttonDown(mouseDown, mouseUp, mousePressed); }
void Input::onMouseUp(platform::Event&) { buttonUp(mouseDown, mouseUp, mouseReleased); }
void Input::onMiddleMouseDown(platform::Event&) { buttonDown(middleMouseDown, middleMouseUp, middleMousePressed); }
void Input::onMiddleMouseUp(platform::Event&) { buttonUp(middleMouseDown, middleMouseUp, middleMouseReleased); }
void Input::onRightMouseDown(platform::Event&) { buttonDown(rightMouseDown, rightMouseUp, rightMousePressed); }
void Input::onRightMouseUp(platform::Event&) { buttonUp(rightMouseDown, rightMouseUp, rightMouseReleased); }

void Input::onMouseWheel(platform::MouseEvent& e) {
    mouseWheel = true;
    _mouseWheelDelta = e.delta;
}

void Input::onTouchBegin(platform::TouchEvent& e) {
    // Dividing stage pixels by the full scale gives game pixels; e.g. stageX 300 at fullScaleX 2
    // gives x 150.
    auto touch = std::make_shared<Touch>(e.stageX / scaleX(), e.stageY / scaleY(), e.touchPointID);
    // An id still in use means the old finger's end never came: the new touch replaces it, and
    // the id is listed once, as the newest contact, so the finger is not counted twice.
    auto at = std::find(_touchOrder.begin(), _touchOrder.end(), e.touchPointID);
    if (at != _touchOrder.end()) _touchOrder.erase(at);
    _touches[e.touchPointID] = touch;
    _touchOrder.push_back(e.touchPointID);
}

void Input::onTouchMove(platform::TouchEvent& e) {
    auto it = _touches.find(e.touchPointID);
    if (it == _touches.end()) return;
    it->second->x = e.stageX / scaleX();
    it->second->y = e.stageY / scaleY();
}

void Input::onTouchEnd(platform::TouchEvent& e) {
    auto it = _touches.find(e.touchPointID);
    // This only marks the touch; update removes it after the gestures have run.
    if (it != _touches.end()) it->second->released = true;
}

void Input::onJoyAxisMove(platform::JoystickEvent& e) {
    // Any event from a device, an axis move included, creates its pad if needed and restarts its
    // 3-second connection clock.
    auto pad = joystick(e.device);
    pad->set_connected(true);
    // Axis values are stored raw and getAxis applies the dead zone when read, whereas ball and hat
    // values are cut here.
    pad->axis = e.axis;
}

void Input::onJoyBallMove(platform::JoystickEvent& e) {
    auto pad = joystick(e.device);
    pad->set_connected(true);
    pad->ball.x = outsideDeadZone(e.x);
    pad->ball.y = outsideDeadZone(e.y);
}

void Input::onJoyHatMove(platform::JoystickEvent& e) {
    auto pad = joystick(e.device);
    pad->set_connected(true);
    pad->hat.x = outsideDeadZone(e.x);
    pad->hat.y = outsideDeadZone(e.y);
}

void Input::onJoyButtonDown(platform::JoystickEvent& e) {
    auto pad = joystick(e.device);
    pad->set_connected(true);
    // The event's state overwrites the button's; a down and an up before the same update leave
    // only RELEASED, so that press is never seen.
    pad->buttons[e.id] = JoyButtonState::BUTTON_PRESSED;
}

void Input::onJoyButtonUp(platform::JoystickEvent& e) {
    auto pad = joystick(e.device);
    pad->set_connected(true);
    pad->buttons[e.id] = JoyButtonState::BUTTON_RELEASED;
}

// Returns every field to its starting value, _enabled included, so a later enable runs its whole
// body again.
void Input::resetStatics() {
    keyString.clear();
    lastKey = 0;
    mouseDown = mouseUp = mousePressed = mouseReleased = false;
    rightMouseDown = rightMouseUp = rightMousePressed = rightMouseReleased = false;
    middleMouseDown = middleMouseUp = middleMousePressed = middleMouseReleased = false;
    mouseWheel = false;
    multiTouchSupported = false;
    _enabled = false;
    _key.clear();
    _keyNum = 0;
    _press.clear();
    _pressNum = 0;
    _release.clear();
    _releaseNum = 0;
    _mouseWheelDelta = 0;
    _touches.clear();
    _touchOrder.clear();
    _joysticks.clear();
    _control.clear();
    _nativeCorrection.clear();
}

}  // namespace com::quorvel::utils

namespace {
platform::StaticReset::Registrar inputResetRegistration(platform::StaticReset::ENGINE,
                                                        &com::quorvel::utils::Input::resetStatics);
}  // namespace
