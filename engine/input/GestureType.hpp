#pragma once
// One gesture's record, kept by Gesture for each gesture type: where it started, how far it went
// and for how long, and the active / pressed / released marks that callers poll. Created on first
// use and kept for the rest of the process.
#include "engine/ClassName.hpp"
#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

using platform::Float;
using platform::Int;

class GestureType {
    QUORVEL_CLASS_ROOT("com.quorvel.utils.GestureType")
public:
    GestureType() { reset(); }
    virtual ~GestureType() = default;

    // Where the gesture started, game pixels.
    Float x = 0, y = 0;
    // A second point; only the move gesture sets it (the finger's current position).
    Float x2 = 0, y2 = 0;
    // The move's distance or the pinch's ratio of start distance to current distance.
    Float magnitude = 0;
    // Seconds the gesture has been active.
    Float time = 0;
    bool active = false;
    // Set when the gesture starts, cleared by the record's next update.
    bool pressed = false;
    // Set when the gesture ends; the first update that finds pressed clear then clears the record.
    bool released = false;

    // Clears everything except magnitude.
    virtual void reset();
    // Starts the gesture at (x, y): active and pressed, the rest 0; released is left as it was.
    virtual void start(Float x = 0, Float y = 0);
    // Distance from (x, y) to (x2, y2).
    virtual Float get_distance();
    // Distance per second; 0 while time is 0.
    virtual Float get_velocity();
    // Always 0.
    virtual Int get_angle();
    virtual void release();
    // End of frame: clears pressed; else clears the record once released; else adds
    // QVL::elapsed to time while active.
    virtual void update();
};

}  // namespace com::quorvel::utils
