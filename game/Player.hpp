#pragma once
// The character the person playing steers: arrow keys or a game pad, the space bar to spread, the
// persuading of the crowd inside its influence zone while it spreads, and the vote at a ballot door.
// Its ideas are G::tabPlayerIdeas itself, so they carry from round to round.
#include <memory>

#include "game/Character.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::utils {
class Joystick;
}

class Player : public Character {
    QUORVEL_CLASS("Player")
public:
    // Builds a player: a first pass draws throw-away ideas (their random draws stay drawn), then
    // the graphics are rebuilt from the carried ideas.
    static std::shared_ptr<Player> create();

    // The pad found when the player was built, or null.
    std::shared_ptr<com::quorvel::utils::Joystick> gamepad;

    void update() override;
    void added() override { Character::added(); }
    void removed() override;
    void init() override;
    void voting() override;
    void vote() override { Character::vote(); }
    void spread() override;
    void endVoting() override;
    void moving() override;
    virtual void inputPad();
    virtual void inputClavier();
    // The ideas held, as the integer parts of the values summed.
    virtual Int sommeIdeas();
};
