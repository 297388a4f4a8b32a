/*
 * Converts asset names and bitmaps into texture sheets through the sheet pool and AtlasData's
 * factory.
 */
#include "engine/graphics/atlas/AtlasDataType.hpp"

#include "engine/graphics/atlas/AtlasData.hpp"

namespace com::quorvel::graphics::atlas {

AtlasDataType AtlasDataType::fromString(const std::string& assetName) {
    return AtlasDataType(AtlasData::getAtlasDataByName(assetName, true));
}

AtlasDataType AtlasDataType::fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap) {
    // The null check sits here because create throws on a null bitmap.
    return AtlasDataType(bitmap ? AtlasData::create(bitmap) : nullptr);
}

}  // namespace com::quorvel::graphics::atlas
