// Each vector instruction set's span kernels against the plain C++ ones, where the rasteriser's
// whole-scene comparison (QuadRasterizerTest) cannot see a difference: frames that are not opaque,
// and the unit-scale fast paths at the last texel of a source cut from a wider sheet.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/render/BitmapData.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/cpu/QuadRasterizer.hpp"
#include "platform/render/cpu/SpanKernels.hpp"
#include "tests/platform/render/cpu/QuadScene.hpp"

using namespace platform;

namespace {

// One vector instruction set per test instance; the reference is always the plain C++ kernels.
class SpanKernels : public testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (static_cast<int>(GetParam()) > static_cast<int>(QuadRasterizer::bestIsa()))
            GTEST_SKIP() << "this processor lacks " << QuadRasterizer::isaName(GetParam());
    }
    void TearDown() override { QuadRasterizer::forceIsa(QuadRasterizer::bestIsa()); }

    // What draw() returns drawn with the plain C++ kernels, then with the set under test.
    template <class Draw>
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> referenceAndTested(Draw&& draw) {
        QuadRasterizer::forceIsa(Isa::SCALAR);
        auto reference = draw();
        QuadRasterizer::forceIsa(GetParam());
        return {std::move(reference), draw()};
    }
};

// Premultiplied pixels of every alpha, the clear and the opaque ones included, each channel within
// its alpha.
std::vector<std::uint32_t> translucentFrame(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> frame(size);
    for (std::uint32_t& p : frame) {
        const std::uint32_t r = rng();
        const std::uint32_t a = (r & 7) == 0 ? 0 : (r & 7) == 1 ? 255 : (r >> 3) & 0xFF;
        p = a << 24;
        for (int shift = 0; shift < 24; shift += 8) p |= (a ? rng() % (a + 1) : 0) << shift;
    }
    return frame;
}

std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

}  // namespace

TEST_P(SpanKernels, DrawWithTheirOwnInstructionSetsTable) {
    QuadRasterizer::forceIsa(GetParam());
    ASSERT_EQ(QuadRasterizer::isa(), GetParam());
    EXPECT_EQ(raster::currentSpans().isa, GetParam()) << "the spans drawn take another set's kernels";
    QuadRasterizer::forceIsa(Isa::SCALAR);
    EXPECT_EQ(raster::currentSpans().isa, Isa::SCALAR);
}

// Every blend mode reads the destination's alpha (the normal mode through its fast path for opaque
// texels, multiply in its formula), which an opaque frame hides: the same scene, and rows blended
// as the back buffer is, on translucent frames.
TEST_P(SpanKernels, BlendOntoTranslucentPixelsAsThePlainKernelsDo) {
    constexpr int W = 173, H = 97;
    for (std::size_t m = 0; m < BLEND_MODE_COUNT; ++m) {
        const auto mode = static_cast<BlendMode>(m);
        harness::QuadScene scene(40 + static_cast<unsigned>(m), W, H);
        for (std::size_t i = 0; i < scene.list.size(); ++i) scene.list.at(i).blend = mode;
        const auto [reference, tested] = referenceAndTested([&] {
            auto frame = translucentFrame(W * H, 7);
            const PixelTarget target{frame.data(), W, H, W};
            PreparedQuad prepared;
            for (const DrawQuad& q : scene.list.quads())
                if (QuadRasterizer::prepare(q, W, H, prepared)) QuadRasterizer::draw(prepared, target, 0, H, 0, W);
            return frame;
        });
        EXPECT_EQ(differing(reference, tested), 0u) << "quads, blend mode " << m;

        const auto rows = referenceAndTested([&] {
            const auto source = translucentFrame(W * H, 8);
            auto frame = translucentFrame(W * H, 9);
            // Every length a vector tail can end with, at every alignment of the row's start.
            for (int y = 0; y < H; ++y)
                QuadRasterizer::blendRow(mode, source.data() + y * W, frame.data() + y * W + y % 17, 1 + y % 67);
            return frame;
        });
        EXPECT_EQ(differing(rows.first, rows.second), 0u) << "rows, blend mode " << m;
    }
}

// Unscaled, unturned rows read their texels with plain loads, in whole blocks while a block stays
// inside the source. The source here is a sub-rectangle of a wider sheet, so a block that reads one
// texel past the source's last one reads a real, different pixel. The reference draws the same
// texels from a bitmap of the sub-rectangle alone with the plain C++ kernels, which clamp every read.
TEST_P(SpanKernels, UnitScaleRowsEndingOnASourcesLastTexelReadNothingPastIt) {
    constexpr int SHEET_W = 90, SHEET_H = 9, W = 72, H = 6;
    auto sheet = std::make_shared<BitmapData>(SHEET_W, SHEET_H, true, 0);
    std::mt19937 rng(21);
    for (int y = 0; y < SHEET_H; ++y)
        for (int x = 0; x < SHEET_W; ++x) sheet->setPixel32(x, y, rng() | (x % 3 ? 0xFF000000u : 0x60000000u));
    constexpr int SX = 11, SY = 2, SH = 4;
    // Offsets: whole pixels (the straight read, or the nearest path for a smoothed quad), halves and
    // quarters (bilinear with plain loads), and quads cut by the frame's left side, so that blocks
    // start at every distance from the source's end.
    const float offsets[] = {0, 1, 5, -3, -9, 0.5f, 0.25f, 3.75f, -2.5f, -16.25f};
    for (int sw = 1; sw <= 50; ++sw) {
        auto alone = std::make_shared<BitmapData>(sw, SH, true, 0);
        for (int y = 0; y < SH; ++y)
            for (int x = 0; x < sw; ++x) alone->pixels()[y * sw + x] = sheet->pixels()[(SY + y) * SHEET_W + SX + x];
        for (float tx : offsets)
            for (int variant = 0; variant < 4; ++variant) {
                DrawQuad q;
                q.tx = tx;
                q.ty = 1;
                q.sw = static_cast<float>(sw);
                q.sh = SH;
                q.smooth = variant & 1;
                q.blend = variant & 2 ? BlendMode::ADD : BlendMode::NORMAL;
                if (variant == 3) q.mul[0] = 0.6f, q.mul[3] = 0.9f;
                auto draw = [&](const BitmapData& texture, float sx, float sy) {
                    DrawQuad d = q;
                    d.texture = &texture;
                    d.sx = sx, d.sy = sy;
                    auto frame = translucentFrame(W * H, 3);
                    PreparedQuad prepared;
                    if (QuadRasterizer::prepare(d, W, H, prepared))
                        QuadRasterizer::draw(prepared, PixelTarget{frame.data(), W, H, W}, 0, H, 0, W);
                    return frame;
                };
                QuadRasterizer::forceIsa(Isa::SCALAR);
                const auto reference = draw(*alone, 0, 0);
                QuadRasterizer::forceIsa(GetParam());
                const auto tested = draw(*sheet, SX, SY);
                ASSERT_EQ(differing(reference, tested), 0u)
                    << "source " << sw << " texels wide at x = " << tx << ", smooth " << q.smooth << ", blend "
                    << static_cast<int>(q.blend) << ", modulated " << (variant == 3);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(EachVectorSet, SpanKernels, testing::Values(Isa::SSE2, Isa::AVX2, Isa::AVX512),
                         [](const testing::TestParamInfo<Isa>& info) {
                             return std::string(QuadRasterizer::isaName(info.param));
                         });
