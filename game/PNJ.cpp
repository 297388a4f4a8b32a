/*
 * Drives a crowd member each frame. It steers toward a walk target and decides every three seconds
 * whether to walk or spread, by its behaviour code. At the vote it walks off the top. Its
 * spreading calls spreade on every other crowd member in range and persuades them and the player.
 * vote turns the vote into a walk upward, which update ends with an Explosion and removal.
 */
#include "game/PNJ.hpp"

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "game/Explosion.hpp"
#include "game/G.hpp"
#include "game/Player.hpp"
#include "game/Room.hpp"
#include "platform/system/Trace.hpp"

using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;

namespace {

constexpr Float STEP = 0.02;

// Full steering at once, then S more each frame while the target stays on that side.
Float pushUp(Float v) { return v + STEP > 1 ? v + STEP : 1; }
Float pushDown(Float v) { return v - STEP < -1 ? v - STEP : -1; }

}  // namespace

std::shared_ptr<PNJ> PNJ::create(Int comportement, Int id) {
    auto pnj = std::make_shared<PNJ>();
    pnj->init();
    pnj->comportement = comportement;
    pnj->id = id;
    pnj->timer = 0;
    pnj->isSpreade = false;
    pnj->init();
    return pnj;
}

void PNJ::init() {
    set_type("PNJ");
    Character::init();
}

void PNJ::update() {
    // A reaction from spreade lasts one frame: isSpreade is consumed here, and without a new
    // spreading or a walk the steering drops to zero.
    if (!isSpreade && !isMoving)
        nowX = nowY = 0;
    else
        isSpreade = false;

    if (isMoving && ptMoving) {
        Float px = ptMoving->x, py = ptMoving->y;
        // Positive nowX steers right and positive nowY steers up: a target at or above the
        // character (py ≤ y) pushes nowY up.
        nowX = get_x() <= px ? pushUp(nowX) : pushDown(nowX);
        nowY = py <= get_y() ? pushUp(nowY) : pushDown(nowY);
        // Judged with the steering just aimed at the target, these never find it passed: a walk
        // hovers about its target and ends at the next decision or when a spreading reaches it.
        if (nowX > 0 && get_x() > px) {
            platform::trace("1", "PNJ", 86);
            isMoving = false;
        }
        if (nowX < 0 && get_x() < px) {
            platform::trace("2", "PNJ", 91);
            isMoving = false;
        }
        if (nowY < 0 && get_y() > py) {
            platform::trace("3", "PNJ", 96);
            isMoving = false;
        }
        if (nowY > 0 && get_y() < py) {
            platform::trace("4", "PNJ", 101);
            isMoving = false;
        }
    }

    if (state != AT_DOOR) moving();

    // timer starts at 0, so a new crowd member decides on its first frame. Behaviour 999 never
    // walks and always turns to spreading.
    if (timer == 0) {
        isMoving = false;
        if (comportement != 999 && QVL::rand(5) > 3) {
            isMoving = true;
            Float x = QVL::rand(QVL::screen->width);
            Float y = QVL::rand(QVL::screen->height);
            ptMoving = platform::Point(x, y);
        }
        if (!isSpreading) {
            if (comportement == 1 && QVL::rand(10) > 6)
                state = SPREADING;
            else if (comportement == 3 && QVL::rand(10) > 8)
                state = SPREADING;
            else if (comportement == 999)
                state = SPREADING;
        }
    }
    timer += QVL::elapsed;
    // Reset only after passing 3 seconds, so the next frame sees exactly 0 and decides again.
    if (timer > 3.0) timer = 0;

    // The vanish line is 150 design units above the top: with a ratio of 0.5, that is y below −75.
    if (state == GOING_TO_VOTE && get_y() < -150 * G::ratio) {
        visible = false;
        nowX = nowY = 0;
        if (auto room = Room::currentRoom) {
            room->add(std::make_shared<Explosion>(get_x(), get_y()));
            room->remove(self());
        }
    }

    Character::update();
}

void PNJ::spreade(Float sx, Float sy) {
    isSpreade = true;
    isMoving = false;
    if (comportement == 0) {
        // Behaviour 0 flees: a spreader at or left of it pushes it right, and one at or below
        // pushes it up, so it steers away on both axes.
        nowX = sx <= _x ? pushUp(nowX) : pushDown(nowX);
        nowY = _y <= sy ? pushUp(nowY) : pushDown(nowY);
    } else if (comportement == 2) {
        for (Int j = 0; j < tabIdeas->length(); ++j) {
            auto idea = tabIdeas->get(j);
            // Only partial ideas firm up: values strictly between 0 and 1 become 1, while 0 and 1
            // stay as they are.
            if (idea && idea->value > 0 && idea->value < 1) {
                idea->value = 1;
                popInIdea(j);
            }
        }
    }
}

void PNJ::spread() {
    Character::spread();
    auto room = Room::currentRoom;
    if (!room) return;
    size_t n = room->tabPNJ.size();
    // Re-checks the live size on each pass, so a list that shrinks during spreade or persuade is
    // not read past its end.
    for (size_t k = 0; k < n && k < room->tabPNJ.size(); ++k) {
        if (static_cast<Int>(k) == id) continue;
        auto p = room->tabPNJ[k];
        if (p && isInInfluence(*this, *p)) {
            p->spreade(get_x(), get_y());
            persuade(*this, *p);
        }
    }
    // The player is persuaded but not made to react, as Player has no spreade.
    if (auto q = room->ePlayer; q && isInInfluence(*this, *q)) persuade(*this, *q);
}

void PNJ::vote() {
    Character::vote();
    collidable = false;
    isMoving = true;
    ptMoving = platform::Point(get_x(), get_y() - 400 * G::ratio);
}

void PNJ::inputClavier() {
    vitClavier = 0.02;
    steerByKeys(vitClavier);
}
