#pragma once
// A mouse button or wheel event, sent to the stage; the position is the stage's mouse position in
// stage pixels when the event happened.
#include "platform/core/Int.hpp"
#include "platform/system/Event.hpp"

namespace platform {

class MouseEvent : public Event {
public:
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    // A press and a release of the left button over the same display object (see HitTest).
    static constexpr const char* CLICK = "click";
    static constexpr const char* MOUSE_WHEEL = "mouseWheel";
    static constexpr const char* MIDDLE_MOUSE_DOWN = "middleMouseDown";
    static constexpr const char* MIDDLE_MOUSE_UP = "middleMouseUp";
    static constexpr const char* RIGHT_MOUSE_DOWN = "rightMouseDown";
    static constexpr const char* RIGHT_MOUSE_UP = "rightMouseUp";

    MouseEvent(std::string type, Float stageX, Float stageY, bool buttonDown = false, Int delta = 0)
        : Event(std::move(type), true), stageX(stageX), stageY(stageY), buttonDown(buttonDown), delta(delta) {}

    Float stageX = 0;
    Float stageY = 0;
    // Whether the button of the event is down after it.
    bool buttonDown = false;
    // Wheel notches, positive away from the user; 0 for button events.
    Int delta = 0;
};

}  // namespace platform
