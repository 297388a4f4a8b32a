/*
 * Checks how Graphics splits its commands into ordered segments. Vector runs are rasterised to
 * BitmapData, with their offset returned through raster(ox, oy), and Tilesheet::drawTiles inserts
 * non-vector batches between runs. Each run keeps its own raster, so a change to one run redraws
 * only that run, and shapes that are huge or empty are clipped or yield no raster.
 */
#include <gtest/gtest.h>

#include "platform/display/Graphics.hpp"
#include "platform/display/Tilesheet.hpp"
#include "platform/render/BitmapData.hpp"

using namespace platform;

TEST(GraphicsSegments, VectorRunsAndQuadBatchesKeepTheirOrder) {
    Graphics g;
    Tilesheet sheet(std::make_shared<BitmapData>(4, 4));
    g.beginFill(0xFF0000);
    g.drawRect(0, 0, 10, 10);
    // The tile batch ends the first vector run, so the next drawRect starts a third segment.
    sheet.drawTiles(g, {0, 0, 0, 0, 4, 4}, false, Tilesheet::TILE_RECT);
    g.drawRect(20, 0, 10, 10);  // continues the fill above the tiles
    ASSERT_EQ(g.segmentCount(), 3u);
    EXPECT_TRUE(g.segment(0).vector);
    EXPECT_FALSE(g.segment(1).vector);
    EXPECT_TRUE(g.segment(2).vector);
    Float ox = 0, oy = 0;
    // raster reports where the run's bitmap starts, which here is the second rect's x of 20.
    const BitmapData* last = g.segment(2).raster(ox, oy);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(ox, 20);
    // The run after the tiles still fills in red.
    EXPECT_EQ(last->getPixel32(5, 5), 0xFFFF0000u);
    // Bounds cover both rects, from 0 to 30, across the tile batch.
    EXPECT_EQ(g.bounds(), Rectangle(0, 0, 30, 10));
}

TEST(GraphicsSegments, OnlyTheChangedRunIsRasterisedAgain) {
    Graphics g;
    Tilesheet sheet(std::make_shared<BitmapData>(4, 4));
    g.beginFill(0x00FF00);
    g.drawRect(0, 0, 8, 8);
    sheet.drawTiles(g, {0, 0, 0, 0, 4, 4}, false, Tilesheet::TILE_RECT);
    g.drawCircle(20, 20, 4);
    Float ox, oy;
    const BitmapData* first = g.segment(0).raster(ox, oy);
    const BitmapData* second = g.segment(2).raster(ox, oy);
    ASSERT_TRUE(first && second);
    // Segment 0's version and segment 2's width are saved so the next draw can be checked against
    // them.
    std::uint64_t firstVersion = first->version();
    Int secondWidth = second->get_width();

    // The first circle spans x 16..24 and this one spans 20..28, so run 2 grows from 8 to 12
    // pixels wide. Run 0 is untouched and keeps both its raster object and its version.
    g.drawCircle(24, 20, 4);
    EXPECT_EQ(g.segment(0).raster(ox, oy), first);
    EXPECT_EQ(g.segment(0).raster(ox, oy)->version(), firstVersion);
    EXPECT_EQ(g.segment(2).raster(ox, oy)->get_width(), secondWidth + 4);

    // Cleared and drawn again the same way, as a frame-by-frame overlay does: nothing is redrawn.
    std::uint64_t settled = g.segment(0).raster(ox, oy)->version();
    // clear followed by the same commands must reuse the existing raster rather than bump its
    // version.
    g.clear();
    g.beginFill(0x00FF00);
    g.drawRect(0, 0, 8, 8);
    EXPECT_EQ(g.segment(0).raster(ox, oy)->version(), settled);
}

TEST(GraphicsSegments, HugeAndEmptyShapesAreCutNotOverflowed) {
    Graphics g;
    g.beginFill(0x0000FF);
    // Rasterised at full size, a rect 1e12 wide would overflow, so the raster is capped at 8192
    // wide and still filled.
    g.drawRect(0, 0, 1e12, 10);
    Float ox, oy;
    const BitmapData* raster = g.segment(0).raster(ox, oy);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(ox, 0);
    EXPECT_LE(raster->get_width(), 8192);
    EXPECT_EQ(raster->get_height(), 10);
    EXPECT_EQ(raster->getPixel32(100, 5), 0xFF0000FFu);

    Graphics empty;
    empty.beginFill(0);
    // A zero-sized rect leaves nothing to draw, so raster returns null.
    empty.drawRect(-1e12, -1e12, 0, 0);
    EXPECT_EQ(empty.segment(0).raster(ox, oy), nullptr);
    Graphics nothing;
    EXPECT_TRUE(nothing.empty());
    EXPECT_TRUE(nothing.bounds().isEmpty());
}
