#pragma once
// What a sprite map cuts its frames from: a bitmap for the software path (Left) or a tile atlas of a
// texture sheet for the tile path (Right). Converted implicitly, at that moment, by the engine's
// render mode, as ImageType is. (Unrelated to the grid masks' tile kinds.)
#include <memory>
#include <string>

#include "engine/Either.hpp"
#include "platform/render/BitmapData.hpp"

namespace com::quorvel::graphics::atlas {
class TileAtlas;
}  // namespace com::quorvel::graphics::atlas

namespace com::quorvel {

class TileType {
public:
    using Value = ds::Either<std::shared_ptr<platform::BitmapData>, std::shared_ptr<graphics::atlas::TileAtlas>>;

    TileType(const std::string& assetName) : TileType(fromString(assetName)) {}
    TileType(const char* assetName) : TileType(fromString(assetName ? assetName : "")) {}
    TileType(const std::shared_ptr<platform::BitmapData>& bitmap) : TileType(fromBitmapData(bitmap)) {}
    TileType(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas) : TileType(fromTileAtlas(atlas)) {}

    static TileType _new(Value value) { return TileType(std::move(value)); }
    // The cached bitmap of the asset (buffer mode) or a new tile atlas over the pooled sheet of that
    // name (hardware mode). Throws when no image asset has that name.
    static TileType fromString(const std::string& assetName);
    // The bitmap itself (buffer mode) or a tile atlas over a new unnamed sheet (hardware mode).
    static TileType fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap);
    static TileType fromTileAtlas(const std::shared_ptr<graphics::atlas::TileAtlas>& atlas);

    const Value& get_type() const { return _value; }

private:
    explicit TileType(Value value) : _value(std::move(value)) {}
    Value _value;
};

}  // namespace com::quorvel
