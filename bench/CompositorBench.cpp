// The CPU compositor alone: 10,000 sprites of 26 × 37 texels, rotated, scaled between 0.5 and 1.5,
// alpha 0.8, bilinear, over a 1280 × 720 frame, on 1, 2, 4 and 8 threads; each instruction set on
// one thread; and the same sprites upright, unscaled and opaque on one thread. Their rows are 26
// pixels long on average; "px/s" counts the pixels the sprites cover, the frame's clearing and every
// other cost of the frame included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/render/BitmapData.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/cpu/CpuBackend.hpp"
#include "platform/render/cpu/QuadRasterizer.hpp"

namespace {

using namespace platform;

constexpr int WIDTH = 1280, HEIGHT = 720;

// A sprite-like texture: an opaque rounded body with a soft transparent edge.
std::shared_ptr<BitmapData> spriteTexture() {
    auto texture = std::make_shared<BitmapData>(26, 37, true, 0);
    for (int y = 0; y < 37; ++y) {
        for (int x = 0; x < 26; ++x) {
            const double dx = (x - 12.5) / 13, dy = (y - 18) / 18.5, r = dx * dx + dy * dy;
            const auto alpha = static_cast<std::uint32_t>(r < 0.8 ? 255 : r < 1 ? (1 - r) * 5 * 255 : 0);
            texture->setPixel32(x, y, (alpha << 24) | (0xF0E0D0u - static_cast<std::uint32_t>(y * 0x030303)));
        }
    }
    return texture;
}

// Turned sprites are scaled and drawn at alpha 0.8; upright ones are neither, as the peer
// benchmark's two modes draw them.
DrawList spriteList(const BitmapData& texture, int count, bool turned = true) {
    DrawList list;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < count; ++i) {
        DrawQuad& q = list.push();
        const float angle = unit(rng) * 6.2832f, scale = 0.5f + unit(rng);
        q.a = turned ? std::cos(angle) * scale : 1;
        q.b = turned ? std::sin(angle) * scale : 0;
        q.c = -q.b;
        q.d = q.a;
        q.tx = unit(rng) * WIDTH;
        q.ty = unit(rng) * HEIGHT;
        q.sw = 26;
        q.sh = 37;
        q.mul[3] = turned ? 0.8f : 1;
        q.texture = &texture;
        q.smooth = true;
    }
    return list;
}

struct Coverage {
    double pixels = 0, rows = 0;
};

// The pixels and rows each quad draws, counted from the drawing of an opaque stand-in texture.
Coverage coverage(const DrawList& list) {
    BitmapData white(26, 37, false, 0xFFFFFFFF);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(WIDTH) * HEIGHT, 0);
    const PixelTarget target{frame.data(), WIDTH, HEIGHT, WIDTH};
    Coverage c;
    for (DrawQuad q : list.quads()) {
        q.texture = &white;
        PreparedQuad prepared;
        if (!QuadRasterizer::prepare(q, WIDTH, HEIGHT, prepared)) continue;
        QuadRasterizer::draw(prepared, target, 0, HEIGHT, 0, WIDTH);
        for (int y = prepared.y0; y < prepared.y1; ++y) {
            bool any = false;
            for (int x = prepared.x0; x < prepared.x1; ++x) {
                std::uint32_t& p = frame[static_cast<std::size_t>(y) * WIDTH + x];
                any = any || p != 0;
                c.pixels += p != 0;
                p = 0;
            }
            c.rows += any;
        }
    }
    return c;
}

void countPixels(benchmark::State& state, const DrawList& list) {
    const Coverage c = coverage(list);
    state.counters["px/s"] =
        benchmark::Counter(c.pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["px/row"] = c.pixels / c.rows;
}

void BM_CompositorRotatedSprites(benchmark::State& state) {
    auto texture = spriteTexture();
    const DrawList list = spriteList(*texture, 10000);
    CpuBackend backend(nullptr, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        backend.render(list, WIDTH, HEIGHT, 0xCCCCCC);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = backend.threads();
    state.counters["sprites/s"] =
        benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    countPixels(state, list);
}
BENCHMARK(BM_CompositorRotatedSprites)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompositorUprightSprites(benchmark::State& state) {
    auto texture = spriteTexture();
    const DrawList list = spriteList(*texture, 10000, false);
    CpuBackend backend(nullptr, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        backend.render(list, WIDTH, HEIGHT, 0xCCCCCC);
        benchmark::ClobberMemory();
    }
    countPixels(state, list);
}
BENCHMARK(BM_CompositorUprightSprites)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompositorInstructionSet(benchmark::State& state) {
    const auto isa = static_cast<Isa>(state.range(0));
    if (static_cast<int>(isa) > static_cast<int>(QuadRasterizer::bestIsa())) {
        state.SkipWithError("not available on this processor");
        return;
    }
    auto texture = spriteTexture();
    const DrawList list = spriteList(*texture, 10000);
    CpuBackend backend(nullptr, 1);
    QuadRasterizer::forceIsa(isa);
    for (auto _ : state) {
        backend.render(list, WIDTH, HEIGHT, 0xCCCCCC);
        benchmark::ClobberMemory();
    }
    QuadRasterizer::forceIsa(QuadRasterizer::bestIsa());
    state.SetLabel(QuadRasterizer::isaName(isa));
    countPixels(state, list);
}
BENCHMARK(BM_CompositorInstructionSet)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
