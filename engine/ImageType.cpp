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

std::shared_ptr<platform::BitmapData> ImageType::requireBitmap(const std::string& assetName) {
    auto bitmap = QVL::getBitmap(assetName);
    if (!bitmap) throw platform::Error("Unknown image asset \"" + assetName + "\"");
    return bitmap;
}

ImageType ImageType::fromString(const std::string& assetName) {
    auto bitmap = requireBitmap(assetName);
    requireBufferMode("an image of \"" + assetName + "\"");
    return ImageType(Value::Left(std::move(bitmap)));
}

ImageType ImageType::fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap) {
    if (!bitmap) throw platform::Error("Cannot make an image source from a null bitmap");
    requireBufferMode("an image of a bitmap");
    return ImageType(Value::Left(bitmap));
}

ImageType ImageType::fromTileAtlas(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas) {
    if (!atlas) throw platform::Error("Cannot make an image source from a null tile atlas");
    // Region 0 of the atlas needs the texture-sheet classes.
    requireBufferMode("an image of a tile atlas");
    throw platform::Error("Texture sheets are not available: cannot take a region of a tile atlas");
}

ImageType ImageType::fromAtlasRegion(const std::shared_ptr<graphics::atlas::AtlasRegion>& region) {
    if (!region) throw platform::Error("Cannot make an image source from a null atlas region");
    return ImageType(Value::Right(region));
}

}  // namespace com::quorvel
