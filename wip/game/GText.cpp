// G::newText, to join G.cpp once Text exists; the options record's form is a guess to check
// against the real Text.
#include "engine/graphics/Text.hpp"
#include "game/G.hpp"

std::shared_ptr<com::quorvel::graphics::Text> G::newText(const std::string& text) {
    auto options = std::make_shared<com::quorvel::graphics::TextOptions>();
    options->font = "font/Serif-Regular.ttf";
    return std::make_shared<com::quorvel::graphics::Text>(text, 0, 0, 0, 0, options);
}
