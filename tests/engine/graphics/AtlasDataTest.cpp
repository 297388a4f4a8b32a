// Texture sheets: tile records, the active sheet and its flushes, the pool by name, render flags.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasDataType.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "platform/core/Error.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics::atlas;
using graphics_test::solid;

namespace {

// Registers an in-memory library holding "a.png" as the default asset library, so lookups by name
// can load it. It also starts a scene so that flushed batches have a target.
class Sheets : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_shared<graphics_test::Images>();
        library->images["a.png"] = solid(8, 8, 0xFFFF0000);
        platform::Assets::registerLibrary("default", library);
        // Batches land in this scene's sprite.
        AtlasData::startScene(scene);
    }
    harness::Harness h;
    std::shared_ptr<graphics_test::Images> library;
    Scene scene;
    const platform::Rectangle rect{1, 2, 3, 4};
};

// The cases give the record layout: x, y, the rect (1, 2, 3, 4), the matrix a, b, c, d (2, 0, 0, 3
// for scales 2 and 3 at angle 0), then red, green and blue if rgb is set, then alpha if alpha is
// set. That makes 10, 13, 11 or 14 floats.
TEST_F(Sheets, RecordLengthFollowsTheColourAndOpacityFlags) {
    struct Case {
        bool rgb, alpha;
        std::vector<Float> record;
    } cases[] = {
        {true, true, {10, 20, 1, 2, 3, 4, 2, 0, 0, 3, 0.25, 0.5, 0.75, 0.5}},
        {true, false, {10, 20, 1, 2, 3, 4, 2, 0, 0, 3, 0.25, 0.5, 0.75}},
        {false, true, {10, 20, 1, 2, 3, 4, 2, 0, 0, 3, 0.5}},
        {false, false, {10, 20, 1, 2, 3, 4, 2, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        auto sheet = AtlasData::create(solid(8, 8, 0xFFFFFFFF));
        sheet->set_rgb(c.rgb);
        sheet->set_alpha(c.alpha);
        // The colour flag is bit 4 and the opacity flag is bit 8, so both set gives 12.
        EXPECT_EQ(sheet->_renderFlags & (platform::Tilesheet::TILE_RGB | platform::Tilesheet::TILE_ALPHA),
                  (c.rgb ? 4 : 0) | (c.alpha ? 8 : 0));
        sheet->prepareTile(rect, 10, 20, 0, 2, 3, 0, 0.25, 0.5, 0.75, 0.5, false);
        // The argument to queued picks the batch kept for that smooth setting; here it is the
        // unsmoothed batch that prepareTile was given.
        EXPECT_EQ(sheet->queued(false), c.record) << "rgb " << c.rgb << " alpha " << c.alpha;
    }
}

// The matrix is cos·sx, −sin·sy, sin·sx, cos·sy. At 90° with unit scale, cos comes out near 6e-17
// rather than 0, so a and d are tiny, b is −1 and c is 1. At angle 0 (previous test) the scales
// are written exactly.
TEST_F(Sheets, RotationWritesTheTurnedMatrixAndZeroWritesTheScaleExactly) {
    auto sheet = AtlasData::create(solid(8, 8, 0xFFFFFFFF));
    sheet->prepareTile(rect, 0, 0, 0, 1, 1, 90, 1, 1, 1, 1, false);
    std::vector<Float> r = sheet->queued(false);
    ASSERT_EQ(r.size(), 14u);
    EXPECT_NE(r[6], 0);  // cos of a quarter turn in floating point: tiny, not 0
    EXPECT_NEAR(r[6], 0, 1e-15);
    EXPECT_EQ(r[7], -1);
    EXPECT_EQ(r[8], 1);
    EXPECT_EQ(r[9], r[6]);
    // Flushing empties the batch, so the 30° record is read alone from index 6.
    sheet->flush();
    sheet->prepareTile(rect, 0, 0, 0, 2, 3, 30, 1, 1, 1, 1, false);
    r = sheet->queued(false);
    const Float t = 30 * std::numbers::pi / 180;
    EXPECT_DOUBLE_EQ(r[6], std::cos(t) * 2);
    EXPECT_DOUBLE_EQ(r[7], -std::sin(t) * 3);
    EXPECT_DOUBLE_EQ(r[8], std::sin(t) * 2);
    EXPECT_DOUBLE_EQ(r[9], std::cos(t) * 3);
}

// Only one sheet is active at a time. Two records of a make 28 floats, and b's first tile flushes
// a. A smooth tile on a then flushes b, even though it goes to another batch.
TEST_F(Sheets, AnotherSheetTakingOverFlushesTheActiveOne) {
    auto a = AtlasData::create(solid(8, 8, 0xFFFF0000));
    auto b = AtlasData::create(solid(8, 8, 0xFF00FF00));
    a->prepareTile(rect, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, false);
    a->prepareTile(rect, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, false);
    EXPECT_EQ(a->queued(false).size(), 28u);
    EXPECT_EQ(AtlasData::get_active(), a);
    b->prepareTile(rect, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, false);
    EXPECT_TRUE(a->queued(false).empty());  // drawn when B's first tile arrived
    EXPECT_EQ(b->queued(false).size(), 14u);
    a->prepareTile(rect, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, true);
    EXPECT_TRUE(b->queued(false).empty());
    EXPECT_EQ(a->queued(true).size(), 14u);
    // Naming the active sheet again changes nothing; null flushes it and leaves none.
    AtlasData::set_active(a);
    EXPECT_EQ(a->queued(true).size(), 14u);
    AtlasData::set_active(nullptr);
    EXPECT_TRUE(a->queued(true).empty());
    EXPECT_EQ(AtlasData::get_active(), nullptr);
}

// With std::nullopt, the tile takes Atlas::smooth at the moment of the call and lands in that
// batch. The matrix variant writes its four matrix values as given, after the rect.
TEST_F(Sheets, AMissingSmoothTakesTheEngineDefault) {
    auto sheet = AtlasData::create(solid(8, 8, 0xFFFFFFFF));
    Atlas::smooth = true;
    sheet->prepareTile(rect, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, std::nullopt);
    EXPECT_EQ(sheet->queued(true).size(), 14u);
    Atlas::smooth = false;
    sheet->prepareTileMatrix(rect, 0, 5, 6, 1, 2, 3, 4, 1, 1, 1, 1, std::nullopt);
    EXPECT_EQ(sheet->queued(false), (std::vector<Float>{5, 6, 1, 2, 3, 4, 1, 2, 3, 4, 1, 1, 1, 1}));
}

// Each listed blend value is stored and returned. An unlisted value is stored and returned as 0,
// replacing the earlier ADD. The render flags then read 60, which includes the colour (4) and
// opacity (8) bits.
TEST_F(Sheets, BlendAcceptsOnlyTheBlendValues) {
    auto sheet = AtlasData::create(solid(8, 8, 0xFFFFFFFF));
    for (Int value : {AtlasData::BLEND_ADD, AtlasData::BLEND_MULTIPLY, AtlasData::BLEND_SCREEN, 0}) {
        EXPECT_EQ(sheet->set_blend(value), value);
        EXPECT_EQ(sheet->get_blend(), value);
    }
    sheet->set_blend(AtlasData::BLEND_ADD);
    EXPECT_EQ(sheet->set_blend(0x30000), 0);
    EXPECT_EQ(sheet->get_blend(), 0);
    EXPECT_EQ(sheet->_renderFlags, 60);
}

// A lookup without the load flag only consults the pool, so it is null before the first load. With
// the flag, "a.png" is loaded once and then shared, also through AtlasDataType. A missing asset
// gives null, and a duplicate name throws without disturbing the pooled sheet.
TEST_F(Sheets, NamedSheetsArePooledOnceAndDestroyedWithTheirCachedBitmap) {
    EXPECT_EQ(AtlasData::getAtlasDataByName("a.png"), nullptr);
    auto a = AtlasData::getAtlasDataByName("a.png", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->toString(), "a.png");
    EXPECT_EQ(AtlasData::getAtlasDataByName("a.png", true), a);
    EXPECT_EQ(AtlasDataType("a.png").toAtlasData(), a);
    EXPECT_EQ(AtlasData::getAtlasDataByName("missing.png", true), nullptr);
    EXPECT_EQ(AtlasData::pool().size(), 1u);
    try {
        AtlasData::create(solid(1, 1, 0), "a.png");
        ADD_FAILURE() << "a second sheet of one name";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Cannot cache duplicate AtlasData with the name \"a.png\"");
    }
    EXPECT_EQ(AtlasData::getAtlasDataByName("a.png"), a);

    // The cached bitmap is taken before destroyAll, so the test can see that destroying the pool
    // disposes it.
    auto cached = QVL::getBitmap("a.png");
    auto other = AtlasData::create(solid(1, 1, 0), "b.png");
    AtlasData::destroyAll();
    EXPECT_TRUE(AtlasData::pool().empty());
    EXPECT_TRUE(cached->disposed());
    (void)other;
}

// A sheet made from a bitmap is never pooled, and each conversion makes a new one. Destroying it
// leaves the caller's bitmap undisposed, reload on it returns false, and a null bitmap throws.
TEST_F(Sheets, UnnamedSheetsStayOutOfThePool) {
    auto bitmap = solid(4, 2, 0xFFFFFFFF);
    auto sheet = AtlasDataType(bitmap).toAtlasData();
    EXPECT_NE(AtlasDataType(bitmap).toAtlasData(), sheet);  // one new sheet per conversion
    EXPECT_EQ(sheet->toString(), "AtlasData");
    EXPECT_EQ(sheet->width, 4);
    EXPECT_EQ(sheet->height, 2);
    EXPECT_TRUE(AtlasData::pool().empty());
    sheet->destroy();
    EXPECT_FALSE(bitmap->disposed());
    EXPECT_FALSE(sheet->reload(solid(1, 1, 0)));
    EXPECT_THROW(AtlasData::create(nullptr), platform::Error);
}

// resetStatics clears the scene set in SetUp. The flush then has no scene pass to draw into, and
// the batch is discarded rather than kept.
TEST_F(Sheets, FlushingWithoutAScenePassDropsTheBatch) {
    AtlasData::resetStatics();  // no scene has started a render
    auto sheet = AtlasData::create(solid(8, 8, 0xFFFFFFFF));
    sheet->prepareTile(rect, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, false);
    sheet->flush();
    EXPECT_TRUE(sheet->queued(false).empty());
}

}  // namespace
