#pragma once
// The game's engine: built once by Main::main with every engine argument at its default.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.hpp"

class Main : public com::quorvel::Engine {
    QUORVEL_CLASS("Main")
public:
    explicit Main(ConstructionKey key) : Engine(key) {}

    // Builds the one engine; the display list and QVL::engine keep it.
    static void main();
    // The class's static functions by name, in declaration order (what start-up looks "main" up in).
    static const std::vector<std::pair<std::string, std::function<void()>>>& staticFunctions();

    // Runs the game's global set-up and asks for the first scene.
    void init() override;
};
