#pragma once
// A headless stage with the program's asset library (the console's embedded icons and pixel
// font), a running engine showing one scene, and its console, not yet enabled. Input goes in as
// device events, as a player's would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/DefaultAssetLibrary.hpp"
#include "engine/Engine.hpp"
#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/debug/Console.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/media/Assets.hpp"
#include "platform/system/SystemEvent.hpp"
#include "tests/harness/Harness.hpp"

namespace consoletest {

using com::quorvel::Entity;
using com::quorvel::QVL;
using com::quorvel::Scene;
using com::quorvel::debug::Console;
using platform::Float;
using platform::Int;

// An entity that counts the update steps it was given.
class Counter : public Entity {
public:
    using Entity::Entity;
    int updates = 0;
    void update() override { ++updates; }
};

class Rig {
public:
    explicit Rig(Int width = 1280, Int height = 720) : h(harness::Options{.width = width, .height = height}) {
        platform::Assets::registerLibrary("default", std::make_shared<DefaultAssetLibrary>());
        engine = h.engine();
        scene = std::make_shared<Scene>();
        QVL::set_scene(scene);
        h.frame();  // the switch to the scene
        console = QVL::get_console();
    }

    // An entity with a 10 × 10 hit box centred on (x, y), on the scene from the next frame.
    std::shared_ptr<Counter> add(Float x, Float y, Int layer = 0) {
        auto e = std::make_shared<Counter>(x, y);
        e->setHitbox(10, 10, 5, 5);
        e->set_layer(layer);
        scene->add(e);
        return e;
    }
    void frame() { h.frame(16); }
    // Letters need their character, as a keyboard reports them.
    void tap(Int key, Int charCode = 0) {
        h.post(platform::KeyDown{key, charCode});
        frame();
        h.post(platform::KeyUp{key, charCode});
        frame();
    }
    void hold(Int key) { h.post(platform::KeyDown{key}); }
    void release(Int key) { h.post(platform::KeyUp{key}); }
    void moveMouse(Float x, Float y) { h.post(platform::MouseMoved{x, y}); }
    // Press at one point, one frame, move, one frame, release, one frame.
    void drag(Float x0, Float y0, Float x1, Float y1) {
        moveMouse(x0, y0);
        h.post(platform::MouseButtonDown{platform::MouseButton::LEFT});
        frame();
        moveMouse(x1, y1);
        frame();
        h.post(platform::MouseButtonUp{platform::MouseButton::LEFT});
        frame();
    }
    void click(Float x, Float y) { drag(x, y, x, y); }
    // Enabled, with the scene's queued entities in, paused in debug mode.
    void pauseInDebugMode() {
        console->enable();
        frame();
        console->set_paused(true);
    }

    harness::Harness h;
    std::shared_ptr<com::quorvel::Engine> engine;
    std::shared_ptr<Scene> scene;
    std::shared_ptr<Console> console;
};

// How many commands of that kind a drawing holds.
inline int countOps(const platform::Graphics& g, platform::Graphics::Op op) {
    int n = 0;
    for (const auto& c : g.commands()) n += c.op == op;
    return n;
}

}  // namespace consoletest
