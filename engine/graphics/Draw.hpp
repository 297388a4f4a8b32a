#pragma once
// Immediate-mode debug drawing. In HARDWARE mode shapes go to an overlay sprite on top of the
// stage that the engine clears at the start of every render; in BUFFER mode they go into a target
// bitmap (by default the back buffer), as pixels or as vector shapes drawn on QVL.sprite and copied
// in. Coordinates are game pixels; the target's camera is subtracted from each of them.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/render/BlendMode.hpp"

namespace com::quorvel {
class Entity;
class Graphic;
}  // namespace com::quorvel

namespace com::quorvel::graphics {
struct TextOptions;
}

namespace com::quorvel::utils {

using platform::Float;
using platform::Int;

class Draw {
public:
    Draw() = delete;

    // Blend mode of vector shapes copied into the target (none: a plain copy).
    static inline std::optional<platform::BlendMode> blend;

    // Prepares the drawing surface; the engine calls it once, before the first scene starts.
    static void init();
    // BUFFER-mode drawing goes into target, offset by camera (none: no offset), with blend.
    static void setTarget(std::shared_ptr<platform::BitmapData> target,
                          std::shared_ptr<const platform::Point> camera = nullptr,
                          std::optional<platform::BlendMode> blend = std::nullopt);
    // Back to the defaults (back buffer, current camera, no blend) and clears the vector surface.
    // The engine calls it at the start of every render.
    static void resetTarget();
    // Draws QVL.sprite into the target with blend.
    static void drawToScreen();

    // A one-pixel line of opaque colour (BUFFER) or a vector line (HARDWARE).
    static void line(Int x1, Int y1, Int x2, Int y2, Int color = 0xFFFFFF);
    static void linePlus(Int x1, Int y1, Int x2, Int y2, Int color = static_cast<Int>(0xFF000000u), Float alpha = 1,
                         Float thickness = 1);
    static void rect(Int x, Int y, Int width, Int height, Int color = 0xFFFFFF, Float alpha = 1);
    static void rectPlus(Float x, Float y, Float width, Float height, Int color = 0xFFFFFF, Float alpha = 1,
                         bool fill = true, Float thickness = 1);
    // A one-pixel midpoint circle of opaque colour (BUFFER) or a vector outline (HARDWARE).
    static void circle(Int x, Int y, Int radius, Int color = 0xFFFFFF);
    static void circlePlus(Int x, Int y, Float radius, Int color = 0xFFFFFF, Float alpha = 1, bool fill = true,
                           Int thickness = 1);
    // The entity's hit box; HARDWARE mode always fills it.
    static void hitbox(const Entity& e, bool outline = true, Int color = 0xFFFFFF, Float alpha = 1);
    // A quadratic curve from point 1 through control point 2 to point 3.
    static void curve(Int x1, Int y1, Int x2, Int y2, Int x3, Int y3, Float thickness = 1, Int color = 0,
                      Float alpha = 1);
    // The graphic at (x, y) when it is relative (else at (0, 0)), with the engine's camera.
    static void graphic(Graphic& g, Int x = 0, Int y = 0, Int layer = 0);
    // The entity's graphic at (x, y), or at (x + entity x, y + entity y) with addEntityPosition.
    static void entity(const Entity& e, Int x = 0, Int y = 0, bool addEntityPosition = false);

    // A throw-away Text at (x, y), drawn through its software path into the target (BUFFER mode, or
    // a target given with setTarget).
    static void text(const std::string& text, Float x = 0, Float y = 0,
                     std::shared_ptr<graphics::TextOptions> options = nullptr);

    static const std::shared_ptr<platform::Graphics>& graphics() { return _graphics; }
    static const std::shared_ptr<platform::BitmapData>& target() { return _target; }
    static void resetStatics();

private:
    static bool bufferMode();
    static Float cameraX() { return _camera ? _camera->x : 0; }
    static Float cameraY() { return _camera ? _camera->y : 0; }
    static void pixel(Int x, Int y, std::uint32_t color);
    // Fills the rectangle of the target with the opaque colour (rounded as fillRect rounds).
    static void fill(Float x, Float y, Float width, Float height, Int color);
    // A filled rectangle in target coordinates: pixels, or vector shapes, as the mode and alpha ask.
    static void filledRect(Float left, Float top, Float width, Float height, Int color, Float alpha);

    static inline std::shared_ptr<platform::BitmapData> _target;
    static inline std::shared_ptr<const platform::Point> _camera;
    static inline std::shared_ptr<platform::Graphics> _graphics;
    static inline platform::Rectangle* _rect = nullptr;
};

}  // namespace com::quorvel::utils
