#pragma once
// What an image is drawn from: a bitmap for the software path (Left) or a region of a texture sheet
// for the tile path (Right). An asset name, a bitmap, a tile atlas or a region converts implicitly
// where an ImageType is expected; the conversion happens at that moment and follows the engine's
// render mode (HARDWARE turns names and bitmaps into sheet regions, any other mode keeps bitmaps).
#include <memory>
#include <string>

#include "engine/Either.hpp"
#include "platform/core/Error.hpp"
#include "platform/render/BitmapData.hpp"

namespace com::quorvel::graphics::atlas {
class AtlasRegion;
class TileAtlas;
}  // namespace com::quorvel::graphics::atlas

namespace com::quorvel {

class ImageType {
public:
    using Value = ds::Either<std::shared_ptr<platform::BitmapData>, std::shared_ptr<graphics::atlas::AtlasRegion>>;

    ImageType(const std::string& assetName) : ImageType(fromString(assetName)) {}
    ImageType(const char* assetName) : ImageType(fromString(assetName ? assetName : "")) {}
    ImageType(const std::shared_ptr<platform::BitmapData>& bitmap) : ImageType(fromBitmapData(bitmap)) {}
    ImageType(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas) : ImageType(fromTileAtlas(atlas)) {}
    ImageType(const std::shared_ptr<graphics::atlas::AtlasRegion>& region) : ImageType(fromAtlasRegion(region)) {}

    static ImageType _new(Value value) { return ImageType(std::move(value)); }
    // The cached bitmap of the asset (buffer mode) or a region over the whole pooled sheet of that
    // name (hardware mode). Throws when no image asset has that name.
    static ImageType fromString(const std::string& assetName);
    // The bitmap itself (buffer mode) or a region over a new unnamed sheet (hardware mode).
    static ImageType fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap);
    // Region 0 of the atlas, in either mode.
    static ImageType fromTileAtlas(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas);
    static ImageType fromAtlasRegion(const std::shared_ptr<graphics::atlas::AtlasRegion>& region);

    const Value& get_type() const { return _value; }

    // The cached bitmap of an image asset; throws an error naming the asset when there is none, so a
    // missing file is reported where it is asked for and not as a null bitmap drawn later.
    static std::shared_ptr<platform::BitmapData> requireBitmap(const std::string& assetName);
    // The error for an image asset that could not be had: "cannot load NAME: CAUSE" when the lookup
    // just made on this thread left a cause, else "Unknown image asset \"NAME\"".
    static platform::Error missingImage(const std::string& assetName);

private:
    explicit ImageType(Value value) : _value(std::move(value)) {}
    Value _value;
};

}  // namespace com::quorvel
