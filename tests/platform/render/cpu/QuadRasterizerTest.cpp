#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/render/BitmapData.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/cpu/QuadRasterizer.hpp"
#include "tests/platform/render/cpu/QuadScene.hpp"

using namespace platform;

namespace {

// Restores the processor's own instruction set when a test that forced one ends.
struct IsaGuard {
    ~IsaGuard() { QuadRasterizer::forceIsa(QuadRasterizer::bestIsa()); }
};

}  // namespace

TEST(QuadRasterizer, EveryInstructionSetDrawsTheSameBytes) {
    IsaGuard guard;
    const harness::QuadScene scene(7, 301, 203);
    QuadRasterizer::forceIsa(Isa::SCALAR);
    const auto reference = scene.render(301, 203, 203);
    const auto drawn =
        std::count_if(reference.begin(), reference.end(), [](std::uint32_t p) { return p != 0xFF336699u; });
    ASSERT_GT(drawn, static_cast<long>(reference.size() / 2)) << "the scene must cover most of the frame";
    for (Isa isa : {Isa::SSE2, Isa::AVX2, Isa::AVX512}) {
        if (static_cast<int>(isa) > static_cast<int>(QuadRasterizer::bestIsa())) continue;
        QuadRasterizer::forceIsa(isa);
        ASSERT_EQ(QuadRasterizer::isa(), isa);
        const auto frame = scene.render(301, 203, 203);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) differing += frame[i] != reference[i];
        EXPECT_EQ(differing, 0u) << QuadRasterizer::isaName(isa);
    }
}

TEST(QuadRasterizer, BandsDrawTheSamePictureAsOneWholeFrame) {
    const harness::QuadScene scene(11, 160, 120);
    const auto whole = scene.render(160, 120, 120);
    for (int band : {1, 7, 16, 64}) EXPECT_EQ(scene.render(160, 120, band), whole) << "bands of " << band << " rows";
    // Opaque frames stay opaque whatever is drawn on them.
    for (std::uint32_t p : whole) ASSERT_EQ(p >> 24, 0xFFu);
}

TEST(QuadRasterizer, RefusesWhatItCannotDraw) {
    auto texture = std::make_shared<BitmapData>(4, 4, true, 0xFFFFFFFF);
    PreparedQuad prepared;
    DrawQuad q;
    q.texture = texture.get();
    q.sw = q.sh = 4;
    EXPECT_TRUE(QuadRasterizer::prepare(q, 8, 8, prepared));
    EXPECT_EQ(prepared.x1, 4);

    DrawQuad none = q;
    none.texture = nullptr;
    DrawQuad emptySource = q;
    emptySource.sw = 0;
    DrawQuad nanSource = q;
    nanSource.sh = std::nanf("");
    DrawQuad outside = q;
    outside.tx = 8;
    DrawQuad nanColour = q;
    nanColour.off[2] = std::nanf("");
    for (const DrawQuad* bad : {&none, &emptySource, &nanSource, &outside, &nanColour})
        EXPECT_FALSE(QuadRasterizer::prepare(*bad, 8, 8, prepared));
    EXPECT_FALSE(QuadRasterizer::prepare(q, 0, 8, prepared)) << "an empty target";

    texture->dispose();
    EXPECT_FALSE(QuadRasterizer::prepare(q, 8, 8, prepared));
}

// A smoothed quad at unit scale and whole-pixel offsets takes the nearest path: it must draw the
// very bytes that bilinear sampling draws there, whatever the texels, colour transform and blend.
TEST(QuadRasterizer, TexelAlignedSmoothQuadsDrawWhatBilinearDraws) {
    const harness::QuadScene scene(5, 64, 48);
    std::mt19937 rng(9);
    for (int i = 0; i < 60; ++i) {
        DrawQuad q = scene.list.quads()[static_cast<std::size_t>(i)];
        q.a = q.d = 1;
        q.b = q.c = 0;
        q.tx = static_cast<float>(static_cast<int>(rng() % 80) - 10);
        q.ty = static_cast<float>(static_cast<int>(rng() % 60) - 10);
        q.smooth = true;
        PreparedQuad shortcut, bilinear;
        if (!QuadRasterizer::prepare(q, 64, 48, shortcut)) continue;
        EXPECT_FALSE(shortcut.smooth);
        bilinear = shortcut;
        bilinear.smooth = true;
        std::vector<std::uint32_t> a(64 * 48, 0xFF336699u), b = a;
        QuadRasterizer::draw(shortcut, PixelTarget{a.data(), 64, 48, 64}, 0, 48, 0, 64);
        QuadRasterizer::draw(bilinear, PixelTarget{b.data(), 64, 48, 64}, 0, 48, 0, 64);
        ASSERT_EQ(a, b) << "quad " << i;
    }
}

// Bilinear spans read texels in pairs and must still clamp to sources one, two or three texels wide
// cut from the middle and the sides of a sheet (a neighbour outside the source must never show);
// spans of every length end under the vector kernels' lane masks.
TEST(QuadRasterizer, EveryInstructionSetDrawsNarrowSourcesAndShortSpansAlike) {
    IsaGuard guard;
    auto sheet = std::make_shared<BitmapData>(7, 5, true, 0);
    std::mt19937 rng(3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) sheet->setPixel32(x, y, rng() | 0x80000000u);
    struct Source {
        float sx, sy, sw, sh;
    };
    const Source sources[] = {{0, 0, 1, 5}, {3, 1, 1, 3}, {6, 0, 1, 5}, {5, 2, 2, 3}, {2, 0, 3, 1}, {0, 0, 7, 5}};
    DrawList list;
    int k = 0;
    for (const Source& s : sources)
        for (float angle : {0.0f, 0.3f, 1.5707964f, 2.6f})
            for (float scale : {0.7f, 3.0f, 9.5f}) {
                DrawQuad& q = list.push();
                q.a = std::cos(angle) * scale, q.b = std::sin(angle) * scale;
                q.c = -q.b, q.d = q.a;
                q.tx = static_cast<float>(10 + (k * 37) % 90) + 0.3f, q.ty = static_cast<float>(10 + (k * 23) % 70);
                q.sx = s.sx, q.sy = s.sy, q.sw = s.sw, q.sh = s.sh;
                q.texture = sheet.get();
                q.smooth = k % 4 != 3;
                q.blend = static_cast<BlendMode>(k % BLEND_MODE_COUNT);
                if (k % 3 == 1) q.mul[0] = 0.5f, q.mul[3] = 0.7f;
                ++k;
            }
    auto render = [&] {
        std::vector<std::uint32_t> frame(120 * 100, 0xFF336699u);
        PreparedQuad prepared;
        for (const DrawQuad& q : list.quads())
            if (QuadRasterizer::prepare(q, 120, 100, prepared))
                QuadRasterizer::draw(prepared, PixelTarget{frame.data(), 120, 100, 120}, 0, 100, 0, 120);
        return frame;
    };
    QuadRasterizer::forceIsa(Isa::SCALAR);
    const auto reference = render();
    for (Isa isa : {Isa::SSE2, Isa::AVX2, Isa::AVX512}) {
        if (static_cast<int>(isa) > static_cast<int>(QuadRasterizer::bestIsa())) continue;
        QuadRasterizer::forceIsa(isa);
        EXPECT_EQ(render(), reference) << QuadRasterizer::isaName(isa);
    }
}

// Rows are walked in fixed point from values set once per quad; the per-row computation in doubles
// (which quads too extreme for fixed point keep) must find the same spans and texels. Sampling
// positions may differ in their last fixed-point bit, so a channel may move by one.
TEST(QuadRasterizer, FixedPointRowWalkFindsTheSpansOfThePerRowComputation) {
    const harness::QuadScene scene(13, 200, 150);
    int stepped = 0;
    for (const DrawQuad& q : scene.list.quads()) {
        PreparedQuad fixed;
        if (!QuadRasterizer::prepare(q, 200, 150, fixed) || !fixed.stepped) continue;
        ++stepped;
        PreparedQuad perRow = fixed;
        perRow.stepped = false;
        std::vector<std::uint32_t> a(200 * 150, 0), b = a;
        QuadRasterizer::draw(fixed, PixelTarget{a.data(), 200, 150, 200}, 0, 150, 0, 200);
        // In bands, as the compositor draws: the walk starts part-way down the quad.
        for (int top = 0; top < 150; top += 16)
            QuadRasterizer::draw(perRow, PixelTarget{b.data(), 200, 150, 200}, top, top + 16, 0, 200);
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_LE(std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)), 1)
                    << "pixel " << i % 200 << ", " << i / 200 << " of a quad turned by " << std::atan2(q.b, q.a);
    }
    EXPECT_GT(stepped, 300) << "most of the scene's quads are walked in fixed point";
}

// A pixel whose centre lies exactly on a side of a quad is drawn when that side is a left side (the
// quad's inside to its right) or a top side (horizontal, the inside below it), and not drawn on a
// right or bottom side, so that quads sharing a side draw its pixels once. The row walk finds a
// span's ends by rounding its fixed-point bounds up, which decides these pixels: each quad below has
// pixel centres on every side (upright, mirrored, scaled, turned a quarter, a half and an eighth),
// drawn on every instruction set, by the row walk and by the per-row doubles.
TEST(QuadRasterizer, PixelCentresOnASideDrawOnTheLeftAndTopSidesOnly) {
    IsaGuard guard;
    constexpr int W = 24, H = 20;
    auto texture = std::make_shared<BitmapData>(8, 6, true, 0xFFFFFFFFu);
    struct Case {
        const char* name;
        float a, b, c, d, tx, ty, sw, sh;
        // Pixels drawn: [x0, x1) × [y0, y1) for the upright ones, counted by hand.
        int x0, x1, y0, y1;
    };
    const Case cases[] = {
        {"upright", 1, 0, 0, 1, 2.5f, 3.5f, 4, 3, 2, 6, 3, 6},
        {"mirrored", -1, 0, 0, 1, 12.5f, 2.5f, 4, 3, 8, 12, 2, 5},
        {"scaled by 2", 2, 0, 0, 2, 1.5f, 10.5f, 3, 2, 1, 7, 10, 14},
        {"scaled by 1/2, upside down", 0.5f, 0, 0, -0.5f, 2.5f, 19.5f, 8, 6, 2, 6, 16, 19},
        {"a quarter turn", 0, 1, -1, 0, 20.5f, 1.5f, 4, 3, 17, 20, 1, 5},
        {"a half turn", -1, 0, 0, -1, 22.5f, 19.5f, 4, 3, 18, 22, 16, 19},
        // A diamond with its corners on pixel centres: rows of 0, 2, 4, 6, 4, 2, 0 pixels.
        {"an eighth turn", 1, 1, -1, 1, 12.5f, 8.5f, 3, 3, 0, 0, 0, 0},
    };
    // Whether the centre (X, Y) belongs to the quad by the rule above. Exact: every case's
    // determinant is a power of two.
    auto inside = [](const Case& q, double X, double Y) {
        const double det = double(q.a) * q.d - double(q.b) * q.c, x = X - q.tx, y = Y - q.ty;
        // Position in the source rectangle, and its gradient over the frame (towards the inside
        // from the source's left and top sides).
        const double u = (q.d * x - q.c * y) / det, v = (-q.b * x + q.a * y) / det;
        const double gu[2] = {q.d / det, -q.c / det}, gv[2] = {-q.b / det, q.a / det};
        auto drawsOn = [](double gx, double gy) { return gx > 0 || (gx == 0 && gy > 0); };
        auto within = [&](double w, double extent, const double* g) {
            if (w == 0) return drawsOn(g[0], g[1]);
            if (w == extent) return drawsOn(-g[0], -g[1]);
            return w > 0 && w < extent;
        };
        return within(u, q.sw, gu) && within(v, q.sh, gv);
    };
    for (Isa isa : {Isa::SCALAR, Isa::SSE2, Isa::AVX2, Isa::AVX512}) {
        if (static_cast<int>(isa) > static_cast<int>(QuadRasterizer::bestIsa())) continue;
        QuadRasterizer::forceIsa(isa);
        for (const Case& c : cases) {
            DrawQuad q;
            q.a = c.a, q.b = c.b, q.c = c.c, q.d = c.d, q.tx = c.tx, q.ty = c.ty, q.sw = c.sw, q.sh = c.sh;
            q.texture = texture.get();
            PreparedQuad stepped;
            ASSERT_TRUE(QuadRasterizer::prepare(q, W, H, stepped)) << c.name;
            ASSERT_TRUE(stepped.stepped) << c.name << ": walked in fixed point";
            PreparedQuad perRow = stepped;
            perRow.stepped = false;
            for (const PreparedQuad* prepared : {&stepped, &perRow}) {
                // In bands of three rows, as the compositor draws: walks start part-way down.
                std::vector<std::uint32_t> frame(W * H, 0);
                for (int top = 0; top < H; top += 3)
                    QuadRasterizer::draw(*prepared, PixelTarget{frame.data(), W, H, W}, top, top + 3, 0, W);
                int drawn = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const bool expected = inside(c, x + 0.5, y + 0.5);
                        drawn += expected;
                        if (c.x1 > c.x0) {
                            ASSERT_EQ(expected, x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) << c.name;
                        }
                        EXPECT_EQ(frame[static_cast<std::size_t>(y) * W + x] != 0, expected)
                            << c.name << (prepared == &stepped ? ", row walk" : ", per row") << ", "
                            << QuadRasterizer::isaName(isa) << ": pixel " << x << ", " << y;
                    }
                EXPECT_EQ(drawn, c.x1 > c.x0 ? (c.x1 - c.x0) * (c.y1 - c.y0) : 18) << c.name;
            }
        }
    }
}

// A side parallel to the rows only cuts rows off; sides a hair's breadth from it are walked with
// huge steps, or, nearer still, cannot be walked in fixed point at all. All must draw what the exact
// quarter turn draws.
TEST(QuadRasterizer, QuarterTurnsExactOrNotDrawTheSamePixels) {
    auto texture = std::make_shared<BitmapData>(6, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) texture->setPixel32(x, y, 0xFF000000u | static_cast<std::uint32_t>(y * 6 + x + 1));
    auto draw = [&](float a, PreparedQuad& prepared) {
        DrawQuad q;
        q.a = a * 3, q.b = 3, q.c = -3, q.d = a * 3, q.tx = 30, q.ty = 7;
        q.sw = 6, q.sh = 4;
        q.texture = texture.get();
        std::vector<std::uint32_t> frame(40 * 30, 0);
        EXPECT_TRUE(QuadRasterizer::prepare(q, 40, 30, prepared));
        QuadRasterizer::draw(prepared, PixelTarget{frame.data(), 40, 30, 40}, 0, 30, 0, 40);
        return frame;
    };
    PreparedQuad exact;
    const auto right = draw(0, exact);
    EXPECT_TRUE(exact.stepped);
    EXPECT_EQ(std::count(right.begin(), right.end(), 0u), 40 * 30 - 12 * 18) << "the quad covers 12 × 18 pixels";
    const struct {
        float cosine;
        bool stepped;
    } cases[] = {{1e-6f, true}, {-1e-6f, true}, {1e-9f, false}, {-1e-9f, false}};
    for (const auto& c : cases) {
        PreparedQuad prepared;
        EXPECT_EQ(draw(c.cosine, prepared), right) << "cosine " << c.cosine;
        EXPECT_EQ(prepared.stepped, c.stepped) << "cosine " << c.cosine;
    }
}
