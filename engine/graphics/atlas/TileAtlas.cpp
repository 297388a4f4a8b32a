#include "engine/graphics/atlas/TileAtlas.hpp"

#include <cmath>
#include <string>

#include "engine/QVL.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::graphics::atlas {

std::shared_ptr<AtlasRegion> TileAtlas::getRegion(Int index) const {
    if (index < _regions.length()) return _regions.get(index);
    throw platform::Error("Atlas doesn't have a region number \"" + std::to_string(index) + "\"");
}

void TileAtlas::prepare(Int tileWidth, Int tileHeight, Int tileMarginWidth, Int tileMarginHeight) {
    if (!_regions.empty()) return;
    if (tileWidth < 0 || tileHeight < 0 || tileMarginWidth < 0 || tileMarginHeight < 0)
        throw platform::Error("Cannot cut an atlas into tiles of " + std::to_string(tileWidth) + " x " +
                              std::to_string(tileHeight) + " with margins " + std::to_string(tileMarginWidth) + " x " +
                              std::to_string(tileMarginHeight) + ": sizes cannot be negative");
    // A zero size would divide by zero and count an unbounded number of tiles.
    if (tileWidth == 0 || tileHeight == 0) return;
    // Margins lie between tiles, so the counts include them: every tile made lies wholly inside the
    // sheet and the numbering stays row × columns + column. Without margins this is width ÷ size.
    const Int columns = platform::toInt(std::floor((static_cast<Float>(_data->width) + tileMarginWidth) /
                                                   (static_cast<Float>(tileWidth) + tileMarginWidth)));
    const Int rows = platform::toInt(std::floor((static_cast<Float>(_data->height) + tileMarginHeight) /
                                                (static_cast<Float>(tileHeight) + tileMarginHeight)));
    platform::Rectangle& rect = QVL::rect;
    rect.width = tileWidth;
    rect.height = tileHeight;
    for (Int row = 0; row < rows; ++row) {
        rect.y = static_cast<Float>(row) * (tileHeight + tileMarginHeight);
        for (Int column = 0; column < columns; ++column) {
            rect.x = static_cast<Float>(column) * (tileWidth + tileMarginWidth);
            _regions.push(_data->createRegion(rect));
        }
    }
}

}  // namespace com::quorvel::graphics::atlas
