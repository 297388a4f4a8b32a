#include "app/EmbeddedFont.hpp"

#include "app/EmbeddedResources.hpp"

ASSET_font_pixel_ttf::ASSET_font_pixel_ttf(const std::string& filename, std::optional<Style> style,
                                           std::optional<Type> type)
    : Font(filename, style, type) {
    if (filename.empty()) {
        EmbeddedResources::install();
        loadResource(resourceName);
    }
}
