/*
 * Builds an embedded font; given no file name, it installs the resource table and loads the font
 * from its named resource.
 */
#include "app/EmbeddedFont.hpp"

#include "app/EmbeddedResources.hpp"

EmbeddedFontBase::EmbeddedFontBase(const std::string& filename, std::optional<Style> style, std::optional<Type> type,
                                   std::string_view resourceName)
    : Font(filename, style, type) {
    if (filename.empty()) {
        EmbeddedResources::install();
        loadResource(resourceName);
    }
}
