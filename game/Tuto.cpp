/*
 * Builds the tutorial room on the shared layout with two crowd members and a centred text. It then
 * waits for the player to hold more than one idea, hides the text and starts a twenty-five-second
 * timer that opens the single-door vote.
 */
#include "game/Tuto.hpp"

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Text.hpp"
#include "game/G.hpp"
#include "game/PNJ.hpp"
#include "game/Player.hpp"
#include "game/tempo/Tempo.hpp"

using com::quorvel::QVL;
using platform::toInt;

void Tuto::init() {
    // Set before layOut and the crowd are built, so that everything made below refers to this
    // room.
    currentRoom = std::static_pointer_cast<Room>(shared_from_this());
    G::changePhrases();
    layOut();
    Float w = QVL::screen->width, h = QVL::screen->height, b = G::sizeBrick;
    for (Int i = 0; i < 2; ++i) {
        auto pnj = PNJ::create(999, i);
        tabPNJ.push_back(pnj);
        pnj->set_x(std::floor(w / 3 * (i + 1)));
        pnj->set_y(std::floor(h * 0.5 - b * 4));
        add(pnj);
    }
    addPlots();
    txt = G::newText(TEXT);
    txt->set_size(36);
    txt->set_color(0);
    txt->set_align("center");
    txt->centerOrigin();
    txt->x = w * 0.5;
    txt->y = h / 1.2;
    eTxt = addGraphic(txt);
}

void Tuto::depth() {
    Room::depth();
    if (eTxt) eTxt->set_layer(TEXT_LAYER);
}

void Tuto::update() {
    Room::update();
    // Hiding the text also stops this branch from running again, so only one vote timer ever
    // starts.
    if (ePlayer && ePlayer->sommeIdeas() > 1 && txt->get_visible()) {
        txt->set_visible(false);
        tempo::Tempo::timer(25)->onComplete([] { Tuto::timeToVote(); });
    }
}

void Tuto::timeToVote() {
    auto room = currentRoom;
    if (!room) return;
    Float r = G::ratio, b = G::sizeBrick;
    room->addDoor(r * 94 + r * 150 + r * 300 * 2 + r * 62 * 2, r * -5 - r * 50 - b * 1.5);
    room->openVote();
}
