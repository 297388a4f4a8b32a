// Sprite maps: the frame grid, animations and their steps, callbacks, frames set by hand, errors.
#include <gtest/gtest.h>

#include "engine/graphics/Spritemap.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/graphics/atlas/TileAtlas.hpp"
#include "platform/core/Error.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics;
using graphics::atlas::AtlasData;
using graphics::atlas::TileAtlas;
using graphics_test::solid;

namespace {

using Frames = std::shared_ptr<platform::Array<Int>>;
// Wraps a literal list in a shared array. add and playFrames keep the caller's array itself, so
// the tests can check that add rewrites it in place and that playFrames tells arrays apart by
// identity.
Frames frames(std::initializer_list<Int> values) { return std::make_shared<platform::Array<Int>>(values); }

class Spritemaps : public ::testing::Test {
protected:
    // With an assigned frame rate of 60 and 0.1 s elapsed, an animation at 10 frames per second
    // moves exactly one frame per update, unless a test sets QVL::elapsed itself.
    void SetUp() override {
        QVL::set_renderMode(RenderMode::BUFFER);
        QVL::assignedFrameRate = 60;
        QVL::elapsed = 0.1;
        // Starts the atlas data of the fixture's scene before any sprite map, the tile-path ones
        // included, is made.
        AtlasData::startScene(scene);
    }
    // A 64 × 32 sheet of 16 × 16 frames, each frame's pixel (0, 0) holding its number as blue.
    std::shared_ptr<Spritemap> sheet(Spritemap::Callback callback = nullptr) {
        // On a black sheet each frame's marker pixel differs only in its low byte, which shown()
        // reads back.
        auto bitmap = solid(64, 32, 0xFF000000);
        // Frame f sits at column f % 4 and row f / 4, so frame 5 has its marker at (16, 16).
        for (Int f = 0; f < 8; ++f)
            bitmap->setPixel32((f % 4) * 16, (f / 4) * 16, 0xFF000000u | static_cast<std::uint32_t>(f));
        // 16 × 16 frames in a 64 × 32 bitmap give 4 columns, 2 rows and 8 frames.
        return std::make_shared<Spritemap>(bitmap, 16, 16, std::move(callback));
    }
    // The frame the buffer shows, read back from its marker pixel.
    static Int shown(Spritemap& s) { return static_cast<Int>(s.buffer()->getPixel32(0, 0) & 0xFF); }
    // Reads the private step timer by name: the fraction of a step left over after the last
    // update.
    static Float timer(Spritemap& s) { return *s.getField("_timer", Access::Plain); }
    harness::Harness h;
    Scene scene;
};

TEST_F(Spritemaps, TheSheetIsAGridOfFramesNumberedRowByRow) {
    auto s = sheet();
    EXPECT_EQ(s->get_columns(), 4);
    EXPECT_EQ(s->get_rows(), 2);
    EXPECT_EQ(s->get_frameCount(), 8);
    EXPECT_TRUE(s->active);
    EXPECT_EQ(shown(*s), 0);
    s->set_frame(5);
    // Frame 5 is row 1, column 1: x = 1 × 16, y = 1 × 16.
    EXPECT_EQ(*s->get_clipRect(), platform::Rectangle(16, 16, 16, 16));
    EXPECT_EQ(shown(*s), 5);
    s->set_flipped(true);
    // Mirroring maps column 1 to column 4 − 1 − 1 = 2, hence x = 32.
    EXPECT_EQ(s->get_clipRect()->x, 32);  // the same frame in the mirrored sheet

    // Without a frame size the whole 60 × 20 image is a single frame.
    auto whole = std::make_shared<Spritemap>(solid(60, 20, 0xFFFFFFFF));
    EXPECT_EQ(whole->get_frameCount(), 1);
    EXPECT_EQ(whole->get_width(), 60);
}

// An 8 × 8 bitmap under 16 × 16 frames reports the multiples error, while a tile atlas of the same
// size reports the size error; negative sizes appear in the message.
TEST_F(Spritemaps, ConstructionErrors) {
    struct Case {
        std::function<void()> make;
        const char* error;
    } cases[] = {
        {[] { Spritemap(solid(60, 32, 0xFFFFFFFF), 16, 16); },
         "Source image width and height should be multiples of the frame width and height."},
        {[] { Spritemap(solid(8, 8, 0xFFFFFFFF), 16, 16); },
         "Source image width and height should be multiples of the frame width and height."},
        {[] { Spritemap(std::make_shared<TileAtlas>(AtlasData::create(solid(8, 8, 0xFFFFFFFF))), 16, 4); },
         "Frame width and height can't be bigger than the source image dimension."},
        {[] { Spritemap(solid(16, 16, 0xFFFFFFFF), -4, 4); }, "Frame width and height cannot be negative (-4 x 4)."},
    };
    for (const Case& c : cases) graphics_test::expectError(c.make, c.error);
}

// 9 and -1 wrap modulo the 8 frames to 1 and 7 in the caller's own array. The rejected duplicate
// leaves its array unwrapped, so the name is checked before any frame is wrapped.
TEST_F(Spritemaps, AddWrapsFramesInTheCallersArrayAndRefusesDuplicates) {
    auto s = sheet();
    Frames walk = frames({9, -1});
    auto anim = s->add("walk", walk);
    EXPECT_EQ(*walk, (platform::Array<Int>{1, 7}));
    EXPECT_EQ(anim->frames, walk);
    EXPECT_EQ(anim->frameRate, 60);  // 0 means the assigned frame rate
    Frames again = frames({9});
    try {
        s->add("walk", again);
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Cannot have multiple animations with the same name");
    }
    EXPECT_EQ(again->get(0), 9);  // left unwrapped
    EXPECT_THROW(s->playAnimation(nullptr), platform::Error);
}

// Steps are frameRate × elapsed × rate: 10 × 0.25 × 1 = 2.5 gives index 2 with 0.5 left in the
// timer, and 10 × 0.25 × 0.5 = 1.25 gives index 1 with 0.25 left.
TEST_F(Spritemaps, StepsFollowFrameRateElapsedTimeAndRate) {
    struct Case {
        Float rate;
        Int index;
        Float timer;
    } cases[] = {{1, 2, 0.5}, {0.5, 1, 0.25}};
    for (const Case& c : cases) {
        auto s = sheet();
        s->add("run", {0, 1, 2, 3, 4}, 10);
        s->play("run");
        s->rate = c.rate;
        QVL::elapsed = 0.25;
        s->update();
        EXPECT_EQ(s->get_index(), c.index) << "rate " << c.rate;
        EXPECT_DOUBLE_EQ(timer(*s), c.timer) << "rate " << c.rate;
        EXPECT_EQ(shown(*s), c.index);
    }
    // In fixed-step mode a step is frameRate / assigned frame rate.
    auto s = sheet();
    s->add("tick", {0, 1, 2}, 30);
    s->play("tick");
    QVL::fixed = true;
    s->update();
    // Two half steps of 30 / 60 make one step, index 1, although 0.25 s is still set as elapsed.
    s->update();
    EXPECT_EQ(s->get_index(), 1);
}

// From the last index going forward, or from index 0 going backward, one step reaches the end. A
// loop wraps to the other end; otherwise the index stays and the animation completes. The callback
// runs once in all four cases.
TEST_F(Spritemaps, TheEndOfAnAnimationLoopsOrCompletesAndCallsBack) {
    struct Case {
        bool loop, reverse;
        Int start, index;
        bool complete;
    } cases[] = {
        {true, false, 2, 0, false},
        {false, false, 2, 2, true},
        {false, true, 0, 0, true},
        {true, true, 0, 2, false},
    };
    for (const Case& c : cases) {
        int calls = 0;
        auto s = sheet([&calls] { ++calls; });
        s->add("a", {4, 5, 6}, 10, c.loop);
        s->play("a", false, c.reverse);
        s->set_index(c.start);
        QVL::elapsed = 0.1;  // one step
        s->update();
        EXPECT_EQ(s->get_index(), c.index) << c.loop << c.reverse;
        EXPECT_EQ(s->complete, c.complete);
        EXPECT_EQ(calls, 1);
        // The frames are 4, 5, 6 in order, so the shown frame is 4 plus the index.
        EXPECT_EQ(s->get_frame(), 4 + c.index);
        // A looping animation keeps stepping and may call back again, so the count is checked only
        // for completed ones.
        s->update();
        if (c.complete) {
            EXPECT_EQ(calls, 1) << "a finished animation does nothing more";
        }
    }
}

// Reverse play starts on the last frame. The third update finds index 0 already at the end, so
// frame 1 shows twice and the animation completes.
TEST_F(Spritemaps, AReversedAnimationShowsEachFrameInTurn) {
    auto s = sheet();
    s->add("back", {1, 2, 3}, 10, false);
    s->play("back", false, true);
    EXPECT_EQ(s->get_frame(), 3);
    std::vector<Int> seen;
    for (int i = 0; i < 3; ++i) {
        s->update();
        seen.push_back(s->get_frame());
    }
    EXPECT_EQ(seen, (std::vector<Int>{2, 1, 1}));
    EXPECT_TRUE(s->complete);
}

TEST_F(Spritemaps, PlayingContinuesRestartsOrStops) {
    auto s = sheet();
    s->add("walk", {0, 1}, 10, false);
    auto anim = s->play("walk");
    s->update();
    // Playing the current animation again without a reset returns it and keeps its index.
    EXPECT_EQ(s->play("walk"), anim);
    EXPECT_EQ(s->get_index(), 1) << "a second play goes on";
    s->update();
    ASSERT_TRUE(s->complete);
    s->play("walk");
    EXPECT_TRUE(s->complete) << "a finished animation stays finished";
    EXPECT_EQ(s->get_currentAnim(), "walk");
    // Passing true restarts from index 0 and clears complete.
    s->play("walk", true);
    EXPECT_FALSE(s->complete);
    EXPECT_EQ(s->get_index(), 0);

    s->set_frame(3);
    s->play("walk");
    // An unknown name returns null, clears the current name and leaves frame 0 shown with complete
    // set.
    EXPECT_EQ(s->play("never", true), nullptr);
    EXPECT_EQ(s->get_currentAnim(), "");
    EXPECT_EQ(s->get_frame(), 0);
    EXPECT_TRUE(s->complete);

    // Frames played directly: the same array continues, another one starts over.
    Frames list = frames({6, 7});
    auto unnamed = s->playFrames(list, 10);
    // The same array pointer returns the same animation. An equal but separate array makes a new
    // one, and an empty list plays nothing.
    EXPECT_EQ(s->playFrames(list, 10), unnamed);
    EXPECT_NE(s->playFrames(frames({6, 7}), 10), unnamed);
    EXPECT_EQ(s->playFrames(frames({})), nullptr);
    // An animation with no parent sprite map can't be played.
    EXPECT_THROW(Animation(std::nullopt, list).play(), platform::Error);
}

TEST_F(Spritemaps, FramesSetByHandWrapAndEndPlaying) {
    auto s = sheet();
    // getFrame(column, row) doesn't wrap its result into 0..7: (5, 1) gives 5 and (-1, 0) gives
    // -1.
    EXPECT_EQ(s->getFrame(5, 1), 5);
    EXPECT_EQ(s->getFrame(-1, 0), -1);
    struct Case {
        Int value, frame;
    } cases[] = {{-1, 7}, {8, 0}, {13, 5}};
    for (const Case& c : cases) {
        // set_frame wraps modulo 8 and returns the frame it set: -1 → 7, 8 → 0, 13 → 5.
        EXPECT_EQ(s->set_frame(c.value), c.frame);
        EXPECT_EQ(shown(*s), c.frame);
    }
    s->add("a", {2, 3, 4}, 10);
    s->play("a");
    // Column 1, row 1 is frame 1 + 1 × 4 = 5; setting a frame by hand ends the current animation.
    s->setFrame(1, 1);
    EXPECT_EQ(s->get_frame(), 5);
    EXPECT_EQ(s->get_currentAnim(), "");
    // Index -1 counts from the end of "a", whose last frame is 4.
    s->setAnimFrame("a", -1);
    EXPECT_EQ(s->get_frame(), 4);
    EXPECT_THROW(s->setAnimFrame("none", 0), platform::Error);

    EXPECT_EQ(s->set_index(2), 0) << "no current animation";
    s->play("a");
    // Index 4 wraps modulo 3 to 1, which shows frame 3, the second of {2, 3, 4}, without
    // completing.
    EXPECT_EQ(s->set_index(4), 1);
    EXPECT_EQ(s->get_frame(), 3);
    EXPECT_FALSE(s->complete);

    // With seed 1, one randFrame advances the shared seed once, to 16807, and picks frame 0.
    QVL::set_randomSeed(1);
    s->randFrame();
    EXPECT_EQ(QVL::_seed, 16807);
    EXPECT_EQ(s->get_frame(), 0);

    s->play("a");
    s->set_index(2);
    // stop(true) also resets the index and the frame to 0.
    s->stop(true);
    EXPECT_EQ(s->get_frame(), 0);
    EXPECT_EQ(s->get_index(), 0);
}

// The callback captures s by reference, so it can act on the very sprite map it was given to.
TEST_F(Spritemaps, ACallbackMayStopOrReplaceTheAnimationMidUpdate) {
    std::shared_ptr<Spritemap> s;
    int calls = 0;
    s = sheet([&] {
        ++calls;
        if (calls == 1) s->stop();
    });
    s->add("a", {0, 1}, 10, true);
    s->add("b", {6, 7}, 10, true);
    s->play("a");
    // Ten steps through a two-frame loop reach its end several times. The stop inside the first
    // callback drops the remaining steps, so there is one call.
    QVL::elapsed = 1;  // ten steps in one update
    s->update();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s->get_currentAnim(), "");

    // Replacing the animation from inside the callback: the update ends on b's first frame, 6.
    s->callbackFunc = [&] { s->play("b"); };
    s->play("a", true);
    s->update();
    EXPECT_EQ(s->get_currentAnim(), "b");
    EXPECT_EQ(s->get_frame(), 6);
}

// In hardware mode frames are regions of an atlas cut into the frame grid rather than clips of a
// blitted bitmap. Frame 5's region is the same rectangle the buffer path clips.
TEST_F(Spritemaps, OnTheTilePathFramesAreRegionsOfTheCutAtlas) {
    QVL::set_renderMode(RenderMode::HARDWARE);
    auto s = std::make_shared<Spritemap>(solid(64, 32, 0xFFFFFFFF), 16, 16);
    EXPECT_FALSE(s->blit);
    EXPECT_EQ(s->get_frameCount(), 8);
    s->set_frame(5);
    EXPECT_EQ(s->region()->_rect, platform::Rectangle(16, 16, 16, 16));
    // A frame size of 0 × 0 makes the whole 32 × 16 image one region.
    auto again = std::make_shared<Spritemap>(solid(32, 16, 0xFFFFFFFF), 0, 0);
    EXPECT_EQ(again->get_frameCount(), 1);
    EXPECT_EQ(again->region()->_rect, platform::Rectangle(0, 0, 32, 16));
}

}  // namespace
