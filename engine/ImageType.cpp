/*
 * Turns an asset name, bitmap, tile atlas or region into an ImageType, choosing the bitmap or the
 * sheet-region side from QVL's render mode at the moment of the call. Every factory throws
 * platform::Error on a null input or a missing asset rather than returning an empty image.
 */
#include "engine/ImageType.hpp"

#include "engine/QVL.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/graphics/atlas/TileAtlas.hpp"
#include "platform/core/Error.hpp"
#include "platform/media/LoadFailure.hpp"

namespace com::quorvel {

using graphics::atlas::Atlas;
using graphics::atlas::AtlasData;

// QVL::getBitmap caches only bitmaps it found, so after a throw a later call looks the asset up
// again.
std::shared_ptr<platform::BitmapData> ImageType::requireBitmap(const std::string& assetName) {
    auto bitmap = QVL::getBitmap(assetName);
    if (!bitmap) throw missingImage(assetName);
    return bitmap;
}

// LoadFailure::reasonFor is asked first, so a file that exists but failed to load is reported with
// its cause instead of as an unknown name.
platform::Error ImageType::missingImage(const std::string& assetName) {
    if (auto reason = platform::LoadFailure::reasonFor(assetName))
        return platform::Error("cannot load " + assetName + ": " + *reason);
    return platform::Error("Unknown image asset \"" + assetName + "\"");
}

ImageType ImageType::fromString(const std::string& assetName) {
    if (QVL::get_renderMode() == RenderMode::HARDWARE) {
        // The second argument of getAtlasDataByName is passed as true here; a null sheet is
        // reported like a missing bitmap.
        auto sheet = AtlasData::getAtlasDataByName(assetName, true);
        if (!sheet) throw missingImage(assetName);
        return ImageType(Value::Right(Atlas::loadImageAsRegion(sheet)));
    }
    return ImageType(Value::Left(requireBitmap(assetName)));
}

// In hardware mode each call wraps the bitmap in a new sheet from AtlasData::create, so converting
// one bitmap twice gives two sheets.
ImageType ImageType::fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap) {
    if (!bitmap) throw platform::Error("Cannot make an image source from a null bitmap");
    if (QVL::get_renderMode() == RenderMode::HARDWARE)
        return ImageType(Value::Right(Atlas::loadImageAsRegion(AtlasData::create(bitmap))));
    return ImageType(Value::Left(bitmap));
}

// Only region 0 is taken, whatever the mode; the other regions of the atlas are not reachable
// through this ImageType.
ImageType ImageType::fromTileAtlas(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas) {
    if (!atlas) throw platform::Error("Cannot make an image source from a null tile atlas");
    return ImageType(Value::Right(atlas->getRegion(0)));
}

ImageType ImageType::fromAtlasRegion(const std::shared_ptr<graphics::atlas::AtlasRegion>& region) {
    if (!region) throw platform::Error("Cannot make an image source from a null atlas region");
    return ImageType(Value::Right(region));
}

}  // namespace com::quorvel
