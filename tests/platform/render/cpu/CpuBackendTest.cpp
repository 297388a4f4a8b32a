/*
 * Tests the CPU back end and its worker pool. The picture must match the scene's own render for
 * any thread count, and a frame must clear and follow size changes, including empty sizes.
 * Degenerate or non-finite quad matrices must leave the frame untouched in both the CPU and the
 * SDL offscreen back ends, quads must keep list order across bands, and the opaque-copy shortcut
 * must match blending. The WorkerPool tests check that each task runs once, that a task's
 * exception comes out of run without stopping later runs, and that the default size follows the
 * process's CPU affinity.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/render/cpu/CpuBackend.hpp"
#include "platform/render/cpu/WorkerPool.hpp"
#include "platform/render/sdl/SdlBackend.hpp"
#include "tests/platform/render/cpu/QuadScene.hpp"

using namespace platform;

TEST(CpuBackend, AnyNumberOfThreadsDrawsTheSinglePassPicture) {
    const harness::QuadScene scene(3, 257, 190);
    const auto reference = scene.render(257, 190, 190);
    // The frame is 190 rows high, so 3 and 8 threads leave a remainder, which tests uneven bands
    // as well as even ones.
    for (int threads : {1, 2, 3, 8}) {
        CpuBackend backend(nullptr, threads);
        EXPECT_EQ(backend.threads(), threads);
        backend.render(scene.list, 257, 190, 0x336699);
        EXPECT_EQ(backend.readPixels(), reference) << threads << " threads";
        // A second frame over the same storage draws the same again (the band clears its rows).
        backend.render(scene.list, 257, 190, 0x336699);
        EXPECT_EQ(backend.readPixels(), reference) << threads << " threads, second frame";
    }
}

TEST(CpuBackend, ClearsToTheColourAndFollowsTheFrameSize) {
    CpuBackend backend(nullptr, 4);
    DrawList empty;
    backend.render(empty, 5, 40, 0x123456);
    auto pixels = backend.readPixels();
    // 5 x 40 gives 200 pixels, each the clear colour with alpha FF.
    ASSERT_EQ(pixels.size(), 200u);
    for (auto p : pixels) ASSERT_EQ(p, 0xFF123456u);

    backend.render(empty, 3, 2, 0xABCDEF);
    EXPECT_EQ(backend.readPixels(), std::vector<std::uint32_t>(6, 0xFFABCDEFu));
    // A zero or negative width gives an empty readback instead of a failure.
    backend.render(empty, 0, 10, 0);
    EXPECT_TRUE(backend.readPixels().empty());
    backend.render(empty, -3, 10, 0);
    EXPECT_TRUE(backend.readPixels().empty());
    backend.present();  // headless: nothing to show, and nothing breaks
}

// Both back ends: SDL's renderer must never be handed what it would draw out of bounds either.
TEST(CpuBackend, DegenerateQuadsNeverWriteOutsideTheFrameInEitherBackEnd) {
    // The texture is white and the frame black: any stray write would show.
    auto texture = std::make_shared<BitmapData>(8, 8, false, 0xFFFFFFFF);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each row is a, b, c, d, tx, ty of the quad's matrix. The cases are zero-area matrices (1, 2,
    // 1, 2 has determinant 1*2 - 2*1 = 0), NaN and infinite entries, translations of 1e30 and 3e9
    // (past the int32 range), and a unit rotation (0.6, 0.8) moved 3e9 away. None may light any of
    // the 32 x 32 pixels.
    const float cases[][6] = {
        {0, 0, 0, 0, 10, 10},
        {0, 0, 0, 5, 10, 10},
        {nan, 0, 0, 1, 10, 10},
        {1, 0, 0, 1, nan, 10},
        {inf, 0, 0, 1, 10, 10},
        {1, 0, 0, 1, -inf, 10},
        {1, 0, 0, 1, 1e30f, 0},
        {1, 0, 0, 1, -1e30f, -1e30f},
        {1, 2, 1, 2, 10, 10},
        {1, 0, 0, 1, 3e9f, 3e9f},
        {0.6f, 0.8f, -0.8f, 0.6f, 3e9f, -3e9f},
    };
    // Each back end comes from a factory, so every render starts on a new back end.
    const std::function<std::unique_ptr<RenderBackend>()> backends[] = {
        [] { return std::unique_ptr<RenderBackend>(std::make_unique<CpuBackend>(nullptr, 2)); },
        [] { return std::unique_ptr<RenderBackend>(SdlBackend::offscreen()); },
    };
    for (const auto& make : backends)
        for (const auto& m : cases) {
            DrawList list;
            DrawQuad& q = list.push();
            q.a = m[0], q.b = m[1], q.c = m[2], q.d = m[3], q.tx = m[4], q.ty = m[5];
            q.sw = q.sh = 8;
            q.texture = texture.get();
            for (bool smooth : {false, true}) {
                q.smooth = smooth;
                // Making a new back end for each smooth setting keeps one run's pixels from
                // showing in the next.
                auto backend = make();
                backend->render(list, 32, 32, 0);
                for (auto p : backend->readPixels())
                    ASSERT_EQ(p, 0xFF000000u) << backend->name() << ": " << m[0] << " " << m[4];
            }
        }
}

TEST(CpuBackend, DrawsQuadsInOrderAcrossBands) {
    auto red = std::make_shared<BitmapData>(1, 1, false, 0xFFFF0000);
    auto blue = std::make_shared<BitmapData>(1, 1, false, 0xFF0000FF);
    DrawList list;
    // A tall red bar crossing every band, then a blue one over its lower half.
    DrawQuad& bar = list.push();
    bar.a = 4, bar.d = 64, bar.sw = bar.sh = 1, bar.texture = red.get();
    DrawQuad& over = list.push();
    // The 1x1 red texel scaled by 4 and 64 fills columns 0..3 of every row. The blue one, scaled
    // by 4 and 32 and moved down 32, covers rows 32..63 of those columns. So column 1 turns from
    // red to blue at row 32, and column 5 stays black.
    over.a = 4, over.d = 32, over.ty = 32, over.sw = over.sh = 1, over.texture = blue.get();
    CpuBackend backend(nullptr, 4);
    backend.render(list, 8, 64, 0);
    const auto pixels = backend.readPixels();
    for (int y = 0; y < 64; ++y) {
        EXPECT_EQ(pixels[y * 8 + 1], y < 32 ? 0xFFFF0000u : 0xFF0000FFu) << "row " << y;
        EXPECT_EQ(pixels[y * 8 + 5], 0xFF000000u) << "row " << y;
    }
}

TEST(WorkerPool, RunsEveryTaskOnceAndCarriesOnAfterAFailure) {
    WorkerPool pool(4);
    EXPECT_EQ(pool.size(), 4);
    // The counters are atomic because the pool's threads run tasks at the same time.
    std::vector<std::atomic<int>> hits(1000);
    pool.run(1000, [&](int i) { hits[i].fetch_add(1); });
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);

    EXPECT_THROW(pool.run(100,
                          [&](int i) {
                              // The exception from task 3 must come out of run as the same type.
                              if (i == 3) throw std::runtime_error("task failed");
                          }),
                 std::runtime_error);

    std::atomic<int> after{0};
    // The pool still runs each of the 10 tasks after the failed run.
    pool.run(10, [&](int) { ++after; });
    EXPECT_EQ(after.load(), 10);
    // A run of zero tasks calls nothing, so the count stays 10.
    pool.run(0, [&](int) { ++after; });
    EXPECT_EQ(after.load(), 10);

    WorkerPool single(1);
    int sum = 0;  // no other thread: plain memory is safe
    // The indices 0 + 1 + 2 + 3 + 4 add up to 10.
    single.run(5, [&](int i) { sum += i; });
    EXPECT_EQ(sum, 10);
}

TEST(WorkerPool, OneThreadPerCoreThisProcessMayRunOn) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // A size of 0 asks for one thread per core in the process's affinity mask.
    EXPECT_EQ(WorkerPool(0).size(), CPU_COUNT(&before));
    // Pinned to one core (as taskset pins a process), the pool adds no thread.
    cpu_set_t one;
    CPU_ZERO(&one);
    // Keeps only the lowest-numbered core the process may use.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = WorkerPool(0).size();
    // The original mask is restored before the check, so later tests run unpinned.
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(pinned, 1);
}

// An opaque bitmap drawn texel-aligned is copied instead of blended, and the bands it covers are
// not cleared first: both shortcuts must draw exactly what blending the same texels draws.
TEST(CpuBackend, OpaqueCopiesDrawWhatBlendingDraws) {
    constexpr int W = 40, H = 37;
    auto opaque = std::make_shared<BitmapData>(W, H, false, 0);
    // Both bitmaps hold the same fully opaque pixels and differ only in the transparent flag, so
    // one draws by copy and the other by blending.
    auto translucentKind = std::make_shared<BitmapData>(W, H, true, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Red is x*6 (up to 234), green is y*6 (up to 216) and blue is x^y, so a texel that
            // lands in the wrong place shows as a difference.
            const std::uint32_t argb = 0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16 |
                                       static_cast<std::uint32_t>(y * 6) << 8 | static_cast<std::uint32_t>(x ^ y);
            opaque->setPixel32(x, y, argb);
            translucentKind->setPixel32(x, y, argb);
        }
    struct Case {
        const char* name;
        float tx, ty, sx, sy, sw, sh;
    };
    // tx and ty move the quad, and sx, sy, sw, sh choose the source rectangle. The cases cover the
    // whole frame, a row or column left to the clear colour, moves off the frame, a part of the
    // bitmap, and sources beyond the bitmap or 5e9 away from it.
    const Case cases[] = {
        {"the whole frame", 0, 0, 0, 0, W, H},
        {"one row short", 0, 0, 0, 0, W, H - 1},
        {"one column short", 1, 0, 0, 0, W - 1, H},
        {"moved up and left", -5, -7, 0, 0, W, H},
        {"moved down and right", 9, 20, 0, 0, W, H},
        {"a part of the bitmap", 3, 4, 10, 5, 12, 9},
        {"a source beyond the bitmap", -2, 0, -6, -4, W + 12, H + 9},
        {"a source far off the bitmap", 0, 0, 5e9f, -5e9f, 30, 30},
    };
    CpuBackend copied(nullptr, 3), blended(nullptr, 3);
    for (const Case& c : cases) {
        // Two clear colours expose any band that is left uncleared under a partial cover.
        for (std::uint32_t clear : {0x102030u, 0xC0FFEEu}) {
            DrawList a, b;
            DrawQuad& q = a.push();
            q.tx = c.tx, q.ty = c.ty, q.sx = c.sx, q.sy = c.sy, q.sw = c.sw, q.sh = c.sh, q.smooth = true;
            q.texture = opaque.get();
            b.push(q);
            // b copies the quad and changes only its texture, so the two draw lists differ only in
            // the bitmap's kind.
            b.at(0).texture = translucentKind.get();
            copied.render(a, W, H, clear);
            blended.render(b, W, H, clear);
            EXPECT_EQ(copied.readPixels(), blended.readPixels()) << c.name << ", clear " << std::hex << clear;
        }
    }
}
