#pragma once
// A key going down or up, sent to the stage. keyCode is the engine's key code, charCode the
// character for letters, digits and the space bar (0 otherwise); see SystemEvent's KeyDown.
#include "platform/core/Int.hpp"
#include "platform/system/Event.hpp"

namespace platform {

class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    KeyboardEvent(std::string type, Int charCode, Int keyCode, bool shiftKey = false, bool ctrlKey = false,
                  bool altKey = false)
        : Event(std::move(type), true),
          charCode(charCode),
          keyCode(keyCode),
          shiftKey(shiftKey),
          ctrlKey(ctrlKey),
          altKey(altKey) {}

    Int charCode = 0;
    Int keyCode = 0;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
};

}  // namespace platform
