#pragma once

namespace com::quorvel::utils {

// One pad button's state between two pad updates. PRESSED: went down since the last update; ON:
// held; RELEASED: went up since the last update; OFF: up. A button that never reported has no
// state and reads as OFF.
enum class JoyButtonState { BUTTON_ON, BUTTON_OFF, BUTTON_PRESSED, BUTTON_RELEASED };

}  // namespace com::quorvel::utils
