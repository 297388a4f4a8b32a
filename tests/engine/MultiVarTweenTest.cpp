/*
 * Drives MultiVarTween through a Tweener: tween() records each named property's current value and
 * its end, and each updateTweens advances progress by QVL::elapsed over the duration and writes
 * the eased values back through the target. Values are read through accessors where the target has
 * them, so derived properties move their backing fields. The fixture resets statics around each
 * test and fixes elapsed at 0.5, so a duration of 2 takes four updates. Alarm, a tween that only
 * counts time, is checked at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Alarm.hpp"
#include "engine/MultiVarTween.hpp"
#include "engine/QVL.hpp"
#include "engine/TweenEvent.hpp"
#include "engine/Tweener.hpp"
#include "platform/core/Error.hpp"
#include "tests/engine/TweenTarget.hpp"
#include "tests/harness/Harness.hpp"

using namespace com::quorvel;
using tests::TweenTarget;
using tweens::TweenEvent;
using tweens::misc::Alarm;
using tweens::misc::MultiVarTween;
using Values = MultiVarTween::Values;

namespace {

class MultiVarTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::Harness::resetStatics();
        // Each update advances by 0.5: a duration of 2 ends on the fourth update, a duration of 1
        // on the second.
        QVL::elapsed = 0.5;
    }
    void TearDown() override { harness::Harness::resetStatics(); }

    // Updates the tweener n times and gives what read(target) answered after each update.
    template <class Read>
    std::vector<Float> run(int n, Read read) {
        std::vector<Float> seen;
        for (int i = 0; i < n; ++i) {
            tweener.updateTweens();
            // read runs after each update, so seen holds the state that update left.
            seen.push_back(read());
        }
        return seen;
    }

    Tweener tweener;
    std::shared_ptr<TweenTarget> target = std::make_shared<TweenTarget>();
};

struct WriteCase {
    const char* name;
    const char* property;
    Float startX;
    Float end;
    std::vector<Float> xs;  // target.x after each update
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class MultiVarWriteTest : public MultiVarTweenTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(MultiVarWriteTest, MovesThePropertyFromItsCurrentValueToTheEnd) {
    const WriteCase& c = GetParam();
    target->x = c.startX;
    auto t = std::make_shared<MultiVarTween>();
    tweener.addTween(t);
    // The start is read here, so x runs 10 to 30 in steps of 5; the fifth update finds the tween
    // finished and x stays 30.
    t->tween(target, Values{{c.property, c.end}}, 2);
    EXPECT_TRUE(t->active);
    EXPECT_EQ(run(5, [&] { return target->x; }), c.xs);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, MultiVarWriteTest,
    ::testing::Values(WriteCase{"PlainField", "x", 10, 30, {15, 20, 25, 30, 30}},
                      // right has accessors only: its getter gives the start (110), its setter writes x.
                      WriteCase{"PropertyThroughAccessors", "right", 10, 130, {15, 20, 25, 30, 30}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MultiVarTweenTest, APropertyTheTargetLacksStartsFromZero) {
    auto t = std::make_shared<MultiVarTween>();
    tweener.addTween(t);
    t->tween(target, Values{{"depth", 8}}, 2);
    // depth reads as 0 at the start, so going to 8 in four steps gives 2, then 4.
    EXPECT_EQ(run(2, [&] { return target->extra.at("depth"); }), (std::vector<Float>{2, 4}));
}

TEST_F(MultiVarTweenTest, WritesGoFromTheLastNameToTheFirstWithTheEasedProgress) {
    auto t = std::make_shared<MultiVarTween>();
    tweener.addTween(t);
    // After one update the progress is 0.25, eased to 0.0625: x 0 to 100 gives 6.25, y gives
    // -6.25, and width 100 to 200 gives 106.25.
    t->tween(target, Values{{"x", 100}, {"y", -100}, {"width", 200}}, 2, [](Float v) { return v * v; });
    tweener.updateTweens();
    EXPECT_EQ(target->writes, (std::vector<std::string>{"width", "y", "x"}));
    EXPECT_EQ(target->x, 6.25);
    EXPECT_EQ(target->y, -6.25);
    EXPECT_EQ(target->width, 106.25);
}

TEST_F(MultiVarTweenTest, UpdateListenersSeeThePreviousStepAndFinishSeesTheEnd) {
    std::string seen;
    auto t =
        std::make_shared<MultiVarTween>([&](TweenEvent&) { seen += "complete " + std::to_string(int(target->x)); });
    // Update listeners run before this step's write, so they see 10 to 25; the completion callback
    // runs after the last write and sees 30.
    t->addEventListener("update", [&](platform::Event&) { seen += std::to_string(int(target->x)) + " "; });
    tweener.addTween(t);
    target->x = 10;
    t->tween(target, Values{{"x", 30}}, 2);
    run(4, [] { return 0; });
    EXPECT_EQ(seen, "10 15 20 25 complete 30");
}

TEST_F(MultiVarTweenTest, ReaimingReplacesTargetNamesAndStartValuesAndRestarts) {
    auto other = std::make_shared<TweenTarget>();
    auto t = std::make_shared<MultiVarTween>(nullptr, TweenType::Persist);
    tweener.addTween(t);
    // A duration of 1 finishes in two updates, leaving the tween inactive but still held.
    t->tween(target, Values{{"x", 10}}, 1);
    run(2, [] { return 0; });
    EXPECT_FALSE(t->active);
    other->y = 4;
    // Re-aiming reads the new target's start, 4; going to 8 over 2 gives 5 after one update, and
    // the old target keeps 10.
    t->tween(other, Values{{"y", 8}}, 2);
    EXPECT_TRUE(t->active);
    EXPECT_EQ(t->get_percent(), 0);
    EXPECT_EQ(run(1, [&] { return other->y; }), (std::vector<Float>{5}));
    EXPECT_EQ(target->x, 10);
    EXPECT_EQ(other->x, 0);
}

TEST_F(MultiVarTweenTest, AZeroDurationFinishesAtOnceAndWritesNothing) {
    int completions = 0;
    auto t = std::make_shared<MultiVarTween>([&](TweenEvent&) { ++completions; });
    tweener.addTween(t);
    target->x = 10;
    // With a duration of 0 the completion fires inside tween() itself, and the later updates write
    // nothing.
    t->tween(target, Values{{"x", 30}}, 0);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t->active);
    run(3, [] { return 0; });
    EXPECT_EQ(target->x, 10);
    EXPECT_TRUE(target->writes.empty());
}

TEST_F(MultiVarTweenTest, RejectsABadContainerOrANonNumericValueWithoutStarting) {
    struct Case {
        const char* name;
        std::optional<Values> properties;
        std::string message;
    };
    const Case cases[] = {
        {"no container", std::nullopt,
         "Unsupported MultiVar properties container - use Object containing key/value pairs."},
        {"NaN value", Values{{"x", 1}, {"notANumber", 2}, {"y", 3}}, "The property \"notANumber\" is not numeric."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = std::make_shared<MultiVarTween>();
        std::string events;
        for (const char* type : {"start", "finish"})
            t->addEventListener(type, [&events, type](platform::Event&) { events += type; });
        try {
            t->tween(target, c.properties, 2);
            FAIL() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_FALSE(t->active);
        EXPECT_EQ(events, "");
    }
}

TEST_F(MultiVarTweenTest, AReadOnlyPropertyFailsWhenWrittenWithAClearMessage) {
    auto t = std::make_shared<MultiVarTween>();
    tweener.addTween(t);
    // tween() accepts the read-only property; the error comes on the first update, when the value
    // is written.
    t->tween(target, Values{{"area", 0}}, 2);
    try {
        tweener.updateTweens();
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "The property \"area\" cannot be written.");
    }
}

TEST_F(MultiVarTweenTest, ATargetThatIsGoneIsNoLongerWrittenAndNotKeptAlive) {
    auto t = std::make_shared<MultiVarTween>();
    tweener.addTween(t);
    std::weak_ptr<TweenTarget> weak = target;
    t->tween(target, Values{{"x", 30}}, 1);
    // The tween keeps no strong reference, so dropping the test's pointer frees the target at
    // once.
    target.reset();
    EXPECT_TRUE(weak.expired());
    // Updates skip the missing target without throwing, and the tween still finishes after two
    // updates.
    EXPECT_NO_THROW(run(2, [] { return 0; }));
    EXPECT_FALSE(t->active);
}

TEST_F(MultiVarTweenTest, ANullTargetReadsZeroAndWritesNothing) {
    auto t = std::make_shared<MultiVarTween>();
    tweener.addTween(t);
    // A null target is accepted; starts read as 0 and updates write nothing.
    EXPECT_NO_THROW(t->tween(nullptr, Values{{"x", 30}}, 1));
    EXPECT_NO_THROW(run(2, [] { return 0; }));
}

// --- Alarm --------------------------------------------------------------------------------------

TEST_F(MultiVarTweenTest, AlarmReportsOvershootToUpdateListenersAndSettlesAtItsDuration) {
    auto a = std::make_shared<Alarm>(3);
    std::vector<std::pair<Float, Float>> seen;  // elapsed, remaining
    a->addEventListener("update", [&](platform::Event&) { seen.emplace_back(a->get_elapsed(), a->get_remaining()); });
    tweener.addTween(a, true);
    // Steps of 1, 1 and 1.5 take elapsed past the duration of 3 to 3.5.
    for (Float step : {1.0, 1.0, 1.5}) {
        QVL::elapsed = step;
        tweener.updateTweens();
    }
    ASSERT_EQ(seen.size(), 3u);
    // The last update listener sees the overshoot: elapsed 3.5, remaining -0.5.
    EXPECT_EQ(seen.back(), (std::pair<Float, Float>{3.5, -0.5}));
    // After finishing, elapsed settles at the duration, 3, and remaining at 0.
    EXPECT_EQ(a->get_elapsed(), 3);
    EXPECT_EQ(a->get_remaining(), 0);
    EXPECT_EQ(a->get_duration(), 3);
    EXPECT_FALSE(a->active);
}

TEST_F(MultiVarTweenTest, ResetRearmsAFinishedAlarmWithTheNewDuration) {
    std::string events;
    auto a = std::make_shared<Alarm>(0.5);
    for (const char* type : {"start", "finish"})
        a->addEventListener(type, [&events, type](platform::Event&) { events += std::string(type) + " "; });
    tweener.addTween(a, true);
    // One update of 0.5 finishes the 0.5 alarm, firing start then finish.
    tweener.updateTweens();
    // reset rearms the finished alarm with the new duration and zero elapsed; two more updates of
    // 0.5 fire start and finish again.
    a->reset(1);
    EXPECT_TRUE(a->active);
    EXPECT_EQ(a->get_duration(), 1);
    EXPECT_EQ(a->get_elapsed(), 0);
    tweener.updateTweens();
    tweener.updateTweens();
    EXPECT_EQ(events, "start finish start finish ");
}

TEST_F(MultiVarTweenTest, AlarmCountsStepsInFixedStepMode) {
    // In fixed-step mode each update counts as one step whatever QVL::elapsed is, so two updates
    // give elapsed 2 and remaining 1.
    QVL::fixed = true;
    auto a = std::make_shared<Alarm>(3);
    tweener.addTween(a, true);
    tweener.updateTweens();
    tweener.updateTweens();
    EXPECT_EQ(a->get_elapsed(), 2);
    EXPECT_EQ(a->get_remaining(), 1);
}

}  // namespace
