/*
 * Tests tweens and the tweener that runs them. A tweener keeps its tweens in a list walked newest
 * first. Each updateTweens call advances active tweens by QVL::elapsed, or by one step when
 * QVL::fixed is set, and each tween sends start, update and finish events that a Journal writes
 * down in order. The fixture resets statics around each test and sets elapsed to 0.25, so a
 * one-second tween ends on its fourth update. A table checks how each TweenType ends, and later
 * tests change the list from listeners during the walk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ease.hpp"
#include "engine/QVL.hpp"
#include "engine/Tween.hpp"
#include "engine/TweenEvent.hpp"
#include "engine/Tweener.hpp"
#include "platform/core/Error.hpp"
#include "tests/harness/Harness.hpp"

using namespace com::quorvel;
using tweens::TweenEvent;

namespace {

const char* const kEventTypes[] = {TweenEvent::START, TweenEvent::UPDATE, TweenEvent::FINISH};

// Writes the events of the tweens it watches as words ("start", "update", "finish", prefixed by the
// tween's label when there is one); step() closes one update of the tweener with "|".
struct Journal {
    std::string text;

    // Each listener copies the label and type but holds this, so the Journal must outlive the
    // tween's events.
    void watch(Tween& t, const std::string& label = "") {
        for (const char* type : kEventTypes)
            t.addEventListener(type, [this, label, type](platform::Event&) { text += label + type + " "; });
    }
    void step(Tweener& tweener) {
        tweener.updateTweens();
        // The bar marks where one updateTweens call ends, so the text shows which step each event
        // came from.
        text += "| ";
    }
};

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Removal clears active, so the saved value is put back afterward; re-adding puts t at the head,
// which can change the order of a later walk.
bool contains(Tweener& tweener, const std::shared_ptr<Tween>& t) {
    // Removing from another tweener fails exactly when t is not in it; put it back if it was.
    bool wasActive = t->active;
    try {
        tweener.removeTween(t);
    } catch (const platform::Error&) {
        return false;
    }
    tweener.addTween(t);
    t->active = wasActive;
    return true;
}

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::Harness::resetStatics();
        QVL::elapsed = 0.25;
    }
    // Resetting statics again on teardown keeps QVL::fixed and elapsed from reaching later tests.
    void TearDown() override { harness::Harness::resetStatics(); }

    Tweener tweener;
    Journal journal;
};

struct OrderCase {
    const char* name;
    TweenType type;
    Float duration;
    bool fixed;
    Float elapsed;
    int steps;
    std::string events;
    bool stillInTweener;
    bool activeAfter;
    Float scaleAfter;
};

// Lets GoogleTest print a case by its name rather than its bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class TweenOrderTest : public TweenTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TweenOrderTest, SendsItsEventsInOrderAndEndsAsItsTypeSays) {
    const OrderCase& c = GetParam();
    QVL::fixed = c.fixed;
    QVL::elapsed = c.elapsed;
    auto t = std::make_shared<Tween>(c.duration, c.type);
    journal.watch(*t);
    tweener.addTween(t, true);
    // addTween(t, true) starts the tween, which sends start at once, before the first update.
    for (int i = 0; i < c.steps; ++i) journal.step(tweener);
    EXPECT_EQ(journal.text, c.events);
    EXPECT_EQ(contains(tweener, t), c.stillInTweener);
    EXPECT_EQ(t->active, c.activeAfter);
    EXPECT_EQ(t->get_scale(), c.scaleAfter);
}

// Persist at 0.25 s per step: four updates reach 1 and finish, and the fifth step does nothing,
// leaving scale at 1. Looping sends start, then finish, on its fourth update and is at 0.25 after
// the fifth. Fixed-step looping over 3 steps restarts on the third and holds 1/3 after the fourth.
INSTANTIATE_TEST_SUITE_P(
    Types, TweenOrderTest,
    ::testing::Values(
        OrderCase{"Persist", TweenType::Persist, 1, false, 0.25, 5,
                  "start update | update | update | update finish | | ", true, false, 1},
        OrderCase{"Looping", TweenType::Looping, 1, false, 0.25, 5,
                  "start update | update | update | update start finish | update | ", true, true, 0.25},
        OrderCase{"OneShot", TweenType::OneShot, 1, false, 0.25, 5,
                  "start update | update | update | update finish | | ", false, false, 1},
        // A zero duration finishes from start itself; finish() never runs, so even OneShot stays.
        OrderCase{"PersistOfZeroDuration", TweenType::Persist, 0, false, 0.25, 2, "finish | | ", true, false, 0},
        OrderCase{"OneShotOfZeroDuration", TweenType::OneShot, 0, false, 0.25, 2, "finish | | ", true, false, 0},
        // A fixed step counts updates and ignores QVL::elapsed.
        OrderCase{"FixedStepPersist", TweenType::Persist, 30, true, 5, 30,
                  "start " + repeat("update | ", 29) + "update finish | ", true, false, 1},
        OrderCase{"FixedStepLooping", TweenType::Looping, 3, true, 0.001, 4,
                  "start update | update | update start finish | update | ", true, true, 1.0 / 3}),
    [](const auto& info) { return info.param.name; });

TEST_F(TweenTest, AnUnstartedTweenIsSkippedUntilStarted) {
    auto t = std::make_shared<Tween>(1);
    journal.watch(*t);
    tweener.addTween(t);
    // Added without start, the tween stays inactive and updateTweens passes it by.
    EXPECT_FALSE(t->active);
    journal.step(tweener);
    EXPECT_EQ(t->get_percent(), 0);
    t->start();
    journal.step(tweener);
    EXPECT_EQ(journal.text, "| start update | ");
    EXPECT_EQ(t->get_percent(), 0.25);
}

TEST_F(TweenTest, TheTweenerWalksNewestFirstAndGoesOnPastAOneShotThatEnds) {
    auto oldest = std::make_shared<Tween>(1);
    auto ending = std::make_shared<Tween>(0.25, TweenType::OneShot);
    auto newest = std::make_shared<Tween>(1);
    journal.watch(*oldest, "a.");
    journal.watch(*ending, "b.");
    journal.watch(*newest, "c.");
    tweener.addTween(oldest, true);
    tweener.addTween(ending, true);
    tweener.addTween(newest, true);
    journal.text.clear();
    journal.step(tweener);
    // Newest first means c, b, a; b's 0.25 s ends in this step, b leaves the list, and the walk
    // still reaches a.
    EXPECT_EQ(journal.text, "c.update b.update b.finish a.update | ");
    EXPECT_FALSE(contains(tweener, ending));
}

TEST_F(TweenTest, EasingSeesOnlyProgressStrictlyInsideAndScaleEndsAtExactlyOne) {
    std::vector<Float> seen;
    auto t = std::make_shared<Tween>(1, TweenType::Persist, nullptr, [&](Float v) {
        seen.push_back(v);
        return v * v;
    });
    tweener.addTween(t, true);
    std::vector<Float> scales;
    for (int i = 0; i < 5; ++i) {
        tweener.updateTweens();
        scales.push_back(t->get_scale());
    }
    // The ease runs only for 0.25, 0.5 and 0.75; at the end scale is set to 1 without calling it,
    // so v × v gives the squares and then exactly 1.
    EXPECT_EQ(seen, (std::vector<Float>{0.25, 0.5, 0.75}));
    EXPECT_EQ(scales, (std::vector<Float>{0.0625, 0.25, 0.5625, 1, 1}));
}

TEST_F(TweenTest, AnEaseFunctionOfTheLibraryWorksAsTheTweensEase) {
    auto t = std::make_shared<Tween>(1, std::nullopt, nullptr, &utils::Ease::cubeOut);
    tweener.addTween(t, true);
    QVL::elapsed = 0.5;
    tweener.updateTweens();
    // cubeOut at 0.5 is 1 - 0.5³ = 0.875.
    EXPECT_EQ(t->get_scale(), 0.875);
}

TEST_F(TweenTest, RestartingAFinishedPersistTweenKeepsScaleUntilItsNextUpdate) {
    int completions = 0;
    auto t = std::make_shared<Tween>(0.5, TweenType::Persist, [&](TweenEvent& e) {
        EXPECT_EQ(e.type, "finish");
        ++completions;
    });
    journal.watch(*t);
    tweener.addTween(t, true);
    journal.step(tweener);
    journal.step(tweener);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(t->get_percent(), 1);

    t->start();
    EXPECT_TRUE(t->active);
    // start resets percent to 0 but leaves scale at 1 until the next update sets it to 0.25 / 0.5
    // = 0.5.
    EXPECT_EQ(t->get_percent(), 0);
    EXPECT_EQ(t->get_scale(), 1);
    journal.step(tweener);
    EXPECT_EQ(t->get_scale(), 0.5);
    journal.step(tweener);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(journal.text, "start update | update finish | start update | update finish | ");
}

TEST_F(TweenTest, ALoopingOvershootRestartsAtZeroHoldingTheEasedOvershoot) {
    QVL::elapsed = 0.4;
    auto t = std::make_shared<Tween>(1, TweenType::Looping, nullptr, &utils::Ease::quadIn);
    tweener.addTween(t, true);
    for (int i = 0; i < 3; ++i) tweener.updateTweens();
    // Three steps of 0.4 reach 1.2, so the tween restarts with percent 0 and scale holds quadIn of
    // the 0.2 overshoot.
    Float overshoot = std::fmod(0.4 + 0.4 + 0.4, 1.0);
    EXPECT_EQ(t->get_percent(), 0);
    EXPECT_EQ(t->get_scale(), overshoot * overshoot);
    EXPECT_TRUE(t->active);
}

TEST_F(TweenTest, AOneShotCallbackIsCalledOnceThenUnregistered) {
    int completions = 0;
    auto t = std::make_shared<Tween>(0.25, TweenType::OneShot, [&](TweenEvent&) { ++completions; });
    tweener.addTween(t, true);
    tweener.updateTweens();
    EXPECT_EQ(completions, 1);
    // The constructor's callback is removed after its one call, so finishing again after re-adding
    // calls nothing.
    EXPECT_FALSE(t->hasEventListener("finish"));
    tweener.addTween(t, true);
    tweener.updateTweens();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tweener.get_hasTween());
}

TEST_F(TweenTest, PercentWritesTheTimeAndAnswersIt) {
    Tween t(2);
    // On a 2 s tween, set_percent(0.5) writes the time, 1 s, and answers it.
    EXPECT_EQ(t.set_percent(0.5), 1);
    EXPECT_EQ(t.get_percent(), 0.5);
}

TEST_F(TweenTest, CancelEndsWithoutAnEventAndLeavesTheTweener) {
    auto outside = std::make_shared<Tween>(1);
    outside->start();
    outside->cancel();
    EXPECT_FALSE(outside->active);

    auto t = std::make_shared<Tween>(1);
    journal.watch(*t);
    tweener.addTween(t, true);
    journal.step(tweener);
    // Cancelling takes the tween out of the tweener with no finish event, so the next step writes
    // only the bar.
    t->cancel();
    journal.step(tweener);
    EXPECT_EQ(journal.text, "start update | | ");
    EXPECT_FALSE(t->active);
    EXPECT_FALSE(tweener.get_hasTween());
}

TEST_F(TweenTest, AddingTwiceOrRemovingFromAnotherTweenerFailsAndChangesNothing) {
    Tweener other;
    auto t = std::make_shared<Tween>(1);
    tweener.addTween(t, true);
    try {
        // Both failing calls leave everything as it was: other stays empty, and t stays active and
        // listed in tweener.
        other.addTween(t);
        FAIL() << "added twice";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Cannot add a Tween object more than once.");
    }
    try {
        other.removeTween(t);
        FAIL() << "removed from a tweener that does not hold it";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Core object does not contain Tween.");
    }
    EXPECT_FALSE(other.get_hasTween());
    EXPECT_TRUE(t->active);
    EXPECT_TRUE(contains(tweener, t));
    EXPECT_THROW(tweener.addTween(nullptr), platform::Error);
}

TEST_F(TweenTest, RemovingFromAnyPlaceKeepsTheListLinked) {
    std::vector<std::shared_ptr<Tween>> ts;
    for (int i = 0; i < 4; ++i) {
        ts.push_back(std::make_shared<Tween>(1));
        journal.watch(*ts.back(), std::to_string(i) + ".");
        tweener.addTween(ts.back(), true);
    }
    // Added 0 to 3, the walk order is 3, 2, 1, 0, so after these three removals only 2 remains.
    tweener.removeTween(ts[3]);  // head
    tweener.removeTween(ts[1]);  // middle
    tweener.removeTween(ts[0]);  // tail
    EXPECT_FALSE(ts[1]->active);
    journal.text.clear();
    journal.step(tweener);
    EXPECT_EQ(journal.text, "2.update | ");
    tweener.clearTweens();
    EXPECT_FALSE(tweener.get_hasTween());
    // Removal and clearing detach every tween, so each one can join a new tweener without the
    // add-twice error.
    for (auto& t : ts) EXPECT_NO_THROW(Tweener().addTween(t));
}

// --- lists changed by listeners while the tweener walks them -----------------------------------

TEST_F(TweenTest, AOneShotCancelledByItsOwnLastUpdateStillFinishesWithoutATweener) {
    // Both ways of ending the tween from its own final update are tried. The finish event and the
    // callback still come once, and since the list was the tween's only owner, the tween is freed
    // and the next step does not throw.
    for (bool removeInstead : {false, true}) {
        SCOPED_TRACE(removeInstead ? "removed" : "cancelled");
        Tweener owner;
        Journal j;
        int completions = 0;
        auto t = std::make_shared<Tween>(0.5, TweenType::OneShot, [&](TweenEvent&) { ++completions; });
        j.watch(*t);
        std::weak_ptr<Tween> weak = t;
        // The listener holds a weak_ptr so that the tween's own listener does not keep it alive;
        // t.reset() below makes the list its only owner.
        t->addEventListener("update", [&owner, weak, removeInstead](platform::Event&) {
            auto self = weak.lock();
            // Scale reaches 1 only on the second update, at 0.5 / 0.5.
            if (self->get_scale() < 1) return;
            if (removeInstead)
                owner.removeTween(self);
            else
                self->cancel();
        });
        owner.addTween(t, true);
        t.reset();  // the tweener's list is now the tween's only owner
        j.step(owner);
        EXPECT_NO_THROW(j.step(owner));
        EXPECT_EQ(j.text, "start update | update finish | ");
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(owner.get_hasTween());
        EXPECT_TRUE(weak.expired());
    }
}

// c's listener removes b, which is c's next in the walk and owned by nothing else, so b is freed
// and the walk goes on to a.
TEST_F(TweenTest, AListenerRemovingTheNextTweenSkipsItButNotTheRest) {
    auto a = std::make_shared<Tween>(1), b = std::make_shared<Tween>(1), c = std::make_shared<Tween>(1);
    journal.watch(*a, "a.");
    journal.watch(*b, "b.");
    journal.watch(*c, "c.");
    tweener.addTween(a, true);
    tweener.addTween(b, true);
    tweener.addTween(c, true);  // walked c, b, a
    std::weak_ptr<Tween> weakB = b;
    c->addEventListener("update", [&](platform::Event&) {
        if (auto t = weakB.lock()) tweener.removeTween(t);
    });
    b.reset();
    journal.text.clear();
    journal.step(tweener);
    EXPECT_EQ(journal.text, "c.update a.update | ");
    EXPECT_TRUE(weakB.expired());
}

TEST_F(TweenTest, ATweenRemovedAndAddedAgainDuringTheWalkIsUpdatedOnce) {
    auto a = std::make_shared<Tween>(1), b = std::make_shared<Tween>(1), c = std::make_shared<Tween>(1);
    journal.watch(*a, "a.");
    journal.watch(*b, "b.");
    journal.watch(*c, "c.");
    tweener.addTween(a, true);
    tweener.addTween(b, true);
    tweener.addTween(c, true);
    bool moved = false;
    c->addEventListener("update", [&](platform::Event&) {
        if (moved) return;
        moved = true;
        tweener.removeTween(b);
        tweener.addTween(b, true);  // now the head, before c
    });
    journal.text.clear();
    journal.step(tweener);
    // b is removed and started again at the head during c's update, so it sends start at once and
    // is still updated only once; the next step walks b, c, a.
    EXPECT_EQ(journal.text, "c.update b.start b.update a.update | ");
    journal.text.clear();
    journal.step(tweener);
    EXPECT_EQ(journal.text, "b.update c.update a.update | ");
}

TEST_F(TweenTest, AListenerClearingTheTweenerEndsTheWalkSafely) {
    auto a = std::make_shared<Tween>(1), b = std::make_shared<Tween>(1);
    journal.watch(*a, "a.");
    journal.watch(*b, "b.");
    tweener.addTween(a, true);
    tweener.addTween(b, true);
    // Clearing from b's update empties the list, which was the only owner of a and b, and the walk
    // ends without reaching a.
    b->addEventListener("update", [&](platform::Event&) { tweener.clearTweens(); });
    a.reset();
    b.reset();
    journal.text.clear();
    journal.step(tweener);
    EXPECT_EQ(journal.text, "b.update | ");
    EXPECT_FALSE(tweener.get_hasTween());
}

TEST_F(TweenTest, ATweenOutlivingItsTweenerCanJoinAnother) {
    auto t = std::make_shared<Tween>(1);
    {
        Tweener gone;
        // Destroying the tweener leaves t inactive and free to join another tweener, and cancel on
        // it does not throw.
        gone.addTween(t, true);
    }
    EXPECT_FALSE(t->active);
    EXPECT_NO_THROW(t->cancel());
    EXPECT_NO_THROW(tweener.addTween(t, true));
    tweener.updateTweens();
    // Adding with start restarts the tween, so one update of 0.25 gives a percent of 0.25.
    EXPECT_EQ(t->get_percent(), 0.25);
}

TEST(TweenType, HasItsTextForm) {
    EXPECT_EQ(toString(TweenType::Persist), "TweenType.Persist");
    EXPECT_EQ(toString(TweenType::Looping), "TweenType.Looping");
    EXPECT_EQ(toString(TweenType::OneShot), "TweenType.OneShot");
}

}  // namespace
