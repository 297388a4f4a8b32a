// The application turns the device events it is given into stage events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/JoystickEvent.hpp"
#include "platform/system/KeyboardEvent.hpp"
#include "platform/system/MouseEvent.hpp"
#include "platform/system/Multitouch.hpp"
#include "platform/system/TouchEvent.hpp"
#include "tests/harness/Harness.hpp"

using namespace platform;

namespace {

// Records the type and a summary of every input event the stage sends.
struct Recorder {
    // Registers one listener on the stage for each of the seventeen input event types listed;
    // mouse move is not among them, so pointer motion alone records nothing.
    explicit Recorder(Stage& stage) {
        for (const char* type :
             {KeyboardEvent::KEY_DOWN, KeyboardEvent::KEY_UP, MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP,
              MouseEvent::MIDDLE_MOUSE_DOWN, MouseEvent::MIDDLE_MOUSE_UP, MouseEvent::RIGHT_MOUSE_DOWN,
              MouseEvent::RIGHT_MOUSE_UP, MouseEvent::MOUSE_WHEEL, TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE,
              TouchEvent::TOUCH_END, JoystickEvent::AXIS_MOVE, JoystickEvent::BALL_MOVE, JoystickEvent::HAT_MOVE,
              JoystickEvent::BUTTON_DOWN, JoystickEvent::BUTTON_UP})
            stage.addEventListener(type, [this](Event& e) { seen.push_back(describe(e)); });
    }
    // Builds a line from the event type plus the fields of each event class the dynamic_cast
    // matches; coordinates go through n, which truncates to int, so 120.6 prints as 120.
    static std::string describe(Event& e) {
        std::string s = e.type;
        auto n = [](Float v) { return std::to_string(static_cast<int>(v)); };
        if (auto* k = dynamic_cast<KeyboardEvent*>(&e))
            s += " " + std::to_string(k->keyCode) + "/" + std::to_string(k->charCode) + (k->shiftKey ? " shift" : "");
        if (auto* m = dynamic_cast<MouseEvent*>(&e))
            s += " " + n(m->stageX) + "," + n(m->stageY) + " " + std::to_string(m->delta);
        if (auto* t = dynamic_cast<TouchEvent*>(&e))
            s += " #" + std::to_string(t->touchPointID) + " " + n(t->stageX) + "," + n(t->stageY);
        if (auto* j = dynamic_cast<JoystickEvent*>(&e)) {
            s += " pad" + std::to_string(j->device) + " id" + std::to_string(j->id) + " " + n(j->x) + "," + n(j->y);
            // Each axis value is cut to four characters: 0.5 prints as 0.500000 and becomes 0.50,
            // and -1 becomes -1.0.
            for (Float a : j->axis) s += " " + std::to_string(a).substr(0, 4);
        }
        return s;
    }
    std::vector<std::string> seen;
};

// The single MouseMoved sets the position that every later mouse event, wheel included, reports as
// 120,40; the recorded lines follow the order the events were posted.
TEST(InputEvents, DeviceEventsBecomeStageEvents) {
    harness::Harness h;
    Recorder r(h.stage());
    // Touches reach the stage only in TOUCH_POINT mode, as the next test checks.
    Multitouch::inputMode = MultitouchInputMode::TOUCH_POINT;
    h.post(MouseMoved{120.6, 40.2});
    for (SystemEvent e : std::vector<SystemEvent>{
             KeyDown{65, 97}, KeyUp{65, 65, true}, MouseButtonDown{MouseButton::LEFT}, MouseButtonUp{MouseButton::LEFT},
             MouseButtonDown{MouseButton::MIDDLE}, MouseButtonUp{MouseButton::MIDDLE},
             MouseButtonDown{MouseButton::RIGHT}, MouseButtonUp{MouseButton::RIGHT}, MouseWheel{-3},
             TouchBegin{2, 10, 20}, TouchMove{2, 11, 21}, TouchEnd{2, 12, 22}, JoyAxisMoved{1, {0.5, -1}},
             JoyBallMoved{0, 1, 4, -2}, JoyHatMoved{3, 0, -1, 1}, JoyButtonDown{0, 7}, JoyButtonUp{0, 7}})
        h.post(e);
    h.deliver();
    EXPECT_EQ(r.seen, (std::vector<std::string>{
                          "keyDown 65/97", "keyUp 65/65 shift", "mouseDown 120,40 0", "mouseUp 120,40 0",
                          "middleMouseDown 120,40 0", "middleMouseUp 120,40 0", "rightMouseDown 120,40 0",
                          "rightMouseUp 120,40 0", "mouseWheel 120,40 -3", "touchBegin #2 10,20", "touchMove #2 11,21",
                          "touchEnd #2 12,22", "axisMove pad1 id0 0,0 0.50 -1.0", "ballMove pad0 id1 4,-2",
                          "hatMove pad3 id0 -1,1", "buttonDown pad0 id7 0,0", "buttonUp pad0 id7 0,0"}));
}

// The same touch is posted three times: in NONE and GESTURE nothing is recorded, and only the
// third, in TOUCH_POINT, reaches the listener.
TEST(InputEvents, TouchesReachTheStageOnlyInTouchPointMode) {
    harness::Harness h;
    Recorder r(h.stage());
    EXPECT_TRUE(Multitouch::supportsTouchEvents);  // headless: tests inject fingers
    EXPECT_EQ(Multitouch::inputMode, MultitouchInputMode::NONE);
    h.post(TouchBegin{0, 1, 1});
    h.deliver();
    Multitouch::inputMode = MultitouchInputMode::GESTURE;
    h.post(TouchBegin{0, 1, 1});
    h.deliver();
    EXPECT_TRUE(r.seen.empty());
    Multitouch::inputMode = MultitouchInputMode::TOUCH_POINT;
    h.post(TouchBegin{0, 1, 1});
    h.deliver();
    EXPECT_EQ(r.seen, std::vector<std::string>{"touchBegin #0 1,1"});
}

}  // namespace
