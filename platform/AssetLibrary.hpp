#pragma once
// A source of assets by id. The program registers its library with the Assets registry.
#include <string>

namespace platform {

enum class AssetType { BINARY, FONT, IMAGE, MOVIE_CLIP, MUSIC, SOUND, TEMPLATE, TEXT };

class AssetLibrary {
public:
    virtual ~AssetLibrary() = default;
    // Whether the library holds id with that kind.
    virtual bool exists(const std::string& id, AssetType type) const {
        (void)id;
        (void)type;
        return false;
    }
};

}  // namespace platform
