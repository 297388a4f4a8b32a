// The cost of one frame of the engine's loop: the stage's "enterFrame" (update, input, render) plus
// drawing the display list and presenting it, headless (the CPU compositor). An empty scene is the
// floor every game frame starts from, in each render mode; a scene of 1,000 moving, turning sprites
// (one entity with one Image each, over one texture sheet) is the engine's drawing path under load.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/Engine.hpp"
#include "engine/Entity.hpp"
#include "engine/Scene.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "platform/render/BitmapData.hpp"
#include "tests/harness/Harness.hpp"

namespace {

using namespace com::quorvel;

// The benchmark argument at index says which render mode: 0 HARDWARE, 1 BUFFER.
RenderMode modeOf(const benchmark::State& state, int index) {
    return state.range(index) ? RenderMode::BUFFER : RenderMode::HARDWARE;
}

void BM_EmptyFrame(benchmark::State& state) {
    harness::Harness h({.width = static_cast<Int>(state.range(0)), .height = static_cast<Int>(state.range(1))});
    auto engine = h.engine<Engine>(0, 0, 60, false, modeOf(state, 2));
    engine->set_scene(std::make_shared<Scene>());
    h.frame();
    for (auto _ : state) h.frame(16);
    state.SetLabel(state.range(2) ? "buffer" : "hardware");
}
BENCHMARK(BM_EmptyFrame)
    ->ArgNames({"w", "h", "buffer"})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMicrosecond);

// Drifts and turns a little every frame, so every frame redraws a changed picture.
class Drifter : public Entity {
public:
    Drifter(Float x, Float y, Float vx, Float vy, std::shared_ptr<graphics::Image> image)
        : Entity(x, y, image), _vx(vx), _vy(vy), _image(std::move(image)) {}
    void update() override {
        x += _vx;
        y += _vy;
        if (x < 0 || x > 1254) _vx = -_vx;
        if (y < 0 || y > 683) _vy = -_vy;
        _image->angle += 2;
    }

private:
    Float _vx, _vy;
    std::shared_ptr<graphics::Image> _image;
};

// 1,000 sprites of 26 × 37 texels through the engine at 1280 × 720: turned about their centres,
// scaled 0.5 … 1.5, at alpha 0.8.
void BM_EngineSprites(benchmark::State& state) {
    harness::Harness h({.width = 1280, .height = 720});
    const RenderMode mode = modeOf(state, 1);
    auto engine = h.engine<Engine>(0, 0, 60, false, mode);
    auto sprite = std::make_shared<platform::BitmapData>(26, 37, true, 0xFFE0D0C0);
    std::optional<ImageType> source;
    if (mode == RenderMode::HARDWARE)
        source.emplace(graphics::atlas::Atlas::loadImageAsRegion(graphics::atlas::AtlasData::create(sprite)));
    else
        source.emplace(sprite);
    auto scene = std::make_shared<Scene>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<Float> unit(0, 1);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto image = std::make_shared<graphics::Image>(*source);
        image->originX = image->x = 13;
        image->originY = image->y = 18.5;
        image->angle = unit(rng) * 360;
        image->set_scale(0.5 + unit(rng));
        image->set_alpha(0.8);
        scene->add(
            std::make_shared<Drifter>(unit(rng) * 1254, unit(rng) * 683, unit(rng) * 4 - 2, unit(rng) * 4 - 2, image));
    }
    engine->set_scene(scene);
    h.frames(2);
    for (auto _ : state) h.frame(16);
    state.SetLabel(mode == RenderMode::BUFFER ? "buffer" : "hardware");
    state.counters["sprites/s"] = benchmark::Counter(
        static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineSprites)
    ->ArgNames({"n", "buffer"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
