#pragma once

namespace platform {

// How touches are delivered: NONE and GESTURE send no touch events (the platform turns a finger
// into mouse events only); TOUCH_POINT sends one TouchEvent per finger change.
enum class MultitouchInputMode { NONE, GESTURE, TOUCH_POINT };

}  // namespace platform
