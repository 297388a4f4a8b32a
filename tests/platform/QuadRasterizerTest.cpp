/*
 * Checks QuadRasterizer: each instruction set the processor has must draw the scalar path's bytes
 * exactly, bands of rows must draw the whole frame's picture, prepare must refuse quads it cannot
 * draw, and a smooth quad on whole texels takes the nearest path with the same result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/BitmapData.hpp"
#include "platform/DrawList.hpp"
#include "platform/QuadRasterizer.hpp"
#include "tests/platform/QuadScene.hpp"

using namespace platform;

namespace {

// Restores the processor's own instruction set when a test that forced one ends.
struct IsaGuard {
    // forceIsa persists past the test: without this, a failed assertion would leave later tests on
    // a forced instruction set.
    ~IsaGuard() { QuadRasterizer::forceIsa(QuadRasterizer::bestIsa()); }
};

}  // namespace

TEST(QuadRasterizer, EveryInstructionSetDrawsTheSameBytes) {
    IsaGuard guard;
    const harness::QuadScene scene(7, 301, 203);
    QuadRasterizer::forceIsa(Isa::SCALAR);
    // The third argument of render is the band height; 203 draws the whole frame as one band.
    const auto reference = scene.render(301, 203, 203);
    const auto drawn =
        std::count_if(reference.begin(), reference.end(), [](std::uint32_t p) { return p != 0xFF336699u; });
    ASSERT_GT(drawn, static_cast<long>(reference.size() / 2)) << "the scene must cover most of the frame";
    for (Isa isa : {Isa::SSE2, Isa::AVX2, Isa::AVX512}) {
        // Instruction sets beyond bestIsa cannot run here and are skipped, relying on Isa's values
        // growing in the order listed.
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
    // Heights that do not divide 120 try a short last band: 7 gives seventeen bands and one of a
    // single row, 16 gives seven and one of eight.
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
    // With its other fields at their defaults, the 4-texel-wide source ends at x1 = 4 inside the 8
    // × 8 target.
    EXPECT_EQ(prepared.x1, 4);

    DrawQuad none = q;
    none.texture = nullptr;
    DrawQuad emptySource = q;
    emptySource.sw = 0;
    DrawQuad nanSource = q;
    nanSource.sh = std::nanf("");
    DrawQuad outside = q;
    // tx = 8 puts the quad's left edge on the 8-wide target's right edge, leaving nothing to draw.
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
        // Offsets from -10 to 69 and -10 to 49 put some quads partly or wholly off the 64 × 48
        // target; prepare refuses those wholly off, and they are skipped.
        q.tx = static_cast<float>(static_cast<int>(rng() % 80) - 10);
        q.ty = static_cast<float>(static_cast<int>(rng() % 60) - 10);
        q.smooth = true;
        PreparedQuad shortcut, bilinear;
        if (!QuadRasterizer::prepare(q, 64, 48, shortcut)) continue;
        EXPECT_FALSE(shortcut.smooth);
        bilinear = shortcut;
        // The same prepared quad with smooth set again forces the bilinear path, so only the path
        // differs between a and b.
        bilinear.smooth = true;
        std::vector<std::uint32_t> a(64 * 48, 0xFF336699u), b = a;
        QuadRasterizer::draw(shortcut, PixelTarget{a.data(), 64, 48, 64}, 0, 48, 0, 64);
        QuadRasterizer::draw(bilinear, PixelTarget{b.data(), 64, 48, 64}, 0, 48, 0, 64);
        ASSERT_EQ(a, b) << "quad " << i;
    }
}
