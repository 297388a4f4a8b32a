// The drawable base, the two-way variant and the kinds built on it: solid types and the image and
// tile sources with their conversions by render mode.
#include <gtest/gtest.h>

#include <optional>

#include "engine/Either.hpp"
#include "engine/Graphic.hpp"
#include "engine/ImageType.hpp"
#include "engine/QVL.hpp"
#include "engine/SolidType.hpp"
#include "engine/TileType.hpp"
#include "platform/media/AssetLibrary.hpp"
#include "platform/media/Assets.hpp"
#include "tests/harness/Harness.hpp"

using namespace com::quorvel;

namespace {

// A bare graphic is inactive, visible and relative, takes the tile path since blit is false, and
// scrolls with the camera at factor 1.
TEST(Graphic, ABareGraphicIsInactiveVisibleRelativeOnTheTilePath) {
    Graphic g;
    EXPECT_FALSE(g.active);
    EXPECT_TRUE(g.get_visible());
    EXPECT_TRUE(g.relative);
    EXPECT_FALSE(g.blit);
    EXPECT_EQ(g.get_x(), 0);
    EXPECT_EQ(g.get_y(), 0);
    EXPECT_EQ(g.scrollX, 1);
    EXPECT_EQ(g.scrollY, 1);
    EXPECT_EQ(g._point, platform::Point(0, 0));
}

TEST(Graphic, PauseAndResumeSetActiveOnly) {
    // Running from both starting states shows pause and resume set active whatever it was, and
    // leave visibility alone.
    for (bool start : {false, true}) {
        Graphic g;
        g.active = start;
        g.set_visible(false);
        g.pause();
        EXPECT_FALSE(g.active);
        g.resume();
        EXPECT_TRUE(g.active);
        EXPECT_FALSE(g.get_visible());
    }
}

TEST(Graphic, ByNameThePropertiesRunTheirAccessors) {
    class Doubling : public Graphic {
    public:
        Float set_x(Float value) override { return x = value * 2; }
    };
    Doubling g;
    // Property access calls the overridden setter, so 4 is stored as 8; plain access writes the
    // field, storing 4.
    EXPECT_TRUE(g.setField("x", 4, Access::Property));
    EXPECT_EQ(g.x, 8);
    EXPECT_TRUE(g.setField("x", 4, Access::Plain));
    EXPECT_EQ(g.x, 4);
    EXPECT_TRUE(g.setField("visible", 0, Access::Property));
    EXPECT_FALSE(g.get_visible());
    // Plain access knows only storage names, so visible is unknown there and its value is read
    // through _visible, 0 once hidden.
    EXPECT_EQ(g.getField("visible", Access::Plain), std::nullopt);  // its storage is _visible
    EXPECT_EQ(g.getField("_visible", Access::Plain), 0);
    EXPECT_TRUE(g.setField("scrollX", 0.5, Access::Plain));
    EXPECT_EQ(g.scrollX, 0.5);
}

TEST(Either, LeftAndRightAreIndexZeroAndOneEvenForOneType) {
    using E = ds::Either<std::string, std::string>;
    E l = E::Left("a"), r = E::Right("b");
    EXPECT_EQ(l.index(), 0u);
    EXPECT_TRUE(l.isLeft());
    EXPECT_EQ(l.left(), "a");
    EXPECT_EQ(r.index(), 1u);
    EXPECT_TRUE(r.isRight());
    EXPECT_EQ(r.right(), "b");
    // Reading the side a value does not hold throws bad_variant_access.
    EXPECT_THROW((void)l.right(), std::bad_variant_access);
}

TEST(SolidType, ANameIsLeftAndAListIsRight) {
    SolidType one = "solid";
    ASSERT_TRUE(one.get_type().isLeft());
    EXPECT_EQ(one.get_type().left(), "solid");
    // A vector converts to the Right side; a single name converts to Left.
    SolidType many = std::vector<std::string>{"a", "b"};
    ASSERT_TRUE(many.get_type().isRight());
    EXPECT_EQ(many.get_type().right(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SolidType::fromLeft("x").get_type().isLeft());
    EXPECT_TRUE(SolidType::_new(SolidType::Value::Right({})).get_type().isRight());
}

// One image asset, "graphics/dot.png".
class OneImage : public platform::AssetLibrary {
public:
    int loads = 0;
    // Knows only the one id, and answers for it when asked about images or about no type at all.
    bool exists(const std::string& id, std::optional<platform::AssetType> type) const override {
        return id == "graphics/dot.png" && (!type || *type == platform::AssetType::IMAGE);
    }
    std::shared_ptr<platform::BitmapData> getBitmapData(const std::string&) override {
        // Counts real loads, so the test can prove repeated lookups are served from a cache.
        ++loads;
        return std::make_shared<platform::BitmapData>(2, 2);
    }
};

class Sources : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_shared<OneImage>();
        // Registered afresh as the default library before each test, so loads starts at 0.
        platform::Assets::registerLibrary("default", library);
    }
    harness::Harness h;
    std::shared_ptr<OneImage> library;
};

TEST_F(Sources, InBufferModeNamesAndBitmapsBecomeBitmaps) {
    auto engine = h.engine(0, 0, 60, false, RenderMode::BUFFER);
    ImageType fromName = "graphics/dot.png";
    ASSERT_TRUE(fromName.get_type().isLeft());
    // In buffer mode a name becomes the bitmap that QVL::getBitmap caches for it.
    EXPECT_EQ(fromName.get_type().left(), QVL::getBitmap("graphics/dot.png"));  // the cached bitmap
    TileType tiles = std::string("graphics/dot.png");
    EXPECT_EQ(tiles.get_type().left(), fromName.get_type().left());
    // ImageType, TileType and getBitmap together loaded the file once, so they share one cached
    // bitmap.
    EXPECT_EQ(library->loads, 1);

    auto bitmap = std::make_shared<platform::BitmapData>(3, 3);
    // A bitmap given directly passes through unchanged in buffer mode.
    ImageType fromBitmap = bitmap;
    EXPECT_EQ(fromBitmap.get_type().left(), bitmap);
    EXPECT_EQ(TileType(bitmap).get_type().left(), bitmap);
}

TEST_F(Sources, AMissingAssetIsReportedByNameInEitherMode) {
    for (RenderMode mode : {RenderMode::BUFFER, RenderMode::HARDWARE}) {
        QVL::set_renderMode(mode);
        for (auto make :
             {+[] { (void)ImageType("graphics/missing.png"); }, +[] { (void)TileType("graphics/missing.png"); }}) {
            try {
                make();
                ADD_FAILURE() << "no error for a missing asset";
            } catch (const platform::Error& e) {
                // The error names the missing id, the same wording in both render modes and for
                // both kinds.
                EXPECT_STREQ(e.what(), "Unknown image asset \"graphics/missing.png\"");
            }
        }
    }
}

TEST_F(Sources, NullSourcesAreRefused) {
    QVL::set_renderMode(RenderMode::BUFFER);
    // Each null source throws at construction, whether a bitmap, an atlas region or a tile atlas.
    EXPECT_THROW(ImageType(std::shared_ptr<platform::BitmapData>()), platform::Error);
    EXPECT_THROW(TileType(std::shared_ptr<platform::BitmapData>()), platform::Error);
    EXPECT_THROW(ImageType(std::shared_ptr<graphics::atlas::AtlasRegion>()), platform::Error);
    EXPECT_THROW(TileType(std::shared_ptr<graphics::atlas::TileAtlas>()), platform::Error);
}

}  // namespace
