#pragma once
// What the window and devices report, as small structs in one variant. The SDL back end translates
// SDL events into these, the test harness injects them directly, and Application turns them into
// stage events in one place.
#include <variant>

#include "platform/Int.hpp"

namespace platform {

struct QuitRequested {};
struct WindowResized { Int width; Int height; };
struct FocusGained {};
struct FocusLost {};
struct MouseMoved { Float x; Float y; };  // stage pixels

using SystemEvent = std::variant<QuitRequested, WindowResized, FocusGained, FocusLost, MouseMoved>;

}  // namespace platform
