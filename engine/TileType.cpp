#include "engine/TileType.hpp"

#include "engine/ImageType.hpp"
#include "platform/Error.hpp"

namespace com::quorvel {

// Names and bitmaps convert as for images: a bitmap in buffer mode, a texture sheet otherwise.
TileType TileType::fromString(const std::string& assetName) {
    return TileType(Value::Left(ImageType::fromString(assetName).get_type().left()));
}

TileType TileType::fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap) {
    if (!bitmap) throw platform::Error("Cannot make a tile source from a null bitmap");
    return TileType(Value::Left(ImageType::fromBitmapData(bitmap).get_type().left()));
}

TileType TileType::fromTileAtlas(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas) {
    if (!atlas) throw platform::Error("Cannot make a tile source from a null tile atlas");
    return TileType(Value::Right(atlas));
}

}  // namespace com::quorvel
