#pragma once
// An atlas of named regions of one texture sheet, defined one by one or read from an XML
// description that names the sheet's image ("imagePath" on the first element) and lists one region
// per child element (x, y, w or width, h or height, n or name, r="y" for a region stored turned).
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/graphics/atlas/Atlas.hpp"

namespace com::quorvel::graphics::atlas {

class TextureAtlas : public Atlas {
public:
    explicit TextureAtlas(const AtlasDataType& source) : Atlas(source) {}

    // The region stored under name; throws "Region has not been defined yet \"NAME\"." when none.
    virtual std::shared_ptr<AtlasRegion> getRegion(const std::string& name) const;
    // A new unrotated region over a copy of rect, stored under name (replacing any before it).
    // A negative width or height throws.
    virtual std::shared_ptr<AtlasRegion> defineRegion(const std::string& name, const platform::Rectangle& rect);

    std::unordered_map<std::string, std::shared_ptr<AtlasRegion>> _regions;

    // Builds an atlas from the XML description stored under the asset name file. The sheet is the
    // pooled sheet named by "imagePath" (created over the cached bitmap when not pooled yet).
    // Throws a message naming the file when the text is missing or not XML, when the root has no
    // "imagePath" or no bitmap exists for it, and "Unable to find the region's name." for a region
    // without "n" or "name".
    static std::shared_ptr<TextureAtlas> loadTexturePacker(const std::string& file);
    // The same from the description's text; what names it in messages.
    static std::shared_ptr<TextureAtlas> parseTexturePacker(const std::string& text, const std::string& what);
};

}  // namespace com::quorvel::graphics::atlas
