/*
 * Turns flat float records into textured quads. Each record's source rectangle comes from the data
 * or from a tile id registered by addTileRect. Its 2×2 matrix comes from the record's own matrix
 * or from a scale and a rotation, and its anchor is moved onto the record's position. Each tile is
 * clipped to the image and appended to one quad batch opened on the Graphics.
 */
#include "platform/display/Tilesheet.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Graphics.hpp"
#include "platform/render/BitmapData.hpp"

namespace platform {

Tilesheet::Tilesheet(std::shared_ptr<BitmapData> image) : _image(std::move(image)) {}

Int Tilesheet::addTileRect(const Rectangle& rectangle, std::optional<Point> centerPoint) {
    // Ids are indices into both parallel vectors, so they run 0, 1, 2… in order of registration.
    _rects.push_back(rectangle);
    _centers.push_back(centerPoint.value_or(Point()));
    return static_cast<Int>(_rects.size() - 1);
}

namespace {

// NORMAL's flag is 0 and never matches inside the loop; it is reached only as the fallback.
BlendMode blendOf(Int flags) {
    // Several blend flags: the first mode's in BlendMode's order wins (add, multiply, screen).
    for (std::size_t i = 0; i < BLEND_MODE_COUNT; ++i)
        if (flags & tileBlendFlag(static_cast<BlendMode>(i))) return static_cast<BlendMode>(i);
    return BlendMode::NORMAL;
}

}  // namespace

void Tilesheet::drawTiles(Graphics& graphics, const Float* data, std::size_t length, bool smooth, Int flags,
                          Int count) const {
    if (!_image || !data) return;
    const bool rect = flags & TILE_RECT, trans = flags & TILE_TRANS_2x2;
    const bool scale = !trans && (flags & TILE_SCALE), rotation = !trans && (flags & TILE_ROTATION);
    const bool rgb = flags & TILE_RGB, alpha = flags & TILE_ALPHA;
    // For example, TILE_SCALE | TILE_ALPHA reads x, y, id, scale and opacity, a stride of 5.
    const std::size_t stride =
        2 + (rect ? 4 : 1) + (trans ? 4 : 0) + (scale ? 1 : 0) + (rotation ? 1 : 0) + (rgb ? 3 : 0) + (alpha ? 1 : 0);
    std::size_t n = count < 0 ? length : std::min(length, static_cast<std::size_t>(count));
    // For example, 12 values at stride 5 keep 10: two records.
    n -= n % stride;
    const BlendMode blend = blendOf(flags);
    const Float imageW = _image->get_width(), imageH = _image->get_height();

    std::vector<DrawQuad>& quads = graphics.beginQuads(_image);
    for (std::size_t i = 0; i < n; i += stride) {
        const Float* r = data + i;
        Float x = r[0], y = r[1];
        Float sx, sy, sw, sh, cx = 0, cy = 0;
        std::size_t k = 2;
        if (rect) {
            sx = r[2];
            sy = r[3];
            sw = r[4];
            sh = r[5];
            k = 6;
        } else {
            Float id = r[2];
            k = 3;
            if (!(id >= 0 && id < static_cast<Float>(_rects.size()))) continue;  // also rejects NaN
            // A fractional id truncates, so 2.7 reads tile 2.
            const Rectangle& tile = _rects[static_cast<std::size_t>(id)];
            sx = tile.x;
            sy = tile.y;
            sw = tile.width;
            sh = tile.height;
            cx = _centers[static_cast<std::size_t>(id)].x;
            cy = _centers[static_cast<std::size_t>(id)].y;
        }
        Float a = 1, b = 0, c = 0, d = 1;
        if (trans) {
            a = r[k];
            b = r[k + 1];
            c = r[k + 2];
            d = r[k + 3];
            k += 4;
        } else {
            Float s = 1, turn = 0;
            if (scale) s = r[k++];
            if (rotation) turn = r[k++];
            // Positive radians turn counter-clockwise on screen, as the engine's tile matrices do.
            a = d = s * std::cos(turn);
            // For example, scale 2 and turn π/2 give a = d = 0, b = -2 and c = 2.
            b = -s * std::sin(turn);
            c = s * std::sin(turn);
        }
        Float red = 1, green = 1, blue = 1, opacity = 1;
        if (rgb) {
            red = r[k];
            green = r[k + 1];
            blue = r[k + 2];
            k += 3;
        }
        if (alpha) opacity = r[k];

        // The tile's anchor lands on (x, y); then only the part of the source inside the bitmap is
        // drawn, where it would have been.
        Float tx = x - (a * cx + c * cy), ty = y - (b * cx + d * cy);
        // For example, centre (8, 8) with the identity and x = 100 gives tx = 92. A source at sx =
        // -4, width 16, on a 10-wide image keeps 0..10, and du = 4 moves tx on by 4 so the kept
        // pixels stay in place.
        Float left = std::max(sx, 0.0), top = std::max(sy, 0.0);
        Float right = std::min(sx + sw, imageW), bottom = std::min(sy + sh, imageH);
        // A tile with no overlap with the image, or with a NaN edge, is dropped.
        if (!(right > left && bottom > top)) continue;
        Float du = left - sx, dv = top - sy;
        tx += a * du + c * dv;
        ty += b * du + d * dv;
        // A singular or non-finite matrix, or a non-finite position, drops the record.
        if (!std::isfinite(a * d - b * c) || !std::isfinite(tx) || !std::isfinite(ty) || a * d - b * c == 0) continue;

        DrawQuad& q = quads.emplace_back();
        q.a = static_cast<float>(a);
        q.b = static_cast<float>(b);
        q.c = static_cast<float>(c);
        q.d = static_cast<float>(d);
        q.tx = static_cast<float>(tx);
        q.ty = static_cast<float>(ty);
        q.sx = static_cast<float>(left);
        q.sy = static_cast<float>(top);
        q.sw = static_cast<float>(right - left);
        q.sh = static_cast<float>(bottom - top);
        q.mul[0] = static_cast<float>(red);
        q.mul[1] = static_cast<float>(green);
        q.mul[2] = static_cast<float>(blue);
        q.mul[3] = static_cast<float>(opacity);
        // A raw pointer; the batch opened by beginQuads holds the image alive.
        q.texture = _image.get();
        q.blend = blend;
        q.smooth = smooth;
    }
}

}  // namespace platform
