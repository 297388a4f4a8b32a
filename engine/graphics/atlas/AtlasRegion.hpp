#pragma once
// One rectangle of a texture sheet, drawn as one tile. A rotated region's pixels are stored in the
// sheet turned a quarter turn; drawing turns them back. Shares its sheet with the other regions of
// that sheet; owned by the graphics that draw it.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Int.hpp"
#include "platform/core/Rectangle.hpp"

namespace com::quorvel::graphics::atlas {

using platform::Float;
using platform::Int;

class AtlasData;

class AtlasRegion {
public:
    // rect is held as given (every creator passes its own copy).
    AtlasRegion(std::shared_ptr<AtlasData> parent, const platform::Rectangle& rect);
    virtual ~AtlasRegion() = default;

    bool rotated = false;

    // The part of this region that clipRect (in the region's own coordinates) selects, as a new
    // unrotated region. Sizes that would be negative become 0; the position is not clamped.
    virtual std::shared_ptr<AtlasRegion> clip(const platform::Rectangle& clipRect) const;
    // Queues the region as one tile anchored at (x, y), scaled and turned by angle degrees.
    virtual void draw(Float x, Float y, Int layer, Float scaleX = 1, Float scaleY = 1, Float angle = 0, Float red = 1,
                      Float green = 1, Float blue = 1, Float alpha = 1, std::optional<bool> smooth = std::nullopt);
    // Queues the region with a full 2×2 transform; the anchor (tx, ty) is not turned.
    virtual void drawMatrix(Float tx, Float ty, Float a, Float b, Float c, Float d, Int layer, Float red = 1,
                            Float green = 1, Float blue = 1, Float alpha = 1,
                            std::optional<bool> smooth = std::nullopt);
    // Destroys the whole sheet (once) and forgets it; the caller owns the sheet.
    virtual void destroy();
    // The rectangle's size in the sheet, not exchanged for rotation.
    virtual Float get_width() const { return _rect.width; }
    virtual Float get_height() const { return _rect.height; }
    std::string toString() const;

    platform::Rectangle _rect;
    std::shared_ptr<AtlasData> _parent;

private:
    // A region whose sheet was destroyed through it has nothing to draw on.
    AtlasData& sheet() const;
};

}  // namespace com::quorvel::graphics::atlas
