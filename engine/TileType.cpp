#include "engine/TileType.hpp"

#include "engine/ImageType.hpp"
#include "engine/QVL.hpp"
#include "platform/Error.hpp"

namespace com::quorvel {

namespace {

// The tile path needs the texture-sheet classes, which this build does not have yet.
void requireBufferMode(const std::string& what) {
    if (QVL::get_renderMode() == RenderMode::HARDWARE)
        throw platform::Error("Texture sheets are not available: cannot make " + what + " in HARDWARE render mode");
}

}  // namespace

TileType TileType::fromString(const std::string& assetName) {
    auto bitmap = ImageType::requireBitmap(assetName);
    requireBufferMode("tiles of \"" + assetName + "\"");
    return TileType(Value::Left(std::move(bitmap)));
}

TileType TileType::fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap) {
    if (!bitmap) throw platform::Error("Cannot make a tile source from a null bitmap");
    requireBufferMode("tiles of a bitmap");
    return TileType(Value::Left(bitmap));
}

TileType TileType::fromTileAtlas(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas) {
    if (!atlas) throw platform::Error("Cannot make a tile source from a null tile atlas");
    return TileType(Value::Right(atlas));
}

}  // namespace com::quorvel
