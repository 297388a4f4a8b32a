/*
 * Tests Input's keyboard, named inputs, mouse and enable behaviour through the shared Rig. Each
 * test posts platform events, then `during` runs one frame and returns what a query answered
 * inside the engine update, after the events were delivered and before Input::update ended the
 * frame. Most checks read Input's static fields and methods directly, so the order of posts and
 * frames is what each test depends on. Table tests build one Rig per row, while fixture tests
 * reuse the fixture's own stage across several frames.
 */
#include <string>
#include <tuple>
#include <vector>

#include "engine/Screen.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "platform/system/KeyMap.hpp"
#include "platform/system/KeyboardEvent.hpp"
#include "tests/engine/input/InputFixture.hpp"

using namespace inputtest;
using com::quorvel::QVL;
using com::quorvel::utils::Input;
using com::quorvel::utils::Key;
using platform::SystemEvent;

namespace {

// The three answers one input gives in a single frame; the defaulted equality lets EXPECT_EQ
// compare all three at once.
struct KeyState {
    bool check, pressed, released;
    bool operator==(const KeyState&) const = default;
};
// Lets gtest print a KeyState when an expectation fails.
std::ostream& operator<<(std::ostream& os, const KeyState& s) {
    return os << "{check " << s.check << ", pressed " << s.pressed << ", released " << s.released << "}";
}

// All three reads happen in one probe, so they describe the same frame rather than three
// consecutive ones.
KeyState stateDuringFrame(Rig& rig, const com::quorvel::utils::InputType& input) {
    return rig.during([&] { return KeyState{Input::check(input), Input::pressed(input), Input::released(input)}; });
}

// The member overload forwards with the fixture itself as the Rig, so fixture tests and per-row
// Rigs share one reader.
class InputTest : public InputFixture {
protected:
    KeyState stateDuringFrame(const com::quorvel::utils::InputType& input) { return ::stateDuringFrame(*this, input); }
};

// Events before each frame, and how key A reads during that frame.
struct Step {
    std::vector<SystemEvent> events;
    KeyState a;
};

// Each step's events are posted before its frame, so a step with several events shows how they
// combine. For example, a press and a release in one frame read check false but pressed and
// released both true.
TEST(InputTable, KeysArePressedHeldAndReleasedAcrossFrames) {
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"press, hold, release",
         {{{letter('a')}, {true, true, false}},
          {{}, {true, false, false}},
          {{}, {true, false, false}},
          {{up(65, 'a')}, {false, false, true}},
          {{}, {false, false, false}}}},
        {"press and release within one frame",
         {{{letter('a'), up(65, 'a')}, {false, true, true}}, {{}, {false, false, false}}}},
        {"auto-repeat is one press",
         {{{letter('a'), letter('a'), letter('a')}, {true, true, false}}, {{letter('a')}, {true, false, false}}}},
        {"a release without a press is ignored", {{{up(65, 'a')}, {false, false, false}}}},
        {"release and press again in one frame",
         {{{letter('a')}, {true, true, false}}, {{up(65, 'a'), letter('a')}, {true, true, true}}}},
        {"another key leaves A alone", {{{letter('b')}, {false, false, false}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The Rig lives inside the loop, so each case's stage is destroyed before the next is
        // made; only one may exist at a time.
        Rig rig;
        int frame = 0;
        for (const auto& step : c.steps) {
            // Tags a failure with the step index within the case.
            SCOPED_TRACE(frame++);
            for (const auto& e : step.events) rig.h.post(e);
            EXPECT_EQ(stateDuringFrame(rig, Key::A), step.a);
        }
    }
}

// Key::ANY and any negative code (here −5) both read as "any key".
TEST_F(InputTest, AnyKeyAndNegativeCodes) {
    post({down(Key::LEFT)});
    EXPECT_EQ(stateDuringFrame(Key::ANY), (KeyState{true, true, false}));
    // LEFT is still held, but its press belonged to the previous frame.
    EXPECT_TRUE(during([] { return Input::pressed(-5); }) == false);  // pressed last frame, not this one
    post({down(Key::SPACE), up(Key::LEFT)});
    // SPACE is held and pressed while LEFT is released, so the any-key reading has all three flags
    // true in the same frame.
    EXPECT_EQ(stateDuringFrame(-5), (KeyState{true, true, true}));
    post({up(Key::SPACE)});
    EXPECT_EQ(stateDuringFrame(Key::ANY), (KeyState{false, false, true}));
    EXPECT_EQ(stateDuringFrame(Key::ANY), (KeyState{false, false, false}));
}

// Three letters fill three press slots. Ending the frame resets every slot to −1 and the count to
// 0, but the vector keeps its size. The next press ('D', code 68) lands in slot 0. deliver() hands
// the event over without ending a frame, so the slot is still visible.
TEST_F(InputTest, EndingAFrameKeepsThePressSlots) {
    post({letter('a'), letter('b'), letter('c')});
    frames(1);
    EXPECT_EQ(Input::_press, (std::vector<platform::Int>{-1, -1, -1}));
    EXPECT_EQ(Input::_pressNum, 0);
    post({letter('d')});
    h.deliver();
    EXPECT_EQ(Input::_press, (std::vector<platform::Int>{68, -1, -1}));
}

// The lookup uses both character and key code: keyCode 64 becomes INSERT with charCode 0 but
// NUMPAD_0 with charCode 48. Likewise 266 becomes DELETE with charCode 0, and NUMPAD_DECIMAL with
// 46 or 44.
TEST_F(InputTest, TheCorrectionTableRewritesPlatformCodes) {
    const struct {
        platform::Int charCode, keyCode, code;
    } cases[] = {
        {0, 64, Key::INSERT},
        {0, 65, Key::END},
        {0, 68, Key::LEFT},
        {0, 73, Key::PAGE_UP},
        {0, 266, Key::DELETE},
        {123, 222, 219},
        {125, 187, 221},
        {126, 233, Key::TILDE},
        {0, 80, Key::F1},
        {0, 90, Key::F11},
        {48, 224, Key::DIGIT_0},
        {49, 38, Key::DIGIT_1},
        {57, 231, Key::DIGIT_9},
        {48, 64, Key::NUMPAD_0},
        {57, 73, Key::NUMPAD_9},
        {42, 268, Key::NUMPAD_MULTIPLY},
        {43, 270, Key::NUMPAD_ADD},
        {45, 269, Key::NUMPAD_SUBTRACT},
        {46, 266, Key::NUMPAD_DECIMAL},
        {44, 266, Key::NUMPAD_DECIMAL},
        {47, 267, Key::NUMPAD_DIVIDE},
        // Not in the table: the code passes unchanged.
        {97, 65, Key::A},
        {0, 37, Key::LEFT},
        {0, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.charCode) + "_" + std::to_string(c.keyCode));
        post({platform::KeyDown{c.keyCode, c.charCode}});
        // lastKey and pressed must both report the rewritten code in the same frame.
        EXPECT_EQ(during([&] { return std::tuple(Input::lastKey, Input::pressed(c.code)); }), std::tuple(c.code, true));
        post({platform::KeyUp{c.keyCode, c.charCode}});
        // The matching up event must release the rewritten code, not the platform code.
        EXPECT_TRUE(during([&] { return Input::released(c.code); }));
    }
}

// A key already typed and a full frame set the baseline. A down and up of code 69 with charCode 0
// must then leave lastKey, keyString and every press or release flag as they were.
TEST_F(InputTest, TheIgnoredCodeDoesNothingAtAll) {
    post({letter('x')});
    frames(1);
    post({platform::KeyDown{69, 0}, platform::KeyUp{69, 0}});
    auto seen = during([] {
        return std::tuple(Input::lastKey, Input::keyString, Input::pressed(Key::ANY), Input::released(Key::ANY),
                          Input::pressed(69), Input::pressed(-1));
    });
    EXPECT_EQ(seen, std::tuple(Key::X, std::string("x"), false, false, false, false));
}

// What the keyboard of this platform can report must never be rewritten into another key.
TEST_F(InputTest, KeysFromThePlatformPassTheCorrectionUnchanged) {
    // Strokes with keyCode 0 are skipped. Every other stroke must leave Input::keyCode with the
    // code KeyMap produced. ASSERT_EQ returns at the first mismatch instead of reporting
    // thousands.
    for (platform::Int scancode = 0; scancode < 300; ++scancode)
        for (platform::Int keycode : {0, 0x61, 0x6D, 0x7A, 0x2C, 0x26, 0x430})  // a m z , & and a Cyrillic letter
            for (bool shift : {false, true})
                for (bool caps : {false, true}) {
                    auto stroke = platform::KeyMap::translate(scancode, keycode, shift, caps);
                    if (stroke.keyCode == 0) continue;
                    platform::KeyboardEvent e(platform::KeyboardEvent::KEY_DOWN, stroke.charCode, stroke.keyCode,
                                              shift);
                    ASSERT_EQ(Input::keyCode(e), stroke.keyCode) << "scancode " << scancode << " keycode " << keycode;
                }
}

// Each row gets a fresh Rig, so keyString starts empty. As the rows show, caps lock only acts
// while held, and shift reverses it. Keys outside letters, digits and blanks add nothing, and each
// auto-repeat down types again.
TEST(InputTable, TypedText) {
    const struct {
        const char* what;
        std::vector<SystemEvent> events;
        std::string text;
    } cases[] = {
        {"letters, digits and blanks", {letter('h'), letter('i'), down(32, 32), down(49, 49), down(50, 50)}, "hi 12"},
        {"shift gives upper case", {letter('a', true), letter('b')}, "Ab"},
        {"caps lock held gives upper case", {down(Key::CAPS_LOCK), letter('a')}, "A"},
        {"shift with caps lock held gives lower case", {down(Key::CAPS_LOCK), letter('a', true)}, "a"},
        {"caps lock let go", {down(Key::CAPS_LOCK), up(Key::CAPS_LOCK), letter('a')}, "a"},
        {"other keys type nothing", {down(Key::LEFT), down(Key::F1), down(Key::NUMPAD_1, '1'), down(Key::TILDE)}, ""},
        {"backspace deletes", {letter('a'), letter('b'), down(Key::BACKSPACE)}, "a"},
        {"backspace on nothing", {down(Key::BACKSPACE), up(Key::BACKSPACE), down(Key::BACKSPACE)}, ""},
        {"auto-repeat types again", {letter('z'), letter('z'), letter('z')}, "zzz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (const auto& e : c.events) rig.h.post(e);
        EXPECT_EQ(rig.during([] { return Input::keyString; }), c.text);
    }
}

// Backspace removes text, yet it still counts as a press and as the last key.
TEST_F(InputTest, BackspaceIsStillAPress) {
    post({down(Key::BACKSPACE)});
    EXPECT_EQ(during([] { return std::tuple(Input::pressed(Key::BACKSPACE), Input::keyString, Input::lastKey); }),
              std::tuple(true, std::string(), Key::BACKSPACE));
}

// 150 presses, each with its up, in one frame: only the last 101 characters, typed.substr(49),
// remain.
TEST_F(InputTest, TypedTextKeepsTheNewest101Characters) {
    std::string typed;
    for (int i = 0; i < 150; ++i) {
        char c = static_cast<char>('a' + i % 26);
        typed += c;
        h.post(letter(c));
        h.post(up(c - 'a' + 'A', c));
    }
    frames(1);
    EXPECT_EQ(Input::keyString.size(), 101u);
    EXPECT_EQ(Input::keyString, typed.substr(typed.size() - 101));
}

// A name binds a list of codes and reads as any of them. The same binding is reached through a C
// string, std::string or InputType::fromLeft. For each arrow, the down frame reads pressed, the
// next frame held, and the up frame released.
TEST_F(InputTest, NamedInputs) {
    Input::define("arrows", {39, 37, 40, 38});
    EXPECT_FALSE(during([] { return Input::check("arrows"); }));
    for (platform::Int arrow : {37, 38, 39, 40}) {
        SCOPED_TRACE(arrow);
        post({down(arrow)});
        EXPECT_EQ(stateDuringFrame("arrows"), (KeyState{true, true, false}));
        EXPECT_EQ(stateDuringFrame(std::string("arrows")), (KeyState{true, false, false}));
        post({up(arrow)});
        EXPECT_EQ(stateDuringFrame(com::quorvel::utils::InputType::fromLeft("arrows")), (KeyState{false, false, true}));
    }
    post({down(Key::SPACE)});
    // SPACE is outside the binding, and an undefined name reads all false rather than failing.
    EXPECT_EQ(stateDuringFrame("arrows"), (KeyState{false, false, false}));
    EXPECT_EQ(stateDuringFrame("never defined"), (KeyState{false, false, false}));

    // A new binding replaces the old; a negative code in it stands for any key.
    Input::define("arrows", {Key::A});
    // LEFT is no longer bound after the redefinition, so holding it leaves "arrows" false.
    post({down(Key::LEFT)});
    EXPECT_EQ(stateDuringFrame("arrows"), (KeyState{false, false, false}));
    Input::define("anything", {Key::A, -1});
    // LEFT and SPACE are still held from earlier frames, so the −1 entry reads check true, but
    // pressed is false.
    EXPECT_EQ(stateDuringFrame("anything"), (KeyState{true, false, false}));
}

TEST_F(InputTest, InputTypeHoldsANameOrACode) {
    using com::quorvel::utils::InputType;
    // Index 1 of the variant holds a code and index 0 holds a name.
    EXPECT_EQ(InputType(Key::V).get_type().index(), 1u);
    EXPECT_EQ(std::get<1>(InputType::fromRight(86).get_type()), 86);
    EXPECT_EQ(std::get<0>(InputType("jump").get_type()), "jump");
    EXPECT_EQ(InputType::_new(InputType::Either(std::in_place_index<0>, "x")).get_type().index(), 0u);
}

// The three buttons behave alike; each row names one button's events and flags.
struct Button {
    // Pointers into Input's static flags let one loop check every button.
    const char* name;
    platform::MouseButton button;
    bool *down, *up, *pressed, *released;
};
const Button kButtons[] = {
    {"left", platform::MouseButton::LEFT, &Input::mouseDown, &Input::mouseUp, &Input::mousePressed,
     &Input::mouseReleased},
    {"middle", platform::MouseButton::MIDDLE, &Input::middleMouseDown, &Input::middleMouseUp,
     &Input::middleMousePressed, &Input::middleMouseReleased},
    {"right", platform::MouseButton::RIGHT, &Input::rightMouseDown, &Input::rightMouseUp, &Input::rightMousePressed,
     &Input::rightMouseReleased},
};

// down and up are levels, while pressed and released last one frame. A second down while the
// button is held adds no press. A release without a press still sets released. A down and an up in
// one frame set both edges and leave the button up.
TEST(InputTable, MouseButtons) {
    using Flags = std::tuple<bool, bool, bool, bool>;  // down, up, pressed, released
    for (const auto& b : kButtons) {
        SCOPED_TRACE(b.name);
        Rig rig;
        auto post = [&](platform::SystemEvent e) { rig.h.post(e); };
        // All four flags are read in the same probe and frame.
        auto flags = [&] { return rig.during([&] { return Flags{*b.down, *b.up, *b.pressed, *b.released}; }); };
        EXPECT_EQ(flags(), Flags(false, false, false, false));  // up reads false until the first release
        post(platform::MouseButtonDown{b.button});
        EXPECT_EQ(flags(), Flags(true, false, true, false));
        post(platform::MouseButtonDown{b.button});  // already down: no second press
        EXPECT_EQ(flags(), Flags(true, false, false, false));
        post(platform::MouseButtonUp{b.button});
        EXPECT_EQ(flags(), Flags(false, true, false, true));
        EXPECT_EQ(flags(), Flags(false, true, false, false));
        post(platform::MouseButtonUp{b.button});  // a release without a press still counts
        EXPECT_EQ(flags(), Flags(false, true, false, true));
        post(platform::MouseButtonDown{b.button});
        post(platform::MouseButtonUp{b.button});
        EXPECT_EQ(flags(), Flags(false, true, true, true));
        // The other buttons' flags stay as they were.
        EXPECT_EQ(rig.during([&] {
            // Adding the bools counts the set flags: only the tested button's up may be set, so
            // the expected totals are 0 and 1.
            int downs = Input::mouseDown + Input::middleMouseDown + Input::rightMouseDown;
            int ups = Input::mouseUp + Input::middleMouseUp + Input::rightMouseUp;
            return std::tuple(downs, ups);
        }),
                  std::tuple(0, 1));
    }
}

// Each read empties the delta, and frames alone do not clear it. Two events before a read keep
// only the later one, −2, not the sum 1.
TEST_F(InputTest, WheelDeltaGoesToTheFirstReaderOnly) {
    EXPECT_EQ(during([] { return Input::get_mouseWheelDelta(); }), 0);
    post({platform::MouseWheel{3}, platform::MouseWheel{-2}});
    frames(3);  // frames do not clear an unread delta
    EXPECT_TRUE(Input::mouseWheel);
    EXPECT_EQ(during([] {
                  return std::vector{Input::get_mouseWheelDelta(), Input::get_mouseWheelDelta()};
              }),
              (std::vector{-2, 0}));
    post({platform::MouseWheel{1}});
    EXPECT_EQ(during([] { return Input::get_mouseWheelDelta(); }), 1);
}

TEST_F(InputTest, MouseOnTheStageIsMeasuredFromTheScreen) {
    // Fractional positions truncate: 100.7 and 50.2 read as 100 and 50.
    post({platform::MouseMoved{100.7, 50.2}});
    EXPECT_EQ(during([] { return std::tuple(Input::get_mouseStageX(), Input::get_mouseStageY()); }),
              std::tuple(100, 50));
    QVL::screen->set_x(30);
    QVL::screen->set_y(-10);
    // Stage position is the mouse minus the screen offset: 100 − 30 = 70 and 50 − (−10) = 60.
    EXPECT_EQ(during([] { return std::tuple(Input::get_mouseStageX(), Input::get_mouseStageY()); }),
              std::tuple(70, 60));
}

class ScaledInputTest : public InputFixture {
protected:
    // A 640 × 360 game on the 1280 × 720 stage, so the full scale is 2.
    ScaledInputTest() : InputFixture(640, 360) {}
};

TEST_F(ScaledInputTest, MouseOverTheScreenIsInGamePixels) {
    post({platform::MouseMoved{301, 201}});
    // 301 / 2 and 201 / 2 truncate to 150 and 100.
    EXPECT_EQ(during([] { return std::tuple(Input::get_mouseX(), Input::get_mouseY()); }), std::tuple(150, 100));
}

TEST_F(InputTest, EnablingTwiceRegistersNothingMore) {
    EXPECT_TRUE(Input::enabled());
    Input::enable();
    post({letter('a')});
    frames(1);
    // A second listener would deliver the key twice and give "aa".
    EXPECT_EQ(Input::keyString, "a");  // one listener: one character
}

// The Harness is built without an engine or stage, so enable leaves Input disabled and fills no
// correction table.
TEST(InputWithoutStage, EnableWaitsForAStage) {
    harness::Harness h;
    Input::enable();
    EXPECT_FALSE(Input::enabled());
    EXPECT_TRUE(Input::_nativeCorrection.empty());
}

}  // namespace
