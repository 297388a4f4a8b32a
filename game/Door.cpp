/*
 * Builds a ballot door. On construction it recounts the current room's tally and puts each
 * non-neutral idea on its programme when the idea's share beats a random threshold; that threshold
 * tightens as G::tour grows. It then assembles one Graphiclist from the frame, a tile per held
 * idea in a 3×3 grid, and the legs. It is collidable and typed "door", which is what
 * Player::voting collides with.
 */
#include "game/Door.hpp"

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/graphics/Graphiclist.hpp"
#include "engine/graphics/Image.hpp"
#include "game/Character.hpp"
#include "game/G.hpp"

using com::quorvel::QVL;
using com::quorvel::graphics::Graphiclist;
using platform::toInt;

Door::Door() { init(); }

void Door::generateIdeas() {
    // The shares read below come from this recount over Room::currentRoom, so a door reflects the
    // crowd and player present when it is built.
    Idea::maj();
    for (Int i = 0; i < Idea::COUNT; ++i) {
        Float value = 1;
        if (i != Idea::NEUTRAL) {
            // Floating-point quotients: round 6's zero divisor and an empty tally give thresholds
            // that no share beats, so only the neutral idea stays on the programme.
            Float d = static_cast<Float>((6 - G::tour) * 50);
            // In round 0, d = 300, so a draw of 60 gives a = 0.2, and the idea goes on only if
            // more than 20% of the tally holds it. In round 5, d = 50, and the same draw gives
            // 1.2, which no share can beat.
            Float a = QVL::rand(100) / d;
            value = Idea::share(i) > a ? 1 : 0;
        }
        tabIdeas.push(std::make_shared<Idea>(value, i));
    }
}

void Door::init() {
    sizeBrick = G::sizeBrick;
    // Emptied first so that a second init does not append nine more ideas.
    tabIdeas = {};
    generateIdeas();
    grList = std::make_shared<Graphiclist>();

    spriteTmp = std::make_shared<Image>("graphics/wall/wallCadre.png");
    spriteTmp->set_scale(G::ratio);
    spriteTmp->centerOrigin();
    grList->add(spriteTmp);

    bool shortLegs = Character::holds(tabIdeas, 7);
    spriteTmp2 =
        std::make_shared<Image>(shortLegs ? "graphics/wall/Wall_legs_short.png" : "graphics/wall/Wall_legs.png");
    spriteTmp2->set_scale(G::ratio);
    spriteTmp2->centerOrigin();
    spriteTmp2->y = G::sizeBrick * (shortLegs ? 1.75 : 1.3);

    tabSpritesIdeas = {};
    for (Int i = 0; i < Idea::COUNT; ++i) {
        if (!Character::holds(tabIdeas, i)) continue;
        _tmpBorders = Character::borderCode(tabIdeas, i);
        auto tile = std::make_shared<Image>("graphics/wall/" + std::to_string(_tmpBorders) + ".png");
        tabSpritesIdeas.set(i, tile);
        tile->set_scale(G::ratio);
        tile->centerOrigin();
        // Type i sits at column i % 3 − 1 and row i / 3 − 1, in cells: type 0 at (−1, −1), the
        // neutral type 4 at the centre, type 8 at (1, 1).
        tile->x = (i % 3 - 1) * sizeBrick;
        tile->y = (i / 3 - 1) * sizeBrick;
        grList->add(tile);
    }
    grList->add(spriteTmp2);
    set_graphic(grList);
    collidable = true;
    set_type("door");
    // A square hitbox half a cell wide with its origin a quarter cell in, centred on the door:
    // sizeBrick 56 gives 28 × 28 with origin 14.
    width = height = toInt(std::floor(sizeBrick * 0.5));
    originX = originY = toInt(std::floor(sizeBrick * 0.25));
}
