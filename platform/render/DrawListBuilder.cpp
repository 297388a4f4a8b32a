#include "platform/render/DrawListBuilder.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Point.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/DrawList.hpp"

namespace platform {

// Quads are in float: the draw list is a GPU-side format. Matrices stay double until here.
void setQuadMatrix(DrawQuad& q, const Matrix& m) {
    q.a = static_cast<float>(m.a);
    q.b = static_cast<float>(m.b);
    q.c = static_cast<float>(m.c);
    q.d = static_cast<float>(m.d);
    q.tx = static_cast<float>(m.tx);
    q.ty = static_cast<float>(m.ty);
}

void unpackColor(const ColorTransform& ct, float mul[4], float off[4]) {
    mul[0] = static_cast<float>(ct.redMultiplier);
    mul[1] = static_cast<float>(ct.greenMultiplier);
    mul[2] = static_cast<float>(ct.blueMultiplier);
    mul[3] = static_cast<float>(ct.alphaMultiplier);
    off[0] = static_cast<float>(ct.redOffset);
    off[1] = static_cast<float>(ct.greenOffset);
    off[2] = static_cast<float>(ct.blueOffset);
    off[3] = static_cast<float>(ct.alphaOffset);
}

void setQuadColor(DrawQuad& q, const ColorTransform& ct) { unpackColor(ct, q.mul, q.off); }

Rectangle maskBox(const DisplayObject& object, const DisplayObject& mask, const Matrix& m) {
    Matrix at = mask.get_matrix();
    if (mask.get_parent() == &object)
        at.concat(m);
    else
        at = mask.concatenatedMatrix();
    return transformedBounds(mask.localBounds(), at);
}

namespace {

bool drawable(const Matrix& m) {
    Float det = m.a * m.d - m.b * m.c;
    return det != 0 && std::isfinite(det) && std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The whole of texture, mapped by m.
void pushWhole(DrawList& list, const Matrix& m, const ColorTransform& ct, const BitmapData* texture, bool smooth) {
    DrawQuad& q = list.push();
    setQuadMatrix(q, m);
    q.sx = q.sy = 0;
    q.sw = static_cast<float>(texture->get_width());
    q.sh = static_cast<float>(texture->get_height());
    setQuadColor(q, ct);
    q.texture = texture;
    q.blend = BlendMode::NORMAL;
    q.smooth = smooth;
}

void appendBitmap(const Bitmap& bitmap, DrawList& list, Matrix m, const ColorTransform& ct) {
    const BitmapData* data = bitmap.bitmapData.get();
    if (!data || data->disposed() || data->get_width() == 0 || data->get_height() == 0) return;
    bool snap =
        bitmap.pixelSnapping == PixelSnapping::ALWAYS || (bitmap.pixelSnapping == PixelSnapping::AUTO && m.b == 0 &&
                                                          m.c == 0 && std::abs(m.a) == 1 && std::abs(m.d) == 1);
    if (snap) {
        m.tx = std::round(m.tx);
        m.ty = std::round(m.ty);
    }
    if (drawable(m)) pushWhole(list, m, ct, data, bitmap.smoothing);
}

void appendGraphics(const Graphics& graphics, DrawList& list, const Matrix& m, const ColorTransform& ct) {
    for (std::size_t i = 0; i < graphics.segmentCount(); ++i) {
        const Graphics::Segment& s = graphics.segment(i);
        if (s.vector) {
            Float ox = 0, oy = 0;
            const BitmapData* raster = s.raster(ox, oy);
            if (!raster) continue;
            Matrix at(1, 0, 0, 1, ox, oy);
            at.concat(m);
            if (drawable(at)) pushWhole(list, at, ct, raster, true);
            continue;
        }
        for (const DrawQuad& tile : s.quads) {
            // The tile's own matrix first, then the object's.
            Matrix at(tile.a, tile.b, tile.c, tile.d, tile.tx, tile.ty);
            at.concat(m);
            if (!drawable(at)) continue;
            DrawQuad& q = list.push();
            q = tile;
            setQuadMatrix(q, at);
            // The tile's colour (multipliers only) comes before the object's transform.
            float objectMul[4], objectOff[4];
            unpackColor(ct, objectMul, objectOff);
            for (int k = 0; k < 4; ++k) {
                q.off[k] = tile.off[k] * objectMul[k] + objectOff[k];
                q.mul[k] = tile.mul[k] * objectMul[k];
            }
        }
    }
}

// Cuts one axis of an upright quad to [lo, hi) of frame space: scale s and offset t map source
// offsets u in [0, size) to frame positions. False when nothing of the axis is left.
bool clipAxis(float& t, float s, float& source, float& size, Float lo, Float hi) {
    Float u0 = (lo - t) / s, u1 = (hi - t) / s;
    Float from = std::max<Float>(0, std::min(u0, u1));
    Float to = std::min<Float>(size, std::max(u0, u1));
    if (!(to > from)) return false;
    t = static_cast<float>(t + s * from);
    source = static_cast<float>(source + from);
    size = static_cast<float>(to - from);
    return true;
}

// The pixels whose centres lie inside [lo, hi): [first, last).
void centreSpan(Float lo, Float hi, std::int32_t& first, std::int32_t& last) {
    first = std::max(first, static_cast<std::int32_t>(toInt(std::ceil(lo - 0.5))));
    last = std::min(last, static_cast<std::int32_t>(toInt(std::ceil(hi - 0.5))));
}

// Clips the quads from `first` on to the box: upright quads are cut to it; turned ones keep their
// shape and are clipped, pixel by pixel, to the pixels whose centres the box holds (as a cut
// upright quad draws them). Whatever lies wholly outside is dropped.
void clipQuads(DrawList& list, std::size_t first, const Rectangle& box) {
    std::size_t kept = first;
    for (std::size_t i = first; i < list.size(); ++i) {
        DrawQuad q = list.at(i);
        bool inside;
        if (q.b == 0 && q.c == 0) {
            inside = clipAxis(q.tx, q.a, q.sx, q.sw, box.x, box.x + box.width) &&
                     clipAxis(q.ty, q.d, q.sy, q.sh, box.y, box.y + box.height);
        } else {
            centreSpan(box.x, box.x + box.width, q.clipLeft, q.clipRight);
            centreSpan(box.y, box.y + box.height, q.clipTop, q.clipBottom);
            inside = q.clipLeft < q.clipRight && q.clipTop < q.clipBottom &&
                     transformedBounds({0, 0, q.sw, q.sh}, Matrix(q.a, q.b, q.c, q.d, q.tx, q.ty)).intersects(box);
        }
        if (inside) list.at(kept++) = q;
    }
    list.truncate(kept);
}

void append(const DisplayObject& object, DrawList& list, const Matrix& parent, const ColorTransform& parentColor,
            bool ownTransform) {
    if (!object.visible) return;
    Matrix m;
    ColorTransform ct;
    if (ownTransform) {
        m = object.get_matrix();
        ct = object.get_colorTransform();
    }
    // A negative alpha counts as 0, so a hidden parent hides its children whatever their offsets.
    ct.alphaMultiplier *= std::clamp(object.alpha, 0.0, 1.0);
    m.concat(parent);
    ct.concat(parentColor);
    if (!(ct.alphaMultiplier > 0) && !(ct.alphaOffset > 0)) return;

    const DisplayObject* mask = object.mask.get();
    std::size_t first = list.size();
    switch (object.kind()) {
        case DisplayKind::BITMAP:
            appendBitmap(static_cast<const Bitmap&>(object), list, m, ct);
            if (mask) clipQuads(list, first, maskBox(object, *mask, m));
            return;
        case DisplayKind::SPRITE:
            if (const auto& graphics = static_cast<const Sprite&>(object).graphics)
                appendGraphics(*graphics, list, m, ct);
            break;
        case DisplayKind::OBJECT:
            return;
        default:
            break;
    }
    // No copy of the children: drawing never adds or removes any.
    for (const auto& child : static_cast<const DisplayObjectContainer&>(object).children())
        if (child.get() != mask) append(*child, list, m, ct, true);
    if (mask) clipQuads(list, first, maskBox(object, *mask, m));
}

}  // namespace

void appendToDrawList(const DisplayObject& object, DrawList& list, const Matrix& parent,
                      const ColorTransform& parentColor, bool ownTransform) {
    append(object, list, parent, parentColor, ownTransform);
}

}  // namespace platform
