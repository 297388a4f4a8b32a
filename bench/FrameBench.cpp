// The cost of one frame of the engine's loop with an empty scene: the stage's "enterFrame" (update,
// input, render) plus drawing the display list and presenting it, headless with SDL's software
// renderer. The game's own frames add their scene on top of this floor.
#include <benchmark/benchmark.h>

#include "engine/Engine.hpp"
#include "engine/Scene.hpp"
#include "tests/harness/Harness.hpp"

static void BM_EmptyFrame(benchmark::State& state) {
    harness::Harness h({.width = static_cast<int>(state.range(0)), .height = static_cast<int>(state.range(1))});
    auto engine = h.engine<com::quorvel::Engine>();
    engine->set_scene(std::make_shared<com::quorvel::Scene>());
    h.frame();
    for (auto _ : state) h.frame(16);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
