/*
 * Keeps one transform for the engine's display: the position, origin, scale and angle setters each
 * rebuild a matrix on the screen sprite, and the x and y setters also move the engine's display
 * object. In BUFFER mode the screen holds two bitmaps inside that sprite. swap points QVL::buffer
 * at the hidden one for drawing, refresh clears it to the stage colour, and redraw makes the
 * current one visible. resize rebuilds both bitmaps at QVL's size. update moves the screen by a
 * random shake offset each step and takes the offset back when the shake ends.
 */
#include "engine/Screen.hpp"

#include <numbers>
#include <random>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "platform/core/Error.hpp"
#include "platform/display/Stage.hpp"

namespace com::quorvel {

namespace {
// The shake draws from a generator of its own so that the seeded game sequence stays untouched.
Int shakeRandom(Int n) {
    // Seeded once from the system's random device. An n of 0 or less yields 0 rather than an empty
    // range; n = 7 gives 0 to 6.
    static std::mt19937 generator{std::random_device{}()};
    if (n <= 0) return 0;
    return std::uniform_int_distribution<Int>(0, n - 1)(generator);
}
}  // namespace

// The sprite has to exist before init, which attaches it to the engine.
Screen::Screen() : _sprite(std::make_shared<platform::Sprite>()) { init(); }

void Screen::init() {
    // Each setter returns its value, so one 0 feeds all four. Setters skip unchanged values, which
    // is why the transform is rebuilt explicitly after the scale line.
    set_x(set_y(set_originX(set_originY(0))));
    _angle = 0;
    _current = 0;
    set_scale(set_scaleX(set_scaleY(1)));
    updateTransformation();
    // Detaching first lets init run again, for example after a render mode change, without adding
    // the sprite twice. Outside BUFFER mode the sprite stays detached.
    if (QVL::engine && QVL::engine->contains(_sprite.get())) QVL::engine->removeChild(_sprite.get());
    if (QVL::engine && QVL::get_renderMode() == RenderMode::BUFFER) QVL::engine->addChild(_sprite);
    // A switch into buffer mode after the game has a size must not leave the next render without
    // buffers to swap into; before that, the engine's first resize makes them.
    if (QVL::get_renderMode() == RenderMode::BUFFER && !_bitmap[0] && QVL::width > 0 && QVL::height > 0) {
        width = QVL::width;
        height = QVL::height;
        createBuffers();
    } else if (QVL::get_renderMode() == RenderMode::BUFFER && _bitmap[0]) {
        // _current was reset to 0 above, so the draw target goes back to the first existing
        // buffer.
        QVL::buffer = _bitmap[0]->bitmapData;
    }
}

// A null slot is ignored. The pixel data is disposed, while the Bitmap object stays in its slot
// until it is replaced.
void Screen::disposeBitmap(const std::shared_ptr<platform::Bitmap>& bitmap) {
    if (!bitmap) return;
    _sprite->removeChild(bitmap.get());
    if (bitmap->bitmapData) bitmap->bitmapData->dispose();
}

void Screen::resize() {
    width = QVL::width;
    height = QVL::height;
    // Other modes only record the size; a later switch into BUFFER mode builds the buffers in
    // init.
    if (QVL::get_renderMode() == RenderMode::BUFFER) createBuffers();
    _current = 0;
    // Clearing the flag stops further engine resizes until a scale setter sets it again.
    needsResize = false;
}

void Screen::createBuffers() {
    // The old pair leaves the sprite and frees its pixels before a new pair, sized to the current
    // width and height, takes the slots.
    disposeBitmap(_bitmap[0]);
    disposeBitmap(_bitmap[1]);
    for (int i = 0; i < 2; ++i)
        _bitmap[i] = std::make_shared<platform::Bitmap>(QVL::createBitmap(width, height, true),
                                                        platform::PixelSnapping::NEVER, true);
    _sprite->addChild(_bitmap[0]);
    // Only one buffer is visible at a time; redraw sets these flags again after each swap.
    _bitmap[0]->visible = true;
    _sprite->addChild(_bitmap[1]);
    _bitmap[1]->visible = false;
    _current = 0;
    QVL::buffer = _bitmap[0]->bitmapData;
}

void Screen::swap() {
    if (QVL::get_renderMode() != RenderMode::BUFFER || !_bitmap[0]) return;
    // 1 − _current toggles between 0 and 1. Drawing then goes into the hidden bitmap, which stays
    // hidden until redraw.
    _current = 1 - _current;
    QVL::buffer = _bitmap[_current]->bitmapData;
}

void Screen::refresh() {
    if (!QVL::buffer || !QVL::stage) return;
    // Fills whatever QVL::buffer points at, with the alpha byte forced to opaque: stage colour
    // 0x336699 becomes 0xFF336699.
    QVL::buffer->fillRect(QVL::bounds, 0xFF000000u | static_cast<std::uint32_t>(QVL::stage->color));
}

void Screen::redraw() {
    if (QVL::get_renderMode() != RenderMode::BUFFER || !_bitmap[0]) return;
    _bitmap[_current]->visible = true;
    _bitmap[1 - _current]->visible = false;
}

void Screen::updateTransformation() {
    if (!_matrix) _matrix = platform::Matrix();
    platform::Matrix& m = *_matrix;
    m.b = m.c = 0;
    m.a = fullScaleX;
    m.d = fullScaleY;
    // With no angle the two origin terms cancel. For originX 100 and fullScaleX 2, tx = −200 + 200
    // + x = x, so the origin only matters once a rotation sits between its two shifts.
    m.tx = -originX * m.a;
    m.ty = -originY * m.d;
    if (_angle != 0) m.rotate(_angle);
    m.tx += originX * fullScaleX + x;
    m.ty += originY * fullScaleY + y;
    _sprite->set_matrix(m);
}

void Screen::update() {
    if (_shakeTime > 0) {
        // Each axis gets a whole-pixel offset from −magnitude to +magnitude: magnitude 3 draws 0
        // to 6 and subtracts 3.
        Int sx = shakeRandom(_shakeMagnitude * 2 + 1) - _shakeMagnitude;
        Int sy = shakeRandom(_shakeMagnitude * 2 + 1) - _shakeMagnitude;
        // Subtracting last step's offset while adding the new one keeps offsets from piling up, so
        // x returns to its base when the shake ends.
        set_x(x + sx - _shakeX);
        set_y(y + sy - _shakeY);
        _shakeX = sx;
        _shakeY = sy;
        // Clamped at 0 so the next step takes the else branch, which removes the final offset
        // once.
        _shakeTime -= QVL::elapsed;
        if (_shakeTime < 0) _shakeTime = 0;
    } else if (_shakeX != 0 || _shakeY != 0) {
        set_x(x - _shakeX);
        set_y(y - _shakeY);
        _shakeX = _shakeY = 0;
    }
}

// Without a stage the colour reads as 0 and set_color changes nothing.
Int Screen::get_color() const { return QVL::stage ? QVL::stage->color : 0; }

Int Screen::set_color(Int value) {
    if (QVL::stage) QVL::stage->color = value;
    return value;
}

Int Screen::set_x(Int value) {
    // An unchanged value returns early, so neither the engine's position nor the matrix is
    // touched.
    if (x == value) return value;
    x = value;
    if (QVL::engine) QVL::engine->set_x(value);
    updateTransformation();
    return x;
}

Int Screen::set_y(Int value) {
    if (y == value) return value;
    y = value;
    if (QVL::engine) QVL::engine->set_y(value);
    updateTransformation();
    return y;
}

Int Screen::set_originX(Int value) {
    if (originX == value) return value;
    originX = value;
    updateTransformation();
    return originX;
}

Int Screen::set_originY(Int value) {
    if (originY == value) return value;
    originY = value;
    updateTransformation();
    return originY;
}

Float Screen::set_scaleX(Float value) {
    if (scaleX == value) return value;
    scaleX = value;
    // For example, scaleX 2 with scale 1.5 gives fullScaleX 3.
    fullScaleX = scaleX * scale;
    updateTransformation();
    needsResize = true;
    return scaleX;
}

Float Screen::set_scaleY(Float value) {
    if (scaleY == value) return value;
    scaleY = value;
    fullScaleY = scaleY * scale;
    updateTransformation();
    needsResize = true;
    return scaleY;
}

Float Screen::set_scale(Float value) {
    if (scale == value) return value;
    scale = value;
    fullScaleX = scaleX * scale;
    fullScaleY = scaleY * scale;
    updateTransformation();
    needsResize = true;
    return scale;
}

// The stored radians have the opposite sign: set_angle(90) stores −π/2, which reads back as 90.
Float Screen::get_angle() const { return _angle * (-180 / std::numbers::pi); }

Float Screen::set_angle(Float value) {
    Float radians = value * (std::numbers::pi / -180);
    if (_angle == radians) return value;
    _angle = radians;
    updateTransformation();
    return value;
}

bool Screen::get_smoothing() const {
    // Before any buffers exist this reads false. Only the first buffer is consulted, since
    // set_smoothing keeps both equal.
    if (QVL::get_renderMode() == RenderMode::BUFFER) return _bitmap[0] && _bitmap[0]->smoothing;
    return graphics::atlas::Atlas::smooth;
}

bool Screen::set_smoothing(bool value) {
    if (QVL::get_renderMode() == RenderMode::BUFFER) {
        if (_bitmap[1]) _bitmap[1]->smoothing = value;
        if (_bitmap[0]) _bitmap[0]->smoothing = value;
    } else {
        // In other modes smoothing is a single static flag of the atlas, shared by everything
        // drawn through it.
        graphics::atlas::Atlas::smooth = value;
    }
    return value;
}

Int Screen::get_mouseX() const { return platform::toInt(_sprite->get_mouseX()); }
Int Screen::get_mouseY() const { return platform::toInt(_sprite->get_mouseY()); }

void Screen::shake(Int magnitude, Float duration) {
    _shakeMagnitude = magnitude;
    if (duration > _shakeTime) _shakeTime = duration;
}

std::shared_ptr<graphics::Image> Screen::capture() const {
    if (QVL::get_renderMode() != RenderMode::BUFFER)
        throw platform::Error("Screen.capture only supported with buffer rendering");
    // _current indexes both the bitmap QVL::buffer points at and the one redraw makes visible.
    const auto& shown = _bitmap[_current];
    // Buffers exist from the engine's first resize on; a capture before it has nothing to copy.
    if (!shown || !shown->bitmapData)
        throw platform::Error("Screen.capture: the screen has no buffer yet (the engine has not been resized)");
    return std::make_shared<graphics::Image>(ImageType(shown->bitmapData->clone()));
}

// Only the time is cleared; the next update removes the last offset through its else branch.
void Screen::shakeStop() { _shakeTime = 0; }

}  // namespace com::quorvel
