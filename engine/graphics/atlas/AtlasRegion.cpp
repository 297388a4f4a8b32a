/*
 * Draws one rectangle of a texture sheet by forwarding it to that sheet's tile queue, adding the
 * quarter turn a rotated region needs. Clipping makes new regions that share the same sheet.
 * destroy tears the sheet down and forgets it, so every drawing call goes through sheet(), which
 * throws once the parent is gone.
 */
#include "engine/graphics/atlas/AtlasRegion.hpp"

#include <cmath>
#include <numbers>

#include "engine/graphics/atlas/AtlasData.hpp"
#include "platform/core/Error.hpp"
#include "platform/system/Trace.hpp"

namespace com::quorvel::graphics::atlas {

AtlasRegion::AtlasRegion(std::shared_ptr<AtlasData> parent, const platform::Rectangle& rect)
    : _rect(rect), _parent(std::move(parent)) {}

AtlasData& AtlasRegion::sheet() const {
    if (!_parent) throw platform::Error("Cannot draw " + toString() + ": its texture sheet was destroyed");
    return *_parent;
}

// Sizes are clamped against this region's width and height before the shift into sheet
// coordinates. For example, a 10×10 region at (100,50) clipped with (6,0,8,4) gets width 10−6=4
// and becomes (106,50,4,4). The result is unrotated even when this region is rotated.
std::shared_ptr<AtlasRegion> AtlasRegion::clip(const platform::Rectangle& clipRect) const {
    platform::Rectangle r = clipRect;
    if (r.x + r.width > _rect.width) r.width = _rect.width - r.x;
    if (r.y + r.height > _rect.height) r.height = _rect.height - r.y;
    if (r.width < 0) r.width = 0;
    if (r.height < 0) r.height = 0;
    r.x += _rect.x;
    r.y += _rect.y;
    return std::make_shared<AtlasRegion>(_parent, r);
}

void AtlasRegion::draw(Float x, Float y, Int layer, Float scaleX, Float scaleY, Float angle, Float red, Float green,
                       Float blue, Float alpha, std::optional<bool> smooth) {
    if (rotated) angle += 90;
    sheet().prepareTile(_rect, x, y, layer, scaleX, scaleY, angle, red, green, blue, alpha, smooth);
}

void AtlasRegion::drawMatrix(Float tx, Float ty, Float a, Float b, Float c, Float d, Int layer, Float red, Float green,
                             Float blue, Float alpha, std::optional<bool> smooth) {
    if (rotated) {
        // A quarter turn as the platform matrix's rotate applies it; tx, ty stay.
        const Float q = 90 * (std::numbers::pi / -180);
        const Float cosine = std::cos(q), sine = std::sin(q);
        const Float a2 = a * cosine - b * sine, b2 = a * sine + b * cosine;
        const Float c2 = c * cosine - d * sine, d2 = c * sine + d * cosine;
        a = a2;
        b = b2;
        c = c2;
        d = d2;
    }
    sheet().prepareTileMatrix(_rect, layer, tx, ty, a, b, c, d, red, green, blue, alpha, smooth);
}

void AtlasRegion::destroy() {
    if (!_parent) return;
    _parent->destroy();
    _parent.reset();
}

std::string AtlasRegion::toString() const {
    return "[AtlasRegion (x=" + platform::floatToString(_rect.x) + ", y=" + platform::floatToString(_rect.y) +
           ", w=" + platform::floatToString(_rect.width) + ", h=" + platform::floatToString(_rect.height) + ")]";
}

}  // namespace com::quorvel::graphics::atlas
