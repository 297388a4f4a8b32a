#pragma once
// The first room: two crowd members who spread at every chance, a short text, and no vote timer
// until the player holds a second idea; twenty-five seconds later a single-door vote opens.
#include <memory>

#include "game/Room.hpp"
#include "platform/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Text;
}

class Tuto : public Room {
    QUORVEL_CLASS("Tuto")
public:
    std::shared_ptr<com::quorvel::graphics::Text> txt;

    static constexpr const char* TEXT =
        "En écoutant ses parents\nParler politique tout le temps\nElo petit à petit, apprend.";

    void init() override;
    void update() override;
    // Opens the one-door vote of the current room.
    static void timeToVote();
};
