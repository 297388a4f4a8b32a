#pragma once
// The ring drawn around a spreading character, behind it (type 0) or in front of it (type 1). It
// springs open, follows its character, and after its duration shrinks and removes itself; its
// timer and tweens run on the game's tween clock.
#include <memory>

#include "engine/Entity.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Spritemap;
}
class Character;

class Aura : public com::quorvel::Entity {
    QUORVEL_CLASS("Aura")
public:
    // Builds the ring and starts its opening tween and its timer (which refer to it).
    static std::shared_ptr<Aura> create(Int type, std::shared_ptr<Character> refChar, Float duration);

    std::shared_ptr<com::quorvel::graphics::Spritemap> sprDust;
    std::shared_ptr<Character> refChar;
    // The ring's growth, tweened and copied to the sprite map each frame.
    Float scale = 0;

    void added() override;
    void update() override;
    // The timer's end: shrinks (or grows) the ring to the screen ratio, then removes it.
    virtual void end();
    virtual void remove();

    std::optional<Float> getField(std::string_view name, com::quorvel::Access access) override;
    bool setField(std::string_view name, Float value, com::quorvel::Access access) override;
};
