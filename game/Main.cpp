#include "game/Main.hpp"

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"

using com::quorvel::QVL;

void Main::main() { Engine::create<Main>(); }

const std::vector<std::pair<std::string, std::function<void()>>>& Main::staticFunctions() {
    static const std::vector<std::pair<std::string, std::function<void()>>> functions{{"main", &Main::main}};
    return functions;
}

void Main::init() {
    // The game's title scene takes this place once the game exists; until then an empty scene.
    QVL::engine->set_scene(std::make_shared<com::quorvel::Scene>());
}
