#pragma once
// The polled state of one game pad: buttons with their four-state life, the analogue axes as the
// last axis event gave them, the hat and the ball. Input creates one per device id on first use,
// feeds it that device's events and updates it at the end of every frame; it counts as connected
// for 3 seconds of engine time after its last event.
#include <map>
#include <vector>

#include "engine/ClassName.hpp"
#include "engine/input/JoyButtonState.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"

namespace com::quorvel::utils {

using platform::Float;
using platform::Int;

class Joystick {
    QUORVEL_CLASS_ROOT("com.quorvel.utils.Joystick")
public:
    // Axis, hat and ball values whose magnitude is below this read as 0.
    static constexpr Float deadZone = 0.15;

    Joystick() = default;
    virtual ~Joystick() = default;

    // State per button number, only for buttons that have reported an event.
    std::map<Int, JoyButtonState> buttons;
    // Axis values, -1 … 1, without dead zone (getAxis applies it).
    std::vector<Float> axis;
    platform::Point hat;
    platform::Point ball;
    // Seconds of engine time left before the pad counts as disconnected; keeps falling below 0.
    Float _timeout = 0;

    // End of frame: counts the timeout down by QVL::elapsed, PRESSED → ON, RELEASED → OFF.
    virtual void update();
    // The button (or, without one, any button) went down since the last update.
    virtual bool pressed();
    virtual bool pressed(Int button);
    // The button (or any button) went up since the last update.
    virtual bool released();
    virtual bool released(Int button);
    // The button (or any button) is held: PRESSED or ON.
    virtual bool check();
    virtual bool check(Int button);
    // The axis value, or 0 for an index outside the array or a magnitude below the dead zone.
    virtual Float getAxis(Int index);
    virtual bool get_connected();
    // true restarts the 3-second timeout, false ends it; returns the value.
    virtual bool set_connected(bool value);

private:
    bool any(bool (*test)(JoyButtonState)) const;
    bool is(Int button, bool (*test)(JoyButtonState)) const;
};

}  // namespace com::quorvel::utils
