/*
 * Runs the player character. Each frame it reads the keys, then any pad found at build time, into
 * the steering; the space bar starts a spreading that makes crowd members in range react and be
 * persuaded. At the vote, voting drops every fully held idea the door lacks and pulls the player
 * onto the door. A second later it ends the vote, stores the ideas in G::tabPlayerIdeas and moves
 * on to the next room.
 */
#include "game/Player.hpp"

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Joystick.hpp"
#include "engine/input/Key.hpp"
#include "game/Door.hpp"
#include "game/Explosion.hpp"
#include "game/G.hpp"
#include "game/PNJ.hpp"
#include "game/Room.hpp"
#include "game/tempo/Tempo.hpp"
#include "platform/system/Trace.hpp"

using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;

std::shared_ptr<Player> Player::create() {
    auto player = std::make_shared<Player>();
    player->init();
    // Assigned between the two passes, so the second builds from the carried ideas.
    player->tabIdeas = G::tabPlayerIdeas;
    player->init();
    return player;
}

void Player::init() {
    set_type("player");
    Character::init();
    if (Input::get_joysticks() != 0) gamepad = Input::joystick(0);
}

void Player::update() {
    if (state != AT_DOOR) moving();
    if (Input::pressed(Key::SPACE)) state = SPREADING;
    Character::update();
}

void Player::moving() {
    waddle();
    inputClavier();
    // A pad overwrites what the keys gave.
    if (gamepad) inputPad();
    integrateSteering();
}

void Player::inputClavier() {
    vitClavier = 0.08;
    steerByKeys(vitClavier);
}

void Player::inputPad() {
    nowX = gamepad->getAxis(1);
    nowY = gamepad->getAxis(2);
    platform::trace(platform::floatToString(nowX) + " " + platform::floatToString(nowY), "Player", 89);
}

void Player::spread() {
    Character::spread();
    auto room = Room::currentRoom;
    if (!room) return;
    auto self = selfCharacter();
    size_t n = room->tabPNJ.size();
    for (size_t k = 0; k < n && k < room->tabPNJ.size(); ++k) {
        auto p = room->tabPNJ[k];
        if (p && isInInfluence(*this, *p)) {
            p->spreade(get_x(), get_y());
            persuade(*this, *p);
        }
    }
}

void Player::voting() {
    Character::voting();
    // isVoting makes the rest run once, even if voting is called again before endVoting.
    if (isVoting) return;
    isVoting = true;
    eVote = std::dynamic_pointer_cast<Door>(collide("door", get_x(), get_y()));
    if (eVote) {
        for (Int j = 0; j < tabIdeas->length(); ++j) {
            auto mine = tabIdeas->get(j);
            auto theirs = eVote->tabIdeas.get(j);
            // Only ideas the player holds at exactly 1 and the door holds at exactly 0 are
            // dropped. With ideas 1 and 5 held and a door showing only 5, idea 1 goes. The neutral
            // idea is 1 on every door, so it is never dropped here.
            if (!mine || !theirs || theirs->value != 0 || mine->value != 1) continue;
            // An idea that reached 1 by persuasion may have no square yet: it is dropped unseen.
            if (auto square = tabSpritesIdeas.get(j))
                tempo::Tempo::tween(square, 0.65, {{"alpha", 0}, {"scale", 1.6 * G::ratio}}, true);
            mine->value = 0;
        }
    }
    std::weak_ptr<Character> weak = selfCharacter();
    // A weak reference, so a player removed in the meantime is not kept alive and its endVoting is
    // skipped.
    tempo::Tempo::timer(1)->onComplete([weak] {
        if (auto c = weak.lock()) c->endVoting();
    });
    // Running tweens on the player are stopped before it is pulled onto the door over 0.15 s and
    // set upright.
    tempo::Tempo::stop(selfCharacter());
    if (eVote)
        tempo::Tempo::tween(selfCharacter(), 0.15, {{"x", eVote->get_x()}, {"y", eVote->get_y()}, {"rotation", 0}},
                            true);
}

void Player::endVoting() {
    Character::endVoting();
    G::tabPlayerIdeas = tabIdeas;
    Room::nextRoom();
}

Int Player::sommeIdeas() {
    Int sum = 0;
    Int n = tabIdeas ? tabIdeas->length() : 0;
    for (Int j = 0; j < n; ++j) {
        auto idea = tabIdeas->get(j);
        // Partly held values floor to 0. With the neutral idea at 1, a sum of 1 means no other
        // idea is fully held, the case on which Room::goNext ends the game.
        if (idea) sum += platform::toInt(std::floor(idea->value));
    }
    return sum;
}

void Player::removed() {
    if (auto room = Room::currentRoom) room->add(std::make_shared<Explosion>(get_x(), get_y()));
    Character::removed();
}
