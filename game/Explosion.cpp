/*
 * Plays a one-shot, nineteen-frame burst at a random scale, 20 pixels below the given point. It
 * starts when added and removes itself from Room::currentRoom once the animation reports complete.
 */
#include "game/Explosion.hpp"

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "game/Room.hpp"

using com::quorvel::QVL;

Explosion::Explosion(Float x, Float y) {
    sprDust = std::make_shared<com::quorvel::graphics::Spritemap>("graphics/fx/fxVote.png", 150, 190);
    sprDust->set_scale(QVL::rand(6) / 10.0 + 1);
    sprDust->centerOrigin();
    auto frames = std::make_shared<platform::Array<Int>>();
    for (Int i = 0; i <= 18; ++i) frames->push(i);
    sprDust->add("pouf", frames, 23, false);
    addGraphic(sprDust);
    this->x = x;
    this->y = y + 20;
}

void Explosion::added() {
    Entity::added();
    sprDust->play("pouf");
}

void Explosion::update() {
    Entity::update();
    if (sprDust->complete)
        if (auto room = Room::currentRoom) room->remove(self());
}
