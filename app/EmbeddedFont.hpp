#pragma once
// Embedded font classes. One for each FONT line of app/embedded/list.txt (the build generates the
// list it expands): built without a file name, it reads its TrueType data from the program's
// resource table, and its name comes from that data. Two more classes are descriptions only: they
// name a font and its file.
#include <optional>
#include <string>
#include <string_view>

#include "app/EmbeddedClass.hpp"
#include "platform/media/Font.hpp"

class EmbeddedFontBase : public platform::Font {
protected:
    EmbeddedFontBase(const std::string& filename, std::optional<Style> style, std::optional<Type> type,
                     std::string_view resourceName);
};

// With a file name it is a plain description of that file.
template <class Derived>
class EmbeddedFontData : public EmbeddedFontBase {
public:
    explicit EmbeddedFontData(const std::string& filename = "", std::optional<Style> style = std::nullopt,
                              std::optional<Type> type = std::nullopt)
        : EmbeddedFontBase(filename, style, type, Derived::resourceName) {}
};

#define TESSALINES_EMBEDDED_IMAGE(cppName, className, resource, id)
#define TESSALINES_EMBEDDED_FONT(cppName, className, resource, id) \
    TESSALINES_EMBEDDED_CLASS(EmbeddedFontData, cppName, className, resource)
#include "app/EmbeddedAssets.inc"
#undef TESSALINES_EMBEDDED_IMAGE
#undef TESSALINES_EMBEDDED_FONT

// A description only: fontName and _fontPath are the two texts given.
template <class Derived>
class EmbeddedFontDescription : public platform::Font {
public:
    EmbeddedFontDescription() {
        _fontPath = Derived::fontPath;
        fontName = Derived::name;
    }
};

class ASSET_font_5 : public EmbeddedFontDescription<ASSET_font_5> {
public:
    static constexpr const char* CLASS_NAME = "__ASSET__font_5";
    static constexpr const char* name = "pixel";
    static constexpr const char* fontPath = "font/pixel.ttf";
};

class ASSET_font_serif_regular_ttf : public EmbeddedFontDescription<ASSET_font_serif_regular_ttf> {
public:
    static constexpr const char* CLASS_NAME = "__ASSET__font_serif_regular_ttf";
    static constexpr const char* name = "Serif-Regular";
    static constexpr const char* fontPath = "font/Serif-Regular.ttf";
};
