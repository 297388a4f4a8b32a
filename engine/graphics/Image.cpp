/*
 * Shows a bitmap or an atlas region, scaled, rotated about its origin, flipped and tinted. On the
 * bitmap path (blit), the clipped source is copied into a private buffer with the tint's colour
 * transform baked in, and render draws that buffer into the target. On the atlas path, renderAtlas
 * hands the position, matrix, colour fractions and alpha to the region. The alpha, colour, tint
 * and flip setters rebuild the buffer from the source each time, so tints never compound.
 * Factories make rectangle, circle and polygon images by drawing white shapes and tinting them.
 */
#include "engine/graphics/Image.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/masks/Polygon.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/display/Graphics.hpp"

namespace com::quorvel::graphics {

namespace {
// Converts degrees to radians with the sign reversed: an angle of 90 gives -π/2.
constexpr Float RAD = std::numbers::pi / -180;
}

Image::Image(ImageType source, std::shared_ptr<platform::Rectangle> clipRect) {
    construct(&source, std::move(clipRect));
}

// The clip is copied, so construct's filling of zero sizes never reaches the caller's rectangle.
// The shared_ptr overload keeps the caller's rectangle and alters it.
Image::Image(ImageType source, const platform::Rectangle& clipRect) {
    construct(&source, std::make_shared<platform::Rectangle>(clipRect));
}

// The preset's fields are set first and construct gets no source, so construct only clips, builds
// the buffer and picks smoothing. init leaves these fields alone.
Image::Image(const Preset& preset, std::shared_ptr<platform::Rectangle> clipRect) {
    blit = preset.blit;
    _source = preset.source;
    _sourceRect = preset.sourceRect;
    _region = preset.region;
    construct(nullptr, std::move(clipRect));
}

void Image::construct(const ImageType* source, std::shared_ptr<platform::Rectangle> clipRect) {
    // The tint starts neutral: mode 0 and factor 1 with a white colour need no colour transform.
    _tintMode = 0;
    _tintFactor = 1;
    init();
    if (source) {
        const ImageType::Value& value = source->get_type();
        // The left side holds a bitmap (the blit path); the right side holds an atlas region.
        if (value.isLeft()) {
            if (!value.left()) throw platform::Error("Cannot make an image of a null bitmap");
            blit = true;
            _source = value.left();
            _sourceRect = std::make_shared<platform::Rectangle>(_source->get_rect());
        } else {
            if (!value.right()) throw platform::Error("Cannot make an image of a null region");
            blit = false;
            _region = value.right();
            // A region's source rectangle is its own size, placed at (0, 0).
            _sourceRect = std::make_shared<platform::Rectangle>(0, 0, _region->_rect.width, _region->_rect.height);
        }
    }
    if (!_sourceRect) _sourceRect = std::make_shared<platform::Rectangle>();
    if (clipRect) {
        // A zero clip size means the full source size. A clip of (4, 4, 0, 0) on a 32 x 16 source
        // becomes (4, 4, 32, 16).
        if (clipRect->width == 0) clipRect->width = _sourceRect->width;
        if (clipRect->height == 0) clipRect->height = _sourceRect->height;
        // On the atlas path the region itself is cut down. On the blit path the clip only selects
        // which source pixels updateBuffer copies.
        if (!blit && _region) _region = _region->clip(*clipRect);
        _sourceRect = std::move(clipRect);
    }
    if (blit) {
        _bitmap = std::make_shared<platform::Bitmap>(nullptr, platform::PixelSnapping::AUTO, false);
        _colorTransform.emplace();
        // The buffer is made at the clip's size and filled at once, so width and height are known
        // as soon as construction ends.
        createBuffer();
        updateBuffer();
    }
    // Smoothing is on unless a stage exists and runs at LOW quality.
    smooth = !QVL::stage || QVL::stage->quality != platform::StageQuality::LOW;
}

void Image::init() {
    angle = 0;
    scaleY = scaleX = _scale = _alpha = 1;
    _flipped = false;
    originY = originX = 0;
    _color = 0xFFFFFF;
    _blue = _green = _red = 1;
    // _matrix is the engine's shared scratch matrix; render and set_flipped overwrite it on every
    // use.
    _matrix = &QVL::matrix;
}

void Image::createBuffer() {
    const Int w = platform::toInt(_sourceRect->width), h = platform::toInt(_sourceRect->height);
    // A negative size throws with both sizes in the message, as in "-3 x 8".
    if (w < 0 || h < 0)
        throw platform::Error("Cannot make an image buffer of " + std::to_string(w) + " x " + std::to_string(h) +
                              ": sizes cannot be negative");
    _buffer = QVL::createBitmap(w, h, true);
    _bufferRect = _buffer->get_rect();
    if (_bitmap) _bitmap->bitmapData = _buffer;
}

void Image::updateBuffer(bool clearBefore) {
    // There is nothing to do until both a source and a buffer exist.
    if (!_source || !_buffer) return;
    if (clearBefore) _buffer->fillRect(_bufferRect, 0);
    // Copied without merging alpha, so source pixels replace the buffer's, transparent ones
    // included, starting at the buffer's top-left.
    _buffer->copyPixels(*_source, *_sourceRect, QVL::zero, nullptr, nullptr, false);
    // The tint applies to this fresh copy, never on top of an earlier tint.
    if (_tint) _buffer->colorTransform(_bufferRect, *_tint);
}

void Image::clear() {
    if (_buffer) _buffer->fillRect(_bufferRect, 0);
}

void Image::updateColorTransform() {
    const Float t = _tintFactor, m = _tintMode;
    // No transform is needed at full alpha when the tint factor is 0 or a multiply tint uses
    // white.
    if (_alpha == 1 && (t == 0 || (m == 0 && _color == 0xFFFFFF))) {
        _tint = nullptr;
    } else {
        if (!_colorTransform) _colorTransform.emplace();
        _tint = &*_colorTransform;
        const Float r = QVL::getRed(_color), g = QVL::getGreen(_color), b = QVL::getBlue(_color);
        // In mode 0 (multiply) a channel's multiplier runs from 1 at t = 0 to c/255 at t = 1: red
        // 0x80 at t = 0.5 gives about 0.75. In mode 1 the multiplier is 1 - t and the offset is
        // c·t, so t = 1 paints the colour solid. Modes between 0 and 1 blend the two.
        auto multiplier = [t, m](Float c) { return ((c / 255 - 1) * t + 1) * (1 - m) + (1 - t) * m; };
        _tint->redMultiplier = multiplier(r);
        _tint->greenMultiplier = multiplier(g);
        _tint->blueMultiplier = multiplier(b);
        _tint->redOffset = r * t * m;
        _tint->greenOffset = g * t * m;
        _tint->blueOffset = b * t * m;
        _tint->alphaMultiplier = _alpha;
        _tint->alphaOffset = 0;
    }
    // Rebuilds the buffer so the new transform shows at once.
    updateBuffer();
}

Float Image::set_alpha(Float value) {
    // Clamped to [0, 1]: 1.5 becomes 1 and -0.2 becomes 0. An unchanged value returns early.
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    if (value == _alpha) return value;
    _alpha = value;
    // The atlas path reads _alpha at draw time, so only the blit path needs a rebuild.
    if (blit) updateColorTransform();
    return _alpha;
}

Int Image::set_color(Int value) {
    // The alpha byte is dropped: 0xFF336699 becomes 0x336699.
    value &= 0xFFFFFF;
    if (value == _color) return value;
    _color = value;
    // These fractions feed renderAtlas; 0x33 gives 0.2.
    _red = QVL::getRed(_color) / 255.0;
    _green = QVL::getGreen(_color) / 255.0;
    _blue = QVL::getBlue(_color) / 255.0;
    if (blit) updateColorTransform();
    return _color;
}

Float Image::set_tinting(Float value) {
    // Off the blit path the value is returned but not stored.
    if (value == _tintFactor || !blit) return value;
    _tintFactor = value;
    updateColorTransform();
    return _tintFactor;
}

Float Image::set_tintMode(Float value) {
    if (value == _tintMode || !blit) return value;
    _tintMode = value;
    updateColorTransform();
    return _tintMode;
}

bool Image::set_flipped(bool value) {
    if (value == _flipped) return value;
    _flipped = value;
    if (!blit) return _flipped;
    std::shared_ptr<platform::BitmapData> old = _source;
    // After the first flip, _source and _flip hold the two orientations, so each later flip,
    // either way, just exchanges them.
    if (!value || _flip) {
        _source = _flip;
    } else if (auto cached = _flips.find(old); cached != _flips.end()) {
        _source = cached->second;
    } else {
        _source = QVL::createBitmap(old->get_width(), old->get_height(), true);
        _flips[old] = _source;
        // The matrix is reset first because it is shared. It mirrors about the vertical centre,
        // mapping x to width - x.
        platform::Matrix& m = *_matrix;
        m.identity();
        m.a = -1;
        m.tx = _source->get_width();
        _source->draw(*old, &m);
    }
    _flip = std::move(old);
    updateBuffer();
    return _flipped;
}

void Image::centerOrigin() {
    // Half the size as Int, taken from the buffer on the blit path or from the region on the atlas
    // path.
    originX = platform::toInt(get_width() * 0.5);
    originY = platform::toInt(get_height() * 0.5);
}

void Image::centerOO() {
    // Keeps x + originX and y + originY unchanged. With x 10, originX 0 and width 20, originX
    // becomes 10 and x becomes 0.
    x += originX;
    y += originY;
    centerOrigin();
    x -= originX;
    y -= originY;
}

Int Image::get_width() const {
    if (blit) return _buffer ? _buffer->get_width() : 0;
    if (!_region) return 0;
    // A region stored rotated has its width and height swapped.
    return platform::toInt(_region->rotated ? _region->_rect.height : _region->_rect.width);
}

Int Image::get_height() const {
    if (blit) return _buffer ? _buffer->get_height() : 0;
    if (!_region) return 0;
    return platform::toInt(_region->rotated ? _region->_rect.width : _region->_rect.height);
}

void Image::render(const std::shared_ptr<platform::BitmapData>& target, const platform::Point& point,
                   const platform::Point& camera) {
    const Float sx = _scale * scaleX, sy = _scale * scaleY;
    // The top-left on screen is the parent's point plus x, less the origin and the scrolled
    // camera.
    _point.x = point.x + x - originX - camera.x * scrollX;
    _point.y = point.y + y - originY - camera.y * scrollY;
    // No target exists in hardware mode unless a caller gave one (debug drawing does).
    if (!_buffer || !target) return;
    // With no rotation, no scaling and no blend, pixels are copied straight in with alpha merged.
    if (angle == 0 && sx == 1 && sy == 1 && !blend) {
        target->copyPixels(*_buffer, _bufferRect, _point, nullptr, nullptr, true);
        return;
    }
    // Scales about the origin, then moves it back. With originX 8 and sx 2, tx is -16 + 8 +
    // _point.x, so local pixel 8 still lands at _point.x + 8.
    platform::Matrix& m = *_matrix;
    m.a = sx;
    m.b = 0;
    m.c = 0;
    m.d = sy;
    m.tx = -originX * sx;
    m.ty = -originY * sy;
    if (angle != 0) m.rotate(angle * RAD);
    m.tx += originX + _point.x;
    m.ty += originY + _point.y;
    // Smoothing follows the Bitmap's own smoothing flag here, not smooth.
    target->draw(*_buffer, &m, nullptr, blend.value_or(platform::BlendMode::NORMAL), nullptr,
                 _bitmap && _bitmap->smoothing);
}

void Image::renderAtlas(Int layer, const platform::Point& point, const platform::Point& camera) {
    if (!_region) return;
    Float sx = _scale * scaleX, sy = _scale * scaleY;
    // Positions and scales are multiplied by the screen's full scale, which is 1 when there is no
    // screen.
    const Float fsx = QVL::screen ? QVL::screen->fullScaleX : 1, fsy = QVL::screen ? QVL::screen->fullScaleY : 1;
    _point.x = point.x + x - originX - camera.x * scrollX;
    _point.y = point.y + y - originY - camera.y * scrollY;
    if (angle == 0) {
        if (sx != 1 || sy != 1) {
            // Scaling is about the origin. With originX 8 and sx 2 the left edge sits 16 left of x
            // instead of 8.
            _point.x = point.x + x - originX * sx - camera.x * scrollX;
            _point.y = point.y + y - originY * sy - camera.y * scrollY;
        }
        // A negative x scale draws leftward from the point, so the point moves right by the scaled
        // width to keep the image in place.
        if (_flipped) _point.x += _sourceRect->width * sx;
        _point.x *= fsx;
        _point.y *= fsy;
        _region->draw(_point.x, _point.y, layer, sx * fsx * (_flipped ? -1 : 1), sy * fsy, 0, _red, _green, _blue,
                      _alpha, smooth);
        return;
    }
    if (_flipped) sx = -sx;
    const Float theta = angle * RAD;
    const Float cosine = std::cos(theta), sine = std::sin(theta);
    // Rotation and scale, with terms along x multiplied by fsx and terms along y by fsy.
    const Float a = cosine * sx * fsx, b = sine * sx * fsy, c = -sy * sine * fsx, d = cosine * sy * fsy;
    // This translation keeps the origin fixed under rotation. At angle 0 it reduces to the other
    // branch's point.x + x - originX·sx - camera.x·scrollX.
    const Float tx = (-originX * sx * cosine + originY * sy * sine + originX + _point.x) * fsx;
    const Float ty = (-originX * sx * sine - originY * sy * cosine + originY + _point.y) * fsy;
    _region->drawMatrix(tx, ty, a, b, c, d, layer, _red, _green, _blue, _alpha, smooth);
}

std::shared_ptr<Image> Image::wrap(const std::shared_ptr<platform::BitmapData>& bitmap, Int color, Float alpha) {
    // A blit image of the whole bitmap; set_color and set_alpha then build its tint.
    auto image = std::make_shared<Image>(ImageType::fromBitmapData(bitmap));
    image->set_color(color);
    image->set_alpha(alpha);
    return image;
}

std::shared_ptr<Image> Image::createRect(Int width, Int height, Int color, Float alpha) {
    // Zero is tested first. A negative size throws with both sizes, as in "(-2 x 5)".
    if (width == 0 || height == 0) throw platform::Error("Illegal rect, sizes cannot be 0.");
    if (width < 0 || height < 0)
        throw platform::Error("Illegal rect, sizes cannot be negative (" + std::to_string(width) + " x " +
                              std::to_string(height) + ").");
    // The bitmap is opaque white, so the default multiply tint turns it into the colour: 0xFF0000
    // gives multipliers 1, 0, 0.
    return wrap(QVL::createBitmap(width, height, true, static_cast<Int>(0xFFFFFFFFu)), color, alpha);
}

std::shared_ptr<Image> Image::createCircle(Int radius, Int color, Float alpha) {
    if (radius == 0) throw platform::Error("Illegal circle, radius cannot be 0.");
    if (radius < 0)
        throw platform::Error("Illegal circle, radius cannot be negative (" + std::to_string(radius) + ").");
    // Draws on the engine's shared sprite and clears whatever was drawn there. The circle is
    // centred at (radius, radius) so it fits the square bitmap of side diameter.
    platform::Graphics& g = *QVL::sprite->graphics;
    g.clear();
    g.beginFill(0xFFFFFF);
    g.drawCircle(radius, radius, radius);
    g.endFill();
    const Int diameter = platform::toInt(2.0 * radius);
    auto bitmap = QVL::createBitmap(diameter, diameter, true);
    bitmap->draw(*QVL::sprite);
    return wrap(bitmap, color, alpha);
}

std::shared_ptr<Image> Image::createPolygon(masks::Polygon& polygon, Int color, Float alpha, bool fill, Int thick) {
    // Points can be replaced by an empty list after construction; there is nothing to draw then.
    if (polygon.get_points().empty()) throw platform::Error("Cannot draw a polygon that has no points.");
    const Float angle = polygon.get_angle();
    // The shape is drawn unrotated; the angle is given to the image instead.
    polygon.set_angle(0);
    // Whatever is thrown below, the polygon gets its angle back.
    struct TurnBack {
        masks::Polygon& polygon;
        Float angle;
        ~TurnBack() { polygon.set_angle(angle); }
    } turnBack{polygon, angle};

    // Start values beyond any real coordinate, so the first point sets every bound.
    constexpr Float FAR = 179e306;
    Float minX = FAR, minY = FAR, maxX = -FAR, maxY = -FAR;
    for (const platform::Point& p : polygon.get_points()) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rounded up: points spanning 0 to 10.5 make an 11-pixel-wide bitmap.
    const Int width = platform::toInt(std::ceil(maxX - minX)), height = platform::toInt(std::ceil(maxY - minY));

    platform::Graphics& g = *QVL::sprite->graphics;
    g.clear();
    if (fill)
        g.beginFill(0xFFFFFF);
    else
        g.lineStyle(thick, 0xFFFFFF, 1);
    const auto& points = polygon.get_points();
    // Starting at the last point and then visiting every point closes the shape.
    g.moveTo(points.back().x, points.back().y);
    for (const platform::Point& p : points) g.lineTo(p.x, p.y);
    g.endFill();

    platform::Matrix& matrix = QVL::matrix;
    matrix.identity();
    // Shifts the shape so its bounding box starts at (0, 0) in the bitmap.
    matrix.translate(-minX, -minY);
    auto bitmap = QVL::createBitmap(width, height, true);
    bitmap->draw(*QVL::sprite, &matrix);

    auto image = std::make_shared<Image>(ImageType::fromBitmapData(bitmap));
    // The image sits at the polygon's position plus its origin. Its own origin is the distance
    // from the polygon's minX and minY to that spot, and it takes the polygon's angle.
    image->x = polygon.get_x() + polygon.origin.x;
    image->y = polygon.get_y() + polygon.origin.y;
    image->originX = image->x - polygon.minX;
    image->originY = image->y - polygon.minY;
    image->angle = angle;
    image->set_color(color);
    image->set_alpha(alpha);
    return image;
}

const PropertyTable<Image>& Image::properties() {
    // Built once, on the first call.
    static const PropertyTable<Image> table = [] {
        PropertyTable<Image> t;
        // Each named property gets an accessor pair, which clamps, masks and rebuilds as the
        // setters do, and a plain pair that reads or writes the field with no side effects.
        auto prop = [&t](const char* name, auto get, auto set, auto plainGet, auto plainSet) {
            t.property(name, get, set, plainGet, plainSet);
        };
        prop(
            "scale", [](Image& i) { return i.get_scale(); }, [](Image& i, Float v) { i.set_scale(v); },
            [](Image& i) { return i._scale; }, [](Image& i, Float v) { i._scale = v; });
        prop(
            "alpha", [](Image& i) { return i.get_alpha(); }, [](Image& i, Float v) { i.set_alpha(v); },
            [](Image& i) { return i._alpha; }, [](Image& i, Float v) { i._alpha = v; });
        // The colour travels as a Float and is turned back into an Int with toInt.
        prop(
            "color", [](Image& i) { return static_cast<Float>(i.get_color()); },
            [](Image& i, Float v) { i.set_color(platform::toInt(v)); },
            [](Image& i) { return static_cast<Float>(i._color); },
            [](Image& i, Float v) { i._color = platform::toInt(v); });
        prop(
            "tinting", [](Image& i) { return i.get_tinting(); }, [](Image& i, Float v) { i.set_tinting(v); },
            [](Image& i) { return i._tintFactor; }, [](Image& i, Float v) { i._tintFactor = v; });
        prop(
            "tintMode", [](Image& i) { return i.get_tintMode(); }, [](Image& i, Float v) { i.set_tintMode(v); },
            [](Image& i) { return i._tintMode; }, [](Image& i, Float v) { i._tintMode = v; });
        prop(
            "flipped", [](Image& i) { return i.get_flipped() ? 1.0 : 0.0; },
            [](Image& i, Float v) { i.set_flipped(v != 0); }, [](Image& i) { return i._flipped ? 1.0 : 0.0; },
            [](Image& i, Float v) { i._flipped = v != 0; });
        t.property(
            "scaledWidth", [](Image& i) { return i.get_scaledWidth(); },
            [](Image& i, Float v) { i.set_scaledWidth(v); });
        t.property(
            "scaledHeight", [](Image& i) { return i.get_scaledHeight(); },
            [](Image& i, Float v) { i.set_scaledHeight(v); });
        // Width and height are read-only: each has an empty setter.
        t.property("width", [](Image& i) { return static_cast<Float>(i.get_width()); }, {});
        t.property("height", [](Image& i) { return static_cast<Float>(i.get_height()); }, {});
        // These fields are read and written directly, with no setter logic.
        t.field("angle", &Image::angle);
        t.field("scaleX", &Image::scaleX);
        t.field("scaleY", &Image::scaleY);
        t.field("originX", &Image::originX);
        t.field("originY", &Image::originY);
        t.field("smooth", &Image::smooth);
        t.field("_scale", &Image::_scale);
        t.field("_alpha", &Image::_alpha);
        t.field("_color", &Image::_color);
        t.field("_tintFactor", &Image::_tintFactor);
        t.field("_tintMode", &Image::_tintMode);
        t.field("_red", &Image::_red);
        t.field("_green", &Image::_green);
        t.field("_blue", &Image::_blue);
        return t;
    }();
    return table;
}

std::optional<Float> Image::getField(std::string_view name, Access access) {
    // Names not found in Image's table fall through to Graphic's.
    if (auto v = properties().get(*this, name, access)) return v;
    return Graphic::getField(name, access);
}

bool Image::setField(std::string_view name, Float value, Access access) {
    // Graphic is tried only when Image's table does not take the name.
    return properties().set(*this, name, value, access) || Graphic::setField(name, value, access);
}

}  // namespace com::quorvel::graphics

namespace {
// Registers resetStatics to run among the engine's static resets.
platform::StaticReset::Registrar imageResetRegistration(platform::StaticReset::ENGINE,
                                                        &com::quorvel::graphics::Image::resetStatics);
}  // namespace
