/*
 * Builds the spreading ring and keeps it on its character. create sets the sprite map at scale 0,
 * starts an elastic opening tween on scale and a timer that calls end. Each update copies the
 * tweened scale into the sprite map and moves the ring to its character. The tween engine reads
 * and writes scale by name through getField and setField.
 */
#include "game/Aura.hpp"

#include <cmath>

#include "engine/Scene.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "game/Character.hpp"
#include "game/G.hpp"
#include "game/Room.hpp"
#include "game/tempo/Tempo.hpp"

using com::quorvel::graphics::Spritemap;

std::shared_ptr<Aura> Aura::create(Int type, std::shared_ptr<Character> refChar, Float duration) {
    auto aura = std::make_shared<Aura>();
    aura->set_type("aura");
    aura->refChar = std::move(refChar);
    if (type == 1) {
        // The front ring's origin is set from the sprite map's height, so its layer sits lower
        // than the back ring's.
        aura->sprDust = std::make_shared<Spritemap>("graphics/fx/FX_spread_front.png", 400, 240);
        // The front ring sorts as if it stood its height lower, in front of its character.
        aura->originY = platform::toInt(std::floor(aura->sprDust->get_height()));
    } else {
        aura->sprDust = std::make_shared<Spritemap>("graphics/fx/FX_spread_back.png", 400, 240);
    }
    // Both the field and the sprite start at 0, so the ring is invisible until the tween's first
    // step.
    aura->scale = 0;
    aura->sprDust->set_scale(0);
    aura->sprDust->centerOrigin();
    aura->sprDust->add("pouf", {0, 1, 2}, 12, true);
    aura->sprDust->set_alpha(0.5);
    aura->addGraphic(aura->sprDust);
    tempo::Tempo::tween(aura, 0.5, {{"scale", 1}}, true)->ease(tempo::Elastic::easeOut);
    // The timer captures a weak pointer, so it does not keep a removed ring alive; an expired ring
    // is skipped.
    std::weak_ptr<Aura> weak = aura;
    tempo::Tempo::timer(duration)->onComplete([weak] {
        if (auto a = weak.lock()) a->end();
    });
    return aura;
}

void Aura::added() {
    Entity::added();
    sprDust->play("pouf");
}

void Aura::update() {
    Entity::update();
    sprDust->set_scale(scale);
    set_x(refChar->get_x());
    set_y(refChar->get_y());
    // With y at 100, the back ring takes layer −100 and the front ring −(100 + its height).
    set_layer(-platform::toInt(std::floor(get_y() + originY)));
}

void Aura::end() {
    std::weak_ptr<Aura> weak = std::static_pointer_cast<Aura>(shared_from_this());
    // The closing tween aims at G::ratio, not 0; the ring is removed only when it completes.
    tempo::Tempo::tween(std::static_pointer_cast<Aura>(shared_from_this()), 0.5, {{"scale", G::ratio}}, true)
        ->ease(tempo::Elastic::easeIn)
        ->onComplete([weak] {
            if (auto a = weak.lock()) a->remove();
        });
}

void Aura::remove() {
    // With no current room the ring stays where it is.
    if (auto room = Room::currentRoom) room->remove(self());
}

// "scale" is the only name handled here; every other name falls to Entity.
std::optional<Float> Aura::getField(std::string_view name, com::quorvel::Access access) {
    if (name == "scale") return scale;
    return Entity::getField(name, access);
}

bool Aura::setField(std::string_view name, Float value, com::quorvel::Access access) {
    if (name == "scale") {
        scale = value;
        return true;
    }
    return Entity::setField(name, value, access);
}
