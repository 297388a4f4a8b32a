/*
 * Tests touch input in a 640 × 360 game on a stage of scale 2. TouchBegin creates a Touch in
 * Input::_touches and appends its id to the contact order. TouchMove updates it, and TouchEnd
 * marks it released so it is dropped at the end of that frame. Positions are halved into game
 * pixels. pressed lasts until the first frame ends, and both that and dropping depend on engine
 * time advancing. Gesture tests check that one finger stays one contact, and the last test turns
 * touch support off before the engine exists.
 */
#include <tuple>
#include <vector>

#include "engine/input/Gesture.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Touch.hpp"
#include "platform/system/Multitouch.hpp"
#include "tests/engine/input/InputFixture.hpp"

using namespace inputtest;
using com::quorvel::QVL;
using com::quorvel::utils::Gesture;
using com::quorvel::utils::Input;
using com::quorvel::utils::Touch;
using platform::TouchBegin;
using platform::TouchEnd;
using platform::TouchMove;

namespace {

// A 640 × 360 game on the 1280 × 720 stage: full scale 2.
class TouchTest : public InputFixture {
protected:
    TouchTest() : InputFixture(640, 360) {}
    // Returns null for an absent id, so tests can assert that a touch is gone.
    std::shared_ptr<Touch> touch(Int id) {
        auto it = Input::_touches.find(id);
        return it == Input::_touches.end() ? nullptr : it->second;
    }
};

TEST_F(TouchTest, ATouchIsInGamePixelsAndFollowsTheFinger) {
    ASSERT_TRUE(Input::multiTouchSupported);
    post({TouchBegin{1, 300, 200}});
    h.deliver();
    auto t = touch(1);
    ASSERT_TRUE(t);
    // 300 and 200 halve to 150 and 100; the start point equals the position.
    EXPECT_EQ(std::tuple(t->x, t->y, t->startX, t->startY), std::tuple(150.0, 100.0, 150.0, 100.0));
    QVL::camera->setTo(40, -10);
    // Scene position adds the camera: 150 + 40 = 190 and 100 − 10 = 90.
    EXPECT_EQ(std::tuple(t->get_sceneX(), t->get_sceneY()), std::tuple(190.0, 90.0));
    post({TouchMove{1, 320, 190}, TouchMove{9, 0, 0}, TouchEnd{9, 0, 0}});
    h.deliver();
    // The move to (320, 190) gives (160, 95), and the start stays put.
    EXPECT_EQ(std::tuple(t->x, t->y, t->startX, t->startY), std::tuple(160.0, 95.0, 150.0, 100.0));
    EXPECT_EQ(Input::_touches.size(), 1u);  // moves and ends of unknown ids are ignored
}

TEST_F(TouchTest, PressedOnlyUntilTheFirstFrameEnds) {
    post({TouchBegin{1, 10, 10}});
    EXPECT_TRUE(during([&] { return touch(1)->get_pressed(); }));
    EXPECT_FALSE(during([&] { return touch(1)->get_pressed(); }));
    // Never released: it stays, its time growing.
    frames(10);
    ASSERT_TRUE(touch(1));
    // Twelve frames of 20 ms in all give 0.24 s.
    EXPECT_NEAR(touch(1)->time, 0.24, 1e-9);
    EXPECT_EQ(Input::get_touchOrder(), std::vector<Int>{1});
}

TEST_F(TouchTest, AReleasedTouchIsDroppedAtTheEndOfItsFrame) {
    post({TouchBegin{1, 10, 10}, TouchBegin{2, 20, 20}});
    frames(1);
    post({TouchEnd{1, 10, 10}});
    // released is visible during the end's frame, then the touch leaves both the map and the
    // order.
    EXPECT_EQ(during([&] { return touch(1) && touch(1)->released; }), true);
    EXPECT_FALSE(touch(1));
    EXPECT_TRUE(touch(2));
    EXPECT_EQ(Input::get_touchOrder(), std::vector<Int>{2});
}

TEST_F(TouchTest, ALandAndLiftBetweenFramesIsSeenInOneFrame) {
    // A begin and an end before one frame: the touch reads pressed and released in that frame,
    // then nothing is left.
    post({TouchBegin{4, 10, 10}, TouchEnd{4, 10, 10}});
    EXPECT_EQ(during([&] {
                  auto t = touch(4);
                  return t && t->get_pressed() && t->released;
              }),
              true);
    EXPECT_TRUE(Input::_touches.empty());
    EXPECT_TRUE(Input::_touchOrder.empty());
}

TEST_F(TouchTest, WithoutEngineTimeATouchStaysPressedAndIsNotDropped) {
    // With rate 0, neither the press nor the release is ever cleared; one frame at rate 1 then
    // drops the touch.
    QVL::rate = 0;
    post({TouchBegin{1, 10, 10}});
    frames(3);
    post({TouchEnd{1, 10, 10}});
    frames(3);
    ASSERT_TRUE(touch(1));
    EXPECT_TRUE(touch(1)->get_pressed());
    QVL::rate = 1;
    frames(1);
    EXPECT_FALSE(touch(1));
}

TEST_F(TouchTest, TouchPointsVisitsEveryTouch) {
    post({TouchBegin{3, 2, 2}, TouchBegin{1, 4, 4}, TouchBegin{2, 6, 6}});
    h.deliver();
    std::vector<Int> ids;
    Input::touchPoints([&](Touch& t) { ids.push_back(t.id); });
    // touchPoints gives no particular order, so the ids are sorted before comparing;
    // get_touchOrder keeps arrival order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<Int>{1, 2, 3}));
    EXPECT_EQ(Input::get_touchOrder(), (std::vector<Int>{3, 1, 2}));
}

// A begin for an id that is still down (its end was lost) replaces that touch: kept twice in the
// contact order, the one finger would count as two.
TEST_F(TouchTest, ABeginWithAnIdInUseReplacesTheOldTouch) {
    Gesture::enable();
    post({TouchBegin{1, 10, 10}, TouchBegin{2, 100, 100}});
    frames(1);
    post({TouchBegin{1, 50, 60}});
    h.deliver();
    EXPECT_EQ(Input::_touches.size(), 2u);
    // The replacement starts at 50 / 2 = 25 and moves id 1 to the end of the order.
    EXPECT_EQ(touch(1)->startX, 25);
    EXPECT_EQ(Input::get_touchOrder(), (std::vector<Int>{2, 1}));
}

TEST_F(TouchTest, OneFingerLandingTwiceIsStillOneFinger) {
    Gesture::enable();
    post({TouchBegin{1, 10, 10}});
    frames(1);
    post({TouchBegin{1, 10, 10}});
    frames(2);
    // The repeated begin still leaves one contact, so its end counts as a single tap.
    EXPECT_EQ(Gesture::mode, com::quorvel::utils::GestureMode::SINGLE_TOUCH);
    post({TouchEnd{1, 10, 10}});
    frames(1);
    EXPECT_TRUE(Gesture::check(Gesture::TAP));
    EXPECT_FALSE(Gesture::check(Gesture::TWO_FINGER_TAP));
}

TEST(TouchUnsupported, WithoutTouchSupportFingersAreIgnored) {
    harness::Harness h;
    // Support is switched off before the engine is created.
    platform::Multitouch::supportsTouchEvents = false;
    auto engine = h.engine();
    EXPECT_FALSE(Input::multiTouchSupported);
    EXPECT_EQ(platform::Multitouch::inputMode, platform::MultitouchInputMode::NONE);
    h.post(TouchBegin{1, 10, 10});
    h.frame();
    EXPECT_TRUE(Input::_touches.empty());
}

}  // namespace
