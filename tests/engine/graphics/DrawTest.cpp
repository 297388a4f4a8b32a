// Debug drawing: the pixel shapes of buffer mode, the vector shapes and their blending, hit boxes,
// graphics drawn by hand, and the hardware overlay's life over a render.
#include <gtest/gtest.h>

#include <set>

#include "engine/Entity.hpp"
#include "engine/graphics/Draw.hpp"
#include "engine/graphics/Image.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"

using namespace com::quorvel;
using com::quorvel::utils::Draw;
using graphics_test::solid;

namespace {

using Pixels = std::set<std::pair<Int, Int>>;

// The pixels of the bitmap that are not transparent.
Pixels setPixels(const platform::BitmapData& b) {
    // Any non-zero value counts as set, so only the value 0 (fully transparent black) reads as
    // empty.
    Pixels out;
    for (Int y = 0; y < b.get_height(); ++y)
        for (Int x = 0; x < b.get_width(); ++x)
            if (b.getPixel32(x, y) != 0) out.insert({x, y});
    return out;
}

// Buffer mode with Draw aimed at a 24 × 24 transparent bitmap and no camera, so shapes land at the
// raw coordinates.
class BufferDraw : public ::testing::Test {
protected:
    void SetUp() override {
        QVL::set_renderMode(RenderMode::BUFFER);
        Draw::init();
        Draw::setTarget(target);
    }
    harness::Harness h;
    std::shared_ptr<platform::BitmapData> target = solid(24, 24, 0);
};

// Lines take one pixel per step along the longer axis and round the other axis. For example, (0,
// 0) to (3, 1) gives y 0, 0, 1, 1, and (1, 0) to (2, 3) steps in y. A reversed line steps
// downward, and a line of zero length is one pixel.
TEST_F(BufferDraw, LinesStepAlongTheirLongerAxis) {
    struct Case {
        Int x1, y1, x2, y2;
        Pixels pixels;
    } cases[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {2, 4, 2, 1, {{2, 4}, {2, 3}, {2, 2}, {2, 1}}},
        {1, 0, 2, 3, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        // The target is cleared between cases, so each case sees only its own line.
        target->fillRect(target->get_rect(), 0);
        Draw::line(c.x1, c.y1, c.x2, c.y2, 0x00FF00);
        EXPECT_EQ(setPixels(*target), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
    // The colour is given without alpha (0x00FF00), and the pixel is stored with full alpha.
    EXPECT_EQ(target->getPixel32(2, 3), 0xFF00FF00u);  // made opaque
}

// Radius 1 gives the four axis points. Radius 2 adds the eight points at offsets (±1, ±2) and (±2,
// ±1), for 12 in all.
TEST_F(BufferDraw, CirclesAreMidpointCircles) {
    Draw::circle(10, 10, 1);
    EXPECT_EQ(setPixels(*target), (Pixels{{10, 11}, {10, 9}, {11, 10}, {9, 10}}));
    target->fillRect(target->get_rect(), 0);
    Draw::circle(10, 10, 2);
    EXPECT_EQ(setPixels(*target), (Pixels{{10, 12},
                                          {10, 8},
                                          {12, 10},
                                          {8, 10},
                                          {11, 12},
                                          {9, 12},
                                          {11, 8},
                                          {9, 8},
                                          {12, 11},
                                          {8, 11},
                                          {12, 9},
                                          {8, 9}}));
}

// The camera (3, 2) is subtracted from every shape: the point (5, 5) lands at (2, 3), and the 2 ×
// 1 rect at (10, 10) covers (7, 8) and (8, 8).
TEST_F(BufferDraw, TheCameraOfTheTargetIsSubtracted) {
    Draw::setTarget(target, std::make_shared<platform::Point>(3, 2));
    Draw::line(5, 5, 5, 5);
    Draw::rect(10, 10, 2, 1, 0xFF0000);
    EXPECT_EQ(setPixels(*target), (Pixels{{2, 3}, {7, 8}, {8, 8}}));
}

// A fully opaque rect overwrites the blue. At alpha 0.5, red goes half over blue, so red and blue
// both come out near 0x80. With ADD, red is added to blue, giving 0xFFFF00FF.
TEST_F(BufferDraw, OpaqueRectsFillAndOthersBlendThroughTheVectorPath) {
    target->fillRect(target->get_rect(), 0xFF0000FF);
    Draw::rect(0, 0, 4, 4, 0xFF0000);
    EXPECT_EQ(target->getPixel32(2, 2), 0xFFFF0000u);
    Draw::rect(8, 0, 4, 4, 0xFF0000, 0.5);
    const std::uint32_t half = target->getPixel32(10, 2);
    EXPECT_NEAR((half >> 16) & 0xFF, 0x80, 3);
    EXPECT_NEAR(half & 0xFF, 0x80, 3);
    Draw::setTarget(target, nullptr, platform::BlendMode::ADD);
    Draw::rect(16, 0, 4, 4, 0xFF0000);  // a blend mode also takes the vector path
    EXPECT_EQ(target->getPixel32(18, 2), 0xFFFF00FFu);
}

// A 1 × 3 hitbox with origin 0 at (5, 6) is the single column x 5, y 6 … 8. A 3 × 3 box with
// origin (1, 1) spans (4, 5) to (6, 7), leaving its centre empty. With false as the second
// argument, that centre (5, 6) is drawn as well.
TEST_F(BufferDraw, HitboxOutlinesAreFourEdges) {
    Entity e(5, 6);
    e.setHitbox(1, 3, 0, 0);
    Draw::hitbox(e);
    EXPECT_EQ(setPixels(*target), (Pixels{{5, 6}, {5, 7}, {5, 8}}));
    target->fillRect(target->get_rect(), 0);
    e.setHitbox(3, 3, 1, 1);
    Draw::hitbox(e);
    EXPECT_EQ(setPixels(*target), (Pixels{{4, 5}, {5, 5}, {6, 5}, {4, 6}, {6, 6}, {4, 7}, {5, 7}, {6, 7}}));
    Draw::hitbox(e, false, 0x00FF00);
    EXPECT_EQ(target->getPixel32(5, 6), 0xFF00FF00u);
}

// The entity at (4, 4) drawn with offset (1, 1) lands on (5, 5). A hidden entity and a hidden
// graphic add no pixels.
TEST_F(BufferDraw, GraphicsAndEntitiesDrawOnlyWhenVisible) {
    auto dot = std::make_shared<graphics::Image>(solid(1, 1, 0xFFFFFFFF));
    Entity e(4, 4, dot);
    Draw::entity(e, 1, 1, true);
    EXPECT_EQ(setPixels(*target), (Pixels{{5, 5}}));
    e.visible = false;
    Draw::entity(e, 10, 10);
    dot->set_visible(false);
    Draw::graphic(*dot, 12, 12);
    EXPECT_EQ(setPixels(*target), (Pixels{{5, 5}}));
}

// In hardware mode, Draw uses a graphics overlay separate from the sprite's. Two radius-3 circles
// centred at x 5 and x 9 span x 2 … 12 and y 2 … 8, and resetTarget clears them.
TEST(HardwareDraw, ShapesStayOnTheOverlayUntilTheNextRender) {
    harness::Harness h;
    auto engine = h.engine(0, 0, 60, false, RenderMode::HARDWARE);
    ASSERT_NE(Draw::graphics(), QVL::sprite->graphics);  // an overlay of its own
    Draw::circlePlus(5, 5, 3);
    Draw::circlePlus(9, 5, 3);
    EXPECT_EQ(Draw::graphics()->bounds(), platform::Rectangle(2, 2, 10, 6));  // both circles
    Draw::resetTarget();
    EXPECT_TRUE(Draw::graphics()->empty());
}

// Shapes drawn while the scene renders land in the back buffer shown on screen.
class DrawOnStage : public graphics_test::Stage {};

// Marker is a blit graphic that calls Draw inside its own render. Its shapes must therefore appear
// in the frame on screen, while pixels outside them keep the black background.
TEST_F(DrawOnStage, BufferModeShapesReachTheScreen) {
    class Marker : public Graphic {
    public:
        Marker() { blit = true; }
        void render(const std::shared_ptr<platform::BitmapData>&, const platform::Point&,
                    const platform::Point&) override {
            Draw::rect(10, 10, 4, 4, 0x00FF00);
            Draw::line(20, 5, 30, 5, 0xFF0000);
        }
    };
    add(0, 0, std::make_shared<Marker>());
    frame();
    EXPECT_EQ(pixel(11, 11), 0xFF00FF00u);
    EXPECT_EQ(pixel(25, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(15, 11), 0xFF000000u);
}

}  // namespace
