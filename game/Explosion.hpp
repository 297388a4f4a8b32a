#pragma once
// The burst left where a character vanishes on its way to vote; removes itself once played.
#include <memory>

#include "engine/Entity.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Spritemap;
}

class Explosion : public com::quorvel::Entity {
    QUORVEL_CLASS("Explosion")
public:
    Explosion(Float x, Float y);
    std::shared_ptr<com::quorvel::graphics::Spritemap> sprDust;
    void added() override;
    void update() override;
};
