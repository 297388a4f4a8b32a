/*
 * Turns an asset name, a bitmap or a tile atlas into a TileType, choosing by the render mode at
 * call time. In HARDWARE mode names and bitmaps become a tile atlas (Right); in any other mode
 * they become the bitmap itself (Left). Null inputs and unknown asset names throw.
 */
#include "engine/TileType.hpp"

#include "engine/ImageType.hpp"
#include "engine/QVL.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/TileAtlas.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel {

using graphics::atlas::AtlasData;
using graphics::atlas::TileAtlas;

TileType TileType::fromString(const std::string& assetName) {
    if (QVL::get_renderMode() == RenderMode::HARDWARE) {
        // HARDWARE mode needs the pooled sheet of that name; a missing sheet raises the same error
        // as a missing image.
        auto sheet = AtlasData::getAtlasDataByName(assetName, true);
        if (!sheet) throw ImageType::missingImage(assetName);
        return TileType(Value::Right(std::make_shared<TileAtlas>(sheet)));
    }
    return TileType(Value::Left(ImageType::requireBitmap(assetName)));
}

TileType TileType::fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap) {
    if (!bitmap) throw platform::Error("Cannot make a tile source from a null bitmap");
    if (QVL::get_renderMode() == RenderMode::HARDWARE)
        return TileType(Value::Right(std::make_shared<TileAtlas>(AtlasData::create(bitmap))));
    return TileType(Value::Left(bitmap));
}

TileType TileType::fromTileAtlas(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas) {
    if (!atlas) throw platform::Error("Cannot make a tile source from a null tile atlas");
    // An atlas is kept as it is in every render mode.
    return TileType(Value::Right(atlas));
}

}  // namespace com::quorvel
