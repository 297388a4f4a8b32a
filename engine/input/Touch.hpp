#pragma once
// One finger on a touch screen, from the event that lands it until the end of the frame after it
// lifts. Input owns it (in its touch map, by id), moves it and advances its clock; positions are
// game pixels (stage pixels divided by the screen's full scale).
#include "engine/ClassName.hpp"
#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

using platform::Float;
using platform::Int;

class Touch {
    QUORVEL_CLASS_ROOT("com.quorvel.utils.Touch")
public:
    Touch(Float x, Float y, Int id) : id(id), x(x), y(y), startX(x), startY(y) {}
    virtual ~Touch() = default;

    Int id = 0;
    Float x = 0;
    Float y = 0;
    // Where the finger landed.
    Float startX = 0;
    Float startY = 0;
    // Seconds of engine time summed over the end-of-frame updates the touch has been through.
    Float time = 0;
    // The finger has lifted.
    bool released = false;

    // The position in the scene: plus the current camera.
    virtual Float get_sceneX();
    virtual Float get_sceneY();
    // No end-of-frame update has run yet (time is exactly 0).
    virtual bool get_pressed();
    // Adds QVL::elapsed to time.
    virtual void update();
};

}  // namespace com::quorvel::utils
