// Atlases and regions: cutting a sheet into tiles, clipping, drawing rotated regions, destroying.
#include <gtest/gtest.h>

#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/graphics/atlas/TileAtlas.hpp"
#include "platform/core/Error.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics::atlas;
using graphics_test::solid;

namespace {

// Fixture that starts a fresh Scene for AtlasData before each test. tiles() wraps a new solid
// sheet of the given size in a TileAtlas that has not been cut yet.
class Atlases : public ::testing::Test {
protected:
    void SetUp() override { AtlasData::startScene(scene); }
    std::shared_ptr<TileAtlas> tiles(Int width, Int height) {
        return std::make_shared<TileAtlas>(AtlasData::create(solid(width, height, 0xFFFFFFFF)));
    }
    harness::Harness h;
    Scene scene;
};

// Tiles are numbered left to right, then row by row. With 16-pixel tiles, a 64 by 32 sheet has 4
// columns, so tile 5 is at row 1, column 1, (16, 16). With a margin of 2, a 34-pixel row fits 16 +
// 2 + 16, but a 33-pixel row fits only one tile.
TEST_F(Atlases, ASheetIsCutRowByRowAndOnlyOnce) {
    struct Case {
        Int width, height, tileWidth, tileHeight, marginWidth, marginHeight;
        Int count;
        Int probe;
        platform::Rectangle probeRect;
    } cases[] = {
        {64, 32, 16, 16, 0, 0, 8, 5, {16, 16, 16, 16}},
        {50, 50, 16, 16, 0, 0, 9, 8, {32, 32, 16, 16}},  // the 2-pixel remainder is ignored
        {34, 16, 16, 16, 2, 0, 2, 1, {18, 0, 16, 16}},   // margins lie between tiles
        {33, 16, 16, 16, 2, 0, 1, 0, {0, 0, 16, 16}},    // no room for a second tile after the margin
    };
    for (const Case& c : cases) {
        auto atlas = tiles(c.width, c.height);
        atlas->prepare(c.tileWidth, c.tileHeight, c.marginWidth, c.marginHeight);
        EXPECT_EQ(atlas->_regions.length(), c.count) << c.width << "x" << c.height;
        EXPECT_EQ(atlas->getRegion(c.probe)->_rect, c.probeRect) << c.width << "x" << c.height;
        // The second prepare asks for a different size but must keep the first cut.
        atlas->prepare(8, 8);
        EXPECT_EQ(atlas->_regions.length(), c.count) << "a second cut changes nothing";
    }
}

// Before any cut, every number throws. After the cut, negative numbers give null, while numbers at
// or past the tile count throw with the number in the message.
TEST_F(Atlases, RegionNumbersOutsideTheCutAreRefusedOrEmpty) {
    auto atlas = tiles(64, 32);
    EXPECT_THROW(atlas->getRegion(0), platform::Error);  // not cut yet
    atlas->prepare(16, 16);
    EXPECT_EQ(atlas->getRegion(-1), nullptr);
    try {
        atlas->getRegion(8);
        ADD_FAILURE() << "region 8 of 8";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Atlas doesn't have a region number \"8\"");
    }
}

// Negative tile or margin sizes throw. A zero tile size makes no tiles and does not count as the
// single cut, because the later prepare(16, 16) still gives 8 tiles.
TEST_F(Atlases, NegativeCutsThrowAndEmptyCutsMakeNoTiles) {
    auto atlas = tiles(64, 32);
    EXPECT_THROW(atlas->prepare(-16, 16), platform::Error);
    EXPECT_THROW(atlas->prepare(16, 16, 0, -1), platform::Error);
    atlas->prepare(0, 16);  // would divide by zero
    EXPECT_TRUE(atlas->_regions.empty());
    atlas->prepare(16, 16);
    EXPECT_EQ(atlas->_regions.length(), 8);
}

// Clip coordinates are taken from the region's top-left corner, and the size is cut at the
// region's right and bottom edges. For example, {16, 8, 32, 32} on the 32 by 32 region at x 64
// starts at (80, 8) and shrinks to 32 - 16 by 32 - 8. A clip starting at x 40 gets width 0. The
// region's rotation does not enter this arithmetic, and the clipped region is never rotated.
TEST_F(Atlases, ClippingWorksInTheRegionsOwnCoordinates) {
    auto sheet = AtlasData::create(solid(128, 64, 0xFFFFFFFF));
    AtlasRegion region(sheet, {64, 0, 32, 32});
    region.rotated = true;
    struct Case {
        platform::Rectangle clip, expected;
    } cases[] = {
        {{16, 8, 32, 32}, {80, 8, 16, 24}},
        {{40, 0, 10, 10}, {104, 0, 0, 10}},
        {{-4, 0, 8, 8}, {60, 0, 8, 8}},  // the position is not clamped
    };
    for (const Case& c : cases) {
        auto clipped = region.clip(c.clip);
        EXPECT_EQ(clipped->_rect, c.expected);
        EXPECT_FALSE(clipped->rotated);
        EXPECT_EQ(clipped->_parent, sheet);
    }
    EXPECT_EQ(region.get_width(), 32);  // not exchanged for rotation
}

// A rotated region adds 90 degrees to the requested angle, so a draw at 30 degrees queues the
// cosine and negated sine of 120 degrees in entries 6 and 7. With the identity matrix, drawMatrix
// queues a quarter turn in entries 6 to 9.
TEST_F(Atlases, RotatedRegionsAddAQuarterTurn) {
    auto sheet = AtlasData::create(solid(64, 64, 0xFFFFFFFF));
    AtlasRegion region(sheet, {0, 0, 8, 16});
    region.rotated = true;
    region.draw(5, 6, 0, 1, 1, 30, 1, 1, 1, 1, false);
    std::vector<Float> r = sheet->queued(false);
    const Float t = 120 * std::numbers::pi / 180;
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(r[1], 6);
    EXPECT_DOUBLE_EQ(r[6], std::cos(t));
    EXPECT_DOUBLE_EQ(r[7], -std::sin(t));
    // Flushing empties the queue, so the next read starts with the drawMatrix entry.
    sheet->flush();
    region.drawMatrix(7, 8, 1, 0, 0, 1, 0, 1, 1, 1, 1, false);
    r = sheet->queued(false);
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(r[1], 8);
    EXPECT_NEAR(r[6], 0, 1e-15);
    EXPECT_NEAR(r[7], -1, 1e-15);
    EXPECT_NEAR(r[8], 1, 1e-15);
    EXPECT_NEAR(r[9], 0, 1e-15);
}

// loadImageAsRegion covers the whole sheet. Destroying the region also destroys the sheet, removes
// it from the pool and clears _parent. A second destroy then finds nothing, and drawing afterwards
// throws.
TEST_F(Atlases, DestroyingARegionDestroysItsSheetOnce) {
    auto sheet = AtlasData::create(solid(4, 4, 0xFFFFFFFF), "sheet.png");
    auto region = Atlas::loadImageAsRegion(sheet);
    EXPECT_EQ(region->_rect, platform::Rectangle(0, 0, 4, 4));
    EXPECT_EQ(region->toString(), "[AtlasRegion (x=0, y=0, w=4, h=4)]");
    region->destroy();
    EXPECT_EQ(region->_parent, nullptr);
    EXPECT_TRUE(AtlasData::pool().empty());
    region->destroy();  // nothing left to destroy
    EXPECT_THROW(region->draw(0, 0, 0), platform::Error);
}

// An atlas over an empty AtlasData pointer and a region from a null sheet both throw. An atlas
// reports its sheet's width and height.
TEST_F(Atlases, AnAtlasNeedsASheet) {
    EXPECT_THROW(TileAtlas{AtlasDataType(std::shared_ptr<AtlasData>())}, platform::Error);
    EXPECT_THROW(Atlas::loadImageAsRegion(nullptr), platform::Error);
    auto atlas = tiles(10, 6);
    EXPECT_EQ(atlas->get_width(), 10);
    EXPECT_EQ(atlas->get_height(), 6);
}

}  // namespace
