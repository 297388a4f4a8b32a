#pragma once
// Embedded font classes. The TrueType pixel font reads its data from the program's resource table
// when it is built without a file name; the two descriptions only name a font and its file.
#include <optional>
#include <string>

#include "platform/media/Font.hpp"

// The engine's pixel font "font/pixel.ttf"; its name comes from the font data.
class ASSET_font_pixel_ttf : public platform::Font {
public:
    static constexpr const char* CLASS_NAME = "__ASSET__font_pixel_ttf";
    static constexpr const char* resourceName = "FONT___ASSET__font_pixel_ttf";

    explicit ASSET_font_pixel_ttf(const std::string& filename = "", std::optional<Style> style = std::nullopt,
                                  std::optional<Type> type = std::nullopt);
};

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
