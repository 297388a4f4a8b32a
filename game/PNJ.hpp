#pragma once
// A member of the crowd. Every three seconds or so it may walk to a random point and, by its
// behaviour code, start spreading; when another character's spreading reaches it, it flees (0),
// stops (1, 3, 999) or takes up every idea it partly holds (2). At the vote it walks up past the
// doors and vanishes in a burst.
#include <memory>
#include <optional>

#include "game/Character.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::utils {
class Joystick;
}

class PNJ : public Character {
    QUORVEL_CLASS("PNJ")
public:
    // Builds one: the first pass draws its ideas, the second rebuilds its graphics (a new face).
    static std::shared_ptr<PNJ> create(Int comportement, Int id);

    std::shared_ptr<com::quorvel::utils::Joystick> gamepad;
    // Its index in the room's tabPNJ; its own spreading skips it.
    Int id = 0;
    bool isSpreade = false;
    bool isMoving = false;
    std::optional<platform::Point> ptMoving;
    Int comportement = 0;
    // Seconds since the last decision; a decision is taken when it is exactly 0.
    Float timer = 0;

    void update() override;
    void added() override { Character::added(); }
    void init() override;
    void vote() override;
    void spread() override;
    void moving() override { Character::moving(); }
    virtual void inputClavier();
    // The reaction to a spreading whose spreader stands at (x, y).
    virtual void spreade(Float x, Float y);
    virtual void movingTo() {}
};
