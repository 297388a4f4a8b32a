#include "game/MainScene.hpp"

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "game/Carton.hpp"
#include "game/G.hpp"

using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;

MainScene::MainScene() {
    img = std::make_shared<com::quorvel::graphics::Image>("graphics/titre.jpg");
    addGraphic(img);
    img->set_scale(G::ratio);
}

void MainScene::update() {
    Scene::update();
    if (Input::pressed(Key::SPACE)) {
        // A new game starts from round 0 with the neutral idea alone; carrying the last game's
        // count over would reach rounds whose doors hold every idea and never end.
        G::newGame();
        QVL::engine->set_scene(std::make_shared<Carton>(TITLE_POEM, 0));
    }
}
