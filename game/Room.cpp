/*
 * Builds and runs one round. construct fades in from a full-screen square, and init makes the room
 * current, starts the 25-second vote timer, lays out the background, decorations and plots, and
 * spawns ten crowd members; the player is added last. Each frame depth is re-sorted by y once the
 * fade has ended. The vote adds five doors and pans the camera up. After the player votes,
 * nextRoom fades out and counts the round, and goNext opens either a new room or the ending card.
 */
#include "game/Room.hpp"

#include <cmath>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "game/Carton.hpp"
#include "game/Door.hpp"
#include "game/G.hpp"
#include "game/Idea.hpp"
#include "game/PNJ.hpp"
#include "game/Player.hpp"
#include "game/tempo/Tempo.hpp"
#include "platform/core/StaticReset.hpp"

using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;
using platform::toInt;

namespace {

// Shown by goNext through Carton with 1 when the player ends a round holding nothing but the
// neutral idea.
const char* const ENDING_POEM =
    "En se réveillant ce matin\nZuv ne se sent pas très bien\nIel ne croit plus aux lendemains\n"
    "En fait iel ne croit plus en rien.\nÀ quoi bon jouer le citoyen\nSi c'est pour perdre ses desseins ?\n"
    "La tête enfouie sous le coussin\nIel laisse les autres à leur destin";

}  // namespace

void Room::construct() {
    init();
    // Depth sorting waits until the fade-in tween clears isTweening.
    isTweening = true;
    Int w = QVL::screen->width;
    transition = Image::createRect(w, w);
    etransition = addGraphic(transition, -99999999, 0, 0);
    std::weak_ptr<Room> self = std::static_pointer_cast<Room>(shared_from_this());
    tempo::Tempo::tween(transition, 1, {{"alpha", 0}}, true)->ease(tempo::Quad::easeIn)->onComplete([self] {
        if (auto room = self.lock()) room->changeIsTweening(false);
    });
    ePlayer = add(Player::create());
    ePlayer->set_x(QVL::screen->width * 0.5);
    ePlayer->set_y(QVL::screen->height * 0.5);
}

void Room::init() {
    // Set first, because Idea::maj, the effects' self-removal and the static vote and transition
    // helpers all reach the room through currentRoom.
    currentRoom = std::static_pointer_cast<Room>(shared_from_this());
    // Never cancelled: when it fires it opens the vote of whichever room is current then.
    tempo::Tempo::timer(25)->onComplete([] { Room::timeToVote(); });
    G::changePhrases();
    layOut();
    Float w = QVL::screen->width, h = QVL::screen->height;
    // Two fleeing (0), three of 1, one firming up ideas (2) and four of 3. Index i becomes the
    // crowd member's id, matching its place in tabPNJ.
    static const Int behaviours[] = {0, 0, 1, 1, 1, 2, 3, 3, 3, 3};
    for (Int i = 0; i < 10; ++i) {
        auto pnj = PNJ::create(behaviours[i], i);
        tabPNJ.push_back(pnj);
        // Spawned in the middle half of the screen: on a 1920-wide screen, x is 480 plus
        // rand(960).
        pnj->set_x(w * 0.25 + QVL::rand(toInt(std::floor(w * 0.5))));
        pnj->set_y(h * 0.25 + QVL::rand(toInt(std::floor(h * 0.5))));
        add(pnj);
    }
    addPlots();
    // construct assigns ePlayer only after init returns, so this first tally counts the crowd
    // alone.
    Idea::maj();
}

void Room::layOut() {
    Float r = G::ratio;
    imgBg = std::make_shared<Image>("graphics/background.jpg");
    imgBg->set_scale(r);
    // Raised 359 design units like the plots, and typed "bg" so that depth keeps it on layer
    // 100000.
    addGraphic(imgBg, 0, 0, r * -359)->set_type("bg");
    addDeco();
    tabDoors.clear();
    tabPNJ.clear();
}

void Room::addDeco() {
    tabDecos.clear();
    tabEDecos.clear();
    // The room's own count, 7 plus rand(7); G::nbDecos is the number of deco images to pick from.
    nbDecos = QVL::rand(7) + 7;
    Float w = QVL::screen->width, h = QVL::screen->height;
    for (Int i = 0; i < nbDecos; ++i) {
        Int n = QVL::rand(G::nbDecos);
        auto deco = std::make_shared<Image>("graphics/deco/deco_" + std::to_string(n) + ".png");
        deco->set_scale(G::ratio);
        deco->centerOrigin();
        tabDecos.push_back(deco);
        Int x = QVL::rand(toInt(std::floor(w * 0.95)));
        Int y = QVL::rand(toInt(std::floor(h * 0.95)));
        tabEDecos.push_back(addGraphic(deco, 0, x, y));
        // The image's bottom edge stands 2.5 cells below the entity, the point the depth sort uses.
        deco->y = -std::floor(deco->get_height() * deco->scaleY * deco->get_scale() * 0.5 - G::sizeBrick * 2.5);
    }
}

void Room::addPlot(Int x, Int y) {
    Float r = G::ratio;
    _tmp = std::make_shared<Image>("graphics/deco/deco_Plot.png");
    _tmp->centerOrigin();
    _tmp->set_scale(r);
    // Plot coordinates are in the 1920-wide design space, scaled by ratio and raised 359 units to
    // match the background.
    addGraphic(_tmp, 0, x * r, y * r - r * 359);
}

void Room::addPlots() {
    static const Int plots[][2] = {{337, 518},  {169, 701},  {105, 895},   {200, 1120},  {400, 1273},
                                   {648, 1360}, {971, 1392}, {1267, 1360}, {1524, 1273}, {1713, 1121},
                                   {1824, 895}, {1759, 701}, {1613, 518}};
    for (const auto& p : plots) addPlot(p[0], p[1]);
}

void Room::depth() {
    tabEscene.clear();
    getAll(tabEscene);
    for (const auto& e : tabEscene) {
        const auto& type = e->get_type();
        if (type == "bg")
            e->set_layer(100000);
        else if (type != "aura")
            e->set_layer(toInt(std::floor(-e->get_y())));
    }
}

void Room::update() {
    Scene::update();
    if (Input::pressed(Key::BACKSPACE)) QVL::engine->set_scene(Room::create());
    if (Input::pressed(Key::V)) Room::timeToVote();
    if (!isTweening) depth();
}

void Room::addDoor(Float x, Float y) {
    auto door = std::make_shared<Door>();
    tabDoors.push_back(door);
    add(door);
    door->set_y(y);
    door->set_x(x);
}

void Room::timeToVote() {
    auto room = currentRoom;
    if (!room) return;
    Float r = G::ratio, b = G::sizeBrick;
    // x = 244 r + 362 r i and y = −55 r − 1.5 cells. With r = 1 and sizeBrick 56, the doors stand
    // at x 244, 606, 968, 1330 and 1692, all at y −139.
    for (Int i = 0; i < 5; ++i) room->addDoor(r * 94 + r * 150 + r * 300 * i + i * r * 62, r * -5 - r * 50 - b * 1.5);
    room->openVote();
}

void Room::openVote() {
    Entities all;
    getAll(all);
    for (const auto& e : all)
        if (e->get_type() == "aura") remove(e);
    // The room's own camera, not whichever scene runs when a stale timer fires.
    tempo::Tempo::tween(camera, 3, {{"y", G::ratio * -358}}, true)->delay(0.5);
    // Every crowd member heads for the vote, and PNJ::update makes each vanish once past the top.
    for (const auto& pnj : tabPNJ) pnj->state = Character::GOING_TO_VOTE;
}

void Room::nextRoom() {
    auto room = currentRoom;
    if (!room) return;
    // Stops depth sorting, which would otherwise overwrite the square's layer set below with minus
    // its y.
    room->changeIsTweening(true);
    // The room's own camera: the square covers the screen where this room's view now is.
    room->transition->y = room->camera->y;
    room->etransition->set_layer(-999999999);
    tempo::Tempo::tween(room->transition, 0.7, {{"alpha", 1}}, true)->ease(tempo::Quad::easeOut)->onComplete([] {
        Room::goNext();
    });
    // Counted at once, before the fade ends, so the next room's doors already use the new round.
    G::tour += 1;
}

void Room::goNext() {
    auto room = currentRoom;
    std::shared_ptr<com::quorvel::Scene> next;
    // Reads the player's ideas at the fade's end; a sum of 1 ends the game.
    if (room && room->ePlayer && room->ePlayer->sommeIdeas() == 1)
        next = std::make_shared<Carton>(ENDING_POEM, 1);
    else
        next = Room::create();
    QVL::engine->set_scene(next);
}

namespace {
platform::StaticReset::Registrar roomResetRegistration(platform::StaticReset::GAME, &Room::resetStatics);
}  // namespace
