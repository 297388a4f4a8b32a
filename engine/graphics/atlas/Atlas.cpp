/*
 * Holds one shared sheet: size, destruction and tile queuing pass straight through to the
 * AtlasData it was built from.
 */
#include "engine/graphics/atlas/Atlas.hpp"

#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::graphics::atlas {

// _data comes from the source's conversion and is checked at once, so every other method can
// assume a sheet exists.
Atlas::Atlas(const AtlasDataType& source) : _data(source.toAtlasData()) {
    if (!_data) throw platform::Error("Cannot make an atlas without a texture sheet (no bitmap for its source)");
}

Int Atlas::get_width() const { return _data->width; }
Int Atlas::get_height() const { return _data->height; }
void Atlas::destroy() { _data->destroy(); }

void Atlas::prepareTile(const platform::Rectangle& rect, Float x, Float y, Int layer, Float scaleX, Float scaleY,
                        Float angle, Float red, Float green, Float blue, Float alpha, std::optional<bool> smooth) {
    _data->prepareTile(rect, x, y, layer, scaleX, scaleY, angle, red, green, blue, alpha, smooth);
}

std::shared_ptr<AtlasRegion> Atlas::loadImageAsRegion(const std::shared_ptr<AtlasData>& data) {
    if (!data) throw platform::Error("Cannot make a region without a texture sheet");
    // The region spans the whole sheet, from (0, 0) to its width and height.
    return data->createRegion(platform::Rectangle(0, 0, data->width, data->height));
}

}  // namespace com::quorvel::graphics::atlas
