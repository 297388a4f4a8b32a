#pragma once
// One finger landing, moving or lifting, sent to the stage while Multitouch's input mode is
// TOUCH_POINT. The position is in stage pixels.
#include "platform/core/Int.hpp"
#include "platform/system/Event.hpp"

namespace platform {

class TouchEvent : public Event {
public:
    static constexpr const char* TOUCH_BEGIN = "touchBegin";
    static constexpr const char* TOUCH_MOVE = "touchMove";
    static constexpr const char* TOUCH_END = "touchEnd";

    TouchEvent(std::string type, Int touchPointID, Float stageX, Float stageY)
        : Event(std::move(type), true), touchPointID(touchPointID), stageX(stageX), stageY(stageY) {}

    // Unique among the fingers that are down at the same time.
    Int touchPointID = 0;
    Float stageX = 0;
    Float stageY = 0;
};

}  // namespace platform
