#pragma once
// Whether the running application can report fingers, and whether it should. The Application
// sets both when it starts: touch support when a touch device exists (always when headless, where
// tests inject fingers), input mode NONE. Main thread only.
#include "platform/system/MultitouchInputMode.hpp"

namespace platform {

class Multitouch {
public:
    Multitouch() = delete;

    static inline bool supportsTouchEvents = false;
    // Touch events reach the stage only in TOUCH_POINT mode.
    static inline MultitouchInputMode inputMode = MultitouchInputMode::NONE;
};

}  // namespace platform
