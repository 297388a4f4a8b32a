/*
 * Provides immediate drawing helpers for two modes. In buffer mode (anything but HARDWARE), shapes
 * land in a target bitmap, either pixel by pixel or by rasterising a vector Graphics into it. In
 * hardware mode, vector commands accumulate on a Graphics shown on the stage. init picks that
 * Graphics; setTarget and resetTarget choose the bitmap, camera and blend; the world-space calls
 * subtract the camera first. All state is static and is cleared by resetStatics.
 */
#include "engine/graphics/Draw.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/Entity.hpp"
#include "engine/Graphic.hpp"
#include "engine/QVL.hpp"
#include "engine/graphics/Text.hpp"
#include "platform/core/StaticReset.hpp"

namespace com::quorvel::utils {

namespace {
// Sets full alpha on an RGB colour, so 0x336699 becomes 0xFF336699.
std::uint32_t opaque(Int color) { return 0xFF000000u | static_cast<std::uint32_t>(color); }
}  // namespace

bool Draw::bufferMode() { return QVL::get_renderMode() != RenderMode::HARDWARE; }

void Draw::init() {
    // Hardware mode draws on a fresh sprite added on top of the stage. Without a stage, or in
    // buffer mode, QVL::sprite's graphics are used and later rasterised into the target.
    if (QVL::get_renderMode() == RenderMode::HARDWARE && QVL::stage) {
        auto overlay = std::make_shared<platform::Sprite>();
        QVL::stage->addChild(overlay);
        _graphics = overlay->graphics;
    } else {
        _graphics = QVL::sprite->graphics;
    }
    _rect = &QVL::rect;
}

void Draw::setTarget(std::shared_ptr<platform::BitmapData> target, std::shared_ptr<const platform::Point> camera,
                     std::optional<platform::BlendMode> blend_) {
    _target = std::move(target);
    // A null camera becomes a shared copy of QVL::zero, so _camera is never null after this call.
    _camera = camera ? std::move(camera) : std::make_shared<const platform::Point>(QVL::zero);
    blend = blend_;
}

void Draw::resetTarget() {
    _target = QVL::buffer;
    _camera = QVL::camera;
    blend.reset();
    // Clearing discards any vector shapes queued so far.
    if (_graphics) _graphics->clear();
}

void Draw::drawToScreen() {
    if (!_target) return;
    // Callers here use this only in buffer mode, where after init _graphics belongs to
    // QVL::sprite, so this rasterises what they just drew; blend defaults to NORMAL.
    _target->draw(*QVL::sprite, nullptr, nullptr, blend.value_or(platform::BlendMode::NORMAL));
}

// Callers check _target before reaching here.
void Draw::pixel(Int x, Int y, std::uint32_t color) { _target->setPixel32(x, y, color); }

void Draw::fill(Float x, Float y, Float width, Float height, Int color) {
    _target->fillRect(platform::Rectangle(x, y, width, height), opaque(color));
}

void Draw::line(Int x1, Int y1, Int x2, Int y2, Int color) {
    if (!bufferMode()) {
        linePlus(x1, y1, x2, y2, color);
        return;
    }
    if (!_target) return;
    const std::uint32_t c = opaque(color);
    // Distances in 64 bits: the difference of two far-apart Ints does not fit in an Int.
    const std::int64_t xDist = std::llabs(std::int64_t{x2} - x1), yDist = std::llabs(std::int64_t{y2} - y1);
    const Int cx = platform::toInt(cameraX()), cy = platform::toInt(cameraY());
    x1 = platform::wrapSub(x1, cx);
    x2 = platform::wrapSub(x2, cx);
    y1 = platform::wrapSub(y1, cy);
    y2 = platform::wrapSub(y2, cy);
    // Steps along the longer axis (y on a tie), moving the other one by the slope; a straight line
    // has slope 0 and a single point takes no step before its final pixel.
    const bool xMajor = xDist > yDist;
    // major and minor alias x1 and y1, so the loop moves the start point itself and pixel(x1, y1)
    // reads the stepped position.
    Int& major = xMajor ? x1 : y1;
    Int& minor = xMajor ? y1 : x1;
    const Int majorEnd = xMajor ? x2 : y2;
    const Int majorStep = majorEnd > major ? 1 : -1;
    const Int minorStep = (xMajor ? y2 > y1 : x2 > x1) ? 1 : -1;
    // When y is major and yDist is 0, both distances are 0, and the guard avoids dividing zero by
    // zero.
    const Float slope =
        xMajor ? static_cast<Float>(yDist) / xDist : (yDist == 0 ? 0 : static_cast<Float>(xDist) / yDist);
    // Example: (0,0) to (4,2) is x-major with slope 0.5. Error reaches 1.0 on the first and third
    // steps, giving pixels (0,0), (1,1), (2,1), (3,2) and the final (4,2).
    Float error = 0.5;
    while (major != majorEnd) {
        pixel(x1, y1, c);
        major += majorStep;
        error += slope;
        if (error >= 1) {
            minor += minorStep;
            error -= 1;
        }
    }
    // The loop stops on reaching majorEnd without plotting it, so the end pixel is drawn here.
    pixel(x2, y2, c);
}

void Draw::linePlus(Int x1, Int y1, Int x2, Int y2, Int color, Float alpha, Float thickness) {
    platform::Graphics& g = *_graphics;
    const bool buffer = bufferMode();
    // In buffer mode each call starts from an empty Graphics and rasterises it at once. In
    // hardware mode shapes accumulate, and the line style is reset afterwards so later fills get
    // no outline.
    if (buffer) g.clear();
    g.lineStyle(thickness, color, alpha);
    g.moveTo(x1 - cameraX(), y1 - cameraY());
    g.lineTo(x2 - cameraX(), y2 - cameraY());
    if (buffer)
        drawToScreen();
    else
        g.lineStyle(0);
}

void Draw::filledRect(Float left, Float top, Float width, Float height, Int color, Float alpha) {
    platform::Graphics& g = *_graphics;
    if (!bufferMode()) {
        g.beginFill(color, alpha);
        g.drawRect(left, top, width, height);
        g.endFill();
        return;
    }
    // Opaque and unblended: straight into the target's pixels, no vector pass.
    if (alpha >= 1 && !blend) {
        if (_target) fill(left, top, width, height, color);
        return;
    }
    // Clearing first keeps earlier shapes from being drawn into the target a second time.
    g.clear();
    g.beginFill(color, alpha);
    g.drawRect(left, top, width, height);
    drawToScreen();
}

void Draw::rect(Int x, Int y, Int width, Int height, Int color, Float alpha) {
    // rect shifts by the camera; filledRect itself works in screen coordinates.
    filledRect(x - cameraX(), y - cameraY(), width, height, color, alpha);
}

void Draw::rectPlus(Float x, Float y, Float width, Float height, Int color, Float alpha, bool fill_, Float thickness) {
    platform::Graphics& g = *_graphics;
    const bool buffer = bufferMode();
    if (buffer) g.clear();
    // The mask drops any alpha byte, as the alpha argument supplies the transparency.
    color &= 0xFFFFFF;
    if (fill_)
        g.beginFill(color, alpha);
    else
        g.lineStyle(thickness, color, alpha);
    g.drawRect(x - cameraX(), y - cameraY(), width, height);
    g.endFill();
    if (buffer)
        drawToScreen();
    else
        g.lineStyle(0);
}

void Draw::circle(Int x, Int y, Int radius, Int color) {
    if (!bufferMode()) {
        circlePlus(x, y, radius, color, 1, false);
        return;
    }
    if (!_target) return;
    const std::uint32_t c = opaque(color);
    const Int cx = platform::wrapSub(x, platform::toInt(cameraX())),
              cy = platform::wrapSub(y, platform::toInt(cameraY()));
    // 64-bit: a huge radius must not overflow the error terms.
    std::int64_t f = 1 - std::int64_t{radius}, ddx = 1, ddy = -2 * std::int64_t{radius}, px = 0, py = radius;
    auto at = [&](std::int64_t dx, std::int64_t dy) {
        pixel(platform::toInt(cx + static_cast<Float>(dx)), platform::toInt(cy + static_cast<Float>(dy)), c);
    };
    // Midpoint circle: the four axis points come first, then each step plots eight symmetric
    // points until px reaches py.
    at(0, radius);
    at(0, -std::int64_t{radius});
    at(radius, 0);
    at(-std::int64_t{radius}, 0);
    // Radius 1: f starts at 0, so the first step lowers py to 0 and raises px to 1, plotting the
    // axis points again; the loop then ends.
    while (px < py) {
        if (f >= 0) {
            --py;
            ddy += 2;
            f += ddy;
        }
        ++px;
        ddx += 2;
        f += ddx;
        at(px, py);
        at(-px, py);
        at(px, -py);
        at(-px, -py);
        at(py, px);
        at(-py, px);
        at(py, -px);
        at(-py, -px);
    }
}

void Draw::circlePlus(Int x, Int y, Float radius, Int color, Float alpha, bool fill_, Int thickness) {
    platform::Graphics& g = *_graphics;
    const bool buffer = bufferMode();
    color &= 0xFFFFFF;
    if (buffer) g.clear();
    if (fill_) {
        g.beginFill(color, alpha);
        g.drawCircle(x - cameraX(), y - cameraY(), radius);
        g.endFill();
    } else {
        g.lineStyle(thickness, color, alpha);
        g.drawCircle(x - cameraX(), y - cameraY(), radius);
        // Only the outline path leaves a line style to reset in hardware mode.
        if (!buffer) g.lineStyle(0);
    }
    if (buffer) drawToScreen();
}

void Draw::hitbox(const Entity& e, bool outline, Int color, Float alpha) {
    Float left = e.x, top = e.y;
    // For followCamera entities the camera is added here and subtracted below, so they stay at
    // their own x and y on screen, less their origin.
    if (e.followCamera) {
        left += QVL::camera->x;
        top += QVL::camera->y;
    }
    left -= e.originX + cameraX();
    top -= e.originY + cameraY();
    const Float width = e.width, height = e.height;
    // Buffer-mode outlines are four 1-pixel strips; a 10×4 box at (2,3) fills rows 3 and 6 and
    // columns 2 and 11. Otherwise, including outlines in hardware mode, a rectangle filled with
    // alpha is drawn.
    if (outline && bufferMode()) {
        if (!_target) return;
        const Float l = platform::toInt(left), t = platform::toInt(top);
        fill(l, t, width, 1, color);
        fill(l, t + height - 1, width, 1, color);
        fill(l, t, 1, height, color);
        fill(l + width - 1, t, 1, height, color);
        return;
    }
    filledRect(left, top, width, height, color, alpha);
}

void Draw::curve(Int x1, Int y1, Int x2, Int y2, Int x3, Int y3, Float thickness, Int color, Float alpha) {
    platform::Graphics& g = *_graphics;
    const bool buffer = bufferMode();
    if (buffer) g.clear();
    g.lineStyle(thickness, color, alpha);
    g.moveTo(x1 - cameraX(), y1 - cameraY());
    g.curveTo(x2 - cameraX(), y2 - cameraY(), x3 - cameraX(), y3 - cameraY());
    if (buffer)
        drawToScreen();
    else
        g.lineStyle(0);
}

void Draw::graphic(Graphic& g, Int x, Int y, Int layer) {
    if (!g.get_visible()) return;
    // Relative graphics are placed at (x, y) and others at the origin; the camera is passed
    // separately in point2.
    if (g.relative)
        QVL::point.setTo(x, y);
    else
        QVL::point.setTo(0, 0);
    QVL::point2.setTo(QVL::camera->x, QVL::camera->y);
    // Buffer mode renders into the target; hardware mode queues atlas tiles on the given layer.
    if (bufferMode())
        g.render(_target, QVL::point, QVL::point2);
    else
        g.renderAtlas(layer, QVL::point, QVL::point2);
}

void Draw::entity(const Entity& e, Int x, Int y, bool addEntityPosition) {
    const std::shared_ptr<Graphic> g = e.get_graphic();
    if (!e.visible || !g) return;
    // With addEntityPosition, (x, y) is an offset from the entity's position.
    if (addEntityPosition)
        graphic(*g, platform::toInt(x + e.get_x()), platform::toInt(y + e.get_y()));
    else
        graphic(*g, x, y);
}

void Draw::text(const std::string& text, Float x, Float y, std::shared_ptr<graphics::TextOptions> options) {
    graphics::Text t(text, x, y, 0, 0, std::move(options));
    // Always the software path: the text's buffer exists in both render modes.
    t.render(_target, QVL::zero, _camera ? *_camera : QVL::zero);
}

// After this, init and a target must be set again before anything is drawn, since _graphics and
// _target are null.
void Draw::resetStatics() {
    blend.reset();
    _target.reset();
    _camera.reset();
    _graphics.reset();
    _rect = nullptr;
}

}  // namespace com::quorvel::utils

namespace {
// Registers resetStatics in the engine's static-reset group, so Draw's statics are cleared along
// with the others.
platform::StaticReset::Registrar drawResetRegistration(platform::StaticReset::ENGINE,
                                                       &com::quorvel::utils::Draw::resetStatics);
}  // namespace
