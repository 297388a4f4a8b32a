/*
 * Walks a display tree and turns each visible object into textured quads in a draw list, in
 * drawing order. Each object's matrix and colour transform are concatenated with its parent's on
 * the way down, and objects that would be fully transparent are pruned with their whole subtree.
 * Bitmaps become one quad over their data. Sprites add their graphics segments, either one
 * rasterised image per vector segment or their precomputed tiles, before their children. Quads
 * whose matrix collapses the image or is not finite are never pushed.
 */
#include "platform/DrawListBuilder.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Bitmap.hpp"
#include "platform/DrawList.hpp"
#include "platform/Sprite.hpp"

namespace platform {

namespace {

// Quads are in float: the draw list is a GPU-side format. Matrices stay double until here.
void setMatrix(DrawQuad& q, const Matrix& m) {
    // Matrices are narrowed to float only when written into the quad, so concatenation above stays
    // in double precision.
    q.a = static_cast<float>(m.a);
    q.b = static_cast<float>(m.b);
    q.c = static_cast<float>(m.c);
    q.d = static_cast<float>(m.d);
    q.tx = static_cast<float>(m.tx);
    q.ty = static_cast<float>(m.ty);
}

void setColor(DrawQuad& q, const ColorTransform& ct) {
    q.mul[0] = static_cast<float>(ct.redMultiplier);
    q.mul[1] = static_cast<float>(ct.greenMultiplier);
    q.mul[2] = static_cast<float>(ct.blueMultiplier);
    q.mul[3] = static_cast<float>(ct.alphaMultiplier);
    q.off[0] = static_cast<float>(ct.redOffset);
    q.off[1] = static_cast<float>(ct.greenOffset);
    q.off[2] = static_cast<float>(ct.blueOffset);
    q.off[3] = static_cast<float>(ct.alphaOffset);
}

// A zero determinant collapses the image to a line or a point: a = 2, d = 0, b = c = 0 gives 0 and
// nothing is pushed. NaN or infinite values are rejected too.
bool drawable(const Matrix& m) {
    Float det = m.a * m.d - m.b * m.c;
    return det != 0 && std::isfinite(det) && std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The whole of texture, mapped by m.
void pushWhole(DrawList& list, const Matrix& m, const ColorTransform& ct, const BitmapData* texture, bool smooth) {
    // The source rectangle is the full texture from its origin, and the blend is always NORMAL
    // here.
    DrawQuad& q = list.push();
    setMatrix(q, m);
    q.sx = q.sy = 0;
    q.sw = static_cast<float>(texture->get_width());
    q.sh = static_cast<float>(texture->get_height());
    setColor(q, ct);
    q.texture = texture;
    q.blend = BlendMode::NORMAL;
    q.smooth = smooth;
}

void appendBitmap(const Bitmap& bitmap, DrawList& list, Matrix m, const ColorTransform& ct) {
    const BitmapData* data = bitmap.bitmapData.get();
    if (!data || data->disposed() || data->get_width() == 0 || data->get_height() == 0) return;
    // AUTO snaps only when the matrix is a pure translation with unit scale, possibly mirrored.
    // ALWAYS snaps under any matrix.
    bool snap =
        bitmap.pixelSnapping == PixelSnapping::ALWAYS || (bitmap.pixelSnapping == PixelSnapping::AUTO && m.b == 0 &&
                                                          m.c == 0 && std::abs(m.a) == 1 && std::abs(m.d) == 1);
    if (snap) {
        // Rounding moves the origin onto a whole pixel, so tx = 10.4 draws at 10.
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
            // A vector segment gives a rasterised image and the offset of its top-left corner. A
            // segment without one is skipped.
            const BitmapData* raster = s.raster(ox, oy);
            if (!raster) continue;
            // The image is shifted by its offset first and then mapped by the object's matrix, and
            // it is always drawn smoothed.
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
            // Copying the tile keeps its texture, source rectangle, blend and smoothing; only the
            // matrix and colour are then overwritten.
            q = tile;
            setMatrix(q, at);
            // The tile's colour (multipliers only) comes before the object's transform.
            for (int k = 0; k < 4; ++k) {
                float objectMul = k == 0   ? static_cast<float>(ct.redMultiplier)
                                  : k == 1 ? static_cast<float>(ct.greenMultiplier)
                                  : k == 2 ? static_cast<float>(ct.blueMultiplier)
                                           : static_cast<float>(ct.alphaMultiplier);
                float objectOff = k == 0   ? static_cast<float>(ct.redOffset)
                                  : k == 1 ? static_cast<float>(ct.greenOffset)
                                  : k == 2 ? static_cast<float>(ct.blueOffset)
                                           : static_cast<float>(ct.alphaOffset);
                // The object's transform is applied after the tile's: tile multiplier 0.5 and
                // offset 10 under object multiplier 2 and offset 5 give multiplier 1 and offset
                // 25.
                q.off[k] = tile.off[k] * objectMul + objectOff;
                q.mul[k] = tile.mul[k] * objectMul;
            }
        }
    }
}

void append(const DisplayObject& object, DrawList& list, const Matrix& parent, const ColorTransform& parentColor,
            bool ownTransform) {
    // An invisible object hides its whole subtree, since its children are never visited.
    if (!object.visible) return;
    Matrix m;
    ColorTransform ct;
    // Without its own transform the object starts from default-constructed values, so only the
    // parent's matrix and colour apply.
    if (ownTransform) {
        m = object.get_matrix();
        ct = object.get_colorTransform();
    }
    // A negative alpha counts as 0, so a hidden parent hides its children whatever their offsets.
    ct.alphaMultiplier *= std::clamp(object.alpha, 0.0, 1.0);
    // The object's own matrix comes first and the parent's after, mapping local space to the
    // parent's target space.
    m.concat(parent);
    ct.concat(parentColor);
    // Written as negated comparisons so that a NaN alpha also prunes the subtree.
    if (!(ct.alphaMultiplier > 0) && !(ct.alphaOffset > 0)) return;

    // A bitmap and a plain object end here. A sprite draws its graphics first and then goes on to
    // its children, so children draw above them. Every other kind reaching the loop is treated as
    // a container.
    switch (object.kind()) {
        case DisplayKind::BITMAP:
            appendBitmap(static_cast<const Bitmap&>(object), list, m, ct);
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
        append(*child, list, m, ct, true);
}

}  // namespace

void appendToDrawList(const DisplayObject& object, DrawList& list, const Matrix& parent,
                      const ColorTransform& parentColor, bool ownTransform) {
    // The parent matrix and colour let a subtree be drawn as if it sat under any ancestor, and
    // ownTransform false drops the root's own transform.
    append(object, list, parent, parentColor, ownTransform);
}

}  // namespace platform
