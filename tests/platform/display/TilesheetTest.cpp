/*
 * Checks Tilesheet::drawTiles by drawing into a fresh Graphics and reading back the textured quads
 * it made. A record is a flat run of numbers whose layout the flags choose: the position, then a
 * tile id or a source rect, then optional scale, rotation or 2x2 matrix, colour and alpha. Each
 * expectation names the quad's matrix (a, b, c, d, tx, ty), its source x and width, its colour
 * multipliers, smoothing and texture. Bad, partial or empty records are expected to add no quad
 * rather than fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/display/Graphics.hpp"
#include "platform/display/Tilesheet.hpp"
#include "platform/render/BitmapData.hpp"

using namespace platform;

namespace {

// Collects the quads of every non-vector segment in order, so a check sees all textured draws
// however Graphics split them into segments.
std::vector<DrawQuad> quadsOf(const Graphics& g) {
    std::vector<DrawQuad> out;
    for (std::size_t i = 0; i < g.segmentCount(); ++i)
        if (!g.segment(i).vector) out.insert(out.end(), g.segment(i).quads.begin(), g.segment(i).quads.end());
    return out;
}

}  // namespace

TEST(Tilesheet, ReadsEachRecordLayoutTheFlagsChoose) {
    auto image = std::make_shared<BitmapData>(64, 64);
    Tilesheet sheet(image);
    // The tile rect starts at x 8, is 16 wide and has anchor (8, 4); the first case draws it at
    // (100, 50), so the quad lands at 100 - 8 = 92 and 50 - 4 = 46, with source x 8 and width 16.
    Int id = sheet.addTileRect({8, 8, 16, 16}, Point(8, 4));
    const Float half = std::numbers::pi / 2;
    struct Case {
        const char* what;
        Int flags;
        std::vector<Float> record;
        float a, b, c, d, tx, ty, sx, sw, red, opacity;
    };
    // The rotation row expects a = cos, b = -sin, c = sin, d = cos of the angle, which is 0, -1,
    // 1, 0 at a quarter turn. The 2x2 row has ten numbers, so with TILE_TRANS_2x2 set, scale and
    // rotation take no slot and the four values become a, b, c, d unchanged. In the last row the
    // rect starts 4 pixels left of the bitmap: the source is cut to x 0, width 4, and those 4
    // pixels at scale 2 move the quad right by 8, to 18.
    const Case cases[] = {
        {"tile id, anchor at its centre", 0, {100, 50, Float(id)}, 1, 0, 0, 1, 92, 46, 8, 16, 1, 1},
        {"rect", Tilesheet::TILE_RECT, {10, 20, 4, 0, 8, 8}, 1, 0, 0, 1, 10, 20, 4, 8, 1, 1},
        {"scale",
         Tilesheet::TILE_RECT | Tilesheet::TILE_SCALE,
         {10, 20, 0, 0, 8, 8, 3},
         3,
         0,
         0,
         3,
         10,
         20,
         0,
         8,
         1,
         1},
        {"rotation turns counter-clockwise",
         Tilesheet::TILE_RECT | Tilesheet::TILE_ROTATION,
         {10, 20, 0, 0, 8, 8, half},
         0,
         -1,
         1,
         0,
         10,
         20,
         0,
         8,
         1,
         1},
        {"2x2 wins over scale and rotation",
         Tilesheet::TILE_RECT | Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_SCALE | Tilesheet::TILE_ROTATION,
         {10, 20, 0, 0, 8, 8, 1, 2, 3, 4},
         1,
         2,
         3,
         4,
         10,
         20,
         0,
         8,
         1,
         1},
        {"rgb and alpha",
         Tilesheet::TILE_RECT | Tilesheet::TILE_RGB | Tilesheet::TILE_ALPHA,
         {10, 20, 0, 0, 8, 8, 0.25, 0.5, 0.75, 0.4},
         1,
         0,
         0,
         1,
         10,
         20,
         0,
         8,
         0.25f,
         0.4f},
        {"source cut to the bitmap, drawn where it would have been",
         Tilesheet::TILE_RECT | Tilesheet::TILE_SCALE,
         {10, 20, -4, 0, 8, 8, 2},
         2,
         0,
         0,
         2,
         18,
         20,
         0,
         4,
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graphics g;
        sheet.drawTiles(g, c.record, true, c.flags);
        auto quads = quadsOf(g);
        ASSERT_EQ(quads.size(), 1u);
        const DrawQuad& q = quads[0];
        EXPECT_NEAR(q.a, c.a, 1e-6);
        EXPECT_NEAR(q.b, c.b, 1e-6);
        EXPECT_NEAR(q.c, c.c, 1e-6);
        EXPECT_NEAR(q.d, c.d, 1e-6);
        EXPECT_NEAR(q.tx, c.tx, 1e-5);
        EXPECT_NEAR(q.ty, c.ty, 1e-5);
        EXPECT_EQ(q.sx, c.sx);
        EXPECT_EQ(q.sw, c.sw);
        EXPECT_FLOAT_EQ(q.mul[0], c.red);
        EXPECT_FLOAT_EQ(q.mul[3], c.opacity);
        EXPECT_TRUE(q.smooth);
        EXPECT_EQ(q.texture, image.get());
    }
}

TEST(Tilesheet, CountsPartialRecordsBadIdsAndBlendBits) {
    auto image = std::make_shared<BitmapData>(16, 16);
    Tilesheet sheet(image);
    sheet.addTileRect({0, 0, 4, 4});
    Graphics g;
    // Three records of 3 values, one id out of range, one NaN, a partial record, then a count.
    std::vector<Float> data = {0, 0, 0, 5, 5, 7, 1, 1, std::nan(""), 2, 2, 0, 9};
    sheet.drawTiles(g, data);
    EXPECT_EQ(quadsOf(g).size(), 2u);
    Graphics counted;
    sheet.drawTiles(counted, data, false, 0, 3);
    EXPECT_EQ(quadsOf(counted).size(), 1u);
    Graphics beyond;
    sheet.drawTiles(beyond, data, false, 0, 1000);
    EXPECT_EQ(quadsOf(beyond).size(), 2u);

    struct Blend {
        Int flags;
        BlendMode mode;
    };
    // With both ADD and SCREEN set the result is ADD, so ADD is chosen over SCREEN.
    for (Blend b : {Blend{0, BlendMode::NORMAL}, Blend{Tilesheet::TILE_BLEND_ADD, BlendMode::ADD},
                    Blend{Tilesheet::TILE_BLEND_MULTIPLY, BlendMode::MULTIPLY},
                    Blend{Tilesheet::TILE_BLEND_SCREEN, BlendMode::SCREEN},
                    Blend{Tilesheet::TILE_BLEND_ADD | Tilesheet::TILE_BLEND_SCREEN, BlendMode::ADD}}) {
        Graphics blended;
        sheet.drawTiles(blended, {0, 0, 0}, false, b.flags);
        ASSERT_EQ(quadsOf(blended).size(), 1u);
        EXPECT_EQ(quadsOf(blended)[0].blend, b.mode) << b.flags;
    }
    // tileBlendFlag must map every blend mode to flags that drawTiles turns back into that same
    // mode.
    for (std::size_t i = 0; i < BLEND_MODE_COUNT; ++i) {
        const auto mode = static_cast<BlendMode>(i);
        Graphics blended;
        sheet.drawTiles(blended, {0, 0, 0}, false, tileBlendFlag(mode));
        ASSERT_EQ(quadsOf(blended).size(), 1u);
        EXPECT_EQ(quadsOf(blended)[0].blend, mode) << "mode " << i;
    }
}

// A scale of 0, a negative width, a rect wholly outside the 8 x 8 bitmap and a sheet with no
// bitmap each add no quad and raise nothing.
TEST(Tilesheet, ZeroScaleAndEmptyRectsDrawNothingWithoutFailing) {
    Tilesheet sheet(std::make_shared<BitmapData>(8, 8));
    Graphics g;
    sheet.drawTiles(g, {0, 0, 0, 0, 8, 8, 0}, false, Tilesheet::TILE_RECT | Tilesheet::TILE_SCALE);
    sheet.drawTiles(g, {0, 0, 0, 0, -8, 8}, false, Tilesheet::TILE_RECT);
    sheet.drawTiles(g, {0, 0, 20, 20, 8, 8}, false, Tilesheet::TILE_RECT);
    EXPECT_TRUE(quadsOf(g).empty());
    Tilesheet none(nullptr);
    none.drawTiles(g, {0, 0, 0, 0, 8, 8}, false, Tilesheet::TILE_RECT);
    EXPECT_TRUE(quadsOf(g).empty());
}
