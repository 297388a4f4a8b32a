#pragma once
// A texture sheet cut into equal tiles, numbered row by row from 0. Sprite maps take their frames
// from it. The sheet is cut once, by the first prepare.
#include <memory>

#include "engine/graphics/atlas/Atlas.hpp"
#include "platform/core/Array.hpp"

namespace com::quorvel::graphics::atlas {

class TileAtlas : public Atlas {
public:
    explicit TileAtlas(const AtlasDataType& source) : Atlas(source) {}

    // The tile at index; null below 0. At or past the tile count throws
    // "Atlas doesn't have a region number \"INDEX\"".
    virtual std::shared_ptr<AtlasRegion> getRegion(Int index) const;
    // Cuts the sheet into tileWidth × tileHeight tiles, left to right then top to bottom, each
    // tile's position stepping by its size plus the margin; tiles that would start or end outside
    // the sheet are not counted. Only the first call cuts. A negative size or margin throws; a size
    // of 0 cuts nothing.
    virtual void prepare(Int tileWidth, Int tileHeight, Int tileMarginWidth = 0, Int tileMarginHeight = 0);

    platform::Array<std::shared_ptr<AtlasRegion>> _regions;
};

}  // namespace com::quorvel::graphics::atlas
