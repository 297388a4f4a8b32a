// What the debug console adds to a frame: the same running scene (300 moving sprites, hardware
// render mode, 1280 × 720, headless) with the console closed, open and running over it, and paused
// in debug mode with the engine resumed under it (outlines redrawn every frame), and paused with
// the engine stopped too (nothing moves). The clock is the
// real one, so the frame-rate and timing read-outs change as they do while playing.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/DefaultAssetLibrary.hpp"
#include "engine/Engine.hpp"
#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/debug/Console.hpp"
#include "engine/graphics/Image.hpp"
#include "platform/media/Assets.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Lib.hpp"
#include "tests/harness/Harness.hpp"

namespace {

using com::quorvel::Entity;
using com::quorvel::Float;
using com::quorvel::QVL;

class Bouncer : public Entity {
public:
    Bouncer(Float x, Float y, Float vx, Float vy, std::shared_ptr<com::quorvel::Graphic> g)
        : Entity(x, y, std::move(g)), _vx(vx), _vy(vy) {
        setHitbox(16, 16);
    }
    void update() override {
        x += _vx;
        y += _vy;
        if (x < 0 || x > 1264) _vx = -_vx;
        if (y < 0 || y > 704) _vy = -_vy;
    }

private:
    Float _vx, _vy;
};

enum Mode { CLOSED, RUNNING, PAUSED_DEBUG, PAUSED_STILL };

void BM_ConsoleFrame(benchmark::State& state) {
    harness::Harness h;
    platform::Lib::setClock(nullptr);
    platform::Assets::registerLibrary("default", std::make_shared<DefaultAssetLibrary>());
    auto engine = h.engine();
    auto scene = std::make_shared<com::quorvel::Scene>();
    auto picture = std::make_shared<platform::BitmapData>(16, 16, true, 0xFF3366CC);
    for (int i = 0; i < 300; ++i)
        scene->add(std::make_shared<Bouncer>((i * 37) % 1264, (i * 53) % 704, 1 + i % 3, 1 + i % 2,
                                             std::make_shared<com::quorvel::graphics::Image>(picture)));
    QVL::set_scene(scene);
    h.frame();

    auto mode = static_cast<Mode>(state.range(0));
    if (mode != CLOSED) QVL::get_console()->enable();
    if (mode == PAUSED_DEBUG || mode == PAUSED_STILL) QVL::get_console()->set_paused(true);
    if (mode == PAUSED_DEBUG) engine->paused = false;  // the play button: the scene runs under the console
    h.frames(10);
    for (auto _ : state) h.frame(16);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleFrame)
    ->Arg(CLOSED)
    ->Arg(RUNNING)
    ->Arg(PAUSED_DEBUG)
    ->Arg(PAUSED_STILL)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
