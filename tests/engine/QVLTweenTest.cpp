/*
 * Tests QVL::tween and QVL::alarm. By default a tween is a OneShot on the global QVL::tweener,
 * while a target that is itself a Tweener keeps the tween in its own list. Options can override
 * the type, completion callback, ease and tweener. A delay puts an alarm on the global tweener,
 * and the alarm starts the real tween only when it completes. Statics are reset around every test
 * and elapsed is fixed at 0.5, so each updateTweens call advances half a second.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Alarm.hpp"
#include "engine/Ease.hpp"
#include "engine/MultiVarTween.hpp"
#include "engine/QVL.hpp"
#include "engine/TweenEvent.hpp"
#include "engine/Tweener.hpp"
#include "tests/engine/TweenTarget.hpp"
#include "tests/harness/Harness.hpp"

using namespace com::quorvel;
using tests::TweenTarget;
using tweens::TweenEvent;
using tweens::misc::MultiVarTween;
using Values = MultiVarTween::Values;

namespace {

// A Reflective object that is not a Tweener: its tweens go to QVL::tweener.
class Plain : public Reflective {
public:
    // Exposes only the field "x": other names read as nullopt and writes to them answer false.
    Float x = 0;
    std::optional<Float> getField(std::string_view name, Access) override {
        if (name == "x") return x;
        return std::nullopt;
    }
    bool setField(std::string_view name, Float value, Access) override {
        if (name != "x") return false;
        x = value;
        return true;
    }
};

class QVLTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::Harness::resetStatics();
        // With 0.5 seconds per update, a 1-second tween needs exactly two updateTweens calls.
        QVL::elapsed = 0.5;
    }
    void TearDown() override { harness::Harness::resetStatics(); }
};

TEST_F(QVLTweenTest, TweenDefaultsToAOneShotOnTheGlobalTweener) {
    auto plain = std::make_shared<Plain>();
    plain->x = 10;
    // Trace: x goes from 10 to 30 over 1 second; one update gives 20 and the second gives 30,
    // after which the OneShot leaves the tweener.
    auto t = QVL::tween(plain, Values{{"x", 30}}, 1);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->active);
    EXPECT_TRUE(QVL::tweener->get_hasTween());
    QVL::tweener->updateTweens();
    EXPECT_EQ(plain->x, 20);
    QVL::tweener->updateTweens();
    EXPECT_EQ(plain->x, 30);
    EXPECT_FALSE(QVL::tweener->get_hasTween());
}

TEST_F(QVLTweenTest, TweenOnATweenerObjectUsesItsOwnList) {
    auto target = std::make_shared<TweenTarget>();
    auto t = QVL::tween(target, Values{{"x", 30}}, 1);
    EXPECT_TRUE(target->get_hasTween());
    EXPECT_FALSE(QVL::tweener->get_hasTween());
    // The global tweener throws when asked to remove a tween it does not hold.
    EXPECT_THROW(QVL::tweener->removeTween(t), platform::Error);
    target->updateTweens();
    // One half-second update brings x halfway to 30.
    EXPECT_EQ(target->x, 15);
}

TEST_F(QVLTweenTest, OptionsOverrideTypeCallbackEaseAndTweener) {
    auto target = std::make_shared<TweenTarget>();
    auto other = std::make_shared<Tweener>();
    int completions = 0;
    auto options = std::make_shared<TweenOptions>();
    options->type = TweenType::Persist;
    options->complete = [&](TweenEvent&) { ++completions; };
    options->ease = &utils::Ease::quadIn;
    options->tweener = other;
    // Duration 2 and elapsed 0.5 give t = 0.25; quadIn squares that to 0.0625, so x becomes 100 *
    // 0.0625 = 6.25 after the first update and 100 after four.
    auto t = QVL::tween(target, Values{{"x", 100}}, 2, options);
    EXPECT_FALSE(target->get_hasTween());
    other->updateTweens();
    EXPECT_EQ(target->x, 6.25);
    for (int i = 0; i < 3; ++i) other->updateTweens();
    EXPECT_EQ(target->x, 100);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(other->get_hasTween());  // Persist stays
}

TEST_F(QVLTweenTest, ADelayedTweenAnswersNoneConsumesTheDelayAndStartsWhenTheAlarmCompletes) {
    auto target = std::make_shared<TweenTarget>();
    target->x = 10;
    int completions = 0;
    auto options = std::make_shared<TweenOptions>();
    options->delay = 1;
    options->complete = [&](TweenEvent&) { ++completions; };
    // A delayed tween answers nullptr, clears delay from the options and waits as an alarm on the
    // global tweener.
    EXPECT_EQ(QVL::tween(target, Values{{"x", 30}}, 1, options), nullptr);
    EXPECT_FALSE(options->delay.has_value());
    EXPECT_TRUE(QVL::tweener->get_hasTween());  // the alarm
    EXPECT_FALSE(target->get_hasTween());

    QVL::tweener->updateTweens();
    EXPECT_FALSE(target->get_hasTween());
    // The alarm completes on this second half-second update; the tween then reads x = 20 as its
    // start, so it runs 20, 25, 30.
    target->x = 20;  // the start value is read when the tween starts, not when it was asked for
    QVL::tweener->updateTweens();
    EXPECT_FALSE(QVL::tweener->get_hasTween());  // the OneShot alarm has left
    EXPECT_TRUE(target->get_hasTween());
    EXPECT_EQ(target->x, 20);

    target->updateTweens();
    EXPECT_EQ(target->x, 25);
    target->updateTweens();
    EXPECT_EQ(target->x, 30);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(target->get_hasTween());
}

TEST_F(QVLTweenTest, ADelayedTweenRunsThroughTheEngineLoop) {
    harness::Harness h;
    auto engine = h.engine(0, 0, 60, true);
    auto target = std::make_shared<TweenTarget>();
    auto options = std::make_shared<TweenOptions>();
    // Trace: three steps of delay keep x at 0, then x rises by 4 / 4 = 1 per step and holds at 4.
    options->delay = 3;  // steps, in fixed-step mode
    options->tweener = QVL::tweener;
    QVL::tween(target, Values{{"x", 4}}, 4, options);
    std::vector<Float> xs;
    for (int i = 0; i < 8; ++i) {
        h.advance(17);  // one step of 1000/60 ms at a time
        xs.push_back(target->x);
    }
    EXPECT_EQ(xs, (std::vector<Float>{0, 0, 0, 1, 2, 3, 4, 4}));
}

TEST_F(QVLTweenTest, AlarmDefaultsToAOneShotOnTheGlobalTweener) {
    int calls = 0;
    // A 1-second alarm fires "finish" once, after two half-second updates, and then leaves as a
    // OneShot.
    auto a = QVL::alarm(1, [&](TweenEvent& e) {
        EXPECT_EQ(e.type, "finish");
        ++calls;
    });
    EXPECT_TRUE(a->active);
    QVL::tweener->updateTweens();
    QVL::tweener->updateTweens();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QVL::tweener->get_hasTween());
}

TEST_F(QVLTweenTest, AlarmTakesATypeAndATweener) {
    auto own = std::make_shared<Tweener>();
    int calls = 0;
    // A Looping alarm of 0.5 seconds fires on every half-second update, so three updates give
    // three calls. It stays active and only on its own tweener.
    auto a = QVL::alarm(
        0.5, [&](TweenEvent&) { ++calls; }, TweenType::Looping, own);
    for (int i = 0; i < 3; ++i) own->updateTweens();
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(a->active);
    EXPECT_FALSE(QVL::tweener->get_hasTween());
}

TEST_F(QVLTweenTest, AnAlarmOfZeroDelayFinishesAtOnceAndStaysInactiveInItsTweener) {
    int calls = 0;
    // A zero delay fires inside alarm() itself. The alarm remains in the tweener, inactive and
    // with its listener, and a later update does not fire it again.
    auto a = QVL::alarm(0, [&](TweenEvent&) { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(a->active);
    EXPECT_TRUE(QVL::tweener->get_hasTween());
    EXPECT_TRUE(a->hasEventListener("finish"));
    QVL::tweener->updateTweens();
    EXPECT_EQ(calls, 1);
}

}  // namespace
