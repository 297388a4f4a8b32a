/*
 * Checks the tween library in two parts: easing functions at fixed inputs, then tweens and timers
 * driven by a harness clock. Knob is the target, reached by field name through getField and
 * setField, so that each write and each rounding to an integer can be seen. Each fixture test
 * moves time only through at(), which advances the harness clock and then calls Tempo::update with
 * Tempo's own reading of that clock. TearDown resets Tempo's statics so that no actuator left over
 * from one test runs in the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "game/tempo/Tempo.hpp"
#include "platform/core/Point.hpp"
#include "tests/harness/Harness.hpp"

using tempo::Actuator;
using tempo::Cubic;
using tempo::Elastic;
using tempo::Expo;
using tempo::Quad;
using tempo::Tempo;

namespace {

// A target reached by name whose writes are recorded; `whole` is stored as an integer, as a
// character's rotation is.
class Knob : public com::quorvel::Reflective {
public:
    platform::Float alpha = 1;
    platform::Float scale = 0;
    // Starts at -3 so that a swing to 3 and back crosses zero both ways; setField stores it
    // through toInt.
    platform::Int whole = -3;
    // Each setField call appends its name here, even an unknown name, for which it then returns
    // false.
    std::vector<std::string> writes;

    std::optional<platform::Float> getField(std::string_view name, com::quorvel::Access) override {
        if (name == "alpha") return alpha;
        if (name == "scale") return scale;
        if (name == "whole") return whole;
        // An unknown name gives no value.
        return std::nullopt;
    }
    bool setField(std::string_view name, platform::Float value, com::quorvel::Access) override {
        writes.emplace_back(name);
        if (name == "alpha")
            alpha = value;
        else if (name == "scale")
            scale = value;
        else if (name == "whole")
            whole = platform::toInt(value);
        else
            return false;
        return true;
    }
};

class TempoTest : public ::testing::Test {
protected:
    harness::Harness h;
    void TearDown() override { Tempo::resetStatics(); }
    // Seconds of the library's clock after the harness clock moved by ms.
    void at(platform::Int ms) {
        h.advance(ms);
        Tempo::update(Tempo::now());
    }
};

TEST(TempoEasing, PublishedEquationsAtTheirKeyPoints) {
    struct Case {
        const char* name;
        tempo::Easing ease;
        double t, expected;
    };
    // Worked values: Quad in gives 0.5² = 0.25; Cubic inOut gives 4·0.25³ = 0.0625 and 1 − 0.5³/2
    // = 0.9375; Expo out gives 1 − 2^(−10·0.1) = 0.5.
    const Case cases[] = {
        {"Quad.easeIn", Quad::easeIn, 0.5, 0.25},
        {"Quad.easeOut", Quad::easeOut, 0.5, 0.75},
        {"Cubic.easeInOut low", Cubic::easeInOut, 0.25, 0.0625},
        {"Cubic.easeInOut high", Cubic::easeInOut, 0.75, 0.9375},
        {"Expo.easeOut", Expo::easeOut, 0.1, 0.5},
        {"Expo.easeOut end", Expo::easeOut, 1, 1},
        {"Elastic.easeOut start", Elastic::easeOut, 0, 0},
        {"Elastic.easeOut end", Elastic::easeOut, 1, 1},
        {"Elastic.easeIn end", Elastic::easeIn, 1, 1},
        // The first crest overshoots by 2^-2; its mirror image dips below the start.
        {"Elastic.easeOut crest", Elastic::easeOut, 0.2, 1.25},
        {"Elastic.easeIn dip", Elastic::easeIn, 0.8, -0.25},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.ease(c.t), c.expected, 1e-9) << c.name;
}

TEST_F(TempoTest, TweenMovesFromStartValueToEndThroughProperties) {
    auto knob = std::make_shared<Knob>();
    knob->alpha = 0.2;
    bool done = false;
    Tempo::tween(knob, 1, {{"alpha", 1}})->ease(Quad::easeIn)->onComplete([&] { done = true; });
    at(500);
    // Half time under Quad in gives 0.25 of the 0.8 span: 0.2 + 0.2 = 0.4.
    EXPECT_NEAR(knob->alpha, 0.2 + 0.8 * 0.25, 1e-9);
    EXPECT_FALSE(done);
    at(500);
    EXPECT_DOUBLE_EQ(knob->alpha, 1);
    EXPECT_TRUE(done);
    // A finished tween does not stay in the count.
    EXPECT_EQ(Tempo::count(), 0);
}

TEST_F(TempoTest, DefaultEasingIsExpoOut) {
    auto knob = std::make_shared<Knob>();
    knob->alpha = 0;
    Tempo::tween(knob, 1, {{"alpha", 1}});
    at(100);
    // 0.1 s into a 1 s tween gives Expo out's 0.5, the same value as in the easing table.
    EXPECT_NEAR(knob->alpha, 0.5, 1e-9);
}

TEST_F(TempoTest, DelayReadsTheStartValueWhenTheTweenStarts) {
    auto camera = std::make_shared<platform::Point>(0, 0);
    // Nothing moves during the 0.5 s delay, and the start value is read only when the delay ends.
    Tempo::tween(camera, 1, {{"y", -100}})->delay(0.5)->ease(Quad::easeIn);
    at(400);
    EXPECT_EQ(camera->y, 0);
    camera->y = -50;  // moved by someone else before the start
    at(600);          // 0.5 s into the pass
    // The tween starts at -50, so the span is -50; Quad in at 0.5 gives 0.25 of it, so y is -62.5.
    EXPECT_NEAR(camera->y, -50 + (-50) * 0.25, 1e-9);
    at(500);
    EXPECT_EQ(camera->y, -100);
}

TEST_F(TempoTest, RepeatWithReflectSwingsOutAndBackWritingWholeNumbers) {
    auto knob = std::make_shared<Knob>();
    int completions = 0;
    // With one reflected repeat the tween runs 0.35 s out and 0.35 s back, 0.7 s in all; the
    // twenty 35 ms steps cover that exactly, and the completion comes once, after the return.
    Tempo::tween(knob, 0.35, {{"whole", 3}})->repeat(1)->reflect()->ease(Cubic::easeInOut)->onComplete([&] {
        ++completions;
    });
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        at(35);
        seen.push_back(knob->whole);
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(knob->whole, -3);  // back where the swing started
    EXPECT_EQ(seen[9], 3);       // the turn, at 0.35 s
    for (int v : seen) {
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
    }
}

TEST_F(TempoTest, OnCompletePassesItsParameters) {
    std::vector<int> got;
    // The extra argument to onComplete reaches the callback; the timer fires at 20 ms, not at 10.
    Tempo::timer(0.02)->onComplete([&](int idea) { got.push_back(idea); }, 7);
    at(10);
    EXPECT_TRUE(got.empty());
    at(10);
    EXPECT_EQ(got, std::vector<int>{7});
}

TEST_F(TempoTest, StopLeavesValuesWhereTheyStandAndRunsCompletionsOnce) {
    auto knob = std::make_shared<Knob>();
    knob->alpha = 0;
    int completions = 0, other = 0;
    Tempo::tween(knob, 1, {{"alpha", 1}})->ease(Quad::easeIn)->onComplete([&] { ++completions; });
    Tempo::timer(0.1)->onComplete([&] { ++other; });  // a timer has no target: stop leaves it
    at(500);
    // At 0.5 s Quad in stands at 0.25; stop runs the completion at once, and the 100 ms timer has
    // already fired during the first step.
    Tempo::stop(knob);
    EXPECT_NEAR(knob->alpha, 0.25, 1e-9);
    EXPECT_EQ(completions, 1);
    at(1000);
    EXPECT_NEAR(knob->alpha, 0.25, 1e-9);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(TempoTest, OverwriteTakesTheSamePropertiesFromOlderTweens) {
    auto knob = std::make_shared<Knob>();
    knob->alpha = 0;
    int firstDone = 0;
    Tempo::tween(knob, 1, {{"alpha", 1}, {"scale", 2}})->ease(Quad::easeIn)->onComplete([&] { ++firstDone; });
    at(500);
    // The new tween takes alpha away from the first one, which keeps scale and still ends at 1 s.
    Tempo::tween(knob, 1, {{"alpha", 0}})->ease(Quad::easeIn);
    at(1000);
    EXPECT_EQ(knob->alpha, 0);  // the newer tween owns alpha
    EXPECT_EQ(knob->scale, 2);  // the older one kept scale and ran to its end
    EXPECT_EQ(firstDone, 1);
}

TEST_F(TempoTest, ATweenLeftWithNoPropertyEndsWithoutCompleting) {
    auto knob = std::make_shared<Knob>();
    int firstDone = 0;
    Tempo::tween(knob, 1, {{"alpha", 0}})->onComplete([&] { ++firstDone; });
    // The second tween takes the first one's only property, so the first is left with nothing to
    // move.
    Tempo::tween(knob, 1, {{"alpha", 1}});
    at(2000);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(knob->alpha, 1);
}

TEST_F(TempoTest, AGoneTargetIsSkipped) {
    auto knob = std::make_shared<Knob>();
    bool done = false;
    Tempo::tween(knob, 1, {{"alpha", 0}})->onComplete([&] { done = true; });
    // Dropping the last owner: the test expects Tempo not to keep the target alive, and to drop
    // its tween without completing it.
    knob.reset();
    at(2000);
    EXPECT_FALSE(done);
    EXPECT_EQ(Tempo::count(), 0);
}

TEST_F(TempoTest, CompletionMayStartAndStopActuators) {
    auto knob = std::make_shared<Knob>();
    std::vector<std::string> order;
    Tempo::timer(0.1)->onComplete([&] {
        order.push_back("first");
        Tempo::timer(0.1)->onComplete([&] { order.push_back("second"); });
        Tempo::stop(knob);
    });
    Tempo::tween(knob, 5, {{"alpha", 0}})->onComplete([&] { order.push_back("stopped"); });
    // At 100 ms the timer fires, starts a second timer and stops the tween, whose completion runs
    // inside that call; the second timer fires at 200 ms.
    at(100);
    at(100);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "stopped", "second"}));
}

// The library runs on the stage's frame event by wall-clock time, also while the engine is paused.
TEST_F(TempoTest, AdvancesOnFramesWhileTheEngineIsPaused) {
    auto engine = h.engine();
    engine->paused = true;
    bool done = false;
    Tempo::timer(0.25)->onComplete([&] { done = true; });
    // Each frame moves the clock 100 ms, so 0.25 s is passed only on the third frame.
    h.frame(100);
    h.frame(100);
    EXPECT_FALSE(done);
    h.frame(100);
    EXPECT_TRUE(done);
}

}  // namespace
