/*
 * Drives the static Gesture recogniser through InputFixture by posting touch events, stepping
 * frames of a chosen length and reading each gesture type's check, pressed and released flags and
 * its record. A gesture is detected by the update at the end of a frame, so its flags first show
 * in the following frame. The mode moves among READY, SINGLE_TOUCH, SINGLE_MOVE, MULTI_TOUCH and
 * FINISHED as fingers land, move past the dead zone and lift. The table tests build a separate Rig
 * per case, and one of them resets the Input and Gesture statics before forcing a mode directly.
 */
#include <map>
#include <tuple>
#include <vector>

#include "engine/input/Gesture.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Touch.hpp"
#include "tests/engine/input/InputFixture.hpp"

using namespace inputtest;
using com::quorvel::QVL;
using com::quorvel::utils::Gesture;
using com::quorvel::utils::GestureMode;
using com::quorvel::utils::Input;
using com::quorvel::utils::Touch;
using platform::TouchBegin;
using platform::TouchEnd;
using platform::TouchMove;

namespace {

using Marks = std::tuple<bool, bool, bool>;  // check, pressed, released

class GestureTest : public InputFixture {
protected:
    // Recognition is enabled here because a disabled recogniser neither detects gestures nor
    // changes its mode.
    GestureTest() {
        // Frames longer than the engine's usual cap, so that 125 ms frames sum to exact seconds.
        engine->maxElapsed = 1;
        Gesture::enable();
    }
    // Samples the three flags for one gesture type inside a frame of ms milliseconds, in check,
    // pressed, released order.
    Marks marks(Int type, Int ms = 50) {
        return during([&] { return Marks{Gesture::check(type), Gesture::pressed(type), Gesture::released(type)}; }, ms);
    }
    // A finger that lands, stays still for holdFrames frames and lifts; the gesture is detected
    // in the frame after the lift.
    void tap(Float x, Float y, int holdFrames, Int ms = 50) {
        post({TouchBegin{1, x, y}});
        frames(holdFrames, ms);
        post({TouchEnd{1, x, y}});
        frames(1, ms);
    }
};

// A 0.2 s hold that drifts 3 pixels is still a tap. Its flags last two frames, with pressed only
// in the first and released in both, and then all clear.
TEST_F(GestureTest, ATapIsSeenForTwoFrames) {
    post({TouchBegin{1, 100, 100}});
    frames(4, 50);  // held 0.2 s
    post({TouchMove{1, 103, 100}, TouchEnd{1, 103, 100}});
    frames(1, 50);
    EXPECT_EQ(marks(Gesture::TAP), Marks(true, true, true));
    EXPECT_EQ(marks(Gesture::TAP), Marks(true, false, true));
    EXPECT_EQ(marks(Gesture::TAP), Marks(false, false, false));
    EXPECT_FALSE(Gesture::check(Gesture::LONG_PRESS));
    EXPECT_EQ(Gesture::mode, GestureMode::READY);
}

// The tap is reported at the lift point (103, 96), not where the finger landed.
TEST_F(GestureTest, ATapIsReportedWhereTheFingerLifted) {
    post({TouchBegin{1, 100, 100}});
    frames(4, 50);
    post({TouchMove{1, 103, 96}, TouchEnd{1, 103, 96}});
    auto where = during([] {
        auto g = Gesture::get(Gesture::TAP);
        return g ? std::tuple(g->x, g->y) : std::tuple(-1.0, -1.0);
    });
    EXPECT_EQ(where, std::tuple(-1.0, -1.0));  // detected at the end of the frame of the lift
    where = during([] {
        auto g = Gesture::get(Gesture::TAP);
        return g ? std::tuple(g->x, g->y) : std::tuple(-1.0, -1.0);
    });
    EXPECT_EQ(where, std::tuple(103.0, 96.0));
}

// Counting frames from the first release to the second gives the release frame, the waiting frames
// and the second tap's hold frame, hence the "- 2". A second tap gives DOUBLE_TAP only while the
// releases are less than 0.5 s apart. Four 125 ms frames make exactly 0.5 s and give a plain TAP.
TEST(GestureTable, TheDoubleTapWindow) {
    const struct {
        const char* what;
        Int ms;
        int framesBetweenReleases;
        Int second;
    } cases[] = {
        {"releases 0.3 s apart", 50, 6, Gesture::DOUBLE_TAP},
        {"releases 0.6 s apart", 50, 12, Gesture::TAP},
        {"releases 0.25 s apart", 125, 2, Gesture::DOUBLE_TAP},
        {"releases exactly 0.5 s apart: the window has closed", 125, 4, Gesture::TAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.engine->maxElapsed = 1;
        Gesture::enable();
        auto tap = [&](int hold) {
            rig.h.post(TouchBegin{1, 10, 10});
            rig.frames(hold, c.ms);
            rig.h.post(TouchEnd{1, 10, 10});
            rig.frames(1, c.ms);
        };
        tap(1);
        EXPECT_TRUE(Gesture::pressed(Gesture::TAP));
        rig.frames(c.framesBetweenReleases - 2, c.ms);
        tap(1);
        EXPECT_EQ(Gesture::pressed(Gesture::DOUBLE_TAP), c.second == Gesture::DOUBLE_TAP);
        EXPECT_EQ(Gesture::pressed(Gesture::TAP), c.second == Gesture::TAP);
        EXPECT_TRUE(Gesture::check(c.second));
    }
}

// Three 125 ms frames give 0.375 s. The next frame's update reaches 0.5 s and starts LONG_PRESS,
// which shows one frame later at the landing point with 0.125 s of its own time. Lifting the
// finger releases it without producing TAP or DOUBLE_TAP.
TEST_F(GestureTest, ALongPressStartsWhileHeldAndEndsWithoutATap) {
    post({TouchBegin{1, 50, 60}});
    frames(3, 125);                                                          // 0.375 s
    EXPECT_EQ(marks(Gesture::LONG_PRESS, 125), Marks(false, false, false));  // this frame's update reaches 0.5 s
    EXPECT_EQ(marks(Gesture::LONG_PRESS, 125), Marks(true, true, false));
    EXPECT_EQ(marks(Gesture::LONG_PRESS, 125), Marks(true, false, false));
    auto press = Gesture::get(Gesture::LONG_PRESS);
    ASSERT_TRUE(press);
    EXPECT_EQ(std::tuple(press->x, press->y), std::tuple(50.0, 60.0));
    EXPECT_EQ(press->time, 0.125);
    post({TouchEnd{1, 50, 60}});
    frames(1, 125);
    EXPECT_EQ(marks(Gesture::LONG_PRESS, 125), Marks(true, false, true));
    EXPECT_FALSE(Gesture::check(Gesture::TAP));
    EXPECT_FALSE(Gesture::check(Gesture::DOUBLE_TAP));
    EXPECT_EQ(marks(Gesture::LONG_PRESS, 125), Marks(false, false, false));
}

TEST_F(GestureTest, AMoveBeginsBeyondTheDeadZone) {
    post({TouchBegin{1, 100, 100}});
    frames(1);
    post({TouchMove{1, 105, 100}});
    frames(1);
    post({TouchMove{1, 103, 104}});
    frames(1);
    EXPECT_EQ(Gesture::mode, GestureMode::SINGLE_TOUCH);  // 5 pixels still count as still
    post({TouchMove{1, 105.01, 100}});
    frames(1);
    EXPECT_EQ(Gesture::mode, GestureMode::SINGLE_MOVE);
    EXPECT_FALSE(Gesture::check(Gesture::MOVE));
    EXPECT_EQ(marks(Gesture::MOVE), Marks(false, false, false));
    EXPECT_EQ(marks(Gesture::MOVE), Marks(true, true, false));
    auto move = Gesture::get(Gesture::MOVE);
    ASSERT_TRUE(move);
    EXPECT_EQ(std::tuple(move->x, move->y, move->x2, move->y2), std::tuple(100.0, 100.0, 105.01, 100.0));
    EXPECT_NEAR(move->magnitude, 5.01, 1e-12);
    EXPECT_NEAR(move->get_distance(), 5.01, 1e-12);

    // It follows the finger and times itself.
    post({TouchMove{1, 100, 130}});
    frames(2, 50);
    EXPECT_EQ(std::tuple(move->x2, move->y2, move->magnitude), std::tuple(100.0, 130.0, 30.0));
    EXPECT_NEAR(move->time, 0.1, 1e-12);
    EXPECT_NEAR(move->get_velocity(), 300, 1e-9);

    post({TouchEnd{1, 100, 130}});
    frames(1);
    EXPECT_EQ(marks(Gesture::MOVE), Marks(true, false, true));
    EXPECT_EQ(Gesture::mode, GestureMode::READY);
    EXPECT_FALSE(Gesture::check(Gesture::TAP));
}

// A second finger landing during a move is pressed as a TWO_FINGER_TAP at its own landing point.
// Lifting it releases that tap but leaves the move running in SINGLE_MOVE.
TEST_F(GestureTest, ASecondFingerDuringAMoveIsATwoFingerTap) {
    post({TouchBegin{1, 100, 100}});
    frames(1);
    post({TouchMove{1, 150, 100}});
    frames(2);
    ASSERT_TRUE(Gesture::check(Gesture::MOVE));
    post({TouchBegin{2, 300, 50}});
    frames(1);
    auto two = Gesture::get(Gesture::TWO_FINGER_TAP);
    ASSERT_TRUE(two);
    EXPECT_EQ(std::tuple(two->x, two->y, two->pressed), std::tuple(300.0, 50.0, true));
    post({TouchEnd{2, 300, 50}});
    frames(1);
    EXPECT_EQ(marks(Gesture::TWO_FINGER_TAP), Marks(true, false, true));
    EXPECT_EQ(marks(Gesture::TWO_FINGER_TAP), Marks(false, false, false));
    EXPECT_TRUE(Gesture::check(Gesture::MOVE));
    EXPECT_FALSE(Gesture::released(Gesture::MOVE));
    EXPECT_EQ(Gesture::mode, GestureMode::SINGLE_MOVE);
}

// Magnitude is the starting distance over the current one. The fingers start 100 apart, so 50
// apart gives 2 and 200 apart gives 0.5.
TEST_F(GestureTest, APinchIsTheRatioOfStartToCurrentDistance) {
    post({TouchBegin{1, 100, 100}, TouchBegin{2, 200, 100}});
    frames(1);
    EXPECT_EQ(Gesture::mode, GestureMode::MULTI_TOUCH);
    post({TouchMove{1, 125, 100}, TouchMove{2, 175, 100}});
    frames(1);
    auto pinch = Gesture::get(Gesture::PINCH);
    ASSERT_TRUE(pinch);
    EXPECT_EQ(std::tuple(pinch->x, pinch->y, pinch->magnitude), std::tuple(-50.0, 0.0, 2.0));
    post({TouchMove{1, 50, 100}, TouchMove{2, 250, 100}});
    frames(1);
    EXPECT_EQ(pinch->magnitude, 0.5);
    // Fingers that meet leave the last ratio rather than an infinite one.
    post({TouchMove{1, 150, 100}, TouchMove{2, 150, 100}});
    frames(1);
    EXPECT_EQ(pinch->magnitude, 0.5);
    // Lifting one finger ends the pinch; no two-finger tap comes of it.
    post({TouchEnd{2, 150, 100}});
    frames(1);
    EXPECT_EQ(Gesture::mode, GestureMode::FINISHED);
    EXPECT_EQ(marks(Gesture::PINCH), Marks(true, false, true));
    EXPECT_FALSE(Gesture::check(Gesture::TWO_FINGER_TAP));
    post({TouchEnd{1, 150, 100}});
    frames(1);
    EXPECT_EQ(Gesture::mode, GestureMode::READY);
}

// A pinch needs both fingers to move, so moving only the first one produces none.
TEST_F(GestureTest, OnlyOneFingerMovingIsNoPinch) {
    post({TouchBegin{1, 100, 100}, TouchBegin{2, 200, 100}});
    frames(1);
    post({TouchMove{1, 150, 100}});
    frames(2);
    EXPECT_FALSE(Gesture::check(Gesture::PINCH));
}

// Using the start points, (100 - 160) / 2 and (40 - 100) / 2 both give -30.
TEST_F(GestureTest, TwoStillFingersLiftedAreATwoFingerTap) {
    post({TouchBegin{1, 100, 40}, TouchBegin{2, 160, 100}});
    frames(3);
    post({TouchEnd{1, 100, 40}, TouchEnd{2, 160, 100}});
    frames(1);
    // At half the difference of the start points, first minus second.
    auto two = Gesture::get(Gesture::TWO_FINGER_TAP);
    ASSERT_TRUE(two);
    EXPECT_EQ(std::tuple(two->x, two->y), std::tuple(-30.0, -30.0));
    EXPECT_EQ(marks(Gesture::TWO_FINGER_TAP), Marks(true, true, true));
    EXPECT_EQ(marks(Gesture::TWO_FINGER_TAP), Marks(true, false, true));
    EXPECT_EQ(marks(Gesture::TWO_FINGER_TAP), Marks(false, false, false));
    EXPECT_FALSE(Gesture::check(Gesture::TAP));
    EXPECT_EQ(Gesture::mode, GestureMode::READY);
}

// Finishing a gesture that never began sets only released, for the current frame, and leaves no
// record for get. The zero record it leaves reports a velocity and angle of 0.
TEST_F(GestureTest, FinishingAGestureThatNeverStarted) {
    Gesture::finish(Gesture::PINCH);
    EXPECT_EQ(
        std::tuple(Gesture::check(Gesture::PINCH), Gesture::pressed(Gesture::PINCH), Gesture::released(Gesture::PINCH)),
        Marks(false, false, true));
    EXPECT_FALSE(Gesture::get(Gesture::PINCH));
    frames(1);
    EXPECT_FALSE(Gesture::released(Gesture::PINCH));
    auto& record = *Gesture::gestures.at(Gesture::PINCH);
    EXPECT_EQ(record.get_velocity(), 0);
    EXPECT_EQ(record.get_angle(), 0);
}

// After disable, the lift is not recognised, so the mode stays SINGLE_TOUCH. toString names that
// mode as "GestureMode.SINGLE_TOUCH".
TEST_F(GestureTest, DisablingStopsRecognitionAndKeepsTheState) {
    post({TouchBegin{1, 100, 100}});
    frames(1);
    Gesture::disable();
    post({TouchEnd{1, 100, 100}});
    frames(2);
    EXPECT_FALSE(Gesture::check(Gesture::TAP));
    EXPECT_EQ(Gesture::mode, GestureMode::SINGLE_TOUCH);
    EXPECT_EQ(com::quorvel::utils::toString(*Gesture::mode), "GestureMode.SINGLE_TOUCH");
}

// Touches that the count expects but the map no longer holds leave the recogniser standing.
TEST(GestureTable, StepsSurviveMissingTouches) {
    const struct {
        const char* what;
        GestureMode mode;
        std::vector<Int> present;  // ids with a touch (moved far from where they landed)
        std::vector<Int> order;
        GestureMode after;
    } cases[] = {
        {"single touch, none left", GestureMode::SINGLE_TOUCH, {}, {1, 2}, GestureMode::READY},
        {"single touch, first missing", GestureMode::SINGLE_TOUCH, {3}, {1, 2, 3}, GestureMode::SINGLE_TOUCH},
        {"single move, first missing", GestureMode::SINGLE_MOVE, {3}, {1, 2, 3}, GestureMode::SINGLE_MOVE},
        {"single move, second missing", GestureMode::SINGLE_MOVE, {1, 4}, {1, 2, 3, 4}, GestureMode::SINGLE_MOVE},
        {"multi touch, second missing", GestureMode::MULTI_TOUCH, {1, 4}, {1, 2, 3, 4}, GestureMode::MULTI_TOUCH},
        {"multi touch ending, second missing", GestureMode::MULTI_TOUCH, {1}, {1, 2, 3}, GestureMode::FINISHED},
        {"multi touch ending, none left", GestureMode::MULTI_TOUCH, {}, {1, 2}, GestureMode::READY},
    };
    // Each case resets the statics, forces the mode and a 0.02 s frame, and stores touches only
    // for the listed ids. Each stored touch has moved 50 pixels in x and is 0.1 s old. The touch
    // order also names ids that have no touch. One update must reach the expected mode without
    // reporting any of the listed gesture types.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Input::resetStatics();
        Gesture::resetStatics();
        Gesture::enable();
        Gesture::mode = c.mode;
        QVL::elapsed = 0.02;
        for (Int id : c.present) {
            auto t = std::make_shared<Touch>(id * 10.0, 0, id);
            t->x += 50;
            t->time = 0.1;
            Input::_touches[id] = t;
        }
        Input::_touchOrder = c.order;
        Gesture::update();
        EXPECT_EQ(Gesture::mode, c.after);
        for (Int type :
             {Gesture::TAP, Gesture::DOUBLE_TAP, Gesture::LONG_PRESS, Gesture::TWO_FINGER_TAP, Gesture::PINCH})
            EXPECT_FALSE(Gesture::check(type)) << "type " << type;
    }
}

}  // namespace
