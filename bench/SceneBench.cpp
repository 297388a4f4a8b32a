// The scene's per-frame bookkeeping at crowd sizes far beyond the game's: every entity changes layer
// every frame (as the game's characters do to draw the crowd by depth), and entities test collisions
// against one type's list. The cost per entity must not grow with the number of entities.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Entity.hpp"
#include "engine/Scene.hpp"

namespace {

using com::quorvel::Entity;
using com::quorvel::Float;
using com::quorvel::Int;
using com::quorvel::Scene;

// Walks up and down and takes its depth from its vertical position, every frame.
class Walker : public Entity {
public:
    Walker(Float x, Float y, Float vy, Float depthRange) : Entity(x, y), _vy(vy), _range(depthRange) {}
    void update() override {
        y += _vy;
        if (y < 0 || y >= _range) {
            _vy = -_vy;
            y += 2 * _vy;
        }
        set_layer(-platform::toInt(y));
    }

private:
    Float _vy, _range;
};

// Crowd sizes from 1,000 to 16,000 entities.
void crowdSizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 2000, 4000, 8000, 16000}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

std::shared_ptr<Scene> crowd(Int count, Float depthRange) {
    auto scene = std::make_shared<Scene>();
    for (Int i = 0; i < count; ++i) {
        // Speeds of 1 to 7 pixels per frame, spread over the depth range.
        Float y = static_cast<Float>((i * 7919) % static_cast<Int>(depthRange));
        scene->add(std::make_shared<Walker>(i % 1920, y, 1 + i % 7, depthRange));
    }
    scene->updateLists();
    return scene;
}

// One frame of the scene as the engine runs it: both list passes, the update (every entity changes
// layer) and the render walk over the layers (the entities draw nothing).
void frame(Scene& scene) {
    scene.updateLists();
    scene.update();
    scene.updateLists(false);
    scene.render();
}

// Depths over a room 1080 pixels high: about a thousand layers whatever the crowd.
void BM_LayerChurnFrame(benchmark::State& state) {
    auto scene = crowd(static_cast<Int>(state.range(0)), 1080);
    for (auto _ : state) frame(*scene);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayerChurnFrame)->Apply(crowdSizes);

// As many depths as entities: layers appear and empty all the time.
void BM_LayerChurnFrameManyLayers(benchmark::State& state) {
    auto scene = crowd(static_cast<Int>(state.range(0)), static_cast<Float>(state.range(0)));
    for (auto _ : state) frame(*scene);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayerChurnFrameManyLayers)->Apply(crowdSizes);

// Every entity of the crowd tests its next position against the 16 entities of type "solid" and
// moves, the way the game's characters walk into walls and doors.
class Mover : public Entity {
public:
    using Entity::Entity;
    void update() override {
        moveBy(_dx, 0, "solid");
        if (x < 0 || x > 1900) _dx = -_dx;
    }

private:
    Float _dx = 1.5;
};

void BM_CollideAgainstTypeFrame(benchmark::State& state) {
    auto scene = std::make_shared<Scene>();
    for (Int i = 0; i < 16; ++i) {
        auto wall = std::make_shared<Entity>(i * 120 + 60, (i % 4) * 270);
        wall->setHitbox(8, 200);
        wall->set_type("solid");
        scene->add(wall);
    }
    for (Int i = 0; i < state.range(0); ++i) {
        auto mover = std::make_shared<Mover>(i % 1900, (i * 37) % 1080);
        mover->setHitbox(20, 20);
        mover->set_type("walker");
        scene->add(mover);
    }
    scene->updateLists();
    for (auto _ : state) frame(*scene);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollideAgainstTypeFrame)->Apply(crowdSizes);

// Scene queries over one type's list of N entities: each query walks the list, so its cost per
// candidate, not per query, is what must stay flat.
void BM_SceneCollideRectQuery(benchmark::State& state) {
    auto scene = std::make_shared<Scene>();
    for (Int i = 0; i < state.range(0); ++i) {
        auto e = std::make_shared<Entity>(i % 1900, (i * 37) % 1080);
        e->setHitbox(20, 20);
        e->set_type("walker");
        scene->add(e);
    }
    scene->updateLists();
    for (auto _ : state) benchmark::DoNotOptimize(scene->collideRect("walker", -500, -500, 10, 10));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneCollideRectQuery)->Apply(crowdSizes);

}  // namespace
