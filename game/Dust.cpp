/*
 * Plays a one-shot, eleven-frame dust puff at a random scale, flipped by sign and placed 1.2 cells
 * below the given y. Once its animation reports complete, it removes itself from
 * Room::currentRoom.
 */
#include "game/Dust.hpp"

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "game/G.hpp"
#include "game/Room.hpp"

using com::quorvel::QVL;

Dust::Dust(Int x, Int y, Int sign) {
    sprDust = std::make_shared<com::quorvel::graphics::Spritemap>("graphics/fx/fxDust.png", 56, 56);
    sprDust->set_scale(QVL::rand(6) / 10.0 + 1.5);
    sprDust->scaleX = sprDust->scaleX * sign;
    sprDust->centerOrigin();
    auto frames = std::make_shared<platform::Array<Int>>();
    for (Int i = 0; i <= 10; ++i) frames->push(i);
    sprDust->add("pouf", frames, 18, false);
    addGraphic(sprDust);
    this->x = x;
    this->y = G::sizeBrick * 1.2 + y;
}

// Playback starts on being added, not in the constructor.
void Dust::added() {
    Entity::added();
    sprDust->play("pouf");
}

void Dust::update() {
    Entity::update();
    if (sprDust->complete)
        if (auto room = Room::currentRoom) room->remove(self());
}
