#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/BitmapData.hpp"
#include "platform/DrawList.hpp"
#include "platform/QuadRasterizer.hpp"

using namespace platform;

namespace {

// Restores the processor's own instruction set when a test that forced one ends.
struct IsaGuard {
    ~IsaGuard() { QuadRasterizer::forceIsa(QuadRasterizer::bestIsa()); }
};

// A scene that exercises every path: textures with translucent and transparent texels, rotations,
// mirrors and scales, both samplings, the four blends, the three kinds of colour transform, quads
// partly outside the frame, sub-rectangles of a sheet and a unit-scale row (the straight copy).
struct Scene {
    std::vector<std::shared_ptr<BitmapData>> textures;
    DrawList list;

    explicit Scene(unsigned seed, int width, int height) {
        std::mt19937 rng(seed);
        auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
        for (int t = 0; t < 3; ++t) {
            const int w = 5 + t * 7, h = 3 + t * 9;
            auto texture = std::make_shared<BitmapData>(w, h, true, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) texture->setPixel32(x, y, rng() & (t == 1 ? 0x7FFFFFFFu : 0xFFFFFFFFu));
            textures.push_back(texture);
        }
        for (int i = 0; i < 400; ++i) {
            DrawQuad& q = list.push();
            const auto& texture = textures[rng() % textures.size()];
            const float angle = unit() * 6.3f, scale = 0.3f + unit() * 4, flip = (rng() & 1) ? -1.0f : 1.0f;
            q.a = std::cos(angle) * scale * flip;
            q.b = std::sin(angle) * scale * flip;
            q.c = -std::sin(angle) * scale;
            q.d = std::cos(angle) * scale;
            if (i % 5 == 0) q.a = flip, q.b = 0, q.c = 0, q.d = 1;  // unrotated, unit scale
            q.tx = unit() * (width + 40) - 20;
            q.ty = unit() * (height + 40) - 20;
            q.sx = static_cast<float>(rng() % 2);
            q.sy = static_cast<float>(rng() % 2);
            q.sw = static_cast<float>(texture->get_width()) - q.sx;
            q.sh = static_cast<float>(texture->get_height()) - q.sy;
            switch (i % 3) {
                case 0:
                    break;
                case 1:
                    for (float& m : q.mul) m = unit();
                    break;
                case 2:
                    for (int k = 0; k < 4; ++k) q.mul[k] = unit() * 2, q.off[k] = unit() * 200 - 100;
                    break;
            }
            q.texture = texture.get();
            q.blend = static_cast<BlendMode>(rng() % 4);
            q.smooth = rng() & 1;
        }
    }

    // Draws the list into a fresh opaque frame, in horizontal bands of bandHeight rows.
    std::vector<std::uint32_t> render(int width, int height, int bandHeight) const {
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * height, 0xFF336699u);
        const PixelTarget target{frame.data(), width, height, width};
        PreparedQuad prepared;
        for (int top = 0; top < height; top += bandHeight)
            for (const DrawQuad& q : list.quads())
                if (QuadRasterizer::prepare(q, width, height, prepared))
                    QuadRasterizer::draw(prepared, target, top, top + bandHeight, 0, width);
        return frame;
    }
};

}  // namespace

TEST(QuadRasterizer, EveryInstructionSetDrawsTheSameBytes) {
    IsaGuard guard;
    const Scene scene(7, 301, 203);
    QuadRasterizer::forceIsa(Isa::SCALAR);
    const auto reference = scene.render(301, 203, 203);
    const auto drawn =
        std::count_if(reference.begin(), reference.end(), [](std::uint32_t p) { return p != 0xFF336699u; });
    ASSERT_GT(drawn, static_cast<long>(reference.size() / 2)) << "the scene must cover most of the frame";
    for (Isa isa : {Isa::SSE2, Isa::AVX2}) {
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
    const Scene scene(11, 160, 120);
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
