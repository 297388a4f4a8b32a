/*
 * Exposes main as the named start-up function. On engine init, it sets up G before creating the
 * title scene, which reads G::ratio.
 */
#include "game/Main.hpp"

#include "engine/QVL.hpp"
#include "game/G.hpp"
#include "game/MainScene.hpp"

using com::quorvel::QVL;

void Main::main() { Engine::create<Main>(); }

const std::vector<std::pair<std::string, std::function<void()>>>& Main::staticFunctions() {
    static const std::vector<std::pair<std::string, std::function<void()>>> functions{{"main", &Main::main}};
    return functions;
}

void Main::init() {
    G::init();
    QVL::engine->set_scene(std::make_shared<MainScene>());
}
