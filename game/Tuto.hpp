#pragma once
// The first room: two crowd members who spread at every chance, a short text, and no vote timer
// until the player holds a second idea; twenty-five seconds later a single-door vote opens.
#include <memory>

#include "game/Room.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Text;
}

class Tuto : public Room {
    QUORVEL_CLASS("Tuto")
public:
    std::shared_ptr<com::quorvel::graphics::Text> txt;
    // The entity that carries txt.
    std::shared_ptr<com::quorvel::Entity> eTxt;
    static constexpr Int TEXT_LAYER = -99999;

    static constexpr const char* TEXT =
        "En écoutant ses parents\nParler politique tout le temps\nElo petit à petit, apprend.";

    void init() override;
    void update() override;
    // The round's depth order, with the text kept in front of the crowd and the decorations (a
    // decoration low on the screen would otherwise cover it), still behind the fades.
    void depth() override;
    // Opens the one-door vote of the current room.
    static void timeToVote();
};
