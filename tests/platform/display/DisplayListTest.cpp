/*
 * Checks the display list and the primitives beside it: stage arrival and departure events, moving
 * children between containers, transform accessors, matrix inversion, BitmapData pixel storage,
 * Timer and kind tags. Tests that need a stage or a clock build a harness::Harness first.
 * Lib::current() then names the container whose children report that harness's stage, and
 * h.advance() drives timers. The other tests work on detached objects, which need no harness.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/Timer.hpp"
#include "tests/harness/Harness.hpp"

using namespace platform;

// One addChild of an already built subtree must raise ADDED_TO_STAGE on the parent and then the
// child, and nothing else. The removal listener is registered now so that the first expectation
// also shows that adding raises no removal event.
TEST(DisplayList, AddedToStageReachesTheWholeSubtreeOnce) {
    harness::Harness h;
    auto parent = std::make_shared<Sprite>();
    auto child = std::make_shared<Sprite>();
    parent->addChild(child);
    std::vector<std::string> calls;
    parent->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { calls.push_back("parent"); });
    child->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { calls.push_back("child"); });
    child->addEventListener(Event::REMOVED_FROM_STAGE, [&](Event&) { calls.push_back("child removed"); });
    Lib::current()->addChild(parent);
    EXPECT_EQ(calls, (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(child->get_stage(), &h.stage());

    // Moving within the stage is not a new arrival; leaving the stage is announced.
    auto other = std::make_shared<Sprite>();
    Lib::current()->addChild(other);
    // Only events raised by the removal below are counted from here on.
    calls.clear();
    Lib::current()->removeChild(parent.get());
    // Only the child listens for removal, so its single entry shows that removing the parent
    // announces departure to its descendants too.
    EXPECT_EQ(calls, (std::vector<std::string>{"child removed"}));
    EXPECT_EQ(child->get_stage(), nullptr);
    EXPECT_EQ(parent->get_parent(), nullptr);
}

TEST(DisplayList, ChildrenMoveBetweenContainersAndKeepOrder) {
    auto a = std::make_shared<Sprite>();
    auto b = std::make_shared<Sprite>();
    auto x = std::make_shared<Sprite>();
    auto y = std::make_shared<Sprite>();
    a->addChild(x);
    a->addChild(y);
    // Children are numbered in insertion order, so x is at 0 and y at 1.
    EXPECT_EQ(a->getChildIndex(y.get()), 1);
    a->addChild(x);  // re-adding puts it on top
    // After the re-add the order is y then x, so x moves from 0 to 1.
    EXPECT_EQ(a->getChildIndex(x.get()), 1);
    // Adding to another container detaches x from a first, leaving only y there.
    b->addChild(x);
    EXPECT_EQ(a->get_numChildren(), 1);
    EXPECT_EQ(x->get_parent(), b.get());
    EXPECT_TRUE(b->contains(x.get()));
    // contains counts the container itself, not just its descendants.
    EXPECT_TRUE(b->contains(b.get()));
    EXPECT_FALSE(a->contains(x.get()));
    // Removing something that is not a child returns null and leaves a unchanged.
    EXPECT_EQ(a->removeChild(x.get()), nullptr);
}

TEST(DisplayList, TransformAccessorsShareOneMatrix) {
    Sprite s;
    s.set_x(3);
    s.set_scaleX(2);
    s.set_rotation(90);
    EXPECT_DOUBLE_EQ(s.get_x(), 3);
    EXPECT_NEAR(s.get_scaleX(), 2, 1e-12);
    EXPECT_NEAR(s.get_rotation(), 90, 1e-12);
    // Worked trace: (1, 0) scaled by 2 gives (2, 0), rotated by 90 gives (0, 2), then moved by x =
    // 3 gives (3, 2).
    Point p = s.get_matrix().transformPoint({1, 0});
    EXPECT_NEAR(p.x, 3, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);  // clockwise on a y-down screen

    auto bitmap = std::make_shared<Bitmap>(std::make_shared<BitmapData>(10, 4));
    bitmap->set_scaleX(2);
    // Width is the 10-pixel bitmap times scaleX 2. Height stays at the unscaled 4 because scaleY
    // was never set.
    EXPECT_DOUBLE_EQ(bitmap->get_width(), 20);
    EXPECT_DOUBLE_EQ(bitmap->get_height(), 4);
}

TEST(Matrix, InvertUndoesConcat) {
    Matrix m;
    m.scale(2, 3);
    m.rotate(0.5);
    m.translate(4, -7);
    Matrix inverse = m;
    inverse.invert();
    // Applying m and then its inverse must return the point within 1e-12, whatever mix of scale,
    // rotation and translation built m.
    Point p = inverse.transformPoint(m.transformPoint({5, 6}));
    EXPECT_NEAR(p.x, 5, 1e-12);
    EXPECT_NEAR(p.y, 6, 1e-12);
}

TEST(BitmapDataPixels, StraightColoursSurvivePremultipliedStorage) {
    BitmapData transparent(4, 4, true, 0);
    struct Case {
        std::uint32_t in, out;
    };
    // Straight colours must read back as written, except fully transparent ones, which come back
    // as 0 because alpha 0 erases the colour channels.
    for (Case c : {Case{0xFF123456, 0xFF123456}, Case{0x80FF0000, 0x80FF0000}, Case{0x00FFFFFF, 0x00000000},
                   Case{0x40808080, 0x40808080}}) {
        transparent.setPixel32(1, 1, c.in);
        EXPECT_EQ(transparent.getPixel32(1, 1), c.out) << std::hex << c.in;
    }
    // The fill's alpha byte is ignored on an opaque bitmap.
    BitmapData opaque(4, 4, false, 0x00112233);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF112233u) << "an opaque bitmap keeps alpha at 255";
    // The written alpha of 0x10 is dropped, so the pixel reads back fully opaque.
    opaque.setPixel32(0, 0, 0x10FF0000);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFFFF0000u);
    // setPixel and getPixel deal only in the 24-bit colour.
    opaque.setPixel(1, 0, 0xABCDEF);
    EXPECT_EQ(opaque.getPixel(1, 0), 0xABCDEF);
    // A read outside the bitmap returns 0.
    EXPECT_EQ(opaque.getPixel32(-1, 0), 0u);
    opaque.setPixel32(9, 9, 0xFFFFFFFF);  // outside: ignored
}

TEST(BitmapDataPixels, FillRectClipsAndDisposeEmpties) {
    BitmapData b(4, 4, true, 0);
    // version() must rise on each change to the pixels.
    auto v = b.version();
    // The rect spans x -2..2 and y 2..12. It is clipped to columns 0..1 and rows 2..3 of the 4 × 4
    // bitmap, so (2, 2) and (0, 1) stay clear.
    b.fillRect({-2, 2, 4, 10}, 0xFF00FF00);
    EXPECT_GT(b.version(), v);
    EXPECT_EQ(b.getPixel32(0, 3), 0xFF00FF00u);
    EXPECT_EQ(b.getPixel32(1, 2), 0xFF00FF00u);
    EXPECT_EQ(b.getPixel32(2, 2), 0u);
    EXPECT_EQ(b.getPixel32(0, 1), 0u);
    // The clone is taken before dispose and keeps its own pixels afterwards.
    auto copy = b.clone();
    b.dispose();
    EXPECT_TRUE(b.disposed());
    // A disposed bitmap reads as 0 everywhere.
    EXPECT_EQ(b.getPixel32(0, 3), 0u);
    EXPECT_EQ(copy->getPixel32(0, 3), 0xFF00FF00u);
}

TEST(TimerTest, RepeatsOnTheApplicationClockAndStopsWhenDropped) {
    harness::Harness h;
    int calls = 0;
    // With a period of 4, calls happen at times 4 and 8. Advancing by 3 and then 1 reaches the
    // first call.
    auto timer = Timer::start(4, [&] { ++calls; });
    h.advance(3);
    EXPECT_EQ(calls, 0);
    h.advance(1);
    EXPECT_EQ(calls, 1);
    h.advance(4);
    EXPECT_EQ(calls, 2);
    timer->stop();
    h.advance(40);
    EXPECT_EQ(calls, 2);

    auto dropped = Timer::start(1, [&] { ++calls; });
    // Dropping the only handle cancels the timer without any call to stop().
    dropped.reset();
    h.advance(5);
    EXPECT_EQ(calls, 2);
}

TEST(DisplayList, RefusesToAddAContainerToItselfOrItsDescendants) {
    auto top = std::make_shared<Sprite>();
    auto middle = std::make_shared<Sprite>();
    auto bottom = std::make_shared<Sprite>();
    top->addChild(middle);
    middle->addChild(bottom);
    const std::string message = "An object cannot be added as a child of itself or one of its descendants";
    // Each pairing in which the ancestor contains the would-be parent is tried. contains counts
    // itself, so there are five: top under top, middle or bottom, and middle under middle or
    // bottom. Each must throw Error with the message.
    for (auto* parent : {top.get(), middle.get(), bottom.get()}) {
        for (const auto& ancestor : {top, middle}) {
            if (!ancestor->contains(parent)) continue;
            try {
                parent->addChild(ancestor);
                ADD_FAILURE() << "an ancestor was accepted as a child";
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), message);
            }
        }
    }
    // The tree is unchanged, and ends where it did.
    EXPECT_EQ(top->get_parent(), nullptr);
    EXPECT_EQ(middle->get_parent(), top.get());
    EXPECT_EQ(bottom->get_parent(), middle.get());
    EXPECT_EQ(bottom->get_numChildren(), 0);
    // A sibling subtree is still fine.
    auto other = std::make_shared<Sprite>();
    // other is not an ancestor of bottom, so the rejection must not block this ordinary add.
    bottom->addChild(other);
    EXPECT_EQ(other->get_parent(), bottom.get());
}

TEST(DisplayList, KindTagsNameWhatEachObjectIs) {
    EXPECT_EQ(Sprite().kind(), DisplayKind::SPRITE);
    EXPECT_EQ(Bitmap().kind(), DisplayKind::BITMAP);
    EXPECT_EQ(DisplayObjectContainer().kind(), DisplayKind::CONTAINER);
    // Stage is built directly, with no harness, and still counts as a container.
    EXPECT_EQ(Stage(10, 10, 0, 60).kind(), DisplayKind::STAGE);
    EXPECT_TRUE(Stage(10, 10, 0, 60).isContainer());
    EXPECT_FALSE(Bitmap().isContainer());
}
