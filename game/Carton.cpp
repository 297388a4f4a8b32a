/*
 * Shows a full-screen card with a fading text and waits for the space key to move on. The
 * constructor makes the background; begin adds it, centres the text and starts its one-second
 * fade. For kind 1 it also stands a player under the text.
 */
#include "game/Carton.hpp"

#include <cmath>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/Text.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "game/G.hpp"
#include "game/MainScene.hpp"
#include "game/Player.hpp"
#include "game/Tuto.hpp"
#include "game/tempo/Tempo.hpp"

using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;

Carton::Carton(std::string texte_, Int typeInt_) : typeInt(typeInt_), texte(std::move(texte_)) {
    fond = com::quorvel::graphics::Image::createRect(QVL::screen->width, QVL::screen->height, 0, 1);
}

void Carton::begin() {
    Scene::begin();
    Float w = QVL::screen->width, h = QVL::screen->height;
    txt = G::newText(texte);
    txt->set_size(36);
    txt->set_alpha(0);
    txt->set_align("center");
    txt->centerOrigin();
    tempo::Tempo::tween(txt, 1, {{"alpha", 1}}, true);
    addGraphic(fond);
    // The text is centred on the screen, its origin already centred.
    addGraphic(txt, 0, std::floor(w * 0.5), std::floor(h * 0.5));
    if (typeInt == 1) {
        auto player = Player::create();
        player->originX = platform::toInt(player->width * 0.5);
        player->originY = platform::toInt(player->height * 0.5);
        player->set_x(w * 0.5);
        // Half the text's height below centre, then three bricks lower: with a height of 720, a
        // text height of 200 and 40-pixel bricks, y = 360 + 100 + 120 = 580.
        player->set_y(txt->textHeight * 0.5 + h * 0.5 + G::sizeBrick * 3);
        add(player);
    }
}

void Carton::update() {
    Scene::update();
    // Acts only on the frame the key goes down, not while it is held.
    if (!Input::pressed(Key::SPACE)) return;
    // Kind 0 opens the tutorial and kind 1 the main scene; any other kind ignores the key.
    if (typeInt == 0)
        QVL::engine->set_scene(Room::create<Tuto>());
    else if (typeInt == 1)
        QVL::engine->set_scene(std::make_shared<MainScene>());
}
