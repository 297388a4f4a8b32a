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
                q.blend = static_cast<BlendMode>(k % 4);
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
