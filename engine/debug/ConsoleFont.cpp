/*
 * Finds the console's font by trying the embedded pixel font, then the default font, and otherwise
 * returns the default font's asset name.
 */
#include "engine/debug/ConsoleFont.hpp"

#include "engine/QVL.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/Font.hpp"

namespace com::quorvel::debug {

std::string consoleFontName() {
    auto font = platform::Assets::getFont("font/pixel.ttf");
    if (!font) font = platform::Assets::getFont(QVL::defaultFont);
    return font ? font->fontName : QVL::defaultFont;
}

}  // namespace com::quorvel::debug
