/*
 * Keeps a process-wide registry of fonts and of named font bytes, and reads a font's family name
 * from its bytes with FreeType. loadResource fetches a resource's bytes and keeps them only if
 * FreeType can name the family, which then becomes the font's name. The fonts list and the named
 * bytes sit behind one mutex. enumerateFonts hands out a copy of the list, so callers walk it
 * without holding the lock. resetStatics empties both tables when the registries are reset.
 */
#include "platform/Font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>

#include "platform/ByteArray.hpp"
#include "platform/Resources.hpp"
#include "platform/StaticReset.hpp"
#include "platform/Trace.hpp"

namespace platform {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Font>> fonts;
    std::map<std::string, std::shared_ptr<const ByteArray>> data;
};
// A function-local static is built on first use, so registering or looking up fonts during static
// initialisation of other files still finds a constructed registry.
Registry& registry() {
    static Registry instance;
    return instance;
}

struct FreeTypeLibrary {
    FT_Library handle = nullptr;
    FreeTypeLibrary() {
        // A failed init leaves the handle null, which familyName reports as no name.
        if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
    }
    ~FreeTypeLibrary() {
        if (handle) FT_Done_FreeType(handle);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

struct FreeTypeFace {
    FT_Face handle = nullptr;
    ~FreeTypeFace() {
        if (handle) FT_Done_Face(handle);
    }
};
}  // namespace

Font::Font(const std::string& filename, std::optional<Style> style, std::optional<Type> type)
    : fontName(filename), _fontPath(filename), fontStyle(style), fontType(type) {}

// On either failure the font keeps its earlier name and data; only a trace line is written.
void Font::loadResource(std::string_view resourceName) {
    auto bytes = Resources::getBytes(resourceName);
    if (!bytes) {
        TRACE("Could not load the font resource \"" + std::string(resourceName) + "\": it is not in the program");
        return;
    }
    auto name = familyName(*bytes);
    if (!name) {
        TRACE("Could not load the font resource \"" + std::string(resourceName) + "\": it is not a font");
        return;
    }
    fontName = *name;
    _data = std::move(bytes);
}

std::optional<std::string> Font::familyName(const ByteArray& data) {
    // One FreeType library per call: a library must not be shared between threads.
    FreeTypeLibrary library;
    // Empty data is refused before FreeType sees it.
    if (!library.handle || data.get_length() == 0) return std::nullopt;
    FreeTypeFace face;
    if (FT_New_Memory_Face(library.handle, data.data(), static_cast<FT_Long>(data.get_length()), 0, &face.handle) != 0)
        return std::nullopt;
    // A face without a family name counts as no font here, so loadResource rejects it.
    if (!face.handle->family_name) return std::nullopt;
    return std::string(face.handle->family_name);
}

void Font::registerData(const std::string& name, std::shared_ptr<const ByteArray> data) {
    if (!data) return;
    std::lock_guard lock(registry().mutex);
    // operator[] replaces any bytes registered earlier under the same name.
    registry().data[name] = std::move(data);
}

void Font::addRegistered(std::shared_ptr<Font> font) {
    std::lock_guard lock(registry().mutex);
    registry().fonts.push_back(std::move(font));
}

std::vector<std::shared_ptr<Font>> Font::enumerateFonts() {
    std::lock_guard lock(registry().mutex);
    return registry().fonts;
}

std::shared_ptr<const ByteArray> Font::registeredData(const std::string& name) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().data.find(name);
    return it == registry().data.end() ? nullptr : it->second;
}

void Font::resetStatics() {
    std::lock_guard lock(registry().mutex);
    registry().fonts.clear();
    registry().data.clear();
}

}  // namespace platform

namespace {
// Static registration with the REGISTRIES reset group, so resets clear both tables.
platform::StaticReset::Registrar fontResetRegistration(platform::StaticReset::REGISTRIES,
                                                       &platform::Font::resetStatics);
}  // namespace
