#pragma once
// A puff of dust at a walking character's feet, mirrored by the way its legs face; removes itself
// once played.
#include <memory>

#include "engine/Entity.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Spritemap;
}

class Dust : public com::quorvel::Entity {
    QUORVEL_CLASS("Dust")
public:
    // sign: 1 right, −1 left (mirrored), 0 before the character's legs first turned (flat).
    Dust(Int x, Int y, Int sign);
    std::shared_ptr<com::quorvel::graphics::Spritemap> sprDust;
    void added() override;
    void update() override;
};
