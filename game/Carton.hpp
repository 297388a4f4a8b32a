#pragma once
// A full-screen text card: black, with a poem that fades in. Kind 0 opens the game and leads to
// the tutorial; kind 1 ends it, with the player's figure under the poem, and leads to the title.
#include <memory>
#include <string>

#include "engine/Scene.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Image;
class Text;
}  // namespace com::quorvel::graphics

class Carton : public com::quorvel::Scene {
    QUORVEL_CLASS("Carton")
public:
    Carton(std::string texte, Int typeInt);

    std::shared_ptr<com::quorvel::graphics::Image> fond;
    // Made when the card begins.
    std::shared_ptr<com::quorvel::graphics::Text> txt;
    Int typeInt = 0;
    std::string texte;

    void begin() override;
    void update() override;
};
