#pragma once
// The font the console and its panels write in: the embedded pixel font, else QVL.defaultFont.
#include <string>

namespace com::quorvel::debug {

// The name to put in a TextFormat: the font's own name when the registry finds "font/pixel.ttf"
// (or the default font), else the default font's asset name, which the text engine resolves by
// itself (falling back to the first registered font, with one trace line).
std::string consoleFontName();

}  // namespace com::quorvel::debug
