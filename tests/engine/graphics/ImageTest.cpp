// Images: the factories, the setters and their tint, origin and size arithmetic, both render paths
// (where the picture lands, pixel by pixel, in each render mode) and the shared mirrored copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/Screen.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/masks/Polygon.hpp"
#include "platform/core/Error.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics;
using graphics::atlas::AtlasData;
using graphics::atlas::AtlasRegion;
using graphics_test::solid;

namespace {

// Channels within a small tolerance: the two paths round their blends differently.
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 3) {
    // Each of the four bytes must lie within the tolerance, so 0x7E against 0x80 passes at 3, and
    // 0x7C fails.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Starting a scene lets tile-path batches flush. mode sets the global render mode, and tileImage
// wraps a region covering a new white sheet of the given size.
class Images : public ::testing::Test {
protected:
    void SetUp() override { AtlasData::startScene(scene); }
    void mode(RenderMode m) { QVL::set_renderMode(m); }
    std::shared_ptr<Image> tileImage(Int width, Int height) {
        return std::make_shared<Image>(
            atlas::Atlas::loadImageAsRegion(AtlasData::create(solid(width, height, 0xFFFFFFFF))));
    }
    harness::Harness h;
    Scene scene;
};

// Zero and negative sizes are refused with the exact message in both render modes.
TEST_F(Images, FactoriesRefuseEmptyAndNegativeSizes) {
    struct Case {
        std::function<void()> make;
        const char* error;
    } cases[] = {
        {[] { Image::createRect(0, 10); }, "Illegal rect, sizes cannot be 0."},
        {[] { Image::createRect(10, 0); }, "Illegal rect, sizes cannot be 0."},
        {[] { Image::createRect(-3, 10); }, "Illegal rect, sizes cannot be negative (-3 x 10)."},
        {[] { Image::createCircle(0); }, "Illegal circle, radius cannot be 0."},
        {[] { Image::createCircle(-2); }, "Illegal circle, radius cannot be negative (-2)."},
        {[] { QVL::createBitmap(-1, 4); }, "Cannot create a bitmap of -1 x 4: sizes cannot be negative"},
    };
    for (RenderMode m : {RenderMode::BUFFER, RenderMode::HARDWARE}) {
        mode(m);
        for (const Case& c : cases) graphics_test::expectError(c.make, c.error);
    }
}

// A radius-10 circle is 20 × 20. Colour and alpha are kept on the image rather than in the
// picture, and the image is blit only in buffer mode.
TEST_F(Images, FactoriesMakeWhitePicturesColouredByTheImage) {
    for (RenderMode m : {RenderMode::BUFFER, RenderMode::HARDWARE}) {
        mode(m);
        auto disc = Image::createCircle(10, 0xFF0000);
        EXPECT_EQ(disc->get_width(), 20);
        EXPECT_EQ(disc->get_height(), 20);
        EXPECT_EQ(disc->get_color(), 0xFF0000);
        EXPECT_EQ(disc->get_alpha(), 1);
        EXPECT_EQ(disc->blit, m == RenderMode::BUFFER);
        auto box = Image::createRect(3, 2, 0x00FF00, 0.5);
        EXPECT_EQ(box->get_width(), 3);
        EXPECT_EQ(box->get_alpha(), 0.5);
    }
    mode(RenderMode::BUFFER);
    auto disc = Image::createCircle(10, 0xFF0000);
    // The white disc tinted by the image's red reads red at its centre, while the box corner
    // outside the disc stays transparent.
    EXPECT_TRUE(near(disc->buffer()->getPixel32(10, 10), 0xFFFF0000));  // tinted white
    EXPECT_EQ(disc->buffer()->getPixel32(0, 0) >> 24, 0u);              // outside the disc
}

TEST_F(Images, APolygonIsDrawnUprightFilledOrOutlinedAndKeepsItsAngle) {
    mode(RenderMode::BUFFER);
    auto diamond = masks::Polygon::createPolygon(4, 10, 45);
    // The turned points are copied here to check that createPolygon leaves the polygon as it found
    // them.
    const auto turned = diamond->get_points();
    auto filled = Image::createPolygon(*diamond, 0x00FF00, 0.5);
    // Drawn upright: the unturned diamond's box, its centre and corners' middles inside.
    EXPECT_EQ(filled->get_width(), 20);
    EXPECT_EQ(filled->get_height(), 20);
    EXPECT_EQ(filled->angle, 45);
    EXPECT_EQ(filled->x, 10);  // position 0 plus origin (10, 10), whose box starts at 0
    EXPECT_EQ(filled->originX, 10);
    EXPECT_EQ(filled->get_color(), 0x00FF00);
    EXPECT_EQ(filled->get_alpha(), 0.5);
    // Half-alpha green appears at the centre and at (10, 2), inside the upright diamond.
    EXPECT_TRUE(near(filled->buffer()->getPixel32(10, 10), 0x8000FF00));
    EXPECT_TRUE(near(filled->buffer()->getPixel32(10, 2), 0x8000FF00));
    EXPECT_EQ(filled->buffer()->getPixel32(1, 1) >> 24, 0u);  // a corner of the box, outside
    // The polygon is turned back exactly as it was.
    EXPECT_EQ(diamond->get_angle(), 45);
    ASSERT_EQ(diamond->get_points().size(), turned.size());
    for (std::size_t i = 0; i < turned.size(); ++i) {
        EXPECT_NEAR(diamond->get_points()[i].x, turned[i].x, 1e-9);
        EXPECT_NEAR(diamond->get_points()[i].y, turned[i].y, 1e-9);
    }

    // The outline with thickness 2 leaves the centre empty, while (5, 5) lies on the edge from (0,
    // 10) to (10, 0).
    auto outline = Image::createPolygon(*diamond, 0xFFFFFF, 1, false, 2);
    EXPECT_EQ(outline->buffer()->getPixel32(10, 10) >> 24, 0u);   // hollow
    EXPECT_GT(outline->buffer()->getPixel32(5, 5) >> 24, 0x80u);  // on the edge (0, 10)–(10, 0)

    // In hardware mode the polygon picture takes the tile path (not blit) with the same width.
    mode(RenderMode::HARDWARE);
    auto tiled = Image::createPolygon(*diamond);
    EXPECT_FALSE(tiled->blit);
    EXPECT_EQ(tiled->get_width(), 20);

    // A polygon flat as a line draws into a picture of no height, without failing.
    auto flat = Image::createPolygon(*masks::Polygon::createFromArray({0, 0, 10, 0, 5, 0}));
    EXPECT_EQ(flat->get_width(), 10);
    EXPECT_EQ(flat->get_height(), 0);

    // Points can be emptied after construction: a clear error, and the angle stays.
    diamond->set_points({});
    graphics_test::expectError([&] { Image::createPolygon(*diamond); }, "Cannot draw a polygon that has no points.");
    EXPECT_EQ(diamond->get_angle(), 45);
}

// Alpha is clamped to 0 … 1, and the colour keeps only its low 24 bits: 0xAB123456 becomes
// 0x123456. setField by name goes through the setter, so 3 clamps to 1.
TEST_F(Images, SettersClampMaskAndStore) {
    mode(RenderMode::BUFFER);
    auto image = Image::createRect(2, 2);
    EXPECT_EQ(image->set_alpha(1.5), 1);
    EXPECT_EQ(image->set_alpha(-0.2), 0);
    EXPECT_EQ(image->get_alpha(), 0);
    EXPECT_EQ(image->set_color(static_cast<Int>(0xAB123456)), 0x123456);
    EXPECT_EQ(image->get_color(), 0x123456);
    // By name, the properties run their setters.
    EXPECT_TRUE(image->setField("alpha", 3, Access::Property));
    EXPECT_EQ(image->get_alpha(), 1);
    EXPECT_EQ(image->getField("width", Access::Property), 2);
}

// The transforms read red, green and blue multipliers, the alpha multiplier, then the four
// offsets. Multiply mode with red gives multipliers (1, 0, 0). Colorize mode zeroes the
// multipliers and offsets red by 255. Black at tinting 0.5 gives 0.5 on each channel, and white at
// alpha 0.5 changes only the alpha multiplier.
TEST_F(Images, TheTintFollowsColourTintingModeAndAlpha) {
    mode(RenderMode::BUFFER);
    struct Case {
        Int color;
        Float tinting, tintMode, alpha;
        bool tinted;
        platform::ColorTransform expected;
    } cases[] = {
        {0xFF0000, 1, 0, 1, true, {1, 0, 0, 1, 0, 0, 0, 0}},
        {0xFF0000, 1, 1, 1, true, {0, 0, 0, 1, 255, 0, 0, 0}},
        {0x000000, 0.5, 0, 1, true, {0.5, 0.5, 0.5, 1, 0, 0, 0, 0}},
        {0x123456, 0, 0, 1, false, {}},  // alpha 1 and no tinting: untinted whatever the colour
        {0xFFFFFF, 1, 0, 0.5, true, {1, 1, 1, 0.5, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto image = Image::createRect(2, 2);
        image->set_tinting(c.tinting);
        image->set_tintMode(c.tintMode);
        image->set_color(c.color);
        image->set_alpha(c.alpha);
        ASSERT_EQ(image->tint() != nullptr, c.tinted) << std::hex << c.color;
        if (c.tinted) {
            EXPECT_EQ(*image->tint(), c.expected) << std::hex << c.color;
        }
    }
    // The tint is baked into the buffer: colorize mode turns white red.
    auto image = Image::createRect(2, 2, 0xFF0000);
    image->set_tintMode(Image::TINTING_COLORIZE);
    EXPECT_TRUE(near(image->buffer()->getPixel32(1, 1), 0xFFFF0000));
}

// On the tile path, the setters echo their argument but store nothing: tinting stays 1, tintMode
// stays 0, and no tint is built even with a colour and alpha set.
TEST_F(Images, OnTheTilePathTintingAndTintModeStoreNothing) {
    auto image = tileImage(4, 4);
    EXPECT_EQ(image->set_tinting(0.5), 0.5);
    EXPECT_EQ(image->get_tinting(), 1);
    EXPECT_EQ(image->set_tintMode(1), 1);
    EXPECT_EQ(image->get_tintMode(), 0);
    image->set_color(0x336699);
    image->set_alpha(0.25);
    EXPECT_EQ(image->tint(), nullptr);
}

// Centring a 31 × 20 image gives origin (15, 10), with 31 / 2 rounded down. centerOO also moves x
// by the origin: 100 − 15 = 85.
TEST_F(Images, OriginAndScaledSizes) {
    auto image = tileImage(31, 20);
    image->centerOrigin();
    EXPECT_EQ(image->originX, 15);
    EXPECT_EQ(image->originY, 10);
    image->originX = image->originY = 0;
    image->x = 100;
    image->centerOO();
    EXPECT_EQ(image->x, 85);
    EXPECT_EQ(image->originX, 15);

    auto wide = tileImage(40, 10);
    wide->scaleX = 2;
    wide->set_scale(1.5);
    // The scaled width is 40 × scaleX 2 × scale 1.5 = 120. Asking for 60 sets scaleX to 60 / (40 ×
    // 1.5) = 1 and returns it.
    EXPECT_EQ(wide->get_scaledWidth(), 120);
    EXPECT_EQ(wide->set_scaledWidth(60), 1);
    EXPECT_EQ(wide->scaleX, 1);
}

// A region marked rotated reports its rect's height as the width and its width as the height.
TEST_F(Images, ARotatedRegionExchangesWidthAndHeight) {
    auto sheet = AtlasData::create(solid(64, 64, 0xFFFFFFFF));
    auto region = std::make_shared<AtlasRegion>(sheet, platform::Rectangle(0, 0, 30, 50));
    region->rotated = true;
    Image image(region);
    EXPECT_EQ(image.get_width(), 50);
    EXPECT_EQ(image.get_height(), 30);
}

// The zero width is replaced by the source's 8 in the caller's own rectangle object, so the image
// keeps that same pointer.
TEST_F(Images, AClipOfWidthZeroTakesTheSourcesWidthInTheCallersRectangle) {
    mode(RenderMode::BUFFER);
    auto clip = std::make_shared<platform::Rectangle>(1, 0, 0, 2);
    Image image(solid(8, 4, 0xFFFFFFFF), clip);
    EXPECT_EQ(clip->width, 8);
    EXPECT_EQ(image.get_clipRect(), clip);
    EXPECT_EQ(image.get_width(), 8);
    EXPECT_EQ(image.get_height(), 2);

    // On the tile path the region is narrowed as well.
    auto tiled = std::make_shared<platform::Rectangle>(2, 1, 3, 0);
    Image tile(atlas::Atlas::loadImageAsRegion(AtlasData::create(solid(8, 4, 0xFFFFFFFF))), tiled);
    // On the tile path the zero height is filled in, so the region's rect reads (2, 1, 3, 3).
    EXPECT_EQ(tile.region()->_rect, platform::Rectangle(2, 1, 3, 3));
}

TEST_F(Images, TheSoftwarePathCopiesToTheOffsetMinusOriginAndScrolledCamera) {
    mode(RenderMode::BUFFER);
    auto target = solid(32, 32, 0xFF000000);
    Image image(solid(2, 2, 0xFFFF0000));
    image.x = 3;
    image.y = 4;
    image.originX = 1;
    image.scrollX = 0.5;
    image.render(target, {10, 5}, {2, 8});
    // (10 + 3 − 1 − 2 × 0.5, 5 + 4 − 0 − 8 × 1)
    EXPECT_EQ(target->getPixel32(11, 1), 0xFFFF0000u);
    EXPECT_EQ(target->getPixel32(12, 2), 0xFFFF0000u);
    EXPECT_EQ(target->getPixel32(10, 1), 0xFF000000u);
    EXPECT_EQ(target->getPixel32(13, 1), 0xFF000000u);
    EXPECT_EQ(target->getPixel32(11, 3), 0xFF000000u);
}

// A flipped tile is anchored at its right edge: 10 + 3 − 1 − 2 + 4 = 14, times screen scale 2 =
// 28, and y is 5 × 2 = 10. The flip makes matrix a −2 while d stays 2.
TEST_F(Images, TheTilePathAnchorsAFlippedTileAtItsRightEdgeTimesTheScreenScale) {
    mode(RenderMode::HARDWARE);
    QVL::screen->set_scale(2);
    auto image = tileImage(4, 2);
    image->x = 3;
    image->originX = 1;
    image->set_flipped(true);
    image->renderAtlas(0, {10, 5}, {2, 0});
    std::vector<Float> r = image->region()->_parent->queued(true);
    ASSERT_EQ(r.size(), 14u);
    EXPECT_EQ(r[0], (10 + 3 - 1 - 2 + 4) * 2);
    EXPECT_EQ(r[1], 5 * 2);
    EXPECT_EQ(r[6], -2);
    EXPECT_EQ(r[9], 2);
}

// Two images share one mirrored copy of their source. Flipping reverses the pixel order, and
// flipping back and forth returns each buffer to the matching orientation.
TEST_F(Images, MirroredCopiesAreMadeOnceAndSharedBySource) {
    mode(RenderMode::BUFFER);
    auto source = solid(2, 1, 0xFFFF0000);
    source->setPixel32(1, 0, 0xFF0000FF);
    Image first(source), second(source);
    first.set_flipped(true);
    EXPECT_EQ(first.buffer()->getPixel32(0, 0), 0xFF0000FFu);
    EXPECT_EQ(first.buffer()->getPixel32(1, 0), 0xFFFF0000u);
    second.set_flipped(true);
    first.set_flipped(false);
    EXPECT_EQ(first.buffer()->getPixel32(0, 0), 0xFFFF0000u);
    first.set_flipped(true);
    EXPECT_EQ(first.buffer()->getPixel32(0, 0), 0xFF0000FFu);
}

TEST_F(Images, AFreedSourceNeverLendsItsMirrorToAnotherBitmap) {
    mode(RenderMode::BUFFER);
    for (int round = 0; round < 20; ++round) {
        // A new bitmap often reuses the address of the one freed just before it.
        auto source = solid(1, 1, round % 2 ? 0xFF00FF00 : 0xFFFF0000);
        auto image = std::make_shared<Image>(source);
        image->set_flipped(true);
        // The source alternates red and green each round, so a mirror looked up by a reused
        // address would show the previous round's colour.
        ASSERT_EQ(image->buffer()->getPixel32(0, 0), source->getPixel32(0, 0)) << "round " << round;
    }
}

// An image 4 × 2 (left half white, right half cyan), coloured yellow at half opacity, with origin,
// offset, scale and mirror, lands on the same pixels in both render modes.
class ImageOnStage : public graphics_test::Stage, public ::testing::WithParamInterface<RenderMode> {
protected:
    // The render mode comes from the test parameter, so every test below runs once per mode.
    ImageOnStage() : Stage(GetParam()) {}
};

// The origin lands at entity (20, 20) plus offset (2, 3). Scale 2 makes the picture 8 × 4, and
// origin (1, 1) scaled to 2 puts its left edge at 20 and its top at 21. Mirroring brings the cyan
// half to the left.
TEST_P(ImageOnStage, LandsWhereItsArithmeticSays) {
    auto bitmap = solid(4, 2, 0xFFFFFFFF);
    bitmap->fillRect({2, 0, 2, 2}, 0xFF00FFFF);
    auto image = std::make_shared<Image>(bitmap);
    image->x = 2;
    image->y = 3;
    image->originX = 1;
    image->originY = 1;
    image->set_scale(2);
    image->set_flipped(true);
    image->set_color(0xFFFF00);
    image->set_alpha(0.5);
    add(20, 20, image);
    frame();
    // The origin lands on (22, 23); the picture covers x 20 … 27, y 21 … 24, mirrored.
    EXPECT_TRUE(near(pixel(22, 23), 0xFF008000));  // cyan × yellow = green, half over black
    EXPECT_TRUE(near(pixel(26, 23), 0xFF808000));  // white × yellow, half
    // Each of these points lies one pixel past an edge of the 20 … 27 × 21 … 24 box.
    for (auto [x, y] : {std::pair{19, 23}, {28, 23}, {22, 20}, {22, 25}})
        EXPECT_TRUE(near(pixel(x, y), 0xFF000000)) << x << "," << y;
}

TEST_P(ImageOnStage, TurnsCounterClockwiseAboutItsOrigin) {
    auto bitmap = solid(4, 2, 0xFFFF0000);
    bitmap->fillRect({2, 0, 2, 2}, 0xFF0000FF);
    auto image = std::make_shared<Image>(bitmap);
    image->set_scale(2);
    image->angle = 90;
    add(20, 20, image);
    frame();
    // (u, v) goes to (20 + 2v, 20 − 2u): the picture points up from the origin.
    EXPECT_TRUE(near(pixel(21, 18), 0xFFFF0000));
    EXPECT_TRUE(near(pixel(21, 14), 0xFF0000FF));
    EXPECT_TRUE(near(pixel(21, 21), 0xFF000000));
    EXPECT_TRUE(near(pixel(18, 18), 0xFF000000));
}

// A 20 × 10 box polygon placed at x 3, turned a quarter about (10, 5): its picture covers what the
// turned mask covers.
TEST_P(ImageOnStage, APolygonsPictureCoversItsTurnedMask) {
    auto box = masks::Polygon::createFromArray({0, 0, 20, 0, 20, 10, 0, 10});
    box->origin = {10, 5};
    box->set_x(3);
    box->update();
    box->set_angle(90);
    add(20, 20, Image::createPolygon(*box, 0xFF0000));
    frame();
    // The mask turned covers x 5 … 15, y −5 … 15 of its space, so 28 … 38, 15 … 35 on screen.
    for (auto [x, y] : {std::pair{33, 16}, {33, 34}, {29, 25}, {37, 25}})
        EXPECT_TRUE(near(pixel(x, y), 0xFFFF0000)) << x << "," << y;
    // These points lie just outside each edge of that box.
    for (auto [x, y] : {std::pair{26, 25}, {40, 25}, {33, 13}, {33, 37}})
        EXPECT_TRUE(near(pixel(x, y), 0xFF000000)) << x << "," << y;
}

// Names the two instances Buffer and Hardware in the test output.
INSTANTIATE_TEST_SUITE_P(BothModes, ImageOnStage, ::testing::Values(RenderMode::BUFFER, RenderMode::HARDWARE),
                         [](const auto& info) { return info.param == RenderMode::BUFFER ? "Buffer" : "Hardware"; });

}  // namespace

namespace {

// The stage starts in hardware mode, so buffer mode is only entered by the switch inside the test.
class ModeSwitch : public graphics_test::Stage {
protected:
    ModeSwitch() : Stage(RenderMode::HARDWARE) {}
};

// Switching to buffer mode creates the screen buffer at once, at the stage width 64. A red 2 × 2
// image at (4, 4) is then on screen at (5, 5) after two frames.
TEST_F(ModeSwitch, SwitchingToBufferModeMakesTheBuffersAtOnce) {
    frame();
    QVL::set_renderMode(RenderMode::BUFFER);
    ASSERT_NE(QVL::buffer, nullptr);
    EXPECT_EQ(QVL::buffer->get_width(), 64);
    add(4, 4, std::make_shared<Image>(solid(2, 2, 0xFFFF0000)));
    frame();
    frame();
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
}

}  // namespace
