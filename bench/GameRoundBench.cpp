// The CPU cost of one frame of a running round: ten crowd members kept spreading (bubbles, two
// auras each, persuasion), walking with their dust, the player, the depth sort and the render,
// headless. The whole frame is timed, as the stage's "enterFrame" and the draw run it; the third
// argument 0 hides the engine's display list, which leaves the game's own work (update, depth sort,
// the scene's render walk) and the window clear.
#include <benchmark/benchmark.h>

#include "app/DefaultAssetLibrary.hpp"
#include "engine/QVL.hpp"
#include "game/G.hpp"
#include "game/PNJ.hpp"
#include "game/Room.hpp"
#include "game/tempo/Tempo.hpp"
#include "platform/media/Assets.hpp"
#include "tests/harness/Harness.hpp"

namespace {

std::shared_ptr<Room> freshRound(harness::Harness& h) {
    // Stale timers of the previous round would open this one's vote.
    tempo::Tempo::resetStatics();
    auto room = Room::create();
    com::quorvel::QVL::engine->set_scene(room);
    h.frames(70, 16);  // past the opening fade
    return room;
}

void keepSpreading(Room& room) {
    for (const auto& p : room.tabPNJ)
        if (!p->isSpreading && p->state == 0) p->state = 2;
}

}  // namespace

static void BM_RoundFrame(benchmark::State& state) {
    harness::Harness h({.width = static_cast<int>(state.range(0)), .height = static_cast<int>(state.range(1))});
    platform::Assets::initialize<DefaultAssetLibrary>();
    com::quorvel::QVL::set_randomSeed(20261214);
    h.engine();
    G::init();
    auto room = freshRound(h);
    com::quorvel::QVL::engine->visible = state.range(2) != 0;
    int frames = 0;
    for (auto _ : state) {
        // A round's vote opens at 25 s: start a new one well before.
        if (++frames % 1200 == 0) {
            state.PauseTiming();
            room = freshRound(h);
            state.ResumeTiming();
        }
        keepSpreading(*room);
        h.frame(16);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundFrame)
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 1})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMicrosecond);
