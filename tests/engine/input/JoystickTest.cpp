/*
 * Tests Input's joystick pads. Input::joystick(device) hands out one shared pad per device id.
 * Posted JoyButton, Axis, Hat and Ball events feed that pad, and frames move button states from
 * pressed to held and from released to off. Axes pass through a dead zone. A pad counts as
 * connected only while less than three seconds of engine time have passed since its last event.
 */
#include <tuple>

#include "engine/input/Input.hpp"
#include "engine/input/Joystick.hpp"
#include "tests/engine/input/InputFixture.hpp"

using namespace inputtest;
using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::JoyButtonState;
using com::quorvel::utils::Joystick;
using platform::JoyAxisMoved;
using platform::JoyBallMoved;
using platform::JoyButtonDown;
using platform::JoyButtonUp;
using platform::JoyHatMoved;

namespace {

class JoystickTest : public InputFixture {
protected:
    // pressed, check, released of one button, during the next frame.
    std::tuple<bool, bool, bool> button(Int device, Int id) {
        // Reads the three flags in one probe, so they describe a single frame.
        return during([&] {
            auto pad = Input::joystick(device);
            return std::tuple(pad->pressed(id), pad->check(id), pad->released(id));
        });
    }
};

TEST_F(JoystickTest, ButtonsLiveThroughFourStates) {
    using S = std::tuple<bool, bool, bool>;  // pressed, check, released
    post({JoyButtonDown{0, 3}});
    EXPECT_EQ(button(0, 3), S(true, true, false));
    EXPECT_EQ(button(0, 3), S(false, true, false));
    EXPECT_EQ(button(0, 3), S(false, true, false));
    post({JoyButtonUp{0, 3}});
    EXPECT_EQ(button(0, 3), S(false, false, true));
    EXPECT_EQ(button(0, 3), S(false, false, false));
    // After the frame that showed the release, the stored state is BUTTON_OFF.
    EXPECT_EQ(Input::joystick(0)->buttons.at(3), JoyButtonState::BUTTON_OFF);

    // Down and up between two frames: the up overwrites the press.
    post({JoyButtonDown{0, 4}, JoyButtonUp{0, 4}});
    // The up delivered in the same batch leaves only released in that frame.
    EXPECT_EQ(button(0, 4), S(false, false, true));
    // A button that never reported reads as up, and other pads are separate.
    EXPECT_EQ(button(0, 9), S(false, false, false));
    post({JoyButtonDown{1, 3}});
    // Pad 1's press leaves pad 0's button 3 untouched.
    EXPECT_EQ(button(0, 3), S(false, false, false));
}

TEST_F(JoystickTest, AnyButton) {
    // The pad is fetched before any events and still sees them later, since the same object is
    // returned each time.
    auto pad = Input::joystick(2);
    EXPECT_FALSE(pad->pressed());
    EXPECT_FALSE(pad->check());
    EXPECT_FALSE(pad->released());
    post({JoyButtonDown{2, 0}, JoyButtonDown{2, 5}, JoyButtonUp{2, 0}});
    // Button 0 was pressed and released while button 5 stays down, so the no-argument checks read
    // pressed, held and released together. The next frame keeps only held.
    EXPECT_EQ(during([&] { return std::tuple(pad->pressed(), pad->check(), pad->released()); }),
              std::tuple(true, true, true));
    EXPECT_EQ(during([&] { return std::tuple(pad->pressed(), pad->check(), pad->released()); }),
              std::tuple(false, true, false));
}

TEST_F(JoystickTest, AxesReadThroughTheDeadZone) {
    post({JoyAxisMoved{0, {0.1, -0.15, 0.5, -0.1499, 1}}});
    const struct {
        Int index;
        Float value;
    } cases[] = {{0, 0}, {1, -0.15}, {2, 0.5}, {3, 0}, {4, 1}, {5, 0}, {-1, 0}, {100, 0}};
    auto pad = Input::joystick(0);
    frames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(pad->getAxis(c.index), c.value);
    }
    // The array is kept as delivered; frames do not touch it.
    frames(3);
    EXPECT_EQ(pad->axis, (std::vector<Float>{0.1, -0.15, 0.5, -0.1499, 1}));
    // A shorter array replaces the old one whole, so index 2 now reads 0.
    post({JoyAxisMoved{0, {0.3, 0.2}}});
    frames(1);
    EXPECT_EQ(pad->getAxis(1), 0.2);
    EXPECT_EQ(pad->getAxis(2), 0);
}

TEST_F(JoystickTest, HatAndBallDropSmallValues) {
    // 0.1 and −0.14 drop to 0, while −1 and 0.15 stay.
    post({JoyHatMoved{0, 0, 0.1, -1}, JoyBallMoved{1, 0, -0.14, 0.15}});
    frames(1);
    EXPECT_EQ(Input::joystick(0)->hat, platform::Point(0, -1));
    EXPECT_EQ(Input::joystick(1)->ball, platform::Point(0, 0.15));
}

TEST_F(JoystickTest, APadCountsAsConnectedForThreeSecondsAfterItsLastEvent) {
    EXPECT_EQ(Input::get_joysticks(), 0);
    // A pad that is only asked for counts as neither connected nor part of get_joysticks.
    auto idle = Input::joystick(5);  // asked for, never heard from
    EXPECT_FALSE(idle->get_connected());
    post({JoyAxisMoved{0, {0, 0}}, JoyButtonDown{1, 0}});
    frames(1, 33);
    EXPECT_EQ(Input::get_joysticks(), 2);
    frames(88, 33);  // 2.97 s since the events
    EXPECT_EQ(Input::get_joysticks(), 2);
    post({JoyHatMoved{1, 0, 1, 0}});  // any event restarts the time-out
    // Pad 0 has now gone 92 frames × 33 ms ≈ 3.04 s without an event, while pad 1's hat event
    // restarted its time-out.
    frames(3, 33);
    EXPECT_EQ(Input::get_joysticks(), 1);
    EXPECT_FALSE(Input::joystick(0)->get_connected());
    EXPECT_TRUE(Input::joystick(1)->get_connected());
    // The time-out keeps falling; the next event of any kind reconnects.
    frames(100, 33);
    EXPECT_LT(Input::joystick(0)->_timeout, -3);
    post({JoyButtonUp{0, 0}});
    frames(1, 33);
    EXPECT_TRUE(Input::joystick(0)->get_connected());
}

TEST_F(JoystickTest, ConnectedSetterAndIdentity) {
    auto pad = Input::joystick(7);
    EXPECT_EQ(Input::joystick(7), pad);
    // Setting connected puts the time-out at 3.0 and returns true; clearing it sets 0 and returns
    // false.
    EXPECT_TRUE(pad->set_connected(true));
    EXPECT_EQ(pad->_timeout, 3.0);
    EXPECT_FALSE(pad->set_connected(false));
    EXPECT_EQ(pad->_timeout, 0);
    EXPECT_FALSE(pad->get_connected());
}

TEST_F(JoystickTest, TheTimeOutFollowsEngineTimeNotTheClock) {
    post({JoyButtonDown{0, 0}});
    frames(1);
    // 400 frames of 20 ms would be 8 s of wall time, but with rate 0 the engine time stays still
    // and the pad stays connected.
    QVL::rate = 0;  // frames go by, engine time stands still
    frames(400);
    EXPECT_TRUE(Input::joystick(0)->get_connected());
}

}  // namespace
