#pragma once
// A source of assets by id. The program registers its library with the Assets registry.
#include <memory>
#include <string>

namespace platform {

enum class AssetType { BINARY, FONT, IMAGE, MOVIE_CLIP, MUSIC, SOUND, TEMPLATE, TEXT };

class BitmapData;

class AssetLibrary {
public:
    virtual ~AssetLibrary() = default;
    // Whether the library holds id with that kind.
    virtual bool exists(const std::string& id, AssetType type) const {
        (void)id;
        (void)type;
        return false;
    }
    // A newly decoded bitmap of an IMAGE asset, or null when the library has none under id.
    virtual std::shared_ptr<BitmapData> getBitmapData(const std::string& id) {
        (void)id;
        return nullptr;
    }
};

}  // namespace platform
