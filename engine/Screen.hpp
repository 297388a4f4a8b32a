#pragma once
// The engine's display surface, one instance in QVL.screen. Its transform (position, origin, scale,
// rotation) and screen shake apply in both render modes; in BUFFER mode it also owns the two back
// buffers that the software path draws into, swapping them every frame.
#include <array>
#include <memory>
#include <optional>

#include "engine/ClassName.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Matrix.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"

namespace com::quorvel {

namespace graphics {
class Image;
}

using platform::Float;
using platform::Int;

class Screen {
    QUORVEL_CLASS_ROOT("com.quorvel.Screen")
public:
    Screen();
    virtual ~Screen() = default;

    // Offset in pixels; moving it moves the engine's display object.
    Int x = 0, y = 0;
    // Point, in unscaled pixels, about which the screen scales and rotates.
    Int originX = 0, originY = 0;
    Float scaleX = 1, scaleY = 1, scale = 1;
    // scaleX × scale and scaleY × scale, kept by the scale setters.
    Float fullScaleX = 1, fullScaleY = 1;
    // Set by the scale setters; the engine resizes before rendering while it is true.
    bool needsResize = false;
    // The game size in pixels, copied from QVL by resize().
    Int width = 0, height = 0;

    virtual void init();
    virtual void disposeBitmap(const std::shared_ptr<platform::Bitmap>& bitmap);
    virtual void resize();
    virtual void swap();
    virtual void refresh();
    virtual void redraw();
    virtual void updateTransformation();
    // Advances the shake; the engine calls it at the end of every update step.
    virtual void update();

    Int get_color() const;
    Int set_color(Int value);
    Int set_x(Int value);
    Int set_y(Int value);
    Int set_originX(Int value);
    Int set_originY(Int value);
    Float set_scaleX(Float value);
    Float set_scaleY(Float value);
    Float set_scale(Float value);
    // Degrees, counter-clockwise on screen for positive values.
    Float get_angle() const;
    Float set_angle(Float value);
    bool get_smoothing() const;
    bool set_smoothing(bool value);
    // Mouse position in the screen sprite's space, truncated toward zero.
    Int get_mouseX() const;
    Int get_mouseY() const;

    // A new image over a copy of the buffer shown this frame (BUFFER mode only; any other mode
    // throws "Screen.capture only supported with buffer rendering" and changes nothing).
    std::shared_ptr<graphics::Image> capture() const;

    // Shakes the screen by up to magnitude pixels per axis for duration seconds. A shorter shake
    // never cuts a longer one short; the magnitude always takes the new value.
    void shake(Int magnitude, Float duration);
    void shakeStop();

    const std::shared_ptr<platform::Sprite>& sprite() const { return _sprite; }
    const std::array<std::shared_ptr<platform::Bitmap>, 2>& buffers() const { return _bitmap; }
    Int currentBuffer() const { return _current; }

private:
    // Replaces both back buffers with new ones of width × height; the first is shown and current.
    void createBuffers();

    std::shared_ptr<platform::Sprite> _sprite;
    std::array<std::shared_ptr<platform::Bitmap>, 2> _bitmap;
    Int _current = 0;
    std::optional<platform::Matrix> _matrix;
    Float _angle = 0;  // radians, angle × (π / −180)
    Float _shakeTime = 0;
    Int _shakeMagnitude = 0;
    Int _shakeX = 0, _shakeY = 0;
};

}  // namespace com::quorvel
